#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>

#include "base/FixedStrMapAllocator.h"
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
    const unsigned int nBig = CFixedStrMapAllocator::kBlockSize - 100;
    void* pBig = a.malloc(nBig);
    void* pSmall = a.malloc(200);
    ASSERT_EQ(a.mfn_n_GetBlockCount(), 2u);
    EXPECT_EQ(pSmall, a.mfn_p_GetBlock(1) + 4);
    // The tail of the first block stays unused: a tiny item goes to block 2.
    void* pTiny = a.malloc(1);
    EXPECT_GT(static_cast<char*>(pTiny), a.mfn_p_GetBlock(1));
    a.free(pBig);
    a.free(pSmall);
    a.free(pTiny);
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
