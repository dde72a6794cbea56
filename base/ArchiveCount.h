// Element counts read from data files. Every counted archive form (hash maps,
// vectors, counted string maps) reads its count through
// fn_i_ReadArchiveCount, which refuses a count that is negative or larger
// than the rest of the file could hold, before anything is sized by it.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "base/KArchive.h"

// Fewest bytes one element of T takes in its archive form; the count check
// divides the bytes left in the file by it. Scalars take their width; other
// types at least one byte unless they say more by specialising this.
template <typename T>
struct KArchiveMinBytes {
    static constexpr unsigned int value = std::is_arithmetic_v<T> || std::is_enum_v<T> ? sizeof(T) : 1;
};
template <>
struct KArchiveMinBytes<bool> {
    static constexpr unsigned int value = 1;
};
template <>
struct KArchiveMinBytes<std::string> {
    static constexpr unsigned int value = 4;  // the length word
};

// Bytes between the read position and the end of the archive's file, or -1
// when that cannot be known (no file, not a regular file).
int64_t fn_i64_GetArchiveBytesLeft(CKArchive& ar);

// Reads a signed 32-bit count of elements of at least nMinElementBytes each.
// Throws CKException("invalid item count") (after the run-log line) when the
// count is negative or more than the bytes left could hold; a short read
// throws "end of file". Without a file the count is 0.
int fn_i_ReadArchiveCount(CKArchive& ar, unsigned int nMinElementBytes);
