/*
 * Exercises the helpers that turn a statistics table into a ranking without moving its records: a
 * keyed map gives a vector of pointers to its own nodes, a plain vector gives a list of positions.
 * The comparator passed in settles the order and also which records are admitted, so the tests
 * pair each one with records it must leave out. Result vectors are deliberately reused between
 * calls, because each call has to replace the earlier content. File rankings can also be limited
 * to a group, and the top forms are checked against the full ranking on a larger generated table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/KTime.h"
#include "report/SortHelpers.h"
#include "stats/FileStatData.h"
#include "stats/RefererStatData.h"
#include "stats/RegionStatData.h"
#include "stats/VisitorStatData.h"

namespace {

template <class T>
using Map = kfixed_stringmap<T, T&>;
// Holds raw pointers to nodes owned by the map, so the map must outlive the vector.
template <class T>
using Nodes = kvector<typename Map<T>::CAssoc*>;

// T appears here only inside a nested type name and cannot be deduced, which is why callers spell
// out Keys<Rec>(vec).
template <class T>
std::vector<std::string> Keys(const Nodes<T>& vec) {
    std::vector<std::string> out;
    for (const auto* p : vec) out.push_back(p->key.c_str());
    return out;
}

using Strings = std::vector<std::string>;

}  // namespace

// Each base measure ranks the non-zero entries of a keyed table, larger
// first, a negative value last; the result is replaced, not appended to.
TEST(SortHelper, KeyedTableByEachBaseMeasure) {
    using Rec = CReferrerStatData;
    using Setter = std::function<void(Rec&, int64_t)>;
    using Rank = std::function<void(Map<Rec>&, Nodes<Rec>&)>;
    // Pairs the setter of one counter with the ranking that should read that counter, so one loop
    // body can serve all four measures.
    struct Case {
        const char* name;
        Setter set;
        Rank rank;
    };
    const std::vector<Case> cases = {
        {"hits", [](Rec& r, int64_t v) { r.m_i64Hits = v; },
         [](auto& m, auto& v) {
             fn_v_SortWebBaseAssocDataMapIdxArray(m, v, CDescendingWebBaseStatDataAssocSortByHits<Rec>());
         }},
        {"visits", [](Rec& r, int64_t v) { r.m_i64Visits = v; },
         [](auto& m, auto& v) {
             fn_v_SortWebBaseAssocDataMapIdxArray(m, v, CDescendingWebBaseStatDataAssocSortByVisits<Rec>());
         }},
        {"bandwidth", [](Rec& r, int64_t v) { r.m_i64Bandwidth = v; },
         [](auto& m, auto& v) {
             fn_v_SortWebBaseAssocDataMapIdxArray(m, v, CDescendingWebBaseStatDataAssocSortByBandWidth<Rec>());
         }},
        {"page views", [](Rec& r, int64_t v) { r.m_i64PageViews = v; },
         [](auto& m, auto& v) {
             fn_v_SortWebBaseAssocDataMapIdxArray(m, v, CDescendingWebBaseStatDataAssocSortByPageview<Rec>());
         }},
    };
    // Stored as k0 to k4. Admission is by non-zero, not by positive: k1 with 0 drops out while k3
    // with -1 stays and comes last, giving 9, 5, 3, -1.
    const std::vector<int64_t> values = {5, 0, 9, -1, 3};
    for (const Case& c : cases) {
        Map<Rec> map;
        for (size_t i = 0; i < values.size(); ++i) {
            Rec& r = map[("k" + std::to_string(i)).c_str()];
            // Every counter first gets 100 to 104, then the measured one is overwritten. A ranking
            // that read the wrong counter would admit k1 and give k4, k3, k2, k1, k0.
            r.m_i64Hits = r.m_i64Visits = r.m_i64Bandwidth = r.m_i64PageViews = 100 + static_cast<int64_t>(i);
            c.set(r, values[i]);
        }
        Nodes<Rec> vec;
        Map<Rec> other;
        // A node of another map: if the call appended instead of replacing, this key would show up
        // in the result.
        vec.push_back(other.GetAssoc("stale"));
        c.rank(map, vec);
        EXPECT_EQ(Keys<Rec>(vec), (Strings{"k2", "k0", "k4", "k3"})) << c.name;
        for (const auto* p : vec) EXPECT_EQ(map.mfn_p_Lookup(p->key.c_str()), p) << "nodes of the ranked table";

        // A table whose entries are all zero under the measure, and an empty
        // table, give an empty result.
        for (auto* p = map.mfn_p_GetFirstAssoc(); p; p = map.mfn_p_GetNextAssoc(p)) c.set(p->value, 0);
        // The other three counters still hold 100 and more, so only the measure itself may decide
        // admission. The vector still holds the four nodes of the previous ranking and must be
        // cleared.
        c.rank(map, vec);
        EXPECT_TRUE(vec.empty()) << c.name;
        Map<Rec> empty;
        // The previous call emptied the vector, so it needs a stale entry again for the empty
        // result to mean anything.
        vec.push_back(other.GetAssoc("stale"));
        c.rank(empty, vec);
        EXPECT_TRUE(vec.empty()) << c.name;
    }
}

// The same six hosts go through three comparators. Hits play no part in admission by last visit,
// and the access time plays none in admission by hits.
TEST(SortHelper, VisitorRankingsAdmitByTheirOwnRule) {
    using Host = CClientHostStatData;
    Map<Host> map;
    auto add = [&](const char* key, int64_t hits, long lastAccess, bool spider) {
        Host& r = map[key];
        r.m_i64Hits = hits;
        r.m_tmLastAccess = CKTime(lastAccess);
        r.m_bSpider = spider;
    };
    add("early", 50, 1000, false);
    add("late", 5, 9000, false);
    add("never", 80, 0, false);  // hits but no recorded access time
    add("bot0", 0, 0, true);
    add("bot7", 7, 500, true);
    add("idle", 0, 0, false);
    Nodes<Host> vec;
    // Access times 9000, 1000 and 500 rank; "never", "bot0" and "idle" have time 0 and are left
    // out, even though "never" has the most hits.
    fn_v_SortWebBaseAssocDataMapIdxArray(map, vec, CDescendingWebBaseStatDataAssocSortByLastVisitTime<Host>());
    EXPECT_EQ(Keys<Host>(vec), (Strings{"late", "early", "bot7"}));
    // Hits of 80, 50, 7 and 5 rank; "bot0" and "idle" have none, and being a spider does not help
    // here.
    fn_v_SortWebBaseAssocDataMapIdxArray(map, vec, CDescendingWebBaseStatDataAssocSortByHits<Host>());
    EXPECT_EQ(Keys<Host>(vec), (Strings{"never", "early", "bot7", "late"}));
    // A spider without hits enters, after the spiders with hits and before
    // every other host; a non-spider without hits does not.
    fn_v_SortWebBaseAssocDataMapIdxArray(map, vec, CDescendingWebBaseStatDataAssocSortBySpiderHits<Host>());
    EXPECT_EQ(Keys<Host>(vec), (Strings{"bot7", "bot0", "never", "early", "late"}));
}

TEST(SortHelper, FileTableByGroupAndFileRules) {
    using File = CWebFileStatData;
    Map<File> map;
    // Returns the stored record so that a caller can set further fields in the same statement, as
    // done for the spider flag below.
    auto add = [&](const char* key, int group, int64_t hits) -> File& {
        File& r = map[key];
        r.m_iFileType = group;
        r.m_i64Hits = hits;
        return r;
    };
    add("/page", 0, 10);
    add("/img.gif", 2, 500);
    add("/unset", -2, 3);
    add("/page0", 0, 0);
    Nodes<File> vec;
    const CDescendingWebBaseStatDataAssocSortByHits<File> byHits;
    struct Case {
        int group;
        Strings want;
    };
    // Group -2 takes files of every type, including the one whose own type is -2. "/page0" has no
    // hits and never enters, and a group without files gives an empty result.
    for (const Case& c :
         {Case{0, {"/page"}}, Case{2, {"/img.gif"}}, Case{-2, {"/img.gif", "/page", "/unset"}}, Case{5, {}}}) {
        fn_v_SortWebFileStatAssocDataMapWithFileTypeIdxArray(map, c.group, vec, byHits);
        EXPECT_EQ(Keys<File>(vec), c.want) << "group " << c.group;
    }

    // A spider-accessed file enters even without hits and ranks after every
    // unflagged file.
    add("/robots.txt", 1, 0).m_dwFileFlags = CWebFileStatData::kFileFlagSpider;
    // Unflagged files come first by hits, 500, 10 and 3. "/page0" has neither hits nor the flag,
    // so it stays out.
    fn_v_SortWebFileStatAssocDataMapWithFileTypeIdxArray(map, -2, vec,
                                                         CDescendingWebBaseStatDataAssocSortBySpiderAccessed<File>());
    EXPECT_EQ(Keys<File>(vec), (Strings{"/img.gif", "/page", "/unset", "/robots.txt"}));

    // Bounce rate needs both entries and bounces.
    map["/page"].m_dwEntries = 5;  // 0 bounces
    map["/unset"].m_dwBounces = 3;  // 0 entries
    map["/img.gif"].m_dwEntries = map["/img.gif"].m_dwBounces = 2;  // rate 1
    // One bounce in 4 entries is a rate of 0.25, behind the rate of 1. The file has no hits, so
    // its place in the result shows that hits do not decide admission here.
    map["/page0"].m_dwEntries = 4;
    map["/page0"].m_dwBounces = 1;
    fn_v_SortWebFileStatAssocDataMapWithFileTypeIdxArray(map, -2, vec,
                                                         CDescendingWebBaseStatDataAssocSortByBounceRate<File>());
    EXPECT_EQ(Keys<File>(vec), (Strings{"/img.gif", "/page0"}));
    // The group filter applies with this measure too: entries of 5 and 4 rank, while "/img.gif"
    // with 2 entries belongs to group 2.
    fn_v_SortWebFileStatAssocDataMapWithFileTypeIdxArray(map, 0, vec,
                                                         CDescendingWebBaseStatDataAssocSortByEntry<File>());
    EXPECT_EQ(Keys<File>(vec), (Strings{"/page", "/page0"}));
}

// The top forms hold the same entries as the full ranking and agree with it
// on the measures of the first n (ties make the nodes themselves open).
TEST(SortHelper, TopFormsOrderThePrefixOnly) {
    using File = CWebFileStatData;
    Map<File> map;
    // A fixed seed makes the table the same on every run. With 3000 files over 200 hit values,
    // about 15 files share each value.
    std::mt19937 rng(7);
    for (int i = 0; i < 3000; ++i) {
        File& r = map[("/f" + std::to_string(i)).c_str()];
        r.m_i64Hits = static_cast<int64_t>(rng() % 200);  // many ties, some zeros
        r.m_iFileType = static_cast<int>(rng() % 3);
    }
    const CDescendingWebBaseStatDataAssocSortByHits<File> byHits;
    for (const int group : {-2, 1}) {
        Nodes<File> full, top;
        fn_v_SortWebFileStatAssocDataMapWithFileTypeIdxArray(map, group, full, byHits);
        ASSERT_GT(full.size(), 500u);
        // Covers nothing ordered, a single row, a short prefix, and the bounds just below, at and
        // beyond the number of admitted files.
        for (const size_t n : {size_t{0}, size_t{1}, size_t{25}, full.size() - 1, full.size(), full.size() + 9}) {
            // The top form without a group argument is held against the full ranking for group -2,
            // so the two must admit the same files.
            if (group == -2)
                fn_v_SortWebBaseAssocDataMapTopIdxArray(map, top, n, byHits);
            else
                fn_v_SortWebFileStatAssocDataMapWithFileTypeTopIdxArray(map, group, top, n, byHits);
            // The top form does not cut the result to n; entries after the prefix stay, in no
            // promised order. The size check also keeps the indexing below within bounds.
            ASSERT_EQ(top.size(), full.size()) << n;
            EXPECT_EQ(std::set(top.begin(), top.end()), std::set(full.begin(), full.end())) << n;
            for (size_t k = 0; k < std::min(n, full.size()); ++k)
                ASSERT_EQ(top[k]->value.m_i64Hits, full[k]->value.m_i64Hits) << "n " << n << " at " << k;
        }
    }
}

// The result lists positions in the source vector, so dropped records leave gaps: hits of 3, 0 and
// 7 give positions 2 and 0.
TEST(SortHelper, VectorGivesSourcePositions) {
    kvector<CWebBaseStatData> types(3);
    types[0].m_i64Hits = 3;
    types[2].m_i64Hits = 7;
    types[1].m_i64Hits = 0;
    kvector<int> idx = {42};
    fn_v_SortWebBaseAssocDataVectorIdxArray(types, idx,
                                            CDescendingSorWebBasePtrSortItemByHits<int, int, int, CWebBaseStatData>());
    EXPECT_EQ(idx, (kvector<int>{2, 0}));
    // Groups with hits but no page views are dropped from that ranking.
    types[1].m_i64PageViews = 4;
    fn_v_SortWebBaseAssocDataVectorIdxArray(types, idx, CDescendingSorWebBasePtrSortItemByPageview());
    EXPECT_EQ(idx, (kvector<int>{1}));
    kvector<CWebBaseStatData> none(4);
    fn_v_SortWebBaseAssocDataVectorIdxArray(none, idx, CDescendingSorWebBasePtrSortItemByBandwidth());
    EXPECT_TRUE(idx.empty());

    // Derived elements are ranked by their base counters.
    kvector<CRegionData> countries(5);
    countries[1].m_i64Visits = 2;
    countries[3].m_i64Visits = 6;
    countries[4].m_i64Visits = 1;
    // A large value in a counter the visits ranking must ignore: country 4 still comes last with
    // its single visit.
    countries[4].m_dwSinglePageVisits = 100;
    fn_v_SortWebBaseAssocDataVectorIdxArray(
        countries, idx, CDescendingSorWebBasePtrSortItemByVisitors<int, int, int, CWebBaseStatData>());
    EXPECT_EQ(idx, (kvector<int>{3, 1, 4}));
    kvector<CSearchEngineStatData> engines(2);
    engines[1].m_i64Bandwidth = 1;
    fn_v_SortWebBaseAssocDataVectorIdxArray(engines, idx, CDescendingSorWebBasePtrSortItemByBandwidth());
    EXPECT_EQ(idx, (kvector<int>{1}));
}

// Unlike the other rankings, this one admits records whose counters are all zero. Their order is
// then open, so a sorted copy is compared.
TEST(SortHelper, AdvertisementsAreAllRanked) {
    kvector<CAdvertisingStatData> ads(3);
    kvector<int> idx;
    fn_v_SortAdvertDataVectorIdxArray(ads, idx, CDescendingSorAdvertDataByViews());
    std::vector<int> all(idx.begin(), idx.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<int>{0, 1, 2})) << "one position per advertisement, even all zero";

    // Views are 4, 9 and 0, clicks 0, 1 and 6, so the two orders differ, and the advertisement at
    // zero comes last in each instead of dropping out.
    ads[0].m_View.m_i64Hits = 4;
    ads[1].m_View.m_i64Hits = 9;
    ads[1].m_Click.m_i64Hits = 1;
    ads[2].m_Click.m_i64Hits = 6;
    fn_v_SortAdvertDataVectorIdxArray(ads, idx, CDescendingSorAdvertDataByViews());
    EXPECT_EQ(idx, (kvector<int>{1, 0, 2}));
    fn_v_SortAdvertDataVectorIdxArray(ads, idx, CDescendingSorAdvertDataByClicks());
    EXPECT_EQ(idx, (kvector<int>{2, 1, 0}));
    kvector<CAdvertisingStatData> noAds;
    // The index still holds three positions from the ranking by clicks, so an empty table must
    // clear it.
    fn_v_SortAdvertDataVectorIdxArray(noAds, idx, CDescendingSorAdvertDataByClicks());
    EXPECT_TRUE(idx.empty());
}
