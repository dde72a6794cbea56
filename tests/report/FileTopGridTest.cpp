// The top file tables (64 to 216): columns, ranking within a kind, summary
// rows, the spider cut of 200, and file cells as links or text.
#include <gtest/gtest.h>

#include "base/Format.h"
#include "report/pages/PageRows.h"
#include "store/LogDataManager.h"
#include "tests/report/TopGridPage.h"

using namespace reportfixture;

namespace {

// Renders one file table and splits it into cells. Row 0 holds the heads and column 0 the rank, so
// the file cell of the first file is [1][1].
CTableCells Table(CBuilderPage& page, int iID, int nItems = 50, ERptSortFieldType e = emRSFTHits) {
    return fn_x_ParseTable(page.Render(fn_x_GetFileRows(), iID, nItems, e));
}

std::string Row(const CTableCells& t, size_t i) { return i < t.size() ? fn_s_JoinCells(t[i]) : "<none>"; }

// Gives a reference into the period's map, so flags and counts set through it are what the next
// render sees. A new path is added, which the hostile path test relies on.
CWebFileStatData& File(CBuilderPage& page, const char* pcszPath) { return page.period.m_mapFile[pcszPath]; }

TEST(FileTopGrid, TopURLAccessLinksEveryFileAndTotalsThePeriod) {
    CBuilderPage page;
    // Two items give five rows: heads, two files, Subtotal and Total.
    const CTableCells t = Table(page, 64, 2);
    ASSERT_EQ(t.size(), 5u) << Row(t, 0);
    EXPECT_EQ(Row(t, 0), "|URLs|Hits|Visits|% of Total &nbsp;Visits|Bandwidth|% of Total &nbsp;Bandwidth");
    EXPECT_EQ(Row(t, 1), "1|<a target=_blank href=\"http://www.example.com/\">/</a>|4|4|" +
                             fn_s_FormatPercent(4.0 / static_cast<double>(page.period.m_TotalData.m_i64Visits)) +
                             "|19.53&nbsp;KB|" + fn_s_FormatPercent(20000.0 / 62600.0));
    EXPECT_NE(Row(t, 2).find("/images/logo.png"), std::string::npos) << Row(t, 2);
    // The Subtotal adds the listed rows: 4 + 3 = 7 hits and 20000 + 6000 = 26000 bytes, or 25.39
    // KB. The Total row is the whole period: 62600 bytes, or 61.13 KB.
    EXPECT_EQ(Row(t, 3), "|Subtotal|7|N/A|N/A|25.39&nbsp;KB|" + fn_s_FormatPercent(26000.0 / 62600.0));
    EXPECT_EQ(Row(t, 4), "|Total|16|N/A|N/A|61.13&nbsp;KB|100.00%");
}

// One page with every per-file measure set, over known period totals.
struct SOnePage : CBuilderPage {
    // The file's values are simple parts of the totals, so a share taken from the wrong total
    // shows up: stay 90 of 180 is 50%, and 1 bounce of 2 entries is a rate of 50%. The exits table
    // shows 1 as 25.00% and a total of 4, the figure set here for entries.
    SOnePage() : CBuilderPage(emRFLOneRequest) {
        CWebFileStatData& f = period.m_mapFile["/"];
        f.m_dwEntries = 2;
        f.m_dwExits = 1;
        f.m_dwBounces = 1;
        f.m_i64StayLength = 90;
        f.m_i64TimeTaken = 600;
        f.m_dwSearched = 4;
        CWebDailyStatData& P = period.m_TotalData;
        P.m_i64Entries = 4;
        P.m_i64Bounces = 2;
        P.m_i64StayLength = 180;
        P.m_i64TimeTaken = 600;
    }
};

TEST(FileTopGrid, ColumnsAndSummaryRowsOfEachReport) {
    // pcszFile leaves out the rank and the link, which are the same in every case and are put in
    // front by the loop. Stay length is in seconds, 90 shown as 1:30, while time taken is in
    // milliseconds, so 600 shows as 0:00.
    const struct {
        int iID;
        ERptSortFieldType eSort;
        const char* pcszHead;
        const char* pcszFile;
        const char* pcszLast;  // the Total row (the Subtotal for 201)
    } kCases[] = {
        {66, emRSFTHits,
         "|Pages|Pageviews|% of Total &nbsp;Pageviews|Visits|% of Total &nbsp;Visits|Bandwidth|Average Visit Length",
         "|1|100.00%|1|100.00%|4.88&nbsp;KB|1:30", "|Total|1|100%|N/A|N/A|4.88&nbsp;KB|N/A"},
        {84, emRSFTBounces, "|Pages|Entries|Bounces|Bounce Rate|% of Total &nbsp;Bounces", "|2|1|50.00%|50.00%",
         "|Total|4|2|50.00%|100%"},
        {87, emRSFTEntries, "|Pages|Entries|% of Total &nbsp;Entries", "|2|50.00%", "|Total|4|100%"},
        {90, emRSFTExits, "|Pages|Exits|% of Total &nbsp;Exits", "|1|25.00%", "|Total|4|100%"},
        {174, emRSFTTimeTaken,
         "|URLs|Average&nbsp;Time&nbsp;Taken(ms)|Hits|% of Total &nbsp;Hits|Total&nbsp;Time&nbsp;Taken|% of Total "
         "&nbsp;Time Taken",
         "|600|1|100.00%|0:00|100.00%", "|Total|600|1|100.00%|0:00|100.00%"},
        {191, emRSFTStayLength,
         "|Pages|Stay Length|% of Total Stay Length|Pageviews|% of Total &nbsp;Pageviews|Stay Length per Pageview",
         "|1:30|50.00%|1|100.00%|1:30", "|Total|3:00|100%|1|100%|3:00"},
        {201, emRSFTSearched, "|URLs|Searched", "|4", "|Subtotal|4"},
    };
    for (const auto& c : kCases) {
        SOnePage page;
        const CTableCells t = Table(page, c.iID, 10, c.eSort);
        // With one file a table has heads, the file, Subtotal and Total. Report 201 has no Total
        // row and ends one row earlier.
        ASSERT_EQ(t.size(), c.iID == 201 ? 3u : 4u) << c.iID;
        EXPECT_EQ(Row(t, 0), c.pcszHead) << c.iID;
        EXPECT_EQ(Row(t, 1), "1|<a target=_blank href=\"http://www.example.com/\">/</a>" + std::string(c.pcszFile))
            << c.iID;
        EXPECT_EQ(Row(t, t.size() - 1), c.pcszLast) << c.iID;
    }
}

// Report 66 has eight columns, the rank included, and gains a ninth when the period has page time.
// The file and Subtotal rows average the file's own time, 600 / 1, but the Total row uses the
// period's page time, 500 / 1, which is why the two figures differ here.
TEST(FileTopGrid, PageTimeColumnOnlyWithPageTimeTaken) {
    SOnePage page;
    page.period.m_TotalData.m_i64PageTimeTaken = 500;
    const CTableCells t = Table(page, 66);
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].size(), 9u);
    EXPECT_EQ(t[0].back(), "Average&nbsp;Time&nbsp;Taken(ms)");
    EXPECT_EQ(t[1].back(), "600");
    EXPECT_EQ(t[2].back(), "600");
    EXPECT_EQ(t[3].back(), "500");
}

TEST(FileTopGrid, KindTablesTotalTheirKind) {
    CBuilderPage page;
    ASSERT_GT(page.period.m_vecFileType.size(), 3u);
    // The vector is shifted by one, since position 0 is for files of no listed type: kind k sits
    // at k + 1.
    CWebBaseStatData& images = page.period.m_vecFileType[3];  // kind 2
    // The Total row must come from this entry, not from the rows above it: 31300 bytes are 30.57
    // KB, and 31300 / 62600 of the period is 50.00%.
    images.m_i64Hits = 7;
    images.m_i64Bandwidth = 31300;
    const CTableCells t = Table(page, 73);
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[0][1], "Images");
    EXPECT_NE(t[1][1].find("/images/logo.png"), std::string::npos);
    EXPECT_NE(t[2][1].find("/images/photo.jpg"), std::string::npos);
    EXPECT_EQ(Row(t, 4), "|Total|7|N/A|N/A|30.57&nbsp;KB|50.00%");
    // No file of kind 5, or no item: no table at all.
    EXPECT_EQ(page.Render(fn_x_GetFileRows(), 216).find("<tr"), std::string::npos);
    EXPECT_EQ(page.Render(fn_x_GetFileRows(), 64, 0).find("<tr"), std::string::npos);
}

TEST(FileTopGrid, NeverSpideredPagesLeaveOutEveryPageASpiderRequested) {
    CBuilderPage page;
    for (const char* p : {"/", "/about.html", "/products/list.html"})
        File(page, p).m_dwFileFlags |= CWebFileStatData::kFileFlagSpider;
    CTableCells t = Table(page, 200, 50, emRSFTSpiderAccesses);
    std::string sFiles;
    // Skips the heads and the two summary rows. Writing i + 2 < size avoids the unsigned wrap that
    // size - 2 would have on an empty table. The substr drops the opening link tag and keeps the
    // path with its closing tag.
    for (size_t i = 1; i + 2 < t.size(); ++i) sFiles += t[i][1].substr(t[i][1].find('>') + 1) + " ";
    EXPECT_EQ(sFiles, "/missing.html</a> /products/item.html</a> /products/old.html</a> ");
    // Another sort field makes no cut.
    t = Table(page, 200, 50, emRSFTVisits);
    // Ranked by visits, "/" comes first although it carries the spider flag.
    EXPECT_NE(Row(t, 1).find("href=\"http://www.example.com/\""), std::string::npos);
    // Every page requested by a spider: no table.
    for (auto* p = page.period.m_mapFile.mfn_p_GetFirstAssoc(); p; p = page.period.m_mapFile.mfn_p_GetNextAssoc(p))
        p->value.m_dwFileFlags |= CWebFileStatData::kFileFlagSpider;
    EXPECT_EQ(page.Render(fn_x_GetFileRows(), 200, 50, emRSFTSpiderAccesses).find("<tr"), std::string::npos);
}

TEST(FileTopGrid, FileCellsAsTextWithoutLinksAndBarePathsWithoutSite) {
    // This option belongs to the shared data manager, not to the page, so it outlives the page and
    // must be put back. That happens right after the render, because the second page below expects
    // links again.
    auto& opt = g_pDataManager->mfn_x_GetWebLogOption().m_ReportExportOption;
    opt.m_bDisplayFileAsLink = false;
    CBuilderPage page;
    const CTableCells t = Table(page, 64, 1);
    opt.m_bDisplayFileAsLink = true;
    EXPECT_EQ(Row(t, 1).substr(0, 4), "1|/|");
    // Without a site the link target is the path alone.
    CBuilderPage bare(emRFLTwoDay, false);
    EXPECT_EQ(Table(bare, 64, 1).at(1).at(1), "<a target=_blank href=\"/\">/</a>");
}

TEST(FileTopGrid, HostilePathsStayInsideTheirLinks) {
    CBuilderPage page(emRFLHostile);
    // A quote left raw in this path would end the href attribute and turn the rest into an event
    // handler of the link.
    CWebFileStatData& f = File(page, "/q\"onmouseover=\"alert(1).html");
    f.m_i64Hits = 9;
    f.m_iFileType = 0;
    const std::string sPage = page.Render(fn_x_GetFileRows(), 64);
    EXPECT_EQ(sPage.find("\"onmouseover"), std::string::npos);
    EXPECT_EQ(sPage.find("<script"), std::string::npos);
    EXPECT_NE(sPage.find("href=\"http://www.example.com/q&quot;onmouseover=&quot;alert(1).html\""), std::string::npos);
    // The 10,000-character URL links to its first 4,096 characters.
    const std::string sLong = "href=\"http://www.example.com/products/aaaa";
    const size_t n = sPage.find(sLong);
    ASSERT_NE(n, std::string::npos);
    // Skips the six characters of href=" so that the distance to the next quote is the length of
    // the link target. The site in front of the path counts towards the 4096.
    const size_t nStart = n + 6;
    EXPECT_EQ(sPage.find('"', nStart) - nStart, 4096u);
}

}  // namespace
