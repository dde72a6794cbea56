/*
 * Loads, orders, searches and saves a list of address ranges with department and location. A load
 * reads each record from its config node, then orders the list by family and start address, moving
 * overlapping ranges to a second list that is saved but not searched. The binary search relies on
 * that order, so code that changes m_vecRecord directly must call mfn_v_OrderForLookup before the
 * next lookup.
 */
#include "classify/IntranetOption.h"

#include <algorithm>

#include "app/EventLogManager.h"
#include "base/Globals.h"
#include "config/ConfigFileManager.h"

// With ranges 10-19, 30-39 and 50-59, address 25 probes index 1 (30 is above it), then index 0 (19
// is below it). The step after the loop tries index 1, whose start is still above 25, so the
// result is null. The returned pointer goes into m_vecRecord and is lost when that list changes.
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
    // The step can leave the table: an address below the first range ends with mid 0 and i -1,
    // which needs a signed index.
    if (i < 0 || i >= static_cast<long>(m_vecRecord.size())) return nullptr;
    const CIPRange& n = m_vecRecord[i].m_IPRange;
    if (n.m_Start <= addr && n.m_End >= addr) return &m_vecRecord[i];
    return nullptr;
}

namespace {

// Family first, then start address: the lookup compares by the record's
// family, so each family forms one ascending run.
bool StartsBefore(const CIPRecord& a, const CIPRecord& b) {
    const int fa = a.m_IPRange.m_Start.mfn_i_GetFamily(), fb = b.m_IPRange.m_Start.mfn_i_GetFamily();
    if (fa != fb) return fa < fb;
    return a.m_IPRange.m_Start < b.m_IPRange.m_Start;
}

// Both ends belong to a range, so 0-10 and 10-20 overlap while 0-9 and 10-20 do not.
bool Overlap(const CIPRecord& a, const CIPRecord& b) {
    if (a.m_IPRange.m_Start.mfn_i_GetFamily() != b.m_IPRange.m_Start.mfn_i_GetFamily()) return false;
    return !(a.m_IPRange.m_End < b.m_IPRange.m_Start) && !(b.m_IPRange.m_End < a.m_IPRange.m_Start);
}

std::string RangeText(const CIPRecord& r) {
    return r.m_IPRange.m_Start.mfn_s_GetStr() + "-" + r.m_IPRange.m_End.mfn_s_GetStr() + " (" + r.m_strDeptName +
           ")";
}

}  // namespace

// Example in file order: 50-99, 0-49, 40-60. The second is inserted before the first; the third
// falls between them, meets 0-49 on its left and is set aside. Each insertion shifts the later
// records, so unsorted input costs quadratic moves.
void CIntranetOption::mfn_v_OrderForLookup() {
    // Each record in turn goes into its place among the records kept so far;
    // those are ascending and disjoint, so only its two neighbours can overlap.
    kvector<CIPRecord> kept;
    kept.reserve(m_vecRecord.size());
    for (CIPRecord& r : m_vecRecord) {
        auto it = std::upper_bound(kept.begin(), kept.end(), r, StartsBefore);
        const CIPRecord* pClash = nullptr;
        if (it != kept.begin() && Overlap(*(it - 1), r))
            pClash = &*(it - 1);
        else if (it != kept.end() && Overlap(*it, r))
            pClash = &*it;
        if (pClash) {
            // The text must be built before r is moved from, since it reads the department name.
            fn_v_LogWarning("IntranetOption", __LINE__,
                            "intranet ranges " + RangeText(*pClash) + " and " + RangeText(r) +
                                " overlap; the second is not used");
            m_vecOverlapping.push_back(std::move(r));
            continue;
        }
        kept.insert(it, std::move(r));
    }
    m_vecRecord.swap(kept);
}

namespace {

const char gs_szIntranetComment[] =
    "Intranet configuration\n"
    "Examples:\n"
    "<iprecord>\n"
    "\t<iprange>\n"
    "\t\t<startip>\n"
    "\t\t\taddr=\"192.168.1.0\"\n"
    "\t\t</startip>\n"
    "\t\t<endip>\n"
    "\t\t\taddr=\"192.168.1.255\"\n"
    "\t\t</endip>\n"
    "\t</iprange>\n"
    "\tdeptname=\"Sales\" #Dept. Name\n"
    "\tdomain=\"sales.example.com\"\n"
    "\tisp=\"Example Networks\"\n"
    "\tcountry=225 #United States (the country ids are listed in the country id file)\n"
    "\tstate=\"California\"\n"
    "\tcity=\"San Jose\"\n"
    "</iprecord>\n"
    "<iprecord>\n"
    "\t<iprange>\n"
    "\t\t<startip>\n"
    "\t\t\taddr=\"192.168.2.0\"\n"
    "\t\t</startip>\n"
    "\t\t<endip>\n"
    "\t\t\taddr=\"192.168.2.127\"\n"
    "\t\t</endip>\n"
    "\t</iprange>\n"
    "\tdeptname=\"Research\" #Dept. Name\n"
    "\tdomain=\"lab.example.com\"\n"
    "\tisp=\"Example Networks\"\n"
    "\tcountry=81 #Germany\n"
    "\tstate=\"Bavaria\"\n"
    "\tcity=\"Munich\"\n"
    "</iprecord>";

}  // namespace

bool CIPRecord::mfn_b_Load(CConfigNode* pNode) {
    CConfigNode* pRange = pNode->mfn_p_GetChildNode("iprange");
    if (!pRange || !m_IPRange.mfn_b_Load(pRange)) {
        fn_v_DebugErrorHere("IPRecord", __LINE__);
        return false;
    }
    if (!pNode->mfn_b_GetValue("deptname", m_strDeptName) || !pNode->mfn_b_GetValue("domain", m_strDomain)) {
        fn_v_DebugErrorHere("IPRecord", __LINE__);
        return false;
    }
    // Older data has no such key; m_strISP then keeps its value.
    if (g_dwReadDatFileVer >= 0x1000A && !pNode->mfn_b_GetValue("isp", m_strISP)) {
        fn_v_DebugErrorHere("IPRecord", __LINE__);
        return false;
    }
    // Through a local, so that a missing key leaves m_eCountry at its default.
    int iCountry = 0;
    if (!pNode->mfn_b_GetValue("country", iCountry)) {
        fn_v_DebugErrorHere("IPRecord", __LINE__);
        return false;
    }
    m_eCountry = iCountry;
    if (!pNode->mfn_b_GetValue("state", m_strState) || !pNode->mfn_b_GetValue("city", m_strCity)) {
        fn_v_DebugErrorHere("IPRecord", __LINE__);
        return false;
    }
    return true;
}

bool CIPRecord::mfn_b_Save(CConfigNode* pNode) const {
    CConfigNode* pRange = pNode->mfn_p_AddChildNode("iprange");
    if (!pRange || !m_IPRange.mfn_b_Save(pRange) || !pRange->mfn_b_EndSaveChildNode()) {
        fn_v_DebugErrorHere("IPRecord", __LINE__);
        return false;
    }
    if (!pNode->mfn_b_AddValue("deptname", m_strDeptName) || !pNode->mfn_b_AddValue("domain", m_strDomain) ||
        !pNode->mfn_b_AddValue("isp", m_strISP) || !pNode->mfn_b_AddValue("country", static_cast<int>(m_eCountry)) ||
        !pNode->mfn_b_AddValue("state", m_strState) || !pNode->mfn_b_AddValue("city", m_strCity)) {
        fn_v_DebugErrorHere("IPRecord", __LINE__);
        return false;
    }
    return true;
}

bool CIntranetOption::mfn_b_Load(CConfigNode* pNode) {
    mfn_v_Reset();
    bool bOk = true;
    for (CConfigNode* p = pNode->mfn_p_GetChildNode("iprecord"); p; p = pNode->mfn_p_GetChildNode("iprecord", p)) {
        // A fresh record each time, so no field carries over from the one before.
        CIPRecord r;
        if (!r.mfn_b_Load(p)) {
            fn_v_DebugErrorHere("IntranetOption", __LINE__);
            bOk = false;
            break;
        }
        m_vecRecord.push_back(r);
    }
    // Runs after a failed record too, because the records already read stay searchable.
    mfn_v_OrderForLookup();
    return bOk;
}

// The searched list must go first. On the next load its records are all kept again, being
// disjoint, and each record of the second list again meets the one it overlapped, so the same
// records stay in use.
bool CIntranetOption::mfn_b_Save(CConfigNode* pNode) const {
    pNode->mfn_b_AddComment(gs_szIntranetComment);
    for (const kvector<CIPRecord>* pList : {&m_vecRecord, &m_vecOverlapping}) {
        for (const CIPRecord& r : *pList) {
            CConfigNode* pChild = pNode->mfn_p_AddChildNode("iprecord");
            if (!pChild || !r.mfn_b_Save(pChild) || !pChild->mfn_b_EndSaveChildNode()) {
                fn_v_DebugErrorHere("IntranetOption", __LINE__);
                return false;
            }
        }
    }
    return true;
}
