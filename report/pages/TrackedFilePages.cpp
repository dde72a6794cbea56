// The page of one tracked file: its dispatch rows, its general statistics
// (138) and its daily activity chart (139) and table (140). The referrer and
// parameter tables are in TrackedFileTables.cpp, the page and path tables
// in TrackedFilePaths.cpp.
#include <algorithm>
#include <cstdint>
#include <string>

#include "app/EventLogManager.h"
#include "base/CharsetUtil.h"
#include "base/Format.h"
#include "base/KTime.h"
#include "config/ProjectData.h"
#include "report/ChartGenerator.h"
#include "report/GridGenerator.h"
#include "report/LanguageManager.h"
#include "report/ReportGenerator.h"
#include "report/ReportID.h"
#include "report/ReportOption.h"
#include "report/ReportPresence.h"
#include "report/grids/ChartDays.h"
#include "report/grids/GridShares.h"
#include "report/grids/ItemChartParts.h"
#include "report/pages/PageRows.h"
#include "report/pages/PageWriters.h"
#include "report/pages/SummaryTable.h"
#include "report/pages/TrackedFileReports.h"
#include "stats/WebReportData.h"
#include "store/StatDataManager.h"

namespace {

// Each builder here takes a tracked file's position, resolves it through fn_p_GetTrackedFile,
// obtains a table, chart or grid writer, fills it and has it written to the page's CKFile. The
// general statistics need just the file's record and the period totals. The chart and the daily
// table also walk the period's days with CChartDays and look each day up in the file's own daily
// map, so they agree on which days exist. kRows ties the report ids to their builders, and the two
// lookup functions at the end also serve the builders declared in TrackedFileReports.h.
constexpr const char* kUnit = "ReportGenerator";

std::string Field(const char* pcsz) { return CLanguageManager::mfn_x_GetInstance().mfn_s_Query("Field", pcsz); }

// Negative counters become 0 before the cast; converted directly, -1 would turn into the largest
// unsigned long.
unsigned long Count(int64_t i64) { return static_cast<unsigned long>(std::max<int64_t>(0, i64)); }

// A share of 100 with two decimals and the percent sign ("0.00%" for a base
// below 1).
std::string Percent(int64_t i64Num, int64_t i64Den) {
    // fn_d_Share returns a fraction, hence the factor 100: 25 of 200 is 0.125 and prints as
    // "12.50%".
    return fn_s_Format("%0.2f%%", 100.0 * fn_d_Share(i64Num, i64Den));
}

// Report 138: hits, visits and bandwidth of the file, their per-day
// averages and their shares of the period.
bool GenerateGeneralStatistics(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int iFile) {
    // The lookup also checks the report data and the item's record, so both can be dereferenced
    // below once pItem is not null. __LINE__ makes the debug entry point to this call.
    const CTrackedFileNameItem* pItem = fn_p_GetTrackedFile(gen, iFile, __LINE__);
    if (!pItem) return true;
    const CTrackedFilesStatData& rec = *pItem->m_pData;
    const CWebReportData& data = *gen.m_pReportData;
    CSummaryTableWriter table(gen, rpt, file);
    if (!table.mfn_b_Begin()) return true;

    // Divisor of the three per-day averages. It must not be 0, since B / D below is an integer
    // division.
    const int64_t D = fn_i64_GetPeriodDayCount(data.m_tmFirst.GetTime(), data.m_tmLast.GetTime());
    const int64_t H = rec.m_i64Hits;
    const int64_t V = rec.m_i64Visits;
    const int64_t B = rec.m_i64Bandwidth;
    const double dDays = static_cast<double>(D);

    table.mfn_v_Section("Hits");
    table.mfn_v_Value("Hits", fn_s_FormatNumber(Count(H)));
    // Divided as doubles to keep the fraction: 7 hits in 2 days give "3.50".
    table.mfn_v_Value("Average Hits per Day", fn_s_Format("%0.2f", static_cast<double>(H) / dDays));
    // Without visits (requests the visit rules did not count) the hits.
    const double dPerVisit = V > 0 ? static_cast<double>(H) / static_cast<double>(V) : static_cast<double>(H);
    table.mfn_v_Value("Average Hits per Visit", fn_s_Format("%0.2f", dPerVisit));
    table.mfn_v_Value("% of Total Hits", Percent(H, data.m_TotalData.m_i64Hits));

    table.mfn_v_Section("Visits");
    table.mfn_v_Value("Visits", fn_s_FormatNumber(Count(V)));
    table.mfn_v_Value("Average Visits per Day", fn_s_Format("%0.2f", static_cast<double>(V) / dDays));
    table.mfn_v_Value("% of Total &nbsp;Visits", Percent(V, data.m_TotalData.m_i64Visits));

    table.mfn_v_Section("Bandwidth");
    table.mfn_v_Value("Bandwidth", fn_s_FormatSize(Count(B)));
    // Whole bytes are enough here, so the fraction is dropped before formatting: 1001 bytes in 2
    // days count as 500.
    table.mfn_v_Value("Average Bandwidth per Day", fn_s_FormatSize(Count(B / D)));
    table.mfn_v_Value("% of Total &nbsp;Bandwidth", Percent(B, fn_i64_PeriodBandwidth(data.m_TotalData)));
    table.mfn_b_End();
    return true;
}

// Report 139: one point a day of the node's measure.
bool GenerateDailyChart(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int iFile) {
    const CTrackedFileNameItem* pItem = fn_p_GetTrackedFile(gen, iFile, __LINE__);
    if (!pItem) return true;
    CChartGenerator* pChart = fn_p_StartPageChart(gen, rpt, kUnit, __LINE__);
    if (!pChart) return true;
    CWebReportData& data = *gen.m_pReportData;
    const SItemChartMeasure m = fn_x_GetItemChartMeasure(rpt);
    // The measure's translated name becomes the Y unit, except for bandwidth, where the
    // generator's own unit setting is left alone.
    if (m.eMeasure != emICMBandwidth) pChart->mfn_v_SetYUnitName(Field(m.pcszName));
    pChart->mfn_v_ShowXName(false);
    const CChartDays days(data);
    days.mfn_v_SetXAxis(*pChart);
    pChart->mfn_v_ShowLegend(false);
    // Looked up once, ahead of the loop. Null means the file has no daily entries, and every point
    // is then drawn as 0.
    const CDailyBaseMap* pDays = fn_p_FindChartKeyDays(data.m_mapDailyTrackedFile, pItem->m_strFileName.c_str());
    const int iSeries = pChart->mfn_i_AddSeries(pItem->m_strFileName);
    for (int j = 0; j < days.mfn_i_GetCount(); ++j) {
        // j is the position on the axis, while mfn_i_GetDayIdx(j) is the index the daily map is
        // searched by; the two must not be swapped. A day without an entry still gets a 0.0 point,
        // so the series covers the whole axis.
        const CWebBaseStatData* pDay = pDays ? fn_p_FindChartDay(*pDays, days.mfn_i_GetDayIdx(j)) : nullptr;
        pChart->mfn_b_SetSeriesValue(iSeries, j,
                                     pDay ? static_cast<double>(fn_i64_GetItemChartValue(*pDay, m.eMeasure)) : 0.0);
    }
    pChart->mfn_b_GenerateChart(gen.mfn_s_GetCurReportPath(), file);
    return true;
}

// Report 140: a row a day with hits, visits and bandwidth, then the
// truncated Average over the days and the Total.
bool GenerateDailyTable(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int iFile) {
    const CTrackedFileNameItem* pItem = fn_p_GetTrackedFile(gen, iFile, __LINE__);
    if (!pItem) return true;
    CGridGenerator* pGrid = fn_p_StartPageGrid(gen, rpt, kUnit, __LINE__);
    if (!pGrid) return true;
    CWebReportData& data = *gen.m_pReportData;
    pGrid->mfn_v_AddCol("Date", "", "center", true, true);
    pGrid->mfn_v_AddCol("Hits", "0%", "", true, true);
    pGrid->mfn_v_AddCol("Visits", "", "", true, true);
    pGrid->mfn_v_AddCol("Bandwidth", "", "", true, true);
    const CChartDays days(data);
    const int n = days.mfn_i_GetCount();
    // Besides rejecting an empty grid, this protects the Average row, which divides by n.
    // Returning here leaves the page without the table, as the grid is written only by
    // mfn_b_GenerateGrid at the end.
    if (n < 1) {
        KVSA_DEBUG_ERROR_HERE();
        return true;
    }
    // n day rows plus two summary rows: with 7 days, rows 0 to 6 are days, row 7 is the Average
    // and row 8 the Total.
    pGrid->mfn_v_InitData(n, 2);
    const CDailyBaseMap* pDays = fn_p_FindChartKeyDays(data.m_mapDailyTrackedFile, pItem->m_strFileName.c_str());
    const CKTime& b = data.m_tmFirst;
    // The time of day is cut off so that the rows step from midnight of the first day.
    const CKTime tmFirstDay(b.GetYear(), b.GetMonth(), b.GetDay(), 0, 0, 0, 0);
    for (int i = 0; i < n; ++i) {
        // Row i is i days after the first: from 30 January, i = 2 gives 1 February.
        const CKTime day = tmFirstDay + CKTimeSpan(i, 0, 0, 0);
        // The formatted date is converted from the ANSI code page to UTF-8 before it enters the
        // grid.
        pGrid->mfn_v_SetValue(i, 0, CCharsetUtil::mfn_s_GetUTF8StrFromAnsiStr(fn_s_FormatDate(day, 3)));
        // The date above comes from the calendar, the counters from the CChartDays index; both
        // have to count from the same first day, or the numbers would appear beside the wrong
        // date.
        const CWebBaseStatData* pDay = pDays ? fn_p_FindChartDay(*pDays, days.mfn_i_GetDayIdx(i)) : nullptr;
        pGrid->mfn_v_SetNumber(i, 1, pDay ? pDay->m_i64Hits : 0);
        pGrid->mfn_v_SetNumber(i, 2, pDay ? pDay->m_i64Visits : 0);
        pGrid->mfn_v_SetBandWidth(i, 3, pDay ? pDay->m_i64Bandwidth : 0);
    }
    const CTrackedFilesStatData& rec = *pItem->m_pData;
    pGrid->mfn_v_SetValue(n, 0, Field("Average"));
    // Taken from the file's record, not summed from the rows above. Days without traffic count in
    // n: 10 hits over 4 days show 2, even if all fell on one day.
    pGrid->mfn_v_SetNumber(n, 1, rec.m_i64Hits / n);
    pGrid->mfn_v_SetNumber(n, 2, rec.m_i64Visits / n);
    pGrid->mfn_v_SetBandWidth(n, 3, rec.m_i64Bandwidth / n);
    pGrid->mfn_v_SetValue(n + 1, 0, Field("Total"));
    pGrid->mfn_v_SetNumber(n + 1, 1, rec.m_i64Hits);
    pGrid->mfn_v_SetNumber(n + 1, 2, rec.m_i64Visits);
    pGrid->mfn_v_SetBandWidth(n + 1, 3, rec.m_i64Bandwidth);
    pGrid->mfn_b_GenerateGrid(file);
    return true;
}

// The per-file reports, written by the tracked-file pages (iArg: the file's
// position); each is worth exporting while the period has tracked files.
constexpr SReportDispatchRow kRows[] = {
    {emRIDFileGeneralStatistics, GenerateGeneralStatistics, 0, fn_b_HasTrackedFiles},
    {emRIDFileDailyActivityLine, GenerateDailyChart, 0, fn_b_HasTrackedFiles},
    {emRIDFileDailyActivityGrid, GenerateDailyTable, 0, fn_b_HasTrackedFiles},
    {emRIDReferrersOfFile, fn_b_GenerateTrackedFileReferrerReport, 0, fn_b_HasTrackedFiles},
    {emRIDReferrersOfVisitsWhoAccessedFile, fn_b_GenerateTrackedFileReferrerReport, 0, fn_b_HasTrackedFiles},
    {emRIDTopParameters, fn_b_GenerateTrackedFileReferrerReport, 0, fn_b_HasTrackedFiles},
    {emRIDParameterAnalysis, fn_b_GenerateTrackedFileParameterAnalysis, 0, fn_b_HasTrackedFiles},
    {emRIDTopPreviousPage, fn_b_GenerateTrackedFileNeighbourPages, 0, fn_b_HasTrackedFiles},
    {emRIDTopNextPage, fn_b_GenerateTrackedFileNeighbourPages, 0, fn_b_HasTrackedFiles},
    {emRIDTopPathIncludeFile, fn_b_GenerateTrackedFilePaths, 0, fn_b_HasTrackedFiles},
};

}  // namespace

const CTrackedFileNameItem* fn_p_GetTrackedFile(CReportGenerator& gen, int iFile, int iLine) {
    // The order matters: the list is reached only through non-null report data, and the element is
    // read only after both bounds are checked.
    if (!gen.m_pReportData || iFile < 0 || static_cast<size_t>(iFile) >= gen.m_pReportData->m_vecTrackedFile.size() ||
        !gen.m_pReportData->m_vecTrackedFile[static_cast<size_t>(iFile)].m_pData) {
        fn_v_DebugErrorHere(kUnit, iLine);
        return nullptr;
    }
    // Points at the entry inside the report data's list, so the caller does not own it.
    return &gen.m_pReportData->m_vecTrackedFile[static_cast<size_t>(iFile)];
}

std::string fn_s_GetTrackedFileSiteURL(const CReportGenerator& gen) {
    // With an empty result, links built by putting this in front of a file name consist of the
    // name alone.
    if (!gen.m_pStatDataManager || !gen.m_pStatDataManager->m_pProject) return {};
    return gen.m_pStatDataManager->m_pProject->mfn_s_GetSiteURL();
}

// kRows has static storage, so the rows outlive any caller.
CReportDispatchRows fn_x_GetTrackedFileRows() { return kRows; }
