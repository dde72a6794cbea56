// CDayCloseWorker: runs one job at a time on a thread of its own, so that
// the analysis goes on with the next day while the finished one is merged,
// trimmed and written. The thread is started with the first job and lives
// until the destructor: a run of many small days starts one thread, not one
// per day.
//
// Threads: mfn_v_Start, mfn_b_Wait, mfn_v_TakeUnsyncedNames and the
// destructor are called from one thread (the owner's). A job runs alone:
// mfn_v_Start first waits for the one before. The lines a job writes through
// the log helpers are held back and written on the owner's thread, in their
// order, by mfn_b_Wait. A thread that cannot be started runs the job on the
// owner's thread instead.
//
// Syncs: the safe writes a job commits to a name ending in the suffix given
// at construction skip their fsync (CKFile::CUnsyncedCommits); after the
// wait, mfn_v_TakeUnsyncedNames hands those names over, for the step that
// makes the files count to sync them together. An empty suffix: every
// write keeps its own fsync.
//
// Lifetime: whatever a job reads or writes must outlive the wait for it; the
// destructor waits, so declare the worker after the data its jobs use. What
// a job hands to mfn_v_DropAfterDone is destroyed on the worker after the
// owner is told the job is done, before the next job starts (and before the
// destructor returns): only data that nothing else refers to. Its arena
// items are freed through a pool of the worker's (see kFreesPerGiveBack).
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/CapturedLogLines.h"

class CDayCloseWorker {
public:
    explicit CDayCloseWorker(std::string sUnsyncedSuffix = std::string())
        : m_sUnsyncedSuffix(std::move(sUnsyncedSuffix)) {}
    ~CDayCloseWorker();
    CDayCloseWorker(const CDayCloseWorker&) = delete;
    CDayCloseWorker& operator=(const CDayCloseWorker&) = delete;

    // A teardown beside the record loop frees through a pool of its own
    // (CFixedStrMapAllocator::CPoolScope) that hands its free slots to the
    // shared lists every this many frees: no arena lock per item, and the
    // loop reuses the slots a few hundred microseconds later at most.
    static constexpr unsigned int kFreesPerGiveBack = 16384;

    // Runs fnJob on the worker thread (after waiting for the job before).
    // bHere: on the caller's thread instead, at once, as where no thread can
    // be had (its lines written as they come, its unsynced names kept as a
    // worker's): for a job too small to gain from running beside the
    // caller, whose hand-over (a wake-up of the worker, the day's data
    // fetched into another core's cache) would cost about what the job
    // does.
    void mfn_v_Start(std::function<void()> fnJob, bool bHere = false);
    // Waits for the running job and writes its held-back lines. False when
    // the job ended with an exception (it is swallowed: the job reports its
    // outcome through its own data); true when it returned or none ran.
    bool mfn_b_Wait();
    // Called by a job: p (sole owner of what it holds) is released after the
    // owner's wait returns, so that a large teardown is off the owner's
    // path. On a job that runs on the owner's thread, released at once.
    void mfn_v_DropAfterDone(std::shared_ptr<void> p);
    // Whether a job was started and not yet waited for.
    bool mfn_b_IsRunning() const { return m_bStarted; }
    // After mfn_b_Wait: appends the names whose fsync the jobs since the
    // last call skipped to vecNames.
    void mfn_v_TakeUnsyncedNames(std::vector<std::string>& vecNames);

private:
    // The job with the log sink and the unsynced scope set; never throws.
    void Run(const std::function<void()>& fnJob);
    void Loop();

    const std::string m_sUnsyncedSuffix;
    std::mutex m_Mutex;
    std::condition_variable m_cvJob;  // a job is given, or the thread is to end
    std::condition_variable m_cvDone;  // the job given is done
    std::function<void()> m_fnJob;  // under m_Mutex: the job to run, empty when none
    bool m_bJobDone = true;  // under m_Mutex
    bool m_bQuit = false;  // under m_Mutex
    bool m_bStarted = false;  // owner's thread: a job not yet waited for
    bool m_bThreadFailed = false;  // owner's thread: no thread to be had
    // Written by the job, read after the wait.
    CCapturedLogLines m_Lines;
    std::vector<std::string> m_vecUnsynced;
    bool m_bThrew = false;
    // Written by the job on the worker thread, released there after the
    // done signal.
    std::shared_ptr<void> m_pDropAfterDone;
    std::thread m_Thread;  // last: started once the rest is built
};
