// The report fixture: its log files match the requests it counts, and the
// period it fills holds the figures the builder tests rely on.
#include <gtest/gtest.h>

#include "tests/report/ReportFixture.h"
#include "tests/testutil/TestUtil.h"

using namespace reportfixture;

namespace {

// Compares each stored log with the text rendered from the request tables, so a changed request
// needs its file changed too.
TEST(ReportFixture, LogFilesMatchTheCountedRequests) {
    for (EReportFixtureLog e : {emRFLTwoDay, emRFLHostile, emRFLImagesOnly, emRFLOneRequest}) {
        const std::string sName = std::string("report/") + fn_pcsz_GetLogFileName(e);
        EXPECT_EQ(kvsatest::ReadFile(kvsatest::DataPath(sName)), fn_s_RenderCombinedLog(e)) << sName;
    }
}

TEST(ReportFixture, TwoDayPeriodHasTheKnownTotals) {
    SFixtureSetup setup;
    CWebReportData period;
    fn_v_FillPeriod(period, setup, emRFLTwoDay);
    const CWebDailyStatData& t = period.m_TotalData;
    EXPECT_EQ(t.m_i64Hits, 16);
    // Four clients come on both days with one visit each: 4 x 2 = 8.
    EXPECT_EQ(t.m_i64Visits, 8);
    EXPECT_EQ(t.m_i64PageViews, 11);
    EXPECT_EQ(t.m_i64ServerBytes, 62600);
    EXPECT_EQ(t.m_i64HTTPErrors, 2);
    EXPECT_EQ(period.m_mapDayData.size(), 2u);

    // Derived by the program's agent lists and the statistics code.
    struct SRow {
        const CBaseStatMap* pMap;
        const char* pcszKey;
        int64_t hits, visits, bandwidth, pageviews;
    };
    // The rows tell the counting rules apart: "/" has 7 hits but 5 visits because a directory
    // counts once per visit, and "Example Telecom" sums two clients: 6 + 3 hits, 18,300 + 22,000
    // bytes.
    const SRow rows[] = {
        {&period.m_mapBrowser, "Firefox", 6, 2, 18300, 4},
        {&period.m_mapBrowser, "Opera", 4, 2, 10300, 3},
        {&period.m_mapBrowser, "Safari", 3, 2, 22000, 1},
        {&period.m_mapOS, "Windows XP", 6, 2, 18300, 4},
        {&period.m_mapSpider, "Google Spider", 3, 2, 12000, 3},
        {&period.m_mapDirectory, "/", 7, 5, 26300, 0},
        {&period.m_mapFileExt, "html", 7, 0, 20600, 0},
        {&period.m_mapSearchKeyword, "blue", 3, 1, 7300, 2},
        {&period.m_mapDomain, "", 4, 2, 10300, 3},
        {&period.m_mapTopDomain, "co.uk", 6, 2, 18300, 4},
        {&period.m_mapISP, "Example Telecom", 9, 4, 40300, 5},
    };
    for (const SRow& r : rows) {
        // Lookup is called on a non-const map; the cast is legal because period itself is not
        // const.
        CBaseStatMap& map = const_cast<CBaseStatMap&>(*r.pMap);
        CWebBaseStatData* p = nullptr;
        // ASSERT ends the test on a missing key, before p is used.
        ASSERT_TRUE(map.Lookup(r.pcszKey, p)) << r.pcszKey;
        EXPECT_EQ(p->m_i64Hits, r.hits) << r.pcszKey;
        EXPECT_EQ(p->m_i64Visits, r.visits) << r.pcszKey;
        EXPECT_EQ(p->m_i64Bandwidth, r.bandwidth) << r.pcszKey;
        EXPECT_EQ(p->m_i64PageViews, r.pageviews) << r.pcszKey;
    }
    EXPECT_EQ(period.m_mapBrowser.GetCount(), 3u);
    EXPECT_EQ(t.m_sumSpider.m_i64Hits, 3);
    // The words "blue" and "widgets" get one visit each.
    EXPECT_EQ(t.m_sumSearchKeyword.m_i64Visits, 2);
}

}  // namespace
