// CDayFileWriteQueue: the pending day files that closes on the store's
// thread leave to the close worker to write, so that the bytes go to disk
// beside the next days' records. Each file is created, written and
// committed on the worker, in order, by one job that takes files until none
// is left, started once a few files wait (the create is a tenth of a small
// day's close); the store's thread waits only when the queue is full or
// when it needs the files whole. A file queued and not yet written may not
// be there at all: whoever looks for one asks mfn_b_Holds first.
//
// Threads: every call is the owner's (the store's thread). The worker must
// run no other job while files are queued: the owner waits (mfn_b_WaitAll)
// before it starts one. Lifetime: declare the queue before the worker it
// is given, which waits for its job when it is destroyed.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CDayCloseWorker;

class CDayFileWriteQueue {
public:
    // Files queued beyond this make the owner wait for the worker.
    static constexpr size_t kMaxQueued = 8;
    // The worker is woken once this many files wait (or at the wait), so
    // that a run of small days wakes it once for a few of them.
    static constexpr size_t kWakeAt = 4;

    explicit CDayFileWriteQueue(CDayCloseWorker& worker) : m_Worker(worker) {}
    CDayFileWriteQueue(const CDayFileWriteQueue&) = delete;
    CDayFileWriteQueue& operator=(const CDayFileWriteQueue&) = delete;

    // Queues sBytes, taken from the caller, to be written to a pending file
    // created at sPath (fn_v_WriteDayFileInPlace; a failed create is a failed
    // write). False, with the bytes left to the caller, when a write before
    // failed; throws only std::bad_alloc.
    bool mfn_b_Add(const std::string& sPath, std::string& sBytes);
    // Files handed to the worker and not yet written.
    size_t mfn_n_Queued();
    // Waits until every file added is written (the worker's lines are then
    // written too); false when one failed since the last wait (its error
    // was logged). The caller takes the worker's unsynced names afterwards.
    bool mfn_b_WaitAll();
    // Whether the file at sPath may still be in writing.
    bool mfn_b_Holds(const std::string& sPath) const;

private:
    struct SItem {
        std::string sPath;
        std::string sBytes;
        bool bFailed = false;
    };
    // The worker's job: writes queued files until none is left.
    void Drain();
    // Frees the written items (on the owner's thread, which allocated
    // their bytes) and notes a failure among them.
    void CollectDone();
    // Starts the worker's job unless one is taking files.
    void StartDraining();

    CDayCloseWorker& m_Worker;
    std::mutex m_Mutex;
    std::deque<std::unique_ptr<SItem>> m_Queue;  // under m_Mutex: not yet taken by the worker
    std::vector<std::unique_ptr<SItem>> m_Done;  // under m_Mutex: written or failed
    bool m_bDraining = false;  // under m_Mutex: a job is taking files
    // The owner's.
    std::vector<std::string> m_vecInWriting;  // paths added and not yet collected as done
    bool m_bJobStarted = false;  // a job was started since the last wait
    bool m_bFailed = false;  // a write failed since the last wait
};
