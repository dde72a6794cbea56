/*
 * Draws one measure of the period's totals as chart series. A builder first gets the chart writer
 * from fn_p_StartPeriodChart, then constructs CMeasureChartSeries, which sets up the axis and
 * keeps the position of each series, and then calls mfn_v_SetValues for each point that has
 * totals. The constructor and mfn_v_SetValues both branch on m_iType, so a new measure needs its
 * setup and its value formula. The series object only refers to the chart, which must outlive it.
 */
#include "report/pages/MeasureCharts.h"

#include <algorithm>
#include <string>

#include "app/EventLogManager.h"
#include "report/ChartGenerator.h"
#include "report/LanguageManager.h"
#include "report/ReportGenerator.h"
#include "stats/WebReportData.h"

namespace {

constexpr const char* kUnit = "ReportGenerator";

std::string Field(const char* pcszEnglish) {
    return CLanguageManager::mfn_x_GetInstance().mfn_s_Query("Field", pcszEnglish);
}

// Guards the per-visit, per-view and per-entry averages: a day without visits gives 0 instead of a
// division by zero.
double Ratio(double dValue, int64_t i64Divisor) {
    return i64Divisor < 1 ? 0.0 : dValue / static_cast<double>(i64Divisor);
}

struct SSingleMeasure {
    const char* pcszKey;
    const char* pcszUnit;  // null: the series name; "": none
    int nDecimals;
};

// Measures 3 to 9.
constexpr SSingleMeasure kSingle[] = {
    {"Pageviews", nullptr, 0}, {"Time", "ms", 0},       {"Stay Length", "s", 0}, {"Unique Visitors", "", 0},
    {"Pageviews", nullptr, 4}, {"Stay Length", "s", 0}, {"Bounce Rate", "%", 0},
};

}  // namespace

int64_t fn_i64_GetMaxDayBandwidth(const CWebReportData& data) {
    int64_t i64Max = 0;
    // Both directions are added per day: 6 MiB sent and 5 MiB received count as 11 MiB, which
    // selects MB although neither series reaches 10 MiB alone.
    for (const auto& [iDay, t] : data.m_mapDayData) i64Max = std::max(i64Max, t.m_i64ServerBytes + t.m_i64ClientBytes);
    return i64Max;
}

const char* fn_pcsz_GetBandwidthUnit(int64_t i64MaxDay, double& dDivisor) {
    if (i64MaxDay < 10485760) {
        dDivisor = 1024;
        return "KB";
    }
    dDivisor = 1048576;
    return "MB";
}

CChartGenerator* fn_p_StartPeriodChart(CReportGenerator& gen, CReportOption& rpt) {
    // Checking the period here as well lets callers dereference m_pReportData once they hold a
    // non-null chart.
    if (!gen.m_pChartGenerator || !gen.m_pReportData) {
        KVSA_DEBUG_ERROR_HERE();
        return nullptr;
    }
    gen.m_pChartGenerator->mfn_v_Reset();
    gen.m_pChartGenerator->mfn_v_SetReportOption(&rpt);
    return gen.m_pChartGenerator;
}

// Reads gen.m_pReportData unchecked, so construct this only after fn_p_StartPeriodChart has
// succeeded.
CMeasureChartSeries::CMeasureChartSeries(CChartGenerator& chart, const CReportGenerator& gen, int iType)
    : m_Chart(chart), m_iType(iType) {
    if (iType < emRDTHits || iType > emRDTBounceRate) {
        KVSA_DEBUG_ERROR_HERE();
        // The member is replaced, not just the parameter, so that mfn_v_SetValues later takes the
        // same branch as this setup.
        m_iType = emRDTVisits;
    }
    const CWebReportData& data = *gen.m_pReportData;
    switch (m_iType) {
        case emRDTHits:
        case emRDTVisits: {
            const std::string sMeasure = Field(m_iType == emRDTHits ? "Hits" : "Visits");
            chart.mfn_v_SetYUnitName(sMeasure);
            chart.mfn_v_ShowXName(false);
            const bool bSplit = gen.m_bHaveSpiderData || gen.m_bHaveStolenObjectData;
            m_iTotal = chart.mfn_i_AddSeries(Field("Total"));
            // One kind of special traffic is enough for Normal; with neither, it would only repeat
            // Total. Spider data alone gives Total, Normal and Spider.
            if (bSplit) m_iNormal = chart.mfn_i_AddSeries(Field("Normal"));
            if (gen.m_bHaveSpiderData) m_iSpider = chart.mfn_i_AddSeries(Field("Spider"));
            if (gen.m_bHaveStolenObjectData) m_iStolen = chart.mfn_i_AddSeries(Field("Stolen"));
            chart.mfn_v_ShowLegend(bSplit);
            break;
        }
        case emRDTBandWidth: {
            // The busiest day decides even when the points are months: at 9 MiB a day, a 30-day
            // month is drawn as 276480 KB.
            chart.mfn_v_SetYUnitName(fn_pcsz_GetBandwidthUnit(fn_i64_GetMaxDayBandwidth(data), m_dDivisor));
            m_iTotal = chart.mfn_i_AddSeries(Field("Sent"));
            const bool bReceived = data.m_TotalData.m_i64ClientBytes > 0;
            if (bReceived) m_iReceive = chart.mfn_i_AddSeries(Field("Receive"));
            chart.mfn_v_ShowLegend(bReceived);
            break;
        }
        default: {
            // The table follows the enum order from page views on: measure 7 takes row 7 - 3 = 4,
            // Pageviews with four decimals.
            const SSingleMeasure& m = kSingle[m_iType - emRDTPageViews];
            const std::string sName = Field(m.pcszKey);
            if (!m.pcszUnit)
                chart.mfn_v_SetYUnitName(sName);
            else if (*m.pcszUnit)
                chart.mfn_v_SetYUnitName(m.pcszUnit);
            m_iTotal = chart.mfn_i_AddSeries(sName);
            chart.mfn_v_ShowLegend(false);
            if (m.nDecimals) chart.mfn_v_SetDecimals(m.nDecimals);
            break;
        }
    }
}

void CMeasureChartSeries::mfn_v_SetValues(int i, const CWebDailyStatData& t) const {
    // Skips series the constructor did not add, so the cases below need not repeat its conditions.
    auto set = [&](int iSeries, double d) {
        if (iSeries >= 0) m_Chart.mfn_b_SetSeriesValue(iSeries, i, d);
    };
    const auto d = [](int64_t v) { return static_cast<double>(v); };
    switch (m_iType) {
        case emRDTHits: {
            // With 100 hits, 70 from spiders and 40 stolen, Normal is held at 0 instead of -10.
            const double dSpider = d(t.m_sumSpider.m_i64Hits), dStolen = d(t.m_sumFileReferrer.m_i64Hits);
            set(m_iTotal, d(t.m_i64Hits));
            set(m_iNormal, std::max(d(t.m_i64Hits) - dSpider - dStolen, 0.0));
            set(m_iSpider, dSpider);
            set(m_iStolen, dStolen);
            break;
        }
        case emRDTVisits: {
            // Stolen visits come from a counter of the totals block itself, whereas stolen hits
            // come from m_sumFileReferrer.
            const double dSpider = d(t.m_sumSpider.m_i64Visits), dStolen = d(t.m_i64StolenObjectVisits);
            set(m_iTotal, d(t.m_i64Visits));
            set(m_iNormal, std::max(d(t.m_i64Visits) - dSpider - dStolen, 0.0));
            set(m_iSpider, dSpider);
            set(m_iStolen, dStolen);
            break;
        }
        case emRDTBandWidth:
            set(m_iTotal, d(t.m_i64ServerBytes) / m_dDivisor);
            set(m_iReceive, d(t.m_i64ClientBytes) / m_dDivisor);
            break;
        case emRDTPageViews: set(m_iTotal, d(t.m_i64PageViews)); break;
        case emRDTPageTimeTaken: set(m_iTotal, Ratio(d(t.m_i64PageTimeTaken), t.m_i64PageViews)); break;
        case emRDTStayLength: set(m_iTotal, d(t.m_i64StayLength)); break;
        case emRDTUniqueVisitors: set(m_iTotal, d(t.m_i64UniqueVisitors)); break;
        case emRDTPageViewsPerVisit: set(m_iTotal, Ratio(d(t.m_i64PageViews), t.m_i64Visits)); break;
        case emRDTStayLengthPerVisit: set(m_iTotal, Ratio(d(t.m_i64StayLength), t.m_i64Visits)); break;
        // Scaled to percent before dividing: 25 bounces of 200 entries give 2500 / 200 = 12.5.
        default:  // bounce rate
            set(m_iTotal, Ratio(d(t.m_i64Bounces * 100), t.m_i64Entries));
            break;
    }
}
