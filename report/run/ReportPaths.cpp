// Folders, page paths and labels of the report sets.
#include "app/EventLogManager.h"
#include "base/Format.h"
#include "base/KTime.h"
#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "report/ReportGenerator.h"
#include "report/ReportOption.h"
#include "report/ReportOutputFolderNameMacro.h"
#include "store/StatDataManager.h"

namespace {
constexpr const char* kUnit = "ReportGenerator";
}  // namespace

// Gives a set's folder relative to the report root, ending in cSep so that a file name can be
// appended directly. Index 0, the whole range, has no folder of its own and gives an empty string.
std::string CReportGenerator::mfn_s_GetReportPath(int iDayIdx, char cSep) const {
    if (iDayIdx == 0) return "";
    const char* pcszKind = nullptr;
    int iNumber = iDayIdx;
    switch (fn_e_GetDayIdxType(iDayIdx)) {
        case emDITDay: pcszKind = "daily"; break;
        case emDITMonth: pcszKind = "month"; break;
        case emDITWeek:
            pcszKind = "week";
            // A week index carries its week number raised by 20, which the folder name drops:
            // 202435 becomes "week/202415/".
            iNumber -= 20;
            break;
        case emDITYear: pcszKind = "year"; break;
        // The caller gets the same empty path as for index 0, so mfn_s_GetReportFullPath then
        // yields the root folder.
        default: KVSA_DEBUG_ERROR_HERE(); return "";
    }
    return fn_s_Format("%s%c%d%c", pcszKind, cSep, iNumber, cSep);
}

std::string CReportGenerator::mfn_s_GetReportFullPath(int iDayIdx) const {
    // Nothing is put between the two parts, so m_sReportRootPath has to end in a separator
    // already.
    return m_sReportRootPath + mfn_s_GetReportPath(iDayIdx, '/');
}

std::string CReportGenerator::mfn_s_GetDefaultPageFileName() const {
    const CProfileData& profile = mfn_x_GetProfile();
    return profile.m_strDefaultPage + "." + profile.m_strExtension;
}

std::string CReportGenerator::mfn_s_GetDefaultPagePathName() const {
    return m_sCurReportPath + mfn_s_GetDefaultPageFileName();
}

// The index is ignored: the result is the default page in the root folder whatever is passed.
std::string CReportGenerator::mfn_s_GetDayIdxPagePathName(int) const {
    return mfn_s_GetReportFullPath(0) + mfn_s_GetDefaultPageFileName();
}

// Relative to the report root, unlike the full paths above. Index 0 is refused here because the
// whole range is not a sub-report.
std::string CReportGenerator::mfn_s_GetSubReportDefPagePath(int iDayIdx) const {
    if (iDayIdx == 0 || fn_e_GetDayIdxType(iDayIdx) == emDITNone) {
        KVSA_DEBUG_ERROR_HERE();
        return "";
    }
    return mfn_s_GetReportPath(iDayIdx, '/') + mfn_s_GetDefaultPageFileName();
}

std::string CReportGenerator::mfn_s_GetDayIdxReportName(int iDayIdx) const {
    const EDayIdxType eKind = fn_e_GetDayIdxType(iDayIdx);
    if (eKind == emDITNone) {
        KVSA_DEBUG_ERROR_HERE();
        return "";
    }
    CKTime tFirst, tLast;
    // Besides filling the dates, this rejects an index that has a known kind but no valid range.
    // Only the day and month labels use tFirst; the others come from the index itself.
    if (!fn_b_GetTimeRangeByDayIdx(iDayIdx, tFirst, tLast)) {
        KVSA_DEBUG_ERROR(fn_s_Format("wrong day index %d", iDayIdx));
        return "";
    }
    switch (eKind) {
        case emDITDay: return fn_s_FormatDate(tFirst, 3);
        case emDITMonth: return fn_s_FormatMonth(tFirst);
        // For 202435 this gives 202435 / 100 = 2024 and 202415 % 100 = 15, so "2024-15". The week
        // is not padded: 202423 gives "2024-3".
        case emDITWeek: return fn_s_Format("%d-%d", iDayIdx / 100, (iDayIdx - 20) % 100);
        default: return fn_s_Format("%d", iDayIdx);
    }
}

std::string CReportGenerator::mfn_s_GetReportGeneratingMsg(int iDayIdx) const {
    const EDayIdxType eKind = fn_e_GetDayIdxType(iDayIdx);
    if (eKind == emDITNone) return "";
    // The kind indexes the name table directly, so the table must follow the order of EDayIdxType;
    // emDITNone has already returned.
    return std::string(g_aszSubRptName[eKind]) + " - " + mfn_s_GetDayIdxReportName(iDayIdx) + " - ";
}

bool CReportGenerator::mfn_b_CompileFolderMacro(const std::string& sIn, std::string& sOut) const {
    CFolderMacroStore store;
    store.m_sProjectName = mfn_x_GetProject().m_ProjectInfo.m_strName;
    store.m_sProfileName = mfn_x_GetProfile().m_strName;
    store.m_tFirstRecord = m_pStatDataManager->m_tmFirstRecord;
    store.m_tLastRecord = m_pStatDataManager->m_tmLastRecord;
    CReportOutputFolderNameMacroManager mgr;
    // The manager is handed the address of the local store, which is filled first and, being
    // declared first, outlives it.
    mgr.mfn_v_SetDataManagerPtr(&store);
    mgr.mfn_b_Init();
    return mgr.mfn_b_CompileFolderMacro(sIn, sOut);
}

int CReportGenerator::mfn_i_CalcReportCount(const CReportOption& rpt) { return rpt.mfn_i_GetLeafReportCount(); }

std::string CReportGenerator::mfn_s_GetDefaultCategoryFileName() const {
    const CReportOption& root = mfn_x_GetProfile().m_ReportOption;
    const int iMode = mfn_x_GetProfile().m_iPageBreakMode;
    for (int i = 0; i < root.mfn_i_GetChildReportsCount(); ++i) {
        const CReportOption* pCat = root.mfn_p_GetChildReportOption(i);
        if (!pCat || !mfn_b_IsShownCategory(*pCat)) continue;
        // Here the category has a page of its own. Otherwise its first exported group names the
        // file, and a category without one is passed over for the next.
        if (iMode == emPBMPerCategory || (iMode == emPBMPerGroup && pCat->mfn_e_GetReportID() == emRIDTrackedFiles))
            return pCat->mfn_s_GetReportFileName();
        for (int j = 0; j < pCat->mfn_i_GetChildReportsCount(); ++j) {
            const CReportOption* pGroup = pCat->mfn_p_GetChildReportOption(j);
            if (pGroup && pGroup->mfn_b_IsExport()) return pGroup->mfn_s_GetReportFileName();
        }
    }
    return "";
}
