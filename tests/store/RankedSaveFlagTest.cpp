/*
 * Checks how the records of a keyed table are ranked by a measure and how the top n of a ranking
 * get the save flag. Listing calls fill a vector with record pointers in rank order; flagging
 * calls set kStatFlagSave on the leading records and keep flags set before, so comparing counts
 * needs cleared flags or new maps. The earlier tests pin orders and cuts worked out by hand. The
 * later ones reach the same flags by different routes, from the map, from a gathered list or
 * through one shared cut, and require equal sets of keys.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/KTime.h"
#include "store/RankedSaveFlag.h"
#include "tests/testutil/FlaggedKeys.h"

namespace {

// Stand-ins with the visitor and file fields the rankings read, defaults as
// the real records have them (type -2 unknown, no alias).
struct TVisitor : CWebBaseStatData {
    CKTime m_tmLastAccess;
    int64_t m_i64StayLength = 0;
    bool m_bSpider = false;
};
struct TFile : CWebBaseStatData {
    unsigned int m_dwEntries = 0, m_dwExits = 0, m_dwBounces = 0;
    int64_t m_i64StayLength = 0, m_i64TimeTaken = 0;
    unsigned int m_dwSearched = 0;
    unsigned int m_dwFileFlags = 0;
    // As a record's type, -2 means unknown; passed as the filter of the file rankings, the same
    // value lets records of every type through.
    int m_iFileType = -2;
    // Non-null means the record is counted under another one, and the file listings then leave it
    // out however large its measure is.
    TFile* m_pAliasOf = nullptr;
};

// The tests keep references and pointers to records while they add further keys, so a record has
// to stay at its address when the map grows.
template <class T>
using Map = kfixed_stringmap<T>;

// Keys of the listed records, in list order.
template <class T>
std::vector<std::string> KeysOf(Map<T>& map, const kvector<T*>& vec) {
    // Records do not hold their key, so the map is walked once per listed pointer and the
    // addresses are compared. A pointer to no record of this map adds nothing, which makes the
    // result shorter than the list.
    std::vector<std::string> out;
    for (T* p : vec)
        for (auto* a = map.mfn_p_GetFirstAssoc(); a; a = map.mfn_p_GetNextAssoc(a))
            if (&a->value == p) out.push_back(a->key.c_str());
    return out;
}

// Fills map with one record per key, set up by f(record, index).
template <class T>
void Fill(Map<T>& map, int n, const std::function<void(T&, int)>& f) {
    // Key "k<i>" and index i go together, so a test can tell from a flagged key which values its
    // record was given.
    for (int i = 0; i < n; ++i) f(map[("k" + std::to_string(i)).c_str()], i);
}

}  // namespace

// Each base measure ranks by its own field, larger first (smaller for the
// ascending one), and leaves out the records whose measure is 0.
TEST(RankedSaveFlag, BaseMeasuresRankByTheirFieldAndSkipZero) {
    using Setter = std::function<void(CWebBaseStatData&, int64_t)>;
    // Ranked downwards the values read 9, 5, 3, 1, which gives k2, k4, k0, k3; upwards the same
    // four keys come reversed. k1 holds 0 and appears in neither list.
    const std::vector<int64_t> values = {3, 0, 9, 1, 5};  // keys k0..k4
    struct Case {
        const char* name;
        Setter set;
        std::function<void(Map<CWebBaseStatData>&, kvector<CWebBaseStatData*>&)> list;
        std::vector<std::string> want;
    };
    // The setter and the comparator of a case must use the same field, because the record's other
    // measures are filled with values that rank differently.
    const std::vector<Case> cases = {
        {"hits",
         [](CWebBaseStatData& r, int64_t v) { r.m_i64Hits = v; },
         [](auto& m, auto& v) { fn_v_SortWebBaseDataMapIdxArray(m, v, CDescendingWebBaseStatDataSortByHits()); },
         {"k2", "k4", "k0", "k3"}},
        {"visits",
         [](CWebBaseStatData& r, int64_t v) { r.m_i64Visits = v; },
         [](auto& m, auto& v) { fn_v_SortWebBaseDataMapIdxArray(m, v, CDescendingWebBaseStatDataSortByVisits()); },
         {"k2", "k4", "k0", "k3"}},
        {"bandwidth",
         [](CWebBaseStatData& r, int64_t v) { r.m_i64Bandwidth = v; },
         [](auto& m, auto& v) { fn_v_SortWebBaseDataMapIdxArray(m, v, CDescendingWebBaseStatDataSortByBandwidth()); },
         {"k2", "k4", "k0", "k3"}},
        {"pageviews",
         [](CWebBaseStatData& r, int64_t v) { r.m_i64PageViews = v; },
         [](auto& m, auto& v) { fn_v_SortWebBaseDataMapIdxArray(m, v, CDescendingWebBaseStatDataSortByPageView()); },
         {"k2", "k4", "k0", "k3"}},
        {"ascending hits",
         [](CWebBaseStatData& r, int64_t v) { r.m_i64Hits = v; },
         [](auto& m, auto& v) { fn_v_SortWebBaseDataMapIdxArray(m, v, CAscendingWebBaseStatDataSortByHits()); },
         {"k3", "k0", "k4", "k2"}},
    };
    for (const Case& c : cases) {
        Map<CWebBaseStatData> map;
        // The other measures are large so that only the ranked field decides.
        Fill<CWebBaseStatData>(map, 5, [&](CWebBaseStatData& r, int i) {
            // These run from 100 for k0 down to 96 for k4 and are never 0. A comparator reading
            // the wrong field would list all five keys, k1 among them, which no case expects. The
            // case's own setter has to run after this line, or its value would be overwritten.
            r.m_i64Hits = r.m_i64Visits = r.m_i64Bandwidth = r.m_i64PageViews = 100 - i;
            c.set(r, values[static_cast<size_t>(i)]);
        });
        kvector<CWebBaseStatData*> vec;
        vec.push_back(nullptr);  // replaced, not appended to
        c.list(map, vec);
        EXPECT_EQ(KeysOf(map, vec), c.want) << c.name;
    }
}

TEST(RankedSaveFlag, FlagsExactlyTheTopCountAndOnlyAddsFlags) {
    Map<CWebBaseStatData> map;
    std::vector<int64_t> hits(500);
    // The hits 1 to 500 occur once each, so no cut in this test falls on a tie and the flagged set
    // is fully determined by the count.
    for (size_t i = 0; i < hits.size(); ++i) hits[i] = static_cast<int64_t>(i) + 1;
    std::shuffle(hits.begin(), hits.end(), std::mt19937(7));
    Fill<CWebBaseStatData>(map, 500, [&](CWebBaseStatData& r, int i) {
        r.m_i64Hits = hits[static_cast<size_t>(i)];
        // Bandwidth runs against hits: 500 hits go with 500 bytes and 1 hit with 999, so short top
        // lists of the two rankings have no record in common.
        r.m_i64Bandwidth = 1000 - hits[static_cast<size_t>(i)];
    });
    map["zero"].m_i64Hits = 0;
    map["zero"].m_i64Bandwidth = 1;
    map["k0"].m_dwFlags |= kStatFlagVisitOpen;  // another bit survives

    struct Case {
        uint64_t n;
        size_t want;
    };
    // The last count is far above the number of records; 500 are expected and not 501, since
    // "zero" stays out even when there is room for it.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{37, 37}, Case{500, 500}, Case{100000, 500}}) {
        // Flagging only adds, so flags of the previous count would be counted again. Only the save
        // bit is cleared, because the other bit on k0 is checked after the loop.
        for (auto& a : map) a.value.m_dwFlags &= ~kStatFlagSave;
        fn_v_SetWebBaseDataMapSaveFlags(map, CDescendingWebBaseStatDataSortByHits(), c.n);
        const std::set<std::string> got = kvsatest::FlaggedKeys(map);
        EXPECT_EQ(got.size(), c.want) << c.n;
        EXPECT_EQ(got.count("zero"), 0u) << "a record with 0 hits is never flagged by the hits ranking";
        // With distinct hits the top n are those above 500 - n: for n = 37 they are 464 to 500,
        // all above 463. For 100000 the bound is negative and holds for any record, so there the
        // size check does the work.
        for (const std::string& k : got) EXPECT_GT(map[k.c_str()].m_i64Hits, 500 - static_cast<int64_t>(c.n)) << k;
    }
    EXPECT_TRUE(map["k0"].m_dwFlags & kStatFlagVisitOpen);

    // A second ranking adds its own top list; earlier flags stay.
    for (auto& a : map) a.value.m_dwFlags &= ~kStatFlagSave;
    // By hits the top three are 500, 499 and 498. By bandwidth they are 999, 998 and 997, the
    // records with 1, 2 and 3 hits. "zero" has a bandwidth of 1 and comes last there.
    fn_v_SetWebBaseDataMapSaveFlags(map, CDescendingWebBaseStatDataSortByHits(), 3);
    fn_v_SetWebBaseDataMapSaveFlags(map, CDescendingWebBaseStatDataSortByBandwidth(), 3);
    std::set<int64_t> flaggedHits;
    for (auto& a : map)
        if (a.value.m_dwFlags & kStatFlagSave) flaggedHits.insert(a.value.m_i64Hits);
    EXPECT_EQ(flaggedHits, (std::set<int64_t>{500, 499, 498, 1, 2, 3}));
}

TEST(RankedSaveFlag, TiesAtTheCutAndTheAscendingCut) {
    Map<CWebBaseStatData> map;
    map["a"].m_i64Hits = 5;
    map["b"].m_i64Hits = 5;
    map["c"].m_i64Hits = 3;
    // One place for two records of 5 hits: exactly one of them is flagged. The test accepts
    // either, and only rules out "c" with its 3 hits.
    fn_v_SetWebBaseDataMapSaveFlags(map, CDescendingWebBaseStatDataSortByHits(), 1);
    const std::set<std::string> got = kvsatest::FlaggedKeys(map);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NE(*got.begin(), "c");

    Map<CWebBaseStatData> asc;
    asc["one"].m_i64Hits = 1;
    asc["seven"].m_i64Hits = 7;
    asc["zero"].m_i64Hits = 0;
    asc["three"].m_i64Hits = 3;
    // The smallest measure wins here, yet 0 still counts as no measure: "zero" is passed over and
    // the two places go to 1 and 3.
    fn_v_SetWebBaseDataMapSaveFlags(asc, CAscendingWebBaseStatDataSortByHits(), 2);
    EXPECT_EQ(kvsatest::FlaggedKeys(asc), (std::set<std::string>{"one", "three"}));

    Map<CWebBaseStatData> empty;
    // An empty table must be accepted, and ranking it must not create a record.
    fn_v_SetWebBaseDataMapSaveFlags(empty, CDescendingWebBaseStatDataSortByHits(), 10);
    EXPECT_EQ(empty.GetCount(), 0u);
}

TEST(RankedSaveFlag, VisitorMeasures) {
    Map<TVisitor> map;
    auto& noVisits = map["novisits"];
    // A stay without any visit: the average per visit has nothing to divide by, so this record is
    // missing from that list but leads the one by total stay.
    noVisits.m_i64StayLength = 1000;
    auto& a = map["a"];  // 100 s over 3 visits: 33
    a.m_i64Visits = 3;
    a.m_i64StayLength = 100;
    a.m_tmLastAccess = CKTime(2000L);
    auto& b = map["b"];  // 99 s over 3 visits: 33, level with a
    b.m_i64Visits = 3;
    b.m_i64StayLength = 99;
    b.m_i64Hits = 1000;
    b.m_tmLastAccess = CKTime(3000L);
    auto& c = map["c"];  // 40 s over 1 visit
    c.m_i64Visits = 1;
    c.m_i64StayLength = 40;
    c.m_i64Hits = 2;
    auto& spider = map["spider"];
    spider.m_bSpider = true;

    kvector<TVisitor*> vec;
    fn_v_SortWebBaseDataMapIdxArray(map, vec, CDescendingClientHostStatDataSortByStayLenPerVisits());
    std::vector<std::string> keys = KeysOf(map, vec);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0], "c");
    // Whole seconds per visit are compared, so 100 / 3 and 99 / 3 are both 33. Their order in the
    // list is left open, hence the comparison as a set.
    EXPECT_EQ(std::set<std::string>(keys.begin() + 1, keys.end()), (std::set<std::string>{"a", "b"}));
    const CDescendingClientHostStatDataSortByStayLenPerVisits perVisit;
    // Level records must compare false both ways; sorting relies on this to treat them as
    // equivalent.
    EXPECT_FALSE(perVisit(&a, &b));
    EXPECT_FALSE(perVisit(&b, &a));

    fn_v_SortWebBaseDataMapIdxArray(map, vec, CDescendingClientHostStatDataSortByStayTimeLength());
    EXPECT_EQ(KeysOf(map, vec), (std::vector<std::string>{"novisits", "a", "b", "c"}));

    // The spider with no hits comes before the visitor with 1,000 hits.
    fn_v_SortWebBaseDataMapIdxArray(map, vec, CDescendingClientHostStatDataSortBySpiderHits());
    // Being a spider is enough to be listed, even with 0 hits. The others need hits, so "a" and
    // "novisits" drop out.
    EXPECT_EQ(KeysOf(map, vec), (std::vector<std::string>{"spider", "b", "c"}));

    // Visitors without a last access are not listed.
    fn_v_SortWebBaseDataMapIdxArray(map, vec, CDescendingClientHostStatDataSortByLastVisitTime());
    EXPECT_EQ(KeysOf(map, vec), (std::vector<std::string>{"b", "a"}));

    // The listings above must not have set any flag: with a count of 1, the spider is the only
    // flagged record expected.
    fn_v_SetWebBaseDataMapSaveFlags(map, CDescendingClientHostStatDataSortBySpiderHits(), 1);
    EXPECT_EQ(kvsatest::FlaggedKeys(map), (std::set<std::string>{"spider"}));
}

TEST(RankedSaveFlag, FileMeasures) {
    Map<TFile> map;
    auto& noEntry = map["noentry"];  // rate 0
    noEntry.m_dwBounces = 5;
    noEntry.m_i64Hits = 1;
    auto& one = map["one"];  // 1 of 1: 1.0
    one.m_dwEntries = 1;
    one.m_dwBounces = 1;
    one.m_dwExits = 7;
    one.m_i64Hits = 2;
    auto& ten = map["ten"];  // 9 of 10: 0.9
    ten.m_dwEntries = 10;
    ten.m_dwBounces = 9;
    ten.m_dwExits = 2;
    ten.m_i64Hits = 50;
    ten.m_dwSearched = 4;
    ten.m_i64TimeTaken = 10;
    ten.m_i64StayLength = 3;
    auto& spidered = map["spidered"];  // requested by a spider only
    spidered.m_dwFileFlags = 1;
    spidered.m_dwSearched = 0xFFFFFFFFu;  // unsigned: the largest count
    spidered.m_i64TimeTaken = 20;

    kvector<TFile*> vec;
    const auto list = [&](auto cmp) {
        // The same vector is refilled by every call, so a listing must not carry over records from
        // the one before.
        fn_v_SortWebFileStatDataMapWithFileTypeIdxArray(map, -2, vec, cmp);
        return KeysOf(map, vec);
    };
    using V = std::vector<std::string>;
    // The rate decides, not the number of bounces: 1 of 1 comes before 9 of 10. "noentry" has 5
    // bounces but no entries, so its rate is 0 and it is left out, while the next list, by plain
    // bounces, puts it second.
    EXPECT_EQ(list(CDescendingFileStatDataSortByBounceRate()), (V{"one", "ten"}));
    EXPECT_EQ(list(CDescendingFileStatDataSortByBounce()), (V{"ten", "noentry", "one"}));
    EXPECT_EQ(list(CDescendingFileStatDataSortByEntry()), (V{"ten", "one"}));
    EXPECT_EQ(list(CDescendingFileStatDataSortByExit()), (V{"one", "ten"}));
    // Read as a signed number, 0xFFFFFFFF would be -1 and could not come first.
    EXPECT_EQ(list(CDescendingFileStatDataSortBySearched()), (V{"spidered", "ten"}));
    EXPECT_EQ(list(CDescendingFileStatDataSortByTimeTaken()), (V{"spidered", "ten"}));
    EXPECT_EQ(list(CDescendingFileStatDataSortByStayLen()), (V{"ten"}));
    // Never-spidered files by hits, then the spidered file despite no hits.
    EXPECT_EQ(list(CDescendingFileStatDataSortBySpiderAccessed()), (V{"ten", "one", "noentry", "spidered"}));
}

TEST(RankedSaveFlag, FileTypeFilterAndAliases) {
    Map<TFile> map;
    const auto add = [&](const char* key, int type, int64_t hits) -> TFile& {
        TFile& r = map[key];
        r.m_iFileType = type;
        r.m_i64Hits = hits;
        return r;
    };
    add("page1", 0, 10);
    add("page2", 0, 20);
    add("image", 2, 30);
    add("unknown", -2, 40);
    TFile& dir = add("dir/", 0, 5);
    TFile& alias = add("dir/index.html", 0, 1000);  // counted under dir/
    alias.m_pAliasOf = &dir;

    kvector<TFile*> vec;
    using V = std::vector<std::string>;
    fn_v_SortWebFileStatDataMapWithFileTypeIdxArray(map, -2, vec, CDescendingWebBaseStatDataSortByHits());
    // All types are listed by hits, 40, 30, 20, 10, 5. The alias would lead with 1000 but is
    // skipped, while the record it points to is ranked by its own 5 hits.
    EXPECT_EQ(KeysOf(map, vec), (V{"unknown", "image", "page2", "page1", "dir/"}));
    fn_v_SortWebFileStatDataMapWithFileTypeIdxArray(map, 0, vec, CDescendingWebBaseStatDataSortByHits());
    EXPECT_EQ(KeysOf(map, vec), (V{"page2", "page1", "dir/"}));
    fn_v_SortWebFileStatDataMapWithFileTypeIdxArray(map, 3, vec, CDescendingWebBaseStatDataSortByHits());
    // No record has type 3, so the three pointers of the listing before have to be gone.
    EXPECT_TRUE(vec.empty());

    // Two places among the type 0 records go to 20 and 10 hits; "dir/" with 5 misses the cut and
    // the alias does not use up a place.
    fn_v_SetWebFileStatDataMapWithFileTypeSaveFlags(map, 0, CDescendingWebBaseStatDataSortByHits(), 2);
    EXPECT_EQ(kvsatest::FlaggedKeys(map), (std::set<std::string>{"page2", "page1"}));
    fn_v_SetWebFileStatDataMapWithFileTypeSaveFlags(map, -2, CDescendingWebBaseStatDataSortByHits(), 100);
    EXPECT_EQ(kvsatest::FlaggedKeys(map), (std::set<std::string>{"page1", "page2", "image", "unknown", "dir/"}));
}

// Flagging from a listing gathered beforehand keeps exactly what flagging
// from the map keeps, also when the cut falls among records of equal hits.
TEST(RankedSaveFlag, GatheredCandidatesFlagAsTheMapDoes) {
    // 133 of the 200 records are of type 0, and 33 of those have the top value of 3 hits. A count
    // of 30 therefore cuts inside a tie, while 500 exceeds the whole list.
    for (const uint64_t n : {0u, 1u, 7u, 30u, 500u}) {
        // Flags sit in the records themselves, so two maps with the same content are needed to
        // compare the two ways.
        Map<TFile> byMap, byList;
        const auto setUp = [](TFile& r, int i) {
            r.m_iFileType = i % 3 == 0 ? 2 : 0;
            r.m_i64Hits = i % 4;  // many ties, some records without hits
            r.m_dwExits = static_cast<unsigned int>(i % 5);
        };
        Fill<TFile>(byMap, 200, setUp);
        Fill<TFile>(byList, 200, setUp);
        fn_v_SetWebFileStatDataMapWithFileTypeSaveFlags(byMap, 0, CDescendingWebBaseStatDataSortByHits(), n);
        fn_v_SetWebFileStatDataMapWithFileTypeSaveFlags(byMap, 0, CDescendingFileStatDataSortByExit(), n);
        kvector<TFile*> pages, scratch;
        // Only the type is filtered here; records with a measure of 0 are gathered too and are
        // left for the ranking to drop. The list serves both rankings below, so the first must
        // leave it intact.
        for (auto* a = byList.mfn_p_GetFirstAssoc(); a; a = byList.mfn_p_GetNextAssoc(a))
            if (a->value.m_iFileType == 0) pages.push_back(&a->value);
        // The gathered list holds bare record pointers, so the key that settles a tie has to be
        // looked up through the map.
        const CRecordKeyOf<TFile, TFile&> keyOf(byList);
        fn_v_SetCandidateSaveFlags(pages, CDescendingWebBaseStatDataSortByHits(), n, scratch, keyOf);
        fn_v_SetCandidateSaveFlags(pages, CDescendingFileStatDataSortByExit(), n, scratch, keyOf);
        EXPECT_EQ(kvsatest::FlaggedKeys(byList), kvsatest::FlaggedKeys(byMap)) << "n " << n;
    }
}

// A cut among records of equal measure takes them by key, whatever order
// the table was filled (and so walked) in: a table read back or built from
// pieces keeps what the table built in one go keeps.
TEST(RankedSaveFlag, TieAtTheCutIsTakenByKeyInAnyWalkOrder) {
    // Ten records have 3 hits and fifty have 1, so 1 and 5 cut inside the first group, 17 and 40
    // inside the second. By exits thirty records are level at 1, and 40 takes them all.
    for (const uint64_t n : {1u, 5u, 17u, 40u}) {
        std::set<std::string> first;
        for (const int iOrder : {0, 1, 2}) {
            Map<TFile> map;
            // 60 records, hits 3 for the first ten, 1 for the rest; filled
            // forwards, backwards or from the middle.
            for (int k = 0; k < 60; ++k) {
                // Order 0 inserts 0 to 59, order 1 inserts 59 down to 0, and order 2 starts at 31,
                // wraps after 59 and ends at 30. The record values depend on i alone, so the three
                // tables differ only in insertion order.
                const int i = iOrder == 0 ? k : iOrder == 1 ? 59 - k : (k + 31) % 60;
                TFile& r = map[("k" + std::to_string(i)).c_str()];
                r.m_i64Hits = i < 10 ? 3 : 1;
                r.m_dwExits = static_cast<unsigned int>(i % 2);
            }
            fn_v_SetWebBaseDataMapSaveFlags(map, CDescendingWebBaseStatDataSortByHits(), n);
            fn_v_SetWebFileStatDataMapWithFileTypeSaveFlags(map, -2, CDescendingFileStatDataSortByExit(), n);
            const std::set<std::string> got = kvsatest::FlaggedKeys(map);
            if (iOrder == 0) {
                first = got;
                // Two rankings flag up to n records each; a record in both lists counts once, so
                // the total may be below 2 * n.
                EXPECT_LE(first.size(), 2 * n);
            } else {
                EXPECT_EQ(got, first) << "n " << n << " order " << iOrder;
            }
        }
    }
}

// Reports of one table cut by one ranking at several counts, in both
// directions and over several rankings: the one-walk form with one cut per
// ranking at its largest count flags exactly what each report's own cut
// flags, ties at every cut included (many records level by construction).
TEST(RankedSaveFlag, OneCutPerRankingKeepsWhatEveryReportKeeps) {
    struct SReport {
        // 0 ranks by hits and 1 by bandwidth, as the rank lambda below decides; the direction has
        // an effect for hits only.
        int iField;
        bool bAscending;
        uint64_t n;
    };
    // The sets cover a single report, one ranking at several counts, both directions together, a
    // count of 0, and 200, which is more than the 80 records a table can have.
    const std::vector<std::vector<SReport>> kSets = {
        {{0, false, 3}},
        {{0, false, 3}, {0, false, 11}, {0, false, 7}},
        {{0, false, 5}, {0, true, 4}, {1, false, 2}, {1, false, 9}},
        {{1, false, 0}, {0, false, 200}, {1, false, 6}},
        {{0, true, 1}, {0, true, 13}, {1, false, 13}, {0, false, 1}},
    };
    // Turns a field and direction known at run time into a comparator type, which the flagging
    // templates need at compile time. Both ways use this one mapping, so they cannot differ in
    // what they rank by.
    auto rank = [](const CRankingCuts::SCut& cut, auto flag) {
        if (cut.iField == 1)
            flag(CDescendingWebBaseStatDataSortByBandwidth());
        else if (cut.bAscending)
            flag(CAscendingWebBaseStatDataSortByHits());
        else
            flag(CDescendingWebBaseStatDataSortByHits());
    };
    std::mt19937 rng(7);
    for (size_t iSet = 0; iSet < kSets.size(); ++iSet) {
        for (int iRound = 0; iRound < 20; ++iRound) {
            Map<TFile> byReport, byCut;
            const int nRecords = 1 + static_cast<int>(rng() % 80);
            for (int i = 0; i < nRecords; ++i) {
                // Drawn once per record, before the loop over the two maps; drawing inside it
                // would give the maps different contents.
                const int64_t iHits = static_cast<int64_t>(rng() % 4);  // 0 to 3: ties everywhere
                const int64_t iBytes = static_cast<int64_t>(rng() % 3) * 100;
                for (Map<TFile>* pMap : {&byReport, &byCut}) {
                    TFile& r = (*pMap)[("k" + std::to_string(i)).c_str()];
                    r.m_i64Hits = iHits;
                    r.m_i64Bandwidth = iBytes;
                }
            }
            CRankingCuts cuts;
            for (const SReport& r : kSets[iSet]) {
                cuts.mfn_v_Add(r.iField, r.bAscending, r.n);
                // The reference way flags at once, at each report's own count, while the cuts are
                // only collected for the single call after the loop.
                rank({r.iField, r.bAscending, r.n},
                     [&](auto cmp) { fn_v_SetWebBaseDataMapSaveFlags(byReport, cmp, r.n); });
            }
            // With ties settled by key, a shorter top list is the start of a longer one. Counts 3,
            // 11 and 7 of one ranking therefore need just the cut at 11.
            fn_v_SetWebBaseDataMapCutSaveFlags(byCut, cuts, rank);
            EXPECT_EQ(kvsatest::FlaggedKeys(byCut), kvsatest::FlaggedKeys(byReport)) << "set " << iSet << " round " << iRound;
        }
    }
}

// The rankings that move (measure, record) pairs keep what ranking the
// records themselves keeps: for each of their comparators, over records with
// many equal and zero measures, spiders among them, every cut flags the
// records the pointer ranking (with its tie taken by key) flags.
TEST(RankedSaveFlag, MeasuredRankingKeepsWhatThePointerRankingKeeps) {
    Map<TFile> map;
    std::mt19937 rng(5);
    Fill<TFile>(map, 300, [&](TFile& r, int) {
        r.m_i64Hits = rng() % 6;
        r.m_i64Visits = rng() % 4;
        r.m_i64Bandwidth = rng() % 3 == 0 ? 0 : static_cast<int64_t>(rng() % 5) * 1000;
        r.m_i64PageViews = rng() % 3;
        r.m_dwEntries = static_cast<unsigned int>(rng() % 4);
        r.m_dwExits = static_cast<unsigned int>(rng() % 3);
        // Bounces stay within the entries, so the rate lies between 0 and 1.
        r.m_dwBounces = r.m_dwEntries == 0 ? 0 : static_cast<unsigned int>(rng() % (r.m_dwEntries + 1));
        r.m_i64StayLength = rng() % 2 ? 0 : static_cast<int64_t>(rng() % 4) * 60;
        // Now and then the value is negative, from -5 to -3, so that the ways of ranking must also
        // agree on measures below 0.
        r.m_i64TimeTaken = static_cast<int64_t>(rng() % 3) - (rng() % 9 == 0 ? 5 : 0);
        r.m_dwSearched = static_cast<unsigned int>(rng() % 2);
        r.m_dwFileFlags = static_cast<unsigned int>(rng() % 2);
    });
    kvector<TFile*> all;
    for (auto* a = map.mfn_p_GetFirstAssoc(); a; a = map.mfn_p_GetNextAssoc(a)) all.push_back(&a->value);
    const CRecordKeyOf<TFile, TFile&> keyOf(map);
    auto check = [&](auto cmp, const char* name) {
        using Cmp = decltype(cmp);
        // Stops the build if a comparator has no measure of its own, since the checks below would
        // then not test the ranking by measure.
        static_assert(kvsa_detail::CRankKey<Cmp>::kKnown);
        // The measure orders every pair as the comparator does.
        for (TFile* a : all)
            for (TFile* b : all)
                ASSERT_EQ(cmp(a, b), kvsa_detail::CRankKey<Cmp>::Of(a) > kvsa_detail::CRankKey<Cmp>::Of(b)) << name;
        for (const uint64_t n : {1u, 7u, 40u, 150u, 1000u}) {
            // Flags are cleared before each of the three ways; otherwise a way that flagged too
            // little would pass on the flags left by the one before.
            for (TFile* p : all) p->m_dwFlags = 0;
            kvector<TFile*> vec;
            // The reference result: list all records with a measure through a filter that accepts
            // everything, then flag the first n by pointer comparison with ties taken by key.
            kvsa_detail::ListRankedRecords(map, vec, cmp, [](const TFile&) { return true; });
            kvsa_detail::FlagTopRecords(vec, cmp, n, keyOf);
            const std::set<std::string> want = kvsatest::FlaggedKeys(map);
            for (TFile* p : all) p->m_dwFlags = 0;
            kvector<TFile*> scratch;
            fn_v_SetCandidateSaveFlags(all, cmp, n, scratch, keyOf);
            EXPECT_EQ(kvsatest::FlaggedKeys(map), want) << name << " n " << n;
            for (TFile* p : all) p->m_dwFlags = 0;
            fn_v_SetWebBaseDataMapSaveFlags(map, cmp, n);
            EXPECT_EQ(kvsatest::FlaggedKeys(map), want) << name << " n " << n << " (map form)";
        }
    };
    // Comparators are named one by one, so a new one that has a measure is covered only once it
    // gets a line here.
    check(CDescendingWebBaseStatDataSortByHits(), "hits");
    check(CDescendingWebBaseStatDataSortByVisits(), "visits");
    check(CDescendingWebBaseStatDataSortByBandwidth(), "bandwidth");
    check(CDescendingWebBaseStatDataSortByPageView(), "page views");
    check(CAscendingWebBaseStatDataSortByHits(), "fewest hits");
    check(CDescendingFileStatDataSortBySearched(), "searched");
    check(CDescendingFileStatDataSortByStayLen(), "stay");
    check(CDescendingFileStatDataSortBySpiderAccessed(), "no spider first");
    check(CDescendingFileStatDataSortByBounce(), "bounces");
    check(CDescendingFileStatDataSortByBounceRate(), "bounce rate");
    check(CDescendingFileStatDataSortByTimeTaken(), "time taken");
    check(CDescendingFileStatDataSortByExit(), "exits");
    check(CDescendingFileStatDataSortByEntry(), "entries");
}
