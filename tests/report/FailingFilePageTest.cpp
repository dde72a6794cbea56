// The failing-request pages (127, 130, 131, 132): which codes each lists,
// one row per code, URL and referrer ranked by hits, the URL and referrer
// cells, and the row lists shared by the pages of a set.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "report/pages/FileReferrerPairs.h"
#include "report/pages/PageRows.h"
#include "tests/report/TopGridPage.h"

using namespace reportfixture;

namespace {

void AddFailure(CErrorMap& map, const char* pcszCode, const char* pcszURL, const char* pcszReferrer, int64_t hits) {
    CErrorStatData& code = map[pcszCode];
    code.m_i64Hits += hits;
    CFileReferrerStataData& url = code.m_mapFile[pcszURL];
    url.m_i64Hits += hits;
    url.m_mapReferrer[pcszReferrer].m_i64Hits += hits;
}

CTableCells Table(CBuilderPage& page, int iReportID, int nItems = 50) {
    return fn_x_ParseTable(page.Render(fn_x_GetFailingFileRows(), iReportID, nItems));
}

TEST(FailingFilePage, NotFoundRowsShowTheURLAndItsReferrerWithShares) {
    CBuilderPage page;
    const CTableCells rows = Table(page, 127);
    ASSERT_EQ(rows.size(), 3u);  // heads and two rows, no summary rows
    EXPECT_EQ(fn_s_JoinCells(rows[0]), "|Target URL/Referrer|Hits|% of &nbsp;Total");
    // Equal hits: by URL. Without a referrer the URL stands alone.
    EXPECT_EQ(fn_s_JoinCells(rows[1]), "1|/missing.html|1|50.00%");
    EXPECT_EQ(fn_s_JoinCells(rows[2]),
              "2|/products/old.html&nbsp;<br>\n&nbsp;<a href=\"http://www.example.com/products/list.html\" "
              "target=_blank>http://www.example.com/ products/ list.html</a>|1|50.00%");
    // Shares are of every failed request, not only the 404s.
    AddFailure(page.period.m_mapHTTPError, "500", "/cgi", "", 2);
    page.period.m_TotalData.m_i64HTTPErrors += 2;
    page.gen.m_SetCache.mfn_v_Clear();
    EXPECT_EQ(Table(page, 127)[1][3], "25.00%");
}

TEST(FailingFilePage, EachPageListsItsCodes) {
    CBuilderPage page;
    CErrorMap& http = page.period.m_mapHTTPError;
    http.RemoveAll();
    AddFailure(http, "404.3", "/a", "", 1);
    AddFailure(http, "403", "/b", "http://r1.example/", 3);
    AddFailure(http, "403", "/b", "http://r2.example/", 2);
    AddFailure(http, "403", "/c", "http://r3.example/", 1);
    AddFailure(http, "503", "/d", "", 1);
    AddFailure(http, "40", "/e", "", 9);  // too short for any page
    AddFailure(page.period.m_mapWin32Error, "5", "/f", "", 1);

    const CTableCells notFound = Table(page, 127);
    ASSERT_EQ(notFound.size(), 2u);
    EXPECT_EQ(notFound[1][1], "/a");

    const CTableCells client = Table(page, 130);
    ASSERT_EQ(client.size(), 4u);
    EXPECT_EQ(fn_s_JoinCells(client[0]), "|Errors|Target URL/Referrer|Hits");
    EXPECT_EQ(client[1][1], "403<br>&nbsp;Forbidden");
    for (size_t r = 1; r < 4; ++r) EXPECT_EQ(client[r][3], std::to_string(4 - r)) << r;

    const CTableCells server = Table(page, 131);
    ASSERT_EQ(server.size(), 2u);
    EXPECT_EQ(server[1][1], "503<br>&nbsp;Service Unavailable");

    const CTableCells windows = Table(page, 132);
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(fn_s_JoinCells(windows[0]), "|Windows Error|Target URL/Referrer|Hits");
    EXPECT_EQ(fn_s_JoinCells(windows[1]), "1|5<br>&nbsp;|/f|1");

    // The item count caps the rows; 0 writes no table.
    EXPECT_EQ(Table(page, 130, 2).size(), 3u);
    EXPECT_EQ(page.Render(fn_x_GetFailingFileRows(), 130, 0), "");
}

TEST(FailingFilePage, HostileReferrersAreEscapedAndScriptTargetsAreNoLinks) {
    CBuilderPage page(emRFLHostile);
    AddFailure(page.period.m_mapHTTPError, "404", "/x", "javascript:alert(1)", 5);
    AddFailure(page.period.m_mapHTTPError, "404", "/y", "http://x.example/\"onmouseover=\"alert(1)", 4);
    const std::string sPage = page.Render(fn_x_GetFailingFileRows(), 127);
    const CTableCells rows = fn_x_ParseTable(sPage);
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[1][1].find("<a"), std::string::npos) << rows[1][1];
    EXPECT_NE(rows[2][1].find("href=\"http://x.example/&quot;onmouseover=&quot;alert(1)\""), std::string::npos)
        << rows[2][1];
    EXPECT_EQ(sPage.find("\"onmouseover"), std::string::npos);
    EXPECT_EQ(sPage.find("<script"), std::string::npos);
}

TEST(FailingFilePage, RowsAreCollectedOncePerSet) {
    CBuilderPage page;
    EXPECT_EQ(fn_x_GetFailingRequestRows(page.gen, emFCNotFound).size(), 2u);
    EXPECT_TRUE(fn_x_GetFailingRequestRows(page.gen, emFCServer).empty());
    // The set's later calls read the list of the first: a failure added
    // since is not in it.
    AddFailure(page.period.m_mapHTTPError, "404", "/z", "", 1);
    EXPECT_EQ(fn_x_GetFailingRequestRows(page.gen, emFCNotFound).size(), 2u);
    // A new set collects again.
    page.gen.m_SetCache.mfn_v_Clear();
    EXPECT_EQ(fn_x_GetFailingRequestRows(page.gen, emFCNotFound).size(), 3u);
}

// Pages of one set side by side: one ranks the shared lists in place while
// another reads them. The reader gets copies taken under the cache lock,
// which the ThreadSanitizer build checks (a reference read after the lock
// was released races with the ranking).
TEST(FailingFilePage, ReadersOfTheSharedListsDoNotRaceTheRanking) {
    CBuilderPage page;
    for (int i = 0; i < 64; ++i) {
        const std::string sURL = "/gone" + std::to_string(i);
        AddFailure(page.period.m_mapHTTPError, "404", sURL.c_str(), "", (i * 37) % 64 + 1);
        page.period.m_mapFileReferrer[sURL.c_str()].m_mapReferrer["http://r.example/"].m_i64Hits += i % 7 + 1;
    }
    int64_t i64Ranked = 0, i64Read = 0;
    std::thread ranker([&] {
        for (int k = 0; k < 200; ++k) {
            i64Ranked += fn_x_TakeTopFailingRequestRows(page.gen, emFCNotFound, 1 + k % 5).size();
            i64Ranked += fn_x_TakeTopStolenObjectPairs(page.gen, k % 2 ? emRSFTVisits : emRSFTHits, 3).size();
        }
    });
    for (int k = 0; k < 200; ++k) {
        for (const CFailingFileItem& item : fn_x_GetFailingRequestRows(page.gen, emFCNotFound))
            i64Read += item.m_pData->m_i64Hits;
        for (const CFileReferrerItem& item : fn_x_GetStolenObjectPairs(page.gen)) i64Read += item.m_pData->m_i64Hits;
    }
    ranker.join();
    EXPECT_GT(i64Ranked, 0);
    EXPECT_GT(i64Read, 0);
}

}  // namespace
