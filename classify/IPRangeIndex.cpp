#include "classify/IPRangeIndex.h"

#include "classify/IPInfo.h"

void CIPRangeIndex::mfn_v_Reset() { kvector<uint32_t>().swap(m_vecFirst); }

void CIPRangeIndex::mfn_v_Build(const CIPRangeData* pRanges, size_t n) {
    mfn_v_Reset();
    if (n == 0 || n > 0x7FFFFFFFu) return;
    for (size_t i = 1; i < n; ++i)
        if (pRanges[i].m_dwStart <= pRanges[i - 1].m_dwStart) return;
    m_vecFirst.resize(kPrefixes + 1);
    size_t i = 0;
    for (size_t p = 0; p < kPrefixes; ++p) {
        while (i < n && (pRanges[i].m_dwStart >> 16) < p) ++i;
        m_vecFirst[p] = static_cast<uint32_t>(i);
    }
    m_vecFirst[kPrefixes] = static_cast<uint32_t>(n);
}

int CIPRangeIndex::mfn_i_Find(const CIPRangeData* pRanges, uint32_t ip) const {
    const uint32_t p = ip >> 16;
    // Every range before lo starts below p << 16, every one from hi on at
    // or above (p + 1) << 16: the answer is the last start not above ip in
    // [lo, hi), else lo - 1.
    uint32_t lo = m_vecFirst[p];
    uint32_t hi = m_vecFirst[p + 1];
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (pRanges[mid].m_dwStart <= ip)
            lo = mid + 1;
        else
            hi = mid;
    }
    return static_cast<int>(lo) - 1;
}
