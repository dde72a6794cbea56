// The daily charts of the keyed tables and vectors, and their dispatch rows.
#include "report/grids/DailyItemCharts.h"

#include "report/LanguageManager.h"
#include "report/ReportPresence.h"
#include "report/grids/GridRows.h"
#include "stats/WebReportData.h"

namespace {

// The table and its daily counterpart are template arguments, so each pair yields a separate
// function with one common signature that fits a dispatch row. The two are joined by key: the
// first ranks the entries, the second supplies their values per day.
template <auto pTable, auto pDaily>
bool MapDailyChart(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int /*iArg*/) {
    // Tested before the reference below is formed, since there is no period to take the tables
    // from; the shared check, given no generator, supplies the result.
    if (!gen.m_pReportData) return kvsa_detail::fn_b_CanWriteItemChart(nullptr);
    CWebReportData& data = *gen.m_pReportData;
    return fn_b_GenerateMapItemDailyChartReport(rpt, file, data.*pTable, data.*pDaily, &gen);
}

// Same scheme for vectors, joined by position instead of key: element 4 of the period vector takes
// its days from element 4 of the daily one, so both must keep the same order.
template <auto pVector, auto pDaily>
bool VectorDailyChart(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int /*iArg*/) {
    if (!gen.m_pReportData) return kvsa_detail::fn_b_CanWriteItemChart(nullptr);
    CWebReportData& data = *gen.m_pReportData;
    return fn_b_GenerateVectorItemDailyChartReport(rpt, file, data.*pVector, data.*pDaily, &gen);
}

using D = CWebReportData;

// Each row must pair a table with its own daily data. A wrong pair of matching types still
// compiles, but looks up days under foreign keys or positions. Errors and status codes read the
// same two tables and differ here in their identifier and presence test.
constexpr SReportDispatchRow kRows[] = {
    {emRIDDailyVisitorCountries, VectorDailyChart<&D::m_vecRegion, &D::m_vecDailyRegion>, 0, fn_b_HasCountries},
    {emRIDDailyDirectoryAccess, MapDailyChart<&D::m_mapDirectory, &D::m_mapDailyDirectory>, 0, fn_b_HasDirectories},
    {emRIDDailyFileTypeAccess, VectorDailyChart<&D::m_vecFileType, &D::m_vecDailyFileType>, 0, fn_b_HasFileKinds},
    {emRIDDailyFileExtensionAccess, MapDailyChart<&D::m_mapFileExt, &D::m_mapDailyFileExt>, 0, fn_b_HasFileExtensions},
    {emRIDDailyReferringSites, MapDailyChart<&D::m_mapReferrerSite, &D::m_mapDailyReferrerSite>, 0, fn_b_HasReferrers},
    {emRIDDailyReferringURL, MapDailyChart<&D::m_mapReferrerURL, &D::m_mapDailyReferrerURL>, 0, fn_b_HasReferrers},
    {emRIDDailySearchEngines, VectorDailyChart<&D::m_vecSearchEngine, &D::m_vecDailySearchEngine>, 0,
     fn_b_HasSearchEngines},
    {emRIDDailySearchPhrases, MapDailyChart<&D::m_mapSearchPhrase, &D::m_mapDailySearchPhrase>, 0,
     fn_b_HasSearchPhrases},
    {emRIDDailySearchKeywords, MapDailyChart<&D::m_mapSearchKeyword, &D::m_mapDailySearchKeyword>, 0,
     fn_b_HasSearchKeywords},
    {emRIDDailyBrowsers, MapDailyChart<&D::m_mapBrowser, &D::m_mapDailyBrowser>, 0, fn_b_HasBrowsers},
    {emRIDDailyPlatforms, MapDailyChart<&D::m_mapOS, &D::m_mapDailyOS>, 0, fn_b_HasPlatforms},
    {emRIDDailySpiderActivity, MapDailyChart<&D::m_mapSpider, &D::m_mapDailySpider>, 0, fn_b_HasSpiders},
    {emRIDDailyErrors, MapDailyChart<&D::m_mapHTTPError, &D::m_mapDailyHTTPError>, 0, fn_b_HasErrorStatus},
    {emRIDDailyStatusCodes, MapDailyChart<&D::m_mapHTTPError, &D::m_mapDailyHTTPError>, 0, fn_b_HasStatusCodes},
    {emRIDDailyTrackedFilesAccess, MapDailyChart<&D::m_mapTrackedFile, &D::m_mapDailyTrackedFile>, 0,
     fn_b_HasTrackedFiles},
    {emRIDDailyServers, MapDailyChart<&D::m_mapServerName, &D::m_mapDailyServerName>, 0, fn_b_HasServers},
    {emRIDDailySites, MapDailyChart<&D::m_mapSiteName, &D::m_mapDailySiteName>, 0, fn_b_HasSites},
    {emRIDDailyIPPort, MapDailyChart<&D::m_mapIPPort, &D::m_mapDailyIPPort>, 0, fn_b_HasIPPorts},
    {emRIDDailyComputers, MapDailyChart<&D::m_mapComputerName, &D::m_mapDailyComputerName>, 0, fn_b_HasComputers},
    {emRIDDailyHost, MapDailyChart<&D::m_mapHostName, &D::m_mapDailyHostName>, 0, fn_b_HasHosts},
    {emRIDDailyDept, MapDailyChart<&D::m_mapDept, &D::m_mapDailyDept>, 0, fn_b_HasDepartments},
};

}  // namespace

namespace kvsa_detail {

// Runs before any series is added: the generator object is reused from chart to chart, so it is
// reset first, and the axis fixes the points that the series values are then set on.
void fn_v_BeginDailyItemChart(CChartGenerator& chart, CReportOption& rpt, const SItemChartMeasure& m,
                              const CChartDays& days, bool bNoBandwidthUnit) {
    chart.mfn_v_Reset();
    chart.mfn_v_SetReportOption(&rpt);
    // Vector charts pass true and map charts false, so a bandwidth chart of a map still gets its
    // unit name.
    if (!(bNoBandwidthUnit && m.eMeasure == emICMBandwidth))
        chart.mfn_v_SetYUnitName(CLanguageManager::mfn_x_GetInstance().mfn_s_Query("Field", m.pcszName));
    chart.mfn_v_ShowXName(false);
    days.mfn_v_SetXAxis(chart);
    chart.mfn_v_ShowLegend(true);
}

// A null pDays still adds the series, with 0 at every point, so a ranked entry without daily data
// keeps its place in the legend.
void fn_v_AddDailySeries(CChartGenerator& chart, const std::string& sName, const CDailyBaseMap* pDays,
                         const CChartDays& days, EItemChartMeasure e) {
    const int iSeries = chart.mfn_i_AddSeries(sName);
    for (int j = 0; j < days.mfn_i_GetCount(); ++j) {
        // Point j is translated to its day index before the lookup. With three days and data only
        // on the second, of value 5, the series reads 0, 5, 0.
        const CWebBaseStatData* pDay = pDays ? fn_p_FindChartDay(*pDays, days.mfn_i_GetDayIdx(j)) : nullptr;
        chart.mfn_b_SetSeriesValue(iSeries, j, pDay ? static_cast<double>(fn_i64_GetItemChartValue(*pDay, e)) : 0.0);
    }
}

}  // namespace kvsa_detail

// The table has static storage, so the rows remain available for the whole run.
CReportDispatchRows fn_x_GetDailyItemChartRows() { return kRows; }
