// The address-class reports (150-155) over the two-day fixture's four IPv4
// visitors (2 visits each) and a visitor 10.1.2.3 with 3 visits.
#include <gtest/gtest.h>

#include "report/pages/PageRows.h"
#include "tests/report/ChartPage.h"
#include "tests/report/LocationTestDb.h"

using namespace reportfixture;

namespace {

// Writes the figures straight into the host map, keyed by the address text. The tests call it
// before fn_v_PlaceVisitors, so that the visitor is present when that step runs.
void AddVisitor10(CWebReportData& period) {
    CClientHostStatData& v = period.m_mapClientHost["10.1.2.3"];
    v.m_strClientHost.mfn_v_Assign("10.1.2.3", 8);
    v.m_i64Hits = 5;
    v.m_i64Visits = 3;
    v.m_i64PageViews = 4;
    // 95 over 3 visits is 31.67 and the table shows 0:31, so the remainder is dropped, not
    // rounded.
    v.m_i64StayLength = 95;
    // One single-page visit out of three gives the bounce rate 33.33%; the two kinds add up to
    // m_i64Visits.
    v.m_dwSinglePageVisits = 1;
    v.m_dwMultiPageVisits = 2;
}

CTableCells Table(CBuilderPage& page, int iReportID, ERptSortFieldType e = emRSFTVisits, int nItems = 50) {
    return fn_x_ParseTable(page.Render(fn_x_GetAddressClassRows(), iReportID, nItems, e));
}

TEST(AddressClassPage, NetworksAreLabelledByTheirWidth) {
    CBuilderPage page;
    AddVisitor10(page.period);
    fn_v_PlaceVisitors(page.period);
    const CTableCells a = Table(page, 151);
    // Heading, five networks, Subtotal and Total. A network's row index is its rank, with the
    // address in cell 1 and the hits in cell 2.
    ASSERT_EQ(a.size(), 8u);
    EXPECT_EQ(fn_s_JoinCells(a[0]), "|IP|Hits|Visits|Pageviews|Bandwidth|Stay Length per Visit|Bounce Rate");
    EXPECT_EQ(fn_s_JoinCells(a[1]), "1|10.*|5|3|4|0&nbsp;Bytes|0:31|33.33%");
    EXPECT_EQ(a[2][1], "66.*");  // equal visits: by network address
    EXPECT_EQ(a[5][1], "203.*");
    EXPECT_EQ(a[7][1], "Total");
    EXPECT_EQ(a[7][2], "16");  // the period, not a sum of the networks
    // Without a location database the country column is there, empty.
    const CTableCells b = Table(page, 153, emRSFTVisits, 2);
    ASSERT_EQ(b.size(), 5u);
    EXPECT_EQ(fn_s_JoinCells(b[1]).substr(0, 12), "1|10.1.*||5|");
    // The limit of 2 cuts the Subtotal to 10.1.* and the next network: 5 + 3 = 8 hits and 3 + 2 =
    // 5 visits.
    EXPECT_EQ(fn_s_JoinCells(b[3]).substr(0, 15), "|Subtotal||8|5|");
    EXPECT_EQ(Table(page, 155)[1][1], "10.1.2.*");
}

TEST(AddressClassPage, CountryOrWorldRegionOfTheNetwork) {
    CLocationTestDb db;
    CBuilderPage page;
    AddVisitor10(page.period);
    fn_v_PlaceVisitors(page.period);
    const CTableCells c = Table(page, 155);
    ASSERT_EQ(c.size(), 8u);
    // 10.1.2.0/24 holds Germany and France: the region both belong to.
    EXPECT_EQ(c[1][2], "West Europe");
    EXPECT_EQ(c[2][2], "Germany");
    EXPECT_EQ(c[3][2], "United States");
}

TEST(AddressClassPage, ChartsAreBarsAndOnlyNetworksWithVisitsRank) {
    CChartPage page;
    AddVisitor10(page.period);
    fn_v_PlaceVisitors(page.period);
    // Added after fn_v_PlaceVisitors, with 11 in the key's top byte. Were it ranked, its 5 hits
    // would beat the 4 of 198.* and push that label out of the top three.
    page.period.m_mapClassANet[0x0B000000u].m_i64Hits = 5;  // 11.*: hits, no visit
    const std::string sPath = page.Run(fn_x_GetAddressClassRows(), 150, {3, emRSFTHits, emRTPie});
    ASSERT_FALSE(sPath.empty());
    EXPECT_NE(fn_i_XmlLint(sPath), 0);
    const std::string sXml = kvsatest::ReadFile(sPath);
    const SChartData chart = fn_x_ParseChart(sXml);
    // The call asked for emRTPie; the report draws bars all the same.
    EXPECT_EQ(chart.sType, "bar");
    EXPECT_EQ(chart.aLabels, (std::vector<std::string>{"192.*", "10.*", "198.*"}));
    ASSERT_EQ(chart.aSeries.size(), 1u);
    EXPECT_EQ(chart.aSeries[0].second, (std::vector<double>{6, 5, 4}));
    EXPECT_NE(sPath.find("Top_Class_A_IP"), std::string::npos);
    // A table asked of a chart id fails and writes nothing.
    bool bResult = true;
    EXPECT_EQ(page.Run(fn_x_GetAddressClassRows(), 152, {50, emRSFTVisits, emRTGrid}, &bResult), "");
    EXPECT_FALSE(bResult);
}

TEST(AddressClassPage, NoIPv4VisitorGivesHeadsZeroSubtotalAndTotal) {
    CChartPage page;
    const CTableCells rows = Table(page, 151);
    ASSERT_EQ(rows.size(), 3u);
    // With no visits to divide by, the average stay and the bounce rate print as zero, not as
    // "N/A".
    EXPECT_EQ(fn_s_JoinCells(rows[1]), "|Subtotal|0|0|0|0&nbsp;Bytes|0:00|0.00%");
    EXPECT_EQ(fn_x_ParseChart(kvsatest::ReadFile(page.Run(fn_x_GetAddressClassRows(), 154))).aLabels.size(), 0u);
}

}  // namespace
