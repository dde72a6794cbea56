// The store's day-close thread: jobs run one after another off the calling
// thread, their log lines come out on the caller's thread at the wait, in
// their order, and a job that throws neither escapes nor blocks the next.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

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

}  // namespace
