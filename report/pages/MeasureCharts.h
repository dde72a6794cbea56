// One measure of the period's totals charted over days or months: the
// series a measure draws, its unit, legend and decimals, and the values of
// one point from a totals block (CWebDailyStatData).
//
//   measure                series                        unit
//   0 hits, 1 visits       Total [, Normal, Spider, Stolen]  "Hits" / "Visits"
//   2 bandwidth            Sent [, Receive]              "KB", or "MB" from a
//                                                        busiest day of 10 MiB
//   3 page views           Pageviews                     "Pageviews"
//   4 page time taken      Time (per page view)          "ms"
//   5 stay length          Stay Length                   "s"
//   6 unique visitors      Unique Visitors               none
//   7 page views per visit Pageviews (4 decimals)        "Pageviews"
//   8 stay per visit       Stay Length                   "s"
//   9 bounce rate          Bounce Rate (bounces x 100 / entries)  "%"
//
// Normal, Spider and Stolen appear when the report set shows spider or
// stolen-object traffic (the generator's switches); Normal is the total less
// both parts, never below 0. Receive appears when the period received bytes.
// Ratios whose divisor is below 1 are 0. A measure outside 0 to 9 is drawn
// as visits (debug line). Series names are the "Field" texts of the keys;
// unit words are not translated except those that are series names.
#pragma once

#include <cstdint>

class CChartGenerator;
class CReportGenerator;
class CWebDailyStatData;
class CWebReportData;

// The measure of a time-axis chart (the iArg of its dispatch rows).
enum EReportDataType {
    emRDTHits = 0,
    emRDTVisits = 1,
    emRDTBandWidth = 2,
    emRDTPageViews = 3,
    emRDTPageTimeTaken = 4,
    emRDTStayLength = 5,
    emRDTUniqueVisitors = 6,
    emRDTPageViewsPerVisit = 7,
    emRDTStayLengthPerVisit = 8,
    emRDTBounceRate = 9,
};

// The most bytes sent and received on one day of the period (0 without days).
int64_t fn_i64_GetMaxDayBandwidth(const CWebReportData& data);
// The bandwidth unit of a period whose busiest day moved i64MaxDay bytes:
// "KB" (divisor 1024) below 10,485,760 bytes, else "MB" (1,048,576).
const char* fn_pcsz_GetBandwidthUnit(int64_t i64MaxDay, double& dDivisor);

class CReportOption;

// The generator's chart writer, reset and given rpt; null (debug line)
// without a chart writer or a period.
CChartGenerator* fn_p_StartPeriodChart(CReportGenerator& gen, CReportOption& rpt);

class CMeasureChartSeries {
public:
    // Sets the chart's unit, series, legend and decimals for iType.
    CMeasureChartSeries(CChartGenerator& chart, const CReportGenerator& gen, int iType);

    // The values of point i from the totals t.
    void mfn_v_SetValues(int i, const CWebDailyStatData& t) const;

private:
    CChartGenerator& m_Chart;
    int m_iType = emRDTVisits;
    double m_dDivisor = 1;
    // Series positions; -1 when absent. The single series of measures 3 to 9
    // is m_iTotal, bandwidth's sent series too.
    int m_iTotal = -1;
    int m_iNormal = -1;
    int m_iSpider = -1;
    int m_iStolen = -1;
    int m_iReceive = -1;
};
