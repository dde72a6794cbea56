// Report tree node: saving to and loading from the tagged configuration
// format, with the upgrade of trees stored by older releases.
#include "report/ReportOption.h"

#include "app/EventLogManager.h"
#include "base/Globals.h"
#include "config/ConfigFileManager.h"

#include <algorithm>

namespace {
constexpr const char* kUnit = "ReportOption";

// Data of these versions or older predate the "Number of Visits" reports
// (212, 213) and the "Flash Files" group (10076) respectively.
constexpr unsigned int kVerBeforeVisitCounts = 0x30FFF;
constexpr unsigned int kVerBeforeFlashFiles = 0x31201;

// Builds a node that an upgrade inserts. The display name is queried at load time, so it comes out
// in the language current then, while the English name stays the lookup key; type, count and sort
// settings are the identifier's defaults, and export is on.
CReportOption fn_x_UpgradeNode(int iID, const char* pcszEngName) {
    return CReportOption(fn_s_QueryReportText(pcszEngName), pcszEngName, static_cast<EReportID>(iID), true);
}

// Looks at direct children only; a match deeper in the subtree does not count.
bool fn_b_HasChild(const CReportOption& node, int iID) {
    for (int i = 0; i < node.mfn_i_GetChildReportsCount(); ++i)
        if (node.mfn_p_GetChildReportOption(i)->mfn_e_GetReportID() == iID) return true;
    return false;
}

}  // namespace

// Writes this node's own keys first and then recurses into the children, so the stored nesting
// mirrors the tree. A failure returns at once and leaves what was already added in pNode.
bool CReportOption::mfn_b_Save(CConfigNode* pNode) const {
    if (!pNode) return KVSA_DEBUG_FAIL();
    if (!pNode->mfn_b_AddValue("name", m_sName) || !pNode->mfn_b_AddValue("engname", m_sEngName) ||
        !pNode->mfn_b_AddValue("id", static_cast<int>(m_eReportID)) ||
        !pNode->mfn_b_AddValue("type", static_cast<int>(m_eReportType)) ||
        !pNode->mfn_b_AddValue("isexport", m_bExport) || !pNode->mfn_b_AddValue("itemcount", m_iItemCount) ||
        !pNode->mfn_b_AddValue("sortfieldtype", static_cast<int>(m_eSortFieldType)) ||
        !pNode->mfn_b_AddValue("sorttype", static_cast<int>(m_eSortType)))
        return KVSA_DEBUG_FAIL();
    // An empty list writes no key at all, which is why the load probes for the key instead of
    // requiring it.
    if (!m_arrAcceptedSortField.empty()) {
        kvector<int> arr(m_arrAcceptedSortField.begin(), m_arrAcceptedSortField.end());
        if (!pNode->mfn_b_AddArray("acceptedsortfield", arr)) return KVSA_DEBUG_FAIL();
    }
    for (const CReportOption& c : m_arrChildReport) {
        CConfigNode* pChild = pNode->mfn_p_AddChildNode("childreport");
        // The child node is closed only after its whole subtree has been added to it.
        if (!pChild || !c.mfn_b_Save(pChild) || !pChild->mfn_b_EndSaveChildNode()) return KVSA_DEBUG_FAIL();
    }
    return true;
}

bool CReportOption::mfn_b_Load(CConfigNode* pNode) { return mfn_b_LoadAt(pNode, 1); }

bool CReportOption::mfn_b_LoadAt(CConfigNode* pNode, int iDepth) {
    // Runs before the checks, so even a failed load leaves none of the old children behind.
    mfn_v_Reset();
    // The root counts as depth 1, so 64 nested levels load and a node at level 65 makes the whole
    // load fail.
    if (!pNode || iDepth > kMaxReportTreeDepth) return KVSA_DEBUG_FAIL();
    int iID = 0, iType = 0, iSortField = 0, iSortType = 0;
    if (!pNode->mfn_b_GetValue("name", m_sName) || !pNode->mfn_b_GetValue("engname", m_sEngName) ||
        !pNode->mfn_b_GetValue("id", iID))
        return KVSA_DEBUG_FAIL();
    m_eReportID = static_cast<EReportID>(iID);
    if (!pNode->mfn_b_GetValue("type", iType)) return KVSA_DEBUG_FAIL();
    m_eReportType = static_cast<EReportType>(iType);
    if (!pNode->mfn_b_GetValue("isexport", m_bExport) || !pNode->mfn_b_GetValue("itemcount", m_iItemCount) ||
        !pNode->mfn_b_GetValue("sortfieldtype", iSortField))
        return KVSA_DEBUG_FAIL();
    m_eSortFieldType = static_cast<ERptSortFieldType>(iSortField);
    if (!pNode->mfn_b_GetValue("sorttype", iSortType)) return KVSA_DEBUG_FAIL();
    m_eSortType = static_cast<ERptSortType>(iSortType);

    // mfn_v_Reset keeps this list, so without the clear a reused node would append the stored
    // fields to its old ones.
    m_arrAcceptedSortField.clear();
    std::string sProbe;
    if (pNode->mfn_b_GetOrigValue("acceptedsortfield", sProbe)) {
        kvector<int> arr;
        pNode->mfn_b_GetArray("acceptedsortfield", arr);
        for (int v : arr) m_arrAcceptedSortField.push_back(static_cast<ERptSortFieldType>(v));
    }

    // Passing the previous child asks for the next sibling of the same name; null ends the loop.
    // Children keep their stored order.
    for (CConfigNode* pChild = pNode->mfn_p_GetChildNode("childreport"); pChild;
         pChild = pNode->mfn_p_GetChildNode("childreport", pChild)) {
        CReportOption child;
        if (!child.mfn_b_LoadAt(pChild, iDepth + 1)) return KVSA_DEBUG_FAIL();
        m_arrChildReport.push_back(std::move(child));
    }
    // Needs the children in place, and runs once per node on the way back up the recursion, so
    // each level upgrades only its own direct children.
    mfn_v_UpgradeLoadedChildren();

    // A count of 0 (every folder, and a report stored without one) takes the
    // identifier's defaults; a count beyond what any table shows is cut, so
    // that a damaged file cannot make later products overflow.
    if (m_iItemCount < 1)
        mfn_v_ResetByRptID();
    else if (m_iItemCount > kMaxReportItemCount)
        m_iItemCount = kMaxReportItemCount;
    return true;
}

// Relies on g_dwReadDatFileVer already holding the version of the data being read when the load
// starts.
void CReportOption::mfn_v_UpgradeLoadedChildren() {
    if (g_dwReadDatFileVer <= kVerBeforeVisitCounts) {
        for (CReportOption& c : m_arrChildReport) {
            // Finding 212 means the upgrade was already applied, for example when an upgraded tree
            // is read again under an old version number.
            if (c.m_eReportID != 10029 || fn_b_HasChild(c, 212)) continue;
            c.mfn_p_AddChildReport(fn_x_UpgradeNode(212, "Number of Visits"));
            if (!fn_b_HasChild(c, 213)) c.mfn_p_AddChildReport(fn_x_UpgradeNode(213, "Number of Visits"));
        }
    }
    // The group is looked for among this node's children, the same level at which it would be
    // inserted.
    if (g_dwReadDatFileVer <= kVerBeforeFlashFiles && !fn_b_HasChild(*this, 10076)) {
        const auto it = std::find_if(m_arrChildReport.begin(), m_arrChildReport.end(),
                                     [](const CReportOption& c) { return c.m_eReportID == 10014; });
        // Most levels hold no 10014 and stay as they are; where it exists, the new group becomes
        // its next sibling.
        if (it != m_arrChildReport.end()) {
            CReportOption group = fn_x_UpgradeNode(10076, "Flash Files");
            group.mfn_p_AddChildReport(fn_x_UpgradeNode(214, "Daily Flash File Access"));
            group.mfn_p_AddChildReport(fn_x_UpgradeNode(215, "Top Flash File Access"));
            group.mfn_p_AddChildReport(fn_x_UpgradeNode(216, "Top Flash File Access"));
            // Inserting may move the vector's elements, so neither the iterator nor a pointer to a
            // child may be used afterwards.
            m_arrChildReport.insert(it + 1, std::move(group));
        }
    }
}
