// The day-of-week and hour-of-day charts of one measure and their dispatch
// rows. Reports 27 and 37 (page views) have no English name; their chart
// files take the stems the report node gives nameless reports, one per
// identifier.
#include <string>

#include "app/EventLogManager.h"
#include "base/Format.h"
#include "base/KVector.h"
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

// Draws one measure as a column chart over the seven weekdays or the 24 hours. Each dispatch row
// pairs a report identifier with a builder, a measure and a presence check, and the measure
// reaches the builder as iArg. The two builders pick the totals and the axis labels; CycleChart
// does the drawing for both.
constexpr const char* kUnit = "ReportGenerator";

constexpr SReportDispatchRow kRows[] = {
    {emRIDHitsByDayOfWeek, fn_b_GenerateWeeklyChartReport, emRDTHits, fn_b_HasHits},
    {emRIDVisitsByDayOfWeek, fn_b_GenerateWeeklyChartReport, emRDTVisits, fn_b_HasHits},
    {emRIDBandwidthByDayOfWeek, fn_b_GenerateWeeklyChartReport, emRDTBandWidth, fn_b_HasHits},
    {emRIDUnnamed27, fn_b_GenerateWeeklyChartReport, emRDTPageViews, fn_b_HasPages},
    {emRIDHitsByHourOfDay, fn_b_GenerateHourlyChartReport, emRDTHits, fn_b_HasHits},
    {emRIDVisitsByHourOfDay, fn_b_GenerateHourlyChartReport, emRDTVisits, fn_b_HasHits},
    {emRIDBandwidthByHourOfDay, fn_b_GenerateHourlyChartReport, emRDTBandWidth, fn_b_HasHits},
    {emRIDUnnamed37, fn_b_GenerateHourlyChartReport, emRDTPageViews, fn_b_HasPages},
};

std::string Field(const char* pcszEnglish) {
    return CLanguageManager::mfn_x_GetInstance().mfn_s_Query("Field", pcszEnglish);
}

// One column per entry of totals (labelled by label(i)) of measure iType.
template <class Label>
bool CycleChart(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int iType,
                const kvector<CWebDailyStatData>& totals, int nCount, const std::string& sXName, bool bHideXName,
                Label label) {
    CChartGenerator* pChart = fn_p_StartPeriodChart(gen, rpt);
    if (!pChart) return false;
    CChartGenerator& chart = *pChart;
    // Indexed by iType itself, so the order must match the measure values from emRDTHits to
    // emRDTPageViews. The range check below keeps the index inside the array.
    static const char* const kKeys[] = {"Hits", "Visits", "Bandwidth", "Pageviews"};
    if (iType < emRDTHits || iType > emRDTPageViews) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    const std::string sName = Field(kKeys[iType]);
    double dDivisor = 1;
    // The call also sets dDivisor, which scales the columns to the unit it names. For the other
    // measures it stays 1 and the counts are drawn unscaled.
    if (iType == emRDTBandWidth)
        chart.mfn_v_SetYUnitName(fn_pcsz_GetBandwidthUnit(fn_i64_GetMaxDayBandwidth(*gen.m_pReportData), dDivisor));
    else
        chart.mfn_v_SetYUnitName(sName);
    chart.mfn_v_SetType(emCTColumn);
    chart.mfn_v_SetXName(sXName);
    const int iSeries = chart.mfn_i_AddSeries(sName);
    chart.mfn_v_ShowLegend(false);
    if (bHideXName) chart.mfn_v_ShowXName(false);
    chart.mfn_v_SetXCount(nCount);
    for (int i = 0; i < nCount; ++i) {
        chart.mfn_b_SetXCoordinateName(i, label(i));
        // The label is set before this test, so a short vector still gives a full axis: with 5
        // entries of 7, columns 5 and 6 are named but get no value.
        if (static_cast<size_t>(i) >= totals.size()) continue;  // no totals: 0
        const CWebDailyStatData& t = totals[static_cast<size_t>(i)];
        // After the range check the last branch can only be bandwidth, which adds both directions.
        const int64_t v = iType == emRDTHits        ? t.m_i64Hits
                          : iType == emRDTVisits    ? t.m_i64Visits
                          : iType == emRDTPageViews ? t.m_i64PageViews
                                                    : t.m_i64ServerBytes + t.m_i64ClientBytes;
        // Converting before the division keeps the fraction: 1536 with a divisor of 1024 gives
        // 1.5, not 1.
        chart.mfn_b_SetSeriesValue(iSeries, i, static_cast<double>(v) / dDivisor);
    }
    chart.mfn_b_GenerateChart(gen.mfn_s_GetCurReportPath(), file);
    return true;
}

}  // namespace

bool fn_b_GenerateWeeklyChartReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int iArg) {
    // A named vector lets the conditional below yield a reference, so the totals are not copied.
    static const kvector<CWebDailyStatData> kNone;
    const kvector<CWebDailyStatData>& totals = gen.m_pReportData ? gen.m_pReportData->m_vecDayOfWeekData : kNone;
    // The same index picks the total and the weekday name, so the vector must be ordered as
    // fn_s_GetWeekName counts. The names explain themselves, hence the hidden axis name.
    return CycleChart(gen, rpt, file, iArg, totals, 7, "", true, [](int i) { return fn_s_GetWeekName(i, false); });
}

bool fn_b_GenerateHourlyChartReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int iArg) {
    static const kvector<CWebDailyStatData> kNone;
    const kvector<CWebDailyStatData>& totals = gen.m_pReportData ? gen.m_pReportData->m_vecHourData : kNone;
    // Labels run from 0 to 23; bare numbers need the axis name, so it stays visible.
    return CycleChart(gen, rpt, file, iArg, totals, 24, Field("Hour"), false,
                      [](int i) { return fn_s_FormatNumber(static_cast<unsigned long>(i)); });
}

CReportDispatchRows fn_x_GetWeekHourChartRows() { return kRows; }
