// The status-code top grids (125, 126, 219): key cells with their messages,
// shares over the failed requests, and ranking by hits whatever the node's
// sort field.
#include <gtest/gtest.h>

#include "report/grids/ErrorRanking.h"
#include "report/grids/GridRows.h"
#include "tests/report/TopGridPage.h"

using namespace reportfixture;

namespace {

// Replaces a status table with codes of the given hits; the period's total
// of that table becomes their sum.
void SetCodes(CErrorMap& map, int64_t& i64Total, std::initializer_list<std::pair<const char*, int64_t>> codes) {
    map.RemoveAll();
    i64Total = 0;
    for (const auto& [pcszCode, i64Hits] : codes) {
        map[pcszCode].m_i64Hits = i64Hits;
        i64Total += i64Hits;
    }
}

TEST(ErrorTopGrid, ShowsCodeAndMessageWithSharesOfTheFailedRequests) {
    CBuilderPage page;
    SetCodes(page.period.m_mapHTTPError, page.period.m_TotalData.m_i64HTTPErrors,
             {{"404.2", 6}, {"500", 3}, {"403", 1}});
    // 219 with no stored sort field and 125 sorted by bandwidth: error
    // records hold hits only, so both rank by hits and list rows.
    const struct {
        int iReportID;
        ERptSortFieldType eSort;
        const char* pcszHead;
    } cases[] = {{125, emRSFTBandwidth, "Error"}, {219, emRSFTNone, "HTTP Status Code"}, {125, emRSFTVisits, "Error"}};
    for (const auto& c : cases) {
        const CTableCells rows = fn_x_ParseTable(page.Render(fn_x_GetTopGridRows(), c.iReportID, 1, c.eSort));
        ASSERT_EQ(rows.size(), 4u) << c.iReportID;
        EXPECT_EQ(fn_s_JoinCells(rows[0]), std::string("|") + c.pcszHead + "|Hits|% of Total");
        EXPECT_EQ(fn_s_JoinCells(rows[1]),
                  "1|404.2 File or directory not found: Lockdown policy prevents this request|6|60.00%");
        EXPECT_EQ(fn_s_JoinCells(rows[2]), "|Subtotal|6|60.00%");
        EXPECT_EQ(fn_s_JoinCells(rows[3]), "|Total|10|100.00%");
    }
    // Every code shown: the Subtotal is the Total.
    const CTableCells all = fn_x_ParseTable(page.Render(fn_x_GetTopGridRows(), 125, 50));
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(fn_s_JoinCells(all[3]), "3|403 Forbidden|1|10.00%");
    EXPECT_EQ(fn_s_JoinCells(all[4]), "|Subtotal|10|100.00%");
}

TEST(ErrorTopGrid, WindowsErrorsShareTheirOwnTotalAndKeysAreEscaped) {
    CBuilderPage page;
    SetCodes(page.period.m_mapWin32Error, page.period.m_TotalData.m_i64Win32Errors, {{"64", 3}, {"<b>\"", 1}});
    const std::string sPage = page.Render(fn_x_GetTopGridRows(), 126);
    const CTableCells rows = fn_x_ParseTable(sPage);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(fn_s_JoinCells(rows[0]), "|Windows Error|Hits|% of Total");
    EXPECT_EQ(fn_s_JoinCells(rows[1]), "1|64 |3|75.00%");
    EXPECT_EQ(rows[2][1], "&lt;b&gt;&quot; ");
    EXPECT_EQ(fn_s_JoinCells(rows[4]), "|Total|4|100.00%");
    EXPECT_EQ(sPage.find("<b>"), std::string::npos);
}

TEST(ErrorTopGrid, TheFixtureListsItsNotFoundRequests) {
    CBuilderPage page;
    const CTableCells rows = fn_x_ParseTable(page.Render(fn_x_GetTopGridRows(), 219, 10, emRSFTPageviews));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(fn_s_JoinCells(rows[1]), "1|404 Not Found|2|100.00%");
    // Nothing to rank: no table.
    page.period.m_mapHTTPError.RemoveAll();
    EXPECT_EQ(page.Render(fn_x_GetTopGridRows(), 125), "");
}

TEST(ErrorRanking, StatusCodeReportsRankByHits) {
    for (int id : {123, 124, 125, 126, 217, 218, 219}) {
        EXPECT_TRUE(fn_b_IsStatusCodeReport(id)) << id;
        EXPECT_EQ(fn_e_GetRankingSortField(id, emRSFTVisits), emRSFTHits) << id;
        EXPECT_EQ(fn_e_GetRankingSortField(id, emRSFTNone), emRSFTHits) << id;
    }
    for (int id : {122, 127, 216, 220}) {
        EXPECT_FALSE(fn_b_IsStatusCodeReport(id)) << id;
        EXPECT_EQ(fn_e_GetRankingSortField(id, emRSFTVisits), emRSFTVisits) << id;
    }
}

}  // namespace
