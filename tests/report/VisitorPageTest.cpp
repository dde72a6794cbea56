// The visitor tables (43, 45, 46, 49, 50, 199) over the two-day fixture:
// visitors 192.0.2.10 (6 hits, 2 visits, 18,300 bytes), 198.51.100.20 (4, 2,
// 10,300), 203.0.113.30 (3, 2, 22,000) and the spider 66.249.66.1 (3, 2,
// 12,000); the period 16 hits, 8 visits, 62,600 bytes.
#include <gtest/gtest.h>

#include "base/Format.h"
#include "report/pages/PageRows.h"
#include "tests/report/LocationTestDb.h"
#include "tests/report/TopGridPage.h"

using namespace reportfixture;

namespace {

CTableCells Table(CBuilderPage& page, int iReportID, ERptSortFieldType e, int nItems = 50) {
    return fn_x_ParseTable(page.Render(fn_x_GetVisitorRows(), iReportID, nItems, e));
}

TEST(VisitorPage, HitsTableRanksByHitsWithSharesOfThePeriod) {
    CBuilderPage page;
    const CTableCells rows = Table(page, 45, emRSFTHits, 3);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(fn_s_JoinCells(rows[0]), "|Visitor|Country/Region|Hits|% of Total Hits|Visits");
    // No location database: the country cells stay empty.
    EXPECT_EQ(fn_s_JoinCells(rows[1]), "1|192.0.2.10||6|37.50%|2");
    EXPECT_EQ(fn_s_JoinCells(rows[2]), "2|198.51.100.20||4|25.00%|2");
    // Equal hits: by key, so the same data gives the same page.
    EXPECT_EQ(rows[3][1], "203.0.113.30");
    EXPECT_EQ(fn_s_JoinCells(rows[4]), "|Subtotal||13|81.25%|6");
    EXPECT_EQ(fn_s_JoinCells(rows[5]), "|Total||16|100.00%|8");
}

TEST(VisitorPage, EachReportShowsItsMeasureAndTotal) {
    CBuilderPage page;
    page.period.m_mapClientHost["203.0.113.30"].m_i64StayLength = 300;
    page.period.m_mapClientHost["192.0.2.10"].m_i64StayLength = 100;
    page.period.m_TotalData.m_i64StayLength = 800;
    struct {
        int iReportID;
        ERptSortFieldType eSort;
        const char* pcszFirst;
        const char* pcszTotal;
    } const cases[] = {
        {46, emRSFTVisits, "1|192.0.2.10||2|25.00%|17.87&nbsp;KB", "|Total||8|100.00%|61.13&nbsp;KB"},
        {49, emRSFTBandwidth, "1|203.0.113.30||21.48&nbsp;KB|35.14%|2", "|Total||61.13&nbsp;KB|100.00%|8"},
        {50, emRSFTStayLength, "1|203.0.113.30||5:00|37.50%|2", "|Total||13:20|100.00%|8"},
    };
    for (const auto& c : cases) {
        const CTableCells rows = Table(page, c.iReportID, c.eSort);
        ASSERT_GE(rows.size(), 3u) << c.iReportID;
        EXPECT_EQ(fn_s_JoinCells(rows[1]), c.pcszFirst) << c.iReportID;
        EXPECT_EQ(fn_s_JoinCells(rows.back()), c.pcszTotal) << c.iReportID;
    }
    // Only visitors with a stay rank by stay; the Subtotal adds them.
    const CTableCells stay = Table(page, 50, emRSFTStayLength);
    ASSERT_EQ(stay.size(), 5u);
    EXPECT_EQ(fn_s_JoinCells(stay[3]), "|Subtotal||6:40|50.00%|4");
}

TEST(VisitorPage, MostRecentVisitsHasNoSummaryRows) {
    CBuilderPage page;
    const CTableCells rows = Table(page, 43, emRSFTLastAccessTime);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(fn_s_JoinCells(rows[0]), "|Visitor|Country/Region|Time of Last Access");
    EXPECT_EQ(rows[1][1].substr(0, 11), "66.249.66.1");
    EXPECT_EQ(rows[1][3], fn_s_FormatTime(CKTime(2024, 3, 5, 15, 0, 0, 0)));
    EXPECT_EQ(rows[4][1], "192.0.2.10");
}

TEST(VisitorPage, SpiderTableShowsSpidersOnlyWithSpiderTotals) {
    CBuilderPage page;
    const CTableCells rows = Table(page, 199, emRSFTSpiderHits);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(fn_s_JoinCells(rows[0]), "|IP|Country/Region|Hits|Visits|Bandwidth");
    // The fixture's spider has no definition index: the name is unknown.
    EXPECT_EQ(fn_s_JoinCells(rows[1]), "1|66.249.66.1 (Unknown Spider)||3|2|11.72&nbsp;KB");
    const CWebBaseStatSumData& spiders = page.period.m_TotalData.m_sumSpider;
    EXPECT_EQ(fn_s_JoinCells(rows[3]), "|Total||" + std::to_string(spiders.m_i64Hits) + "|" +
                                           std::to_string(spiders.m_i64Visits) + "|11.72&nbsp;KB");
    // The cut follows the sort field: 45 sorted by spider hits shows the
    // spider alone too; 199 sorted by hits shows everybody.
    EXPECT_EQ(Table(page, 45, emRSFTSpiderHits).size(), 4u);
    EXPECT_EQ(Table(page, 199, emRSFTHits).size(), 7u);
    // No spider: no item rows.
    page.period.m_mapClientHost["66.249.66.1"].m_bSpider = false;
    EXPECT_EQ(Table(page, 199, emRSFTSpiderHits).size(), 3u);
}

TEST(VisitorPage, SortFieldWithoutRankingShowsOnlyTheSummaryRows) {
    CBuilderPage page;
    const CTableCells rows = Table(page, 45, emRSFTEntries);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(fn_s_JoinCells(rows[1]), "|Subtotal||0|0.00%|0");
    EXPECT_EQ(Table(page, 43, emRSFTEntries).size(), 1u);
    // An empty period: shares of nothing are 0, never nan.
    page.period.m_mapClientHost.RemoveAll();
    page.period.m_TotalData = {};
    const std::string sPage = page.Render(fn_x_GetVisitorRows(), 50, 50, emRSFTStayLength);
    EXPECT_EQ(sPage.find("nan"), std::string::npos);
    EXPECT_EQ(fn_s_JoinCells(fn_x_ParseTable(sPage)[2]), "|Total||0:00|0.00%|0");
}

TEST(VisitorPage, CookieKeysAreEscapedAndDatabasePlacesVisitors) {
    CLocationTestDb db;
    CBuilderPage page(emRFLHostile);
    CClientHostStatData& cookie = page.period.m_mapClientHost["<b>cookie\"1"];
    cookie.m_i64Hits = 100;
    cookie.m_i64Visits = 1;
    const std::string sPage = page.Render(fn_x_GetVisitorRows(), 45, 50, emRSFTHits);
    EXPECT_EQ(sPage.find("<b>"), std::string::npos);
    const CTableCells rows = fn_x_ParseTable(sPage);
    ASSERT_GE(rows.size(), 6u);
    EXPECT_EQ(rows[1][1], "&lt;b&gt;cookie&quot;1");
    EXPECT_EQ(rows[1][2], "Unknown");  // a cookie is no address
    EXPECT_EQ(rows[2][2], "United States");
    // The location lookup is kept and gives the domain line of the spider.
    const CTableCells spider = Table(page, 199, emRSFTSpiderHits);
    EXPECT_EQ(spider[1][1], "66.249.66.1<br>\n&nbsp;googlebot.com (Unknown Spider)");
    EXPECT_EQ(spider[1][2], "Germany");
    EXPECT_NE(page.period.m_mapClientHost["66.249.66.1"].m_pIPRange, nullptr);
}

}  // namespace
