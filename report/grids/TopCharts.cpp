// The top-N charts of the keyed tables and vectors, and their dispatch rows.
#include "report/grids/TopCharts.h"

#include "report/ReportPresence.h"
#include "report/grids/GridRows.h"
#include "stats/WebReportData.h"

namespace {

constexpr const char* kUnit = "ReportGenerator";

// The table is a template argument, so each instantiation is a plain function with the signature a
// dispatch row holds, and the compiler works out the record type of the table from the member
// pointer. The unnamed int is there only to match that signature.
template <auto pTable>
bool MapTopChart(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int /*iArg*/) {
    // The member pointer below is applied to the period, so a null period has to be caught before
    // that expression. Passing null sends the shared check down its failing branch, which gives
    // the same debug line and the same false as a missing chart writer.
    if (!gen.m_pReportData) return kvsa_detail::fn_b_CanWriteItemChart(nullptr);
    return fn_b_GenerateMapItemTopChartReport(rpt, file, gen.m_pReportData->*pTable, &gen);
}

// Counterpart of MapTopChart for tables whose entries are identified by their position instead of
// by a key. The chart template therefore looks names up by report ID and position, so the member
// named in a row must fit the report ID beside it.
template <auto pVector>
bool VectorTopChart(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int /*iArg*/) {
    if (!gen.m_pReportData) return kvsa_detail::fn_b_CanWriteItemChart(nullptr);
    return fn_b_GenerateVectorItemTopChartReport(rpt, file, gen.m_pReportData->*pVector, &gen);
}

using D = CWebReportData;

// The ID, the builder with its table, an argument both builders ignore, and the presence test.
// Rows may share a table and so the very same builder: both m_mapHTTPError rows, and both
// m_mapTopDomain rows, differ only in the ID and, for the former, the presence test. Pie or bar is
// not chosen here, since the chart template reads the report type from the node.
constexpr SReportDispatchRow kRows[] = {
    {emRIDMostActiveCountriesPie, VectorTopChart<&D::m_vecRegion>, 0, fn_b_HasCountries},
    {emRIDTopDirectoryAccessBar, MapTopChart<&D::m_mapDirectory>, 0, fn_b_HasDirectories},
    {emRIDTopFileTypeAccessPie, VectorTopChart<&D::m_vecFileType>, 0, fn_b_HasFileKinds},
    {emRIDTopFileExtensionAccessBar, MapTopChart<&D::m_mapFileExt>, 0, fn_b_HasFileExtensions},
    {emRIDTopReferringSitesBar, MapTopChart<&D::m_mapReferrerSite>, 0, fn_b_HasReferrers},
    {emRIDTopReferringURLBar, MapTopChart<&D::m_mapReferrerURL>, 0, fn_b_HasReferrers},
    {emRIDTopSearchEnginesBar, VectorTopChart<&D::m_vecSearchEngine>, 0, fn_b_HasSearchEngines},
    {emRIDTopSearchPhrasesBar, MapTopChart<&D::m_mapSearchPhrase>, 0, fn_b_HasSearchPhrases},
    {emRIDTopSearchKeywordsBar, MapTopChart<&D::m_mapSearchKeyword>, 0, fn_b_HasSearchKeywords},
    {emRIDTopBrowsersPie, MapTopChart<&D::m_mapBrowser>, 0, fn_b_HasBrowsers},
    {emRIDTopPlatformsPie, MapTopChart<&D::m_mapOS>, 0, fn_b_HasPlatforms},
    {emRIDTopSpidersBar, MapTopChart<&D::m_mapSpider>, 0, fn_b_HasSpiders},
    {emRIDTopErrorsPie, MapTopChart<&D::m_mapHTTPError>, 0, fn_b_HasErrorStatus},
    {emRIDTopStatusCodes217, MapTopChart<&D::m_mapHTTPError>, 0, fn_b_HasStatusCodes},
    {emRIDTopTrackedFilesAccessBar, MapTopChart<&D::m_mapTrackedFile>, 0, fn_b_HasTrackedFiles},
    {emRIDTopDomainNamesBar, MapTopChart<&D::m_mapDomain>, 0, fn_b_HasDomainNames},
    {emRIDTopLevelDomainByVisits, MapTopChart<&D::m_mapTopDomain>, 0, fn_b_HasTopLevelDomains},
    {emRIDTopLevelDomainBar, MapTopChart<&D::m_mapTopDomain>, 0, fn_b_HasTopLevelDomains},
    {emRIDTopISPBar, MapTopChart<&D::m_mapISP>, 0, fn_b_HasISPs},
    {emRIDTopServersBar, MapTopChart<&D::m_mapServerName>, 0, fn_b_HasServers},
    {emRIDTopSitesBar, MapTopChart<&D::m_mapSiteName>, 0, fn_b_HasSites},
    {emRIDTopIPPortBar, MapTopChart<&D::m_mapIPPort>, 0, fn_b_HasIPPorts},
    {emRIDTopComputersBar, MapTopChart<&D::m_mapComputerName>, 0, fn_b_HasComputers},
    {emRIDTopHostBar, MapTopChart<&D::m_mapHostName>, 0, fn_b_HasHosts},
    {emRIDTopDeptBar, MapTopChart<&D::m_mapDept>, 0, fn_b_HasDepartments},
};

}  // namespace

namespace kvsa_detail {

// Both chart templates call this before they dereference the generator, its chart writer or its
// period. The order of the tests matters, because pGen itself may be null.
bool fn_b_CanWriteItemChart(const CReportGenerator* pGen) {
    if (pGen && pGen->m_pChartGenerator && pGen->m_pReportData) return true;
    KVSA_DEBUG_ERROR_HERE();
    return false;
}

// Starts a chart in the shared chart generator. The reset comes first so that nothing of the
// previous chart carries over and the settings made here survive it. The callers then set the
// type, the point count and the points, passing the returned series position with every value.
int fn_i_BeginTopChart(CChartGenerator& chart, CReportOption& rpt, const SItemChartMeasure& m, bool bLegend) {
    chart.mfn_v_Reset();
    chart.mfn_v_SetReportOption(&rpt);
    const std::string sName = CLanguageManager::mfn_x_GetInstance().mfn_s_Query("Field", m.pcszName);
    // The translated measure name serves as both series name and unit. For bandwidth the unit is
    // left as the reset leaves it.
    if (m.eMeasure != emICMBandwidth) chart.mfn_v_SetYUnitName(sName);
    chart.mfn_v_ShowLegend(bLegend);
    return chart.mfn_i_AddSeries(sName);
}

}  // namespace kvsa_detail

CReportDispatchRows fn_x_GetTopChartRows() { return kRows; }
