// The top-n ranking of the top grids: the entry rule, the order of the
// first n with ties by key, and agreement with a full sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "report/grids/TopRanking.h"

namespace {

std::vector<std::string> Keys(const kvector<CBaseStatMap::CAssoc*>& vec, size_t n) {
    std::vector<std::string> v;
    for (size_t i = 0; i < n && i < vec.size(); ++i) v.push_back(vec[i]->key.c_str());
    return v;
}

TEST(TopRanking, SkipsZeroMeasuresAndBreaksTiesByKey) {
    // The same entries inserted in two orders rank the same.
    for (bool bReverse : {false, true}) {
        // c leads with 7, the three entries of 5 follow by key with the empty key first, and z
        // drops out for its 0.
        std::vector<std::pair<const char*, int64_t>> entries = {{"b", 5}, {"a", 5}, {"c", 7}, {"z", 0}, {"", 5}};
        if (bReverse) std::reverse(entries.begin(), entries.end());
        CBaseStatMap map;
        for (const auto& [key, hits] : entries) map[key].m_i64Hits = hits;
        kvector<CBaseStatMap::CAssoc*> vec;
        fn_v_RankTopMapNodes(map, vec, 10, CDescendingWebBaseStatDataAssocSortByHits<CWebBaseStatData>());
        EXPECT_EQ(Keys(vec, 10), (std::vector<std::string>{"c", "", "a", "b"}));
    }
}

TEST(TopRanking, HeadMatchesAFullSortOverManyTies) {
    std::mt19937 rng(7);
    CBaseStatMap map;
    // Only 40 values for 5000 keys leave about 125 entries on each value, so the key has to decide
    // within large groups.
    for (int i = 0; i < 5000; ++i)
        map[("k" + std::to_string(i)).c_str()].m_i64Visits = static_cast<int64_t>(rng() % 40);
    // Negated visits let an ascending pair sort put the highest count first and equal counts in
    // key order.
    std::vector<std::pair<int64_t, std::string>> ref;
    for (auto& a : map)
        if (a.value.m_i64Visits != 0) ref.emplace_back(-a.value.m_i64Visits, a.key.c_str());
    std::sort(ref.begin(), ref.end());
    // Covers an empty head, a cut inside the entries, and limits at and past the number of
    // non-zero entries.
    for (size_t nTop : {size_t{0}, size_t{1}, size_t{50}, ref.size(), ref.size() + 10}) {
        kvector<CBaseStatMap::CAssoc*> vec;
        fn_v_RankTopMapNodes(map, vec, nTop, CDescendingWebBaseStatDataAssocSortByVisits<CWebBaseStatData>());
        // All non-zero entries stay in vec whatever nTop is; just the first nTop are compared for
        // order.
        ASSERT_EQ(vec.size(), ref.size());
        const std::vector<std::string> head = Keys(vec, nTop);
        for (size_t i = 0; i < head.size(); ++i) ASSERT_EQ(head[i], ref[i].second) << nTop << " at " << i;
    }
}

}  // namespace
