// The walk of the report tree for one set: page files by page-break mode,
// the template fragments around pages and sections, the tracked-file pages.
#include <cstdio>
#include <exception>

#include "app/EventLogManager.h"
#include "app/ProgressCallbackData.h"
#include "base/ErrnoText.h"
#include "base/KException.h"
#include "base/KFile.h"
#include "config/ProfileData.h"
#include "report/PageFileOpen.h"
#include "report/PageMacro.h"
#include "report/ReportDispatch.h"
#include "report/ReportGenerator.h"
#include "report/ReportOption.h"
#include "report/ReportTemplate.h"
#include "store/StatDataManager.h"

namespace {
constexpr const char* kUnit = "ReportGenerator";
constexpr const char* kCaught = "Exception is catched in genrating report function";
}  // namespace

// Folds every value other than the per-category and single-page modes into emPBMPerGroup, so a
// profile holding an unknown number still gets a defined layout and the walk can end its mode
// tests with a plain else.
int CReportGenerator::mfn_i_GetPageBreakMode() const {
    const int i = mfn_x_GetProfile().m_iPageBreakMode;
    return (i == emPBMPerCategory || i == emPBMSinglePage) ? i : emPBMPerGroup;
}

// An exported node counts as shown, except that the tracked-files category also needs at least one
// entry in m_vecTrackedFile. Without report data that category is hidden, while other nodes never
// look at the data.
bool CReportGenerator::mfn_b_IsShownCategory(const CReportOption& rpt) const {
    return rpt.mfn_b_IsExport() && (rpt.mfn_e_GetReportID() != emRIDTrackedFiles ||
                                    (m_pReportData && !m_pReportData->m_vecTrackedFile.empty()));
}

// Joins m_sCurReportPath and the name without adding a separator, so the path must already end in
// one. A failed open marks the whole set failed; only a file that did open is recorded through
// mfn_v_AddRptFile.
bool CReportGenerator::mfn_b_OpenPage(CKFile& file, const std::string& sName) {
    const std::string sPath = m_sCurReportPath + sName;
    if (!fn_b_OpenReportFile(file, sPath)) {
        mfn_v_FailSet(fn_s_WithErrnoText("failed in creating " + sPath, file.mfn_i_GetLastError()));
        return false;
    }
    mfn_v_AddRptFile(file.mfn_s_GetFileName());
    return true;
}

// A page that is not open counts as closed successfully. Otherwise the file is finished before it
// is closed, and the close happens even when finishing failed, so the handle is not kept on the
// error path.
bool CReportGenerator::mfn_b_ClosePage(CKFile& file) {
    if (!file.mfn_b_IsValid()) return true;
    const bool bOk = fn_b_FinishReportFile(file);
    const std::string sName = file.mfn_s_GetFileName();
    file.mfn_v_Close();
    if (!bOk) mfn_v_OnFileWriteFailed(sName, file.mfn_i_GetLastError());
    return bOk;
}

// The fragment is expanded completely into sOut before anything is written, so a failed expansion
// leaves the page as it was. A write that takes fewer bytes than sOut holds counts as a failure,
// just like one that takes none.
bool CReportGenerator::mfn_b_WriteFragment(CReportOption& rpt, CKFile& file, const std::string& sFragment) {
    std::string sOut;
    if (!fn_b_ParseHtmlStr(*this, rpt, sFragment, sOut)) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    if (file.Write(sOut.data(), static_cast<unsigned int>(sOut.size())) != sOut.size()) {
        mfn_v_OnFileWriteFailed(file.mfn_s_GetFileName(), file.mfn_i_GetLastError());
        return false;
    }
    return true;
}

bool CReportGenerator::mfn_b_NewPage(CReportOption& rpt, CKFile& file) {
    // The comma expression logs the error and then yields false as the return value. The fragment
    // methods below handle a missing template in the same way.
    if (!m_pReportTemplate) return KVSA_DEBUG_ERROR_HERE(), false;
    return mfn_b_WriteFragment(rpt, file, m_pReportTemplate->m_PageStyle.m_sHeaderContent);
}
bool CReportGenerator::mfn_b_EndPage(CReportOption& rpt, CKFile& file) {
    if (!m_pReportTemplate) return KVSA_DEBUG_ERROR_HERE(), false;
    return mfn_b_WriteFragment(rpt, file, m_pReportTemplate->m_PageStyle.m_sFooterContent);
}
bool CReportGenerator::mfn_b_NewSection(CReportOption& rpt, CKFile& file) {
    if (!m_pReportTemplate) return KVSA_DEBUG_ERROR_HERE(), false;
    return mfn_b_WriteFragment(rpt, file, m_pReportTemplate->m_SectionStyle.m_sHeaderContent);
}
bool CReportGenerator::mfn_b_EndSection(CReportOption& rpt, CKFile& file) {
    if (!m_pReportTemplate) return KVSA_DEBUG_ERROR_HERE(), false;
    return mfn_b_WriteFragment(rpt, file, m_pReportTemplate->m_SectionStyle.m_sFooterContent);
}
bool CReportGenerator::mfn_b_BeginGrid(CReportOption& rpt, CKFile& file) {
    if (!m_pReportTemplate) return KVSA_DEBUG_ERROR_HERE(), false;
    return mfn_b_WriteFragment(rpt, file, m_pReportTemplate->m_TableStyle.m_sHeaderContent);
}
bool CReportGenerator::mfn_b_EndGrid(CReportOption& rpt, CKFile& file) {
    if (!m_pReportTemplate) return KVSA_DEBUG_ERROR_HERE(), false;
    return mfn_b_WriteFragment(rpt, file, m_pReportTemplate->m_TableStyle.m_sFooterContent);
}
bool CReportGenerator::mfn_b_NewChart(CReportOption& rpt, CKFile& file) {
    if (!m_pReportTemplate) return KVSA_DEBUG_ERROR_HERE(), false;
    return mfn_b_WriteFragment(rpt, file, m_pReportTemplate->m_ChartStyle.m_sHtmlContent);
}
// The chart style supplies a single fragment, which mfn_b_NewChart writes whole, so nothing is
// left to close here.
bool CReportGenerator::mfn_b_EndChart(CReportOption&, CKFile&) { return true; }

// Goes down the tree until it meets a node that needs a file of its own under the current mode,
// then hands that node to mfn_b_WalkPageNode. Nodes above it write nothing themselves. The first
// child that fails ends the walk.
bool CReportGenerator::mfn_b_GenerateReport(CReportOption& node, CProgressCallbackData& progress) {
    try {
        // Cancelling returns true because it is not a failure; a caller that must tell a cancelled
        // walk from a finished one has to ask progress, as mfn_b_WriteSet does before it writes
        // the menus.
        if (!node.mfn_b_IsExport() || progress.mfn_b_IsCanceled()) return true;
        if (node.mfn_e_GetReportID() == emRIDTrackedFiles && !mfn_b_IsShownCategory(node)) return true;
        if (!node.mfn_b_IsNeedNewFile(static_cast<EPageBreakMode>(mfn_i_GetPageBreakMode()))) {
            for (int i = 0; i < node.mfn_i_GetChildReportsCount(); ++i) {
                if (progress.mfn_b_IsCanceled()) break;
                CReportOption* pChild = node.mfn_p_GetChildReportOption(i);
                if (pChild && !mfn_b_GenerateReport(*pChild, progress)) return false;
            }
            return true;
        }
        return mfn_b_WalkPageNode(node, progress);
    } catch (const std::exception& e) {
        // Each recursion level has this handler, so the innermost one catches the exception and
        // fails the set; the levels above only see false and pass it on.
        KVSA_DEBUG_ERROR_MSG(kCaught);
        // A message already written is not repeated after the prefix.
        mfn_v_FailSet(fn_b_IsLoggedException(e) ? std::string("failed in writing report pages")
                                                : std::string("failed in writing report pages: ") + e.what());
        return false;
    }
}

// A node with a page file of its own: the page, its sections and reports.
bool CReportGenerator::mfn_b_WalkPageNode(CReportOption& node, CProgressCallbackData& progress) {
    const int iMode = mfn_i_GetPageBreakMode();
    if (iMode == emPBMSinglePage)
        node.mfn_v_SetReportFileName(mfn_s_GetDefaultPageFileName().c_str());
    else
        node.mfn_v_SetReportFileNameFromName(mfn_x_GetProfile().m_strExtension);
    CKFile page;
    if (!mfn_b_OpenPage(page, node.mfn_s_GetReportFileName())) return false;
    bool bOk = mfn_b_NewPage(node, page);

    // With bFramed the group gets a section header and footer around its report; without it the
    // caller has already opened a section that several reports share.
    auto dispatchGroup = [&](CReportOption& group, bool bFramed) {
        if (bFramed && !mfn_b_NewSection(group, page)) return false;
        if (!mfn_b_DispatchReport(group, progress, page)) return false;
        return !bFramed || mfn_b_EndSection(group, page);
    };
    // Runs fn on the exported children while the shared bOk holds. Cancelling leaves the loop with
    // bOk unchanged, so the closing fragments below are still written and the page ends complete.
    auto forExported = [&](CReportOption& parent, auto&& fn) {
        for (int i = 0; bOk && i < parent.mfn_i_GetChildReportsCount(); ++i) {
            if (progress.mfn_b_IsCanceled()) break;
            CReportOption* p = parent.mfn_p_GetChildReportOption(i);
            if (p && p->mfn_b_IsExport()) bOk = fn(*p);
        }
    };
    // The file group is not dispatched as one report but repeated per tracked file: as sections of
    // this page in single-page mode, otherwise as separate page files. Both routes write their own
    // section frames, so bFramed does not apply to them.
    auto pagesOrSections = [&](CReportOption& group, bool bFramed) {
        if (group.mfn_e_GetReportID() != emRIDFileGroup) return dispatchGroup(group, bFramed);
        return iMode == emPBMSinglePage ? mfn_b_WriteTrackedFileSections(group, page)
                                        : mfn_b_WriteTrackedFilePages(group, progress);
    };

    // Per group, one section encloses all children of the node. If its header fails, bOk turns
    // false, forExported runs no child and the section footer is skipped.
    if (bOk && iMode == emPBMPerGroup) {
        bOk = mfn_b_NewSection(node, page);
        forExported(node, [&](CReportOption& child) { return pagesOrSections(child, false); });
        bOk = bOk && mfn_b_EndSection(node, page);
    } else if (bOk && iMode == emPBMPerCategory) {
        forExported(node, [&](CReportOption& group) { return pagesOrSections(group, true); });
    } else if (bOk) {
        // The single page starts one level higher, so categories are walked first and their groups
        // inside them. The inner loop reports through the same bOk; returning it keeps a failed
        // group from being overwritten with true, and the outer loop then stops.
        forExported(node, [&](CReportOption& cat) {
            if (!mfn_b_IsShownCategory(cat)) return true;
            forExported(cat, [&](CReportOption& group) { return pagesOrSections(group, true); });
            return bOk;
        });
    }
    bOk = bOk && mfn_b_EndPage(node, page);
    // mfn_b_ClosePage stands on the left so that it runs even when bOk is already false; with the
    // operands swapped, a failed page would skip it.
    bOk = mfn_b_ClosePage(page) && bOk;
    if (!bOk) KVSA_DEBUG_ERROR_HERE();
    return bOk;
}

// One page per tracked file with its reports (page-break modes 0 and 1).
bool CReportGenerator::mfn_b_WriteTrackedFilePages(CReportOption& group, CProgressCallbackData& progress) {
    // The file name is set on a copy, so the node in the report tree, which later sets walk again,
    // does not keep the name of the last tracked file.
    CReportOption copy(group);
    const auto& vecFiles = m_pReportData->m_vecTrackedFile;
    for (size_t i = 0; i < vecFiles.size(); ++i) {
        if (progress.mfn_b_IsCanceled()) break;
        CKFile page;
        // The number is the position in m_vecTrackedFile, padded to at least three digits: 0 gives
        // track000.html, 12 gives track012.html and 1000 gives track1000.html. Reordering the
        // vector therefore changes which file a page name stands for.
        if (!mfn_b_OpenPage(page, fn_s_Format("track%03d.html", static_cast<int>(i)))) return false;
        // Must come before mfn_b_NewPage, since the page header is already expanded with this
        // copy.
        copy.mfn_v_SetTrackedFileName(vecFiles[i].m_strFileName.c_str());
        bool bOk = mfn_b_NewPage(copy, page) && mfn_b_NewSection(copy, page);
        if (bOk) mfn_v_DispatchTrackedFile(copy, page, static_cast<int>(i));
        bOk = bOk && mfn_b_EndSection(copy, page) && mfn_b_EndPage(copy, page);
        bOk = mfn_b_ClosePage(page) && bOk;
        if (!bOk) return false;
    }
    return true;
}

// One section per tracked file inside the single page (page-break mode 2).
bool CReportGenerator::mfn_b_WriteTrackedFileSections(CReportOption& group, CKFile& page) {
    CReportOption copy(group);
    const auto& vecFiles = m_pReportData->m_vecTrackedFile;
    for (size_t i = 0; i < vecFiles.size(); ++i) {
        if (!mfn_b_NewSection(copy, page)) return false;
        mfn_v_DispatchTrackedFile(copy, page, static_cast<int>(i));
        if (!mfn_b_EndSection(copy, page)) return false;
    }
    return true;
}

// True when no shown child stands before position i; child i itself is not tested. With child 0
// not exported, child 1 the tracked-files category without files and child 2 exported, i = 2 gives
// true and i = 3 gives false. A null child gives false.
bool CReportGenerator::mfn_b_IsFirstChildReport(CReportOption& parent, int i) {
    for (int j = 0; j < i && j < parent.mfn_i_GetChildReportsCount(); ++j) {
        const CReportOption* p = parent.mfn_p_GetChildReportOption(j);
        if (!p) return KVSA_DEBUG_ERROR_HERE(), false;
        if (p->mfn_e_GetReportID() == emRIDTrackedFiles ? mfn_b_IsShownCategory(*p) : p->mfn_b_IsExport()) return false;
    }
    return true;
}

// Mirror of mfn_b_IsFirstChildReport for the children after i. With four children of which 2 and 3
// are hidden, i = 1 gives true; an i at or past the last position also gives true, because the
// loop has nothing to check.
bool CReportGenerator::mfn_b_IsLastChildReport(CReportOption& parent, int i) {
    for (int j = i + 1; j < parent.mfn_i_GetChildReportsCount(); ++j) {
        const CReportOption* p = parent.mfn_p_GetChildReportOption(j);
        if (!p) return KVSA_DEBUG_ERROR_HERE(), false;
        if (p->mfn_e_GetReportID() == emRIDTrackedFiles ? mfn_b_IsShownCategory(*p) : p->mfn_b_IsExport()) return false;
    }
    return true;
}
