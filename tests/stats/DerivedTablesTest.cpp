/*
 * Fills a one-day statistics record by hand, runs the steps that derive further tables from it,
 * and compares the results with totals worked out in advance. ProgramData swaps the program-wide
 * intranet and agent lists for small ones and loads a tiny location database; Day holds the record
 * and its visitors, some of which point into that shared data. Tests that use both create
 * ProgramData first, and rebuild the agent trie after changing a list. Raw tables lead to derived
 * ones through mfn_v_GenerateExData, and on into the day totals through mfn_v_PreprocessData.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/ProgressCallbackData.h"
#include "classify/IPAddr.h"
#include "classify/IPInfo.h"
#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "stats/ExDayStatData.h"
#include "store/LogDataManager.h"
#include "tests/stats/StatTestUtil.h"

using kvsatest::ScopedValue;

namespace {
// Stands in a row of the database where a string index is expected but the range or place has no
// such text.
constexpr uint32_t kNone = CIPInfo::kNoString;
CLogDataManager& DM() { return CLogDataManager::X(); }
CWebLogOption& Options() { return DM().mfn_x_GetWebLogOption(); }

// Appends the low byte first whatever the byte order of the host, so 225 becomes E1 00 00 00.
void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A location database of two ranges: 0.0.0.0/8 in Bayern, Munich (country
// 81) with the dotless domain "nodot", and 1.0.0.0/24 in country 225 with
// provider "Example ISP" and domain "example.net".
std::string LocationDb() {
    std::string s;
    Put32(s, CIPInfo::kMagic);
    Put32(s, CIPInfo::kVersion);
    // Each range row holds start, end, place row, provider string and domain string, the last
    // three as indexes into the tables below. The first range thus takes place row 1 (country 81,
    // strings 3 and 4), no provider, and string 2, "nodot".
    const std::vector<std::vector<uint32_t>> ranges = {{0x00000000, 0x00FFFFFF, 1, kNone, 2},
                                                       {0x01000000, 0x010000FF, 0, 0, 1}};
    Put32(s, 2);
    for (const auto& r : ranges)
        for (uint32_t v : r) Put32(s, v);
    Put32(s, 2);
    // Two place rows of country, state and city. The country is a plain number, while state and
    // city are string indexes; row 0 has neither.
    for (uint32_t v : {225u, kNone, kNone, 81u, 3u, 4u}) Put32(s, v);
    const std::vector<std::string> strings = {"Example ISP", "example.net", "nodot", "Bayern", "Munich"};
    Put32(s, static_cast<uint32_t>(strings.size()));
    // Strings follow as a length and the bare bytes, without a terminator. Their order matters,
    // because the rows above refer to them by position.
    for (const std::string& str : strings) {
        Put32(s, static_cast<uint32_t>(str.size()));
        s += str;
    }
    return s;
}

// Covers both 10.x visitors of AddVisitors, which lie outside the two location ranges. Their
// department, domain, provider and region can therefore come only from this record.
CIPRecord IntranetRecord() {
    CIPRecord r;
    fn_b_Ascii2Addr("10.0.0.1", r.m_IPRange.m_Start);
    fn_b_Ascii2Addr("10.255.255.255", r.m_IPRange.m_End);
    r.m_strDeptName = "Sales";
    r.m_strDomain = "corp.example.com";
    r.m_strISP = "CorpNet";
    r.m_eCountry = 5;
    r.m_strState = "S";
    r.m_strCity = "C";
    return r;
}

// Name and pattern are separate because the tables are keyed by the name: an agent containing
// "Windows NT" is counted under "Windows".
CAgentSpecialData Agent(const char* name, const char* pattern) {
    CAgentSpecialData d;
    d.m_strName = name;
    d.m_vecIncStr.push_back(pattern);
    return d;
}

// Program data for one test: an intranet list, small agent lists and the
// location database above, all put back afterwards.
struct ProgramData {
    // Destroyed last, after the lists are back: the trie follows them.
    struct RebuildAgentTree {
        ~RebuildAgentTree() { DM().mfn_v_BuildAgentSearchTree(); }
    } rebuild;
    kvsatest::TempDir dir;
    ScopedValue<kvector<CIPRecord>> intranet{Options().m_IntranetOption.m_vecRecord, {IntranetRecord()}};
    ScopedValue<kvector<CAgentSpecialData>> os{Options().mfn_x_GetOSArray(), {Agent("Windows", "Windows NT")}};
    ScopedValue<kvector<CAgentSpecialData>> spider{Options().mfn_x_GetSpiderArray(), {Agent("Googlebot", "Googlebot")}};
    ScopedValue<kvector<CAgentSpecialData>> browser{Options().mfn_x_GetBrowserArray(), {Agent("Firefox", "Firefox")}};
    // The members above are initialised before this body runs, so the trie is built from the test
    // lists and not from the ones they replace.
    ProgramData() {
        DM().mfn_v_BuildAgentSearchTree();
        const std::string path = dir.file("raruvo.ex");
        kvsatest::WriteFile(path, LocationDb());
        CUnixProgressCallbackData quiet;
        // A constructor cannot use the ASSERT macros, so a failed load is recorded here and the
        // test still goes on.
        EXPECT_TRUE(DM().mfn_b_LoadIPInfo(path.c_str(), quiet));
    }
    // The body of a destructor runs before the members are destroyed, so the location data goes
    // first, then the lists are put back, and the trie is rebuilt at the end.
    ~ProgramData() { DM().mfn_v_ReleaseIPInfoData(); }
};

struct Day {
    CProjectData project;
    CProfileData profile;
    CExDayStatData day;
    CWebVisitPathItem deepNode;
    static constexpr long kFirst = 1700000000;

    Day() {
        day.mfn_v_Init(project, profile);
        // Visitor stamps its visits with this same second, so a visitor counts as started on this
        // day unless a test moves the start back.
        day.m_tmFirst = CKTime(kFirst);
    }
    // Adds or overwrites the visitor with this id and returns the entry for further changes. With
    // bLocate set, the location database must already be loaded, since the lookup result is stored
    // as a pointer; without it the visitor stays unlocated.
    CClientHostStatData& Visitor(const char* id, const char* addr, int64_t hits, bool bLocate = true) {
        CClientHostStatData& v = day.m_mapClientHost[id];
        v.m_strClientHost.mfn_v_Assign(addr, std::strlen(addr));
        v.m_i64Hits = hits;
        v.m_i64Visits = 1;
        v.m_tmVisitStart = CKTime(kFirst);
        if (bLocate) v.m_pIPRange = DM().mfn_x_GetIPInfo().mfn_p_GetIPRangeData(addr);
        return v;
    }
    // Visitors: intranet, located IPv4, 6to4 (open visit, started the day
    // before), native IPv6, first octet 0 with a dotless domain, one without
    // hits and one with an empty id.
    void AddVisitors() {
        CClientHostStatData& corp = Visitor("corp", "10.1.2.3", 3);
        corp.m_i64StayLength = 60;
        corp.m_dwSinglePageVisits = 1;
        corp.m_iPathDepth = 2;
        CClientHostStatData& web = Visitor("web", "1.0.0.7", 2);
        // The visitor keeps only a pointer to this node, so the node is a member of Day and lives
        // as long as the record. No path depth is set on the visitor itself, which makes the
        // node's 35 the depth that counts.
        deepNode.m_iDepth = 35;
        web.m_pPathNode = &deepNode;
        CClientHostStatData& tunnel = Visitor("tunnel", "2002:c000:0201::", 1, false);
        // The flag and the earlier start are tested apart: the open visit keeps this visitor out
        // of the depth buckets, and a start 100 seconds before the day keeps it out of the unique
        // visitors. Its hit still counts for the networks.
        tunnel.m_dwFlags |= kStatFlagVisitOpen;
        tunnel.m_tmVisitStart = CKTime(kFirst - 100);
        Visitor("v6", "2001:db8::1", 1, false);
        Visitor("zero", "0.0.0.9", 1).m_iPathDepth = 1;
        // No hits but seven visits: absent from the tables built on hits, yet a unique visitor
        // with the value 7.
        Visitor("idle", "10.9.9.9", 0).m_i64Visits = 7;
        Visitor("", "1.0.0.8", 1).m_tmVisitStart = CKTime(0);
    }
};

// Uses Lookup because the index operator would create the missing entry and change the counts
// checked afterwards. The result -1 tells an absent key from an entry with zero hits.
int64_t Hits(CBaseStatMap& m, const char* key) {
    CWebBaseStatData* p = nullptr;
    return m.Lookup(key, p) ? p->m_i64Hits : -1;
}
int64_t Hits(CReferrerStatMap& m, const char* key) {
    CReferrerStatData* p = nullptr;
    return m.Lookup(key, p) ? p->m_i64Hits : -1;
}
int64_t Hits(CNetworkMap& m, unsigned int key) {
    CReferrerStatData* p = nullptr;
    return m.Lookup(key, p) ? p->m_i64Hits : -1;
}
}  // namespace

TEST(DerivedTables, VisitorTablesComeFromAddressesIntranetAndLocation) {
    // Declared before the day and so destroyed after it: the visitors hold pointers to intranet
    // records and location ranges that this object keeps in place.
    ProgramData data;
    Day d;
    d.AddVisitors();
    ScopedValue<bool> unique(d.profile.m_bUniqueVisitorStat, true);
    d.day.mfn_v_GenerateExData(d.profile);
    CExDayStatData& x = d.day;

    // Compares addresses, not contents: the visitor refers to the very record in the option list.
    EXPECT_EQ(x.m_mapClientHost["corp"].m_pIntranetDept, &Options().m_IntranetOption.m_vecRecord[0]);
    EXPECT_EQ(x.m_mapDept.GetCount(), 1u);
    EXPECT_EQ(Hits(x.m_mapDept, "Sales"), 3);
    EXPECT_EQ(x.m_mapDept["Sales"].m_i64StayLength, 60);
    EXPECT_EQ(x.m_mapDept["Sales"].m_dwSinglePageVisits, 1u);

    // The id-less visitor counts only where the key test is not applied.
    EXPECT_EQ(x.m_IPv4Data.m_i64Hits, 6);
    EXPECT_EQ(x.m_IPv6TunnelData.m_i64Hits, 1);
    EXPECT_EQ(x.m_IPv6Data.m_i64Hits, 1);
    struct {
        unsigned int c, b, a;
        int64_t hits;
    } const nets[] = {{0x0A010200, 0x0A010000, 0x0A000000, 3},
                      {0x01000000, 0x01000000, 0x01000000, 2},
                      {0xC0000200, 0xC0000000, 0xC0000000, 1},  // 6to4 of 192.0.2.1
                      {0, 0, 0, 1}};
    for (const auto& n : nets) {
        EXPECT_EQ(Hits(x.m_mapClassCNet, n.c), n.hits) << std::hex << n.c;
        EXPECT_EQ(Hits(x.m_mapClassBNet, n.b), n.hits) << std::hex << n.b;
        EXPECT_EQ(Hits(x.m_mapClassANet, n.a), n.hits) << std::hex << n.a;
    }
    // The native IPv6 visitor has no IPv4 address to derive a network from, which leaves four.
    EXPECT_EQ(x.m_mapClassCNet.GetCount(), 4u);

    // The top domain is what follows the first dot: "corp.example.com" gives "example.com",
    // "example.net" gives "net", and a name without a dot gives no entry. Domain "example.net" has
    // 3 hits, 2 from web and 1 from the visitor with the empty id, whereas provider "Example ISP"
    // has only the 2 of web.
    struct {
        CBaseStatMap& map;
        const char* key;
        int64_t hits;  // -1: absent
    } const named[] = {
        {x.m_mapDomain, "corp.example.com", 3},
        {x.m_mapDomain, "example.net", 3},
        {x.m_mapDomain, "nodot", 1},
        {x.m_mapTopDomain, "example.com", 3},
        {x.m_mapTopDomain, "net", 3},
        {x.m_mapTopDomain, "nodot", -1},
        {x.m_mapISP, "CorpNet", 3},
        {x.m_mapISP, "Example ISP", 2},
    };
    for (const auto& n : named) EXPECT_EQ(Hits(n.map, n.key), n.hits) << n.key;
    EXPECT_EQ(x.m_mapTopDomain.GetCount(), 2u);
    EXPECT_EQ(x.m_mapISP.GetCount(), 2u);

    // Stops the test on a wrong size, since the lines below index the vector directly up to 225.
    ASSERT_EQ(x.m_vecRegion.size(), CExDayStatData::kRegionCount);
    EXPECT_EQ(x.m_vecRegion[5].m_i64Hits, 3);
    EXPECT_EQ(x.m_vecRegion[5].m_mapChild["S"].m_mapChild["C"].m_i64Hits, 3);
    EXPECT_EQ(x.m_vecRegion[225].m_i64Hits, 2);
    // The place row of country 225 has neither state nor city, so the hits stay at the country and
    // no child with an empty name appears.
    EXPECT_TRUE(x.m_vecRegion[225].m_mapChild.IsEmpty());
    EXPECT_EQ(x.m_vecRegion[81].m_mapChild["Bayern"].m_mapChild["Munich"].m_i64Hits, 1);
    // The tunnel and v6 visitors have no location, and their hits are not gathered under region 0.
    EXPECT_EQ(x.m_vecRegion[0].m_i64Hits, 0);

    // Buckets: corp depth 2, web node depth 35, v6 depth 0, zero depth 1;
    // the open 6to4 visit is not counted.
    const std::vector<int64_t> depth(x.m_vecVisitDepth.begin(), x.m_vecVisitDepth.end());
    // Depth 35 lies beyond the buckets and lands in the last one, index 20. The idle visitor has
    // depth 0 but no hits, so bucket 0 holds v6 alone.
    std::vector<int64_t> want(CExDayStatData::kVisitDepthCount, 0);
    want[0] = want[1] = want[2] = want[20] = 1;
    EXPECT_EQ(depth, want);

    // Every visitor whose visit started this day, hits or not.
    EXPECT_EQ(x.m_mapUniqueVisitor.GetCount(), 5u);
    EXPECT_EQ(static_cast<int>(x.m_mapUniqueVisitor["idle"]), 7);
    CKInt* p = nullptr;
    EXPECT_FALSE(x.m_mapUniqueVisitor.Lookup("tunnel", p));
    // The total counts ids, not visits: the five visits tables add up to 11 because idle alone
    // brings 7.
    EXPECT_EQ(x.m_TotalData.m_i64UniqueVisitors, 5);
}

TEST(DerivedTables, PhrasesKeywordsAndAgents) {
    ProgramData data;
    Day d;
    CExDayStatData& x = d.day;
    ASSERT_GE(x.m_vecSearchEngine.size(), 2u);
    // Phrases keep their text as typed, quotes and double blanks included, and are summed over the
    // engines: "red  car" gets 1 + 4 = 5. Keywords are split out of them without quotes or blanks,
    // so "red" gets 2 + 1 + 4 = 7 and the phrase of blanks gives none.
    x.m_vecSearchEngine[0].m_mapSearchPhrase["\"red shoes\""].m_i64Hits = 2;
    x.m_vecSearchEngine[0].m_mapSearchPhrase["red  car"].m_i64Hits = 1;
    x.m_vecSearchEngine[1].m_mapSearchPhrase["red  car"].m_i64Hits = 4;
    x.m_vecSearchEngine[1].m_mapSearchPhrase["   "].m_i64Hits = 5;
    x.m_mapAgent["Mozilla/5.0 (Windows NT 10.0) Firefox/1"].m_i64Hits = 4;
    x.m_mapAgent["Googlebot/2.1"].m_i64Hits = 2;
    // Named from its first 512 bytes only: the browser pattern lies beyond.
    const std::string sLong = std::string(600, 'x') + " Firefox";
    x.m_mapAgent[sLong.c_str()].m_i64Hits = 1;
    d.day.mfn_v_GenerateExData(d.profile);

    EXPECT_EQ(Hits(x.m_mapSearchPhrase, "\"red shoes\""), 2);
    EXPECT_EQ(Hits(x.m_mapSearchPhrase, "red  car"), 5);
    EXPECT_EQ(Hits(x.m_mapSearchPhrase, "   "), 5);
    EXPECT_EQ(x.m_mapSearchKeyword.GetCount(), 3u);
    EXPECT_EQ(Hits(x.m_mapSearchKeyword, "red"), 7);
    EXPECT_EQ(Hits(x.m_mapSearchKeyword, "shoes"), 2);
    EXPECT_EQ(Hits(x.m_mapSearchKeyword, "car"), 5);

    EXPECT_EQ(Hits(x.m_mapOS, "Windows"), 4);
    // The spider and the long agent match no system pattern and add no entry of their own here.
    EXPECT_EQ(x.m_mapOS.GetCount(), 1u);
    EXPECT_EQ(Hits(x.m_mapSpider, "Googlebot"), 2);
    EXPECT_EQ(x.m_mapSpider.GetCount(), 1u);
    EXPECT_EQ(Hits(x.m_mapBrowser, "Firefox"), 4);
    // An agent that matches no browser is listed under its own text, cut to the scanned length.
    // The spider is not listed among the browsers, which leaves two entries.
    EXPECT_EQ(Hits(x.m_mapBrowser, std::string(CExDayStatData::kMaxAgentScanLength, 'x').c_str()), 1);
    EXPECT_EQ(x.m_mapBrowser.GetCount(), 2u);
}

// A close names its agents as the trie of the moment does: a later day
// with the same agents (named from what the earlier close kept) gets the
// same tables, and a trie rebuilt from other lists names them anew.
TEST(DerivedTables, AgentNamesFollowTheTrieFromDayToDay) {
    ProgramData data;
    // Each call closes a fresh day with the same three agents and returns its tables as
    // "name=hits" texts. Sorting makes the result independent of the order in which the maps are
    // walked, so two calls can be compared directly.
    auto names = [] {
        Day d;
        d.day.m_mapAgent["Mozilla/5.0 (Windows NT 10.0) Firefox/1"].m_i64Hits = 4;
        d.day.m_mapAgent["Googlebot/2.1"].m_i64Hits = 2;
        d.day.m_mapAgent[(std::string(600, 'x') + " Firefox").c_str()].m_i64Hits = 1;
        d.day.mfn_v_GenerateExData(d.profile);
        std::vector<std::string> v;
        for (auto* m : {&d.day.m_mapOS, &d.day.m_mapSpider, &d.day.m_mapBrowser}) {
            for (auto& a : *m) v.push_back(std::string(a.key.c_str()) + "=" + std::to_string(a.value.m_i64Hits));
            v.push_back("|");
        }
        std::sort(v.begin(), v.end());
        return v;
    };
    const std::vector<std::string> first = names();
    EXPECT_NE(std::find(first.begin(), first.end(), "Firefox=4"), first.end());
    EXPECT_EQ(names(), first);
    {
        ScopedValue<kvector<CAgentSpecialData>> renamed{Options().mfn_x_GetBrowserArray(), {Agent("Fox", "Firefox")}};
        // Swapping the list alone is not enough: names come from the trie, which has to be built
        // again from the new patterns.
        DM().mfn_v_BuildAgentSearchTree();
        const std::vector<std::string> other = names();
        EXPECT_NE(std::find(other.begin(), other.end(), "Fox=4"), other.end());
        EXPECT_EQ(std::find(other.begin(), other.end(), "Firefox=4"), other.end());
    }
    // Has to stand after the block, because the old browser list returns only when the scoped
    // value ends.
    DM().mfn_v_BuildAgentSearchTree();
    EXPECT_EQ(names(), first);
}

TEST(DerivedTables, SumsAddTheTablesIntoTheDayTotals) {
    ProgramData data;
    Day d;
    CExDayStatData& x = d.day;
    ASSERT_GE(x.m_vecFileType.size(), 4u);
    auto file = [&](const char* key, int type, int64_t hits) -> CWebFileStatData& {
        CWebFileStatData& f = x.m_mapFile[key];
        f.m_iFileType = type;
        f.m_i64Hits = hits;
        return f;
    };
    CWebFileStatData& page = file("/a.html", 0, 5);
    file("/b.zip", 1, 2);
    file("/c.gif", 2, 3);
    file("/odd", 99, 1);  // type beyond the list: in the file sum only
    // An alias is skipped in the sums, or its 9 hits would count on top of the page it points to.
    // The file sum is 5 + 2 + 3 + 1 = 11.
    file("/alias", 0, 9).m_pAliasOf = &page;
    x.m_mapHTTPError["404"].m_i64Hits = 3;
    x.m_mapWin32Error["5"].m_i64Hits = 2;
    x.m_TotalData.m_i64HTTPErrors = 50;  // replaced
    x.m_TotalData.m_i64Win32Errors = 1;  // added to
    x.m_TotalData.m_i64PageViews = 100;
    x.m_mapUser["bob"].m_i64Hits = 2;
    x.m_mapUser["bob"].m_i64StayLength = 30;
    x.m_vecSearchEngine[0].m_i64Hits = 3;
    x.m_vecSearchEngine[0].m_dwMultiPageVisits = 2;
    x.m_PathTree.mfn_p_GetChild("/a.html")->m_dwHits = 2;
    x.m_mapAgent["Mozilla/5.0 (Windows NT 10.0) Firefox/1"].m_i64Hits = 4;
    d.AddVisitors();
    // Runs the generation first and the sums after it, which is why the visitors and the agent set
    // up above also show in the sums for domain, provider and system.
    d.day.mfn_v_PreprocessData(d.project, d.profile);

    const CWebDailyStatData& t = x.m_TotalData;
    struct {
        const char* what;
        int64_t got, want;
    } const sums[] = {
        {"http errors", t.m_i64HTTPErrors, 3},
        {"win32 errors", t.m_i64Win32Errors, 3},
        {"file sum", t.m_sumFile.m_i64Hits, 11},
        {"page views", t.m_i64PageViews, 105},
        {"downloads", t.m_i64DownloadHits, 2},
        {"images", t.m_i64ImageHits, 3},
        {"file types", t.m_sumFileType.m_i64Hits, 10},
        {"os", t.m_sumOS.m_i64Hits, 4},
        {"browser", t.m_sumBrowser.m_i64Hits, 4},
        {"domain", t.m_sumDomain.m_i64Hits, 7},
        {"top domain", t.m_sumTopDomain.m_i64Hits, 6},
        {"isp", t.m_sumISP.m_i64Hits, 5},
        {"dept", t.m_sumDept.m_i64Hits, 3},
        {"dept stay", t.m_sumDept.m_i64StayLength, 60},
        {"user", t.m_sumUser.m_i64Hits, 2},
        {"user stay", t.m_sumUser.m_i64StayLength, 30},
        {"engine", t.m_sumSearchEngine.m_i64Hits, 3},
        {"engine multi", t.m_sumSearchEngine.m_i64MultiPageVisits, 2},
        {"path", t.m_i64PathHits, 2},
        {"single path", t.m_i64SinglePathHits, 2},
    };
    for (const auto& s : sums) EXPECT_EQ(s.got, s.want) << s.what;
    // These are the 5 hits of "/a.html", whose type number is 0.
    EXPECT_EQ(x.m_vecFileType[1].m_i64Hits, 5);
}

// The generation adds into the address families, depth buckets and sums, so
// one content is generated once; a reset makes the record fresh again.
TEST(DerivedTables, GenerationRunsOncePerContent) {
    ProgramData data;
    Day d;
    CExDayStatData& x = d.day;
    x.m_mapWin32Error["5"].m_i64Hits = 2;
    d.AddVisitors();
    x.mfn_v_PreprocessData(d.project, d.profile);
    EXPECT_TRUE(x.mfn_b_IsPreprocessed());
    // The copy takes over the mark together with the derived tables, so it counts as generated
    // too.
    const CExDayStatData once(x);
    EXPECT_TRUE(once.mfn_b_IsPreprocessed());

    x.mfn_v_PreprocessData(d.project, d.profile);
    EXPECT_EQ(x.m_IPv4Data.m_i64Hits, 6);
    EXPECT_EQ(x.m_vecVisitDepth[2], 1);
    EXPECT_EQ(x.m_TotalData.m_i64Win32Errors, 2);
    EXPECT_EQ(x.m_TotalData.m_sumISP.m_i64Hits, 5);
    // A step called on its own is not guarded.
    x.mfn_v_GenerateIPMap();
    EXPECT_EQ(x.m_IPv4Data.m_i64Hits, 12);

    x.mfn_v_Reset();
    EXPECT_FALSE(x.mfn_b_IsPreprocessed());
    // Reset empties the sized vectors as well, so the record needs Init again before the steps can
    // fill regions and depths.
    x.mfn_v_Init(d.project, d.profile);
    d.Visitor("again", "1.0.0.9", 4);
    x.mfn_v_PreprocessData(d.project, d.profile);
    EXPECT_EQ(x.m_IPv4Data.m_i64Hits, 4);
    EXPECT_EQ(x.m_TotalData.m_sumISP.m_i64Hits, 4);
}

// Steps whose source is empty or whose option is off keep their target.
TEST(DerivedTables, StepsWithNothingToDoKeepTheirTables) {
    Day d;
    CExDayStatData& x = d.day;
    // An empty intranet list is what makes the department step do nothing, even for a 10.x
    // address.
    ScopedValue<kvector<CIPRecord>> noIntranet(Options().m_IntranetOption.m_vecRecord, {});
    x.m_mapDept["kept"].m_i64Hits = 1;
    x.m_mapSearchKeyword["kept"].m_i64Hits = 1;
    x.m_mapUniqueVisitor["kept"] = 1;
    x.m_TotalData.m_i64UniqueVisitors = 9;
    CClientHostStatData& v = d.Visitor("v", "10.1.2.3", 1, false);
    // Moves the visit away from this day, so the second half finds no unique visitor although the
    // table holds one entry.
    v.m_tmVisitStart = CKTime(0);

    x.mfn_v_GenerateExData(d.profile);  // "uniquevisitorstat" off
    EXPECT_EQ(Hits(x.m_mapDept, "kept"), 1);
    EXPECT_EQ(v.m_pIntranetDept, nullptr);
    EXPECT_EQ(Hits(x.m_mapSearchKeyword, "kept"), 1);
    EXPECT_EQ(x.m_mapUniqueVisitor.GetCount(), 1u);
    EXPECT_EQ(x.m_TotalData.m_i64UniqueVisitors, 9);

    // On, with no visitor of this day: emptied, the total kept.
    ScopedValue<bool> unique(d.profile.m_bUniqueVisitorStat, true);
    x.mfn_v_GenerateUniqueVisitorData(d.profile);
    EXPECT_TRUE(x.m_mapUniqueVisitor.IsEmpty());
    EXPECT_EQ(x.m_TotalData.m_i64UniqueVisitors, 9);
}
