#include "classify/IntranetOption.h"

#include "app/EventLogManager.h"
#include "base/Globals.h"
#include "config/ConfigFileManager.h"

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
    if (g_dwReadDatFileVer >= 0x1000A && !pNode->mfn_b_GetValue("isp", m_strISP)) {
        fn_v_DebugErrorHere("IPRecord", __LINE__);
        return false;
    }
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
    m_vecRecord.clear();
    for (CConfigNode* p = pNode->mfn_p_GetChildNode("iprecord"); p; p = pNode->mfn_p_GetChildNode("iprecord", p)) {
        CIPRecord r;
        if (!r.mfn_b_Load(p)) {
            fn_v_DebugErrorHere("IntranetOption", __LINE__);
            return false;
        }
        m_vecRecord.push_back(r);
    }
    return true;
}

bool CIntranetOption::mfn_b_Save(CConfigNode* pNode) const {
    pNode->mfn_b_AddComment(gs_szIntranetComment);
    for (const CIPRecord& r : m_vecRecord) {
        CConfigNode* pChild = pNode->mfn_p_AddChildNode("iprecord");
        if (!pChild || !r.mfn_b_Save(pChild) || !pChild->mfn_b_EndSaveChildNode()) {
            fn_v_DebugErrorHere("IntranetOption", __LINE__);
            return false;
        }
    }
    return true;
}
