#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/FixedStrMapAllocator.h"
#include "base/FixedStringMap.h"
#include "base/HugePages.h"
#include "base/KException.h"
#include "base/KPlex.h"
#include "tests/testutil/TestUtil.h"

namespace {

int SizeWord(const void* p) {
    int s = 0;
    std::memcpy(&s, static_cast<const char*>(p) - 4, 4);
    return s;
}

}  // namespace

// Huge-page memory (the arena's blocks, the visit lane's ring) starts on a
// huge-page boundary and holds its whole rounded size, also for 0 bytes.
TEST(HugePages, AlignedAndRoundedUp) {
    for (const size_t n : {size_t{0}, size_t{1}, kHugePageBytes, kHugePageBytes + 1}) {
        SCOPED_TRACE(n);
        std::unique_ptr<char, SFreeDeleter> p(static_cast<char*>(fn_p_AllocHugePages(n)));
        ASSERT_EQ(reinterpret_cast<uintptr_t>(p.get()) % kHugePageBytes, 0u);
        const size_t nRounded = n <= kHugePageBytes ? kHugePageBytes : 2 * kHugePageBytes;
        std::memset(p.get(), 0x5a, nRounded);  // AddressSanitizer checks the whole range
        EXPECT_EQ(p.get()[nRounded - 1], 0x5a);
    }
}

TEST(MapArena, ItemsPackOnFourByteBoundariesBehindSizeWords) {
    CFixedStrMapAllocator a;
    char* p1 = static_cast<char*>(a.malloc(5));
    const char* pBlock = a.mfn_p_GetBlock(0);
    ASSERT_NE(pBlock, nullptr);
    EXPECT_EQ(p1, pBlock + 4);
    EXPECT_EQ(SizeWord(p1), 5);
    char* p2 = static_cast<char*>(a.malloc(1));
    EXPECT_EQ(p2, pBlock + 16);
    EXPECT_EQ(SizeWord(p2), 1);
    // A zero-byte item is a real, counted item with its own address.
    char* p3 = static_cast<char*>(a.malloc(0));
    EXPECT_EQ(p3, pBlock + 24);
    EXPECT_EQ(a.mfn_n_GetItemCount(), 3u);
    EXPECT_EQ(a.mfn_n_GetAllocSize(), 6u);
    // The aligned form puts the data on an 8-byte boundary, counting only n.
    auto* p4 = static_cast<char*>(a.mfn_p_MallocAligned(8));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p4) % 8, 0u);
    EXPECT_EQ(SizeWord(p4), 8);
    EXPECT_EQ(a.mfn_n_GetAllocSize(), 14u);
}

TEST(MapArena, TotalsFallOnlyAtFullRelease) {
    struct Case {
        bool bFreeFirstFirst;
        bool bFreeBoth;
        uint64_t nSizeAfter;
        size_t nBlocksAfter;
    } cases[] = {
        {true, true, 0, 0},
        {false, true, 0, 0},
        {true, false, 30, 1},
        {false, false, 30, 1},
    };
    for (const auto& c : cases) {
        CFixedStrMapAllocator a;
        void* p10 = a.malloc(10);
        void* p20 = a.malloc(20);
        if (c.bFreeFirstFirst) {
            a.free(p10);
            if (c.bFreeBoth) a.free(p20);
        } else {
            a.free(p20);
            if (c.bFreeBoth) a.free(p10);
        }
        EXPECT_EQ(a.mfn_n_GetAllocSize(), c.nSizeAfter);
        EXPECT_EQ(a.mfn_n_GetBlockCount(), c.nBlocksAfter);
    }
}

TEST(MapArena, DoubleFreeAndNullChangeNothing) {
    CFixedStrMapAllocator a;
    void* p = a.malloc(7);
    a.malloc(3);
    a.free(p);
    a.free(p);
    a.free(nullptr);
    EXPECT_EQ(a.mfn_n_GetFreedItemCount(), 1u);
    EXPECT_EQ(a.mfn_n_GetFreedSize(), 7u);
    EXPECT_EQ(a.mfn_n_GetAllocSize(), 10u);
    EXPECT_EQ(SizeWord(p), -7);
    EXPECT_EQ(a.mfn_n_GetBlockCount(), 1u);
}

TEST(MapArena, RequestThatDoesNotFitOpensANewBlock) {
    CFixedStrMapAllocator a;
    // 63 slots of 65,540 bytes, then an item that leaves 100 bytes.
    std::vector<void*> items;
    for (int i = 0; i < 63; ++i) items.push_back(a.malloc(CFixedStrMapAllocator::kOwnBlockMin));
    const unsigned int nFill = CFixedStrMapAllocator::kBlockSize - 63 * (CFixedStrMapAllocator::kOwnBlockMin + 4) - 104;
    items.push_back(a.malloc(nFill));
    ASSERT_EQ(a.mfn_n_GetBlockCount(), 1u);
    const char* pFirst = a.mfn_p_GetBlock(0);
    void* pSmall = a.malloc(200);
    ASSERT_EQ(a.mfn_n_GetBlockCount(), 2u);
    EXPECT_EQ(pSmall, a.mfn_p_GetBlock(1) + 4);
    // The 100-byte tail of the first block is kept as a 96-byte slot.
    EXPECT_EQ(a.mfn_n_GetFreeSlotCount(), 1u);
    const uint64_t nSize = a.mfn_n_GetAllocSize();
    void* pTail = a.malloc(95);
    EXPECT_EQ(static_cast<char*>(pTail), pFirst + CFixedStrMapAllocator::kBlockSize - 96);
    EXPECT_EQ(a.mfn_n_GetAllocSize(), nSize);
    // Other sizes go on in the new block.
    void* pTiny = a.malloc(1);
    EXPECT_EQ(static_cast<char*>(pTiny), static_cast<char*>(pSmall) + 204);
    items.push_back(pSmall);
    items.push_back(pTail);
    items.push_back(pTiny);
    for (void* p : items) a.free(p);
    EXPECT_EQ(a.mfn_n_GetBlockCount(), 0u);
    // After a full release the next item starts a fresh block.
    void* p = a.malloc(5);
    EXPECT_EQ(p, a.mfn_p_GetBlock(0) + 4);
}

TEST(MapArena, OversizedRequestGetsItsOwnBlock) {
    CFixedStrMapAllocator a;
    void* pSmall1 = a.malloc(16);
    auto* pHuge = static_cast<char*>(a.malloc(CFixedStrMapAllocator::kBlockSize));
    std::memset(pHuge, 0xab, CFixedStrMapAllocator::kBlockSize);
    void* pSmall2 = a.malloc(16);
    // Small items go on in the bump block.
    EXPECT_EQ(static_cast<char*>(pSmall2), static_cast<char*>(pSmall1) + 20);
    EXPECT_EQ(a.mfn_n_GetBlockCount(), 2u);
    EXPECT_EQ(a.mfn_n_GetAllocSize(), 32u + CFixedStrMapAllocator::kBlockSize);
    a.free(pHuge);
    a.free(pSmall1);
    a.free(pSmall2);
    EXPECT_EQ(a.mfn_n_GetBlockCount(), 0u);
}

TEST(MapArena, ReleaseAllDropsLiveItems) {
    CFixedStrMapAllocator a;
    a.malloc(100);
    a.malloc(100);
    a.mfn_v_ReleaseAll();
    EXPECT_EQ(a.mfn_n_GetBlockCount(), 0u);
    EXPECT_EQ(a.mfn_n_GetAllocSize(), 0u);
    EXPECT_EQ(a.mfn_n_GetItemCount(), 0u);
}

TEST(MapArena, FreedSlotServesRequestsOfItsRoundedSize) {
    constexpr unsigned int kOwn = CFixedStrMapAllocator::kOwnBlockMin;
    struct Case {
        unsigned int nFreed, nAsked;
        bool bAligned, bReused;
    } cases[] = {
        {10, 9, false, true},      {10, 12, false, true},        {10, 13, false, false},
        {10, 8, false, false},     {8, 5, false, true},          {4, 2, false, true},
        {0, 0, false, false},      {100, 97, false, true},       {5000, 4997, false, true},
        {5000, 5004, false, false}, {kOwn + 1, kOwn + 4, false, true}, {kOwn + 1, kOwn + 5, false, false},
        {136, 136, true, true},    {kOwn * 4, kOwn * 4, true, true},
    };
    for (const auto& c : cases) {
        CFixedStrMapAllocator a;
        void* pKeep = a.malloc(1);
        char* p = static_cast<char*>(c.bAligned ? a.mfn_p_MallocAligned(c.nFreed) : a.malloc(c.nFreed));
        std::memset(p, 0x5a, c.nFreed);
        const uint64_t nSize = a.mfn_n_GetAllocSize();
        a.free(p);
        EXPECT_EQ(a.mfn_n_GetAllocSize(), nSize) << c.nFreed;
        char* q = static_cast<char*>(c.bAligned ? a.mfn_p_MallocAligned(c.nAsked) : a.malloc(c.nAsked));
        std::memset(q, 0xa5, c.nAsked);
        EXPECT_EQ(q == p, c.bReused) << c.nFreed << " -> " << c.nAsked;
        EXPECT_EQ(SizeWord(q), static_cast<int>(c.nAsked));
        // Handing a slot out again does not grow the footprint figure.
        EXPECT_EQ(a.mfn_n_GetAllocSize(), c.bReused ? nSize : nSize + c.nAsked) << c.nFreed;
        EXPECT_EQ(a.mfn_n_GetReusedItemCount(), c.bReused ? 1u : 0u);
        EXPECT_EQ(a.mfn_n_GetLiveSize(), 1u + c.nAsked);
        a.free(q);
        a.free(pKeep);
        EXPECT_EQ(a.mfn_n_GetBlockCount(), 0u) << c.nFreed;
        EXPECT_EQ(a.mfn_n_GetFreeSlotCount(), 0u);
    }
}

TEST(MapArena, AlignedRequestsTakeOnlyAlignedSlots) {
    CFixedStrMapAllocator a;
    // Blocks start on a 16-byte boundary: the first item's data sits at 4
    // modulo 8, the second's at 0.
    char* pOdd = static_cast<char*>(a.malloc(8));
    char* pEven = static_cast<char*>(a.malloc(8));
    ASSERT_EQ(reinterpret_cast<uintptr_t>(pOdd) % 8, 4u);
    ASSERT_EQ(reinterpret_cast<uintptr_t>(pEven) % 8, 0u);
    void* pKeep = a.malloc(1);
    a.free(pEven);
    a.free(pOdd);
    EXPECT_EQ(a.mfn_p_MallocAligned(8), pEven);
    EXPECT_EQ(a.malloc(8), pOdd);
    a.free(pOdd);
    auto* pFresh = static_cast<char*>(a.mfn_p_MallocAligned(6));
    EXPECT_NE(pFresh, pOdd);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pFresh) % 8, 0u);
    // An unaligned request takes an aligned slot when no other is free.
    a.free(pFresh);
    EXPECT_EQ(a.malloc(5), pOdd);
    EXPECT_EQ(a.malloc(5), pFresh);
    (void)pKeep;
}

// Random mixed sizes, freed and taken in turn, each item filled with its own
// pattern: a slot handed to two live items at once, an aligned item off its
// boundary or a lost free shows as a changed byte or a wrong total.
TEST(MapArena, InterleavedMixedSizesKeepTheirContents) {
    struct Item {
        unsigned char* p;
        unsigned int n;
        unsigned char fill;
        bool bAligned;
    };
    CFixedStrMapAllocator a;
    std::vector<Item> live;
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    auto size = [&next]() -> unsigned int {
        const uint32_t r = next() % 100;
        if (r < 60) return next() % 64;
        if (r < 90) return next() % 1500;
        if (r < 98) return 4096 + next() % 8;
        return CFixedStrMapAllocator::kOwnBlockMin + next() % 16;
    };
    auto check = [](const Item& it) {
        for (unsigned int i = 0; i < it.n; ++i)
            if (it.p[i] != static_cast<unsigned char>(it.fill + i)) return false;
        return true;
    };
    uint64_t nLive = 0;
    uint64_t nFootprintAfterFirstRound = 0;
    for (int round = 0; round < 6; ++round) {
        for (int k = 0; k < 3000; ++k) {
            if (!live.empty() && next() % 3 == 0) {
                const size_t i = next() % live.size();
                ASSERT_TRUE(check(live[i])) << "round " << round << " item " << i;
                nLive -= live[i].n;
                a.free(live[i].p);
                live[i] = live.back();
                live.pop_back();
            }
            Item it{nullptr, size(), static_cast<unsigned char>(next()), next() % 4 == 0};
            it.p = static_cast<unsigned char*>(it.bAligned ? a.mfn_p_MallocAligned(it.n) : a.malloc(it.n));
            if (it.bAligned) {
                ASSERT_EQ(reinterpret_cast<uintptr_t>(it.p) % 8, 0u);
            }
            for (unsigned int i = 0; i < it.n; ++i) it.p[i] = static_cast<unsigned char>(it.fill + i);
            nLive += it.n;
            live.push_back(it);
        }
        ASSERT_EQ(a.mfn_n_GetLiveSize(), nLive);
        ASSERT_EQ(a.mfn_n_GetItemCount() - a.mfn_n_GetFreedItemCount(), live.size());
        // Free all but a tenth, as a day is freed while the period goes on.
        while (live.size() > 300) {
            ASSERT_TRUE(check(live.back()));
            nLive -= live.back().n;
            a.free(live.back().p);
            live.pop_back();
        }
        if (round == 0) nFootprintAfterFirstRound = a.mfn_n_GetAllocSize();
    }
    EXPECT_GT(a.mfn_n_GetReusedItemCount(), 10000u);
    // Later rounds live mostly in the space the first one left.
    EXPECT_LT(a.mfn_n_GetAllocSize(), nFootprintAfterFirstRound * 2);
    for (const Item& it : live) {
        ASSERT_TRUE(check(it));
        a.free(it.p);
    }
    EXPECT_EQ(a.mfn_n_GetBlockCount(), 0u);
    EXPECT_EQ(a.mfn_n_GetAllocSize(), 0u);
    EXPECT_EQ(a.mfn_n_GetFreeSlotCount(), 0u);
}

TEST(MapArena, DoubleFreeIsCaughtBeforeReuse) {
    kvsatest::CapturedRunLog log;
    CFixedStrMapAllocator a;
    void* pKeep = a.malloc(3);
    for (unsigned int n : {12u, 5000u, CFixedStrMapAllocator::kOwnBlockMin + 1}) {
        void* p = a.malloc(n);
        a.free(p);
        const uint64_t nFreed = a.mfn_n_GetFreedItemCount();
        const uint64_t nSlots = a.mfn_n_GetFreeSlotCount();
        a.free(p);
        EXPECT_EQ(a.mfn_n_GetFreedItemCount(), nFreed) << n;
        // Listed once: the next two requests of that size get two slots.
        EXPECT_EQ(a.mfn_n_GetFreeSlotCount(), nSlots) << n;
        void* q1 = a.malloc(n);
        void* q2 = a.malloc(n);
        EXPECT_EQ(q1, p);
        EXPECT_NE(q2, p);
        a.free(q1);
        a.free(q2);
    }
    EXPECT_NE(log.Text().find("memmory was released"), std::string::npos);
    a.free(pKeep);
    EXPECT_EQ(a.mfn_n_GetBlockCount(), 0u);
}

// A map emptied and filled again with keys of the same lengths lives in the
// space the first filling left: the arena does not grow.
TEST(MapArena, RefilledMapReusesTheSpaceItFreed) {
    using IntMap = kfixed_stringmap<int, int&>;
    void* pKeep = g_FixedStrMapAllocator.malloc(1);
    auto fill = [](IntMap& m, char c) {
        for (int i = 0; i < 5000; ++i) m[(std::string(1 + i % 40, c) + std::to_string(i)).c_str()] = i;
    };
    {
        IntMap m;
        fill(m, 'a');
    }
    const uint64_t nFirst = g_FixedStrMapAllocator.mfn_n_GetAllocSize();
    for (char c : {'b', 'c'}) {
        IntMap m;
        fill(m, c);
        EXPECT_EQ(m.GetCount(), 5000u);
        EXPECT_EQ(g_FixedStrMapAllocator.mfn_n_GetAllocSize(), nFirst) << c;
    }
    g_FixedStrMapAllocator.free(pKeep);
    EXPECT_EQ(g_FixedStrMapAllocator.mfn_n_GetBlockCount(), 0u);
}

#if defined(__SANITIZE_ADDRESS__)
#define KVSA_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KVSA_TEST_ASAN 1
#endif
#endif

// Two threads taking and freeing items of mixed sizes at once: every item
// keeps its bytes while live, and the totals balance once all are freed.
TEST(MapArena, ThreadsTakeAndFreeAtOnce) {
    CFixedStrMapAllocator a;
    void* pKeep = a.malloc(8);  // keeps the arena from emptying mid-run
    auto work = [&a](char cFill) {
        std::vector<char*> live;
        for (int i = 0; i < 20000; ++i) {
            const unsigned int n = 1 + static_cast<unsigned int>(i * 7 % 300);
            char* p = static_cast<char*>(i % 3 ? a.malloc(n) : a.mfn_p_MallocAligned(n));
            std::memset(p, cFill, n);
            live.push_back(p);
            if (i % 4 == 3) {
                char* pOld = live[live.size() / 2];
                const unsigned int nOld = static_cast<unsigned int>(SizeWord(pOld));
                for (unsigned int k = 0; k < nOld; ++k) ASSERT_EQ(pOld[k], cFill);
                a.free(pOld);
                live.erase(live.begin() + static_cast<std::ptrdiff_t>(live.size() / 2));
            }
        }
        for (char* p : live) a.free(p);
    };
    std::thread t1(work, 'a');
    std::thread t2(work, 'b');
    t1.join();
    t2.join();
    EXPECT_EQ(a.mfn_n_GetItemCount(), a.mfn_n_GetFreedItemCount() + 1);
    EXPECT_EQ(a.mfn_n_GetLiveSize(), 8u);
    a.free(pKeep);
    EXPECT_EQ(a.mfn_n_GetBlockCount(), 0u);
}

// A pool reuses its own slots and hands its free ones to the shared lists
// when its scope ends; the figures count its items throughout.
TEST(MapArena, PoolReusesItsSlotsAndGivesThemBack) {
    CFixedStrMapAllocator& a = g_FixedStrMapAllocator;
    void* pKeep = a.malloc(16);  // the arena is not empty meanwhile
    const uint64_t nTaken = a.mfn_n_GetItemCount(), nFreed = a.mfn_n_GetFreedItemCount();
    const uint64_t nLive = a.mfn_n_GetLiveSize();
    void* pFreedInPool = nullptr;
    void* pLive = nullptr;
    std::thread([&] {
        CFixedStrMapAllocator::CPoolScope pool;
        void* p = a.malloc(24);
        a.free(p);
        pFreedInPool = a.malloc(24);
        EXPECT_EQ(pFreedInPool, p);
        a.free(pFreedInPool);
        pLive = a.mfn_p_MallocAligned(40);
        EXPECT_EQ(a.mfn_n_GetItemCount(), nTaken + 3);
        EXPECT_EQ(a.mfn_n_GetFreedItemCount(), nFreed + 2);
    }).join();
    EXPECT_EQ(a.mfn_n_GetItemCount(), nTaken + 3);
    EXPECT_EQ(a.mfn_n_GetFreedItemCount(), nFreed + 2);
    EXPECT_EQ(a.mfn_n_GetLiveSize(), nLive + 40);
    void* r = a.malloc(24);
    EXPECT_EQ(r, pFreedInPool);
    a.free(r);
    a.free(pLive);
    EXPECT_EQ(a.mfn_n_GetLiveSize(), nLive);
    a.free(pKeep);
}

// A pool's free slots serve other threads only once handed over: at the end
// of the scope that took the pool (a scope opened inside it changes nothing),
// or, with a give-back count, as soon as that many are waiting.
TEST(MapArena, PoolHandsOverItsFreeSlotsAtItsEndOrEveryGivenCount) {
    CFixedStrMapAllocator& a = g_FixedStrMapAllocator;
    void* pKeep = a.malloc(16);
    // Capacities no other test uses (one per case), so that the shared list
    // holds only what is handed over here.
    unsigned int nSize = 2036;
    struct Case {
        const char* name;
        unsigned int nGiveBackEvery;
        bool bNested;
        int nFrees;  // items freed in the pool before the other thread takes
        bool bHandedOver;  // the other thread's take reuses one of them
    };
    const Case cases[] = {
        {"plain", 0, false, 3, false},
        {"inner scope ended", 0, true, 3, false},
        {"below the count", 4, false, 3, false},
        {"at the count", 4, false, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<void*> items;
        for (int i = 0; i < c.nFrees; ++i) items.push_back(a.malloc(nSize));
        const uint64_t nLive = a.mfn_n_GetLiveSize();
        std::promise<void> freed, taken;
        std::thread t([&] {
            CFixedStrMapAllocator::CPoolScope pool(c.nGiveBackEvery);
            if (c.bNested) CFixedStrMapAllocator::CPoolScope inner;
            for (void* p : items) a.free(p);
            freed.set_value();
            taken.get_future().wait();
        });
        freed.get_future().wait();
        void* pOther = a.malloc(nSize);
        const bool bReused = std::find(items.begin(), items.end(), pOther) != items.end();
        EXPECT_EQ(bReused, c.bHandedOver);
        taken.set_value();
        t.join();
        // Whatever the pool still held is the shared lists' now.
        void* pAfter = a.malloc(nSize);
        EXPECT_TRUE(std::find(items.begin(), items.end(), pAfter) != items.end());
        EXPECT_EQ(a.mfn_n_GetLiveSize(), nLive - (c.nFrees - 2) * uint64_t{nSize});
        a.free(pAfter);
        a.free(pOther);
        nSize += 4;
    }
    a.free(pKeep);
}

TEST(MapArenaDeathTest, ReadOfAFreedItemIsReportedUnderAddressSanitizer) {
#ifndef KVSA_TEST_ASAN
    GTEST_SKIP() << "needs AddressSanitizer";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            CFixedStrMapAllocator a;
            a.malloc(1);
            auto* p = static_cast<volatile char*>(a.malloc(64));
            a.free(const_cast<char*>(p));
            std::printf("%d\n", p[32]);
        },
        "use-after-poison");
#endif
}

TEST(NodeBlocks, CreateLinksAndFreesTheChain) {
    const uint64_t nBefore = g_FixedStrMapAllocator.mfn_n_GetAllocSize();
    CKPlex* pHead = nullptr;
    CKPlex* p1 = CKPlex::Create(pHead, 16, 80);
    EXPECT_EQ(g_FixedStrMapAllocator.mfn_n_GetAllocSize() - nBefore, 1288u);
    CKPlex* p2 = CKPlex::Create(pHead, 1, 8);
    EXPECT_EQ(pHead, p2);
    EXPECT_EQ(p2->pNext, p1);
    EXPECT_EQ(p1->pNext, nullptr);
    EXPECT_EQ(static_cast<char*>(p1->data()), reinterpret_cast<char*>(p1) + 8);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p1->data()) % 8, 0u);
    pHead->FreeDataChain();
    // Nothing else in this test holds arena items, so the arena is empty again.
    EXPECT_EQ(g_FixedStrMapAllocator.mfn_n_GetItemCount(), 0u);
    EXPECT_EQ(g_FixedStrMapAllocator.mfn_n_GetBlockCount(), 0u);
}

TEST(NodeBlocks, ZeroCountOrSizeThrows) {
    CKPlex* pHead = nullptr;
    for (auto [nCount, nSize] : {std::pair{0u, 8u}, std::pair{8u, 0u}}) {
        EXPECT_EQ(kvsatest::ThrownText([&] { CKPlex::Create(pHead, nCount, nSize); }), "invalid parameter");
        EXPECT_EQ(pHead, nullptr);
    }
}
