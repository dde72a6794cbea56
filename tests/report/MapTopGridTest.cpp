// The top-grid frame over a keyed table, through "Top Browsers" (116) and
// "Top Spiders" (122): ranking by the sort field, the row count, the
// Subtotal and Total rows, and the tables with nothing to show.
#include <gtest/gtest.h>

#include "base/Globals.h"
#include "report/grids/GridRows.h"
#include "tests/report/TopGridPage.h"

using namespace reportfixture;

namespace {

std::vector<std::string> Column(const CTableCells& rows, size_t nCol) {
    std::vector<std::string> v;
    for (size_t r = 1; r < rows.size(); ++r) v.push_back(nCol < rows[r].size() ? rows[r][nCol] : "?");
    return v;
}
using V = std::vector<std::string>;

TEST(MapTopGrid, TopBrowsersPageMatchesTheGoldenFragment) {
    CBuilderPage page;
    bool bResult = false;
    const std::string sPage = page.Render(fn_x_GetTopGridRows(), 116, 50, emRSFTHits, &bResult);
    EXPECT_TRUE(bResult);
    EXPECT_EQ(sPage, kvsatest::ReadFile(kvsatest::DataPath("report/top_browsers.html")));
}

TEST(MapTopGrid, SortFieldChoosesTheMeasureAndTiesGoByKey) {
    const struct {
        ERptSortFieldType eSort;
        V order;
    } cases[] = {
        {emRSFTHits, {"Firefox", "Opera", "Safari"}},  // 6, 4, 3 hits
        {emRSFTVisits, {"Firefox", "Opera", "Safari"}},  // 2 visits each: by key
        {emRSFTBandwidth, {"Safari", "Firefox", "Opera"}},  // 22000, 18300, 10300
        {emRSFTPageviews, {"Firefox", "Opera", "Safari"}},  // 4, 3, 1
        {emRSFTLastAccessTime, {"Firefox", "Opera", "Safari"}},  // any other field: visits
    };
    CBuilderPage page;
    fn_v_AddEntry(page.period.m_mapBrowser, "Aardvark", 2, 0, 50000, 0);  // hits, no visits
    for (const auto& c : cases) {
        const CTableCells rows = fn_x_ParseTable(page.Render(fn_x_GetTopGridRows(), 116, 50, c.eSort));
        V order = Column(rows, 1);
        order.resize(order.size() - 2);  // Subtotal, Total
        V expected = c.order;
        // Ranked by hits or bandwidth the entry without visits is shown.
        if (c.eSort == emRSFTHits) expected.insert(expected.begin() + 3, "Aardvark");
        if (c.eSort == emRSFTBandwidth) expected.insert(expected.begin(), "Aardvark");
        EXPECT_EQ(order, expected) << c.eSort;
        EXPECT_EQ(Column(rows, 0).front(), "1");
    }
}

TEST(MapTopGrid, ItemCountLimitsTheRowsNotTheTotal) {
    CBuilderPage page;
    CTableCells rows = fn_x_ParseTable(page.Render(fn_x_GetTopGridRows(), 116, 2));
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(Column(rows, 0), (V{"1", "2", "", ""}));
    EXPECT_EQ(Column(rows, 1), (V{"Firefox", "Opera", "Subtotal", "Total"}));
    EXPECT_EQ(Column(rows, 2), (V{"6", "4", "10", "16"}));
    EXPECT_EQ(rows[4][3], "100.00%");

    rows = fn_x_ParseTable(page.Render(fn_x_GetTopGridRows(), 116, 1000));
    EXPECT_EQ(rows.size(), 6u);  // head, 3 browsers, Subtotal, Total
}

TEST(MapTopGrid, NothingToShowWritesNothingAndSaysZeroItemsInDebugMode) {
    CBuilderPage page;
    CBuilderPage images(emRFLImagesOnly);  // no spider
    fn_v_AddEntry(images.period.m_mapSpider, "Idle Bot", 0, 0, 0, 0);  // an entry without hits
    const struct {
        CBuilderPage* pPage;
        int iReportID;
        int nItems;
        ERptSortFieldType eSort;
    } cases[] = {
        {&images, 122, 50, emRSFTHits},  // no spider with hits
        {&page, 116, 0, emRSFTHits},  // item count 0
        {&page, 116, -3, emRSFTHits},  // item count below 0
        {&images, 116, 50, emRSFTPageviews},  // images only: no page views
    };
    for (const auto& c : cases) {
        for (bool bDebug : {false, true}) {
            kvsatest::ScopedValue<bool> debug(g_bDebugMode, bDebug);
            kvsatest::ScopedValue<bool> quiet(g_bQuiteMode, false);
            bool bResult = false;
            std::string sPage;
            const std::string sOut = kvsatest::CaptureStdout(
                [&] { sPage = c.pPage->Render(fn_x_GetTopGridRows(), c.iReportID, c.nItems, c.eSort, &bResult); });
            EXPECT_TRUE(bResult);
            EXPECT_EQ(sPage, "") << c.iReportID << " " << c.nItems;
            EXPECT_EQ(
                sOut.find("ReportGenerator(") != std::string::npos && sOut.find("zero items") != std::string::npos,
                bDebug)
                << sOut;
        }
    }
}

TEST(MapTopGrid, SubtotalAddsTheShownRowsTotalComesFromThePeriod) {
    CBuilderPage page;
    fn_v_AddEntry(page.period.m_mapBrowser, "Zeta", 1, 1, 1, 1);  // not in the period totals
    const CTableCells rows = fn_x_ParseTable(page.Render(fn_x_GetTopGridRows(), 116, 3));
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[4][1], "Subtotal");
    EXPECT_EQ(rows[4][2], "13");  // 6 + 4 + 3; Zeta is not shown
    EXPECT_EQ(rows[4][5], "8");  // page views 4 + 3 + 1
    EXPECT_EQ(rows[5][2], "16");  // the period's hits, not the table's
    EXPECT_EQ(rows[5][4], "8");
}

}  // namespace
