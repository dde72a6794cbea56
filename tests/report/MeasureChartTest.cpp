// Charts of one measure of the period's totals: by day, by month, by day of
// the week and by hour of the day.
#include <gtest/gtest.h>

#include <regex>

#include "base/Format.h"
#include "report/pages/MeasureCharts.h"
#include "report/pages/PageRows.h"
#include "tests/report/ChartPage.h"

using namespace reportfixture;

namespace {

using CValues = std::vector<double>;
using CLabels = std::vector<std::string>;

std::vector<std::string> Names(const SChartData& c) {
    std::vector<std::string> v;
    for (const auto& s : c.aSeries) v.push_back(s.first);
    return v;
}

// Goes through the program's own date formatting with format 0, so expected labels match the
// charts without spelling out a date layout here.
std::string Label(int iMonth, int iDay) { return fn_s_FormatDate(CKTime(2024, iMonth, iDay, 0, 0, 0, 0), 0); }

// Totals with every measure's inputs set from a few numbers.
CWebDailyStatData Totals(int64_t hits, int64_t visits, int64_t pageviews, int64_t bounces, int64_t entries) {
    CWebDailyStatData t;
    t.m_i64Hits = hits;
    t.m_i64Visits = visits;
    t.m_i64PageViews = pageviews;
    t.m_i64Bounces = bounces;
    t.m_i64Entries = entries;
    // The factors make the expected chart values easy to work out: 10 hits give 20480 bytes, or 20
    // KB, and 4 visits give a stay of 360 s, or 90 s a visit. Page time is 30 ms for each page
    // view, so its average stays 30 whatever the count.
    t.m_i64ServerBytes = 2048 * hits;
    t.m_i64PageTimeTaken = 30 * pageviews;
    t.m_i64StayLength = 90 * visits;
    // Whole-number division: 10 hits give 5 visitors and 6 give 3.
    t.m_i64UniqueVisitors = hits / 2;
    return t;
}

// A period from 20 January to 6 March 2024 with totals on its first and
// last day and in its first and last month only.
void SetPeriod(CWebReportData& d) {
    // Both end days count: 12 days of January, 29 of February in a leap year and 6 of March make
    // 47 days in 3 months.
    d.m_tmFirst = CKTime(2024, 1, 20, 10, 0, 0, 0);
    d.m_tmLast = CKTime(2024, 3, 6, 18, 0, 0, 0);
    d.m_mapDayData.clear();
    d.m_mapMonthData.clear();
    d.m_mapDayData[20240120] = Totals(10, 4, 7, 1, 4);
    // Zero visits with some hits and page views is the case where a ratio per visit has nothing to
    // divide by; the charts are expected to show 0 there.
    d.m_mapDayData[20240306] = Totals(6, 0, 3, 0, 0);  // no visits, no entries
    // The months repeat the totals of the first and last day, so one pair of expected values
    // serves both the daily and the monthly chart.
    d.m_mapMonthData[202401] = Totals(10, 4, 7, 1, 4);
    d.m_mapMonthData[202403] = Totals(6, 0, 3, 0, 0);
    // Zero received bytes keep the bandwidth charts to the single series "Sent".
    d.m_TotalData.m_i64ClientBytes = 0;
}

TEST(MeasureChart, DailyHitsShowTheSplitOnlyWithSpiderOrStolenTraffic) {
    CChartPage page;
    SChartData c = page.Chart(fn_x_GetDailyChartRows(), emRIDDailyHits);
    EXPECT_EQ(c.aLabels, (CLabels{Label(3, 4), Label(3, 5)}));
    EXPECT_EQ(c.sType, "line");
    EXPECT_EQ(Names(c), (CLabels{"Total"}));
    EXPECT_FALSE(c.bLegend);
    EXPECT_EQ(c.aSeries[0].second, (CValues{10, 6}));

    // Which series appear depends on this flag of the generator; the day data is the same as for
    // the chart above.
    page.gen.m_bHaveSpiderData = true;
    c = page.Chart(fn_x_GetDailyChartRows(), emRIDDailyHits);
    EXPECT_EQ(Names(c), (CLabels{"Total", "Normal", "Spider"}));
    EXPECT_TRUE(c.bLegend);
    // Normal leaves out the stolen image on Monday even without its series.
    EXPECT_EQ(c.aSeries[1].second, (CValues{7, 5}));
    // Monday adds up as 7 normal, 2 spider and 1 stolen out of 10 hits, Tuesday as 5 normal and 1
    // spider out of 6.
    EXPECT_EQ(c.aSeries[2].second, (CValues{2, 1}));

    // Both parts at once; Normal never goes below 0.
    page.gen.m_bHaveStolenObjectData = true;
    // Nine is more than Tuesday's whole traffic of 6 hits or 4 visits, so plain subtraction would
    // go negative: 6 - 1 - 9 = -4 for hits. Hits and visits take their stolen part from different
    // fields, hence both are set.
    page.period.m_mapDayData[20240305].m_sumFileReferrer.m_i64Hits = 9;
    page.period.m_mapDayData[20240305].m_i64StolenObjectVisits = 9;
    for (int iID : {emRIDDailyHits, emRIDDailyVisits}) {
        c = page.Chart(fn_x_GetDailyChartRows(), iID);
        EXPECT_EQ(Names(c), (CLabels{"Total", "Normal", "Spider", "Stolen"}));
        EXPECT_EQ(c.aSeries[1].second[1], 0) << iID;
        EXPECT_EQ(c.aSeries[3].second[1], 9) << iID;
    }
    // With the spider flag off again "Stolen" moves up to the third place, so a series can't be
    // found by a fixed index.
    page.gen.m_bHaveSpiderData = false;
    EXPECT_EQ(Names(page.Chart(fn_x_GetDailyChartRows(), emRIDDailyHits)), (CLabels{"Total", "Normal", "Stolen"}));

    // A single day leaves one point, and the chart changes from a line to a column.
    CChartPage one(emRFLOneRequest);
    c = one.Chart(fn_x_GetDailyChartRows(), emRIDDailyHits);
    EXPECT_EQ(c.sType, "column");
    EXPECT_EQ(c.aLabels.size(), 1u);
}

// The ten measures by day and by month over the same totals.
TEST(MeasureChart, EveryMeasureByDayAndByMonthIsThePeriodsData) {
    const struct {
        int iDailyID, iMonthID;  // 0: no report of that kind
        const char* pcszSeries;
        const char* pcszUnit;
        int nDecimals;
        double dFirst, dLast;  // first and last day or month
    } cases[] = {
        {emRIDDailyHits, emRIDHitsByMonth, "Total", "Hits", 0, 10, 6},
        {emRIDDailyVisits, emRIDVisitsByMonth, "Total", "Visits", 0, 4, 0},
        {emRIDDailyBandwidth, emRIDBandwidthByMonth, "Sent", "KB", 0, 20, 12},
        {emRIDDailyPageViews, emRIDPageViewsByMonth, "Pageviews", "Pageviews", 0, 7, 3},
        {emRIDDailyAveragePageTimeTaken, emRIDAveragePageTimeTakenByMonth, "Time", "ms", 0, 30, 30},
        {emRIDDailyStayLength, emRIDStayLengthByMonth, "Stay Length", "s", 0, 360, 0},
        {emRIDDailyUniqueVisitors, 0, "Unique Visitors", "", 0, 5, 3},
        {emRIDDailyPageViewPerVisit, emRIDPageViewPerVisitByMonth, "Pageviews", "Pageviews", 4, 1.75, 0},
        {emRIDDailyStayLengthPerVisit, emRIDStayLengthPerVisitByMonth, "Stay Length", "s", 0, 90, 0},
        {emRIDDailyBounceRate, emRIDBounceRateByMonth, "Bounce Rate", "%", 0, 25, 0},
    };
    CChartPage page;
    SetPeriod(page.period);
    for (const auto& k : cases) {
        for (bool bMonth : {false, true}) {
            const int iID = bMonth ? k.iMonthID : k.iDailyID;
            // Unique visitors have no monthly report, so that half of the case is left out.
            if (!iID) continue;
            const std::string sPath = page.Run(bMonth ? fn_x_GetMonthChartRows() : fn_x_GetDailyChartRows(), iID);
            ASSERT_FALSE(sPath.empty()) << iID;
            const std::string sXml = kvsatest::ReadFile(sPath);
            // Dividing by the last day's zero visits in floating point would give nan or inf,
            // which must not reach a number in the chart file.
            EXPECT_FALSE(std::regex_search(sXml, std::regex("<number>[^<]*(nan|inf)"))) << sPath;
            // A negative result skips this check; any other result must be 1.
            const int iLint = fn_i_XmlLint(sPath);
            if (iLint >= 0) {
                EXPECT_EQ(iLint, 1) << sPath;
            }
            const SChartData c = fn_x_ParseChart(sXml);
            EXPECT_EQ(Names(c), (CLabels{k.pcszSeries})) << iID;
            EXPECT_EQ(c.sUnit, k.pcszUnit) << iID;
            EXPECT_EQ(c.nDecimals, k.nDecimals) << iID;
            EXPECT_EQ(c.bLegend, false) << iID;
            // 47 days or 3 months, totals only on the first and the last.
            const CValues& v = c.aSeries[0].second;
            ASSERT_EQ(v.size(), bMonth ? 3u : 47u) << iID;
            EXPECT_EQ(v.front(), k.dFirst) << iID;
            // The second day or month has no entry in its map and still takes a place with the
            // value 0, which keeps the values in step with the calendar.
            EXPECT_EQ(v[1], 0) << iID;
            EXPECT_EQ(v.back(), k.dLast) << iID;
        }
    }
}

TEST(MeasureChart, MonthChartsLabelMonthsWithoutTheirYear) {
    CChartPage page;
    SetPeriod(page.period);
    SChartData c = page.Chart(fn_x_GetMonthChartRows(), emRIDHitsByMonth);
    // February has no totals: its column stays, but its label is empty.
    EXPECT_EQ(c.aLabels, (CLabels{"Jan", "", "Mar"}));
    EXPECT_EQ(c.sType, "column");
    page.period.m_tmFirst = CKTime(2023, 3, 1, 0, 0, 0, 0);  // 13 months
    // The new first month gets totals too, since a month without an entry has an empty label, as
    // February above. Both ends then read "Mar", a year apart, because the label leaves out the
    // year.
    page.period.m_mapMonthData[202303] = Totals(1, 1, 1, 0, 1);
    c = page.Chart(fn_x_GetMonthChartRows(), emRIDHitsByMonth);
    EXPECT_EQ(c.sType, "line");
    ASSERT_EQ(c.aLabels.size(), 13u);
    EXPECT_EQ(c.aLabels.front(), "Mar");
    EXPECT_EQ(c.aLabels.back(), "Mar");
}

TEST(MeasureChart, BandwidthUnitFollowsTheBusiestDay) {
    // The edge is 10 * 1048576 = 10485760 bytes: one byte less stays in KB. The last case splits
    // the same sum into 10485759 sent and 1 received, so the unit has to follow both directions
    // together and not the sent bytes alone.
    const struct {
        int64_t i64MaxDay, i64Received;
        const char* pcszUnit;
        double dDivisor;
    } cases[] = {
        {10485759, 0, "KB", 1024},
        {10485760, 0, "MB", 1048576},
        {10485760, 1, "MB", 1048576},
    };
    for (const auto& k : cases) {
        CChartPage page;
        SetPeriod(page.period);
        CWebDailyStatData& day = page.period.m_mapDayData[20240120];
        day.m_i64ServerBytes = k.i64MaxDay - k.i64Received;
        day.m_i64ClientBytes = k.i64Received;
        // Copied after the bytes are set, so the first month holds the same amounts as the first
        // day and both charts expect the same first value.
        page.period.m_mapMonthData[202401] = day;
        // SetPeriod cleared this total; it has to agree with the day again for the cases with
        // received bytes.
        page.period.m_TotalData.m_i64ClientBytes = k.i64Received;
        const CLabels names = k.i64Received ? CLabels{"Sent", "Receive"} : CLabels{"Sent"};
        // The weekday chart is here for its unit: SetPeriod and the lines above leave the
        // fixture's weekday figures alone, yet the unit must still follow the busiest day.
        const struct {
            CReportDispatchRows rows;
            int iID;
        } charts[] = {{fn_x_GetDailyChartRows(), emRIDDailyBandwidth},
                      {fn_x_GetMonthChartRows(), emRIDBandwidthByMonth},
                      {fn_x_GetWeekHourChartRows(), emRIDBandwidthByDayOfWeek}};
        for (const auto& ch : charts) {
            const SChartData c = page.Chart(ch.rows, ch.iID);
            EXPECT_EQ(c.sUnit, k.pcszUnit) << ch.iID;
            if (ch.iID == emRIDBandwidthByDayOfWeek) continue;  // one series of the fixture's weekdays
            EXPECT_EQ(Names(c), names) << ch.iID;
            EXPECT_EQ(c.bLegend, k.i64Received > 0) << ch.iID;
            // The chart file keeps six decimals.
            EXPECT_NEAR(c.aSeries[0].second[0], static_cast<double>(k.i64MaxDay - k.i64Received) / k.dDivisor, 1e-6);
        }
    }
}

TEST(MeasureChart, WeekdayAndHourChartsHaveFixedColumns) {
    CChartPage page;
    SChartData c = page.Chart(fn_x_GetWeekHourChartRows(), emRIDHitsByDayOfWeek);
    EXPECT_EQ(c.aLabels, (CLabels{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}));
    EXPECT_EQ(c.sType, "column");
    EXPECT_FALSE(c.bLegend);
    // The week starts on Sunday, so the fixture's Monday and Tuesday, 4 and 5 March 2024, fall on
    // indexes 1 and 2.
    EXPECT_EQ(c.aSeries[0].second, (CValues{0, 10, 6, 0, 0, 0, 0}));
    c = page.Chart(fn_x_GetWeekHourChartRows(), emRIDHitsByHourOfDay);
    ASSERT_EQ(c.aLabels.size(), 24u);
    EXPECT_EQ(c.aLabels.front(), "0");
    EXPECT_EQ(c.aLabels.back(), "23");
    // The index is the hour itself, and an hour sums over all days of the period.
    EXPECT_EQ(c.aSeries[0].second[10], 6);  // 10:00 on both days
    EXPECT_EQ(c.aSeries[0].second[0], 0);
    c = page.Chart(fn_x_GetWeekHourChartRows(), emRIDBandwidthByHourOfDay);
    EXPECT_EQ(c.sUnit, "KB");
    EXPECT_NEAR(c.aSeries[0].second[13], 8000.0 / 1024, 1e-6);

    // Page views by weekday and by hour: no English names, yet each its own file.
    const std::string s27 = page.Run(fn_x_GetWeekHourChartRows(), emRIDUnnamed27);
    const std::string s37 = page.Run(fn_x_GetWeekHourChartRows(), emRIDUnnamed37);
    ASSERT_FALSE(s27.empty());
    ASSERT_FALSE(s37.empty());
    EXPECT_NE(s27, s37);
    // A file name built from an empty report name would be just the extension, and the two charts
    // would then overwrite each other.
    EXPECT_NE(s27, page.dir.file(".xml"));
    EXPECT_EQ(fn_x_ParseChart(kvsatest::ReadFile(s27)).aSeries[0].first, "Pageviews");
}

TEST(MeasureChart, WeekdayAndHourChartsRefuseOtherMeasures) {
    CChartPage page;
    CReportOption rpt("Hits By Day Of Week", "Hits By Day Of Week", emRIDHitsByDayOfWeek, true);
    CKFile file;
    ASSERT_TRUE(file.mfn_b_Open(page.dir.file("page.html"), "wb"));
    // The builders are called directly to hand them a measure their own report rows don't pair
    // them with: a real one they don't draw, and -1.
    for (int iType : {static_cast<int>(emRDTPageTimeTaken), -1}) {
        EXPECT_FALSE(fn_x_GetWeekHourChartRows()[0].pfnBuilder(page.gen, rpt, file, iType));
        EXPECT_FALSE(fn_x_GetWeekHourChartRows()[4].pfnBuilder(page.gen, rpt, file, iType));
    }
    file.mfn_v_Close();
    // A refused measure must also leave no chart registered with the frame, besides returning
    // false.
    EXPECT_TRUE(page.frame.m_aFiles.empty());
}

TEST(MeasureChart, VisitsLeafDrawsTheDailyVisits) {
    CChartPage page;
    const std::string sLeaf = page.Run(fn_x_GetDailyChartRows(), emRIDFolderVisits);
    // The leaf writes to a file named after itself, though its content is that of the daily visits
    // chart.
    ASSERT_EQ(sLeaf, page.dir.file("Visits.xml"));
    const SChartData leaf = fn_x_ParseChart(kvsatest::ReadFile(sLeaf));
    const SChartData daily = page.Chart(fn_x_GetDailyChartRows(), emRIDDailyVisits);
    EXPECT_EQ(leaf.aLabels, daily.aLabels);
    EXPECT_EQ(leaf.aSeries, daily.aSeries);
    // Pins the actual values, as two equally empty charts would pass the comparisons above.
    EXPECT_EQ(daily.aSeries[0].second, (CValues{4, 4}));
}

}  // namespace
