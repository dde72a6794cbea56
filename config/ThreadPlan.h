// CThreadPlan: how many helper threads a run starts, and which, decided in
// one place from the machine and the options. The engine makes one at the
// start of each analysis from mfn_x_Measure and hands it to its store,
// which the report run reads it from; each place that may start threads
// asks the plan and adds only the conditions of its own data (a filter, the
// memory guard's room, a tree's size). A plan is a plain value: copy it
// freely; nothing in it changes after it is made.
//
// The machine side has two counts: the processors of the process's affinity
// mask (a taskset or cpuset of the run; the visitor lane asks this one, as
// it needs a core of its own) and the online processors (the period sums,
// the report workers and the visit-path index ask this one).
#pragma once

#include <cstddef>
#include <cstdint>

// What a plan is made from.
struct SThreadMachine {
    unsigned int nProcessors = 1;  // in the affinity mask, at least 1
    unsigned int nOnlineProcessors = 1;  // online (0 when unknown)
    double dCPUPercent = 1.0;  // the "cpupercent" option (--cpu), 0.05 to 1.0
    // KVSA_TEST_REPORT_SET_THREADS: the report-set and page workers (0 to 16),
    // or -1 when unset.
    int iTestReportSetThreads = -1;
    bool bTestNoVisitLane = false;  // KVSA_TEST_NO_VISIT_LANE=1
    bool bTestVisitLaneForAnyLog = false;  // KVSA_TEST_VISIT_LANE=1
};

class CThreadPlan {
public:
    // Report sets in flight at most: each holds its summed period data, so
    // the count bounds the memory of the report run as much as the cores.
    static constexpr int kMaxReportSetThreads = 3;
    // Processors in the affinity mask below which the run starts no helper
    // threads (the reader, the day-close worker, the report-set workers).
    static constexpr unsigned int kHelperMinProcessors = 2;
    // Processors below which the visitor side stays on the record thread:
    // the lane spends about a tenth more processor time than it takes off
    // the record thread, and with the reader and the day closes beside the
    // two, fewer leave it no core of its own (on two the run took longer).
    static constexpr unsigned int kVisitLaneMinProcessors = 4;
    // Online processors a period sum on several threads needs.
    static constexpr unsigned int kPeriodSumMinProcessors = 4;
    // Path hits from which a set's visit-path tree is numbered on several
    // threads, and those threads at most.
    static constexpr int64_t kVisitPathIndexMinPathHits = 20000;
    static constexpr unsigned int kMaxVisitPathIndexThreads = 6;
    // Threads (the caller's among them) that fsync a save point's files.
    static constexpr size_t kSyncThreads = 8;
    // Threads at most (the caller's among them) that encode the parts of
    // the run's last day file and open-day state side by side.
    static constexpr unsigned int kMaxDayWriteThreads = 4;
    // Reading threads and summing threads (besides the caller) of a period
    // sum on several threads.
    static constexpr size_t kPeriodSumReaders = 3;
    static constexpr size_t kPeriodSumWorkers = 4;
    // Summing threads of a sum of small days, which the tasks add in runs:
    // a run costs less to add than its hand-over between four summers. On
    // 500 days of about 55 KB one summer beside the caller took 0.8x the
    // sum's time of four (the whole run 0.95x the wall, 0.90x the processor
    // time, 21 rounds), and fewer threads lose less to a busy host.
    static constexpr size_t kPeriodSumSmallDayWorkers = 1;

    // The plan of a default run on this machine (a store made outside a
    // run, the tests).
    CThreadPlan() : CThreadPlan(mfn_x_Measure(1.0)) {}
    // The decisions for the given machine and options.
    explicit CThreadPlan(const SThreadMachine& machine);
    // This machine (g_SystemInfo's processors, the online ones) and the
    // test variables, with the given CPU share.
    static SThreadMachine mfn_x_Measure(double dCPUPercent);

    // Helper threads of the analysis: the log reader of a single source, the
    // stolen-object adder and the day-close worker. Off under a CPU limit
    // (the limiter slows only the run's thread) and with fewer than
    // kHelperMinProcessors in the affinity mask.
    bool mfn_b_HelperThreads() const { return m_bHelperThreads; }
    // Whether the visitor side may go to a lane of its own: with the helper
    // threads, and kVisitLaneMinProcessors in the affinity mask (the engine
    // also needs a single source read ahead and no hit or visit filter nor
    // tracked file).
    bool mfn_b_VisitLane() const { return m_bVisitLane; }
    // Whether the lane may run for a log of any size: the engine otherwise
    // keeps the visitor side of a small log on the record thread.
    bool mfn_b_VisitLaneForAnyLog() const { return m_bVisitLaneForAnyLog; }
    // Whether a period is summed on kPeriodSumReaders and kPeriodSumWorkers
    // (kPeriodSumSmallDayWorkers for small days)
    // threads (the store also needs the memory room for their days);
    // otherwise one thread reads the next day ahead where two days fit.
    bool mfn_b_PeriodSumThreads() const { return m_bPeriodSumThreads; }
    // Report-set workers beside the run's thread (0: the sets one after the
    // other), and the page workers of each set.
    int mfn_n_ReportSetThreads() const { return m_nReportSetThreads; }
    int mfn_n_PageThreads() const { return m_nReportSetThreads; }
    // Threads that number a set's visit-path tree of i64PathHits path hits.
    unsigned int mfn_n_VisitPathIndexThreads(int64_t i64PathHits) const {
        return i64PathHits >= kVisitPathIndexMinPathHits ? m_nLargeIndexThreads : 1;
    }
    size_t mfn_n_SyncThreads() const { return kSyncThreads; }
    // Threads that encode the run's last day files: the online processors
    // up to kMaxDayWriteThreads with the helper threads, else 1.
    size_t mfn_n_DayWriteThreads() const { return m_nDayWriteThreads; }

    bool operator==(const CThreadPlan&) const = default;

private:
    bool m_bHelperThreads = false;
    bool m_bVisitLane = false;
    bool m_bVisitLaneForAnyLog = false;
    bool m_bPeriodSumThreads = false;
    int m_nReportSetThreads = 0;
    unsigned int m_nLargeIndexThreads = 1;
    size_t m_nDayWriteThreads = 1;
};
