#include "config/ThreadPlan.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "base/KSystemInfo.h"

CThreadPlan::CThreadPlan(const SThreadMachine& m) {
    // On one processor the helpers only take turns with the run's thread:
    // the run took 1.1x to 1.2x the wall of one thread without them.
    m_bHelperThreads = m.dCPUPercent >= 1.0 && m.nProcessors >= kHelperMinProcessors;
    m_bVisitLane = m_bHelperThreads && !m.bTestNoVisitLane && m.nProcessors >= kVisitLaneMinProcessors;
    m_bVisitLaneForAnyLog = m.bTestVisitLaneForAnyLog;
    m_bPeriodSumThreads = m.nOnlineProcessors >= kPeriodSumMinProcessors;
    if (m.iTestReportSetThreads >= 0)
        m_nReportSetThreads = m.iTestReportSetThreads;
    else if (m_bHelperThreads)
        m_nReportSetThreads = std::clamp(static_cast<int>(m.nOnlineProcessors) - 1, 0, kMaxReportSetThreads);
    // The index thread counts itself: on an unknown count it runs alone.
    m_nLargeIndexThreads = std::clamp(m.nOnlineProcessors, 1U, kMaxVisitPathIndexThreads);
    // The CPU limiter slows only the run's thread: no encoding beside it.
    if (m_bHelperThreads) m_nDayWriteThreads = std::clamp(m.nOnlineProcessors, 1U, kMaxDayWriteThreads);
}

SThreadMachine CThreadPlan::mfn_x_Measure(double dCPUPercent) {
    SThreadMachine m;
    m.nProcessors = g_SystemInfo.mfn_n_GetProcessors();
    m.nOnlineProcessors = std::thread::hardware_concurrency();
    m.dCPUPercent = dCPUPercent;
    // Set by the tests and benchmarks only, to compare the ways of a run.
    if (const char* pcsz = std::getenv("KVSA_TEST_REPORT_SET_THREADS"))
        m.iTestReportSetThreads = std::clamp(static_cast<int>(std::strtol(pcsz, nullptr, 10)), 0, 16);
    if (const char* pcsz = std::getenv("KVSA_TEST_NO_VISIT_LANE"); pcsz && *pcsz == '1') m.bTestNoVisitLane = true;
    if (const char* pcsz = std::getenv("KVSA_TEST_VISIT_LANE"); pcsz && *pcsz == '1') m.bTestVisitLaneForAnyLog = true;
    return m;
}
