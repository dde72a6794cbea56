// The pages of one tracked file (138-142, 159-163) and "Top Tracked Files
// Access" (136).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <regex>

#include "base/KFile.h"
#include "config/WebLogOption.h"
#include "report/grids/GridRows.h"
#include "report/pages/PageRows.h"
#include "store/LogDataManager.h"
#include "tests/report/ChartPage.h"
#include "tests/report/ReportRunFixture.h"

using namespace reportfixture;

namespace {

// Creates the entry or overwrites its three counters, then refreshes the tracked file array,
// because Render looks up the file's position in that array and not in the map. The returned
// reference lets a test add referrers, query strings or parameters to the same entry.
CTrackedFilesStatData& Track(CWebReportData& period, const std::string& sKey, int64_t h, int64_t v, int64_t b = 0) {
    CTrackedFilesStatData& t = period.m_mapTrackedFile[sKey.c_str()];
    t.m_i64Hits = h;
    t.m_i64Visits = v;
    t.m_i64Bandwidth = b;
    period.mfn_v_RefreshTrackedFileArray();
    return t;
}

// Walks one child down per page and adds n to the last node only, so a node's hits count the
// visits that ended there. {"/a", "/file", "/b"} with 2 adds 2 at /b and leaves /a and /file as
// they were.
void AddPath(CWebVisitPathItem& root, std::initializer_list<const char*> pages, unsigned int n) {
    CWebVisitPathItem* p = &root;
    for (const char* pcszPage : pages) p = p->mfn_p_GetChild(pcszPage);
    p->m_dwHits += n;
}

// A period with tracked files and a helper that runs one per-file report.
class TrackedFilePage : public ::testing::Test {
protected:
    // Empties the tracked files and the path tree of the fixture period, so the row counts in the
    // tests come from their own entries alone.
    TrackedFilePage() {
        page.period.m_mapTrackedFile.RemoveAll();
        page.period.m_PathTree.mfn_v_Reset();
        Links() = true;
    }
    // The link option lives in the global data manager and outlasts the test, so a test that turns
    // it off must not leave it off for the next one. It is set to true, not to the value found
    // before.
    ~TrackedFilePage() override { Links() = true; }
    static bool& Links() { return g_pDataManager->mfn_x_GetWebLogOption().m_ReportExportOption.m_bDisplayFileAsLink; }

    // The page text of report iID for the tracked file named sKey.
    std::string Render(int iID, const std::string& sKey, int nItems = 50, ERptSortFieldType eSort = emRSFTHits) {
        // Stays -1 when the name is not in the array; the expectation below then fails, but the
        // builder still runs with that position.
        int iFile = -1;
        const auto& vec = page.period.m_vecTrackedFile;
        for (size_t i = 0; i < vec.size(); ++i)
            if (vec[i].m_strFileName == sKey) iFile = static_cast<int>(i);
        EXPECT_GE(iFile, 0) << sKey;
        return RenderAt(iID, iFile, sKey, nItems, eSort);
    }
    // Passes iFile to the builder unchecked, so a test can ask for a position outside the array.
    // The report is kept in the member rpt, which lets the caller ask for the chart file name
    // afterwards; the next call replaces it.
    std::string RenderAt(int iID, int iFile, const std::string& sKey, int nItems = 50,
                         ERptSortFieldType eSort = emRSFTHits) {
        const SReportDispatchRow* pRow = fn_p_FindDispatchRow(fn_x_GetTrackedFileRows(), iID);
        EXPECT_TRUE(pRow && pRow->pfnBuilder) << iID;
        if (!pRow || !pRow->pfnBuilder) return {};
        const EReportID eID = static_cast<EReportID>(iID);
        const std::string sName = CReportOption::mfn_s_GetReportIDEngName(eID);
        rpt = CReportOption(sName, sName, eID, true);
        rpt.mfn_v_SetItemCount(nItems);
        rpt.mfn_v_SetSortFieldType(eSort);
        rpt.mfn_v_SetTrackedFileName(sKey.c_str());
        const std::string sPath = page.dir.file("page.html");
        {
            // The file object must be gone before the page is read back, hence the block of its
            // own.
            CKFile file;
            EXPECT_TRUE(file.mfn_b_Open(sPath, "wb"));
            EXPECT_TRUE(pRow->pfnBuilder(page.gen, rpt, file, iFile));
        }
        return kvsatest::ReadFile(sPath);
    }
    CTableCells Table(int iID, const std::string& sKey, int nItems = 50, ERptSortFieldType eSort = emRSFTHits) {
        // The raw page stays in html after parsing, for checks on text that the table parser
        // drops.
        html = Render(iID, sKey, nItems, eSort);
        return fn_x_ParseTable(html);
    }
    // Label -> value of the two-column table of 138.
    std::map<std::string, std::string> General(const std::string& sKey) {
        html = Render(138, sKey);
        // Takes a label cell and the right-aligned value cell after it. Padding outside the label
        // is dropped, while a "&nbsp;" inside it remains, so the keys read like "% of Total
        // &nbsp;Visits".
        static const std::regex re(
            "<td width=\"100%\">&nbsp;([^<]*)&nbsp;</td>\n<td width=\"0%\" nowrap><p "
            "align=\"right\">&nbsp;([^<]*)&nbsp;</p></td>");
        std::map<std::string, std::string> m;
        for (std::sregex_iterator it(html.begin(), html.end(), re), end; it != end; ++it) m[(*it)[1]] = (*it)[2];
        return m;
    }

    CChartPage page;
    CReportOption rpt;
    std::string html;
};

TEST_F(TrackedFilePage, GeneralStatisticsCountsStartedDaysAndNeverDividesByZero) {
    Track(page.period, "/f.zip", 12, 4, 3000);
    // The 12 hits are divided by the days begun, at least one. Spans of 0 and 86400 seconds are
    // one day and give 12.00, 172800 seconds are two and give 6.00, and one second more begins a
    // third day and gives 4.00.
    const struct {
        long lSpan;
        const char* pcszPerDay;
    } cases[] = {{0, "12.00"}, {86400, "12.00"}, {172800, "6.00"}, {172801, "4.00"}};
    for (const auto& c : cases) {
        page.period.m_tmFirst = CKTime(1709510400L);
        page.period.m_tmLast = CKTime(1709510400L + c.lSpan);
        EXPECT_EQ(General("/f.zip")["Average Hits per Day"], c.pcszPerDay) << c.lSpan;
    }
    auto m = General("/f.zip");
    EXPECT_EQ(m.size(), 10u);
    // 12 hits over 4 visits.
    EXPECT_EQ(m["Average Hits per Visit"], "3.00");
    EXPECT_NE(html.find("colspan=\"2\">&nbsp;Bandwidth"), std::string::npos);
    // Hits without visits; a period without visits or bandwidth.
    Track(page.period, "/f.zip", 7, 0, 0);
    page.period.m_TotalData.m_i64Visits = 0;
    page.period.m_TotalData.m_i64ServerBytes = page.period.m_TotalData.m_i64ClientBytes = 0;
    m = General("/f.zip");
    // With no visits the hits are divided by 1 instead, so 7 hits give 7.00.
    EXPECT_EQ(m["Average Hits per Visit"], "7.00");
    EXPECT_EQ(m["% of Total &nbsp;Visits"], "0.00%");
    EXPECT_EQ(m["% of Total &nbsp;Bandwidth"], "0.00%");
    EXPECT_EQ(html.find("nan"), std::string::npos);
    EXPECT_EQ(html.find("inf"), std::string::npos);
}

TEST_F(TrackedFilePage, DailyTableTruncatesTheAverageAndChartPlotsEveryDay) {
    // Less than 48 hours, but three calendar days are touched, and the table and the chart need an
    // entry for each.
    page.period.m_tmFirst = CKTime(2024, 3, 4, 10, 0, 0);
    page.period.m_tmLast = CKTime(2024, 3, 6, 9, 0, 0);
    Track(page.period, "/f.zip", 10, 5, 1000);
    page.period.m_mapDailyTrackedFile["/f.zip"][20240304].m_i64Hits = 4;
    page.period.m_mapDailyTrackedFile["/f.zip"][20240306].m_i64Hits = 6;
    const CTableCells rows = Table(140, "/f.zip");
    // The head, three days, then the average and the total row.
    ASSERT_EQ(rows.size(), 1u + 3 + 2);
    EXPECT_EQ(rows[2][1], "0");  // the day without requests
    // Each average drops its fraction: 10 / 3 is 3, 5 / 3 is 1 and 1000 / 3 begins with 33. The
    // daily entries carry no visits, so the 1 comes from the file's own 5 visits. The prefix of 14
    // characters leaves out the rest of the bandwidth text.
    EXPECT_EQ(fn_s_JoinCells(rows[4]).substr(0, 14), "Average|3|1|33");
    EXPECT_EQ(rows[5][1], "10");

    const std::string sChart = page.dir.file(rpt.mfn_s_GetReportChartFileName());
    Render(139, "/f.zip");
    // The name in the chart file has "/" written as -2F and "." as -2E, their ASCII codes in hex.
    const std::string sXml = page.dir.file("Daily_Activity_for_-2Ff-2Ezip.xml");
    ASSERT_EQ(kvsatest::ReadFile(sXml).empty(), false) << sChart;
    EXPECT_NE(fn_i_XmlLint(sXml), 0);
    const SChartData c = fn_x_ParseChart(kvsatest::ReadFile(sXml));
    EXPECT_EQ(c.aLabels.size(), 3u);
    ASSERT_EQ(c.aSeries.size(), 1u);
    // 5 March has no entry in the daily map and is plotted as 0 instead of being skipped, which
    // keeps the three values in line with the three labels.
    EXPECT_EQ(c.aSeries[0].second, (std::vector<double>{4, 0, 6}));
    EXPECT_FALSE(c.bLegend);
}

TEST_F(TrackedFilePage, ChartFilesStayApartForLookalikeAndHugeNames) {
    // 2053 characters, far more than the 255 a file name commonly may have, so the chart name
    // can't hold the whole key.
    const std::string sLong = "/" + std::string(2048, 'x') + ".zip";
    for (const std::string& k : {std::string("/a.zip"), std::string("/a_zip"), std::string("/a-zip"), sLong})
        Track(page.period, k, 1, 1);
    std::set<std::string> names;
    for (const std::string& k : {std::string("/a.zip"), std::string("/a_zip"), std::string("/a-zip"), sLong}) {
        Render(139, k);
        // Render has just filled rpt for this key, so the name must be read before the next turn
        // of the loop.
        const std::string sName = rpt.mfn_s_GetReportChartFileName();
        EXPECT_LT(sName.size(), 255u);
        EXPECT_FALSE(kvsatest::ReadFile(page.dir.file(sName)).empty()) << sName;
        names.insert(sName);
    }
    // Four different names mean that no chart overwrote another, although ".", "_" and "-" would
    // look alike if each were replaced by one character.
    EXPECT_EQ(names.size(), 4u);
}

TEST_F(TrackedFilePage, ReferrerSubtotalIsOfTheFilesVisits) {
    CTrackedFilesStatData& t = Track(page.period, "/f.zip", 20, 10);
    fn_v_AddEntry(t.m_mapFileReferrer, "http://a.example/", 5, 4);
    fn_v_AddEntry(t.m_mapFileReferrer, "http://b.example/", 3, 2);
    fn_v_AddEntry(t.m_mapFileReferrer, "http://c.example/", 3, 0);  // no visits: left out
    fn_v_AddEntry(t.m_mapVisitReferrer, "http://v.example/", 1, 1);
    // An item count of 1 leaves the head, one referrer and the subtotal. Shares are of the file's
    // 10 visits, so 4 visits are 40.00%, not a share of the 6 visits that the referrers add up to.
    CTableCells rows = Table(141, "/f.zip", 1);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(fn_s_JoinCells(rows[0]), "|URL|Visits|% of Total &nbsp;Visits");
    EXPECT_EQ(fn_s_JoinCells(rows[1]), "1|<a target=_blank href=\"http://a.example/\">http://a.example/</a>|4|40.00%");
    EXPECT_EQ(fn_s_JoinCells(rows[2]), "|Subtotal|4|40.00%");
    rows = Table(142, "/f.zip");
    ASSERT_EQ(rows.size(), 3u);
    // Report 142 reads the visit referrers instead: 1 of 10 visits.
    EXPECT_EQ(rows[2][3], "10.00%");
}

TEST_F(TrackedFilePage, TopParametersLinkTheQueryAndStopAtTheAnalysisCap) {
    CTrackedFilesStatData& t = Track(page.period, "/down/get.php", 9, 3);
    fn_v_AddEntry(t.m_mapQueryString, "id=7", 6, 2);
    CTableCells rows = Table(159, "/down/get.php");
    ASSERT_EQ(rows.size(), 3u);
    // The query string is appended to the file's address for the link. Its shares are of the
    // file's own counts: 6 of 9 hits and 2 of 3 visits, both 66.67%.
    EXPECT_EQ(fn_s_JoinCells(rows[1]),
              "1|<a target=_blank href=\"http://www.example.com/down/get.php?id=7\">id=7</a>|6|66.67%|2|66.67%");
    EXPECT_EQ(fn_s_JoinCells(rows[2]), "|Subtotal|6|66.67%|2|66.67%");
    // Adds 4998 strings to the one already there, one short of the cap.
    for (int i = 1; i < 4999; ++i) fn_v_AddEntry(t.m_mapQueryString, ("q=" + std::to_string(i)).c_str(), 1, 1);
    EXPECT_FALSE(Table(159, "/down/get.php").empty());  // 4,999 strings
    fn_v_AddEntry(t.m_mapQueryString, "q=last", 1, 1);
    EXPECT_TRUE(Table(159, "/down/get.php").empty());  // 5,000
    // The cap suppresses the whole page, not just the table rows.
    EXPECT_EQ(html, "");
}

TEST_F(TrackedFilePage, ParameterAnalysisGivesABlockPerName) {
    CTrackedFilesStatData& t = Track(page.period, "/f.php", 10, 5);
    auto& a = t.m_mapParameter["a"];
    // Shares in a block are of the file's 10 hits and 5 visits, not of the parameter's counts:
    // value 1 with 2 hits and 2 visits shows 20.00% and 40.00%.
    a.m_i64Hits = 3;
    a.m_i64Visits = 3;
    fn_v_AddEntry(a.m_mapValue, "1", 2, 2);
    fn_v_AddEntry(a.m_mapValue, "3", 1, 1);
    auto& flag = t.m_mapParameter["flag"];
    flag.m_i64Hits = 1;
    flag.m_i64Visits = 1;
    const CTableCells rows = Table(160, "/f.php");
    // Head; a: solid, 1, 3, Total, separator; flag: solid, Total, separator.
    ASSERT_EQ(rows.size(), 1u + 5 + 3);
    EXPECT_EQ(fn_s_JoinCells(rows[2]), "1|1|2|20.00%|2|40.00%");
    EXPECT_EQ(fn_s_JoinCells(rows[3]), "2|3|1|10.00%|1|20.00%");
    EXPECT_EQ(fn_s_JoinCells(rows[4]), "|Total|3|30.00%|N/A|N/A");
    // flag has no values, so its total row follows the solid row directly and shows the
    // parameter's own single hit, 10.00% of 10.
    EXPECT_EQ(fn_s_JoinCells(rows[7]), "|Total|1|10.00%|N/A|N/A");
}

TEST_F(TrackedFilePage, PreviousAndNextPagesAndPathsThroughTheFile) {
    Links() = false;  // path cells without links; page cells always link
    // Without a project there is no site address, so the page cells link to the bare path.
    page.store.m_pProject = nullptr;
    Track(page.period, "/file", 10, 8);
    Track(page.period, "/img.png", 3, 3);  // not a page: on no path
    AddPath(page.period.m_PathTree, {"/a", "/file", "/b"}, 2);
    AddPath(page.period.m_PathTree, {"/file"}, 3);
    // /file occurs twice on this path, once as the entry page and once after /x, and each
    // occurrence counts in the reports of previous and next pages.
    AddPath(page.period.m_PathTree, {"/file", "/x", "/file", "/y"}, 1);
    page.gen.m_nCurDayIdx = 1;  // a fresh path index
    CTableCells rows = Table(161, "/file");
    ASSERT_EQ(rows.size(), 1u + 3 + 2);
    // Three visits saw /file alone and one began with it on the longer path: 4 of the file's 10
    // hits.
    EXPECT_EQ(fn_s_JoinCells(rows[1]), "1|No Previous Page (enter from this page)|4|40.00%");
    EXPECT_EQ(fn_s_JoinCells(rows[2]), "2|<a target=_blank href=\"/a\">/a</a>|2|20.00%");
    EXPECT_EQ(fn_s_JoinCells(rows[3]), "3|<a target=_blank href=\"/x\">/x</a>|1|10.00%");
    // The total is the file's 10 hits, although the paths account for just 4 + 2 + 1 = 7 of them.
    EXPECT_EQ(fn_s_JoinCells(rows[5]), "|Total|10|100.00%");
    rows = Table(162, "/file");
    ASSERT_EQ(rows.size(), 1u + 4 + 2);
    // The three visits that saw /file alone also ended there; the longer path goes on to /x and
    // later to /y, one hit each.
    EXPECT_EQ(fn_s_JoinCells(rows[1]), "1|No Next Page (exit from this page)|3|30.00%");
    EXPECT_EQ(fn_s_JoinCells(rows[2]), "2|<a target=_blank href=\"/b\">/b</a>|2|20.00%");
    EXPECT_EQ(rows[3][1] + rows[4][1], "<a target=_blank href=\"/x\">/x</a><a target=_blank href=\"/y\">/y</a>");
    rows = Table(163, "/file");
    ASSERT_EQ(rows.size(), 1u + 3 + 2);
    // Paths are measured against the file's 8 visits, not its hits: 3 of 8 is 37.50% and 2 of 8 is
    // 25.00%. The path that passes /file twice makes up the third row.
    EXPECT_EQ(fn_s_JoinCells(rows[1]), "1|1.&nbsp;/file|3|37.50%");
    EXPECT_EQ(fn_s_JoinCells(rows[2]), "2|1.&nbsp;/a<br>\n&nbsp;2.&nbsp;/file<br>\n&nbsp;3.&nbsp;/b|2|25.00%");
    EXPECT_EQ(fn_s_JoinCells(rows[5]), "|Total|8|100.00%");
    for (int id : {161, 162, 163}) EXPECT_TRUE(Table(id, "/img.png").empty()) << id;
    // A file without visits: 0.00%, never nan or inf.
    Track(page.period, "/file", 10, 0);
    rows = Table(163, "/file");
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back()[3], "0.00%");
    EXPECT_EQ(html.find("nan"), std::string::npos);
    EXPECT_EQ(html.find("inf"), std::string::npos);
}

TEST_F(TrackedFilePage, PositionOutsideTheListWritesNothing) {
    Track(page.period, "/f.zip", 1, 1);
    for (int id : {138, 139, 140, 141, 142, 159, 160, 161, 162, 163}) {
        // With one tracked file, 1 is just past the end and -1 is before the start. RenderAt also
        // expects the builder to return true, so a bad position counts as an empty page and not as
        // a failure.
        EXPECT_EQ(RenderAt(id, 1, "/f.zip"), "") << id;
        EXPECT_EQ(RenderAt(id, -1, "/f.zip"), "") << id;
    }
}

TEST_F(TrackedFilePage, HostileKeysAreEscaped) {
    // The quotes would end an attribute and the tag would open a script if the key reached the
    // page raw.
    const std::string sKey = "/x\"onmouseover=\"alert(1)<script>.zip";
    CTrackedFilesStatData& t = Track(page.period, sKey, 2, 1);
    fn_v_AddEntry(t.m_mapQueryString, "q=\"<b>", 1, 1);
    // Puts the hostile page on a path, so that reports 161 to 163 have rows that name it.
    AddPath(page.period.m_PathTree, {sKey.c_str()}, 1);
    page.gen.m_nCurDayIdx = 2;
    std::string sAll;
    sAll += Render(139, sKey);
    // The chart must be read before the loop, where each Render replaces rpt and with it the chart
    // file name.
    sAll += kvsatest::ReadFile(page.dir.file(rpt.mfn_s_GetReportChartFileName()));
    for (int id : {141, 159, 161, 162, 163}) sAll += Render(id, sKey);
    sAll += page.Render(fn_x_GetTopGridRows(), 136);
    // The test frame's markers name the report raw; the run's frame escapes.
    sAll = std::regex_replace(sAll, std::regex("\\[(table|chart) [^\n]*\\]\n"), "");
    // Shows that the name did reach the output; without it the searches below would also pass on
    // empty pages.
    EXPECT_NE(sAll.find("&lt;script&gt;"), std::string::npos);
    EXPECT_EQ(sAll.find("\"onmouseover"), std::string::npos);
    EXPECT_EQ(sAll.find("<script"), std::string::npos);
    EXPECT_EQ(sAll.find("<b>"), std::string::npos);
}

// Runs report 136 over three tracked files with fixed totals, and puts the global file limit back
// after each test.
class TrackedFileTopGrid : public ::testing::Test {
protected:
    TrackedFileTopGrid() : m_iOldLimit(Limit()) {
        CWebReportData& p = page.period;
        p.m_mapTrackedFile.RemoveAll();
        // The totals give even shares: /A has 120 of 1000 hits, 30 of 200 visits and 1000000 of
        // 4000000 bytes, that is 12%, 15% and 25%.
        p.m_TotalData.m_i64Hits = 1000;
        p.m_TotalData.m_i64Visits = 200;
        p.m_TotalData.m_i64ServerBytes = 4000000;
        p.m_TotalData.m_i64ClientBytes = 0;
        Track(p, "/A", 120, 30, 1000000);
        // Hits without visits: second when ranked by hits, left out when ranked by visits.
        Track(p, "/F", 80, 0, 0);
        Track(p, "/C", 5, 2, 2048);
        // The total row is read from this sum, so it has to match the entries above: 120 + 80 + 5
        // hits, 30 + 0 + 2 visits and 1000000 + 2048 bytes.
        p.m_TotalData.m_sumTrackedFile.m_i64Hits = 205;
        p.m_TotalData.m_sumTrackedFile.m_i64Visits = 32;
        p.m_TotalData.m_sumTrackedFile.m_i64Bandwidth = 1002048;
    }
    ~TrackedFileTopGrid() override { Limit() = m_iOldLimit; }
    static int& Limit() { return g_pDataManager->mfn_x_GetWebLogOption().m_AnalyzeOption.m_iTrackFileLimit; }
    CTableCells Table(int nItems, ERptSortFieldType e = emRSFTHits) {
        return fn_x_ParseTable(page.Render(fn_x_GetTopGridRows(), 136, nItems, e));
    }
    CBuilderPage page;

private:
    int m_iOldLimit;
};

TEST_F(TrackedFileTopGrid, RowsSharesAndTheTrackedFilesSum) {
    Limit() = 100;
    CTableCells rows = Table(2);
    // Head, two files, subtotal and total.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(fn_s_JoinCells(rows[0]),
              "|File|Hits|% of Total &nbsp;Hits|Visits|% of Total &nbsp;Visits|Bandwidth|% of Total &nbsp;Bandwidth");
    EXPECT_EQ(
        fn_s_JoinCells(rows[1]),
        "1|<a target=_blank href=\"http://www.example.com/A\">/A</a>|120|12.00%|30|15.00%|" + rows[1][6] + "|25.00%");
    EXPECT_EQ(fn_s_JoinCells(rows[2]).substr(0, 2), "2|");
    // Three cells run together: 80 hits, 0 visits and a 0.00% share of bandwidth.
    EXPECT_EQ(rows[2][2] + rows[2][4] + rows[2][7], "8000.00%");
    // The subtotal covers the two shown files, 120 + 80 hits, while the total below still includes
    // /C.
    EXPECT_EQ(rows[3][2] + "|" + rows[3][3] + "|" + rows[3][7], "200|20.00%|25.00%");
    EXPECT_EQ(rows[4][2] + "|" + rows[4][3] + "|" + rows[4][4] + "|" + rows[4][5] + "|" + rows[4][7],
              "205|20.50%|32|16.00%|25.05%");
    rows = Table(2, emRSFTVisits);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[2][1].find(">/C<") != std::string::npos, true);
    // Ranked by visits, /C takes the place of /F, so the subtotal is 120 + 5 hits.
    EXPECT_EQ(rows[3][2], "125");
    // The limit caps the list even when 50 items are asked for: one file is left, and the total
    // stays at 205.
    Limit() = 1;
    rows = Table(50);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3][2], "205");
    Limit() = 0;
    EXPECT_TRUE(Table(50).empty());
    // Without a site address the link is site-relative.
    Limit() = 100;
    page.store.m_pProject = nullptr;
    rows = Table(1);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1][1], "<a target=_blank href=\"/A\">/A</a>");
}

// A report run with the real per-file builders: a page per tracked file
// with its statistics table, hostile names escaped in pages and menu.js.
TEST(TrackedFileRun, EveryTrackedFileGetsItsPage) {
    kvsatest::ReportRun r;
    // Installs the real builder and presence rule for each per-file report, so the run writes
    // these pages itself.
    for (const SReportDispatchRow& row : fn_x_GetTrackedFileRows())
        r.SetRow(row.iReportID, row.pfnBuilder, row.pfnHasData);
    r.AddDay(2024, 3, 4, 5, true, [](CExDayStatData& d) {
        for (const char* n : {"/dl/a.zip", "/dl/<b\">.zip"}) {
            auto& t = d.m_mapTrackedFile[n];
            t.m_i64Hits = 2;
            t.m_i64Visits = 1;
            t.m_dwFlags |= kStatFlagSave;
        }
    });
    ASSERT_TRUE(r.Run());
    // "<" sorts before "a", so with the larger name first /dl/a.zip gets page 000 and the hostile
    // name page 001.
    const std::string s1 = kvsatest::ReadFile(r.Out("track000.html"));  // larger name first
    const std::string s0 = kvsatest::ReadFile(r.Out("track001.html"));
    EXPECT_NE(s1.find("/dl/a.zip"), std::string::npos);
    EXPECT_NE(s1.find("Average Hits per Visit"), std::string::npos);
    EXPECT_NE(s0.find("&lt;b&quot;&gt;"), std::string::npos);
    EXPECT_EQ(s0.find("<b\""), std::string::npos);
    EXPECT_EQ(kvsatest::ReadFile(r.Out("menu.js")).find("<b\""), std::string::npos);
}

}  // namespace
