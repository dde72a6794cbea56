// The reader's line blocks come back from whoever held them last, on any
// thread, and are handed out again oldest first, at most kMaxFree waiting;
// the pool lives on while a block taken from it does.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "base/Buffer.h"
#include "loginput/LineBlockPool.h"

TEST(LineBlockPool, GivesBackOldestFirstUpToItsBound) {
    auto pPool = std::make_shared<CLineBlockPool>();
    const size_t n = CLineBlockPool::kMaxFree + 2;
    std::vector<std::shared_ptr<CBuffer>> aHeld;
    std::vector<const CBuffer*> aIds;
    for (size_t i = 0; i < n; ++i) {
        aHeld.push_back(CLineBlockPool::mfn_p_Take(pPool, 4096));
        aIds.push_back(aHeld.back().get());
        EXPECT_EQ(aHeld.back()->mfn_i_GetBufferSize(), 4096);
    }
    // Let go of in order, the first ones on another thread (as a batch is).
    std::thread([&] {
        for (size_t i = 0; i < 3; ++i) aHeld[i].reset();
    }).join();
    for (size_t i = 3; i < n; ++i) aHeld[i].reset();
    EXPECT_EQ(pPool->mfn_n_GetFreeCount(), CLineBlockPool::kMaxFree);

    // The first block let go of comes back first; another size is resized.
    std::shared_ptr<CBuffer> pFirst = CLineBlockPool::mfn_p_Take(pPool, 4096);
    EXPECT_EQ(pFirst.get(), aIds[0]);
    std::shared_ptr<CBuffer> pSecond = CLineBlockPool::mfn_p_Take(pPool, 8192);
    EXPECT_EQ(pSecond.get(), aIds[1]);
    EXPECT_EQ(pSecond->mfn_i_GetBufferSize(), 8192);
    EXPECT_EQ(pPool->mfn_n_GetFreeCount(), CLineBlockPool::kMaxFree - 2);

    // A block outlives its owner's handle (AddressSanitizer sees the pool
    // freed too early).
    pPool.reset();
    pFirst.reset();
    pSecond.reset();
}
