// CDayCloseWorker: runs one job at a time on a thread of its own, so that
// the analysis goes on with the next day while the finished one is merged,
// trimmed and written.
//
// Threads: mfn_v_Start, mfn_b_Wait and the destructor are called from one
// thread (the owner's). A job runs alone: mfn_v_Start first waits for the
// one before. The lines a job writes through the log helpers are held back
// and written on the owner's thread, in their order, by mfn_b_Wait. A thread
// that cannot be started runs the job on the owner's thread instead.
//
// Lifetime: whatever a job reads or writes must outlive the wait for it; the
// destructor waits, so declare the worker after the data its jobs use.
#pragma once

#include <functional>
#include <string>
#include <thread>
#include <vector>

class CDayCloseWorker {
public:
    CDayCloseWorker() = default;
    ~CDayCloseWorker();
    CDayCloseWorker(const CDayCloseWorker&) = delete;
    CDayCloseWorker& operator=(const CDayCloseWorker&) = delete;

    // Runs fnJob on the worker thread (after waiting for the job before).
    void mfn_v_Start(std::function<void()> fnJob);
    // Waits for the running job and writes its held-back lines. False when
    // the job ended with an exception (it is swallowed: the job reports its
    // outcome through its own data); true when it returned or none ran.
    bool mfn_b_Wait();
    bool mfn_b_IsRunning() const { return m_Thread.joinable(); }

private:
    struct SLine {
        std::string sText;
        bool bWithTime;
    };
    static void CaptureLine(void* pCtx, const char* pcszLine, bool bWithTime);
    // The job with the log sink set; never throws.
    void Run(const std::function<void()>& fnJob);

    std::thread m_Thread;
    std::vector<SLine> m_aLines;  // written by the job, read after the join
    bool m_bThrew = false;
};
