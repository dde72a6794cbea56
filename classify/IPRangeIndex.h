// CIPRangeIndex: a lookup table over the ascending starts of the location
// database's address ranges, so that finding an address's range reads one
// table word and a few neighbouring ranges instead of a binary search over
// the whole table (about 18 cache misses for 200k ranges).
//
// For each 16-bit prefix p the table holds the index of the first range
// whose start is at or above p << 16; the ranges an address of prefix p may
// fall in are then those between the entries of p and p + 1, and when none
// of those starts at or below it, the range before them.
//
// The index is built only over strictly ascending starts: with equal starts
// the answer of a plain binary search depends on its path, and such a table
// keeps being searched that way (mfn_b_IsBuilt is false). 256 KiB while
// built; it refers to the ranges by index only, so it must be rebuilt or
// reset whenever the range table changes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/KVector.h"

struct CIPRangeData;

class CIPRangeIndex {
public:
    // Builds the index over the first n ranges (n below 2^31); leaves it
    // empty when their starts do not strictly ascend or n is 0.
    void mfn_v_Build(const CIPRangeData* pRanges, size_t n);
    void mfn_v_Reset();
    bool mfn_b_IsBuilt() const { return !m_vecFirst.empty(); }

    // Index of the last of the n ranges (those it was built over) whose
    // start is not above ip; -1 when ip lies below the first. Only while
    // built.
    int mfn_i_Find(const CIPRangeData* pRanges, uint32_t ip) const;

private:
    static constexpr size_t kPrefixes = 65536;
    kvector<uint32_t> m_vecFirst;  // kPrefixes + 1 entries while built
};
