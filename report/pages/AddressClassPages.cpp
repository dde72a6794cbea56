// "Top Class A IP", "Top Class B IP", "Top Class C IP" (150-155): the IPv4
// networks the period's visitors came from, cut after the first one, two or
// three octets, ranked by the node's sort field (visits by default; 0 hits,
// 2 bandwidth, 3 page views). Only networks with at least one visit rank.
//
// The even ids (150, 152, 154) are bar charts whatever chart type the node
// names; the odd ids are tables with a Subtotal over the shown networks and
// a Total over the period. Tables 153 and 155 name the country of each
// network, or its world region when the network spans several countries of
// one region; without a location database that cell is empty.
//
// A node whose report type does not fit its id (a table asked of 150, a
// chart of 151) writes nothing and returns false when there is a network to
// show (debug line).
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/EventLogManager.h"
#include "base/Format.h"
#include "report/ChartGenerator.h"
#include "report/GridGenerator.h"
#include "report/LanguageManager.h"
#include "report/ReportGenerator.h"
#include "report/ReportOption.h"
#include "report/ReportPresence.h"
#include "report/grids/VisitCells.h"
#include "report/pages/LocationNames.h"
#include "report/pages/PageRows.h"
#include "report/pages/PageWriters.h"
#include "report/pages/PlaceTables.h"
#include "stats/WebReportData.h"
#include "store/LogDataManager.h"

namespace {

constexpr const char* kUnit = "ReportGenerator";

struct SNetwork {
    unsigned int dwKey;
    const CReferrerStatData* pData;
};

// Octets shown (1 class A, 2 class B, 3 class C) and whether the id is the
// table form; 0 octets for an id outside 150-155.
struct SNetworkReport {
    int nOctets = 0;
    bool bTable = false;
};

SNetworkReport NetworkReport(int iReportID) {
    if (iReportID < emRIDTopClassAIPBar || iReportID > emRIDTopClassCIPGrid) return {};
    const int k = iReportID - emRIDTopClassAIPBar;
    return {k / 2 + 1, k % 2 == 1};
}

std::string NetworkLabel(unsigned int k, int nOctets) {
    if (nOctets == 1) return fn_s_Format("%u.*", k >> 24);
    if (nOctets == 2) return fn_s_Format("%u.%u.*", k >> 24, (k >> 16) & 0xFF);
    return fn_s_Format("%u.%u.%u.*", k >> 24, (k >> 16) & 0xFF, (k >> 8) & 0xFF);
}

uint32_t NetworkMask(int nOctets) { return nOctets == 2 ? 0xFFFF0000u : 0xFFFFFF00u; }

std::vector<SNetwork> RankNetworks(const CNetworkMap& map, size_t nTop, EItemChartMeasure e) {
    std::vector<SNetwork> vec;
    for (auto* p = map.mfn_p_GetFirstAssoc(); p; p = map.mfn_p_GetNextAssoc(p))
        if (p->value.m_i64Visits >= 1) vec.push_back({p->key, &p->value});
    fn_v_RankPlaces(vec, nTop, e, [](const SNetwork& a, const SNetwork& b) { return a.dwKey < b.dwKey; });
    return vec;
}

constexpr SVisitColumn kColumns[] = {
    {"Hits", emVCHits, emVCSCount},
    {"Visits", emVCVisits, emVCSCount},
    {"Pageviews", emVCPageViews, emVCSCount},
    {"Bandwidth", emVCBandwidth, emVCSCount},
    {"Stay Length per Visit", emVCStayPerVisit, emVCSRatio},
    {"Bounce Rate", emVCBounceRate, emVCSRatio},
};

bool WriteTable(CReportGenerator& gen, CReportOption& rpt, CKFile& file, const std::vector<SNetwork>& vec, size_t n,
                int nOctets) {
    CGridGenerator* pGrid = fn_p_StartPageGrid(gen, rpt, kUnit, __LINE__);
    if (!pGrid) return false;
    CGridGenerator& grid = *pGrid;
    const bool bCountry = nOctets > 1;
    const int nFirstValue = bCountry ? 3 : 2;
    grid.mfn_v_AddCol("", "", "", true, true);
    grid.mfn_v_AddCol("IP", "", "left", true, true);
    if (bCountry) grid.mfn_v_AddCol("Country/Region", "", "left", true, true);
    for (const SVisitColumn& col : kColumns) {
        if (col.eStyle == emVCSRatio)
            grid.mfn_v_AddCol(col.pcszHead, "", "right", true, false);
        else
            grid.mfn_v_AddCol(col.pcszHead, "", "", true, true);
    }

    const CWebDailyStatData& t = gen.m_pReportData->m_TotalData;
    const SVisitBases bases = fn_x_GetVisitBases(t);
    const CIPInfo& ip = g_pDataManager->mfn_x_GetIPInfo();
    const int nRows = static_cast<int>(n);
    grid.mfn_v_InitData(nRows, 2);
    CReferrerStatSumData sub;
    for (int i = 0; i < nRows; ++i) {
        const SNetwork& net = vec[static_cast<size_t>(i)];
        grid.mfn_v_SetNumber(i, 0, i + 1);
        grid.mfn_v_SetValue(i, 1, NetworkLabel(net.dwKey, nOctets));
        sub += *net.pData;
        if (bCountry && ip.mfn_b_IsValid())
            grid.mfn_v_SetValue(i, 2, fn_s_GetLocationNameHtml(ip.mfn_e_GetCountryID(net.dwKey, NetworkMask(nOctets))));
        fn_v_SetVisitCells(grid, i, fn_x_GetVisitCounters(*net.pData), kColumns, bases, nFirstValue);
    }
    const CLanguageManager& lang = CLanguageManager::mfn_x_GetInstance();
    grid.mfn_v_SetValue(nRows, 0, "");
    grid.mfn_v_SetValue(nRows, 1, lang.mfn_s_Query("Field", "Subtotal"));
    fn_v_SetVisitCells(grid, nRows, sub, kColumns, bases, nFirstValue);
    grid.mfn_v_SetValue(nRows + 1, 0, "");
    grid.mfn_v_SetValue(nRows + 1, 1, lang.mfn_s_Query("Field", "Total"));
    fn_v_SetVisitCells(grid, nRows + 1, fn_x_GetPeriodVisitBlock(t), kColumns, bases, nFirstValue);
    grid.mfn_b_GenerateGrid(file);
    return true;
}

bool WriteChart(CReportGenerator& gen, CReportOption& rpt, CKFile& file, const std::vector<SNetwork>& vec, size_t n,
                int nOctets, const SItemChartMeasure& m) {
    CChartGenerator* pChart = fn_p_StartPageChart(gen, rpt, kUnit, __LINE__);
    if (!pChart) return false;
    CChartGenerator& chart = *pChart;
    const std::string sSeries = CLanguageManager::mfn_x_GetInstance().mfn_s_Query("Field", m.pcszName);
    const int nSeries = chart.mfn_i_AddSeries(sSeries);
    chart.mfn_v_SetYUnitName(sSeries);
    chart.mfn_v_SetType(3);  // always a bar chart: network labels read best down the side
    chart.mfn_v_SetXCount(static_cast<int>(n));
    for (size_t i = 0; i < n; ++i) {
        const int nPoint = static_cast<int>(i);
        chart.mfn_b_SetXCoordinateName(nPoint, NetworkLabel(vec[i].dwKey, nOctets));
        chart.mfn_b_SetSeriesValue(nSeries, nPoint,
                                   static_cast<double>(fn_i64_GetItemChartValue(*vec[i].pData, m.eMeasure)));
    }
    chart.mfn_b_GenerateChart(gen.mfn_s_GetCurReportPath(), file);
    return true;
}

bool fn_b_GenerateIPReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int /*iArg*/) {
    if (!gen.m_pReportData) return KVSA_DEBUG_FAIL();
    const SNetworkReport r = NetworkReport(rpt.mfn_e_GetReportID());
    if (r.nOctets == 0) return KVSA_DEBUG_FAIL();
    CWebReportData& data = *gen.m_pReportData;
    const CNetworkMap& map =
        r.nOctets == 1 ? data.m_mapClassANet : (r.nOctets == 2 ? data.m_mapClassBNet : data.m_mapClassCNet);
    const SItemChartMeasure m = fn_x_GetItemChartMeasure(rpt);
    const size_t nWanted = static_cast<size_t>(std::max(rpt.mfn_i_GetItemCount(), 0));
    const std::vector<SNetwork> vec = RankNetworks(map, nWanted, m.eMeasure);
    const size_t n = std::min(nWanted, vec.size());

    const bool bWantTable = rpt.mfn_e_GetReportType() == emRTGrid;
    if (bWantTable != r.bTable && n > 0) {
        KVSA_DEBUG_ERROR("report type does not fit the report");
        return false;
    }
    return bWantTable ? WriteTable(gen, rpt, file, vec, n, r.nOctets)
                      : WriteChart(gen, rpt, file, vec, n, r.nOctets, m);
}

constexpr SReportDispatchRow kRows[] = {
    {emRIDTopClassAIPBar, fn_b_GenerateIPReport, 0, fn_b_HasClassCNetworks},
    {emRIDTopClassAIPGrid, fn_b_GenerateIPReport, 0, fn_b_HasClassCNetworks},
    {emRIDTopClassBIPBar, fn_b_GenerateIPReport, 0, fn_b_HasClassCNetworks},
    {emRIDTopClassBIPGrid, fn_b_GenerateIPReport, 0, fn_b_HasClassCNetworks},
    {emRIDTopClassCIPBar, fn_b_GenerateIPReport, 0, fn_b_HasClassCNetworks},
    {emRIDTopClassCIPGrid, fn_b_GenerateIPReport, 0, fn_b_HasClassCNetworks},
};

}  // namespace

CReportDispatchRows fn_x_GetAddressClassRows() { return kRows; }
