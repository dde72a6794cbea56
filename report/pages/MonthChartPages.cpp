// The by-month charts of one measure and their dispatch rows.
#include <vector>

#include "base/Format.h"
#include "report/ChartGenerator.h"
#include "report/LanguageManager.h"
#include "report/ReportGenerator.h"
#include "report/ReportID.h"
#include "report/ReportPresence.h"
#include "report/pages/ChartPages.h"
#include "report/pages/MeasureCharts.h"
#include "report/pages/PageRows.h"
#include "stats/WebReportData.h"

namespace {
// Caps the month list at about 833 years, so a far-off last date cannot grow it without limit.
constexpr size_t kMaxMonths = 10000;

// The rows share one builder; the third value reaches it as iArg and selects the measure.
constexpr SReportDispatchRow kRows[] = {
    {emRIDVisitsByMonth, fn_b_GenerateMonthlyChartReport, emRDTVisits, fn_b_HasHits},
    {emRIDHitsByMonth, fn_b_GenerateMonthlyChartReport, emRDTHits, fn_b_HasHits},
    {emRIDBandwidthByMonth, fn_b_GenerateMonthlyChartReport, emRDTBandWidth, fn_b_HasHits},
    {emRIDStayLengthByMonth, fn_b_GenerateMonthlyChartReport, emRDTStayLength, fn_b_HasVisitLength},
    {emRIDStayLengthPerVisitByMonth, fn_b_GenerateMonthlyChartReport, emRDTStayLengthPerVisit, fn_b_HasVisitLength},
    {emRIDPageViewsByMonth, fn_b_GenerateMonthlyChartReport, emRDTPageViews, fn_b_HasPages},
    {emRIDPageViewPerVisitByMonth, fn_b_GenerateMonthlyChartReport, emRDTPageViewsPerVisit, fn_b_HasPages},
    {emRIDBounceRateByMonth, fn_b_GenerateMonthlyChartReport, emRDTBounceRate, fn_b_HasPagesAndBounces},
    {emRIDAveragePageTimeTakenByMonth, fn_b_GenerateMonthlyChartReport, emRDTPageTimeTaken, fn_b_HasPageTimeTaken},
};

// The month indexes (YYYYMM) from the first record's month to the last's,
// both included, at most kMaxMonths.
std::vector<int> PeriodMonths(const CWebReportData& data) {
    std::vector<int> months;
    int iYear = data.m_tmFirst.GetYear();
    int iMonth = data.m_tmFirst.GetMonth();
    const int iLastIdx = data.m_tmLast.GetMonthIdx();
    // YYYYMM numbers sort like dates because the month takes the two low digits. A last month
    // before the first gives an empty list.
    while (months.size() < kMaxMonths && iYear * 100 + iMonth <= iLastIdx) {
        months.push_back(iYear * 100 + iMonth);
        // Rolls the year over, so 202312 is followed by 202401 and not 202313.
        if (++iMonth > 12) {
            iMonth = 1;
            ++iYear;
        }
    }
    return months;
}

}  // namespace

bool fn_b_GenerateMonthlyChartReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int iArg) {
    CChartGenerator* pChart = fn_p_StartPeriodChart(gen, rpt);
    if (!pChart) return false;
    CChartGenerator& chart = *pChart;
    const CWebReportData& data = *gen.m_pReportData;
    // Must come before the loop: the constructor adds the series whose positions mfn_v_SetValues
    // writes to.
    const CMeasureChartSeries series(chart, gen, iArg);

    const std::vector<int> months = PeriodMonths(data);
    const int n = static_cast<int>(months.size());
    // Up to 12 months are drawn as columns; January to the next January is 13 and becomes a line.
    chart.mfn_v_SetType(n <= 12 ? emCTColumn : emCTLine);
    chart.mfn_v_SetXName(CLanguageManager::mfn_x_GetInstance().mfn_s_Query("Field", "Month"));
    chart.mfn_v_SetXCount(n);
    for (int i = 0; i < n; ++i) {
        // Looks up every calendar month instead of walking the map, so a month without data keeps
        // its place on the axis.
        const auto it = data.m_mapMonthData.find(months[static_cast<size_t>(i)]);
        if (it == data.m_mapMonthData.end()) continue;  // empty label, 0
        // The key 202403 gives 3 and then index 2, as the name lookup gets a month counted from 0.
        // The year is not passed on, so March of two years has the same label.
        chart.mfn_b_SetXCoordinateName(i, fn_s_GetMonthName(it->first % 100 - 1, true));
        series.mfn_v_SetValues(i, it->second);
    }
    chart.mfn_b_GenerateChart(gen.mfn_s_GetCurReportPath(), file);
    return true;
}

CReportDispatchRows fn_x_GetMonthChartRows() { return kRows; }
