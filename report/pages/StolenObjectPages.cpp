// "Top Stolen Object": files of the site other than pages that other sites
// embed or link to directly.
//
// 149, a table: one row per object and referring page, the object as a link
// to its address on the site above the referring page as a link, with the
// pair's hits, visits and bandwidth; ranked by the node's sort field (hits,
// visits, bandwidth; any other field ranks by hits). The Subtotal adds the
// shown pairs, the Total is the period's stolen-object sum; a visit can
// touch several objects, so both show the visits as "N/A".
//
// 148, a horizontal bar chart: one bar per object, measured by the node's
// sort field (hits, visits, bandwidth or page views; any other field by
// hits), whatever chart type the node names.
#include <algorithm>
#include <string>

#include "app/EventLogManager.h"
#include "base/HtmlEscape.h"
#include "base/Format.h"
#include "config/ProjectData.h"
#include "report/ChartGenerator.h"
#include "report/GridGenerator.h"
#include "report/LanguageManager.h"
#include "report/ReportGenerator.h"
#include "report/ReportPresence.h"
#include "report/grids/MapTopGrid.h"
#include "report/pages/FileReferrerPairs.h"
#include "report/pages/PageRows.h"
#include "report/pages/PageWriters.h"
#include "store/StatDataManager.h"

namespace {

constexpr const char* kUnit = "ReportGenerator";

std::string SiteURL(const CReportGenerator& gen) {
    if (!gen.m_pStatDataManager || !gen.m_pStatDataManager->m_pProject) return {};
    return gen.m_pStatDataManager->m_pProject->mfn_s_GetSiteURL();
}

// A log text as a link to sTarget opening in a new window (text alone when
// the target could run script).
std::string Link(const std::string& sTarget, const std::string& sText) {
    return fn_s_HtmlLink(sTarget, fn_s_ReFormatRefererURL(sText), " target=_blank");
}

size_t ItemCount(const CReportOption& rpt) { return static_cast<size_t>(std::max(rpt.mfn_i_GetItemCount(), 0)); }

bool fn_b_GenerateStolenObjectStaticReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int /*iArg*/) {
    CGridGenerator* pGrid = fn_p_StartPageGrid(gen, rpt, kUnit, __LINE__);
    if (!pGrid) return false;
    CGridGenerator& grid = *pGrid;
    grid.mfn_v_AddCol("", "", "", true, true);
    grid.mfn_v_AddCol("Object/Referrer", "", "left", false, true);
    for (const char* pcszHead : {"Hits", "Visits", "Bandwidth"}) grid.mfn_v_AddCol(pcszHead, "", "", true, true);

    const kvector<CFileReferrerItem> pairs =
        fn_x_TakeTopStolenObjectPairs(gen, rpt.mfn_e_GetSortFieldType(), ItemCount(rpt));
    const size_t n = pairs.size();
    const int nRows = static_cast<int>(n);
    grid.mfn_v_InitData(nRows, 2);

    const std::string sSite = SiteURL(gen);
    CWebBaseStatSumData sub;
    for (int i = 0; i < nRows; ++i) {
        const CFileReferrerItem& item = pairs[static_cast<size_t>(i)];
        const std::string sObject = item.m_Payload2->key.c_str();
        const std::string sReferrer = item.m_Payload1->key.c_str();
        sub += *item.m_pData;
        grid.mfn_v_SetNumber(i, 0, i + 1);
        grid.mfn_v_SetValue(i, 1, Link(fn_s_SiteLinkTarget(sSite, sObject), sObject) + "&nbsp;<br>\n&nbsp;" + Link(sReferrer, sReferrer));
        grid.mfn_v_SetNumber(i, 2, item.m_pData->m_i64Hits);
        grid.mfn_v_SetNumber(i, 3, item.m_pData->m_i64Visits);
        grid.mfn_v_SetBandWidth(i, 4, item.m_pData->m_i64Bandwidth);
    }
    const CLanguageManager& lang = CLanguageManager::mfn_x_GetInstance();
    const CWebBaseStatSumData& total = gen.m_pReportData->m_TotalData.m_sumFileReferrer;
    const struct {
        const char* pcszLabel;
        const CWebBaseStatSumData& sum;
    } summary[] = {{"Subtotal", sub}, {"Total", total}};
    for (int k = 0; k < 2; ++k) {
        const int nRow = nRows + k;
        grid.mfn_v_SetValue(nRow, 0, "");
        grid.mfn_v_SetValue(nRow, 1, lang.mfn_s_Query("Field", summary[k].pcszLabel));
        grid.mfn_v_SetNumber(nRow, 2, summary[k].sum.m_i64Hits);
        grid.mfn_v_SetValue(nRow, 3, "N/A");
        grid.mfn_v_SetBandWidth(nRow, 4, summary[k].sum.m_i64Bandwidth);
    }
    grid.mfn_b_GenerateGrid(file);
    return true;
}

// The objects ranked by one measure; its series name ("Field" key).
struct SObjectMeasure {
    const char* pcszName;
    int64_t CWebBaseStatData::*pValue;
    bool bUnitIsName;  // hits and visits name the values' unit
};

SObjectMeasure MeasureOf(ERptSortFieldType eSort) {
    switch (CStolenObjectSortFields::mfn_e_RankingField(eSort)) {
        case emRSFTVisits: return {"Visits", &CWebBaseStatData::m_i64Visits, true};
        case emRSFTBandwidth: return {"Bandwidth", &CWebBaseStatData::m_i64Bandwidth, false};
        case emRSFTPageviews: return {"Pageviews", &CWebBaseStatData::m_i64PageViews, false};
        default: return {"Hits", &CWebBaseStatData::m_i64Hits, true};
    }
}

// The objects by their field of the sort field; other fields rank by hits.
void RankObjects(CFileReferrerMap& map, kvector<CFileReferrerMap::CAssoc*>& vec, size_t nTop, ERptSortFieldType e) {
    fn_b_RankTopMapNodesByField<CStolenObjectSortFields>(map, vec, nTop, e);
}

bool fn_b_GenerateStolenObjectReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int /*iArg*/) {
    CChartGenerator* pChart = fn_p_StartPageChart(gen, rpt, kUnit, __LINE__);
    if (!pChart) return false;
    CChartGenerator& chart = *pChart;
    const SObjectMeasure m = MeasureOf(rpt.mfn_e_GetSortFieldType());
    const std::string sSeries = CLanguageManager::mfn_x_GetInstance().mfn_s_Query("Field", m.pcszName);
    if (m.bUnitIsName) chart.mfn_v_SetYUnitName(sSeries);
    const int nSeries = chart.mfn_i_AddSeries(sSeries);
    chart.mfn_v_SetType(emCTBar);

    kvector<CFileReferrerMap::CAssoc*> vec;
    const size_t nWanted = ItemCount(rpt);
    if (nWanted > 0) RankObjects(gen.m_pReportData->m_mapFileReferrer, vec, nWanted, rpt.mfn_e_GetSortFieldType());
    const int n = static_cast<int>(std::min(nWanted, vec.size()));
    chart.mfn_v_SetXCount(n);
    for (int i = 0; i < n; ++i) {
        const CFileReferrerMap::CAssoc* p = vec[static_cast<size_t>(i)];
        chart.mfn_b_SetXCoordinateName(i, p->key.c_str());
        chart.mfn_b_SetSeriesValue(nSeries, i, static_cast<double>(p->value.*m.pValue));
    }
    chart.mfn_b_GenerateChart(gen.mfn_s_GetCurReportPath(), file);
    return true;
}

constexpr SReportDispatchRow kRows[] = {
    {emRIDTopStolenObjectBar, fn_b_GenerateStolenObjectReport, 0, fn_b_HasStolenObjects},
    {emRIDTopStolenObjectGrid, fn_b_GenerateStolenObjectStaticReport, 0, fn_b_HasStolenObjects},
};

}  // namespace

CReportDispatchRows fn_x_GetStolenObjectRows() { return kRows; }
