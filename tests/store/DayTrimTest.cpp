#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/Globals.h"
#include "classify/KavroCountry.h"
#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "stats/DayFile.h"
#include "store/LogDataManager.h"
#include "store/StatKindLimits.h"
#include "tests/testutil/DayFixture.h"
#include "tests/testutil/FlaggedKeys.h"
#include "tests/testutil/TestUtil.h"

using kvsatest::ScopedValue;
using kvsatest::TempDir;

namespace {

struct NodeSpec {
    EReportID id;
    int count;
    ERptSortFieldType field;
};
// A report tree of only the given nodes, each with descending order.
CReportOption TreeOf(const std::vector<NodeSpec>& specs) {
    CReportOption root;
    for (const NodeSpec& s : specs) {
        CReportOption n("", "", s.id, true);
        n.mfn_v_SetItemCount(s.count);
        n.mfn_v_SetSortFieldType(s.field);
        n.mfn_v_SetSortType(emRSTDescending);
        root.mfn_p_AddChildReport(n);
    }
    return root;
}
void ForEachNode(CReportOption& node, const std::function<void(CReportOption&)>& f) {
    for (int i = 0; i < node.mfn_i_GetChildReportsCount(); ++i) {
        CReportOption* c = node.mfn_p_GetChildReportOption(i);
        f(*c);
        ForEachNode(*c, f);
    }
}

template <class M>
std::set<std::string> Keys(const M& map) {
    std::set<std::string> out;
    for (auto* a = map.mfn_p_GetFirstAssoc(); a; a = map.mfn_p_GetNextAssoc(a)) out.insert(a->key.c_str());
    return out;
}
std::set<std::string> Names(const std::string& prefix, int from, int to) {
    std::set<std::string> out;
    for (int i = from; i < to; ++i) out.insert(prefix + std::to_string(i));
    return out;
}

struct DayTrim : ::testing::Test, kvsatest::DayFixture {
    CDayStatDataLimitSizeProcessor proc;
    CExDayStatData day;
    ScopedValue<bool> quiet{g_bQuiteMode, true};
    ScopedValue<int> factor{CLogDataManager::X().mfn_x_GetWebLogOption().m_AnalyzeOption.m_iDataSaveFactor, 2};

    void SetUp() override { Init(day); }
    // Trims the day, writes it to a day file and reads it into out.
    void TrimSaveLoad(CExDayStatData& out) {
        EXPECT_EQ(proc.mfn_i_ProcessData(profile, day), 0);
        const std::string path = dir.file("day.dat");
        fn_v_SaveDayFile(path, day);
        Init(out);
        fn_v_LoadDayFile(path, out);
    }
    // 40 pages "/p<i>" (hits i + 1), 5 images "/i<i>" (hits 100 + i).
    void AddFiles() {
        for (int i = 0; i < 40; ++i) {
            CWebFileStatData& f = day.m_mapFile[("/p" + std::to_string(i)).c_str()];
            f.m_i64Hits = i + 1;
            f.m_iFileType = 0;
        }
        for (int i = 0; i < 5; ++i) {
            CWebFileStatData& f = day.m_mapFile[("/i" + std::to_string(i)).c_str()];
            f.m_i64Hits = 100 + i;
            f.m_iFileType = 2;
        }
    }
};

// Each table keeps exactly the first n(report) entries by its report's own
// measure; tables without a report and the never-kept tables are stored empty.
TEST_F(DayTrim, SaveLoadKeepsTheTopEntriesOfEachReport) {
    profile.m_ReportOption = TreeOf({{emRIDTopPageAccessGrid, 3, emRSFTHits},
                                     {emRIDTopAuthenticatedUsers, 2, emRSFTVisits},
                                     {emRIDVisitorsWhoSpentTheMostTime, 1, emRSFTStayLength},
                                     {emRIDTopClassCIPGrid, 1, emRSFTBandwidth},
                                     {emRIDTopTrackedFilesAccessGrid, 1, emRSFTHits},
                                     {emRIDPhraseBySearchEngines, 1, emRSFTHits}});
    AddFiles();
    for (int i = 0; i < 10; ++i) {
        const std::string k = std::to_string(i);
        CUserStatData& u = day.m_mapUser[("u" + k).c_str()];
        u.m_i64Hits = 50 - i;  // hits rank the other way round
        u.m_i64Visits = i + 1;
        CClientHostStatData& v = day.m_mapClientHost[("v" + k).c_str()];
        v.m_i64Hits = 1;
        v.m_i64StayLength = (i * 7) % 10;  // 9 for v7, 8 for v4
        CReferrerStatData& net = day.m_mapClassCNet[static_cast<unsigned int>(i) << 8];
        net.m_i64Hits = 1;
        net.m_i64Bandwidth = i < 8 ? 0 : i;  // only two networks have bandwidth
        day.m_mapClassANet[static_cast<unsigned int>(i) << 24].m_i64Hits = 1;
        day.m_mapTrackedFile[("t" + k).c_str()].m_i64Hits = i + 1;
        day.m_mapRemoteHost[("10.0.0." + k).c_str()].m_i64Hits = 1;
        day.m_mapBrowser[("b" + k).c_str()].m_i64Hits = 1;
    }
    ASSERT_FALSE(day.m_vecSearchEngine.empty());
    day.m_vecSearchEngine[0].m_i64Hits = 5;
    for (int i = 0; i < 5; ++i) {
        CReferrerStatData& p = day.m_vecSearchEngine[0].m_mapSearchPhrase[("q" + std::to_string(i)).c_str()];
        p.m_i64Hits = 10 - i;
        p.m_i64Visits = i;
    }

    CExDayStatData out;
    TrimSaveLoad(out);
    EXPECT_EQ(Keys(out.m_mapFile), Names("/p", 34, 40));  // 3 x factor 2, pages only
    EXPECT_EQ(Keys(out.m_mapUser), Names("u", 6, 10));
    EXPECT_EQ(Keys(out.m_mapClientHost), (std::set<std::string>{"v4", "v7"}));
    EXPECT_EQ(out.m_mapClassCNet.GetCount(), 2u);
    EXPECT_NE(out.m_mapClassCNet.mfn_p_Lookup(9u << 8), nullptr);
    EXPECT_EQ(out.m_mapClassANet.GetCount(), 10u);
    EXPECT_EQ(Keys(out.m_mapTrackedFile), (std::set<std::string>{"t8", "t9"}));
    EXPECT_EQ(Keys(out.m_vecSearchEngine[0].m_mapSearchPhrase), (std::set<std::string>{"q3", "q4"}));
    EXPECT_TRUE(out.m_mapRemoteHost.IsEmpty());
    EXPECT_TRUE(out.m_mapBrowser.IsEmpty());
}

// An engine's phrases level on visits at the cut are kept by key, whatever
// order the table was filled in: a day an appended run read back walks its
// phrases in another order than one run, and the period summed from it must
// keep the same phrases.
TEST_F(DayTrim, PhrasesLevelAtTheCutAreKeptByKeyInAnyFillOrder) {
    profile.m_ReportOption = TreeOf({{emRIDPhraseBySearchEngines, 2, emRSFTVisits}});
    for (const bool bReverse : {false, true}) {
        SCOPED_TRACE(bReverse ? "filled last key first" : "filled first key first");
        Init(day);
        ASSERT_FALSE(day.m_vecSearchEngine.empty());
        CSearchPhraseMap& phrases = day.m_vecSearchEngine[0].m_mapSearchPhrase;
        phrases["top"].m_i64Visits = 9;
        for (int k = 0; k < 12; ++k) {
            const int i = bReverse ? 11 - k : k;
            phrases[("q" + std::to_string(10 + i)).c_str()].m_i64Visits = 2;  // 2 x factor 2 = 4 kept
        }
        CExDayStatData out;
        TrimSaveLoad(out);
        EXPECT_EQ(Keys(out.m_vecSearchEngine[0].m_mapSearchPhrase),
                  (std::set<std::string>{"top", "q10", "q11", "q12"}));
    }
}

// The keep-all trim of a day that a later piece adds to: every record of the
// plain tables is kept, also those no ranking takes (no visits, no hits), and
// every search phrase of each file (a phrase cut there lost its counts so far
// when the next piece raised it into the report); the day's own close cuts
// the phrases to their report's count.
TEST_F(DayTrim, KeepAllKeepsEveryPlainRecordAndEachFilesPhrases) {
    profile.m_ReportOption = TreeOf({{emRIDTopPageAccessGrid, 1, emRSFTHits},
                                     {emRIDTopSearchedFilesAndPhrase, 2, emRSFTSearchPhrases},
                                     {emRIDTopReferringURLGrid, 1, emRSFTHits},
                                     {emRIDTopAuthenticatedUsers, 1, emRSFTVisits}});
    AddFiles();
    day.m_mapFile["/p0"].m_i64Hits = 0;
    CWebFileStatData& searched = day.m_mapFile["/p5"];
    for (int i = 0; i < 5; ++i) searched.m_mapSearchPhrase[("q" + std::to_string(i)).c_str()].m_i64Hits = i + 1;
    for (int i = 0; i < 4; ++i) {
        const std::string k = std::to_string(i);
        day.m_mapUser[("u" + k).c_str()].m_i64Hits = i;  // no visits: no ranking takes them
        day.m_mapReferrerURL[("http://r" + k + "/").c_str()].m_i64Hits = i;
        day.m_mapClientHost[("v" + k).c_str()].m_i64Hits = 1;
        day.m_mapBrowser[("b" + k).c_str()].m_i64Hits = 1;  // no report of its own
    }
    EXPECT_EQ(proc.mfn_i_ProcessDataKeepingAll(profile, day), 0);
    EXPECT_EQ(kvsatest::FlaggedKeys(day.m_mapFile), Keys(day.m_mapFile));
    EXPECT_EQ(kvsatest::FlaggedKeys(day.m_mapUser), Keys(day.m_mapUser));
    EXPECT_EQ(kvsatest::FlaggedKeys(day.m_mapReferrerURL), Keys(day.m_mapReferrerURL));
    EXPECT_EQ(kvsatest::FlaggedKeys(day.m_mapClientHost), Keys(day.m_mapClientHost));
    EXPECT_EQ(kvsatest::FlaggedKeys(day.m_mapBrowser), Keys(day.m_mapBrowser));
    EXPECT_EQ(kvsatest::FlaggedKeys(searched.m_mapSearchPhrase), Keys(searched.m_mapSearchPhrase));
    // The next plain trim ranks again.
    EXPECT_EQ(proc.mfn_i_ProcessData(profile, day), 0);
    EXPECT_EQ(kvsatest::FlaggedKeys(day.m_mapUser), std::set<std::string>{});
    EXPECT_EQ(kvsatest::FlaggedKeys(day.m_mapReferrerURL), (std::set<std::string>{"http://r2/", "http://r3/"}));
    EXPECT_EQ(kvsatest::FlaggedKeys(searched.m_mapSearchPhrase), (std::set<std::string>{"q3", "q4"}));
}

// Nested entries: kept error referrers keep their file and status code, kept
// cities their region and country, kept path nodes their ancestors.
TEST_F(DayTrim, NestedEntriesCarryTheirParents) {
    profile.m_ReportOption = TreeOf({{emRIDE404PageNotFoundErrors, 1, emRSFTHits},
                                     {emRIDMostActiveCitiesGrid, 1, emRSFTHits},
                                     {emRIDTopPathThroughAccess, 50, emRSFTHits}});
    // Status codes: 404 with five failing files of four referrers each
    // (referrer hits 4 * f + r + 1, so f4/r3 and f4/r2 rank first), a 500
    // whose class has no report, and a key too short to be a status code.
    CErrorStatData& e404 = day.m_mapHTTPError["404"];
    e404.m_i64Hits = 20;
    for (int f = 0; f < 5; ++f) {
        CFileReferrerStataData& file = e404.m_mapFile[("f" + std::to_string(f)).c_str()];
        file.m_i64Hits = 4;
        for (int r = 0; r < 4; ++r) file.m_mapReferrer[("r" + std::to_string(r)).c_str()].m_i64Hits = 4 * f + r + 1;
    }
    CErrorStatData& e500 = day.m_mapHTTPError["500"];
    e500.m_i64Hits = 1;
    CFileReferrerStataData& f500 = e500.m_mapFile["g"];
    f500.m_i64Hits = 1;
    f500.m_mapReferrer["x"].m_i64Hits = 99;
    day.m_mapHTTPError["40"].m_i64Hits = 1;

    // Cities: the two with most hits are LA (United States) and C2 (another
    // country).
    auto city = [&](int country, const char* region, const char* name, int64_t hits) {
        CRegionData& c = day.m_vecRegion[static_cast<size_t>(country)];
        c.m_i64Hits += hits;
        CRegionData& r = c.m_mapChild[region];
        r.m_i64Hits += hits;
        r.m_mapChild[name].m_i64Hits = hits;
    };
    city(emCIDUnitedStates, "CA", "LA", 100);
    city(emCIDUnitedStates, "CA", "SF", 10);
    city(emCIDUnitedStates, "NY", "NYC", 5);
    city(100, "R1", "C1", 1);
    city(100, "R2", "C2", 50);

    // Path tree: 11 first pages with 100 second pages each; only second
    // pages end visits, with 1 .. 1100 visits (the first 100 the fewest).
    for (int j = 0; j < 11; ++j) {
        CWebVisitPathItem* pTop = day.m_PathTree.mfn_p_GetChild(("/a" + std::to_string(j)).c_str());
        for (int k = 0; k < 100; ++k)
            pTop->mfn_p_GetChild(("/b" + std::to_string(k)).c_str())->m_dwHits = static_cast<unsigned>(j * 100 + k + 1);
    }

    proc.mfn_i_ProcessData(profile, day);
    // Regions are written with their flagged country, so the flags show what
    // the cities carried up.
    CRegionData& other = day.m_vecRegion[100];
    EXPECT_EQ(kvsatest::FlaggedKeys(other.m_mapChild), (std::set<std::string>{"R2"}));
    EXPECT_EQ(kvsatest::FlaggedKeys(other.m_mapChild["R2"].m_mapChild), (std::set<std::string>{"C2"}));
    EXPECT_EQ(kvsatest::FlaggedKeys(day.m_vecRegion[emCIDUnitedStates].m_mapChild), (std::set<std::string>{"CA", "NY"}));
    EXPECT_EQ(kvsatest::FlaggedKeys(day.m_vecRegion[emCIDUnitedStates].m_mapChild["NY"].m_mapChild), std::set<std::string>{});

    const std::string path = dir.file("day.dat");
    fn_v_SaveDayFile(path, day);
    CExDayStatData out;
    Init(out);
    fn_v_LoadDayFile(path, out);

    EXPECT_EQ(Keys(out.m_mapHTTPError), (std::set<std::string>{"404", "500", "40"}));
    CErrorStatData& o404 = out.m_mapHTTPError["404"];
    EXPECT_EQ(Keys(o404.m_mapFile), (std::set<std::string>{"f4"}));
    EXPECT_EQ(Keys(o404.m_mapFile["f4"].m_mapReferrer), (std::set<std::string>{"r2", "r3"}));
    EXPECT_TRUE(out.m_mapHTTPError["500"].m_mapFile.IsEmpty());

    EXPECT_EQ(Keys(out.m_vecRegion[100].m_mapChild["R2"].m_mapChild), (std::set<std::string>{"C2"}));
    EXPECT_TRUE(out.m_vecRegion[100].m_mapChild["R1"].m_mapChild.IsEmpty());

    // Report 97 with 50 rows keeps at least 1000 nodes: every second page
    // under /a1 .. /a10, with their first pages; /a0 ends no kept path.
    EXPECT_EQ(out.m_PathTree.mfn_i_GetNodeCount(), 1 + 10 + 1000);
    EXPECT_EQ(Keys(out.m_PathTree.m_ChildMap), Names("/a", 1, 11));
}

// Report 156 keeps the newest n(report) attacks, in their order; without the
// report the list stays whole.
TEST_F(DayTrim, AttackListIsCutToTheNewest) {
    for (unsigned int i = 0; i < 500; ++i) {
        CServerAttackStatData a;
        a.m_dwAttackID = i;
        day.m_vecServerAttack.push_back(a);
    }
    profile.m_ReportOption = TreeOf({});
    proc.mfn_i_ProcessData(profile, day);
    EXPECT_EQ(day.m_vecServerAttack.size(), 500u);

    profile.m_ReportOption = TreeOf({{emRIDMostRecentServerAttack, 50, emRSFTLastAccessTime}});
    proc.mfn_i_ProcessData(profile, day);
    ASSERT_EQ(day.m_vecServerAttack.size(), 100u);
    for (unsigned int i = 0; i < 100; ++i) EXPECT_EQ(day.m_vecServerAttack[i].m_dwAttackID, 400 + i);
}

// A tree of only the root keeps no keyed entry except the class A networks,
// the countries, the regions of China and the United States and the first
// 100 status codes; the path tree is stored as its root.
TEST_F(DayTrim, RootOnlyTreeKeepsTheFixedTables) {
    profile.m_ReportOption = TreeOf({});
    AddFiles();
    for (int i = 0; i < 150; ++i) day.m_mapHTTPError[std::to_string(600 + i).c_str()].m_i64Hits = 1;
    day.m_mapClassANet[1u << 24].m_i64Hits = 1;
    day.m_mapUser["u"].m_i64Hits = 1;
    day.m_vecRegion[emCIDChina].m_i64Hits = 2;
    day.m_vecRegion[emCIDChina].m_mapChild["BJ"].m_i64Hits = 2;
    day.m_vecRegion[100].m_i64Hits = 2;
    day.m_vecRegion[100].m_mapChild["R"].m_mapChild["C"].m_i64Hits = 2;
    day.m_PathTree.mfn_p_GetChild("/x")->m_dwHits = 3;

    EXPECT_EQ(proc.mfn_i_ProcessData(profile, day), 0);
    EXPECT_EQ(kvsatest::FlaggedKeys(day.m_mapHTTPError).size(), 100u);
    EXPECT_TRUE(kvsatest::FlaggedKeys(day.m_mapFile).empty());
    EXPECT_TRUE(kvsatest::FlaggedKeys(day.m_mapUser).empty());
    EXPECT_TRUE(day.m_mapClassANet[1u << 24].m_dwFlags & kStatFlagSave);
    EXPECT_EQ(kvsatest::FlaggedKeys(day.m_vecRegion[emCIDChina].m_mapChild), (std::set<std::string>{"BJ"}));
    EXPECT_TRUE(kvsatest::FlaggedKeys(day.m_vecRegion[100].m_mapChild["R"].m_mapChild).empty());
    EXPECT_TRUE(day.m_PathTree.m_dwFlags & kStatFlagSave);
    EXPECT_FALSE(day.m_PathTree.m_ChildMap["/x"].m_dwFlags & kStatFlagSave);
}

// The profile's item counts and the program's "datasavefactor" decide how
// much stays: the default tree keeps more than one whose counts are all 1.
TEST_F(DayTrim, ItemCountsAndFactorSetTheLimits) {
    for (int i = 0; i < 300; ++i) {
        CWebFileStatData& f = day.m_mapFile[("/p" + std::to_string(i)).c_str()];
        f.m_i64Hits = i + 1;
        f.m_iFileType = 0;
    }
    auto keptFiles = [&] {
        proc.mfn_i_ProcessData(profile, day);
        return kvsatest::FlaggedKeys(day.m_mapFile).size();
    };
    profile.mfn_v_InitWebLogReportOptionData();
    const size_t nDefault = keptFiles();
    ForEachNode(profile.m_ReportOption, [](CReportOption& n) { n.mfn_v_SetItemCount(1); });
    EXPECT_EQ(keptFiles(), 2u);  // 1 x the default factor 2
    EXPECT_GT(nDefault, 2u);

    CLogDataManager::X().mfn_x_GetWebLogOption().m_AnalyzeOption.m_iDataSaveFactor = 5;
    EXPECT_EQ(keptFiles(), 5u);
}

}  // namespace

// The trim ranks the file table from one walk for all groups; it keeps the
// same files as the file rule run on its own for each group in turn, with
// many ties at the cuts, aliases and files of unknown or further types.
TEST_F(DayTrim, OneWalkOfTheFileTableKeepsWhatEachGroupRuleKeeps) {
    profile.m_ReportOption = TreeOf({{emRIDTopPageAccessGrid, 3, emRSFTHits},
                                     {emRIDTopPageAccessBar, 3, emRSFTHits},  // the same ranking twice
                                     {emRIDTopExitPageAccessGrid, 4, emRSFTExits},
                                     {emRIDTopBouncePagesGrid, 2, emRSFTBounceRate},
                                     {emRIDTopImageAccessGrid, 2, emRSFTBandwidth},
                                     {emRIDTopURLAccessGrid, 5, emRSFTHits},
                                     {emRIDTopDownloadedFileAccessGrid, 1, emRSFTHits}});
    // Both tables are filled alike, so that they are walked alike.
    const auto fill = [](CWebFileMap& map) {
        for (int i = 0; i < 120; ++i) {
            CWebFileStatData& f = map[("/f" + std::to_string(i)).c_str()];
            f.m_iFileType = i % 7 - 2;  // -2 (unknown), -1 and 5 (no group of their own), groups 0 to 4
            f.m_i64Hits = i % 4;
            f.m_i64Bandwidth = i % 3;
            f.m_dwEntries = static_cast<unsigned int>(i % 3);
            f.m_dwExits = static_cast<unsigned int>(i % 5);
            f.m_dwBounces = static_cast<unsigned int>(i % 2);
        }
        CWebFileStatData& alias = map["/f17"];
        alias.m_i64Hits = 1000;
        alias.m_pAliasOf = &map["/f10"];  // counted under /f10: never ranked
    };
    fill(day.m_mapFile);
    CExDayStatData alone;
    Init(alone);
    fill(alone.m_mapFile);
    proc.mfn_v_SetReportTree(profile.m_ReportOption);
    for (const int iFileType : {0, 1, 2, 3, 4, -2})
        proc.mfn_v_SetWebFileStatDataMapSaveFlagsByFileTypeData(alone.m_mapFile, iFileType);

    proc.mfn_i_ProcessData(profile, day);
    const std::set<std::string> kept = kvsatest::FlaggedKeys(day.m_mapFile);
    EXPECT_EQ(kept, kvsatest::FlaggedKeys(alone.m_mapFile));
    EXPECT_EQ(kept.count("/f17"), 0u);
    EXPECT_GE(kept.size(), 10u);
}

// The networks level at the cut are kept alike whatever order the table is
// walked in: a day made of pieces fills a table of another size, in another
// order, than one run.
TEST_F(DayTrim, NetworksLevelAtTheCutAreKeptAlikeInAnyWalkOrder) {
    profile.m_ReportOption = TreeOf({{emRIDTopClassCIPGrid, 3, emRSFTVisits}});
    std::set<unsigned int> kept;
    struct Fill {
        unsigned int nTable;
        std::vector<unsigned int> order;
    };
    const std::vector<Fill> fills = {{17, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
                                     {1031, {12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
                                     {3, {7, 1, 12, 4, 9, 2, 11, 6, 3, 10, 5, 8}}};
    for (const Fill& fill : fills) {
        const std::vector<unsigned int>& order = fill.order;
        Init(day);
        day.m_mapClassCNet.mfn_v_SetEmptyTableSize(fill.nTable);
        // Two networks ahead, the other ten level: 6 kept (3 x factor 2).
        for (const unsigned int i : order) {
            CReferrerStatData& net = day.m_mapClassCNet[i << 8];
            net.m_i64Hits = 1;
            net.m_i64Visits = i <= 2 ? 5 : 1;
        }
        EXPECT_EQ(proc.mfn_i_ProcessData(profile, day), 0);
        std::set<unsigned int> flagged;
        for (auto& net : day.m_mapClassCNet)
            if (net.value.m_dwFlags & kStatFlagSave) flagged.insert(net.key);
        EXPECT_EQ(flagged.size(), 6u);
        EXPECT_TRUE(flagged.count(1u << 8) && flagged.count(2u << 8));
        if (kept.empty()) kept = flagged;
        EXPECT_EQ(flagged, kept);
    }
}

// The path tree keeps the root, the first max(10 x count, 1000) path ends
// (level counts in the tree's walk order) and every node above them, and
// nothing of what an earlier trim or the analysis left on it: the marks are
// those of clearing the whole tree, marking and carrying every mark up.
TEST_F(DayTrim, PathTreeKeepsTheTopEndsAndTheirAncestorsOnly) {
    profile.m_ReportOption = TreeOf({{emRIDTopPathThroughAccess, 120, emRSFTHits}});
    std::mt19937 rng(11);
    CWebVisitPathItem& root = day.m_PathTree;
    std::vector<CWebVisitPathItem*> nodes;
    // About 3,000 ends over a few levels, counts 0 to 3: ties at the cut.
    for (int i = 0; i < 1500; ++i) {
        CWebVisitPathItem* p = &root;
        for (int d = 0, nDepth = 1 + static_cast<int>(rng() % 4); d < nDepth; ++d) {
            p = p->mfn_p_GetChild(("/p" + std::to_string(rng() % 40)).c_str());
            p->m_dwHits = rng() % 4;
            nodes.push_back(p);
        }
    }
    // The reference: the whole tree cleared, the cut marked, marks carried up.
    std::set<const CWebVisitPathItem*> want;
    {
        root.mfn_v_ClearFlags();
        root.m_dwFlags |= kStatFlagSave;
        kvector<CWebVisitPathItem*> ends;
        root.mfn_v_GetSortedPathItemArray(ends, false);
        ASSERT_GT(ends.size(), 1200u);
        for (size_t i = 0; i < 1200; ++i) ends[i]->m_dwFlags |= kStatFlagSave;
        root.mfn_v_InfectFlags();
        want.insert(&root);
        for (const CWebVisitPathItem* p : nodes)
            if (p->m_dwFlags & kStatFlagSave) want.insert(p);
    }
    // Marks left behind: saved nodes outside the cut and other flags.
    for (CWebVisitPathItem* p : nodes) p->m_dwFlags = rng() % 16;
    proc.mfn_i_ProcessData(profile, day);
    std::set<const CWebVisitPathItem*> got;
    if (root.m_dwFlags == kStatFlagSave) got.insert(&root);
    for (const CWebVisitPathItem* p : nodes) {
        EXPECT_TRUE(p->m_dwFlags == 0 || p->m_dwFlags == kStatFlagSave) << p->m_dwFlags;
        if (p->m_dwFlags & kStatFlagSave) got.insert(p);
    }
    EXPECT_EQ(got, want);
    EXPECT_LT(want.size(), nodes.size());
}

// The file rule keeps what each of its reports keeps over its own listing
// (the map form, one report at a time): several counts of one ranking, the
// rankings that read the file fields, and ties at every cut.
TEST_F(DayTrim, FileRuleKeepsWhatEachReportKeepsAlone) {
    profile.m_ReportOption = TreeOf({{emRIDTopPageAccessGrid, 3, emRSFTHits},
                                     {emRIDTopPageAccessBar, 7, emRSFTHits},
                                     {emRIDTopExitPageAccessGrid, 4, emRSFTExits},
                                     {emRIDTopBouncePagesGrid, 5, emRSFTBounceRate},
                                     {emRIDTopStayLengthPagesGrid, 2, emRSFTStayLength},
                                     {emRIDTopPagesWhichAreNeverAccessedBySpider, 6, emRSFTSpiderAccesses},
                                     {emRIDTopURLAccessGrid, 5, emRSFTHits},
                                     {emRIDTopTimeTakenURLsGrid, 3, emRSFTTimeTaken}});
    const auto fill = [](CWebFileMap& map) {
        for (int i = 0; i < 150; ++i) {
            CWebFileStatData& f = map[("/f" + std::to_string(i)).c_str()];
            f.m_iFileType = i % 3 == 0 ? 2 : 0;
            f.m_i64Hits = i % 4;
            f.m_dwEntries = static_cast<unsigned int>(i % 3);
            f.m_dwExits = static_cast<unsigned int>(i % 5);
            f.m_dwBounces = static_cast<unsigned int>(i % 2);
            f.m_i64StayLength = i % 6;
            f.m_i64TimeTaken = i % 7;
            f.m_dwFileFlags = static_cast<unsigned int>(i % 4 == 1);
        }
    };
    fill(day.m_mapFile);
    CExDayStatData alone;
    Init(alone);
    fill(alone.m_mapFile);
    CWebFileMap& ref = alone.m_mapFile;
    fn_v_SetWebFileStatDataMapWithFileTypeSaveFlags(ref, 0, CDescendingWebBaseStatDataSortByHits(), 6);
    fn_v_SetWebFileStatDataMapWithFileTypeSaveFlags(ref, 0, CDescendingWebBaseStatDataSortByHits(), 14);
    fn_v_SetWebFileStatDataMapWithFileTypeSaveFlags(ref, 0, CDescendingFileStatDataSortByExit(), 8);
    fn_v_SetWebFileStatDataMapWithFileTypeSaveFlags(ref, 0, CDescendingFileStatDataSortByBounceRate(), 10);
    fn_v_SetWebFileStatDataMapWithFileTypeSaveFlags(ref, 0, CDescendingFileStatDataSortByStayLen(), 4);
    fn_v_SetWebFileStatDataMapWithFileTypeSaveFlags(ref, 0, CDescendingFileStatDataSortBySpiderAccessed(), 12);
    fn_v_SetWebFileStatDataMapWithFileTypeSaveFlags(ref, -2, CDescendingWebBaseStatDataSortByHits(), 10);
    fn_v_SetWebFileStatDataMapWithFileTypeSaveFlags(ref, -2, CDescendingFileStatDataSortByTimeTaken(), 6);

    proc.mfn_i_ProcessData(profile, day);
    EXPECT_EQ(kvsatest::FlaggedKeys(day.m_mapFile), kvsatest::FlaggedKeys(ref));
    EXPECT_GE(kvsatest::FlaggedKeys(ref).size(), 30u);
}
