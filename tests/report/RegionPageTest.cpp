// The region reports (56-61) over the two-day fixture placed by the test
// location database: California (192.0.2.10: 6 hits, 2 visits), Texas
// (198.51.100.20: 4, 2), Guangdong/Shenzhen (203.0.113.30: 3, 2) and
// Bayern/Munich (the spider: 3, 2).
#include <gtest/gtest.h>

#include "report/pages/PageRows.h"
#include "tests/report/ChartPage.h"
#include "tests/report/LocationTestDb.h"

using namespace reportfixture;

namespace {

CTableCells Table(CBuilderPage& page, int iReportID, ERptSortFieldType e = emRSFTVisits, int nItems = 50) {
    return fn_x_ParseTable(page.Render(fn_x_GetRegionRows(), iReportID, nItems, e));
}

TEST(RegionPage, StatesOfTheDatabaseWithSubtotalAndTotal) {
    // Must exist before fn_v_PlaceVisitors runs: without the database no state gets a row, as the
    // next test shows.
    CLocationTestDb db;
    CBuilderPage page;
    fn_v_PlaceVisitors(page.period);
    page.period.m_TotalData.m_i64StayLength = 800;
    const CTableCells rows = Table(page, 57, emRSFTHits);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(fn_s_JoinCells(rows[0]),
              "|State|Hits|Visits|Bandwidth|Pageview&nbsp; per Visit|Stay Length per Visit|Bounce Rate");
    EXPECT_EQ(fn_s_JoinCells(rows[1]).substr(0, 16), "1|California|6|2");
    EXPECT_EQ(rows[2][1], "Texas");
    // The Subtotal covers the listed states, 6 + 4 hits, while the Total below covers the whole
    // period: 6 + 4 + 3 + 3 = 16 hits and 8 visits.
    EXPECT_EQ(fn_s_JoinCells(rows[3]).substr(0, 13), "|Subtotal|10|");
    EXPECT_EQ(fn_s_JoinCells(rows[4]).substr(0, 14), "|Total|16|8|61");
    EXPECT_EQ(rows[4][6], "1:40");  // 800 s over 8 visits
    // Places with hits but no visit are not listed.
    page.period.m_vecRegion[225].m_mapChild["Nevada"].m_i64Hits = 50;
    EXPECT_EQ(Table(page, 57, emRSFTHits).size(), 5u);
}

TEST(RegionPage, WithoutDatabaseTheStateTableHasItsHeadsAndZeroSubtotal) {
    CBuilderPage page;
    fn_v_PlaceVisitors(page.period);
    bool bResult = false;
    // Calls Render directly because the Table helper above has no way to pass the result flag.
    const CTableCells rows = fn_x_ParseTable(page.Render(fn_x_GetRegionRows(), 57, 50, emRSFTVisits, &bResult));
    EXPECT_TRUE(bResult);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(fn_s_JoinCells(rows[1]), "|Subtotal|0|0|0&nbsp;Bytes|0.00|0:00|0.00%");
    // The Total still counts all 16 hits, since it does not depend on where the visitors were
    // placed.
    EXPECT_EQ(rows[2][2], "16");
}

TEST(RegionPage, ChineseNamesShowInEnglishAndCitiesNameTheirCountry) {
    CLocationTestDb db;
    CBuilderPage page;
    fn_v_PlaceVisitors(page.period);
    const CTableCells provinces = Table(page, 59);
    // Heads, one province, Subtotal and Total.
    ASSERT_EQ(provinces.size(), 4u);
    EXPECT_EQ(provinces[1][1], "Guangdong");
    const CTableCells cities = Table(page, 61);
    ASSERT_EQ(cities.size(), 7u);
    // Equal visits: by country id, then region and city.
    EXPECT_EQ(cities[1][1], "Shen Zhen, Guangdong, China");
    // Munich is shown without its region, unlike the cities of China and the United States.
    EXPECT_EQ(cities[2][1], "Munich, Germany");
    EXPECT_EQ(cities[3][1], "San Jose, California, United States");
    EXPECT_EQ(cities[4][1], "Austin, Texas, United States");
    // Two of the four cities plus heads, Subtotal and Total.
    EXPECT_EQ(Table(page, 61, emRSFTVisits, 2).size(), 5u);
}

TEST(RegionPage, ChartsPlotTheMeasureAndMismatchedTypesFollowTheirRules) {
    CLocationTestDb db;
    CChartPage page;
    fn_v_PlaceVisitors(page.period);
    const std::string sPath = page.Run(fn_x_GetRegionRows(), 56, {50, emRSFTHits});
    // Stops here on failure, since the path is read as a file below.
    ASSERT_FALSE(sPath.empty());
    EXPECT_NE(fn_i_XmlLint(sPath), 0);
    const SChartData c = fn_x_ParseChart(kvsatest::ReadFile(sPath));
    EXPECT_EQ(c.aLabels, (std::vector<std::string>{"California", "Texas"}));
    ASSERT_EQ(c.aSeries.size(), 1u);
    EXPECT_EQ(c.aSeries[0].first, "Hits");
    // Hits were asked for, so the values are 6 and 4; by visits both states would plot 2.
    EXPECT_EQ(c.aSeries[0].second, (std::vector<double>{6, 4}));
    // A table asked of a chart id writes nothing and fails.
    bool bResult = true;
    EXPECT_EQ(page.Run(fn_x_GetRegionRows(), 58, {50, emRSFTVisits, emRTGrid}, &bResult), "");
    EXPECT_FALSE(bResult);
    // A chart asked of a table id keeps its values, without names.
    const SChartData unnamed = page.Chart(fn_x_GetRegionRows(), 59, {50, emRSFTVisits, emRTPie});
    ASSERT_EQ(unnamed.aSeries.size(), 1u);
    // The single value is the 2 visits of Guangdong.
    EXPECT_EQ(unnamed.aSeries[0].second, (std::vector<double>{2}));
    EXPECT_NE(unnamed.aLabels, (std::vector<std::string>{"Guangdong"}));
}

}  // namespace
