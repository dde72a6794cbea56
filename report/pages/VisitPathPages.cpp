// Report 97 "Top Path Through Access": the page sequences the period's
// visits followed most often, each a numbered list of pages, with the number
// of visits that ended exactly there and their share of the period's path
// total; then a Subtotal of the shown rows and the Total (the path total at
// 100.00%, 0.00% when the total is 0). No path end: no table, debug line.
#include "report/pages/VisitPathPages.h"

#include <algorithm>
#include <vector>

#include "app/EventLogManager.h"
#include "base/Format.h"
#include "base/HtmlEscape.h"
#include "config/ProjectData.h"
#include "config/WebLogOption.h"
#include "report/GridGenerator.h"
#include "report/LanguageManager.h"
#include "report/ReportGenerator.h"
#include "report/ReportID.h"
#include "report/ReportOption.h"
#include "report/ReportPresence.h"
#include "report/grids/GridShares.h"
#include "report/pages/PageRows.h"
#include "report/pages/VisitPathIndex.h"
#include "stats/WebReportData.h"
#include "store/LogDataManager.h"
#include "store/StatDataManager.h"

// Turns the visit-path index into the ranked table of paths. The report takes the set's shared
// index, collects the nodes where visits ended, ranks as many as the report asks for and writes
// one grid row for each. The index stores only parent numbers, so a path is rebuilt by climbing
// from its end node to the root and then reading the collected nodes backwards. For a path /a then
// /b the climb collects /b, /a and the text numbers /a as 1 and /b as 2. The root stands for no
// page and is left out, and kNone is tested before the parent lookup because it is not a valid
// node number.
bool fn_b_ExportPath(const CVisitPathIndex& idx, uint32_t dwNode, const SVisitPathStyle& style, int& nSteps,
                     std::string& sText) {
    std::vector<uint32_t> vecPath;  // the end node up to the first page
    for (uint32_t i = dwNode; i != CVisitPathIndex::kNone && idx.mfn_dw_GetParent(i) != CVisitPathIndex::kNone;
         i = idx.mfn_dw_GetParent(i))
        vecPath.push_back(i);
    sText.clear();
    nSteps = 0;
    for (auto it = vecPath.rbegin(); it != vecPath.rend(); ++it) {
        const std::string sPage = idx.mfn_pcsz_GetPage(*it);
        if (++nSteps > 1) sText += "<br>\n&nbsp;";
        sText += fn_s_Format("%d.&nbsp;", nSteps);
        const std::string sVisible = fn_s_ReFormatRefererURL(sPage);
        sText += style.bLinks ? fn_s_HtmlLink(style.sSiteURL + sPage, sVisible, " target=_blank") : sVisible;
    }
    return true;
}

namespace {

constexpr const char* kUnit = "ReportGenerator";

// Without a project the site address stays empty, so links consist of the page alone.
SVisitPathStyle PathStyle(const CReportGenerator& gen) {
    SVisitPathStyle style;
    if (gen.m_pStatDataManager && gen.m_pStatDataManager->m_pProject)
        style.sSiteURL = gen.m_pStatDataManager->m_pProject->mfn_s_GetSiteURL();
    style.bLinks = g_pDataManager->mfn_x_GetWebLogOption().m_ReportExportOption.m_bDisplayFileAsLink;
    return style;
}

bool fn_b_GeneratePathReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int /*iArg*/) {
    if (!gen.m_pReportData || !gen.m_pGridGenerator) {
        KVSA_DEBUG_ERROR_HERE();
        return true;
    }
    CGridGenerator& grid = *gen.m_pGridGenerator;
    grid.mfn_v_Reset();
    grid.mfn_v_SetReportOption(&rpt);
    grid.mfn_v_AddCol("", "", "", true, true);
    grid.mfn_v_AddCol("Path", "", "left", false, true);
    grid.mfn_v_AddCol("Visits", "", "", true, true);
    grid.mfn_v_AddCol("% of Total", "", "right", true, false);

    // The generator keeps the index alive, so this reference must not be used after the generator
    // replaces its index.
    const CVisitPathIndex& idx = fn_x_GetVisitPathIndex(gen);
    std::vector<uint32_t> vecEnds;
    idx.mfn_v_GetPathEnds(vecEnds);
    if (vecEnds.empty()) {
        KVSA_DEBUG_ERROR_HERE();
        return true;
    }
    // A negative item count becomes 0 before the cast, which would otherwise turn it into a huge
    // size. With 10 items asked for and 4 path ends, n is 4; with 0 asked for, just the two
    // summary rows remain.
    const size_t n = std::min(static_cast<size_t>(std::max(rpt.mfn_i_GetItemCount(), 0)), vecEnds.size());
    // Past the first n entries the order is unspecified, so the row loop must not read beyond n.
    idx.mfn_v_RankPathEnds(vecEnds, n);

    const int64_t i64Total = gen.m_pReportData->m_TotalData.m_i64PathHits;
    const SVisitPathStyle style = PathStyle(gen);
    const int nRows = static_cast<int>(n);
    grid.mfn_v_InitData(nRows, 2);
    int64_t i64Sub = 0;
    std::string sPath;
    int nSteps = 0;
    for (int r = 0; r < nRows; ++r) {
        const uint32_t dwNode = vecEnds[static_cast<size_t>(r)];
        // Widened to 64 bits so that the subtotal is summed without wrapping at 32 bits.
        const int64_t i64Ends = idx.mfn_dw_GetPathEnds(dwNode);
        i64Sub += i64Ends;
        fn_b_ExportPath(idx, dwNode, style, nSteps, sPath);
        grid.mfn_v_SetNumber(r, 0, r + 1);
        grid.mfn_v_SetValue(r, 1, sPath);
        grid.mfn_v_SetNumber(r, 2, i64Ends);
        grid.mfn_v_SetPercent(r, 3, fn_d_Share(i64Ends, i64Total));
    }
    const CLanguageManager& lang = CLanguageManager::mfn_x_GetInstance();
    // The data rows take 0 to nRows - 1, so nRows is the first of the two summary rows reserved by
    // mfn_v_InitData.
    grid.mfn_v_SetValue(nRows, 0, "");
    grid.mfn_v_SetValue(nRows, 1, lang.mfn_s_Query("Field", "Subtotal"));
    grid.mfn_v_SetNumber(nRows, 2, i64Sub);
    grid.mfn_v_SetPercent(nRows, 3, fn_d_Share(i64Sub, i64Total));
    grid.mfn_v_SetValue(nRows + 1, 0, "");
    grid.mfn_v_SetValue(nRows + 1, 1, lang.mfn_s_Query("Field", "Total"));
    grid.mfn_v_SetNumber(nRows + 1, 2, i64Total);
    grid.mfn_v_SetPercent(nRows + 1, 3, fn_d_Share(i64Total, i64Total));
    grid.mfn_b_GenerateGrid(file);
    return true;
}

constexpr SReportDispatchRow kRows[] = {
    {emRIDTopPathThroughAccess, fn_b_GeneratePathReport, 0, fn_b_HasVisitPaths},
};

}  // namespace

CReportDispatchRows fn_x_GetVisitPathRows() { return kRows; }
