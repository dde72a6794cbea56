// The referrer and parameter tables of one tracked file: "Referrers of
// File" (141), "Referrers of Visits Who Accessed File" (142), "Top
// Parameters" (159, the query strings) and "Parameter Analysis" (160, each
// parameter name with its values).
//
// Entries are ranked by the node's sort field (0 hits, 2 bandwidth, any
// other visits), larger first, equal values by key; entries without visits
// are left out of all four. Shares are of the tracked file's own visits
// (hits for the hit columns); a file without them shows 0.00%.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/EventLogManager.h"
#include "base/Format.h"
#include "config/ProfileData.h"
#include "report/GridGenerator.h"
#include "report/LanguageManager.h"
#include "report/ReportGenerator.h"
#include "report/ReportID.h"
#include "report/ReportOption.h"
#include "report/SortFieldTable.h"
#include "report/grids/GridShares.h"
#include "report/pages/PageWriters.h"
#include "report/pages/TrackedFileReports.h"
#include "stats/FileStatData.h"
#include "stats/WebReportData.h"

namespace {

constexpr const char* kUnit = "ReportGenerator";

std::string Field(const char* pcsz) { return CLanguageManager::mfn_x_GetInstance().mfn_s_Query("Field", pcsz); }

// The entries of map with visits, best first by the tracked-file sub-table
// field of the node's sort field (ties by key); at most the node's item
// count.
template <class T>
std::vector<typename kfixed_stringmap<T, T&>::CAssoc*> Rank(const kfixed_stringmap<T, T&>& map,
                                                            const CReportOption& rpt) {
    using Node = typename kfixed_stringmap<T, T&>::CAssoc;
    std::vector<Node*> vec;
    for (Node* p = map.mfn_p_GetFirstAssoc(); p; p = map.mfn_p_GetNextAssoc(p))
        if (p->value.m_i64Visits > 0) vec.push_back(p);
    const ERptSortFieldType e = CTrackedSubSortFields::mfn_e_RankingField(rpt.mfn_e_GetSortFieldType());
    const size_t n = std::min(vec.size(), static_cast<size_t>(std::max(rpt.mfn_i_GetItemCount(), 0)));
    CTrackedSubSortFields::mfn_b_Visit(e, [&](auto cmp) {
        std::partial_sort(vec.begin(), vec.begin() + static_cast<std::ptrdiff_t>(n), vec.end(),
                          [cmp](const Node* a, const Node* b) {
                              if (cmp(&a->value, &b->value)) return true;
                              if (cmp(&b->value, &a->value)) return false;
                              return std::strcmp(a->key.c_str(), b->key.c_str()) < 0;
                          });
    });
    vec.resize(n);
    return vec;
}

void AddFileShareCols(CGridGenerator& grid, const char* pcszKeyHead) {
    grid.mfn_v_AddCol("", "", "", true, true);
    grid.mfn_v_AddCol(pcszKeyHead, "", "left", false, true);
    grid.mfn_v_AddCol("Hits", "", "", true, true);
    grid.mfn_v_AddCol("% of File &nbsp;Hits", "", "right", true, false);
    grid.mfn_v_AddCol("Visits", "", "", true, true);
    grid.mfn_v_AddCol("% of File &nbsp;Visits", "", "right", true, false);
}

}  // namespace

// 141, 142 and 159 over the file's table of that report.
bool fn_b_GenerateTrackedFileReferrerReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int iFile) {
    const CTrackedFileNameItem* pItem = fn_p_GetTrackedFile(gen, iFile, __LINE__);
    if (!pItem) return true;
    const CTrackedFilesStatData& rec = *pItem->m_pData;
    const int iID = rpt.mfn_e_GetReportID();
    const bool bQuery = iID == emRIDTopParameters;
    const CBaseStatMap& map = iID == emRIDReferrersOfFile ? rec.m_mapFileReferrer
                              : bQuery                    ? rec.m_mapQueryString
                                                          : rec.m_mapVisitReferrer;
    // The analysis stops adding query strings at this count, so a table
    // that reached it is incomplete: it is not shown.
    if (bQuery && map.GetCount() >= CTrackedFilesStatData::kMaxQueryStrings) return true;
    CGridGenerator* pGrid = fn_p_StartPageGrid(gen, rpt, kUnit, __LINE__);
    if (!pGrid) return true;
    const auto vec = Rank(map, rpt);
    const int n = static_cast<int>(vec.size());
    if (n < 1) return true;
    if (bQuery) {
        AddFileShareCols(*pGrid, "Parameters");
    } else {
        pGrid->mfn_v_AddCol("", "", "", true, true);
        pGrid->mfn_v_AddCol("URL", "", "left", false, true);
        pGrid->mfn_v_AddCol("Visits", "", "", true, true);
        pGrid->mfn_v_AddCol("% of Total &nbsp;Visits", "", "right", true, false);
    }
    pGrid->mfn_v_InitData(n, 1);
    const std::string sTarget = fn_s_GetTrackedFileSiteURL(gen) + pItem->m_strFileName + "?";
    int64_t i64Hits = 0, i64Visits = 0;
    for (int r = 0; r < n; ++r) {
        const auto* p = vec[static_cast<size_t>(r)];
        const std::string sKey = p->key.c_str();
        i64Hits += p->value.m_i64Hits;
        i64Visits += p->value.m_i64Visits;
        pGrid->mfn_v_SetNumber(r, 0, r + 1);
        if (bQuery) {
            pGrid->mfn_v_SetURL(r, 1, sKey, sTarget + sKey);
            pGrid->mfn_v_SetNumber(r, 2, p->value.m_i64Hits);
            pGrid->mfn_v_SetPercent(r, 3, fn_d_Share(p->value.m_i64Hits, rec.m_i64Hits));
            pGrid->mfn_v_SetNumber(r, 4, p->value.m_i64Visits);
            pGrid->mfn_v_SetPercent(r, 5, fn_d_Share(p->value.m_i64Visits, rec.m_i64Visits));
        } else {
            pGrid->mfn_v_SetURL(r, 1, sKey);
            pGrid->mfn_v_SetNumber(r, 2, p->value.m_i64Visits);
            pGrid->mfn_v_SetPercent(r, 3, fn_d_Share(p->value.m_i64Visits, rec.m_i64Visits));
        }
    }
    pGrid->mfn_v_SetValue(n, 0, "");
    pGrid->mfn_v_SetValue(n, 1, Field("Subtotal"));
    if (bQuery) {
        pGrid->mfn_v_SetNumber(n, 2, i64Hits);
        pGrid->mfn_v_SetPercent(n, 3, fn_d_Share(i64Hits, rec.m_i64Hits));
        pGrid->mfn_v_SetNumber(n, 4, i64Visits);
        pGrid->mfn_v_SetPercent(n, 5, fn_d_Share(i64Visits, rec.m_i64Visits));
    } else {
        // Of the file's visits, like the rows above it.
        pGrid->mfn_v_SetNumber(n, 2, i64Visits);
        pGrid->mfn_v_SetPercent(n, 3, fn_d_Share(i64Visits, rec.m_i64Visits));
    }
    pGrid->mfn_b_GenerateGrid(file);
    return true;
}

// 160: a block per parameter name: its name, its values, its Total.
bool fn_b_GenerateTrackedFileParameterAnalysis(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int iFile) {
    const CTrackedFileNameItem* pItem = fn_p_GetTrackedFile(gen, iFile, __LINE__);
    if (!pItem) return true;
    CGridGenerator* pGrid = fn_p_StartPageGrid(gen, rpt, kUnit, __LINE__);
    if (!pGrid) return true;
    const CTrackedFilesStatData& rec = *pItem->m_pData;
    const auto vecParams = Rank(rec.m_mapParameter, rpt);
    if (vecParams.empty()) return true;
    AddFileShareCols(*pGrid, "Parameters");
    for (const auto* pParam : vecParams) {
        pGrid->mfn_v_AddASolidRow(fn_s_ReFormatRefererURL(pParam->key.c_str()));
        const auto vecValues = Rank(pParam->value.m_mapValue, rpt);
        for (size_t j = 0; j < vecValues.size(); ++j) {
            const int r = pGrid->mfn_i_GetRowCount();
            const CWebBaseStatData& v = vecValues[j]->value;
            pGrid->mfn_v_SetNumber(r, 0, static_cast<long>(j + 1));
            pGrid->mfn_v_SetValue(r, 1, fn_s_ReFormatRefererURL(vecValues[j]->key.c_str()));
            pGrid->mfn_v_SetNumber(r, 2, v.m_i64Hits);
            pGrid->mfn_v_SetPercent(r, 3, fn_d_Share(v.m_i64Hits, rec.m_i64Hits));
            pGrid->mfn_v_SetNumber(r, 4, v.m_i64Visits);
            pGrid->mfn_v_SetPercent(r, 5, fn_d_Share(v.m_i64Visits, rec.m_i64Visits));
        }
        pGrid->mfn_v_AddACustomRow(emGRTSummary);
        const int r = pGrid->mfn_i_GetRowCount() - 1;
        pGrid->mfn_v_SetValue(r, 1, Field("Total"));
        pGrid->mfn_v_SetNumber(r, 2, pParam->value.m_i64Hits);
        pGrid->mfn_v_SetPercent(r, 3, fn_d_Share(pParam->value.m_i64Hits, rec.m_i64Hits));
        pGrid->mfn_v_SetValue(r, 4, "N/A");
        pGrid->mfn_v_SetValue(r, 5, "N/A");
        pGrid->mfn_v_AddACustomRow(emGRTOdd);
    }
    pGrid->mfn_b_GenerateGrid(file);
    return true;
}
