#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

#include "base/KHashMap.h"
#include "base/NodePool.h"

namespace {

struct SCounts {
    int64_t i64Hits = 0;
    int64_t i64Bytes = 0;
    int64_t ai64Pad[5] = {};
};
using CDayMap = khash_map<int, SCounts, CNodePoolAllocator<std::pair<const int, SCounts>>>;

// Fills maps [iFirst, iLast) with nDays days each, day d holding hits d + 1.
void Fill(std::vector<CDayMap>& maps, size_t iFirst, size_t iLast, int nDays) {
    for (int d = 0; d < nDays; ++d)
        for (size_t i = iFirst; i < iLast; ++i) maps[i][20240000 + d].i64Hits += d + 1;
}

int64_t HitsOf(const CDayMap& m) {
    int64_t n = 0;
    for (const auto& kv : m) n += kv.second.i64Hits;
    return n;
}

size_t SlabsMade() { return kvsa_detail::CNodeSlabDepot::X().mfn_n_SlabsMade(); }

constexpr int kDays = 300;
constexpr int64_t kHitsPerMap = int64_t{kDays} * (kDays + 1) / 2;

TEST(NodePool, MapsEmptiedAndFilledAgainReuseTheSameSlabs) {
    std::vector<CDayMap> maps(60);
    Fill(maps, 0, maps.size(), kDays);
    const size_t nAfterFirst = SlabsMade();
    for (int round = 0; round < 6; ++round) {
        for (CDayMap& m : maps) m.clear();
        Fill(maps, 0, maps.size(), kDays);
        for (const CDayMap& m : maps) {
            ASSERT_EQ(m.size(), static_cast<size_t>(kDays));
            ASSERT_EQ(HitsOf(m), kHitsPerMap);
        }
    }
    // Every slab came back once its blocks were freed: at most the one the
    // thread was carving from when the maps were emptied is new each time.
    EXPECT_LE(SlabsMade(), nAfterFirst + 1);

    // A copy lives on its own blocks while the original is emptied.
    std::vector<CDayMap> copies(maps.begin(), maps.begin() + 3);
    for (CDayMap& m : maps) m.clear();
    Fill(maps, 0, maps.size(), kDays / 2);
    for (const CDayMap& m : copies) EXPECT_EQ(HitsOf(m), kHitsPerMap);
}

TEST(NodePool, BlocksTakenOnThreadsThatEndedAndFreedHereAreReused) {
    constexpr size_t kThreads = 4;
    std::vector<CDayMap> maps(kThreads * 12);
    size_t nAfterFirst = 0;
    for (int round = 0; round < 6; ++round) {
        std::vector<std::thread> threads;
        for (size_t t = 0; t < kThreads; ++t)
            threads.emplace_back([&maps, t] { Fill(maps, t * 12, (t + 1) * 12, kDays); });
        for (std::thread& th : threads) th.join();
        for (const CDayMap& m : maps) ASSERT_EQ(HitsOf(m), kHitsPerMap);
        for (CDayMap& m : maps) m.clear();
        if (round == 0) nAfterFirst = SlabsMade();
    }
    // Each ending thread left its last slab, so that slab came back too
    // once this thread freed its blocks.
    EXPECT_LE(SlabsMade(), nAfterFirst + kThreads);
}

TEST(NodePool, ArraysAndLargeObjectsGoToTheGeneralHeap) {
    CNodePoolAllocator<SCounts> a;
    const size_t nBefore = SlabsMade();
    SCounts* p = a.allocate(40);
    for (int i = 0; i < 40; ++i) p[i].i64Hits = i;
    a.deallocate(p, 40);
    struct SBig {
        char ac[1024];
    };
    CNodePoolAllocator<SBig> big(a);
    SBig* q = big.allocate(1);
    q->ac[1023] = 'x';
    big.deallocate(q, 1);
    EXPECT_EQ(SlabsMade(), nBefore);
    EXPECT_TRUE(a == big);
}

}  // namespace
