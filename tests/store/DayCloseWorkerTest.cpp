// The store's day-close thread: jobs run one after another off the calling
// thread, their log lines come out on the caller's thread at the wait, in
// their order, and a job that throws neither escapes nor blocks the next.
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/KFile.h"

#include "app/EventLogManager.h"
#include "store/DayCloseWorker.h"
#include "tests/testutil/TestUtil.h"

namespace {

TEST(DayCloseWorker, JobsRunInTurnOffTheCallerAndTheirLinesComeAtTheWait) {
    CDayCloseWorker worker;
    EXPECT_TRUE(worker.mfn_b_Wait());  // nothing ran
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> nSeen{0};
    std::thread::id ran;
    const std::string sOut = kvsatest::CaptureStdout([&] {
        worker.mfn_v_Start([&] {
            ran = std::this_thread::get_id();
            LOG("first line of the job");
            nSeen = 1;
        });
        // The next job starts only after the first is done.
        worker.mfn_v_Start([&] {
            EXPECT_EQ(nSeen.load(), 1);
            LOG("second line of the job");
            nSeen = 2;
        });
        EXPECT_TRUE(worker.mfn_b_Wait());
        EXPECT_FALSE(worker.mfn_b_IsRunning());
    });
    EXPECT_NE(ran, caller);
    EXPECT_EQ(nSeen.load(), 2);
    const size_t iFirst = sOut.find("first line of the job");
    ASSERT_NE(iFirst, std::string::npos) << sOut;
    EXPECT_NE(sOut.find("second line of the job", iFirst), std::string::npos) << sOut;
}

TEST(DayCloseWorker, AThrowingJobReportsFalseAndTheNextOneRuns) {
    CDayCloseWorker worker;
    worker.mfn_v_Start([] { throw std::runtime_error("job failed"); });
    EXPECT_FALSE(worker.mfn_b_Wait());
    bool bRan = false;
    worker.mfn_v_Start([&] { bRan = true; });
    EXPECT_TRUE(worker.mfn_b_Wait());
    EXPECT_TRUE(bRan);
}

TEST(DayCloseWorker, DestructionWaitsForTheJob) {
    std::atomic<bool> bDone{false};
    {
        CDayCloseWorker worker;
        worker.mfn_v_Start([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            bDone = true;
        });
    }
    EXPECT_TRUE(bDone.load());
}

long ThreadId() { return syscall(SYS_gettid); }

TEST(DayCloseWorker, ManyJobsShareOneThread) {
    // A run of many small days starts one thread, not one per day (the
    // kernel's thread ids are not reused at once, as std::thread's may be).
    CDayCloseWorker worker;
    std::vector<long> ids;
    for (int i = 0; i < 20; ++i) {
        worker.mfn_v_Start([&ids] { ids.push_back(ThreadId()); });
        if (i % 3 == 0) {
            EXPECT_TRUE(worker.mfn_b_Wait());
        }
    }
    EXPECT_TRUE(worker.mfn_b_Wait());
    ASSERT_EQ(ids.size(), 20u);
    EXPECT_NE(ids[0], ThreadId());
    for (long id : ids) EXPECT_EQ(id, ids[0]);
}

TEST(DayCloseWorker, WritesToSuffixedNamesAreLeftForTheCallerToSync) {
    kvsatest::TempDir dir;
    auto write = [](const std::string& sPath) {
        CKFile f;
        ASSERT_TRUE(f.mfn_b_OpenSafeWrite(sPath));
        f.Write("x", 1);
        ASSERT_TRUE(f.mfn_b_CommitSafeWrite());
    };
    const std::string sPending = dir.file("20100101.dat.pending"), sPlain = dir.file("kept.dat");
    for (const bool bSuffix : {true, false}) {
        CDayCloseWorker worker(bSuffix ? ".pending" : "");
        for (int i = 0; i < 2; ++i) {
            worker.mfn_v_Start([&] {
                write(sPending);
                write(sPlain);
            });
            EXPECT_TRUE(worker.mfn_b_Wait());
        }
        std::vector<std::string> names{"before"};
        worker.mfn_v_TakeUnsyncedNames(names);
        const std::vector<std::string> want =
            bSuffix ? std::vector<std::string>{"before", sPending, sPending} : std::vector<std::string>{"before"};
        EXPECT_EQ(names, want) << bSuffix;
        // Handed over once.
        names.clear();
        worker.mfn_v_TakeUnsyncedNames(names);
        EXPECT_TRUE(names.empty());
        EXPECT_EQ(kvsatest::ReadFile(sPending), "x");
    }
}

TEST(DayCloseWorker, WhatAJobDropsGoesAfterTheWaitOnTheWorkerAndBeforeTheNextJob) {
    // The teardown of a large stored day is off the owner's path: released
    // on the worker once the wait has returned, and done before the next
    // job and the destructor.
    struct SNote {
        SNote(std::atomic<int>* pS, std::thread::id* pW, std::atomic<bool>* pG) : pStage(pS), pWhere(pW), pGo(pG) {}
        SNote(const SNote&) = delete;
        SNote& operator=(const SNote&) = delete;
        std::atomic<int>* pStage;
        std::thread::id* pWhere;
        std::atomic<bool>* pGo;
        ~SNote() {
            while (!pGo->load()) std::this_thread::yield();
            *pWhere = std::this_thread::get_id();
            *pStage = 2;
        }
    };
    std::atomic<int> nStage{0};
    std::atomic<bool> bGo{false};
    std::thread::id where, worker_id;
    {
        CDayCloseWorker worker;
        worker.mfn_v_Start([&] {
            worker_id = std::this_thread::get_id();
            worker.mfn_v_DropAfterDone(std::make_shared<SNote>(&nStage, &where, &bGo));
            nStage = 1;
        });
        // The drop waits for bGo: a wait that returns has not waited for it.
        EXPECT_TRUE(worker.mfn_b_Wait());
        EXPECT_EQ(nStage.load(), 1);
        bGo = true;
        worker.mfn_v_Start([&] { EXPECT_EQ(nStage.load(), 2); });
        EXPECT_TRUE(worker.mfn_b_Wait());
        EXPECT_EQ(where, worker_id);
        // Dropped last, the next one goes with the destructor.
        bGo = false;
        nStage = 0;
        worker.mfn_v_Start([&] { worker.mfn_v_DropAfterDone(std::make_shared<SNote>(&nStage, &where, &bGo)); });
        EXPECT_TRUE(worker.mfn_b_Wait());
        bGo = true;
    }
    EXPECT_EQ(nStage.load(), 2);
    // Off the worker thread (a job run by the owner), released at once.
    CDayCloseWorker idle;
    nStage = 0;
    idle.mfn_v_DropAfterDone(std::make_shared<SNote>(&nStage, &where, &bGo));
    EXPECT_EQ(nStage.load(), 2);
    EXPECT_EQ(where, std::this_thread::get_id());
}

}  // namespace
