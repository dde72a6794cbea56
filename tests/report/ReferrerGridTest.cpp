// The visit grids: referring sites and URLs, search phrases (keyed tables),
// countries and search engines (vectors): columns, per-visit cells, the
// summary rows, the clamped "No Referrer" remainder and the zero bases.
#include <gtest/gtest.h>

#include "classify/KavroCountry.h"
#include "config/WebLogOption.h"
#include "report/grids/GridRows.h"
#include "store/LogDataManager.h"
#include "tests/report/TopGridPage.h"

using namespace reportfixture;

namespace {

// Puts a bar between cells but not before the first. The expected rows still begin with "|" where
// the rank cell is empty, as in the heads, Subtotal, Total and No Referrer.
std::string Join(const std::vector<std::string>& v) {
    std::string s;
    for (size_t i = 0; i < v.size(); ++i) s += (i ? "|" : "") + v[i];
    return s;
}

// The tests fill this by position, so the field order is part of every initializer below. The
// bounce rate is single / (single + multi): 10 and 20 give 33.33%.
struct SCounts {
    int64_t hits, visits, pageviews, bandwidth;
    unsigned int single, multi;
    int64_t stay;
};

// Works for any record type with these member names, here referrer, region and search engine
// records. It assigns rather than adds, so filling a record twice keeps the last counts.
template <class T>
void Fill(T& r, const SCounts& c) {
    r.m_i64Hits = c.hits;
    r.m_i64Visits = c.visits;
    r.m_i64PageViews = c.pageviews;
    r.m_i64Bandwidth = c.bandwidth;
    r.m_dwSinglePageVisits = c.single;
    r.m_dwMultiPageVisits = c.multi;
    r.m_i64StayLength = c.stay;
}

// Goes through a single record and +=, so the sum is built by the same addition that real records
// use.
CReferrerStatSumData Sum(const SCounts& c) {
    CReferrerStatData r;
    Fill(r, c);
    CReferrerStatSumData s;
    s += r;
    return s;
}

// The period totals the visit grids take their bases from.
void SetPeriod(CWebReportData& p, int64_t hits, int64_t visits, int64_t pageviews, int64_t bytes, int64_t stay,
               int64_t entries, int64_t bounces) {
    CWebDailyStatData& t = p.m_TotalData;
    t.m_i64Hits = hits;
    t.m_i64Visits = visits;
    t.m_i64PageViews = pageviews;
    t.m_i64ServerBytes = bytes;
    // Set to 0 so that the server bytes alone make up the bandwidth base the expected shares are
    // worked out from.
    t.m_i64ClientBytes = 0;
    t.m_i64StayLength = stay;
    t.m_i64Entries = entries;
    t.m_i64Bounces = bounces;
}

// "showseinreferrer" for one test.
class CShowSEInReferrer {
public:
    // The old value is read in the initializer list, before the body overwrites the option. The
    // option lives in the global data manager, so a table must be rendered while this object
    // exists, and the destructor restores the value even when an ASSERT leaves the test early.
    explicit CShowSEInReferrer(bool b) : m_bOld(Opt().m_bShowSEInReferrer) { Opt().m_bShowSEInReferrer = b; }
    ~CShowSEInReferrer() { Opt().m_bShowSEInReferrer = m_bOld; }

private:
    static CWebLogOption& Opt() { return g_pDataManager->mfn_x_GetWebLogOption(); }
    bool m_bOld;
};

// Each test puts records and totals into page.period and then calls Table, which renders one
// report and splits the HTML into rows of cells. Row 0 holds the heads, ranked rows follow, and
// the summary rows come last: Subtotal and Total, plus No Referrer for the site and URL reports.
// The raw HTML stays in html for searches that the parsed cells cannot answer, and the next Table
// call replaces it.
class ReferrerGrid : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CCountryMaps::X().mfn_v_BuildAll(); }

    CTableCells Table(int iReportID, int nItems = 50, ERptSortFieldType eSort = emRSFTVisits, bool* pb = nullptr) {
        html = page.Render(fn_x_GetReferrerGridRows(), iReportID, nItems, eSort, pb);
        return fn_x_ParseTable(html);
    }

    CBuilderPage page;
    std::string html;
};

TEST_F(ReferrerGrid, ColumnHeadsOfEveryReport) {
    // The site and URL tables are not written at all without a ranked row, so each gets one record
    // to make its heads appear.
    Fill(page.period.m_mapReferrerSite["http://a.example"], {1, 1, 1, 1, 0, 0, 0});
    Fill(page.period.m_mapReferrerURL["http://a.example/x"], {1, 1, 1, 1, 0, 0, 0});
    const struct {
        int iReportID;
        const char* pcszHeads;
    } cases[] = {
        {102,
         "|URL|Visits|% of Total &nbsp;Visits|Pageviews|% of Total &nbsp;Pageviews|Bandwidth|"
         "% of Total &nbsp;Bandwidth|Stay Length per Visit|Bounce Rate"},
        {103,
         "|URL|Visits|% of Total &nbsp;Visits|Pageviews|% of Total &nbsp;Pageviews|Bandwidth|"
         "% of Total &nbsp;Bandwidth|Stay Length per Visit|Bounce Rate"},
        {110,
         "|Search Phrase|Visits|Pageviews|Pageview&nbsp; per Visit|Bandwidth|Bandwidth&nbsp; &nbsp;per Visit|"
         "Stay Length per Visit|Bounce Rate"},
        {55,
         "|Country/Region|Hits|% of Total &nbsp;Hits|Visits|% of Total &nbsp;Visits|Bandwidth|"
         "% of Total &nbsp;Bandwidth|Pageview&nbsp; per Visit|Stay Length per Visit|Bounce Rate"},
        {106,
         "|Search Engine|Visits|% of Total &nbsp;Visits|PageViews|% of Total &nbsp;Pageviews|Bandwidth|"
         "% of Total &nbsp;Bandwidth|Stay Length per Visit|Bounce Rate"},
    };
    for (const auto& c : cases) {
        const CTableCells t = Table(c.iReportID);
        ASSERT_FALSE(t.empty()) << c.iReportID;
        EXPECT_EQ(Join(t[0]), c.pcszHeads) << c.iReportID;
    }
}

TEST_F(ReferrerGrid, ReferringSitesEndWithTheNoReferrerRemainder) {
    // V = 100, D.visits = 60, G.visits = 15, L = 10,000, D.stay = 6,000, G.stay = 1,500.
    SetPeriod(page.period, 300, 100, 200, 100000, 10000, 90, 30);
    Fill(page.period.m_mapReferrerSite["http://blog.example.net"], {70, 40, 80, 30000, 10, 20, 4000});
    Fill(page.period.m_mapReferrerSite["http://news.example.org"], {30, 20, 40, 10000, 5, 10, 2000});
    CWebDailyStatData& t = page.period.m_TotalData;
    // The summary rows read these period sums, not the records above, so the figures must be kept
    // in step by hand: 40 + 20 = 60 visits, 30000 + 10000 = 40000 bytes, 4000 + 2000 = 6000 s.
    t.m_sumReferrerSite = Sum({100, 60, 120, 40000, 15, 30, 6000});
    t.m_sumSearchEngine = Sum({20, 15, 30, 20000, 5, 10, 1500});
    const struct {
        bool bShowSE;
        const char* pcszNoReferrer;
    } cases[] = {
        // 100 - 60 - 15 visits; (30 - 15 - 5) bounces of (90 - 45 - 15) entries.
        {false, "|No Referrer|25|25.00%|50|25.00%|39.06&nbsp;KB|40.00%|1:40|33.33%"},
        // Engines count as referrers: 100 - 60; (30 - 15) of (90 - 45).
        {true, "|No Referrer|40|40.00%|80|40.00%|58.59&nbsp;KB|60.00%|1:40|33.33%"},
    };
    for (const auto& c : cases) {
        // Lives for one pass of the loop, so the option is back at its old value before the next
        // case sets it.
        CShowSEInReferrer opt(c.bShowSE);
        const CTableCells rows = Table(102);
        // Heads, two sites, then Subtotal, Total and No Referrer.
        ASSERT_EQ(rows.size(), 1u + 2 + 3);
        EXPECT_EQ(Join(rows[1]),
                  "1|<a target=_blank href=\"http://blog.example.net\">http://blog.example.net</a>|40|"
                  "40.00%|80|40.00%|29.30&nbsp;KB|30.00%|1:40|33.33%");
        EXPECT_EQ(Join(rows[3]), "|Subtotal|60|60.00%|120|60.00%|39.06&nbsp;KB|40.00%|1:40|33.33%");
        EXPECT_EQ(Join(rows[4]), "|Total|60|60.00%|120|60.00%|39.06&nbsp;KB|40.00%|1:40|33.33%");
        EXPECT_EQ(Join(rows[5]), c.pcszNoReferrer) << c.bShowSE;
    }
}

TEST_F(ReferrerGrid, NoReferrerIsClampedAtZeroAndZeroBasesShowNoNumber) {
    CShowSEInReferrer opt(false);
    Fill(page.period.m_mapReferrerURL["http://a.example/"], {5, 5, 5, 500, 5, 0, 50});
    page.period.m_TotalData.m_sumReferrerSite = Sum({5, 5, 5, 500, 5, 0, 50});
    page.period.m_TotalData.m_sumSearchEngine = Sum({1, 1, 1, 100, 1, 0, 10});
    // Sums above a period (inconsistent data): unclamped, the negative stay
    // over negative visits and bounces over entries would read as positive.
    SetPeriod(page.period, 4, 4, 4, 400, 20, 5, 2);
    // The remainder would be 4 - 5 - 1 = -2 visits and 20 - 50 - 10 = -40 s, which divide to a
    // believable 0:20. Likewise 2 - 5 - 1 = -4 bounces over 5 - 5 - 1 = -1 entries would read
    // 400%. Each difference therefore has to stop at 0 before any division.
    CTableCells rows = Table(103);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(Join(rows[4]), "|No Referrer|0|0.00%|0|0.00%|0&nbsp;Bytes|0.00%|0:00|0.00%");
    // A period without any base.
    SetPeriod(page.period, 0, 0, 0, 0, 0, 0, 0);
    rows = Table(103);
    ASSERT_EQ(rows.size(), 5u);
    // Shares of the period fall to 0.00% without a base, while the cells based on the record
    // itself keep their values: 50 s / 5 visits = 0:10, and 5 of 5 visits with one page = 100.00%.
    EXPECT_EQ(Join(rows[1]),
              "1|<a target=_blank href=\"http://a.example/\">http://a.example/</a>|5|0.00%|5|0.00%|"
              "500&nbsp;Bytes|0.00%|0:10|100.00%");
    EXPECT_EQ(Join(rows[4]), "|No Referrer|0|0.00%|0|0.00%|0&nbsp;Bytes|0.00%|0:00|0.00%");
    EXPECT_EQ(html.find("nan"), std::string::npos);
    EXPECT_EQ(html.find("inf"), std::string::npos);
}

TEST_F(ReferrerGrid, PerVisitCellsOfARecord) {
    SetPeriod(page.period, 100, 10, 100, 10000, 0, 10, 5);
    // 100 s over 3 visits; 3 one-page and 1 longer visit.
    Fill(page.period.m_mapReferrerSite["http://a.example"], {9, 3, 6, 3000, 3, 1, 100});
    // Hits but no visits: shown when ranked by hits, 0 s per visit.
    Fill(page.period.m_mapReferrerSite["http://b.example"], {20, 0, 0, 0, 0, 5, 0});
    const CTableCells byVisits = Table(102, 50, emRSFTVisits);
    ASSERT_EQ(byVisits.size(), 1u + 1 + 3);
    // 100 / 3 = 33.3 s is shown as whole seconds. The bounce rate divides by 3 + 1 entries, not by
    // the 3 visits, hence 75.00% and not 100.00%.
    EXPECT_EQ(byVisits[1][8], "0:33");
    EXPECT_EQ(byVisits[1][9], "75.00%");
    const CTableCells byHits = Table(102, 50, emRSFTHits);
    ASSERT_EQ(byHits.size(), 1u + 2 + 3);
    // With 20 hits against 9, the site without visits comes first once hits are the ranking
    // measure.
    EXPECT_NE(byHits[1][1].find("b.example"), std::string::npos);
    EXPECT_EQ(byHits[1][7], "0.00%");  // no bytes: no share
    EXPECT_EQ(byHits[1][8], "0:00");
    EXPECT_EQ(byHits[1][9], "0.00%");  // a = 0, b = 5
}

TEST_F(ReferrerGrid, SearchPhrasesArePlainTextWithDivisorOne) {
    CReferrerStatMap& phrases = page.period.m_mapSearchPhrase;
    // Cleared first so that the two phrases below are the only rows counted.
    phrases.RemoveAll();
    Fill(phrases["<script>x & y"], {7, 0, 7, 700, 0, 0, 0});
    Fill(phrases["blue widgets"], {4, 2, 4, 3000, 1, 1, 90});
    page.period.m_TotalData.m_sumSearchPhrase = Sum({11, 2, 11, 3700, 1, 1, 90});
    const CTableCells rows = Table(110, 50, emRSFTHits);
    ASSERT_EQ(rows.size(), 1u + 2 + 2);
    // With 0 visits the per-visit cells divide by 1, so 7 pageviews give 7.00 and 700 bytes stay
    // 700. The ranking is by hits, which lets a phrase without visits appear.
    EXPECT_EQ(Join(rows[1]), "1|&lt;script&gt;x &amp; y|0|7|7.00|700&nbsp;Bytes|700&nbsp;Bytes|0:00|0.00%");
    EXPECT_EQ(Join(rows[2]), "2|blue widgets|2|4|2.00|2.93&nbsp;KB|1.46&nbsp;KB|0:45|50.00%");
    // Averages are taken from the sums, not from the rows: 11 / 2 = 5.50 pageviews, 3700 / 2 =
    // 1850 bytes = 1.81 KB and 90 / 2 = 45 s.
    EXPECT_EQ(Join(rows[4]), "|Total|2|11|5.50|3.61&nbsp;KB|1.81&nbsp;KB|0:45|50.00%");
    EXPECT_EQ(html.find("<a "), std::string::npos);
    EXPECT_EQ(html.find("<script"), std::string::npos);
}

TEST_F(ReferrerGrid, RankingTakesTheItemCountTiesByKey) {
    for (int i = 0; i < 10; ++i) {
        const std::string k = "http://s" + std::to_string(i) + ".example";
        Fill(page.period.m_mapReferrerSite[k.c_str()], {1, i < 5 ? 2 : 1, 10 - i, 0, 0, 0, 0});
    }
    Fill(page.period.m_mapReferrerSite["http://zero.example"], {1, 0, 0, 0, 0, 0, 0});
    // Sort field 4 (entries) ranks by visits; the five with 2 visits by key.
    const CTableCells rows = Table(102, 3, static_cast<ERptSortFieldType>(4));
    ASSERT_EQ(rows.size(), 1u + 3 + 3);
    for (int i = 0; i < 3; ++i) EXPECT_NE(rows[1 + i][1].find("s" + std::to_string(i) + ".example"), std::string::npos);
    // Three sites with 2 visits each.
    EXPECT_EQ(rows[4][2], "6");  // the Subtotal adds the shown rows only
    EXPECT_EQ(Table(102, 100).size(), 1u + 10 + 3);  // the 0-visit site is left out
}

TEST_F(ReferrerGrid, NothingRankedWritesNothing) {
    bool bResult = false;
    EXPECT_TRUE(Table(102, 50, emRSFTVisits, &bResult).empty());
    // Writing nothing still counts as success; only the output is empty.
    EXPECT_TRUE(bResult);
    EXPECT_EQ(html.find("[table"), std::string::npos);
    Fill(page.period.m_mapReferrerSite["http://a.example"], {1, 1, 1, 1, 0, 0, 0});
    // An item count of zero or less shows no row even though a record now exists, and so the whole
    // table is dropped.
    EXPECT_TRUE(Table(102, 0).empty());
    EXPECT_TRUE(Table(102, -3).empty());
}

TEST_F(ReferrerGrid, HostileReferrersNeverBreakTheLink) {
    // The visit counts, 2 and 1, fix the order of the rows, so the checks below can address them
    // by index.
    Fill(page.period.m_mapReferrerURL["http://x.example/\"onmouseover=\"alert(1)"], {2, 2, 2, 2, 0, 0, 0});
    Fill(page.period.m_mapReferrerURL["javascript:alert(1)"], {1, 1, 1, 1, 0, 0, 0});
    const CTableCells rows = Table(103);
    ASSERT_EQ(rows.size(), 1u + 2 + 3);
    EXPECT_EQ(html.find("\"onmouseover"), std::string::npos);
    // The quotes of the address must become entities, otherwise the first one would end the href
    // value and the rest would turn into an attribute of its own.
    EXPECT_NE(rows[1][1].find("href=\"http://x.example/&quot;onmouseover=&quot;alert(1)\""), std::string::npos);
    EXPECT_EQ(rows[2][1].find("<a"), std::string::npos);  // no script link
}

TEST_F(ReferrerGrid, CountriesTotalIsThePeriod) {
    SetPeriod(page.period, 400, 120, 300, 8000, 1200, 100, 40);
    kvector<CRegionData>& c = page.period.m_vecRegion;
    ASSERT_EQ(c.size(), 243u);
    for (CRegionData& r : c) r.mfn_v_Reset();
    // Records are addressed by country index; the expected rows show 241 as Europe and 242 as
    // Asia/Pacific Region. The third one, with 9 visits, falls behind the two-row limit.
    Fill(c[241], {100, 20, 50, 2000, 6, 2, 300});
    Fill(c[242], {50, 10, 20, 0, 0, 4, 100});
    Fill(c[225], {50, 9, 20, 1000, 3, 1, 0});
    const CTableCells rows = Table(55, 2);
    ASSERT_EQ(rows.size(), 1u + 2 + 2);
    EXPECT_EQ(Join(rows[1]), "1|Europe|100|25.00%|20|16.67%|1.95&nbsp;KB|25.00%|2.50|0:15|75.00%");
    // 10 / 120 = 8.33% is padded with a leading space, while a zero share is written as a bare
    // 0.00%.
    EXPECT_EQ(Join(rows[2]), "2|Asia/Pacific Region|50|12.50%|10| 8.33%|0&nbsp;Bytes|0.00%|2.00|0:10|0.00%");
    // Adds the two shown rows only: 70 / 30 = 2.33 pageviews, 400 / 30 = 13 s and 6 of 12 entries.
    EXPECT_EQ(Join(rows[3]), "|Subtotal|150|37.50%|30|25.00%|1.95&nbsp;KB|25.00%|2.33|0:13|50.00%");
    // Taken from SetPeriod, not from the records, whose hits add up to only 200 of the 400: 1200 /
    // 120 = 10 s and 40 of 100 entries.
    EXPECT_EQ(Join(rows[4]), "|Total|400|100.00%|120|100.00%|7.81&nbsp;KB|100.00%|2.50|0:10|40.00%");
}

TEST_F(ReferrerGrid, CountriesAreWrittenWithoutRowsAndWithoutBases) {
    SetPeriod(page.period, 0, 0, 0, 0, 0, 0, 0);
    for (CRegionData& r : page.period.m_vecRegion) r.mfn_v_Reset();
    bool bResult = false;
    const CTableCells rows = Table(55, 50, emRSFTVisits, &bResult);
    EXPECT_TRUE(bResult);
    // Unlike the referring sites, the country table is written without any ranked row: heads,
    // Subtotal and Total.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(Join(rows[1]), "|Subtotal|0|0.00%|0|0.00%|0&nbsp;Bytes|0.00%|0.00|0:00|0.00%");
    EXPECT_EQ(Join(rows[2]), "|Total|0|0.00%|0|0.00%|0&nbsp;Bytes|0.00%|0.00|0:00|0.00%");
}

TEST_F(ReferrerGrid, SearchEnginesTotalIsAShareOfThePeriod) {
    SetPeriod(page.period, 500, 200, 400, 10000, 0, 150, 60);
    kvector<CSearchEngineStatData>& e = page.period.m_vecSearchEngine;
    ASSERT_GE(e.size(), 2u);
    for (CSearchEngineStatData& r : e) r.mfn_v_Reset();
    Fill(e[1], {40, 30, 60, 2000, 0, 30, 600});
    Fill(e[0], {30, 20, 40, 1000, 10, 10, 400});
    page.period.m_TotalData.m_sumSearchEngine = Sum({70, 50, 100, 3000, 10, 40, 1000});
    const CTableCells rows = Table(106);
    ASSERT_EQ(rows.size(), 1u + 2 + 2);
    const auto& engines = g_pDataManager->mfn_x_GetWebLogOption().m_vecSearchEngine;
    // Records and configured engines share an index, so e[1], first with 30 visits, must carry the
    // name of engines[1].
    EXPECT_EQ(rows[1][1], engines[1].m_strName);
    EXPECT_EQ(rows[1][9], "0.00%");  // visits without one-page visits
    // The counts are those of the engine sum, but the shares divide by the period: 50 / 200 =
    // 25.00% of the visits and 3000 / 10000 = 30.00% of the bytes. The bounce rate uses the sum's
    // own entries, 10 / (10 + 40).
    EXPECT_EQ(Join(rows[4]), "|Total|50|25.00%|100|25.00%|2.93&nbsp;KB|30.00%|0:20|20.00%");
}

}  // namespace
