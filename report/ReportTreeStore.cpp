// Saving and loading a profile's report tree by save type.
#include "report/ReportTreeStore.h"

#include "app/EventLogManager.h"
#include "base/Globals.h"
#include "config/ConfigFileManager.h"
#include "report/DefaultReportTree.h"
#include "report/ReportOption.h"

namespace {
constexpr const char* kUnit = "ReportOption";
}  // namespace

// The built-in shape is tested first, so a tree that passes both tests is stored as 0 and comes
// back without the export-all step.
EReportTreeSaveType fn_e_GetReportTreeSaveType(const CReportOption& root) {
    if (root.mfn_b_IsDefault()) return emRTSTDefault;
    if (root.mfn_b_IsAll()) return emRTSTAll;
    return emRTSTCustom;
}

bool fn_b_SaveReportTree(CConfigNode* pProfile, const CReportOption& root) {
    if (!pProfile) return KVSA_DEBUG_FAIL();
    const EReportTreeSaveType eType = fn_e_GetReportTreeSaveType(root);
    // For types 0 and 1 this number is all that is written, and loading rebuilds the tree from it.
    if (!pProfile->mfn_b_AddValue("savetype", static_cast<int>(eType))) return KVSA_DEBUG_FAIL();
    if (eType != emRTSTCustom) return true;
    CConfigNode* pReport = pProfile->mfn_p_AddChildNode("report");
    // The chain stops at the first failure, so the child node is ended only after the whole tree
    // was saved into it.
    if (!pReport || !root.mfn_b_Save(pReport) || !pReport->mfn_b_EndSaveChildNode()) return KVSA_DEBUG_FAIL();
    return true;
}

bool fn_b_LoadReportTree(CConfigNode* pProfile, CReportOption& root) {
    if (!pProfile) return KVSA_DEBUG_FAIL();
    int iType = emRTSTCustom;
    if (!pProfile->mfn_b_GetValue("savetype", iType)) iType = emRTSTCustom;
    if (iType == emRTSTCustom) {
        CConfigNode* pReport = pProfile->mfn_p_GetChildNode("report");
        if (!pReport || !root.mfn_b_Load(pReport)) return KVSA_DEBUG_FAIL();
        return true;
    }
    // The nodes must exist before mfn_v_ExportAll can mark them, so type 1 builds first and then
    // exports.
    fn_v_BuildDefaultReportTree(root);
    if (iType == emRTSTAll) root.mfn_v_ExportAll();
    return true;
}
