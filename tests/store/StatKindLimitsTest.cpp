#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "report/DefaultReportTree.h"
#include "report/ReportOption.h"
#include "store/StatKindLimits.h"
#include "tests/testutil/FlaggedKeys.h"
#include "tests/testutil/TestUtil.h"

namespace {

// Calls f on every node below root, pre-order.
void ForEachNode(CReportOption& node, const std::function<void(CReportOption&)>& f) {
    for (int i = 0; i < node.mfn_i_GetChildReportsCount(); ++i) {
        CReportOption* c = node.mfn_p_GetChildReportOption(i);
        f(*c);
        ForEachNode(*c, f);
    }
}
CReportOption* FindNode(CReportOption& root, EReportID eID) {
    CReportOption* pFound = nullptr;
    ForEachNode(root, [&](CReportOption& n) {
        if (!pFound && n.mfn_e_GetReportID() == eID) pFound = &n;
    });
    return pFound;
}
CReportOption DefaultTree() {
    CReportOption root;
    fn_v_BuildDefaultReportTree(root);
    return root;
}
// A root whose only children are report nodes with the given ids, counts and
// sort fields.
struct NodeSpec {
    EReportID id;
    int count;
    ERptSortFieldType field;
};
CReportOption TreeOf(const std::vector<NodeSpec>& specs) {
    CReportOption root;
    for (const NodeSpec& s : specs) {
        CReportOption n("", "", s.id, true);
        n.mfn_v_SetItemCount(s.count);
        n.mfn_v_SetSortFieldType(s.field);
        root.mfn_p_AddChildReport(n);
    }
    return root;
}

using Map = kfixed_stringmap<CWebBaseStatData>;
// Entries "k0".."k<n-1>" with hits i + 1, visits n - i and bandwidth
// (i * 7) % n + 1, so that each measure ranks the entries differently.
void FillTable(Map& map, int n) {
    for (int i = 0; i < n; ++i) {
        CWebBaseStatData& r = map[("k" + std::to_string(i)).c_str()];
        r.m_i64Hits = i + 1;
        r.m_i64Visits = n - i;
        r.m_i64Bandwidth = (static_cast<int64_t>(i) * 7) % n + 1;
    }
}
void ClearFlags(Map& map) {
    for (auto& a : map) a.value.m_dwFlags = 0;
}

sReportItemCountSettings DistinctCounts() {
    sReportItemCountSettings s;
    s.nTable = 4;
    s.nLineChart = 9;
    s.nHorzBarChart = 7;
    s.nPieChart = 5;
    return s;
}
// Installs DistinctCounts as the item-count source for its lifetime.
struct ScopedItemCounts {
    ScopedItemCounts() { fn_v_SetReportItemCountSettingsSource(&DistinctCounts); }
    ~ScopedItemCounts() { fn_v_SetReportItemCountSettingsSource(nullptr); }
};

}  // namespace

TEST(StatKindLimits, ReportIdsOfKinds) {
    using V = std::vector<int>;
    struct Case {
        int kind;
        V ids;
    };
    const std::vector<Case> cases = {
        {0, {43, 45, 46, 49, 50, 51, 52, 199}},
        {1, {97}},
        {3, {62, 63, 64, 172, 173, 174, 201, 202}},
        {4, {65, 66, 67, 175, 176, 177, 200, 84, 83, 191, 190, 85, 86, 87, 88, 89, 90}},
        {7, {77, 78, 79}},
        {8, {74, 75, 76}},
        {15, {101, 100, 103}},
        {16, {102, 99, 98}},
        {17, {134, 135, 136}},
        {18, {}},
        {21, {}},
        {22, {160}},
        {24, {123, 124, 125, 127, 130, 131}},
        {25, {126, 132}},
        {31, {166, 167, 168}},
        {39, {203, 204, 205}},
        {-1, {}},
        {40, {}},
    };
    for (const Case& c : cases) {
        kvector<EReportID> vec = {emRIDSummary};  // emptied first
        CDayStatDataLimitSizeProcessor::mfn_v_GetItemCountReportIDArrayByDataType(static_cast<EStatDataType>(c.kind),
                                                                                  vec);
        EXPECT_EQ(V(vec.begin(), vec.end()), c.ids) << "kind " << c.kind;
    }
    // Every table-naming kind has reports; no report id serves two kinds.
    std::set<int> seen;
    for (int k = 0; k < kStatDataTypeCount; ++k) {
        kvector<EReportID> vec;
        CDayStatDataLimitSizeProcessor::mfn_v_GetItemCountReportIDArrayByDataType(static_cast<EStatDataType>(k), vec);
        EXPECT_EQ(vec.empty(), k >= 18 && k <= 21) << "kind " << k;
        for (EReportID e : vec) EXPECT_TRUE(seen.insert(e).second) << e;
    }
}

// With the default tree each report keeps item count x factor entries, and a
// kind's limit is the largest over its reports: tables 4, line charts 9,
// horizontal bars 7, pies 5 here.
TEST(StatKindLimits, LimitsOfTheDefaultTree) {
    ScopedItemCounts counts;
    const CReportOption root = DefaultTree();
    CDayStatDataLimitSizeProcessor proc;
    proc.mfn_v_SetReportTree(root);
    ASSERT_EQ(proc.mfn_i_GetDataSaveFactor(), 2);

    struct Case {
        EStatDataType kind;
        int limit;
    };
    // Browsers: pie 114, daily line 115, table 116. Users: table 44 only.
    // Class C networks: bar 154, table 155. Top-level domains: pie 166, bar
    // 167, table 168.
    for (const Case c : {Case{emSDTBrowser, 18}, Case{emSDTUser, 8}, Case{emSDTClassCNet, 14}, Case{emSDTTopDomain, 14},
                         Case{emSDTSpider, 18}, Case{emSDTTrackedFile, 18}})
        EXPECT_EQ(proc.mfn_i_GetDataTypeSaveLimit(c.kind), c.limit) << c.kind;
    EXPECT_EQ(proc.mfn_i_GetSaveItemCount(*proc.mfn_p_GetReportOption(emRIDTopBrowsersPie)), 10);
    EXPECT_EQ(proc.mfn_i_GetDataTypeSaveLimit(static_cast<EStatDataType>(19)), 0);

    proc.mfn_v_SetDataSaveFactor(1);
    EXPECT_EQ(proc.mfn_i_GetDataTypeSaveLimit(emSDTBrowser), 9);
    EXPECT_EQ(proc.mfn_i_GetDataTypeSaveLimit(emSDTUser), 4);
    proc.mfn_v_SetDataSaveFactor(100);
    EXPECT_EQ(proc.mfn_i_GetDataTypeSaveLimit(emSDTBrowser), 900);
}

// The generic rule keeps, for the browser table of the default tree, the
// union of each report's top n(report) by hits: with the built-in counts the
// table report's 50 x factor.
TEST(StatKindLimits, GenericRuleKeepsTopByHitsOnDefaultTree) {
    const CReportOption root = DefaultTree();
    CDayStatDataLimitSizeProcessor proc;
    proc.mfn_v_SetReportTree(root);
    Map map;
    FillTable(map, 300);
    map["nohits"].m_i64Visits = 1000;

    for (const int factor : {1, 2}) {
        ClearFlags(map);
        proc.mfn_v_SetDataSaveFactor(factor);
        fn_v_SetWebBaseDataMapSaveFlagsByDataType(proc, map, emSDTBrowser);
        const std::set<std::string> got = kvsatest::FlaggedKeys(map);
        EXPECT_EQ(got.size(), static_cast<size_t>(50 * factor));
        for (const std::string& k : got) EXPECT_GT(map[k.c_str()].m_i64Hits, 300 - 50 * factor) << k;
    }

    // Every generic kind reaches a ranking with the default settings: no
    // error line in the run log.
    kvsatest::CapturedRunLog log;
    for (const EStatDataType k :
         {emSDTUser,         emSDTDirectory,     emSDTFileExt,     emSDTSpider,       emSDTBrowser,
          emSDTOS,           emSDTFileReferrer,  emSDTReferrerURL, emSDTReferrerSite, emSDTTrackedFile,
          emSDTSearchPhrase, emSDTSearchKeyword, emSDTTopDomain,   emSDTDomain,       emSDTISP,
          emSDTServerName,   emSDTSiteName,      emSDTIPPort,      emSDTComputerName, emSDTHostName,
          emSDTDept})
        fn_v_SetWebBaseDataMapSaveFlagsByDataType(proc, map, k);
    EXPECT_EQ(log.Text().find("ERROR"), std::string::npos) << log.Text();
}

// Reports of one kind add up, each by its own measure; an unusable report
// keeps nothing (with the debug line) while the others still keep theirs.
TEST(StatKindLimits, GenericRuleUnionAndUnusableReports) {
    CReportOption root = TreeOf({{emRIDTopReferringSitesGrid, 2, emRSFTVisits},
                                 {emRIDDailyReferringSites, 10, emRSFTEntries},
                                 {emRIDTopReferringSitesBar, 1, emRSFTBandwidth}});
    CDayStatDataLimitSizeProcessor proc;
    proc.mfn_v_SetReportTree(root);
    proc.mfn_v_SetDataSaveFactor(1);
    Map map;
    FillTable(map, 10);  // visits: k0 10, k1 9; bandwidth top: k7 (7*7%10+1 = 10)
    {
        kvsatest::CapturedRunLog log;
        fn_v_SetWebBaseDataMapSaveFlagsByDataType(proc, map, emSDTReferrerSite);
        EXPECT_NE(log.Text().find("StatKindLimits("), std::string::npos) << log.Text();
        EXPECT_NE(log.Text().find(") : ERROR! "), std::string::npos) << log.Text();
    }
    EXPECT_EQ(kvsatest::FlaggedKeys(map), (std::set<std::string>{"k0", "k1", "k7"}));

    // An ascending sort order keeps nothing either.
    CReportOption* pBar = FindNode(root, emRIDTopReferringSitesBar);
    pBar->mfn_v_SetSortType(emRSTAscending);
    ClearFlags(map);
    fn_v_SetWebBaseDataMapSaveFlagsByDataType(proc, map, emSDTReferrerSite);
    EXPECT_EQ(kvsatest::FlaggedKeys(map), (std::set<std::string>{"k0", "k1"}));

    // A kind that names no table keeps nothing and logs.
    ClearFlags(map);
    kvsatest::CapturedRunLog log;
    fn_v_SetWebBaseDataMapSaveFlagsByDataType(proc, map, static_cast<EStatDataType>(20));
    EXPECT_TRUE(kvsatest::FlaggedKeys(map).empty());
    EXPECT_NE(log.Text().find(") : ERROR! "), std::string::npos);
}

// Switched-off reports still keep their entries; reports missing from the
// tree keep nothing; of two nodes with one id the later governs.
TEST(StatKindLimits, ExportFlagsMissingReportsAndDuplicateIds) {
    CReportOption root = DefaultTree();
    ForEachNode(root, [](CReportOption& n) { n.mfn_v_SetExportFlag(false); });
    root.mfn_v_SetExportFlag(false);
    ASSERT_FALSE(root.mfn_b_IsExport());
    CDayStatDataLimitSizeProcessor proc;
    proc.mfn_v_SetReportTree(root);
    EXPECT_EQ(proc.mfn_i_GetDataTypeSaveLimit(emSDTBrowser), 100);
    Map map;
    FillTable(map, 300);
    fn_v_SetWebBaseDataMapSaveFlagsByDataType(proc, map, emSDTBrowser);
    EXPECT_EQ(kvsatest::FlaggedKeys(map).size(), 100u);

    // A tree without any browser report: the browser table keeps nothing.
    const CReportOption other = TreeOf({{emRIDTopSpidersGrid, 5, emRSFTHits}});
    proc.mfn_v_SetReportTree(other);
    EXPECT_EQ(proc.mfn_p_GetReportOption(emRIDTopBrowsersGrid), nullptr);
    ClearFlags(map);
    fn_v_SetWebBaseDataMapSaveFlagsByDataType(proc, map, emSDTBrowser);
    EXPECT_TRUE(kvsatest::FlaggedKeys(map).empty());
    EXPECT_EQ(proc.mfn_i_GetDataTypeSaveLimit(emSDTBrowser), 0);

    const CReportOption dup = TreeOf({{emRIDTopBrowsersGrid, 3, emRSFTHits}, {emRIDTopBrowsersGrid, 1, emRSFTHits}});
    proc.mfn_v_SetReportTree(dup);
    proc.mfn_v_SetDataSaveFactor(1);
    fn_v_SetWebBaseDataMapSaveFlagsByDataType(proc, map, emSDTBrowser);
    EXPECT_EQ(kvsatest::FlaggedKeys(map), (std::set<std::string>{"k299"}));
}

// Every id of a tree is found, the folder reports' high ids and an id
// outside every known range too, with its own node; a tree set afterwards
// leaves none of them behind.
TEST(StatKindLimits, ReportMapHoldsEveryIdOfTheLastTreeOnly) {
    const EReportID eOutside = static_cast<EReportID>(5000);
    const CReportOption tree = TreeOf({{emRIDTopBrowsersGrid, 3, emRSFTHits},
                                       {emRIDFolderByCountries, 4, emRSFTHits},
                                       {eOutside, 5, emRSFTHits}});
    CDayStatDataLimitSizeProcessor proc;
    proc.mfn_v_SetReportTree(tree);
    for (const auto& [eID, nCount] :
         {std::pair{emRIDTopBrowsersGrid, 3}, std::pair{emRIDFolderByCountries, 4}, std::pair{eOutside, 5}}) {
        const CReportOption* pNode = proc.mfn_p_GetReportOption(eID);
        ASSERT_NE(pNode, nullptr) << eID;
        EXPECT_EQ(pNode->mfn_e_GetReportID(), eID);
        EXPECT_EQ(pNode->mfn_i_GetItemCount(), nCount);
    }
    EXPECT_EQ(proc.mfn_p_GetReportOption(emRIDTopSpidersGrid), nullptr);
    proc.mfn_v_SetReportTree(TreeOf({{emRIDTopSpidersGrid, 5, emRSFTHits}}));
    for (const EReportID eID : {emRIDTopBrowsersGrid, emRIDFolderByCountries, eOutside})
        EXPECT_EQ(proc.mfn_p_GetReportOption(eID), nullptr) << eID;
    EXPECT_NE(proc.mfn_p_GetReportOption(emRIDTopSpidersGrid), nullptr);
}

// Counts that cannot keep anything keep nothing; huge products saturate
// instead of wrapping.
TEST(StatKindLimits, SaveItemCountBounds) {
    CDayStatDataLimitSizeProcessor proc;
    CReportOption node("", "", emRIDTopBrowsersGrid, true);
    struct Case {
        int count, factor, want;
    };
    for (const Case c :
         {Case{50, 2, 100}, Case{0, 2, 0}, Case{-5, 2, 0}, Case{7, 0, 0}, Case{2000000000, 100, INT32_MAX}}) {
        node.mfn_v_SetItemCount(c.count);
        proc.mfn_v_SetDataSaveFactor(c.factor);
        EXPECT_EQ(proc.mfn_i_GetSaveItemCount(node), c.want) << c.count << " x " << c.factor;
    }
    const CReportOption root = TreeOf({{emRIDTopBrowsersGrid, -5, emRSFTHits}});
    proc.mfn_v_SetReportTree(root);
    proc.mfn_v_SetDataSaveFactor(2);
    Map map;
    FillTable(map, 5);
    fn_v_SetWebBaseDataMapSaveFlagsByDataType(proc, map, emSDTBrowser);
    EXPECT_TRUE(kvsatest::FlaggedKeys(map).empty());
}

// A tracked file's sub-table ranks only entries with visits: by hits for
// field 0, bandwidth for 2 and visits for anything else.
TEST(StatKindLimits, TrackedFileSubTable) {
    Map map;
    const auto add = [&](const char* k, int64_t hits, int64_t visits, int64_t bw) {
        CWebBaseStatData& r = map[k];
        r.m_i64Hits = hits;
        r.m_i64Visits = visits;
        r.m_i64Bandwidth = bw;
    };
    add("a", 30, 1, 5);
    add("b", 20, 3, 50);
    add("c", 10, 2, 500);
    add("novisits", 1000, 0, 5000);

    struct Case {
        ERptSortFieldType field;
        std::vector<std::string> order;
    };
    for (const Case& c : {Case{emRSFTHits, {"a", "b", "c"}}, Case{emRSFTBandwidth, {"c", "b", "a"}},
                          Case{emRSFTVisits, {"b", "c", "a"}}, Case{emRSFTPageviews, {"b", "c", "a"}},
                          Case{emRSFTEntries, {"b", "c", "a"}}}) {
        kvector<CTrackFileSortItem<CWebBaseStatData>> vec;
        fn_v_GetSortedTrackFileHashMapArray(map, vec, c.field);
        std::vector<std::string> keys;
        for (const auto& item : vec) {
            EXPECT_EQ(item.m_pData, &item.m_Payload1->value);
            keys.push_back(item.m_Payload1->key.c_str());
        }
        EXPECT_EQ(keys, c.order) << c.field;
    }

    const CReportOption root = TreeOf({{emRIDParameterAnalysis, 1, emRSFTBandwidth}});
    CDayStatDataLimitSizeProcessor proc;
    proc.mfn_v_SetReportTree(root);
    fn_v_SetTrakFileSubHashMapSaveFlags(proc, map, emRIDParameterAnalysis);  // n = 1 x 2
    EXPECT_EQ(kvsatest::FlaggedKeys(map), (std::set<std::string>{"c", "b"}));
    ClearFlags(map);
    proc.mfn_v_SetDataSaveFactor(100);
    fn_v_SetTrakFileSubHashMapSaveFlags(proc, map, emRIDParameterAnalysis);
    EXPECT_EQ(kvsatest::FlaggedKeys(map), (std::set<std::string>{"a", "b", "c"}));
    ClearFlags(map);
    fn_v_SetTrakFileSubHashMapSaveFlags(proc, map, emRIDTopParameters);  // not in the tree
    EXPECT_TRUE(kvsatest::FlaggedKeys(map).empty());
}
