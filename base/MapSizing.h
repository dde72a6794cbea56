// Sizing rules shared by the arena maps (kfixed_stringmap, CPtrMap): the
// ladder of bucket counts and the node-block size chosen from the entry count.
#pragma once

#include <cstdint>

// Bucket count of a new map.
constexpr unsigned int kMapInitialHashSize = 17;
// Largest bucket count; a map of this size never grows again. Each step past
// 90523 is the first prime at or above four times the one before (the growth
// of the steps from 163 to 48017); one more step (about 371 million buckets,
// 2.97 GB) would not fit one arena item.
constexpr unsigned int kMapMaxHashSize = 92696927;

// The next bucket count of the ladder 17, 163, 683, 3001, 12007, 48017,
// 90523, 362093, 1448387, 5793553, 23174227, 92696927; 0 when a map of nSize
// buckets does not grow any more. A map grows when it holds more entries than
// buckets, so chains stay about one node long up to tens of millions of keys.
constexpr unsigned int fn_dw_NextMapHashSize(unsigned int nSize) {
    if (nSize <= 37) return 163;
    if (nSize <= 163) return 683;
    if (nSize <= 683) return 3001;
    if (nSize <= 3001) return 12007;
    if (nSize <= 12007) return 48017;
    if (nSize <= 90522) return 90523;
    if (nSize < 362093) return 362093;
    if (nSize < 1448387) return 1448387;
    if (nSize < 5793553) return 5793553;
    if (nSize < 23174227) return 23174227;
    if (nSize < kMapMaxHashSize) return kMapMaxHashSize;
    return 0;
}

// The ladder itself, smallest first, and the step of a bucket count on it.
inline constexpr unsigned int kMapHashSizes[] = {17,    163,    683,     3001,    12007,    48017,
                                                 90523, 362093, 1448387, 5793553, 23174227, kMapMaxHashSize};
constexpr unsigned int kMapHashSizeSteps = sizeof(kMapHashSizes) / sizeof(kMapHashSizes[0]);
// Index of nSize in kMapHashSizes; kMapHashSizeSteps when nSize is no step.
constexpr unsigned int fn_n_MapHashSizeStep(unsigned int nSize) {
    for (unsigned int i = 0; i < kMapHashSizeSteps; ++i)
        if (kMapHashSizes[i] == nSize) return i;
    return kMapHashSizeSteps;
}

// Remainders by a bucket count without a divide instruction: with the
// reciprocal M = 2^64 / d rounded up, (M * a mod 2^64) * d / 2^64 is a % d for
// every 32-bit a and d (Lemire, Kaser and Kurz, "Faster remainder by direct
// computation"); the 128-bit reciprocal does the same for 64-bit a.
__extension__ using KMapUInt128 = unsigned __int128;
constexpr uint64_t fn_n_MapModReciprocal32(unsigned int d) { return ~uint64_t{0} / d + 1; }
constexpr KMapUInt128 fn_n_MapModReciprocal64(unsigned int d) { return ~KMapUInt128{0} / d + 1; }
constexpr unsigned int fn_n_MapFastMod32(uint32_t a, uint64_t nRecip, unsigned int d) {
    const uint64_t nLow = nRecip * a;
    return static_cast<unsigned int>((static_cast<KMapUInt128>(nLow) * d) >> 64);
}
constexpr unsigned int fn_n_MapFastMod64(uint64_t a, KMapUInt128 nRecip, unsigned int d) {
    const KMapUInt128 nLow = nRecip * a;
    const KMapUInt128 nBottom = (static_cast<KMapUInt128>(static_cast<uint64_t>(nLow)) * d) >> 64;
    const KMapUInt128 nTop = (nLow >> 64) * d;
    return static_cast<unsigned int>((nBottom + nTop) >> 64);
}

// The reciprocals of the ladder's steps, in the order of kMapHashSizes.
struct CMapModTables {
    uint64_t m_n32[kMapHashSizeSteps];
    KMapUInt128 m_n64[kMapHashSizeSteps];
};
inline constexpr CMapModTables kMapModTables = [] {
    CMapModTables t{};
    for (unsigned int i = 0; i < kMapHashSizeSteps; ++i) {
        t.m_n32[i] = fn_n_MapModReciprocal32(kMapHashSizes[i]);
        t.m_n64[i] = fn_n_MapModReciprocal64(kMapHashSizes[i]);
    }
    return t;
}();

// h % kMapHashSizes[nStep] for a step of the ladder; h % nSize otherwise.
template <class HASH>
inline unsigned int fn_n_MapBucketOf(HASH h, unsigned int nSize, unsigned int nStep) {
    if (nStep >= kMapHashSizeSteps) return static_cast<unsigned int>(h % nSize);
    if constexpr (sizeof(HASH) <= 4) {
        return fn_n_MapFastMod32(static_cast<uint32_t>(h), kMapModTables.m_n32[nStep], nSize);
    } else {
        const auto n = static_cast<uint64_t>(h);
        if (n <= 0xFFFFFFFFu) return fn_n_MapFastMod32(static_cast<uint32_t>(n), kMapModTables.m_n32[nStep], nSize);
        return fn_n_MapFastMod64(n, kMapModTables.m_n64[nStep], nSize);
    }
}

// Nodes per new node block for a map that holds nCount entries.
constexpr unsigned int fn_dw_MapBlockSize(unsigned int nCount) {
    if (nCount <= 31) return 16;
    if (nCount <= 95) return 32;
    if (nCount <= 287) return 96;
    if (nCount <= 863) return 288;
    return 864;
}
