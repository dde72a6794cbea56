// The daily charts of one measure and their dispatch rows.
#include "report/ChartGenerator.h"
#include "report/LanguageManager.h"
#include "report/ReportGenerator.h"
#include "report/ReportID.h"
#include "report/ReportPresence.h"
#include "report/grids/ChartDays.h"
#include "report/pages/ChartPages.h"
#include "report/pages/MeasureCharts.h"
#include "report/pages/PageRows.h"
#include "stats/WebReportData.h"

namespace {

// Plots one measure of the report period day by day. The rows bind report ids to one shared
// builder and differ in the measure, passed on as iArg, and in the presence test. The builder
// starts the chart, lets a series object and a day list set it up, fills in the days that have
// totals and hands the chart to the writer.
constexpr SReportDispatchRow kRows[] = {
    {emRIDDailyVisits, fn_b_GenerateDailyChartReport, emRDTVisits, fn_b_HasDays},
    {emRIDDailyHits, fn_b_GenerateDailyChartReport, emRDTHits, fn_b_HasDays},
    {emRIDDailyBandwidth, fn_b_GenerateDailyChartReport, emRDTBandWidth, fn_b_HasDays},
    {emRIDDailyUniqueVisitors, fn_b_GenerateDailyChartReport, emRDTUniqueVisitors, fn_b_HasDays},
    {emRIDDailyStayLengthPerVisit, fn_b_GenerateDailyChartReport, emRDTStayLengthPerVisit, fn_b_HasVisitLength},
    {emRIDDailyPageViews, fn_b_GenerateDailyChartReport, emRDTPageViews, fn_b_HasPages},
    {emRIDDailyPageViewPerVisit, fn_b_GenerateDailyChartReport, emRDTPageViewsPerVisit, fn_b_HasPages},
    {emRIDDailyAveragePageTimeTaken, fn_b_GenerateDailyChartReport, emRDTPageTimeTaken, fn_b_HasPageTimeTaken},
    {emRIDDailyStayLength, fn_b_GenerateDailyChartReport, emRDTStayLength, fn_b_HasStayLength},
    {emRIDDailyBounceRate, fn_b_GenerateDailyChartReport, emRDTBounceRate, fn_b_HasPagesAndBounces},
    // The "Visits" leaf of the general statistics: the chart of report 4.
    {emRIDFolderVisits, fn_b_GenerateDailyChartReport, emRDTVisits, fn_b_HasAlways},
};

}  // namespace

bool fn_b_GenerateDailyChartReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int iArg) {
    CChartGenerator* pChart = fn_p_StartPeriodChart(gen, rpt);
    // Must come before the dereference of gen.m_pReportData below: the start helper gives null
    // when there is no chart writer or period.
    if (!pChart) return false;
    CChartGenerator& chart = *pChart;
    const CWebReportData& data = *gen.m_pReportData;
    chart.mfn_v_SetXName(CLanguageManager::mfn_x_GetInstance().mfn_s_Query("Field", "Date"));
    const CMeasureChartSeries series(chart, gen, iArg);
    const CChartDays days(data);
    days.mfn_v_SetXAxis(chart);
    // j is the position on the axis, while the map is keyed by the day index. With three days and
    // no totals for the second, points 0 and 2 are set and point 1 stays at 0, so later days keep
    // their place.
    for (int j = 0; j < days.mfn_i_GetCount(); ++j) {
        const auto it = data.m_mapDayData.find(days.mfn_i_GetDayIdx(j));
        if (it != data.m_mapDayData.end()) series.mfn_v_SetValues(j, it->second);
    }
    chart.mfn_b_GenerateChart(gen.mfn_s_GetCurReportPath(), file);
    return true;
}

// kRows has static storage, so the rows stay valid after the call.
CReportDispatchRows fn_x_GetDailyChartRows() { return kRows; }
