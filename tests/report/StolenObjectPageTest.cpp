// "Top Stolen Object": the pair table (149), the bar chart (148) and the
// stolen-object switch of the daily charts.
#include <gtest/gtest.h>

#include "report/FlashChartGenerator.h"
#include "report/pages/FileReferrerPairs.h"
#include "report/pages/PageRows.h"
#include "tests/report/TopGridPage.h"

using namespace reportfixture;

namespace {

// Adds one object and referrer pair at the three levels the page reads: the object's own totals,
// the pair record and the period's sum behind the Total row. Call it once per pair in a period,
// because the whole pair record is added to the sum.
void AddPair(CWebReportData& period, const char* pcszObject, const char* pcszReferrer, int64_t hits, int64_t visits,
             int64_t bandwidth) {
    CFileReferrerStataData& obj = period.m_mapFileReferrer[pcszObject];
    CWebBaseStatData& pair = obj.m_mapReferrer[pcszReferrer];
    // The object's totals build up over its referrers: two referrers with 2 hits each leave the
    // object at 4, the figure the bar chart draws.
    for (CWebBaseStatData* p : {static_cast<CWebBaseStatData*>(&obj), &pair}) {
        p->m_i64Hits += hits;
        p->m_i64Visits += visits;
        p->m_i64Bandwidth += bandwidth;
    }
    period.m_TotalData.m_sumFileReferrer += pair;
}

// Renders report 149 and splits it into cells. Row 0 is the heading, then come the data rows, and
// the last two rows are Subtotal and Total.
CTableCells Table(CBuilderPage& page, int nItems = 50, ERptSortFieldType e = emRSFTHits) {
    return fn_x_ParseTable(page.Render(fn_x_GetStolenObjectRows(), 149, nItems, e));
}

TEST(StolenObjectPage, LinksTheObjectOnTheSiteAboveItsReferrer) {
    CBuilderPage page;
    const CTableCells rows = Table(page);
    // Heading, one pair, Subtotal and Total. The size of 7.81 KB is 8,000 bytes divided by 1,024.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(fn_s_JoinCells(rows[0]), "|Object/Referrer|Hits|Visits|Bandwidth");
    EXPECT_EQ(fn_s_JoinCells(rows[1]),
              "1|<a href=\"http://www.example.com/images/photo.jpg\" target=_blank>/images/photo.jpg</a>&nbsp;<br>\n"
              "&nbsp;<a href=\"http://blog.example.net/post.html\" target=_blank>http://blog.example.net/ "
              "post.html</a>|1|1|7.81&nbsp;KB");
    EXPECT_EQ(fn_s_JoinCells(rows[2]), "|Subtotal|1|N/A|7.81&nbsp;KB");
    EXPECT_EQ(fn_s_JoinCells(rows[3]), "|Total|1|N/A|7.81&nbsp;KB");

    // The hostile twin's outside referrer stays inside its attribute.
    CBuilderPage hostile(emRFLHostile);
    const std::string sPage = hostile.Render(fn_x_GetStolenObjectRows(), 149);
    EXPECT_NE(sPage.find("href=\"http://x.example/&quot;onmouseover=&quot;alert(1)\""), std::string::npos);
    // A raw quote in front of onmouseover would end the href value and turn the rest into an
    // attribute of its own, so it must not occur anywhere on the page.
    EXPECT_EQ(sPage.find("\"onmouseover"), std::string::npos);
}

TEST(StolenObjectPage, OneRowPerReferrerRankedByTheSortFieldOrHits) {
    CBuilderPage page(emRFLImagesOnly);  // no stolen object of its own
    AddPair(page.period, "/img/a.gif", "http://p1.example/", 2, 5, 100);
    AddPair(page.period, "/img/a.gif", "http://p2.example/", 3, 1, 300);
    AddPair(page.period, "/img/a.gif", "http://p3.example/", 2, 2, 200);
    // The referrer of each data row, by its number.
    auto order = [&](ERptSortFieldType e) {
        std::string s;
        for (const auto& row : Table(page, 3, e)) {
            // The searched text is 9 characters long, so n + 9 is the digit after the p. Heading,
            // Subtotal and Total rows do not contain it and add nothing.
            const size_t n = row[1].find(">http://p");
            if (n != std::string::npos) s += row[1][n + 9];
        }
        return s;
    };
    // Visits are 5, 1 and 2 for p1, p2 and p3, and bandwidth is 100, 300 and 200. The two orders
    // differ from each other and from the order by hits, so a sort field that was ignored would be
    // noticed.
    EXPECT_EQ(order(emRSFTVisits), "132");
    EXPECT_EQ(order(emRSFTBandwidth), "231");
    // Page views are not counted per pair: ranked by hits, ties by key.
    EXPECT_EQ(order(emRSFTPageviews), "213");
    const CTableCells rows = Table(page, 2, emRSFTHits);
    // The limit of 2 keeps p2 and p1. Subtotal covers the rows shown, 3 + 2 = 5 hits and 300 + 100
    // = 400 bytes, while Total still counts p3: 7 hits and 600 bytes.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(fn_s_JoinCells(rows[3]), "|Subtotal|5|N/A|400&nbsp;Bytes");
    EXPECT_EQ(fn_s_JoinCells(rows[4]), "|Total|7|N/A|600&nbsp;Bytes");

    // The one-shot form over any file table ranks the same way.
    kvector<CFileReferrerItem> vec;
    fn_v_GetFileReferrerSortedVector(page.period.m_mapFileReferrer, vec, emRSFTPageviews, 1);
    ASSERT_EQ(vec.size(), 3u);
    EXPECT_STREQ(vec[0].m_Payload1->key.c_str(), "http://p2.example/");
}

TEST(StolenObjectPage, WithoutSiteAddressTheObjectLinksToItsPath) {
    CBuilderPage page(emRFLTwoDay, false);
    AddPair(page.period, "/img/b.gif", "javascript:alert(1)", 1, 1, 10);
    AddPair(page.period, "/img/c.gif", "http://x.example/\"onmouseover=\"alert(1)", 2, 1, 10);
    const std::string sPage = page.Render(fn_x_GetStolenObjectRows(), 149);
    const CTableCells rows = fn_x_ParseTable(sPage);
    ASSERT_EQ(rows.size(), 5u);
    // With 2 hits against 1, c.gif takes the first row. The 26 characters compared end just after
    // the link target, which shows that nothing was put in front of the path.
    EXPECT_EQ(rows[1][1].substr(0, 26), "<a href=\"/img/c.gif\" targe");
    EXPECT_NE(rows[1][1].find("href=\"http://x.example/&quot;onmouseover=&quot;alert(1)\""), std::string::npos);
    // A referrer with a script scheme must not become a link target; the cell is printed if it
    // does.
    EXPECT_EQ(rows[2][1].find("href=\"javascript"), std::string::npos) << rows[2][1];
    EXPECT_EQ(sPage.find("\"onmouseover"), std::string::npos);
}

TEST(StolenObjectPage, ChartHasOneBarPerObject) {
    CBuilderPage page;
    // Two referrers of one object must merge into a single bar of 2 + 2 = 4 hits, ahead of the
    // fixture's photo.jpg with 1.
    AddPair(page.period, "/img/a.gif", "http://p1.example/", 2, 1, 100);
    AddPair(page.period, "/img/a.gif", "http://p2.example/", 2, 1, 100);
    auto* pChart = new CFlashChartGenerator;
    pChart->mfn_v_SetReportGenerator(&page.frame);
    page.gen.mfn_v_SetChartGenerator(pChart);
    // The trailing slash is part of the path. The chart's XML file is later read from this same
    // directory.
    page.gen.m_sCurReportPath = page.dir.path() + "/";
    CReportOption rpt("Top Stolen Object", "Top Stolen Object", emRIDTopStolenObjectBar, true);
    rpt.mfn_v_SetItemCount(10);
    rpt.mfn_v_SetSortFieldType(emRSFTHits);
    rpt.mfn_v_SetReportType(emRTPie);  // drawn as bars whatever the node says
    const SReportDispatchRow* pRow = fn_p_FindDispatchRow(fn_x_GetStolenObjectRows(), 148);
    // Stops the test here if the row or its builder is absent, since the call below goes through
    // that pointer.
    ASSERT_TRUE(pRow && pRow->pfnBuilder);
    {
        CKFile file;
        ASSERT_TRUE(file.mfn_b_Open(page.dir.file("page.html"), "wb"));
        EXPECT_TRUE(pRow->pfnBuilder(page.gen, rpt, file, pRow->iArg));
    }
    const std::string sXml = kvsatest::ReadFile(page.dir.file("Top_Stolen_Object.xml"));
    EXPECT_NE(sXml.find("<chart_type>bar</chart_type>"), std::string::npos);
    // Takes everything from the data tag to the end of the file, so that an extra bar or series
    // would also fail the comparison.
    const std::string sData = sXml.substr(sXml.find("<chart_data>"));
    EXPECT_EQ(sData,
              "<chart_data>\n<row>\n<null />\n<string>/img/a.gif</string>\n<string>/images/photo.jpg</string>\n</row>\n"
              "<row>\n<string>Hits</string>\n<number>4.000000</number>\n<number>1.000000</number>\n</row>\n"
              "</chart_data>\n</chart>\n");
}

TEST(StolenObjectPage, TheStolenSwitchNeedsASiteAddress) {
    // Both runs use the same two-day fixture. Without a site address the period holds no stolen
    // objects, and the report's export flag and the generator's own flag must follow suit.
    for (bool bSite : {true, false}) {
        CBuilderPage page(emRFLTwoDay, bSite);
        page.gen.mfn_v_SetDispatchRows(fn_x_GetStolenObjectRows());
        CReportOption rpt("Top Stolen Object", "Top Stolen Object", emRIDTopStolenObjectGrid, true);
        page.gen.mfn_v_RefreshNeedExportReportFlags(rpt, page.period);
        EXPECT_EQ(rpt.mfn_b_IsNeedExport(), bSite);
        EXPECT_EQ(page.gen.m_bHaveStolenObjectData, bSite);
        EXPECT_EQ(page.period.m_mapFileReferrer.IsEmpty(), !bSite);
    }
}

}  // namespace
