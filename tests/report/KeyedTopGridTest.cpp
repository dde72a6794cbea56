// The fourteen top grids over plain keyed tables: their columns, key cells,
// shares and Subtotal/Total rules, and the safety rules over hostile and
// empty data.
#include <gtest/gtest.h>

#include <regex>

#include "classify/KavroCountry.h"
#include "report/grids/GridRows.h"
#include "report/grids/KeyedTopGrids.h"
#include "tests/report/TopGridPage.h"

using namespace reportfixture;

namespace {

const int kAllIDs[] = {82, 96, 113, 116, 119, 122, 165, 168, 170, 181, 184, 187, 194, 197};
const int kServerIDs[] = {181, 184, 187, 194, 197};

// Turns a row into one string to compare. Empty cells stay visible: the cells "", "Total" and "8"
// become "|Total|8", so an expected text that starts with a bar has an empty rank cell, and two
// bars in a row mean an empty cell in the middle.
std::string Join(const std::vector<std::string>& v) {
    std::string s;
    for (size_t i = 0; i < v.size(); ++i) s += (i ? "|" : "") + v[i];
    return s;
}

// The table and sum of a server-side report of the period.
struct SServerTable {
    // Pointers to members let one test body run over all five server tables. pMap is applied to
    // the period, and pSum to the period's m_TotalData.
    int iReportID;
    CBaseStatMap CWebReportData::*pMap;
    CWebBaseStatSumData CWebDailyStatData::*pSum;
};
const SServerTable kServerTables[] = {
    {181, &CWebReportData::m_mapServerName, &CWebDailyStatData::m_sumServerName},
    {184, &CWebReportData::m_mapSiteName, &CWebDailyStatData::m_sumSiteName},
    {187, &CWebReportData::m_mapIPPort, &CWebDailyStatData::m_sumIPPort},
    {194, &CWebReportData::m_mapComputerName, &CWebDailyStatData::m_sumComputerName},
    {197, &CWebReportData::m_mapHostName, &CWebDailyStatData::m_sumHostName},
};

// Adds an entry to a server-side table and to the period's sum over it, as
// the analysis and the day's sums would.
void AddServerEntry(CWebReportData& period, const SServerTable& t, const char* pcszKey, int64_t hits, int64_t visits,
                    int64_t bandwidth, int64_t pageviews) {
    // The table and the sum must grow together. The entry rows are read from the table and the
    // Total row from the sum, so filling only one of them would make the grid disagree with
    // itself.
    fn_v_AddEntry(period.*t.pMap, pcszKey, hits, visits, bandwidth, pageviews);
    CWebBaseStatData r;
    r.m_i64Hits = hits;
    r.m_i64Visits = visits;
    r.m_i64Bandwidth = bandwidth;
    r.m_i64PageViews = pageviews;
    // Only this table's sum is raised. The period's own hits, visits and bandwidth stay as they
    // were, and the tests below use them as the base of the shares.
    period.m_TotalData.*t.pSum += r;
}

class KeyedTopGrid : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. The country maps must be built before the
    // top-level domain grid can describe a key such as "co.uk".
    static void SetUpTestSuite() { CCountryMaps::X().mfn_v_BuildAll(); }

    // The parsed table has the column heads in row 0, then the entries, then Subtotal and Total.
    // Three entries therefore make 6 rows, and nItems = 1 makes 4. The default of 50 is more than
    // any table here holds.
    CTableCells Table(CBuilderPage& page, int iReportID, int nItems = 50, ERptSortFieldType eSort = emRSFTHits) {
        return fn_x_ParseTable(page.Render(fn_x_GetTopGridRows(), iReportID, nItems, eSort));
    }
};

// The first head is the empty one above the rank, hence the bar at the start of each expected
// text.
TEST_F(KeyedTopGrid, EveryReportHasItsColumnHeads) {
    const struct {
        int iReportID;
        const char* pcszHeads;
    } cases[] = {
        {82,
         "|Directory|Hits|% of Total &nbsp;Hits|Visits|% of Total &nbsp;Visits|Bandwidth|% of Total &nbsp;Bandwidth"},
        {96, "|File Extension|Hits|% of Total &nbsp;Hits|Bandwidth|% of Total &nbsp;Bandwidth"},
        {113, "|Search Keyword|Searches|% of Total"},
        {116, "|Browser|Hits|% of Total &nbsp;Hits|Visits|Pageviews|Bandwidth|% of Total &nbsp;Bandwidth"},
        {119, "|OS|Hits|% of Total &nbsp;Hits|Visits|% of Total &nbsp;Visits|Bandwidth|% of Total &nbsp;Bandwidth"},
        {122, "|Spider|Hits|% of Total|Visits"},
        {165,
         "|Domains|Hits|% of Total &nbsp;Hits|Visits|% of Total &nbsp;Visits|Bandwidth|% of Total &nbsp;Bandwidth"},
        {168, "|Domains|Description|Hits|Visits|Bandwidth"},
        {170, "|ISP|Hits|% of Total &nbsp;Hits|Visits|% of Total &nbsp;Visits|Bandwidth|% of Total &nbsp;Bandwidth"},
        {181, "|Servers|Hits|% of Total &nbsp;Hits|Visits|Pageviews|Bandwidth|% of Total &nbsp;Bandwidth"},
        {184, "|Sites|Hits|% of Total &nbsp;Hits|Visits|Pageviews|Bandwidth|% of Total &nbsp;Bandwidth"},
        {187, "|IP:Port|Hits|% of Total &nbsp;Hits|Visits|Pageviews|Bandwidth|% of Total &nbsp;Bandwidth"},
        {194, "|Computer|Hits|% of Total &nbsp;Hits|Visits|Pageviews|Bandwidth|% of Total &nbsp;Bandwidth"},
        {197, "|Host|Hits|% of Total &nbsp;Hits|Visits|Pageviews|Bandwidth|% of Total &nbsp;Bandwidth"},
    };
    CBuilderPage page;
    // Gives each server table a row to show. The other reports have entries from the log.
    for (const SServerTable& t : kServerTables) AddServerEntry(page.period, t, "w1", 1, 1, 10, 1);
    for (const auto& c : cases) {
        const CTableCells rows = Table(page, c.iReportID);
        ASSERT_FALSE(rows.empty()) << c.iReportID;
        EXPECT_EQ(Join(rows[0]), c.pcszHeads) << c.iReportID;
        // A row with a cell too few or too many would shift its figures under the wrong head.
        for (const auto& row : rows) EXPECT_EQ(row.size(), rows[0].size()) << c.iReportID;
    }
    // Ties the case list to kAllIDs, so a report added to one list and forgotten in the other
    // makes the test fail.
    EXPECT_EQ(std::size(cases), std::size(kAllIDs));
}

TEST_F(KeyedTopGrid, DirectoriesLinkToTheSiteAndShowNoVisitsInTheSummaryRows) {
    CBuilderPage page;
    const CTableCells rows = Table(page, 82);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[2][1], "<a target=_blank href=\"http://www.example.com/images\">/images</a>");
    EXPECT_EQ(rows[2][4], "5");
    // 5 of the period's 8 visits.
    EXPECT_EQ(rows[2][5], "62.50%");
    // Rows 4 and 5 are Subtotal and Total. They show no visits and no visit share, although the
    // entry rows above have both.
    for (size_t r : {4u, 5u}) {
        EXPECT_EQ(rows[r][4], "N/A");
        EXPECT_EQ(rows[r][5], "N/A");
    }
    // The Total row counts all 16 hits of the period, so its hit and bandwidth shares are exactly
    // 100%.
    EXPECT_EQ(rows[5][2], "16");
    EXPECT_EQ(rows[5][3], "100.00%");
    EXPECT_EQ(rows[5][7], "100.00%");

    // Without a site address the target is the directory itself.
    CBuilderPage bare(emRFLTwoDay, false);
    EXPECT_EQ(Table(bare, 82)[2][1], "<a target=_blank href=\"/images\">/images</a>");
}

// These two grids total only what was counted in their own table, while the shares are taken from
// the whole period. The Total row can therefore stay below 100%.
TEST_F(KeyedTopGrid, DomainsAndProvidersTotalTheirOwnSumAsAShareOfThePeriod) {
    CBuilderPage page;
    CTableCells rows = Table(page, 165);
    ASSERT_EQ(rows.size(), 6u);
    // 4 of 16 hits and 2 of 8 visits are both 25%, and 10.06 KB of the period's 61.13 KB is
    // 16.45%. The empty key is shown as "Unknown".
    EXPECT_EQ(Join(rows[2]), "2|Unknown|4|25.00%|2|25.00%|10.06&nbsp;KB|16.45%");
    // 13 of the 16 hits and 6 of the 8 visits carry a domain.
    EXPECT_EQ(Join(rows[5]), "|Total|13|81.25%|6|75.00%|49.41&nbsp;KB|80.83%");

    // One item hides the other providers, yet the Total row reads the same as it does for the
    // domains: it comes from the stored sum, not from the rows on the page.
    rows = Table(page, 170, 1);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1][1], "Example Telecom");
    EXPECT_EQ(Join(rows[3]), "|Total|13|81.25%|6|75.00%|49.41&nbsp;KB|80.83%");
}

// Two entries are added and only one is shown. Subtotal covers the shown row, and Total also
// covers the hidden one.
TEST_F(KeyedTopGrid, ServerTablesTotalTheirOwnSumAlsoOverHiddenEntries) {
    for (const SServerTable& t : kServerTables) {
        CBuilderPage page;
        AddServerEntry(page.period, t, "w1", 6, 3, 1024, 2);
        AddServerEntry(page.period, t, "w2", 2, 1, 0, 0);
        const CTableCells rows = Table(page, t.iReportID, 1);
        ASSERT_EQ(rows.size(), 4u) << t.iReportID;
        // The base is the period: 6 of 16 hits is 37.50%, and 1024 of 62600 bytes is 1.64%. Visits
        // and page views have no share column here. The space before 1.64% is part of the expected
        // cell text.
        EXPECT_EQ(Join(rows[1]), "1|w1|6|37.50%|3|2|1.00&nbsp;KB| 1.64%") << t.iReportID;
        EXPECT_EQ(Join(rows[2]), "|Subtotal|6|37.50%|3|2|1.00&nbsp;KB| 1.64%") << t.iReportID;
        // Adds the hidden "w2": 8 of 16 hits is 50.00%, and visits go from 3 to 4. Page views and
        // bandwidth do not change, as "w2" has none.
        EXPECT_EQ(Join(rows[3]), "|Total|8|50.00%|4|2|1.00&nbsp;KB| 1.64%") << t.iReportID;
    }
}

// The second column is worked out from the key, and the empty key is unknown in both columns.
TEST_F(KeyedTopGrid, TopLevelDomainsDescribeTheKeyAndShowNoShares) {
    CBuilderPage page;
    const CTableCells rows = Table(page, 168);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(Join(rows[1]), "1|co.uk|United Kingdom - Commercial|6|2|17.87&nbsp;KB");
    EXPECT_EQ(Join(rows[2]), "2|Unknown|Unknown|4|2|10.06&nbsp;KB");
    EXPECT_EQ(Join(rows[3]), "3|com|Commercial|3|2|21.48&nbsp;KB");
    // The sum of the three rows above: 6, 4 and 3 hits make 13. The two bars in a row are the
    // empty description cell.
    EXPECT_EQ(Join(rows[4]), "|Subtotal||13|6|49.41&nbsp;KB");
    // Here Total is the whole period with 16 hits and 8 visits, so it exceeds the Subtotal even
    // though no entry is hidden. The Domains grid, by contrast, totals its own 13.
    EXPECT_EQ(Join(rows[5]), "|Total||16|8|61.13&nbsp;KB");
}

// The Searches column counts visits, and its base is the sum over the keywords, not the period's
// visits.
TEST_F(KeyedTopGrid, KeywordSharesAreVisitsOfTheKeywordSum) {
    CBuilderPage page;
    CTableCells rows = Table(page, 113);
    ASSERT_EQ(rows.size(), 5u);
    // The log has two searches, one for each keyword, so each is half of the keyword sum.
    EXPECT_EQ(Join(rows[1]), "1|blue|1|50.00%");
    EXPECT_EQ(Join(rows[4]), "|Total|2|100.00%");

    // 10 searches with 4 page views in a keyword sum of 40 visits: a quarter.
    page.period.m_mapSearchKeyword.RemoveAll();
    // Hits and visits are made different on purpose: the cell must read 10, the visits, and not
    // 12, the hits.
    fn_v_AddEntry(page.period.m_mapSearchKeyword, "widget", 12, 10, 0, 4);
    // The sum is set much larger than the one entry left in the table. Subtotal then reads 10 of
    // 40 and Total the full 40, which shows where each row gets its figure.
    page.period.m_TotalData.m_sumSearchKeyword = CWebBaseStatSumData{50, 40, 16, 0};
    rows = Table(page, 113, 50, emRSFTVisits);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(Join(rows[1]), "1|widget|10|25.00%");
    EXPECT_EQ(Join(rows[2]), "|Subtotal|10|25.00%");
    EXPECT_EQ(Join(rows[3]), "|Total|40|100.00%");
}

// Spider requests are measured against each other. The 3 hits of Google Spider are 75% of the 4
// spider hits. Against the period's 16 hits they would be 18.75%.
TEST_F(KeyedTopGrid, SpiderSharesAreOfTheSpiderSum) {
    CBuilderPage page;
    fn_v_AddEntry(page.period.m_mapSpider, "Other Bot", 1, 1, 100, 0);
    // The entry above changes only the table, so the sum has to be raised by hand, or the shares
    // and the Total row would still be those of the log alone.
    page.period.m_TotalData.m_sumSpider.m_i64Hits += 1;
    page.period.m_TotalData.m_sumSpider.m_i64Visits += 1;
    const CTableCells rows = Table(page, 122);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(Join(rows[1]), "1|Google Spider|3|75.00%|2");
    EXPECT_EQ(Join(rows[2]), "2|Other Bot|1|25.00%|1");
    EXPECT_EQ(Join(rows[4]), "|Total|4|100.00%|3");
}

TEST_F(KeyedTopGrid, ExtensionsShareHitsAndBandwidthOfThePeriod) {
    CBuilderPage page;
    const CTableCells rows = Table(page, 96, 1);
    ASSERT_EQ(rows.size(), 4u);
    // 7 of the period's 16 hits is 43.75%, and 20.12 KB of 61.13 KB is 32.91%.
    EXPECT_EQ(Join(rows[1]), "1|html|7|43.75%|20.12&nbsp;KB|32.91%");
    // Only one extension is shown, but the Total row is the whole period and so stays at 100%.
    EXPECT_EQ(Join(rows[3]), "|Total|16|100.00%|61.13&nbsp;KB|100.00%");
}

// Every href value is one quoted attribute with no quote or bracket inside.
void ExpectSafeLinks(const std::string& sPage, int iReportID) {
    // Counts the links by their opening, whatever follows. The second pattern counts only those
    // whose value runs to its closing quote without a quote or bracket and whose tag ends right
    // there. The two counts agree only if each opening has the strict form, so a further attribute
    // slipped in after the address makes them differ.
    static const std::regex reHref("href=\"");
    static const std::regex reSafeHref("href=\"[^\"<>]*\">");
    const auto nHref = std::distance(std::sregex_iterator(sPage.begin(), sPage.end(), reHref), std::sregex_iterator());
    const auto nSafe =
        std::distance(std::sregex_iterator(sPage.begin(), sPage.end(), reSafeHref), std::sregex_iterator());
    EXPECT_EQ(nHref, nSafe) << iReportID << "\n" << sPage;
}

TEST_F(KeyedTopGrid, HostileKeysNeverBecomeMarkupOrScriptLinks) {
    // Four kinds of trouble: a tag, a quote that would close the attribute early, a script
    // address, and a single byte above ASCII that is not valid UTF-8.
    const char* const kHostile[] = {"<script>alert(1)</script>&x", "/x\"onmouseover=\"alert(1)", "javascript:alert(1)",
                                    "caf\xe9"};
    // With a site address a key is put after it in the link. Without one the key itself is the
    // link target, so a script address must be handled separately.
    for (bool bSiteURL : {true, false}) {
        CBuilderPage page(emRFLHostile, bSiteURL);
        for (const char* pcsz : kHostile) {
            for (CBaseStatMap* pMap : {&page.period.m_mapDirectory, &page.period.m_mapBrowser, &page.period.m_mapDomain,
                                       &page.period.m_mapTopDomain, &page.period.m_mapFileExt})
                fn_v_AddEntry(*pMap, pcsz, 1, 1, 1, 1);
            for (const SServerTable& t : kServerTables) AddServerEntry(page.period, t, pcsz, 1, 1, 1, 1);
        }
        for (int id : kAllIDs) {
            const std::string sPage = page.Render(fn_x_GetTopGridRows(), id);
            // An empty page would pass all the searches below, so the report must have produced
            // something first.
            ASSERT_NE(sPage, "") << id;
            EXPECT_EQ(sPage.find("<script"), std::string::npos) << id;
            // The key's own quote may appear only in escaped form. A raw one directly before the
            // word would start a new attribute.
            EXPECT_EQ(sPage.find("\"onmouseover"), std::string::npos) << id;
            EXPECT_EQ(sPage.find("href=\"javascript"), std::string::npos) << id;
            ExpectSafeLinks(sPage, id);
        }
        // Without a site address, the directory whose key is a script
        // address is shown as text.
        if (!bSiteURL) {
            EXPECT_NE(page.Render(fn_x_GetTopGridRows(), 82).find("&nbsp;javascript:alert(1)&nbsp;"),
                      std::string::npos);
        }
    }
}

// Checks the share columns when the base is 0. A plain division would give inf for 1 of 0 and nan
// for 0 of 0.
TEST_F(KeyedTopGrid, ZeroBasesShowZeroPercentNeverNanOrInf) {
    // Entries in every table of a period whose totals and sums are all 0,
    // and the images-only period (no page views).
    CBuilderPage empty(emRFLOneRequest);
    empty.period.mfn_v_Reset();
    // The reset leaves the sums at 0, and only the tables get an entry. Each grid then has a row
    // to show while its base stays 0. The table is found through the grid's own description, so
    // the loop needs no list of tables.
    for (int id : kAllIDs) fn_v_AddEntry(empty.period.*fn_p_FindKeyedTopGrid(id)->pTable, "k", 1, 1, 0, 0);
    CBuilderPage images(emRFLImagesOnly);
    for (CBuilderPage* pPage : {&empty, &images}) {
        for (int id : kAllIDs) {
            for (ERptSortFieldType eSort : {emRSFTHits, emRSFTVisits}) {
                const std::string sPage = pPage->Render(fn_x_GetTopGridRows(), id, 50, eSort);
                // The search covers the whole page, not just the figures, so a heading or key that
                // contains one of these letter groups would also make it fail.
                for (const char* pcszBad : {"nan", "inf", "NaN", "INF"})
                    EXPECT_EQ(sPage.find(pcszBad), std::string::npos) << id << " " << pcszBad;
            }
        }
    }
    const CTableCells rows = Table(empty, 116);
    ASSERT_EQ(rows.size(), 4u);
    // The entry's 1 hit over a base of 0 gives 0.00%. The Total row below stays at 0 because it is
    // read from the period and not added up from the rows.
    EXPECT_EQ(Join(rows[1]), "1|k|1|0.00%|1|0|0&nbsp;Bytes|0.00%");
    EXPECT_EQ(Join(rows[3]), "|Total|0|0.00%|0|0|0&nbsp;Bytes|0.00%");
}

TEST_F(KeyedTopGrid, BuilderRefusesAReportItDoesNotKnow) {
    // A private dispatch row sends report 62 to the keyed builder, though 62 is not one of its
    // grids. The builder has to look the report up itself and refuse.
    static const SReportDispatchRow kRow[] = {{62, fn_b_GenerateKeyedTopGridReport, 0, nullptr}};
    CBuilderPage page;
    // Starts as true, so the check for false proves that the refusal was reported.
    bool bResult = true;
    EXPECT_EQ(page.Render(kRow, 62, 50, emRSFTHits, &bResult), "");
    EXPECT_FALSE(bResult);
}

}  // namespace
