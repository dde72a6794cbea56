// The lazy ranking takes exactly the records that sorting the array in place
// for every report would take, ties at the cut included.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "store/LazyRanking.h"
#include "store/RankedSaveFlag.h"

namespace {

struct Step {
    int iKind;  // 0 by hits, 1 by visits, 2 present order
    size_t n;
};

using Taken = std::vector<std::set<const CWebBaseStatData*>>;

// The reference: one std::sort of the array per step, then its first n.
Taken SortEveryTime(kvector<CWebBaseStatData*> vec, const std::vector<Step>& steps) {
    Taken out;
    for (const Step& s : steps) {
        if (s.iKind == 0) std::sort(vec.begin(), vec.end(), CDescendingWebBaseStatDataSortByHits());
        if (s.iKind == 1) std::sort(vec.begin(), vec.end(), CDescendingWebBaseStatDataSortByVisits());
        out.emplace_back(vec.begin(), vec.begin() + static_cast<std::ptrdiff_t>(std::min(s.n, vec.size())));
    }
    return out;
}

Taken Lazily(kvector<CWebBaseStatData*> vec, const std::vector<Step>& steps) {
    Taken out;
    CLazyRanking<CWebBaseStatData> ranking(vec);
    for (const Step& s : steps) {
        std::set<const CWebBaseStatData*> taken;
        auto take = [&](CWebBaseStatData* p) { EXPECT_TRUE(taken.insert(p).second) << "taken twice"; };
        if (s.iKind == 0) ranking.mfn_v_SortAndTakeFirst(CDescendingWebBaseStatDataSortByHits(), s.n, take);
        if (s.iKind == 1) ranking.mfn_v_SortAndTakeFirst(CDescendingWebBaseStatDataSortByVisits(), s.n, take);
        if (s.iKind == 2) ranking.mfn_v_TakeFirst(s.n, take);
        out.push_back(taken);
    }
    return out;
}

}  // namespace

TEST(LazyRankingTest, TakesWhatSortingEveryTimeTakes) {
    // Few distinct values, so that most cuts fall inside runs of level
    // records, and cuts of 0, inside the array, at its end and beyond it.
    const std::vector<std::vector<Step>> plans = {
        {{0, 3}},
        {{0, 0}, {0, 5}},
        {{0, 40}, {1, 7}},
        {{0, 100}, {1, 100}, {2, 9}},
        {{1, 10}, {0, 10}, {2, 10}, {0, 3}},
        {{2, 4}, {0, 1}},
        {{0, 12}, {0, 12}, {1, 1}},
    };
    std::mt19937 rng(7);
    for (int iRound = 0; iRound < 60; ++iRound) {
        const int nValues = 1 + iRound % 6;
        std::vector<CWebBaseStatData> recs(static_cast<size_t>(20 + iRound * 3));
        for (CWebBaseStatData& r : recs) {
            r.m_i64Hits = static_cast<int64_t>(rng() % nValues);
            r.m_i64Visits = static_cast<int64_t>(rng() % 3);
        }
        kvector<CWebBaseStatData*> vec;
        for (CWebBaseStatData& r : recs) vec.push_back(&r);
        for (size_t iPlan = 0; iPlan < plans.size(); ++iPlan)
            ASSERT_EQ(Lazily(vec, plans[iPlan]), SortEveryTime(vec, plans[iPlan]))
                << "round " << iRound << ", plan " << iPlan;
    }
}

TEST(LazyRankingTest, EmptyArrayTakesNothing) {
    kvector<CWebBaseStatData*> vec;
    CLazyRanking<CWebBaseStatData> ranking(vec);
    int nTaken = 0;
    ranking.mfn_v_SortAndTakeFirst(CDescendingWebBaseStatDataSortByHits(), 5, [&](CWebBaseStatData*) { ++nTaken; });
    ranking.mfn_v_TakeFirst(5, [&](CWebBaseStatData*) { ++nTaken; });
    EXPECT_EQ(nTaken, 0);
}
