// The top and daily file charts: bar charts whatever the node's type, the
// measures and units of the sort fields (bandwidth in KB or MB), the daily
// bounce rate, and the sort fields they do not serve.
#include <gtest/gtest.h>

#include "report/pages/PageRows.h"
#include "tests/report/ChartPage.h"

using namespace reportfixture;

namespace {

// The node asks for a pie and gets bars. With nItems = 2 the labels stop at the two files with the
// most hits, and the values 4 and 3 stand in the order of the labels.
TEST(FileChart, TopURLChartIsABarOfTheLeadingFiles) {
    CChartPage page;
    const std::string sPath = page.Run(fn_x_GetFileRows(), 63, {.nItems = 2, .eType = emRTPie});
    ASSERT_FALSE(sPath.empty());
    EXPECT_NE(fn_i_XmlLint(sPath), 0);
    const SChartData c = fn_x_ParseChart(kvsatest::ReadFile(sPath));
    EXPECT_EQ(c.sType, "bar");
    EXPECT_FALSE(c.bLegend);
    EXPECT_EQ(c.sUnit, "Hits");
    EXPECT_EQ(c.aLabels, (std::vector<std::string>{"/", "/images/logo.png"}));
    ASSERT_EQ(c.aSeries.size(), 1u);
    EXPECT_EQ(c.aSeries[0].first, "Hits");
    EXPECT_EQ(c.aSeries[0].second, (std::vector<double>{4, 3}));
    // Pages count page views.
    EXPECT_EQ(page.Chart(fn_x_GetFileRows(), 65, {.nItems = 1}).aSeries[0].first, "Pageviews");
}

// The unit follows the largest charted value, so each half of this test sets that value through
// the data its chart reads: m_mapFile for the top chart (63), m_mapDailyFile for the daily one
// (62).
TEST(FileChart, BandwidthIsInKBBelowTenMBAndInMBFromThere) {
    CChartPage page;
    SChartData c = page.Chart(fn_x_GetFileRows(), 63, {.nItems = 1, .eSort = emRSFTBandwidth});
    EXPECT_EQ(c.sUnit, "KB");
    ASSERT_EQ(c.aSeries.size(), 1u);
    EXPECT_EQ(c.aSeries[0].first, "Bandwidth");
    // 20000 bytes / 1024 = 19.53 KB, far below the limit.
    EXPECT_NEAR(c.aSeries[0].second.at(0), 20000.0 / 1024, 1e-3);
    // The daily chart scales by its largest day value.
    c = page.Chart(fn_x_GetFileRows(), 62, {.nItems = 1, .eSort = emRSFTBandwidth});
    EXPECT_EQ(c.sUnit, "KB");
    ASSERT_EQ(c.aSeries.size(), 1u);
    EXPECT_EQ(c.aSeries[0].first, "/");
    EXPECT_NEAR(c.aSeries[0].second.at(0), 15000.0 / 1024, 1e-3);
    // 10485760 is 10 * 1024 * 1024, exactly the limit, so this pins that the limit itself already
    // counts as MB. The file also outranks "/" with its 20000 bytes and becomes the single bar.
    page.period.m_mapFile["/big.zip"].m_i64Bandwidth = 10485760;
    page.period.m_mapFile["/big.zip"].m_i64Hits = 1;
    c = page.Chart(fn_x_GetFileRows(), 63, {.nItems = 1, .eSort = emRSFTBandwidth});
    EXPECT_EQ(c.sUnit, "MB");
    EXPECT_EQ(c.aSeries[0].second, (std::vector<double>{10}));
    // The file has a record for the second day only. The first day is still plotted, as 0, which
    // gives {0, 10}.
    page.period.m_mapDailyFile["/big.zip"][20240305].m_i64Bandwidth = 10485760;
    c = page.Chart(fn_x_GetFileRows(), 62, {.nItems = 1, .eSort = emRSFTBandwidth});
    EXPECT_EQ(c.sUnit, "MB");
    EXPECT_EQ(c.aSeries.at(0).second, (std::vector<double>{0, 10}));
}

TEST(FileChart, DailyBouncePagesShowThePercentOfEachDay) {
    CChartPage page;
    // Both files need a bounce in the period to be ranked at all. The next line raises "/" to 2,
    // which fixes the order of the two series.
    for (const char* p : {"/", "/about.html"}) page.period.m_mapFile[p].m_dwBounces = 1;
    page.period.m_mapFile["/"].m_dwBounces = 2;
    CDailyFileMap& days = page.period.m_mapDailyFile["/"];
    // 1 bounce of 3 entries on this day gives 100 / 3 = 33.33%.
    days[20240304].m_dwEntries = 3;
    days[20240304].m_dwBounces = 1;
    // Without its record the second day keeps its label and its point, and the point must be 0
    // rather than a division by no entries.
    days.erase(20240305);
    const std::string sPath = page.Run(fn_x_GetFileRows(), 206, {.nItems = 5, .eSort = emRSFTBounces});
    ASSERT_FALSE(sPath.empty());
    EXPECT_NE(fn_i_XmlLint(sPath), 0);
    const SChartData c = fn_x_ParseChart(kvsatest::ReadFile(sPath));
    EXPECT_EQ(c.sType, "line");
    EXPECT_TRUE(c.bLegend);
    EXPECT_EQ(c.sUnit, "%");
    EXPECT_EQ(c.aLabels.size(), 2u);
    ASSERT_EQ(c.aSeries.size(), 2u);
    EXPECT_EQ(c.aSeries[0].first, "/");
    ASSERT_EQ(c.aSeries[0].second.size(), 2u);
    EXPECT_NEAR(c.aSeries[0].second[0], 100.0 / 3, 1e-4);
    EXPECT_EQ(c.aSeries[0].second[1], 0.0);
    EXPECT_EQ(c.aSeries[1].first, "/about.html");
    EXPECT_EQ(c.aSeries[1].second, (std::vector<double>{0, 0}));  // no entries on either day
}

TEST(FileChart, TimeTakenInSecondsAndOneDayIsAColumnChart) {
    CChartPage page(emRFLOneRequest);
    // Time is stored in milliseconds and charted in seconds: 2500 becomes 2.5. The period and the
    // day hold separate records, so each chart needs its own value set.
    page.period.m_mapFile["/"].m_i64TimeTaken = 2500;
    page.period.m_mapDailyFile["/"][20240304].m_i64TimeTaken = 2500;
    SChartData c = page.Chart(fn_x_GetFileRows(), 173, {.eSort = emRSFTTimeTaken});
    EXPECT_EQ(c.sUnit, "s");
    EXPECT_EQ(c.aSeries.at(0).first, "Time");
    EXPECT_EQ(c.aSeries[0].second, (std::vector<double>{2.5}));
    // A daily chart with a single day is drawn as a column; with two days, as in the bounce test,
    // it is a line.
    c = page.Chart(fn_x_GetFileRows(), 172, {.eSort = emRSFTTimeTaken});
    EXPECT_EQ(c.sType, "column");
    EXPECT_EQ(c.aLabels.size(), 1u);
    EXPECT_EQ(c.aSeries.at(0).second, (std::vector<double>{2.5}));
}

// The two charts are empty in different ways. The top chart has one series for its measure and
// keeps it without values; the daily chart has one series per file, so it keeps its two day labels
// and no series.
TEST(FileChart, NothingRankedStillWritesTheChart) {
    CChartPage page;  // the default five file kinds: nothing of kind 5
    SChartData c = page.Chart(fn_x_GetFileRows(), 215, {.eSort = emRSFTVisits});
    EXPECT_EQ(c.sType, "bar");
    ASSERT_EQ(c.aSeries.size(), 1u);
    EXPECT_TRUE(c.aSeries[0].second.empty());
    c = page.Chart(fn_x_GetFileRows(), 214, {.eSort = emRSFTVisits});
    EXPECT_EQ(c.aLabels.size(), 2u);
    EXPECT_TRUE(c.aSeries.empty());
}

TEST(FileChart, UnservedSortFieldsWriteNoChart) {
    CChartPage page;
    for (int iID : {63, 62}) {
        for (ERptSortFieldType e : {emRSFTPageviews, emRSFTSearched, emRSFTBounceRate}) {
            // Starts as true so that the false expected below must have been written by the run.
            bool bResult = true;
            EXPECT_EQ(page.Run(fn_x_GetFileRows(), iID, {.eSort = e}, &bResult), "") << iID << " " << e;
            EXPECT_FALSE(bResult);
        }
    }
}

}  // namespace
