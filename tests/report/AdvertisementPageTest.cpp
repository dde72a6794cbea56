// The advertisement reports (143-147): ranking by views or clicks, shares
// and click rates with their "N/A" rule, names from the project's
// definitions (escaped), and what a project without advertisements gets.
#include <gtest/gtest.h>

#include "tests/report/ChartPage.h"
#include "report/pages/PageRows.h"

using namespace reportfixture;

namespace {

// Counts for one advertisement: views and clicks each carry a hit count and a visit count. The
// hits drive the ranking, the shares and the click rates; the visits fill the Visits column.
struct SAd {
    const char* pcszName;
    int64_t i64Views, i64ViewVisits, i64Clicks, i64ClickVisits;
};

// Defines the advertisements in the project and gives the period their counts.
void SetAds(CBuilderPage& page, std::initializer_list<SAd> ads) {
    // The two lists are matched by position, so both are emptied and refilled together: entry i of
    // the definitions names entry i of the counts. Clearing also lets a test call SetAds again on
    // the same page.
    page.setup.project.m_vecAdvertisingDefinition.clear();
    page.period.m_vecAdvertising.clear();
    for (const SAd& a : ads) {
        CAdvertisingDefinition& def = page.setup.project.m_vecAdvertisingDefinition.emplace_back();
        def.m_strName = a.pcszName;
        CAdvertisingStatData& s = page.period.m_vecAdvertising.emplace_back();
        s.m_View.m_i64Hits = a.i64Views;
        s.m_View.m_i64Visits = a.i64ViewVisits;
        s.m_Click.m_i64Hits = a.i64Clicks;
        s.m_Click.m_i64Visits = a.i64ClickVisits;
    }
}

// Every row of the table, joined.
std::vector<std::string> Rows(CBuilderPage& page, int iReportID, int nItems, ERptSortFieldType eSort) {
    // Row 0 is the heading, so in the result index n is the advertisement ranked n, and the
    // summary rows come after the last ranked one.
    std::vector<std::string> out;
    for (const auto& r : fn_x_ParseTable(page.Render(fn_x_GetAdvertisementRows(), iReportID, nItems, eSort)))
        out.push_back(fn_s_JoinCells(r));
    return out;
}

using CLines = std::vector<std::string>;

TEST(AdvertisementGrid, RanksEveryAdvertisementWithSharesOfTheTotal) {
    CBuilderPage page;
    // The 0-view advertisement (first defined) is still ranked, last; the
    // name is escaped.
    SetAds(page, {{"Empty", 0, 0, 0, 0}, {"Banner", 100, 10, 3, 2}, {"Side <b>&", 50, 5, 0, 0}});
    // Shares are taken over all 150 views: 100 / 150 is 66.67% and 50 / 150 is 33.33%. The limit
    // of 2 drops Empty, which has no views, so Subtotal and Total agree.
    EXPECT_EQ(Rows(page, 145, 2, emRSFTAdvertView),
              (CLines{"|Advertising|Views|% of&nbsp;<br>&nbsp;Total Views|Visits", "1|Banner|100|66.67%|10",
                      "2|Side &lt;b&gt;&amp;|50|33.33%|5", "|Subtotal|150|100.00%|15", "|Total|150|100.00%|15"}));
    EXPECT_EQ(Rows(page, 145, 1, emRSFTAdvertView)[2], "|Subtotal|100|66.67%|10");
    EXPECT_EQ(Rows(page, 145, 10, emRSFTAdvertView)[3], "3|Empty|0|0.00%|0");

    // By clicks: ties (no clicks) keep the order of the definitions.
    EXPECT_EQ(Rows(page, 143, 10, emRSFTAdvertClick),
              (CLines{"|Advertising|Views|Clicks|Click Rate", "1|Banner|100|3| 3.00%", "2|Empty|0|0|N/A",
                      "3|Side &lt;b&gt;&amp;|50|0|0.00%", "|Subtotal|150|3| 2.00%", "|Total|150|3| 2.00%"}));
    EXPECT_EQ(Rows(page, 147, 1, emRSFTAdvertClick),
              (CLines{"|Advertising|Clicks|% of&nbsp;<br>&nbsp;Total Clicks|Visits", "1|Banner|3|100.00%|2",
                      "|Subtotal|3|100.00%|2", "|Total|3|100.00%|2"}));
}

TEST(AdvertisementGrid, ZeroBasesShowNA) {
    CBuilderPage page;
    SetAds(page, {{"A", 0, 0, 0, 0}, {"B", 0, 0, 0, 0}});
    EXPECT_EQ(Rows(page, 145, 5, emRSFTAdvertView),
              (CLines{"|Advertising|Views|% of&nbsp;<br>&nbsp;Total Views|Visits", "1|A|0|N/A|0", "2|B|0|N/A|0",
                      "|Subtotal|0|N/A|0", "|Total|0|N/A|0"}));
    EXPECT_EQ(Rows(page, 143, 5, emRSFTAdvertView).back(), "|Total|0|0|N/A");
    // Views but no clicks: every click share is "N/A", the Total's too.
    SetAds(page, {{"A", 200, 4, 0, 0}});
    // Report 147 divides by the total clicks, so the 200 views do not save the shares from "N/A".
    EXPECT_EQ(Rows(page, 147, 5, emRSFTAdvertClick),
              (CLines{"|Advertising|Clicks|% of&nbsp;<br>&nbsp;Total Clicks|Visits", "1|A|0|N/A|0", "|Subtotal|0|N/A|0",
                      "|Total|0|N/A|0"}));
    SetAds(page, {{"A", 200, 4, 3, 1}});
    // 3 / 200 is 1.50%. Report 143 takes the view sort here as well as the click sort used above.
    EXPECT_EQ(Rows(page, 143, 5, emRSFTAdvertView)[1], "1|A|200|3| 1.50%");
}

TEST(AdvertisementGrid, NothingToShowOrAnotherSortFieldWritesNoTable) {
    CBuilderPage page;
    SetAds(page, {});
    for (int iID : {143, 145, 147}) {
        // Starts as false, so the true must come from Render: having nothing to show counts as
        // success.
        bool bResult = false;
        EXPECT_EQ(page.Render(fn_x_GetAdvertisementRows(), iID, 10, emRSFTAdvertView, &bResult), "") << iID;
        EXPECT_TRUE(bResult) << iID;
    }
    SetAds(page, {{"A", 5, 1, 1, 1}});
    bool bResult = true;
    EXPECT_EQ(page.Render(fn_x_GetAdvertisementRows(), 145, 0, emRSFTAdvertView, &bResult), "");
    EXPECT_TRUE(bResult);
    // Empty text has two meanings, told apart by bResult: nothing to list above, a sort field the
    // report refuses here.
    EXPECT_EQ(page.Render(fn_x_GetAdvertisementRows(), 145, 10, emRSFTHits, &bResult), "");
    EXPECT_FALSE(bResult);
}

// The definitions changed after the analysis: the extra position keeps
// only its number and still counts in the summary rows.
TEST(AdvertisementGrid, APositionWithoutDefinitionKeepsItsNumber) {
    CBuilderPage page;
    SetAds(page, {{"A", 5, 1, 0, 0}, {"gone", 20, 2, 0, 0}});
    // Only the definition goes; its counts stay as the second entry. With 20 of the 25 views that
    // entry still ranks first, its cells blank after the number, and A gets 5 / 25 = 20.00%.
    page.setup.project.m_vecAdvertisingDefinition.pop_back();
    EXPECT_EQ(Rows(page, 145, 5, emRSFTAdvertView),
              (CLines{"|Advertising|Views|% of&nbsp;<br>&nbsp;Total Views|Visits", "1||||", "2|A|5|20.00%|1",
                      "|Subtotal|25|100.00%|3", "|Total|25|100.00%|3"}));
    CChartPage charts;
    SetAds(charts, {{"A", 5, 1, 0, 0}, {"gone", 20, 2, 0, 0}});
    charts.setup.project.m_vecAdvertisingDefinition.pop_back();
    const SChartData c = charts.Chart(fn_x_GetAdvertisementRows(), 144, {.eSort = emRSFTAdvertView});
    EXPECT_EQ(c.aLabels, (std::vector<std::string>{"", "A"}));
    // The chart keeps the place of the unnamed position, with an empty label, but plots 0 instead
    // of its 20 views.
    EXPECT_EQ(c.aSeries.at(0).second, (std::vector<double>{0, 5}));
}

TEST(AdvertisementChart, PlotsViewsOrClicksOfTheRankedAdvertisements) {
    CChartPage page;
    // Side leads by clicks (7 to 3) but not by views (50 to 100), so the two charts must order the
    // same data differently. Empty is last in both and falls to the limit of 2.
    SetAds(page, {{"Empty", 0, 0, 0, 0}, {"Banner", 100, 10, 3, 2}, {"Side <b>&", 50, 5, 7, 1}});
    const struct {
        int iReportID;
        ERptSortFieldType eSort;
        const char* pcszSeries;
        std::vector<std::string> aLabels;
        std::vector<double> aValues;
    } cases[] = {
        {144, emRSFTAdvertView, "Views", {"Banner", "Side &lt;b&gt;&amp;"}, {100, 50}},
        {146, emRSFTAdvertClick, "Clicks", {"Side &lt;b&gt;&amp;", "Banner"}, {7, 3}},
    };
    for (const auto& c : cases) {
        const std::string sPath = page.Run(fn_x_GetAdvertisementRows(), c.iReportID, {.nItems = 2, .eSort = c.eSort});
        ASSERT_FALSE(sPath.empty()) << c.iReportID;
        const SChartData d = fn_x_ParseChart(kvsatest::ReadFile(sPath));
        EXPECT_EQ(d.sType, "bar");
        EXPECT_EQ(d.sUnit, c.pcszSeries);
        EXPECT_EQ(d.aLabels, c.aLabels);
        ASSERT_EQ(d.aSeries.size(), 1u);
        EXPECT_EQ(d.aSeries[0].first, c.pcszSeries);
        EXPECT_EQ(d.aSeries[0].second, c.aValues);
        EXPECT_NE(fn_i_XmlLint(sPath), 0) << sPath;  // well-formed (or no xmllint)
    }
    bool bResult = true;
    EXPECT_EQ(page.Run(fn_x_GetAdvertisementRows(), 144, {.eSort = emRSFTVisits}, &bResult), "");
    EXPECT_FALSE(bResult);
}

TEST(AdvertisementChart, NoAdvertisementWritesAnEmptyValidChart) {
    CChartPage page;
    SetAds(page, {});
    for (int iID : {144, 146}) {
        bool bResult = false;
        // Unlike the tables, which write nothing for a project without advertisements, a chart
        // file is still produced, with its one series and no points.
        const std::string sPath = page.Run(fn_x_GetAdvertisementRows(), iID,
                                           {.eSort = iID == 144 ? emRSFTAdvertView : emRSFTAdvertClick}, &bResult);
        ASSERT_FALSE(sPath.empty()) << iID;
        EXPECT_TRUE(bResult);
        const SChartData d = fn_x_ParseChart(kvsatest::ReadFile(sPath));
        EXPECT_TRUE(d.aLabels.empty());
        ASSERT_EQ(d.aSeries.size(), 1u);
        EXPECT_TRUE(d.aSeries[0].second.empty());
        EXPECT_NE(fn_i_XmlLint(sPath), 0) << sPath;
    }
}

}  // namespace
