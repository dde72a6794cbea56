/*
 * Pins down the contents of the built-in tables: file types, agent definitions, server attacks and
 * search engines. Counts, order and a few chosen rows are compared, so a row that is dropped,
 * doubled or moved shows up here. The lists are filled through functions that merge rows with the
 * same name, and two tests call those functions directly to show the merge rules. Ids of search
 * engines are drawn from a replaceable source, which one test swaps for a counter of its own and
 * takes out again at the end.
 */
#include <gtest/gtest.h>

#include <set>

#include "classify/BuiltinLists.h"

namespace {

// A definition can hold several patterns, so this total is higher than the number of definitions
// in the lists checked below.
size_t PatternCount(const kvector<CAgentSpecialData>& v) {
    size_t n = 0;
    for (const auto& d : v) n += d.m_vecIncStr.size();
    return n;
}

// The comparison is exact, including letter case. The result points into v and becomes invalid
// when v is changed or destroyed; null means no such name.
const CAgentSpecialData* Find(const kvector<CAgentSpecialData>& v, const char* name) {
    for (const auto& d : v)
        if (d.m_strName == name) return &d;
    return nullptr;
}

// The counter moves on after each draw, so the first id is 1000 and the counter less 1000 is the
// number of ids drawn.
unsigned int gs_dwTestID = 1000;
unsigned int TestID() { return gs_dwTestID++; }

}  // namespace

TEST(BuiltinLists, FileTypeGroups) {
    kvector<CFileType> v;
    // Nine groups are put in first to show that the reset brings the list down to its own six
    // instead of adding to it.
    v.resize(9);
    fn_v_ResetFileTypeArray(v);
    ASSERT_EQ(v.size(), 6u);
    const char* names[] = {"Page Files", "Download Files", "Image Files", "Video Files", "Audio Files", ""};
    // The sixth group has neither a name nor extensions, but it still counts towards the size.
    size_t counts[] = {24, 24, 4, 14, 14, 0};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(v[i].m_strName, names[i]);
        EXPECT_EQ(v[i].m_vecExt.size(), counts[i]) << names[i];
    }
    EXPECT_EQ(v[0].m_vecExt.front(), "htm");
    EXPECT_EQ(v[0].m_vecExt.back(), "qry");
    // "bin" is in this group twice, at 11 and 17. Duplicates are kept, and the count of 24
    // includes both.
    EXPECT_EQ(v[1].m_vecExt[11], "bin");
    EXPECT_EQ(v[1].m_vecExt[17], "bin");
    EXPECT_EQ(v[3].m_vecExt.back(), "flv");
}

TEST(BuiltinLists, AgentListsCountsOrderAndMerges) {
    struct Case {
        void (*build)(kvector<CAgentSpecialData>&);
        size_t definitions, patterns;
        const char* first;
        const char* last;
    } cases[] = {
        {fn_v_InitOSData, 40, 54, "AIX", "X Windows"},
        {fn_v_InitSpiderData, 81, 97, "163BLOG  RSS Spider", "DuckDuckGo Spider"},
        {fn_v_InitBrowserData, 78, 87, "AppleWebKit", "WWWoffle download manager"},
        {fn_v_InitServerAttackData, 3, 6, "Possible Code Red Attack",
         "Possible NSIISlog.DLL Remote Buffer Overflow Attack"},
    };
    for (const auto& c : cases) {
        // If the two empty definitions survived, the counts below would be two too high and the
        // first name would be empty.
        kvector<CAgentSpecialData> v(2);  // the builders replace what was there
        c.build(v);
        EXPECT_EQ(v.size(), c.definitions) << c.first;
        EXPECT_EQ(PatternCount(v), c.patterns) << c.first;
        EXPECT_EQ(v.front().m_strName, c.first);
        EXPECT_EQ(v.back().m_strName, c.last);
        // Sorted, but for the three spiders added last: statistics store a
        // spider by its position, so they follow the older ones.
        const size_t nSorted = c.build == fn_v_InitSpiderData ? v.size() - 3 : v.size();
        // Neighbours are compared with the later one first, so a true result means that the two
        // are in the wrong order, while equal ones pass. With 81 spiders nSorted is 78 and i runs
        // from 1 to 77, leaving out the last three.
        for (size_t i = 1; i < nSorted; ++i)
            EXPECT_FALSE(fn_i_CompareAgentSpecialData(v[i], v[i - 1])) << v[i - 1].m_strName << " / " << v[i].m_strName;
        // The set drops repeated names, so equal sizes mean that rows with the same name were
        // merged into one definition.
        std::set<std::string> names;
        for (const auto& d : v) names.insert(d.m_strName);
        EXPECT_EQ(names.size(), v.size()) << "names differ byte-wise";
    }

    kvector<CAgentSpecialData> os;
    fn_v_InitOSData(os);
    const CAgentSpecialData* xp = Find(os, "Windows XP");
    ASSERT_NE(xp, nullptr);
    EXPECT_EQ(xp->m_vecIncStr, (kvector<std::string>{"Windows NT 5.1", "Windows XP", "WinXP"}));
    EXPECT_EQ(Find(os, "Windows ME")->m_vecIncStr.back(), "Windows 98; Win 9x 4.90");
    EXPECT_EQ(os[12].m_strName, "Linux RedHat");
    EXPECT_EQ(os[12].m_vecIncStr.size(), 3u);

    // A repeated row changes nothing; a new name appends; patterns are trimmed.
    kvector<CAgentSpecialData> v;
    // The pattern is stored as "x", so the second row finds it already there, and its link text
    // does not replace the first one. "a" differs from "A" by case and becomes a definition of its
    // own; its null link is stored as an empty text.
    fn_v_AddAgentData(v, "A", "  x ", "http://a/");
    fn_v_AddAgentData(v, "A", "x", "ignored");
    fn_v_AddAgentData(v, "a", "y", nullptr);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].m_vecIncStr, kvector<std::string>{"x"});
    EXPECT_EQ(v[0].m_strLinkText, "http://a/");
    EXPECT_EQ(v[1].m_strLinkText, "");
}

TEST(BuiltinLists, SearchEnginesOrderAndHostEntries) {
    // Engine names in list order with their host-entry counts.
    const struct {
        const char* name;
        size_t hosts;
    } expected[] = {
        {"3721", 1},         {"About", 1},          {"Aladin", 1},        {"All The Web", 1},   {"AltaVista", 5},
        {"AOL", 1},          {"Ask Jeeves", 1},     {"BaiDu", 1},         {"Bing", 1},          {"China Search", 1},
        {"Clusty.com", 1},   {"CMPNet", 1},         {"CNET", 1},          {"Crawler", 1},       {"Cuil", 1},
        {"Cyworld", 1},      {"Daum", 1},           {"Deja News", 1},     {"Dmoz", 1},          {"Dogpile", 1},
        {"eBlast", 1},       {"EuroSeek", 1},       {"Excite", 1},        {"FastSearch", 1},    {"Froogle", 1},
        {"Gee-Wiz", 1},      {"Google", 2},         {"GoTo", 1},          {"HotBot", 1},        {"iAsk", 1},
        {"InfoSeek", 1},     {"Iwon", 1},           {"Live Search", 1},   {"Look Smart", 1},    {"Lycos", 1},
        {"Magellan", 1},     {"Mamma", 1},          {"MetaCrawler", 2},   {"MSN", 2},           {"MyStore", 1},
        {"Naver", 1},        {"NetEase", 1},        {"Netscape", 2},      {"NorthernLight", 1}, {"Overture", 1},
        {"Pathfinder", 1},   {"PKU Search", 1},     {"PlanetSearch", 1},  {"Qihoo", 1},         {"Real Names", 1},
        {"REX Skyline", 1},  {"SavvySearch", 1},    {"Scrub the Web", 1}, {"Search.com", 1},    {"Searchhound", 1},
        {"Searchopolis", 1}, {"Sina.com.cn", 2},    {"Snap", 1},          {"Sogou.com", 1},     {"Sohu.com", 1},
        {"Soso.com", 1},     {"SuperShareware", 1}, {"Teoma", 1},         {"Thunderstone", 1},  {"Tom.com", 1},
        {"TuCowsSearch", 1}, {"Virgilio", 1},       {"Web.de", 1},        {"WebCrawler", 1},    {"Webtrends Net", 1},
        {"Yahoo", 2},        {"Zhongsou.com", 1},
    };
    fn_v_SetNewObjectIDSource(&TestID);
    // The counter is set back so that the totals below do not depend on ids drawn earlier.
    gs_dwTestID = 1000;
    kvector<CSearchEngineData> v;
    fn_v_InitSearchEngineData(v);
    // The loop indexes expected by the size of v, so the test must stop here if the sizes differ.
    ASSERT_EQ(v.size(), 72u);
    size_t hosts = 0;
    std::set<unsigned int> ids;
    for (size_t i = 0; i < v.size(); ++i) {
        EXPECT_EQ(v[i].m_strName, expected[i].name) << i;
        EXPECT_EQ(v[i].m_vecSpecial.size(), expected[i].hosts) << v[i].m_strName;
        hosts += v[i].m_vecSpecial.size();
        ids.insert(v[i].mfn_id_GetID());
        for (const auto& s : v[i].m_vecSpecial) {
            EXPECT_FALSE(s.m_strURLID.empty()) << v[i].m_strName;
            EXPECT_FALSE(s.m_vecPhraseHeader.empty()) << v[i].m_strName;
        }
    }
    // 72 engines have one host entry each, AltaVista has four more, and six others have one more:
    // 72 + 4 + 6 = 82.
    EXPECT_EQ(hosts, 82u);
    EXPECT_EQ(ids.size(), 72u);
    // One id is drawn per engine and not per row or host entry: 1000 + 72 = 1072. The second fill
    // adds another 72, giving 1144.
    EXPECT_EQ(gs_dwTestID, 1072u);
    fn_v_InitSearchEngineData(v);
    EXPECT_EQ(gs_dwTestID, 1144u);  // a second fill draws new ids
    // Takes the test counter out of use, so that tests running later in the same program do not
    // draw from it.
    fn_v_SetNewObjectIDSource(nullptr);

    // Positions count from 0 in the table above: 26 is Google, 70 Yahoo and 7 BaiDu.
    const CSearchEngineData& google = v[26];
    EXPECT_EQ(google.m_vecSpecial[0].m_strURLID, "google");
    EXPECT_EQ(google.m_vecSpecial[0].m_vecPhraseHeader,
              (kvector<std::string>{"q=", "as_q=", "query=", "p=", "as_epq"}));
    EXPECT_EQ(google.m_vecSpecial[0].m_strCodePageHeader, "ie=");
    const CSearchEngineData& yahoo = v[70];
    EXPECT_EQ(yahoo.m_vecSpecial[0].m_strDefCodePageID, "en_us");
    EXPECT_EQ(yahoo.m_vecSpecial[0].m_strCodePageHeader, "ei=");
    EXPECT_EQ(yahoo.m_vecSpecial[1].m_strDefCodePageID, "gb2312");
    EXPECT_EQ(yahoo.m_vecSpecial[1].m_strCodePageHeader, "");
    EXPECT_EQ(v[7].m_vecSpecial[0].m_vecPhraseHeader, (kvector<std::string>{"word=", "wd=", "kw="}));
    // All The Web (3) and FastSearch (23) use the same host text, so the host alone cannot tell
    // them apart.
    EXPECT_EQ(v[3].m_vecSpecial[0].m_strURLID, v[23].m_vecSpecial[0].m_strURLID);
}

// Rows are merged first by engine name and then by host text. The four rows here give one engine
// with two host entries, "e" and "f". The id 7 comes from the row that created the engine, and the
// 0 in later rows does not change it. The repeated "q=" is not added again.
TEST(BuiltinLists, AddSearchEngineMergesRows) {
    kvector<CSearchEngineData> v;
    fn_v_AddSearchEngine(v, "E", "e", "q=", "en_us", "ie=", 7);
    fn_v_AddSearchEngine(v, "E", "e", "p=", "utf8", "ei=", 0);
    fn_v_AddSearchEngine(v, "E", "e", "q=", "gb2312", "", 0);
    fn_v_AddSearchEngine(v, "E", "f", "x=", "utf8", "", 0);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].mfn_id_GetID(), 7u);
    ASSERT_EQ(v[0].m_vecSpecial.size(), 2u);
    const auto& e = v[0].m_vecSpecial[0];
    EXPECT_EQ(e.m_vecPhraseHeader, (kvector<std::string>{"q=", "p="}));
    EXPECT_EQ(e.m_strDefCodePageID, "gb2312");  // the later row wins
    EXPECT_EQ(e.m_strCodePageHeader, "ie=");  // the first row's stays
}

TEST(BuiltinLists, ServerAttacksHaveDistinctIds) {
    kvector<CAgentSpecialData> v;
    fn_v_InitServerAttackData(v);
    ASSERT_EQ(v.size(), 3u);
    // The ids are the position plus one, so 0 is not used by these three.
    for (size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i].mfn_id_GetID(), i + 1) << v[i].m_strName;
    // Copying must carry the ids over and not hand out new ones, or a copied list would no longer
    // agree with the original.
    kvector<CAgentSpecialData> copy = v;  // copies of the option lists keep them
    for (size_t i = 0; i < copy.size(); ++i) EXPECT_EQ(copy[i].mfn_id_GetID(), i + 1);
}
