#include "classify/IntranetOption.h"

#include "classify/ClassifyDebug.h"

const CIPRecord* CIntranetOption::mfn_p_GetIPRecordDataByIP(const CIPAddr& addr) const {
    if (m_vecRecord.empty()) return nullptr;
    long lo = 0, hi = static_cast<long>(m_vecRecord.size()) - 1, mid = 0;
    while (lo <= hi) {
        mid = (lo + hi) / 2;
        const CIPRange& r = m_vecRecord[mid].m_IPRange;
        if (r.m_Start > addr)
            hi = mid - 1;
        else if (!(r.m_End < addr))
            return &m_vecRecord[mid];
        else
            lo = mid + 1;
    }
    // One step from the last probe, for the record just beside it.
    const CIPRange& r = m_vecRecord[mid].m_IPRange;
    long i = mid;
    if (r.m_Start > addr)
        i = mid - 1;
    else if (r.m_End < addr)
        i = mid + 1;
    if (i < 0 || i >= static_cast<long>(m_vecRecord.size())) return nullptr;
    const CIPRange& n = m_vecRecord[i].m_IPRange;
    if (n.m_Start <= addr && n.m_End >= addr) return &m_vecRecord[i];
    return nullptr;
}
