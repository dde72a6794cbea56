// The activity tables by day (report 12), hour (42), weekday (32) and month
// (22): rows per period unit, gap rows, weekend rows, the Average divisors
// and the Total rows.
#include <gtest/gtest.h>

#include <regex>

#include "base/Format.h"
#include "report/pages/PageRows.h"
#include "tests/report/TopGridPage.h"

using namespace reportfixture;

namespace {

std::string Join(const std::vector<std::string>& v) {
    std::string s;
    // Empty cells still get their separators, so a row of eight empty cells becomes seven bars.
    for (size_t i = 0; i < v.size(); ++i) s += (i ? "|" : "") + v[i];
    return s;
}

std::vector<std::string> RowClasses(const std::string& sPage) {
    // Matches rows whose sole attribute is a class. Rows without one are left out, so indexes
    // follow the table only if every row has a class, which callers check by the count.
    static const std::regex re("<tr class=\"([^\"]*)\">");
    std::vector<std::string> v;
    for (std::sregex_iterator it(sPage.begin(), sPage.end(), re), end; it != end; ++it) v.push_back((*it)[1]);
    return v;
}

std::string Render(CBuilderPage& page, int iReportID) { return page.Render(fn_x_GetActivityRows(), iReportID); }
CTableCells Table(CBuilderPage& page, int iReportID) { return fn_x_ParseTable(Render(page, iReportID)); }

// Expected cells go through the program's own formatters, so the tests check the numbers and not
// the wording of sizes and dates.
std::string Size(int64_t n) { return fn_s_FormatSize(static_cast<unsigned long>(n)); }
std::string Date(int y, int m, int d) { return fn_s_FormatDate(CKTime(y, m, d, 0, 0, 0), 3); }

// A period of hand-made days: each day's totals go into the day and month
// maps and the period totals.
struct SDay {
    // The date parts become map keys below, so they are plain calendar numbers with months from 1.
    int y, m, d;
    int64_t hits, visits, stay, sent, received, unique;
};
// Replaces whatever days, months and totals the fixture log had put into the period. The first and
// last times are passed separately because they, and not the days with data, decide which rows a
// table has.
void MakePeriod(CWebReportData& p, std::initializer_list<SDay> days, const CKTime& tFirst, const CKTime& tLast) {
    p.m_mapDayData.clear();
    p.m_mapMonthData.clear();
    p.m_TotalData = CWebDailyStatData();
    for (const SDay& d : days) {
        CWebDailyStatData t;
        t.m_i64Hits = d.hits;
        // Integer division: 10 hits give 5 pages, 1 hit gives 0.
        t.m_i64PageViews = d.hits / 2;
        t.m_i64Visits = d.visits;
        t.m_i64StayLength = d.stay;
        t.m_i64ServerBytes = d.sent;
        t.m_i64ClientBytes = d.received;
        t.m_i64UniqueVisitors = d.unique;
        // One error per day makes the Errors total equal to the number of days given.
        t.m_i64HTTPErrors = 1;
        // The key for 1 March 2024 is 20240301 here and 202403 in the month map. Adding instead of
        // assigning lets several days share a month.
        p.m_mapDayData[d.y * 10000 + d.m * 100 + d.d] += t;
        p.m_mapMonthData[d.y * 100 + d.m] += t;
        p.m_TotalData += t;
    }
    p.m_tmFirst = tFirst;
    p.m_tmLast = tLast;
}

TEST(ActivityPages, DailyTableOfTheTwoDayPeriod) {
    CBuilderPage page;
    const CTableCells rows = Table(page, 12);
    ASSERT_EQ(rows.size(), 5u);  // head, Monday, Tuesday, Average, Total
    // Nothing received: eight columns, one "Bandwidth" of the sent bytes.
    EXPECT_EQ(Join(rows[0]), "Date|Hits|Pages|Visits|Stay Length|Bandwidth|Unique Visitors|Errors");
    EXPECT_EQ(Join(rows[1]), Date(2024, 3, 4) + "|10|7|4|" + fn_s_FormatHour(425) + "|" + Size(34600) + "|0|2");
    EXPECT_EQ(Join(rows[2]), Date(2024, 3, 5) + "|6|4|4|" + fn_s_FormatHour(3) + "|" + Size(28000) + "|0|0");
    // Two days, rounded down: hits 16 / 2 = 8, pages 11 / 2 = 5, stay 428 / 2 = 214, bytes 62600 /
    // 2 = 31300.
    EXPECT_EQ(Join(rows[3]), "Average|8|5|4|" + fn_s_FormatHour(214) + "|" + Size(31300) + "|0|1");
    // Each column is the sum of the two days except Unique Visitors, which shows N/A.
    EXPECT_EQ(Join(rows[4]), "Total|16|11|8|" + fn_s_FormatHour(428) + "|" + Size(62600) + "|N/A|2");
}

TEST(ActivityPages, DailyTableMatchesTheGoldenFragment) {
    CBuilderPage page;
    bool bResult = false;
    const std::string sPage = page.Render(fn_x_GetActivityRows(), 12, 50, emRSFTHits, &bResult);
    EXPECT_TRUE(bResult);
    // Compares the markup byte for byte, so any intended change to the table's HTML needs the
    // stored fragment updated as well.
    EXPECT_EQ(sPage, kvsatest::ReadFile(kvsatest::DataPath("report/daily_activity.html")));
}

TEST(ActivityPages, DailyTableGapDayWeekendAndSplitBandwidth) {
    CBuilderPage page;
    // Friday 1 March and Monday 4 March 2024, bytes received on Monday.
    MakePeriod(page.period, {{2024, 3, 1, 10, 4, 100, 1000, 0, 3}, {2024, 3, 4, 30, 6, 500, 3000, 2000, 5}},
               CKTime(2024, 3, 1, 8, 0, 0), CKTime(2024, 3, 4, 0, 0, 1));
    const std::string sPage = Render(page, 12);
    const CTableCells rows = fn_x_ParseTable(sPage);
    // Every calendar day from the first to the last time gets a row, even though Monday is covered
    // for one second.
    ASSERT_EQ(rows.size(), 7u);  // head, Fri, Sat, Sun, Mon, Average, Total
    // Received bytes on a single day are enough to split Bandwidth into two columns for the whole
    // table, which makes nine cells in every row.
    EXPECT_EQ(Join(rows[0]),
              "Date|Hits|Pages|Visits|Stay Length|Bandwidth&nbsp;(Sent)|Bandwidth&nbsp;(Receive)|"
              "Unique Visitors|Errors");
    for (const auto& row : rows) EXPECT_EQ(row.size(), 9u);
    EXPECT_EQ(Join(rows[2]),
              Date(2024, 3, 2) + "|0|0|0|" + fn_s_FormatHour(0) + "|" + Size(0) + "|" + Size(0) + "|0|0");
    // Averages over the two days with data, not the four rows.
    EXPECT_EQ(Join(rows[5]), "Average|20|10|5|" + fn_s_FormatHour(300) + "|" + Size(2000) + "|" + Size(1000) + "|4|1");
    // Hits are 10 + 30 = 40 and stay is 100 + 500 = 600, which the Average row halves to 20 and
    // 300. Unique Visitors has an average, (3 + 5) / 2 = 4, but no total.
    EXPECT_EQ(Join(rows[6]), "Total|40|20|10|" + fn_s_FormatHour(600) + "|" + Size(4000) + "|" + Size(2000) + "|N/A|2");
    const std::vector<std::string> classes = RowClasses(sPage);
    // Seven matches for seven table rows mean that all rows carry a class and that both lists
    // share their indexes.
    ASSERT_EQ(classes.size(), 7u);
    EXPECT_NE(classes[1], "weekend");
    EXPECT_EQ(classes[2], "weekend");  // Saturday
    EXPECT_EQ(classes[3], "weekend");  // Sunday
    EXPECT_NE(classes[4], "weekend");
}

TEST(ActivityPages, DailyTableWithoutRowsOrData) {
    CBuilderPage page;
    // An end before the beginning: no table at all.
    MakePeriod(page.period, {}, CKTime(2024, 3, 4, 8, 0, 0), CKTime(2024, 3, 2, 8, 0, 0));
    EXPECT_EQ(Render(page, 12), "");
    // A range without a day of data: the Average row stays empty.
    MakePeriod(page.period, {}, CKTime(2024, 3, 4, 8, 0, 0), CKTime(2024, 3, 4, 9, 0, 0));
    const CTableCells rows = Table(page, 12);
    // Head, the one day in range, Average and Total: the day is listed even without data.
    ASSERT_EQ(rows.size(), 4u);
    // With no day of data there is nothing to divide by, so all eight cells are empty, the label
    // included.
    EXPECT_EQ(Join(rows[2]), "|||||||");
}

TEST(ActivityPages, HourTable) {
    CBuilderPage page;
    const CTableCells rows = Table(page, 42);
    // Head, 24 hours, Average and Total; hours without traffic are listed too.
    ASSERT_EQ(rows.size(), 27u);
    EXPECT_EQ(Join(rows[0]), "Hour|Hits|Pages|Visits|Average Visit Length|Bandwidth");
    EXPECT_EQ(rows[1][0], "00:00 - 00:59");
    EXPECT_EQ(rows[24][0], "23:00 - 23:59");
    EXPECT_EQ(Join(rows[1]), "00:00 - 00:59|0|0|0|" + fn_s_FormatHour(0) + "|" + Size(0));
    // 10:00 - 10:59: four requests of one visit on Monday (120 s), two of
    // one on Tuesday (2 s).
    EXPECT_EQ(Join(rows[11]), "10:00 - 10:59|6|4|2|" + fn_s_FormatHour(61) + "|" + Size(25300));
    // Counts and bytes are divided by 24, so 16 hits round down to 0. The visit length is divided
    // by the visits instead: 428 / 8 = 53.
    EXPECT_EQ(Join(rows[25]), "Average|0|0|0|" + fn_s_FormatHour(53) + "|" + Size(62600 / 24));
    EXPECT_EQ(Join(rows[26]), "Total|16|11|8|N/A|" + Size(62600));
}

TEST(ActivityPages, DayOfWeekTableDividesBySeven) {
    CBuilderPage page(emRFLOneRequest);
    const std::string sPage = Render(page, 32);
    const CTableCells rows = fn_x_ParseTable(sPage);
    ASSERT_EQ(rows.size(), 10u);
    const char* const names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    // The week starts on Sunday, and i + 1 steps over the head row.
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(rows[i + 1][0], names[i]);
    EXPECT_EQ(Join(rows[2]), "Mon|1|1|1|" + fn_s_FormatHour(0) + "|" + Size(5000));
    // The divisor is 7 even though one weekday has data, so 1 / 7 gives 0 hits and 5000 / 7 gives
    // 714 bytes.
    EXPECT_EQ(Join(rows[8]), "Average|0|0|0|" + fn_s_FormatHour(0) + "|" + Size(5000 / 7));
    EXPECT_EQ(Join(rows[9]), "Total|1|1|1|N/A|" + Size(5000));
    // Weekend marking belongs to the daily table; here the Sat and Sun rows must not have it.
    for (const std::string& c : RowClasses(sPage)) EXPECT_NE(c, "weekend");
}

TEST(ActivityPages, MonthTableWithAGapMonth) {
    CBuilderPage page;
    EXPECT_EQ(Table(page, 22).size(), 4u);  // one month, Average, Total

    // January and March 2024 with data, February without.
    MakePeriod(page.period, {{2024, 1, 31, 10, 2, 100, 1000, 500, 0}, {2024, 3, 1, 20, 4, 500, 3000, 0, 0}},
               CKTime(2024, 1, 31, 8, 0, 0), CKTime(2024, 3, 1, 9, 0, 0));
    const CTableCells rows = Table(page, 22);
    // Head, January, February, March, Average and Total. The months are counted by calendar,
    // although the range starts on the last day of January and ends on the first of March.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(Join(rows[0]), "Month|Hits|Pages|Visits|Average Visit Length|Bandwidth");
    EXPECT_EQ(rows[1][0], fn_s_FormatMonth(CKTime(2024, 1, 1, 1, 1, 1)));
    // Sent and received bytes share one column in this table, 1000 + 500 = 1500, and the visit
    // length is 100 / 2 = 50.
    EXPECT_EQ(Join(rows[1]), rows[1][0] + "|10|5|2|" + fn_s_FormatHour(50) + "|" + Size(1500));
    EXPECT_EQ(Join(rows[2]), fn_s_FormatMonth(CKTime(2024, 2, 1, 1, 1, 1)) + "|0|0|0|0:00|" + Size(0));
    // February does not count, so the divisor is 2: hits 30 / 2 = 15, pages 15 / 2 = 7, bytes 4500
    // / 2 = 2250. The visit length is again per visit, 600 / 6 = 100.
    EXPECT_EQ(Join(rows[4]), "Average|15|7|3|" + fn_s_FormatHour(100) + "|" + Size(2250));
    EXPECT_EQ(Join(rows[5]), "Total|30|15|6|N/A|" + Size(4500));

    // Across a year end: December, January.
    MakePeriod(page.period, {{2023, 12, 31, 1, 1, 0, 1, 0, 0}}, CKTime(2023, 12, 31, 8, 0, 0),
               CKTime(2024, 1, 1, 9, 0, 0));
    // Head, two months, Average and Total: the step after month 12 has to reach January of the
    // next year, which has no data and is a gap row.
    EXPECT_EQ(Table(page, 22).size(), 5u);
}

// No page of this family holds a broken number, and none holds log text.
TEST(ActivityPages, NoBrokenValuesOnAnyFixture) {
    for (EReportFixtureLog e : {emRFLTwoDay, emRFLHostile, emRFLImagesOnly, emRFLOneRequest}) {
        CBuilderPage page(e);
        page.period.mfn_v_GenerateActivitySummaryData();
        std::string sAll = Render(page, 12) + Render(page, 22) + Render(page, 32) + Render(page, 42);
        sAll += page.Render(fn_x_GetGeneralStatisticsRows(), 0) + page.Render(fn_x_GetSummaryRows(), 1);
        // "nan" and "inf" would come from a floating-point division by zero. A small negative
        // count printed as an unsigned 64-bit number starts with 18,446. The two markup pieces
        // would show that text from the log reached a page unescaped.
        for (const char* pcsz : {"nan", "inf", "<script", "onmouseover=", "18,446", "&nbsp;-"})
            EXPECT_EQ(sAll.find(pcsz), std::string::npos) << e << " " << pcsz;
    }
}

TEST(ActivityPages, DispatchRowsAndPresenceRules) {
    CBuilderPage page;
    const struct {
        CReportDispatchRows rows;
        int iReportID;
    } cases[] = {{fn_x_GetGeneralStatisticsRows(), 0}, {fn_x_GetSummaryRows(), 1},   {fn_x_GetActivityRows(), 12},
                 {fn_x_GetActivityRows(), 22},         {fn_x_GetActivityRows(), 32}, {fn_x_GetActivityRows(), 42}};
    CWebReportData empty;
    for (const auto& c : cases) {
        const SReportDispatchRow* pRow = nullptr;
        for (const SReportDispatchRow& r : c.rows)
            if (r.iReportID == c.iReportID) pRow = &r;
        // pRow stays null if no row has the ID, and this stops the test before the calls below use
        // it.
        ASSERT_TRUE(pRow && pRow->pfnBuilder && pRow->pfnHasData) << c.iReportID;
        EXPECT_TRUE(pRow->pfnHasData(page.gen, page.period)) << c.iReportID;
        // Only the general page and the summary are written for any period.
        EXPECT_EQ(pRow->pfnHasData(page.gen, empty), c.iReportID <= 1) << c.iReportID;
    }
}

}  // namespace
