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

// The reference: one std::sort (or std::stable_sort) of the array per step,
// then its first n.
Taken SortEveryTime(kvector<CWebBaseStatData*> vec, const std::vector<Step>& steps, bool bStable = false) {
    Taken out;
    auto sort = [&](auto cmp) {
        if (bStable)
            std::stable_sort(vec.begin(), vec.end(), cmp);
        else
            std::sort(vec.begin(), vec.end(), cmp);
    };
    for (const Step& s : steps) {
        if (s.iKind == 0) sort(CDescendingWebBaseStatDataSortByHits());
        if (s.iKind == 1) sort(CDescendingWebBaseStatDataSortByVisits());
        out.emplace_back(vec.begin(), vec.begin() + static_cast<std::ptrdiff_t>(std::min(s.n, vec.size())));
    }
    return out;
}

Taken Lazily(kvector<CWebBaseStatData*> vec, const std::vector<Step>& steps, bool bStable = false) {
    Taken out;
    CLazyRanking<CWebBaseStatData> ranking(vec, bStable);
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
            for (const bool bStable : {false, true})
                ASSERT_EQ(Lazily(vec, plans[iPlan], bStable), SortEveryTime(vec, plans[iPlan], bStable))
                    << "round " << iRound << ", plan " << iPlan << (bStable ? ", stable" : "");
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

// Made stable, a cut inside a run of level records takes them in the
// array's order, whatever the other records' measures are.
TEST(LazyRankingTest, StableRankingTakesLevelRecordsInArrayOrder) {
    for (const int64_t iOther : {0, 5, 9}) {
        std::vector<CWebBaseStatData> recs(8);
        for (size_t i = 0; i < recs.size(); ++i) recs[i].m_i64Hits = i < 2 ? 10 : 3;
        recs[7].m_i64Hits = iOther;  // another record's measure changes
        kvector<CWebBaseStatData*> vec;
        for (CWebBaseStatData& r : recs) vec.push_back(&r);
        CLazyRanking<CWebBaseStatData> ranking(vec, true);
        std::set<const CWebBaseStatData*> taken;
        ranking.mfn_v_SortAndTakeFirst(CDescendingWebBaseStatDataSortByHits(), iOther > 3 ? 5 : 4,
                                       [&](CWebBaseStatData* p) { taken.insert(p); });
        // The two ahead (and the changed one when it ranks above the run),
        // then the first two of the level run.
        std::set<const CWebBaseStatData*> want = {&recs[0], &recs[1], &recs[2], &recs[3]};
        if (iOther > 3) want.insert(&recs[7]);
        EXPECT_EQ(taken, want) << iOther;
    }
}
