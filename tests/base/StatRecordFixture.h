// A small statistics record of the shape the map archive forms expect: signed
// 64-bit hits, a flag word (bit 0: save) that is not archived, and one more
// counter. Archived as hits then visits (16 bytes).
#pragma once

#include <cstdint>

#include "base/KArchive.h"

struct CTestStat {
    int64_t m_i64Hits = 0;
    int64_t m_i64Visits = 0;
    unsigned int m_dwFlags = 0;

    CTestStat() = default;
    CTestStat(int64_t hits, unsigned int flags, int64_t visits = 0)
        : m_i64Hits(hits), m_i64Visits(visits), m_dwFlags(flags) {}
    CTestStat& operator+=(const CTestStat& o) {
        m_i64Hits += o.m_i64Hits;
        m_i64Visits += o.m_i64Visits;
        m_dwFlags |= o.m_dwFlags;
        return *this;
    }
};

inline CKArchive& operator<<(CKArchive& ar, const CTestStat& r) {
    return ar << static_cast<long>(r.m_i64Hits) << static_cast<long>(r.m_i64Visits);
}
inline CKArchive& operator>>(CKArchive& ar, CTestStat& r) {
    long h = 0, v = 0;
    ar >> h >> v;
    r.m_i64Hits = h;
    r.m_i64Visits = v;
    r.m_dwFlags = 0;
    return ar;
}
