// The run's thread decisions for machines and options of every kind.
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/KSystemInfo.h"
#include "config/ThreadPlan.h"
#include "tests/testutil/TestUtil.h"

namespace {

struct SPlanCase {
    const char* pcszName;
    SThreadMachine machine;
    bool bHelpers, bLane, bPeriodSum;
    int nSets;  // report-set workers, and page workers of each set
    unsigned int nLargeIndex;  // threads of a large visit-path tree
    size_t nDayWrite;  // threads that encode the run's last day files
};

}  // namespace

TEST(ThreadPlan, DecisionsForEachMachineAndOption) {
    const SPlanCase cases[] = {
        // One processor: the helpers would only take turns with the run's thread.
        {"one processor", {1, 1, 1.0, -1, false}, false, false, false, 0, 1, 1},
        {"taskset one of sixteen", {1, 16, 1.0, -1, false}, false, false, true, 0, 6, 1},
        {"two", {2, 2, 1.0, -1, false}, true, false, false, 1, 2, 2},
        {"three", {3, 3, 1.0, -1, false}, true, false, false, 2, 3, 3},
        {"four", {4, 4, 1.0, -1, false}, true, true, true, 3, 4, 4},
        {"sixteen", {16, 16, 1.0, -1, false}, true, true, true, 3, 6, 4},
        // A taskset of two on a large machine: the lane needs a core of its own.
        {"taskset two of sixteen", {2, 16, 1.0, -1, false}, true, false, true, 3, 6, 4},
        {"online count unknown", {8, 0, 1.0, -1, false}, true, true, false, 0, 1, 1},
        // The CPU limiter slows only the run's thread: no helpers, no sets aside.
        {"cpu limited", {16, 16, 0.5, -1, false}, false, false, true, 0, 6, 1},
        {"test sets on a limited run", {16, 16, 0.5, 2, false}, false, false, true, 2, 6, 1},
        {"test sets none", {16, 16, 1.0, 0, false}, true, true, true, 0, 6, 4},
        {"test sets above the cores", {2, 2, 1.0, 5, false}, true, false, false, 5, 2, 2},
        {"test no lane", {16, 16, 1.0, -1, true}, true, false, true, 3, 6, 4},
    };
    for (const SPlanCase& c : cases) {
        const CThreadPlan plan(c.machine);
        EXPECT_EQ(plan.mfn_b_HelperThreads(), c.bHelpers) << c.pcszName;
        EXPECT_EQ(plan.mfn_b_VisitLane(), c.bLane) << c.pcszName;
        EXPECT_EQ(plan.mfn_b_PeriodSumThreads(), c.bPeriodSum) << c.pcszName;
        EXPECT_EQ(plan.mfn_n_ReportSetThreads(), c.nSets) << c.pcszName;
        EXPECT_EQ(plan.mfn_n_PageThreads(), c.nSets) << c.pcszName;
        EXPECT_EQ(plan.mfn_n_VisitPathIndexThreads(CThreadPlan::kVisitPathIndexMinPathHits), c.nLargeIndex)
            << c.pcszName;
        EXPECT_EQ(plan.mfn_n_VisitPathIndexThreads(CThreadPlan::kVisitPathIndexMinPathHits - 1), 1U) << c.pcszName;
        EXPECT_EQ(plan.mfn_n_SyncThreads(), 8U) << c.pcszName;
        EXPECT_EQ(plan.mfn_n_DayWriteThreads(), c.nDayWrite) << c.pcszName;
    }
}

TEST(ThreadPlan, MeasuresTheAffinityMaskAndTheTestVariables) {
    const unsigned int nOld = g_SystemInfo.mfn_n_GetProcessors();
    g_SystemInfo.mfn_v_SetProcessors(3);
    setenv("KVSA_TEST_REPORT_SET_THREADS", "40", 1);
    setenv("KVSA_TEST_NO_VISIT_LANE", "1", 1);
    setenv("KVSA_TEST_VISIT_LANE", "1", 1);
    const SThreadMachine m = CThreadPlan::mfn_x_Measure(0.25);
    unsetenv("KVSA_TEST_REPORT_SET_THREADS");
    unsetenv("KVSA_TEST_NO_VISIT_LANE");
    unsetenv("KVSA_TEST_VISIT_LANE");
    g_SystemInfo.mfn_v_SetProcessors(nOld);
    EXPECT_EQ(m.nProcessors, 3U);
    EXPECT_EQ(m.dCPUPercent, 0.25);
    EXPECT_EQ(m.iTestReportSetThreads, 16);  // at most 16
    EXPECT_TRUE(m.bTestNoVisitLane);
    EXPECT_TRUE(m.bTestVisitLaneForAnyLog);
    EXPECT_TRUE(CThreadPlan(m).mfn_b_VisitLaneForAnyLog());
    const SThreadMachine plain = CThreadPlan::mfn_x_Measure(1.0);
    EXPECT_EQ(plain.iTestReportSetThreads, -1);
    EXPECT_FALSE(plain.bTestNoVisitLane);
    EXPECT_FALSE(CThreadPlan(plain).mfn_b_VisitLaneForAnyLog());
}
