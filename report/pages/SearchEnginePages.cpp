// Grouped search tables: a full-width row per group and the group's leading
// phrases below it, numbered from 1 under each group; no summary rows.
//
// 107 "Phrase by Search Engines": the engines with the most hits (whatever
// the sort field), each with its phrases ranked by the sort field (hits,
// bandwidth, page views; any other by visits) and visit-based measures.
// 202 "Top Searched Files And Phrase": the files most often reached from a
// search engine with a phrase, each as a link to the file on the site (also
// with "displayfileaslink" off), with the phrases that led to it by hits.
//
// The item count bounds both the groups and the phrases under each group;
// phrases are ranked by top-n selection, ties by phrase.
#include <algorithm>
#include <string>

#include "base/CharsetUtil.h"
#include "base/Format.h"
#include "base/HtmlEscape.h"
#include "report/GridGenerator.h"
#include "report/ReportGenerator.h"
#include "report/ReportOption.h"
#include "report/ReportPresence.h"
#include "report/grids/MapTopGrid.h"
#include "report/pages/FileRanking.h"
#include "report/pages/FileReports.h"
#include "report/pages/PageRows.h"
#include "report/pages/PageWriters.h"
#include "stats/WebReportData.h"
#include "store/LogDataManager.h"

namespace {

constexpr const char* kUnit = "ReportGenerator";

size_t ItemCount(const CReportOption& rpt) { return static_cast<size_t>(std::max(rpt.mfn_i_GetItemCount(), 0)); }

// The positions of the engines with hits, most first, ties by position.
kvector<int> RankEngines(const kvector<CSearchEngineStatData>& vec) {
    kvector<int> idx;
    for (size_t i = 0; i < vec.size(); ++i)
        if (vec[i].m_i64Hits != 0) idx.push_back(static_cast<int>(i));
    std::sort(idx.begin(), idx.end(), [&](int a, int b) {
        const int64_t ha = vec[static_cast<size_t>(a)].m_i64Hits, hb = vec[static_cast<size_t>(b)].m_i64Hits;
        return ha != hb ? ha > hb : a < b;
    });
    return idx;
}

// The engine's display name, escaped; "N/A" for a position the list lacks.
std::string EngineName(int iPos) {
    const auto& engines = g_pDataManager->mfn_x_GetWebLogOption().m_vecSearchEngine;
    if (iPos < 0 || static_cast<size_t>(iPos) >= engines.size()) return "N/A";
    return fn_s_HtmlEscape(CCharsetUtil::mfn_s_GetUTF8StrFromAnsiStr(engines[static_cast<size_t>(iPos)].m_strName));
}

void PhraseRow(CGridGenerator& grid, int j, const char* pcszPhrase, const CReferrerStatData& p) {
    const int r = grid.mfn_i_GetRowCount();
    const int64_t v = p.m_i64Visits;
    const int64_t V = v >= 1 ? v : 1;
    grid.mfn_v_SetNumber(r, 0, j);
    grid.mfn_v_SetValue(r, 1, fn_s_ReFormatRefererURL(pcszPhrase));
    grid.mfn_v_SetNumber(r, 2, static_cast<long>(v));
    grid.mfn_v_SetNumber(r, 3, static_cast<long>(p.m_i64PageViews));
    grid.mfn_v_SetValue(r, 4, fn_s_FormatFloatingPoint(static_cast<double>(p.m_i64PageViews) / static_cast<double>(V)));
    grid.mfn_v_SetBandWidth(r, 5, static_cast<long>(p.m_i64Bandwidth));
    grid.mfn_v_SetBandWidth(r, 6, static_cast<long>(p.m_i64Bandwidth / V));
    grid.mfn_v_SetValue(r, 7, fn_s_FormatHour(v >= 1 ? static_cast<long>(p.m_i64StayLength / v) : 0));
    const uint64_t nClosed = static_cast<uint64_t>(p.m_dwSinglePageVisits) + p.m_dwMultiPageVisits;
    grid.mfn_v_SetPercent(
        r, 8,
        p.m_dwSinglePageVisits != 0 ? static_cast<double>(p.m_dwSinglePageVisits) / static_cast<double>(nClosed) : 0.0);
}

bool fn_b_GenerateSearchEngineAndPhraseReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int /*iArg*/) {
    CGridGenerator* pGrid = fn_p_StartPageGrid(gen, rpt, kUnit, __LINE__);
    if (!pGrid) return false;
    CGridGenerator& grid = *pGrid;
    grid.mfn_v_AddCol("", "", "", true, true);
    grid.mfn_v_AddCol("Phrase", "", "left", false, true);
    grid.mfn_v_AddCol("Visits", "", "", true, true);
    grid.mfn_v_AddCol("Pageviews", "", "", true, true);
    grid.mfn_v_AddCol("Pageview&nbsp; per Visit", "", "right", true, false);
    grid.mfn_v_AddCol("Bandwidth", "", "", true, true);
    for (const char* pcszHead : {"Bandwidth&nbsp; &nbsp;per Visit", "Stay Length per Visit", "Bounce Rate"})
        grid.mfn_v_AddCol(pcszHead, "", "right", true, false);

    kvector<CSearchEngineStatData>& engines = gen.m_pReportData->m_vecSearchEngine;
    const size_t nItems = ItemCount(rpt);
    const kvector<int> idx = RankEngines(engines);
    const size_t nEngines = std::min(nItems, idx.size());
    // The sort field ranks the phrases: 0 hits, 2 bandwidth, 3 page views,
    // any other visits (the top grids' rule).
    const ERptSortFieldType eSort = rpt.mfn_e_GetSortFieldType();
    kvector<CSearchPhraseMap::CAssoc*> vec;
    for (size_t e = 0; e < nEngines; ++e) {
        CSearchEngineStatData& engine = engines[static_cast<size_t>(idx[e])];
        grid.mfn_v_AddASolidRow(EngineName(idx[e]));
        kvsa_detail::RankTopGridNodes(engine.m_mapSearchPhrase, vec, nItems, eSort);
        const size_t nPhrases = std::min(nItems, vec.size());
        for (size_t j = 0; j < nPhrases; ++j)
            PhraseRow(grid, static_cast<int>(j + 1), vec[j]->key.c_str(), vec[j]->value);
    }
    grid.mfn_b_GenerateGrid(file);
    return true;
}

constexpr SReportDispatchRow kRows[] = {
    {emRIDPhraseBySearchEngines, fn_b_GenerateSearchEngineAndPhraseReport, 0, fn_b_HasSearchPhrases},
    {emRIDTopSearchedFilesAndPhrase, fn_b_GenerateTopSearchedPageAndPhraseReport, 0, fn_b_HasSearchedFiles},
};

}  // namespace

bool fn_b_GenerateTopSearchedPageAndPhraseReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file,
                                                 int /*iArg*/) {
    CGridGenerator* pGrid = fn_p_StartPageGrid(gen, rpt, kUnit, __LINE__);
    if (!pGrid) return false;
    CGridGenerator& grid = *pGrid;
    grid.mfn_v_AddCol("", "", "", true, true);
    grid.mfn_v_AddCol("Phrase", "", "left", false, true);
    grid.mfn_v_AddCol("Searched", "", "", true, true);

    const size_t nItems = ItemCount(rpt);
    kvector<CWebFileMap::CAssoc*> files;
    if (nItems > 0) fn_v_RankFiles(gen.m_pReportData->m_mapFile, -2, emRSFTSearched, nItems, files);
    const size_t nFiles = std::min(nItems, files.size());
    const std::string sSite = fn_s_GetReportSiteURL(gen);
    kvector<CBaseStatMap::CAssoc*> vec;
    for (size_t f = 0; f < nFiles; ++f) {
        const std::string sPath = files[f]->key.c_str();
        grid.mfn_v_AddASolidRow(fn_s_FileLinkHtml(sPath, fn_s_SiteLinkTarget(sSite, sPath)));
        fn_v_RankTopMapNodes(files[f]->value.m_mapSearchPhrase, vec, nItems,
                             CDescendingWebBaseStatDataAssocSortByHits<CWebBaseStatData>());
        const size_t nPhrases = std::min(nItems, vec.size());
        for (size_t j = 0; j < nPhrases; ++j) {
            const int r = grid.mfn_i_GetRowCount();
            grid.mfn_v_SetNumber(r, 0, static_cast<long>(j + 1));
            grid.mfn_v_SetValue(r, 1, fn_s_ReFormatRefererURL(vec[j]->key.c_str()));
            grid.mfn_v_SetNumber(r, 2, static_cast<long>(vec[j]->value.m_i64Hits));
        }
    }
    grid.mfn_b_GenerateGrid(file);
    return true;
}

CReportDispatchRows fn_x_GetSearchEngineRows() { return kRows; }
