// Lines captured on worker threads and written later on the caller's: the
// run log reads as one thread's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/EventLogManager.h"
#include "base/CapturedLogLines.h"
#include "base/ForkJoin.h"
#include "tests/testutil/TestUtil.h"

namespace {

// Positions of the texts in the log, in the order given; npos for a missing one.
std::vector<size_t> Positions(const std::string& sLog, const std::vector<std::string>& vecTexts) {
    std::vector<size_t> vec;
    for (const std::string& s : vecTexts) vec.push_back(sLog.find(s));
    return vec;
}

bool Ascending(const std::vector<size_t>& vec) {
    for (size_t i = 0; i < vec.size(); ++i)
        if (vec[i] == std::string::npos || (i > 0 && vec[i] <= vec[i - 1])) return false;
    return true;
}

}  // namespace

TEST(CapturedLogLines, WorkersLinesComeOutInTheOwnersOrder) {
    kvsatest::CapturedRunLog runLog(false);
    constexpr size_t kThreads = 4;
    std::vector<CCapturedLogLines> vecLines(kThreads);
    // Each thread writes its lines while the others write theirs.
    fn_n_ForkJoin(kThreads, [&](size_t k) {
        CCapturedLogLines::CCapture capture(vecLines[k]);
        for (int i = 0; i < 50; ++i) LOG("worker %zu line %d", k, i);
        LOGTIME("worker %zu timed", k);
    });
    LOG("the caller's own line");  // the caller's own lines are not captured
    EXPECT_EQ(runLog.Text().find("worker"), std::string::npos);
    for (size_t k = kThreads; k-- > 0;) {
        EXPECT_EQ(vecLines[k].mfn_n_GetCount(), 51U);
        vecLines[k].mfn_v_Replay();
        EXPECT_TRUE(vecLines[k].mfn_b_IsEmpty());
    }
    std::vector<std::string> vecOrder{"the caller's own line"};
    for (size_t k = kThreads; k-- > 0;) {
        for (int i = 0; i < 50; ++i) vecOrder.push_back("worker " + std::to_string(k) + " line " + std::to_string(i) + "\n");
        vecOrder.push_back("worker " + std::to_string(k) + " timed");
    }
    EXPECT_TRUE(Ascending(Positions(runLog.Text(), vecOrder))) << runLog.Text();
}

TEST(CapturedLogLines, ReplayToPlacesLinesBetweenTheOwnersEvents) {
    kvsatest::CapturedRunLog runLog(false);
    CCapturedLogLines lines, pending;
    {
        CCapturedLogLines::CCapture capture(pending);
        LOG("first");
        LOG("second");
    }
    lines.mfn_v_TakeFrom(pending);
    EXPECT_TRUE(pending.mfn_b_IsEmpty());
    {
        CCapturedLogLines::CCapture capture(pending);
        LOG("third");
    }
    lines.mfn_v_TakeFrom(pending);
    ASSERT_EQ(lines.mfn_n_GetCount(), 3U);
    lines.mfn_v_ReplayTo(1);
    LOG("event A");
    lines.mfn_v_ReplayTo(1);  // nothing new
    lines.mfn_v_ReplayTo(2);
    LOG("event B");
    lines.mfn_v_Replay();
    lines.mfn_v_Replay();  // forgotten: written once
    const std::string sLog = runLog.Text();
    EXPECT_TRUE(Ascending(Positions(sLog, {"first", "event A", "second", "event B", "third"}))) << sLog;
    EXPECT_EQ(sLog.find("third"), sLog.rfind("third"));
    EXPECT_EQ(sLog.find("second"), sLog.rfind("second"));
}
