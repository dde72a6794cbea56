// FNV-1a, 64 bits: a fast, stable hash of bytes. Stored files depend on its
// exact values (the day file's address digests, the save journal's
// checksum), so it never changes.
#pragma once

#include <cstddef>
#include <cstdint>

inline uint64_t fn_u64_Fnv1a64(const char* p, size_t n) {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (size_t i = 0; i < n; ++i) {
        h ^= static_cast<unsigned char>(p[i]);
        h *= 0x100000001b3ULL;
    }
    return h;
}
