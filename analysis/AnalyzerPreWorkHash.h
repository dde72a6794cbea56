// The string-map text hash (fn_dw_HashFixedStrMapText) as the read-ahead
// pre-work takes it of a record's texts, with the same value: h = h * 33 +
// (signed char)byte over the bytes, modulo 2^32. Long runs are folded 16 or
// 32 bytes at a time with vector multiplies when the CPU has AVX2 (a block's
// sum b0 * 33^(k-1) + ... + b(k-1) does not depend on the hash before it, so
// the serial chain is one multiply and add per block instead of per four
// bytes); the rest goes the scalar way.
#pragma once

#include <cstddef>

#include "base/FixedStringMap.h"

// Whether the vector folding is in use: set from the CPU at start.
extern bool g_bPreWorkHashVectored;
// Below this many bytes the scalar fold is as quick.
constexpr size_t kPreWorkHashVectorFrom = 16;

// The vector fold; call only with g_bPreWorkHashVectored set.
unsigned int fn_dw_PreWorkHashLongText(const char* pText, size_t nLen, unsigned int hBefore);

// The same value as fn_dw_HashFixedStrMapText(pText, nLen, hBefore).
inline unsigned int fn_dw_PreWorkHashText(const char* pText, size_t nLen, unsigned int hBefore = 0) {
    if (nLen >= kPreWorkHashVectorFrom && g_bPreWorkHashVectored)
        return fn_dw_PreWorkHashLongText(pText, nLen, hBefore);
    return fn_dw_HashFixedStrMapText(pText, nLen, hBefore);
}

// Forces the scalar way (false) or the best one (true); returns the way now
// in use. For tests that run both ways.
bool fn_b_SetPreWorkHashVectored(bool bVector);
