// The general statistics page (report 0) and the summary of activity
// (report 1): their figures over the fixture periods, the zero-base and
// one-moment periods, the unique-visitor row and well-formed rows.
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "base/Format.h"
#include "report/pages/PageRows.h"
#include "report/pages/SummaryTable.h"
#include "tests/report/TopGridPage.h"

using namespace reportfixture;

namespace {

// The rows of a two-column summary table in page order.
struct SSummaryRow {
    // Values tells the two kinds of row apart by whether sValue is empty.
    std::string sClass, sLabel, sValue;  // sValue empty for a section row
};
const std::regex kSectionRow("<tr class=\"([^\"]*)\">\n<td colspan=\"2\">&nbsp;([^<]*)</td>\n</tr>\n");
const std::regex kValueRow(
    "<tr class=\"([^\"]*)\">\n<td width=\"100%\">&nbsp;(.*?)&nbsp;</td>\n"
    "<td width=\"0%\" nowrap><p align=\"right\">&nbsp;(.*?)&nbsp;</p></td>\n</tr>\n");

// One expression covers both kinds of row, so the result keeps their page order. Group 2 matches
// only for a section row; otherwise groups 3 and 4 hold the label and value, and an unmatched
// group 4 turns into an empty string. Text that fits neither form is passed over silently, which
// is why ExpectOnlyWellFormedRows exists.
std::vector<SSummaryRow> ParseSummary(const std::string& sPage) {
    static const std::regex reAny(
        "<tr class=\"([^\"]*)\">\n<td (?:colspan=\"2\">&nbsp;([^<]*)</td>|width=\"100%\">"
        "&nbsp;(.*?)&nbsp;</td>\n<td width=\"0%\" nowrap><p align=\"right\">&nbsp;(.*?)"
        "&nbsp;</p></td>)\n</tr>\n");
    std::vector<SSummaryRow> rows;
    for (std::sregex_iterator it(sPage.begin(), sPage.end(), reAny), end; it != end; ++it)
        rows.push_back({(*it)[1], (*it)[2].matched ? (*it)[2].str() : (*it)[3].str(), (*it)[4]});
    return rows;
}

// Label -> value of the value rows.
std::map<std::string, std::string> Values(const std::string& sPage) {
    // A label that occurred twice would keep only its last value, so the tests of the full figures
    // also check the number of rows.
    std::map<std::string, std::string> m;
    for (const SSummaryRow& r : ParseSummary(sPage))
        if (!r.sValue.empty()) m[r.sLabel] = r.sValue;
    return m;
}

// Every row is a section row or a closed value row: with them removed only
// the frame remains.
void ExpectOnlyWellFormedRows(const std::string& sPage, int iReportID) {
    // Works by removal: a row with an unclosed cell or a missing part matches neither expression
    // and is left behind in the text.
    std::string s = std::regex_replace(sPage, kSectionRow, "");
    s = std::regex_replace(s, kValueRow, "");
    EXPECT_EQ(s, "[table Report]\n[/table]\n") << iReportID;
}

// Report 0 takes the general statistics rows, and any other number takes the summary rows.
std::string Render(CBuilderPage& page, int iReportID, bool* pbResult = nullptr) {
    const CReportDispatchRows rows = iReportID == 0 ? fn_x_GetGeneralStatisticsRows() : fn_x_GetSummaryRows();
    return page.Render(rows, iReportID, 50, emRSFTHits, pbResult);
}

// Expected sizes go through the formatter, so the tests pin the number of bytes and not the
// wording of the size.
std::string Size(int64_t n) { return fn_s_FormatSize(static_cast<unsigned long>(n)); }

TEST(GeneralStatisticsPage, TwoDayPeriodFigures) {
    CBuilderPage page;
    const std::string sPage = Render(page, 0);
    ExpectOnlyWellFormedRows(sPage, 0);
    const auto v = Values(sPage);
    // D = 2 (Monday 10:00 to Tuesday 15:00); spider 3 hits, 2 visits, 12,000
    // bytes; the stolen image 1 hit, 1 visit, 8,000 bytes.
    const std::map<std::string, std::string> expected = {
        {"Total Hits", "16"},
        {"Normal Hits", "12"},
        {"Spider Hits", "3"},
        {"Stolen Object Hits", "1"},
        {"Average Hits per Day", "8"},
        {"Average Hits per Visit", "2.00"},
        {"Cached Requests", "0"},
        {"Failed Requests", "2"},
        {"Total Page Views", "11"},
        {"Average Page Views per Day", "5"},
        {"Average Page Views per Visit", "1.38"},
        {"Unique Page Views", "11"},
        {"Total Visits", "8"},
        {"Normal Visits", "5"},
        {"Spider Visits", "2"},
        {"Stolen Object Visits", "1"},
        {"Average Visits per Day", "4"},
        {"Total Visitor Stay Length", fn_s_FormatHour(428)},
        {"Average Visitor Stay Length", fn_s_FormatHour(53)},
        {"Total Bandwidth", Size(62600)},
        {"Normal Bandwidth", Size(42600)},
        {"Spider Bandwidth", Size(12000)},
        {"Stolen Object Bandwidth", Size(8000)},
        {"Average Bandwidth per Day", Size(31300)},
        {"Average Bandwidth per Hit", Size(3912)},
        {"Average Bandwidth per Visit", Size(7825)},
    };
    EXPECT_EQ(v, expected);

    // Section rows first in each section, value rows alternating from odd;
    // without "uniquevisitorstat" the stay rows keep the alternation.
    const auto rows = ParseSummary(sPage);
    // Four section rows and 26 value rows.
    ASSERT_EQ(rows.size(), 30u);
    std::string sClasses;
    // The first letter is enough to tell solid, odd and even apart.
    for (const SSummaryRow& r : rows) sClasses += r.sClass[0];
    EXPECT_EQ(sClasses,
              "soeoeoeoes"
              "oeoe"
              "soeoeoeo"
              "soeoeoeo");
}

TEST(GeneralStatisticsPage, UniqueVisitorRowFollowsTheProfileAndTheStore) {
    CBuilderPage page;
    page.setup.profile.m_bUniqueVisitorStat = true;
    // The period is filled again after the profile flag is set, so that its data is gathered with
    // the flag on.
    fn_v_FillPeriod(page.period, page.setup, emRFLTwoDay);
    auto rows = ParseSummary(Render(page, 0));
    ASSERT_EQ(rows.size(), 31u);
    // The new row comes after the five visit rows of its section and takes the even class, which
    // shifts the two stay rows to odd and even.
    EXPECT_EQ(rows[20].sLabel, "Total Unique Visitors");
    EXPECT_EQ(rows[20].sValue, "4");  // three clients and the spider
    EXPECT_EQ(rows[20].sClass, "even");
    EXPECT_EQ(rows[21].sClass, "odd");
    EXPECT_EQ(rows[22].sClass, "even");

    // The period's visitor table was dropped: a lower bound.
    page.store.m_bUniqueVisitorExact = false;
    // The figure then carries a greater-than sign, escaped for HTML, in place of the exact 4.
    EXPECT_EQ(Values(Render(page, 0))["Total Unique Visitors"], "&gt;" + fn_s_FormatNumber(30000000));
}

TEST(GeneralStatisticsPage, DayCountRoundsTheSpanUp) {
    // The span in seconds is divided by 86400 and rounded up, with 1 as the least result, so the
    // averages never divide by zero. Exactly one day stays 1 and one second more makes 2; an end
    // before the start also counts as 1.
    const struct {
        int64_t span;
        int64_t days;
    } cases[] = {{0, 1}, {1, 1}, {86400, 1}, {86401, 2}, {2 * 86400, 2}, {2 * 86400 + 1, 3}, {-5, 1}};
    for (const auto& c : cases) EXPECT_EQ(fn_i64_GetPeriodDayCount(1000, 1000 + c.span), c.days) << c.span;
}

TEST(GeneralStatisticsPage, OneRequestAndImagesOnlyShowNoWrappedOrBrokenValues) {
    CBuilderPage one(emRFLOneRequest);
    auto v = Values(Render(one, 0));
    // D = 1: every per-day average is its total.
    EXPECT_EQ(v["Average Hits per Day"], v["Total Hits"]);
    EXPECT_EQ(v["Average Page Views per Day"], v["Total Page Views"]);
    EXPECT_EQ(v["Average Visits per Day"], v["Total Visits"]);
    EXPECT_EQ(v["Average Bandwidth per Day"], v["Total Bandwidth"]);
    // Looking up a missing label in the map yields an empty string, so two missing rows would
    // compare equal above. This fixed figure rules that out for the hits.
    EXPECT_EQ(v["Total Hits"], "1");
    EXPECT_EQ(v["Normal Bandwidth"], Size(5000));

    CBuilderPage images(emRFLImagesOnly);
    const std::string sPage = Render(images, 0);
    v = Values(sPage);
    EXPECT_EQ(v["Average Page Views per Visit"], "0.00");
    EXPECT_EQ(v["Unique Page Views"], "0");

    // Parts counted under other rules than their totals, a visit-less
    // period and no file-type groups: no negative, wrapped or broken value.
    images.period.m_TotalData.m_sumSpider.m_i64Hits = 5;
    images.period.m_TotalData.m_sumSpider.m_i64Visits = 4;
    images.period.m_TotalData.m_sumSpider.m_i64Bandwidth = 999999;
    // A visit count of zero would be the divisor of the per-visit averages. They divide by 1
    // instead, so 2 hits show as 2.00 and the bandwidth average equals the total.
    images.period.m_TotalData.m_i64Visits = 0;
    images.period.m_vecFileType.clear();
    v = Values(Render(images, 0));
    // The period has 2 hits and the spider part now claims 5, so the remainder would be -3; it is
    // held at 0. The same goes for visits, 0 - 4, and for bandwidth.
    EXPECT_EQ(v["Normal Hits"], "0");
    EXPECT_EQ(v["Normal Visits"], "0");
    EXPECT_EQ(v["Normal Bandwidth"], Size(0));
    EXPECT_EQ(v["Unique Page Views"], "0");
    EXPECT_EQ(v["Average Hits per Visit"], "2.00");  // the hits themselves
    EXPECT_EQ(v["Average Bandwidth per Visit"], v["Total Bandwidth"]);
    EXPECT_EQ(v["Average Visitor Stay Length"], fn_s_FormatHour(0));
}

TEST(GeneralStatisticsPage, NoTemplateWritesNothing) {
    CBuilderPage page;
    page.gen.m_pReportTemplate = nullptr;
    // Starts as true so that the false reported by the builder can be seen. It is set again before
    // the second report for the same reason.
    bool bResult = true;
    EXPECT_EQ(Render(page, 0, &bResult), "");
    EXPECT_FALSE(bResult);
    bResult = true;
    EXPECT_EQ(Render(page, 1, &bResult), "");
    EXPECT_FALSE(bResult);
}

// Uses the formatter with style 2, so the tests pin the date and leave its written form to the
// formatter.
std::string LongDate(int y, int m, int d) { return fn_s_FormatDate(CKTime(y, m, d, 0, 0, 0, 0), 2); }

TEST(SummaryPage, TwoDayPeriodFigures) {
    CBuilderPage page;
    // Has to run before Render, because the page reads summary fields that this call works out
    // from the period's data.
    page.period.mfn_v_GenerateActivitySummaryData();
    const std::string sPage = Render(page, 1);
    ExpectOnlyWellFormedRows(sPage, 1);
    // Monday has 10 hits and Tuesday 6, with 4 visits each, so the weekday averages are 16 / 2 = 8
    // and 8 / 2 = 4. The bandwidth of the two dates, 34600 + 28000, adds up to the period's 62600.
    // Several hours have no hits at all, and the tie goes to the first of them, 00:00.
    const std::map<std::string, std::string> expected = {
        {"Average Number of Visits per Day on Weekdays", "4"},
        {"Average Number of Hits per Day on Weekdays", "8"},
        {"Average Number of Visits per Weekend", "0"},
        {"Average Number of Hits per Weekend", "0"},
        {"Most Active Day of the Week", "Mon"},
        {"Least Active Day of the Week", "Tue"},
        {"Most Active Date", LongDate(2024, 3, 4)},
        {"Number of Hits on Most Active Date", "10"},
        {"Number of Visits on Most Active Date", "4"},
        {"BandWidth on Most Active Date", Size(34600)},
        {"Least Active Date", LongDate(2024, 3, 5)},
        {"Number of Hits on Least Active Date", "6"},
        {"Number of Visits on Least Active Date", "4"},
        {"BandWidth on Least Active Date", Size(28000)},
        // The span covers every hour; 10:00 has six hits.
        {"Most Active Hour of the Day", "10:00 - 10:59"},
        {"Least Active Hour of the Day", "00:00 - 00:59"},
    };
    EXPECT_EQ(Values(sPage), expected);
    const auto rows = ParseSummary(sPage);
    // One section row and 16 value rows. Unlike report 0, the alternation starts with even here.
    ASSERT_EQ(rows.size(), 17u);
    EXPECT_EQ(rows[0].sClass, "solid");
    EXPECT_EQ(rows[0].sLabel, "Summary of Activity");
    EXPECT_EQ(rows[1].sClass, "even");
    EXPECT_EQ(rows[16].sClass, "odd");
}

TEST(SummaryPage, DatesShowTheirOwnVisitsAndBandwidth) {
    // Monday 100 hits and 10 visits, Tuesday 50 hits and 20 visits.
    CBuilderPage page;
    // Hits and visits are made to disagree about the busier day. Hits decide, so Monday leads with
    // only 10 visits; taking the highest visit count on its own would show 20 there. Bandwidth is
    // left as the fixture set it, so each date must still bring its own.
    page.period.m_mapDayData[20240304].m_i64Hits = 100;
    page.period.m_mapDayData[20240304].m_i64Visits = 10;
    page.period.m_mapDayData[20240305].m_i64Hits = 50;
    page.period.m_mapDayData[20240305].m_i64Visits = 20;
    // Called after the day figures are changed, so that the summary is worked out from the new
    // ones.
    page.period.mfn_v_GenerateActivitySummaryData();
    auto v = Values(Render(page, 1));
    EXPECT_EQ(v["Most Active Date"], LongDate(2024, 3, 4));
    EXPECT_EQ(v["Number of Visits on Most Active Date"], "10");
    EXPECT_EQ(v["BandWidth on Most Active Date"], Size(34600));
    EXPECT_EQ(v["Least Active Date"], LongDate(2024, 3, 5));
    EXPECT_EQ(v["Number of Visits on Least Active Date"], "20");
    EXPECT_EQ(v["BandWidth on Least Active Date"], Size(28000));
}

TEST(SummaryPage, OneMomentAndEmptyPeriodsShowNA) {
    // One request: no weekday or hour is present, so there is no quietest.
    CBuilderPage one(emRFLOneRequest);
    one.period.mfn_v_GenerateActivitySummaryData();
    auto v = Values(Render(one, 1));
    // A single request is enough to name the busiest day, hour and date, even where the quietest
    // has no answer.
    EXPECT_EQ(v["Most Active Day of the Week"], "Mon");
    EXPECT_EQ(v["Least Active Day of the Week"], "N/A");
    EXPECT_EQ(v["Most Active Hour of the Day"], "10:00 - 10:59");
    EXPECT_EQ(v["Least Active Hour of the Day"], "N/A");
    EXPECT_EQ(v["Most Active Date"], LongDate(2024, 3, 4));

    // Summary fields never filled (a period without hits).
    CBuilderPage empty(emRFLOneRequest);
    // After the reset the summary is deliberately not generated, so the page meets the fields in
    // their cleared state.
    empty.period.mfn_v_Reset();
    v = Values(Render(empty, 1));
    for (const char* pcsz : {"Most Active Day of the Week", "Least Active Day of the Week", "Most Active Date",
                             "Least Active Date", "Most Active Hour of the Day", "Least Active Hour of the Day"})
        EXPECT_EQ(v[pcsz], "N/A") << pcsz;
    // Counts fall back to 0, whereas days, dates and hours show N/A.
    EXPECT_EQ(v["Number of Hits on Most Active Date"], "0");
}

}  // namespace
