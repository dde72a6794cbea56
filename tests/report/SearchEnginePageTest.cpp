// "Phrase by Search Engines" (107) and "Top Searched Files And Phrase"
// (202): group rows, numbering restarting under each group, the item count
// bounding groups and phrases, escaped phrases, links to the files.
#include <gtest/gtest.h>

#include "report/pages/PageRows.h"
#include "store/LogDataManager.h"
#include "tests/report/TopGridPage.h"

using namespace reportfixture;

namespace {

size_t Count(const std::string& s, const std::string& sPart) {
    size_t n = 0;
    for (size_t i = s.find(sPart); i != std::string::npos; i = s.find(sPart, i + 1)) ++n;
    return n;
}

// The number cell of every phrase row, in order.
std::string Numbers(const CTableCells& t) {
    std::string s;
    for (size_t i = 1; i < t.size(); ++i) s += t[i].size() < 2 ? "-" : t[i][0];
    return s;
}

TEST(SearchEnginePage, PhrasesGroupedUnderTheEnginesWithTheirMeasures) {
    CBuilderPage page(emRFLImagesOnly);
    auto& engines = page.period.m_vecSearchEngine;
    ASSERT_GE(engines.size(), 3u);
    engines[1].m_i64Hits = 5;
    engines[2].m_i64Hits = 9;
    CReferrerStatData& p = engines[2].m_mapSearchPhrase["a <b> & c"];
    p.m_i64Hits = 4;
    p.m_i64PageViews = 10;
    p.m_i64Bandwidth = 3000;
    p.m_dwSinglePageVisits = 3;
    p.m_dwMultiPageVisits = 1;
    CReferrerStatData& q = engines[2].m_mapSearchPhrase["second"];
    q.m_i64Hits = 2;
    q.m_i64Visits = 2;
    q.m_i64PageViews = 3;
    q.m_i64Bandwidth = 1001;
    q.m_i64StayLength = 130;
    engines[1].m_mapSearchPhrase["only"].m_i64Hits = 1;

    const std::string sPage = page.Render(fn_x_GetSearchEngineRows(), 107, 50, emRSFTHits);
    const CTableCells t = fn_x_ParseTable(sPage);
    ASSERT_EQ(t.size(), 6u);
    EXPECT_EQ(fn_s_JoinCells(t[0]),
              "|Phrase|Visits|Pageviews|Pageview&nbsp; per Visit|Bandwidth|Bandwidth&nbsp; &nbsp;per "
              "Visit|Stay Length per Visit|Bounce Rate");
    // Engine 2 (most hits) first; its phrase without visits divides by 1.
    const auto& names = g_pDataManager->mfn_x_GetWebLogOption().m_vecSearchEngine;
    EXPECT_EQ(t[1].at(0), names[2].m_strName);
    EXPECT_EQ(t[4].at(0), names[1].m_strName);
    EXPECT_EQ(fn_s_JoinCells(t[2]), "1|a &lt;b&gt; &amp; c|0|10|10.00|2.93&nbsp;KB|2.93&nbsp;KB|0:00|75.00%");
    EXPECT_EQ(fn_s_JoinCells(t[3]), "2|second|2|3|1.50|1001&nbsp;Bytes|500&nbsp;Bytes|1:05|0.00%");
    EXPECT_EQ(Numbers(t), "-12-1");
    EXPECT_EQ(Count(sPage, "class=\"solid\""), 2u);

    // Ranked by visits, the phrase without visits is left out; the engines
    // keep their order by hits, and one item shows one engine.
    const CTableCells v = fn_x_ParseTable(page.Render(fn_x_GetSearchEngineRows(), 107, 1, emRSFTVisits));
    EXPECT_EQ(Numbers(v), "-1");
    EXPECT_EQ(v[2][1], "second");
}

TEST(SearchEnginePage, SearchedFilesLinkedWithTheirPhrases) {
    g_pDataManager->mfn_x_GetWebLogOption().m_ReportExportOption.m_bDisplayFileAsLink = false;
    CBuilderPage page(emRFLImagesOnly);
    for (int f = 0; f < 10; ++f) {
        CWebFileStatData& file = page.period.m_mapFile[("/f" + std::to_string(f) + ".jpg").c_str()];
        file.m_i64Hits = 1;
        file.m_dwSearched = static_cast<unsigned>(20 + f);
        for (int k = 0; k < 5; ++k)
            file.m_mapSearchPhrase[("p" + std::to_string(k) + (k == 0 ? "<x>" : "")).c_str()].m_i64Hits = 1 + k;
    }
    const std::string sPage = page.Render(fn_x_GetSearchEngineRows(), 202, 3);
    g_pDataManager->mfn_x_GetWebLogOption().m_ReportExportOption.m_bDisplayFileAsLink = true;
    const CTableCells t = fn_x_ParseTable(sPage);
    EXPECT_EQ(Numbers(t), "-123-123-123");
    EXPECT_EQ(Count(sPage, "class=\"solid\""), 3u);
    // The most searched file first, as a link even with links switched off.
    const size_t nFirst = sPage.find("href=\"http://www.example.com/f9.jpg\"");
    ASSERT_NE(nFirst, std::string::npos);
    EXPECT_LT(nFirst, sPage.find("href=\"http://www.example.com/f8.jpg\""));
    EXPECT_EQ(fn_s_JoinCells(t[2]), "1|p4|5");
    EXPECT_EQ(sPage.find("<x>"), std::string::npos);

    // The hostile twin: paths with quotes and script never leave the href.
    CBuilderPage hostile(emRFLHostile);
    CWebFileStatData& bad = hostile.period.m_mapFile["/a\"onmouseover=\"alert(1).html"];
    bad.m_dwSearched = 1;
    bad.m_mapSearchPhrase["<script>alert(1)</script>"].m_i64Hits = 1;
    const std::string sHostile = hostile.Render(fn_x_GetSearchEngineRows(), 202);
    EXPECT_EQ(sHostile.find("\"onmouseover"), std::string::npos);
    EXPECT_EQ(sHostile.find("<script"), std::string::npos);
    EXPECT_NE(sHostile.find("href=\"http://www.example.com/a&quot;onmouseover=&quot;alert(1).html\""),
              std::string::npos);
}

}  // namespace
