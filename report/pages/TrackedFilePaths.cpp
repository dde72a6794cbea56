// The visit paths around one tracked file, read from the set's path index
// (VisitPathIndex.h) with one lookup of the file's nodes per report:
//   161 "Top Previous Page": the page before each occurrence of the file,
//       and "No Previous Page (enter from this page)" for the visits that
//       began at it;
//   162 "Top Next Page": the page after each occurrence, and "No Next Page
//       (exit from this page)" for the visits that ended at it;
//   163 "Top Path Include File": the paths through the file, listed at the
//       node where they ended.
// A row of 161 and 162 counts the visits that went that way (a visit with
// the file twice on its path counts at both places); shares are of the
// file's hits there, of its visits in 163, and 0.00% without them. A file
// that is not on any path (not a page) gets no table.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/EventLogManager.h"
#include "base/HtmlEscape.h"
#include "config/WebLogOption.h"
#include "report/GridGenerator.h"
#include "report/LanguageManager.h"
#include "report/ReportGenerator.h"
#include "report/ReportID.h"
#include "report/ReportOption.h"
#include "report/grids/GridShares.h"
#include "report/pages/PageWriters.h"
#include "report/pages/TrackedFileReports.h"
#include "report/pages/VisitPathIndex.h"
#include "report/pages/VisitPathPages.h"
#include "stats/FileStatData.h"
#include "stats/WebReportData.h"
#include "store/LogDataManager.h"

namespace {

constexpr const char* kUnit = "ReportGenerator";

std::string Field(const char* pcsz) { return CLanguageManager::mfn_x_GetInstance().mfn_s_Query("Field", pcsz); }

struct SNeighbour {
    std::string sPage;
    int64_t i64Visits = 0;
    bool bLabel = false;  // the "no previous / next page" row
};

// The neighbour pages of the file's nodes, visits added per page.
std::vector<SNeighbour> CollectNeighbours(const CVisitPathIndex& idx, const std::string& sFile, bool bNext) {
    std::vector<uint32_t> vecNodes;
    idx.mfn_v_GetPageNodes(sFile, vecNodes);
    std::map<std::string, int64_t> mapPages;
    int64_t i64Edge = 0;
    for (const uint32_t i : vecNodes) {
        const uint32_t dwParent = idx.mfn_dw_GetParent(i);
        if (!bNext) {
            if (dwParent == CVisitPathIndex::kNone) continue;  // the root
            if (idx.mfn_dw_GetParent(dwParent) == CVisitPathIndex::kNone)
                i64Edge += idx.mfn_i64_GetSubtreeHits(i);  // a first page
            else
                mapPages[idx.mfn_pcsz_GetPage(dwParent)] += idx.mfn_i64_GetSubtreeHits(i);
            continue;
        }
        i64Edge += idx.mfn_dw_GetPathEnds(i);
        for (uint32_t j = i + 1; j < idx.mfn_dw_GetSubtreeEnd(i); j = idx.mfn_dw_GetSubtreeEnd(j))
            mapPages[idx.mfn_pcsz_GetPage(j)] += idx.mfn_i64_GetSubtreeHits(j);
    }
    std::vector<SNeighbour> vec;
    for (const auto& [sPage, i64] : mapPages)
        if (i64 > 0) vec.push_back({sPage, i64, false});
    if (i64Edge > 0)
        vec.push_back({Field(bNext ? "No Next Page (exit from this page)" : "No Previous Page (enter from this page)"),
                       i64Edge, true});
    // Larger counts first; equal counts keep the page order (label last).
    std::stable_sort(vec.begin(), vec.end(),
                     [](const SNeighbour& a, const SNeighbour& b) { return a.i64Visits > b.i64Visits; });
    return vec;
}

}  // namespace

// 161 and 162.
bool fn_b_GenerateTrackedFileNeighbourPages(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int iFile) {
    const int iID = rpt.mfn_e_GetReportID();
    if (iID != emRIDTopPreviousPage && iID != emRIDTopNextPage) {
        KVSA_DEBUG_ERROR_HERE();
        return true;
    }
    const CTrackedFileNameItem* pItem = fn_p_GetTrackedFile(gen, iFile, __LINE__);
    if (!pItem) return true;
    CGridGenerator* pGrid = fn_p_StartPageGrid(gen, rpt, kUnit, __LINE__);
    if (!pGrid) return true;
    const std::vector<SNeighbour> vec =
        CollectNeighbours(fn_x_GetVisitPathIndex(gen), pItem->m_strFileName, iID == emRIDTopNextPage);
    const int n = static_cast<int>(std::min(vec.size(), static_cast<size_t>(std::max(rpt.mfn_i_GetItemCount(), 0))));
    if (n < 1) return true;
    pGrid->mfn_v_AddCol("", "", "", true, true);
    pGrid->mfn_v_AddCol("Page", "", "left", false, true);
    pGrid->mfn_v_AddCol("Hits", "", "", true, true);
    pGrid->mfn_v_AddCol("% of &nbsp;Total", "", "right", true, false);
    pGrid->mfn_v_InitData(n, 2);
    const int64_t i64Hits = pItem->m_pData->m_i64Hits;
    const std::string sSite = fn_s_GetTrackedFileSiteURL(gen);
    int64_t i64Sub = 0;
    for (int r = 0; r < n; ++r) {
        const SNeighbour& e = vec[static_cast<size_t>(r)];
        i64Sub += e.i64Visits;
        pGrid->mfn_v_SetNumber(r, 0, r + 1);
        if (e.bLabel)
            pGrid->mfn_v_SetValue(r, 1, e.sPage);
        else
            pGrid->mfn_v_SetURL(r, 1, e.sPage, fn_s_SiteLinkTarget(sSite, e.sPage));
        pGrid->mfn_v_SetNumber(r, 2, e.i64Visits);
        pGrid->mfn_v_SetPercent(r, 3, fn_d_Share(e.i64Visits, i64Hits));
    }
    pGrid->mfn_v_SetValue(n, 0, "");
    pGrid->mfn_v_SetValue(n, 1, Field("Subtotal"));
    pGrid->mfn_v_SetNumber(n, 2, i64Sub);
    pGrid->mfn_v_SetPercent(n, 3, fn_d_Share(i64Sub, i64Hits));
    pGrid->mfn_v_SetValue(n + 1, 0, "");
    pGrid->mfn_v_SetValue(n + 1, 1, Field("Total"));
    pGrid->mfn_v_SetNumber(n + 1, 2, i64Hits);
    pGrid->mfn_v_SetPercent(n + 1, 3, fn_d_Share(i64Hits, i64Hits));
    pGrid->mfn_b_GenerateGrid(file);
    return true;
}

// 163.
bool fn_b_GenerateTrackedFilePaths(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int iFile) {
    const CTrackedFileNameItem* pItem = fn_p_GetTrackedFile(gen, iFile, __LINE__);
    if (!pItem) return true;
    CGridGenerator* pGrid = fn_p_StartPageGrid(gen, rpt, kUnit, __LINE__);
    if (!pGrid) return true;
    const CVisitPathIndex& idx = fn_x_GetVisitPathIndex(gen);
    std::vector<uint32_t> vecEnds;
    idx.mfn_v_GetPathEndsThroughPage(pItem->m_strFileName, vecEnds);
    const size_t nTop = std::min(vecEnds.size(), static_cast<size_t>(std::max(rpt.mfn_i_GetItemCount(), 0)));
    if (nTop < 1) return true;
    idx.mfn_v_RankPathEnds(vecEnds, nTop);
    const int n = static_cast<int>(nTop);
    pGrid->mfn_v_AddCol("", "", "", true, true);
    pGrid->mfn_v_AddCol("Path", "", "left", false, true);
    pGrid->mfn_v_AddCol("Hits", "", "", true, true);
    pGrid->mfn_v_AddCol("% of &nbsp;Total", "", "right", true, false);
    pGrid->mfn_v_InitData(n, 2);
    SVisitPathStyle style;
    style.sSiteURL = fn_s_GetTrackedFileSiteURL(gen);
    style.bLinks = g_pDataManager->mfn_x_GetWebLogOption().m_ReportExportOption.m_bDisplayFileAsLink;
    const int64_t i64Visits = pItem->m_pData->m_i64Visits;
    int64_t i64Sub = 0;
    std::string sPath;
    int nSteps = 0;
    for (int r = 0; r < n; ++r) {
        const uint32_t dwNode = vecEnds[static_cast<size_t>(r)];
        const int64_t i64Ends = idx.mfn_dw_GetPathEnds(dwNode);
        i64Sub += i64Ends;
        fn_b_ExportPath(idx, dwNode, style, nSteps, sPath);
        pGrid->mfn_v_SetNumber(r, 0, r + 1);
        pGrid->mfn_v_SetValue(r, 1, sPath);
        pGrid->mfn_v_SetNumber(r, 2, i64Ends);
        pGrid->mfn_v_SetPercent(r, 3, fn_d_Share(i64Ends, i64Visits));
    }
    pGrid->mfn_v_SetValue(n, 0, "");
    pGrid->mfn_v_SetValue(n, 1, Field("Subtotal"));
    pGrid->mfn_v_SetNumber(n, 2, i64Sub);
    pGrid->mfn_v_SetPercent(n, 3, fn_d_Share(i64Sub, i64Visits));
    pGrid->mfn_v_SetValue(n + 1, 0, "");
    pGrid->mfn_v_SetValue(n + 1, 1, Field("Total"));
    pGrid->mfn_v_SetNumber(n + 1, 2, i64Visits);
    pGrid->mfn_v_SetPercent(n + 1, 3, fn_d_Share(i64Visits, i64Visits));
    pGrid->mfn_b_GenerateGrid(file);
    return true;
}
