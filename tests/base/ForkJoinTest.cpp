// Work shared out to threads and joined: every item once, failures reported
// after the join, nothing left running.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/ForkJoin.h"

// Pairs each item count with each thread count, zero included: no items must run nothing, and zero
// threads must still do all the work.
TEST(ForkJoin, EveryItemOnceOnAtMostTheThreadsAsked) {
    const size_t items[] = {0, 1, 7, 1000};
    const size_t threads[] = {0, 1, 3, 8};
    for (size_t nItems : items) {
        for (size_t nThreads : threads) {
            // Atomics can be neither copied nor moved, so the vector gets its full size at once
            // and never grows.
            std::vector<std::atomic<int>> vecDone(nItems);
            std::mutex lock;
            std::set<std::thread::id> ids;
            fn_v_ForEachIndex(nItems, nThreads, [&](size_t i) {
                vecDone[i].fetch_add(1);
                std::lock_guard<std::mutex> g(lock);
                ids.insert(std::this_thread::get_id());
            });
            for (size_t i = 0; i < nItems; ++i) EXPECT_EQ(vecDone[i].load(), 1) << nItems << " " << nThreads << " " << i;
            // Seven items on eight threads may use seven at most; a request for zero threads still
            // allows one.
            EXPECT_LE(ids.size(), std::max<size_t>(1, std::min(nItems, nThreads))) << nItems << " " << nThreads;
        }
    }
    std::vector<size_t> vecRan;
    std::mutex lock;
    EXPECT_EQ(fn_n_ForkJoin(4,
                            [&](size_t k) {
                                std::lock_guard<std::mutex> g(lock);
                                vecRan.push_back(k);
                            }),
              4U);
    // The parts finish in whatever order the threads are scheduled, so the numbers are sorted
    // before comparing.
    std::sort(vecRan.begin(), vecRan.end());
    EXPECT_EQ(vecRan, (std::vector<size_t>{0, 1, 2, 3}));
}

TEST(ForkJoin, AFailureIsThrownOnceEveryThreadHasEnded) {
    // Threads 1 and 3 throw; the others are still working when they do.
    std::atomic<int> nRunning{0};
    std::atomic<int> nFinished{0};
    try {
        // Thread 3 throws at once, thread 1 after about 5 ms, and 0, 2 and 4 finish after about 30
        // ms. The failure that comes first in time is thus not the one expected below.
        fn_n_ForkJoin(5, [&](size_t k) {
            ++nRunning;
            if (k == 3) {
                --nRunning;
                throw std::runtime_error("three");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(k == 1 ? 5 : 30));
            --nRunning;
            if (k == 1) throw std::runtime_error("one");
            ++nFinished;
        });
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "one");  // the lowest-numbered thread's
    }
    // Zero here, with three finished, shows that the slow threads were waited for before the
    // exception came out.
    EXPECT_EQ(nRunning.load(), 0);
    EXPECT_EQ(nFinished.load(), 3);

    // An item that throws stops the handing out; the rest may not start,
    // but none is running once the exception is out.
    std::atomic<int> nStarted{0};
    nRunning = 0;
    EXPECT_THROW(fn_v_ForEachIndex(10000, 4,
                                   [&](size_t i) {
                                       ++nStarted;
                                       ++nRunning;
                                       std::this_thread::sleep_for(std::chrono::microseconds(50));
                                       --nRunning;
                                       if (i == 20) throw std::logic_error("item");
                                   }),
                 std::logic_error);
    EXPECT_EQ(nRunning.load(), 0);
    // Item 20 fails early, so a good part of the 10000 items is never handed out.
    EXPECT_LT(nStarted.load(), 10000);
}

TEST(ForkJoin, AGroupJoinsItsThreadsAndNumbersThem) {
    // Declared outside the block so that it outlives the group, whose last thread may still write
    // to it until the destructor has joined.
    std::vector<std::atomic<int>> vecSeen(6);
    {
        CThreadGroup group;
        EXPECT_EQ(group.mfn_n_Start(4, [&](size_t k) { vecSeen[k].fetch_add(1); }), 4U);
        // Numbering goes on across starts: these two threads are 4 and 5, hence the tens expected
        // in those places.
        EXPECT_EQ(group.mfn_n_Start(2, [&](size_t k) { vecSeen[k].fetch_add(10); }), 2U);
        EXPECT_EQ(group.mfn_n_GetCount(), 6U);
        group.mfn_v_Join();
        EXPECT_EQ(group.mfn_n_GetCount(), 0U);
        for (size_t k = 0; k < 6; ++k) EXPECT_EQ(vecSeen[k].load(), k < 4 ? 1 : 10) << k;
        // After a join the numbering begins again at 0, so place 0 ends as 1 + 100 = 101.
        group.mfn_n_Start(1, [&](size_t k) { vecSeen[k].fetch_add(100); });
    }  // the destructor joins
    EXPECT_EQ(vecSeen[0].load(), 101);
}
