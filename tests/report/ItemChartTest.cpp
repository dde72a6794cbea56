// Top-N and daily charts over the keyed tables and vectors of a period:
// ranking and values, labels and series names by report, the period's days,
// item limits, and well-formed, escaped chart files.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

#include "base/Format.h"
#include "report/grids/GridRows.h"
#include "store/LogDataManager.h"
#include "tests/report/ChartPage.h"

using namespace reportfixture;

namespace {

using CValues = std::vector<double>;

// Keeps the drawing order and any repeated names, so a test can check ranking and naming together.
// Two series called "Google" come back as two entries.
std::vector<std::string> Names(const SChartData& c) {
    std::vector<std::string> v;
    for (const auto& s : c.aSeries) v.push_back(s.first);
    return v;
}

// The date label of a day of 2024.
std::string Label(int iMonth, int iDay) { return fn_s_FormatDate(CKTime(2024, iMonth, iDay, 0, 0, 0, 0), 0); }

// The arguments run hits, visits, bandwidth, page views, and the last two may be left out as 0.
// Counts(20, 0, 700) is 20 hits, no visits and 700 bytes.
CWebBaseStatData Counts(int64_t hits, int64_t visits, int64_t bandwidth = 0, int64_t pageviews = 0) {
    CWebBaseStatData r;
    r.m_i64Hits = hits;
    r.m_i64Visits = visits;
    r.m_i64Bandwidth = bandwidth;
    r.m_i64PageViews = pageviews;
    return r;
}

// Sizes of every day map of a keyed daily table, by key.
std::map<std::string, size_t> DaySizes(CKeyedDailyMap& table) {
    // Copies of the sizes, taken before and after a chart is drawn, show whether drawing added a
    // day to some key, or a whole new key, to the table.
    std::map<std::string, size_t> m;
    for (auto& a : table) m[a.key.c_str()] = a.value.size();
    return m;
}

// One report is drawn three times. The first call leaves type and sort field to the report, and
// the later ones override them. The sort field decides the ranking and also which count is
// plotted, so the unit and series name change with it.
TEST(ItemChart, TopBrowsersRankByTheSortFieldWithTheNodesChartType) {
    CChartPage page;
    SChartData c = page.Chart(fn_x_GetTopChartRows(), emRIDTopBrowsersPie);
    EXPECT_EQ(c.sType, "3d pie");
    EXPECT_TRUE(c.bLegend);  // a pie always shows it
    EXPECT_EQ(c.sUnit, "Hits");
    ASSERT_EQ(c.aSeries.size(), 1u);
    EXPECT_EQ(c.aSeries[0].first, "Hits");
    // The period's hits per browser, largest first. The daily chart of the same table splits these
    // sums by day: 4+2, 3+1 and 1+2.
    EXPECT_EQ(c.aSeries[0].second, (CValues{6, 4, 3}));
    EXPECT_EQ(c.aLabels.size(), 3u);

    c = page.Chart(fn_x_GetTopChartRows(), emRIDTopBrowsersPie, {.eSort = emRSFTBandwidth, .eType = emRTHorzBar});
    EXPECT_EQ(c.sType, "bar");
    EXPECT_FALSE(c.bLegend);
    EXPECT_EQ(c.sUnit, "");  // raw bytes, no unit
    EXPECT_EQ(c.aSeries[0].first, "Bandwidth");
    EXPECT_EQ(c.aSeries[0].second, (CValues{22000, 18300, 10300}));

    // A field other than 0 to 3 plots visits (all 2: ties by key); a grid
    // type draws a line chart.
    c = page.Chart(fn_x_GetTopChartRows(), emRIDTopBrowsersPie,
                   {.nItems = 2, .eSort = emRSFTStayLength, .eType = emRTGrid});
    EXPECT_EQ(c.sType, "line");
    EXPECT_EQ(c.aSeries[0].first, "Visits");
    // Two of the three browsers remain because of nItems. Their visits are equal, so only the key
    // can order them, and the next check expects the smaller label first.
    EXPECT_EQ(c.aSeries[0].second, (CValues{2, 2}));
    EXPECT_LT(c.aLabels[0], c.aLabels[1]);
}

// The same status code is labelled in two ways: the error reports add the reason text, as in "404
// Not Found", and the status code reports show the bare number. Both sort fields must give
// identical charts.
TEST(ItemChart, StatusCodeChartsLabelByReportAndRankByHits) {
    CChartPage page;
    // Status records count hits only: a visits sort field still plots hits.
    for (ERptSortFieldType eSort : {emRSFTHits, emRSFTVisits}) {
        SChartData c = page.Chart(fn_x_GetTopChartRows(), emRIDTopErrorsPie, {.eSort = eSort});
        EXPECT_EQ(c.aLabels, (std::vector<std::string>{"404 Not Found"}));
        EXPECT_EQ(c.aSeries[0].second, (CValues{2}));
        c = page.Chart(fn_x_GetTopChartRows(), emRIDTopStatusCodes217, {.eSort = eSort});
        EXPECT_EQ(c.aLabels, (std::vector<std::string>{"404"}));
        c = page.Chart(fn_x_GetDailyItemChartRows(), emRIDDailyErrors, {.eSort = eSort});
        ASSERT_EQ(c.aSeries.size(), 1u);
        EXPECT_EQ(c.aSeries[0].first, "404 Not Found");
        // The two errors fall on the first day. The second day still gets a point, with value 0,
        // so that the values stay in step with the date labels.
        EXPECT_EQ(c.aSeries[0].second, (CValues{2, 0}));
        EXPECT_EQ(Names(page.Chart(fn_x_GetDailyItemChartRows(), emRIDDailyStatusCodes, {.eSort = eSort})),
                  (std::vector<std::string>{"404"}));
    }
}

TEST(ItemChart, EmptyKeysOfTopChartsAreUnknownOnlyWhereTheReportSaysSo) {
    CChartPage page;
    // The domain table of the fixture holds "" (the client without a domain).
    SChartData c = page.Chart(fn_x_GetTopChartRows(), emRIDTopDomainNamesBar);
    EXPECT_EQ(c.aLabels, (std::vector<std::string>{"example.co.uk", "Unknown", "example.com"}));
    // With 100 hits the empty key ranks first, so a chart of one item shows it alone. It is added
    // to the period's table only. The daily chart below names it too, which shows that daily
    // charts choose their items by the period's totals and not by the daily table.
    fn_v_AddEntry(page.period.m_mapDirectory, "", 100, 1);
    c = page.Chart(fn_x_GetTopChartRows(), emRIDTopDirectoryAccessBar, {.nItems = 1});
    EXPECT_EQ(c.aLabels, (std::vector<std::string>{""}));
    c = page.Chart(fn_x_GetDailyItemChartRows(), emRIDDailyDirectoryAccess, {.nItems = 1});
    EXPECT_EQ(Names(c), (std::vector<std::string>{""}));
}

// Series follow the ranking of the period's table, and their points come from the daily table. A
// browser that is in the first but not in the second must give zeros, and looking it up must leave
// the daily table as it was.
TEST(ItemChart, DailyBrowsersHaveOneSeriesPerTopBrowserAndReadDaysWithoutInserting) {
    CChartPage page;
    // One hit ranks below the 6, 4 and 3 of the other browsers, so this entry becomes the fourth
    // and last series.
    fn_v_AddEntry(page.period.m_mapBrowser, "NoDays", 1, 1);  // no daily data at all
    const auto before = DaySizes(page.period.m_mapDailyBrowser);
    const SChartData c = page.Chart(fn_x_GetDailyItemChartRows(), emRIDDailyBrowsers);
    EXPECT_EQ(c.sType, "line");
    EXPECT_TRUE(c.bLegend);
    EXPECT_EQ(c.sUnit, "Hits");
    EXPECT_EQ(c.aLabels, (std::vector<std::string>{Label(3, 4), Label(3, 5)}));
    ASSERT_EQ(c.aSeries.size(), 4u);
    EXPECT_EQ(c.aSeries[0].second, (CValues{4, 2}));
    EXPECT_EQ(c.aSeries[1].second, (CValues{3, 1}));
    EXPECT_EQ(c.aSeries[2].second, (CValues{1, 2}));
    EXPECT_EQ(c.aSeries[3].first, "NoDays");
    EXPECT_EQ(c.aSeries[3].second, (CValues{0, 0}));
    // Comparing the whole map catches both a new "NoDays" key and a day added under a browser that
    // was already there.
    EXPECT_EQ(DaySizes(page.period.m_mapDailyBrowser), before);
}

// The axis counts calendar days touched, not spans of 24 hours. The first case lasts two days and
// 20 minutes, yet it touches four dates and crosses a month end. The second lasts 20 minutes
// around midnight and has two dates. A single date is drawn as columns, since a line needs two
// points.
TEST(ItemChart, DailyAxisRunsOverEveryCalendarDayOfThePeriod) {
    const struct {
        CKTime tmFirst, tmLast;
        std::vector<std::string> aLabels;
        const char* pcszType;
    } cases[] = {
        {CKTime(2024, 3, 30, 23, 50, 0, 0),
         CKTime(2024, 4, 2, 0, 10, 0, 0),
         {Label(3, 30), Label(3, 31), Label(4, 1), Label(4, 2)},
         "line"},
        {CKTime(2024, 3, 30, 23, 50, 0, 0), CKTime(2024, 3, 31, 0, 10, 0, 0), {Label(3, 30), Label(3, 31)}, "line"},
        {CKTime(2024, 3, 30, 8, 0, 0, 0), CKTime(2024, 3, 30, 9, 0, 0, 0), {Label(3, 30)}, "column"},
    };
    for (const auto& k : cases) {
        CChartPage page;
        page.period.m_tmFirst = k.tmFirst;
        page.period.m_tmLast = k.tmLast;
        page.period.m_mapDailyBrowser.RemoveAll();
        // Days are keyed as the number year, month, day. In the third case this day lies after the
        // period's end, so it must not add a point to the axis.
        page.period.m_mapDailyBrowser["Firefox"][20240331] = Counts(7, 1);
        // One report reads a keyed table and the other a vector by position. Both must build the
        // same axis.
        for (int iID : {emRIDDailyBrowsers, emRIDDailyFileTypeAccess}) {
            const SChartData c = page.Chart(fn_x_GetDailyItemChartRows(), iID);
            EXPECT_EQ(c.aLabels, k.aLabels) << iID;
            EXPECT_EQ(c.sType, k.pcszType) << iID;
            // Values are matched to labels by position, so a series that is shorter or longer than
            // the axis would put counts on the wrong date.
            for (const auto& s : c.aSeries) EXPECT_EQ(s.second.size(), k.aLabels.size()) << iID;
        }
    }
}

// Regions and file types are stored in vectors, where the index is the identity and the name comes
// from a separate table. The test covers ties, the last named position, a position beyond the
// names, and position 0 of the file types.
TEST(ItemChart, VectorChartsNameEntriesByPosition) {
    CChartPage page;
    kvector<CRegionData>& regions = page.period.m_vecRegion;
    regions[emCIDUnitedKingdom].m_i64Visits = 5;
    regions[225].m_i64Visits = 5;  // a tie with the United Kingdom: lower position first
    regions[44].m_i64Visits = 3;
    regions[emCIDAsiaPacific].m_i64Visits = 9;  // the last country position
    regions.resize(kCountryCount + 1);  // a position past the table: no name, an empty point
    regions[kCountryCount].m_i64Visits = 7;
    SChartData c =
        page.Chart(fn_x_GetTopChartRows(), emRIDMostActiveCountriesPie, {.nItems = 10, .eSort = emRSFTVisits});
    EXPECT_TRUE(c.bLegend);
    EXPECT_EQ(c.sUnit, "Visits");
    EXPECT_EQ(c.aLabels, (std::vector<std::string>{"Asia/Pacific Region", "", g_apcszCountryName[emCIDUnitedKingdom],
                                                   g_apcszCountryName[225], g_apcszCountryName[44]}));
    // The position past the table still takes its place in the ranking: by visits the order is 9,
    // 7, 5, 5, 3. Its 7 is then drawn as 0 under an empty label, while the other entries keep
    // their values.
    EXPECT_EQ(c.aSeries[0].second, (CValues{9, 0, 5, 5, 3}));
    page.period.m_vecDailyRegion[225][20240305] = Counts(0, 5);
    std::vector<size_t> aDaysBefore;
    for (const CDailyBaseMap& m : page.period.m_vecDailyRegion) aDaysBefore.push_back(m.size());
    // The daily chart treats the unnamed position differently. It gets no series at all, so four
    // names remain of the five points above.
    c = page.Chart(fn_x_GetDailyItemChartRows(), emRIDDailyVisitorCountries, {.eSort = emRSFTVisits});
    EXPECT_EQ(Names(c), (std::vector<std::string>{"Asia/Pacific Region", g_apcszCountryName[emCIDUnitedKingdom],
                                                  g_apcszCountryName[225], g_apcszCountryName[44]}));
    // Index 2 is position 225, which comes after the Asia/Pacific entry and the United Kingdom.
    // Its 5 visits were stored under 5 March, the second label, so the first day reads 0.
    EXPECT_EQ(c.aSeries[2].second, (CValues{0, 5}));
    std::vector<size_t> aDaysAfter;  // looked up, not inserted
    for (const CDailyBaseMap& m : page.period.m_vecDailyRegion) aDaysAfter.push_back(m.size());
    EXPECT_EQ(aDaysAfter, aDaysBefore);

    // File types: position 0 counts the requests of no listed group.
    page.period.m_vecFileType[0] = Counts(20, 0, 700);
    c = page.Chart(fn_x_GetTopChartRows(), emRIDTopFileTypeAccessPie);
    EXPECT_EQ(c.aLabels, (std::vector<std::string>{"Unknown File Type", "Page Files", "Image Files"}));
    // By hits the unlisted group leads with 20, ahead of 11 and 5. By bandwidth, in the daily
    // chart below, its 700 bytes put it last.
    EXPECT_EQ(c.aSeries[0].second, (CValues{20, 11, 5}));
    c = page.Chart(fn_x_GetDailyItemChartRows(), emRIDDailyFileTypeAccess, {.eSort = emRSFTBandwidth});
    EXPECT_EQ(c.sUnit, "");
    EXPECT_EQ(Names(c), (std::vector<std::string>{"Page Files", "Image Files", "Unknown File Type"}));
    EXPECT_EQ(c.aSeries[0].second, (CValues{22600, 18000}));
}

// Engines are told apart by their position in the options, not by their name. A chart that grouped
// by name would merge the two into one series of 4 hits.
TEST(ItemChart, SearchEnginesOfOneNameKeepTheirOwnSeries) {
    auto& engines = g_pDataManager->mfn_x_GetWebLogOption().m_vecSearchEngine;
    ASSERT_GE(engines.size(), 2u);
    CChartPage page;
    size_t nGoogle = 0;
    while (engines[nGoogle].m_strName != "Google") ++nGoogle;
    // Picks some position other than Google's: 1 when Google is first, otherwise 0. The size check
    // above makes sure that position 1 exists.
    const size_t nOther = nGoogle == 0 ? 1 : 0;
    kvsatest::ScopedValue<std::string> same(engines[nOther].m_strName, "Google");
    // A fresh record drops whatever the period had counted for this engine, so the 3 hits set next
    // are its whole total and rank it above Google's 1.
    page.period.m_vecSearchEngine[nOther] = CSearchEngineStatData();
    page.period.m_vecSearchEngine[nOther].m_i64Hits = 3;
    // The daily table is separate from the period's vector and has to be filled as well, or the
    // new engine's series would be flat at 0.
    page.period.m_vecDailySearchEngine[nOther][20240304] = Counts(3, 1);

    const SChartData c = page.Chart(fn_x_GetDailyItemChartRows(), emRIDDailySearchEngines);
    ASSERT_EQ(c.aSeries.size(), 2u);
    EXPECT_EQ(Names(c), (std::vector<std::string>{"Google", "Google"}));
    EXPECT_EQ(c.aSeries[0].second, (CValues{3, 0}));
    EXPECT_EQ(c.aSeries[1].second, (CValues{1, 0}));
    // The top chart keeps two points for the shared name too, in the same order as the daily
    // series.
    EXPECT_EQ(page.Chart(fn_x_GetTopChartRows(), emRIDTopSearchEnginesBar).aSeries[0].second, (CValues{3, 1}));
}

TEST(ItemChart, TrackedFileChartsStopAtTheTrackFileLimit) {
    CChartPage page;
    // Three files with equal hits, one more than the larger limit below. The tie is settled by
    // key, so "/a.zip" comes first.
    for (const char* k : {"/a.zip", "/b.zip", "/c.zip"}) {
        page.period.m_mapTrackedFile[k].m_i64Hits = 4;
        page.period.m_mapDailyTrackedFile[k][20240304] = Counts(4, 0);
    }
    int& iLimit = g_pDataManager->mfn_x_GetWebLogOption().m_AnalyzeOption.m_iTrackFileLimit;
    // The limit of 2 cuts the three files to two. The limit of -1 must show none, not all of them.
    for (int nLimit : {2, -1}) {
        kvsatest::ScopedValue<int> limit(iLimit, nLimit);
        // The negative limit is raised to 0 before the cast, because -1 as a size_t would be the
        // largest possible value.
        const size_t nShown = static_cast<size_t>(std::max(nLimit, 0));
        SChartData c = page.Chart(fn_x_GetTopChartRows(), emRIDTopTrackedFilesAccessBar);
        EXPECT_EQ(c.aLabels.size(), nShown);
        // With the limit of -1 there is no first label to look at.
        if (nShown) {
            EXPECT_EQ(c.aLabels[0], "/a.zip");
        }
        c = page.Chart(fn_x_GetDailyItemChartRows(), emRIDDailyTrackedFilesAccess);
        EXPECT_EQ(c.aSeries.size(), nShown);
    }
}

// An item count below 1 shows nothing: the top chart keeps its series, the
// daily chart its date labels.
TEST(ItemChart, NoItemsWritesAnEmptyChart) {
    // Zero and a negative count must behave alike. Each loop below takes one report over a keyed
    // table and one over a vector, as the two kinds pick their items separately.
    for (int nItems : {0, -5}) {
        CChartPage page;
        for (int iID : {emRIDTopBrowsersPie, emRIDMostActiveCountriesPie}) {
            bool bResult = false;
            // Run is used here, not Chart, because the test also needs the path and the result
            // flag: a chart without items still counts as a success and still writes its file.
            const std::string sPath = page.Run(fn_x_GetTopChartRows(), iID, {.nItems = nItems}, &bResult);
            ASSERT_FALSE(sPath.empty()) << iID;
            EXPECT_TRUE(bResult);
            const SChartData c = fn_x_ParseChart(kvsatest::ReadFile(sPath));
            EXPECT_TRUE(c.aLabels.empty());
            ASSERT_EQ(c.aSeries.size(), 1u);
            EXPECT_TRUE(c.aSeries[0].second.empty());
        }
        for (int iID : {emRIDDailyBrowsers, emRIDDailySearchEngines}) {
            const SChartData c = page.Chart(fn_x_GetDailyItemChartRows(), iID, {.nItems = nItems});
            // The labels come from the period's two days and not from the items, so they remain
            // when no series is drawn.
            EXPECT_EQ(c.aLabels.size(), 2u) << iID;
            EXPECT_TRUE(c.aSeries.empty()) << iID;
            EXPECT_TRUE(c.bLegend);
        }
    }
}

// Every chart of every row over the plain and the hostile period is
// well-formed XML with finite values, under its own file name.
TEST(ItemChart, EveryChartIsWellFormedAndEscapesLogTexts) {
    for (EReportFixtureLog e : {emRFLTwoDay, emRFLHostile}) {
        CChartPage page(e);
        // Keys with markup characters go into two more tables. They carry visits because the
        // charts below are sorted by visits.
        page.period.m_mapDept["<b>&dept"].m_i64Visits = 1;
        page.period.m_mapTrackedFile["/t&<x>.zip"].m_i64Visits = 1;
        // Lives for one period and spans both row tables, so a top chart and a daily chart that
        // share a file name are caught as well.
        std::set<std::string> files;
        for (CReportDispatchRows rows : {fn_x_GetTopChartRows(), fn_x_GetDailyItemChartRows()}) {
            for (const SReportDispatchRow& row : rows) {
                const std::string sPath = page.Run(rows, row.iReportID, {.eSort = emRSFTVisits});
                ASSERT_FALSE(sPath.empty()) << row.iReportID;
                // The insert reports false when the path is already there, which would mean that
                // one chart had overwritten another.
                EXPECT_TRUE(files.insert(sPath).second) << sPath;
                const std::string sXml = kvsatest::ReadFile(sPath);
                // A share or value with a zero base could print as nan or inf. That is still
                // well-formed XML, so the lint below would not notice it.
                EXPECT_FALSE(std::regex_search(sXml, std::regex("<number>[^<]*(nan|inf)"))) << sPath;
                EXPECT_EQ(sXml.find("<script"), std::string::npos) << sPath;
                const int iLint = fn_i_XmlLint(sPath);
                // A negative result means the tool could not be run, and 1 means the file is
                // well-formed. The skip leaves the whole test, including the checks after the
                // loops.
                if (iLint < 0) GTEST_SKIP() << "xmllint is not installed";
                EXPECT_EQ(iLint, 1) << sPath;
            }
        }
        // Only the hostile log holds the script phrase looked for below.
        if (e != emRFLHostile) continue;
        // The phrase must still be readable in the chart, with its brackets and ampersand as
        // entities. Dropping the text would pass the "<script" check above but fail here.
        const std::string sXml = kvsatest::ReadFile(page.Run(fn_x_GetTopChartRows(), emRIDTopSearchPhrasesBar));
        EXPECT_NE(sXml.find("<string>&lt;script&gt;alert(1)&lt;/script&gt; &amp; more</string>"), std::string::npos)
            << sXml;
        EXPECT_TRUE(files.count(page.dir.file("Top_Search_Phrases.xml")));
        EXPECT_TRUE(files.count(page.dir.file("Daily_Search_Engines.xml")));
    }
}

}  // namespace
