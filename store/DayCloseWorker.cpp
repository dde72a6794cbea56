#include "store/DayCloseWorker.h"

#include <pthread.h>
#include <sched.h>

#include <optional>
#include <system_error>
#include <utility>

#include "app/EventLogManager.h"
#include "base/FixedStrMapAllocator.h"
#include "base/KFile.h"

CDayCloseWorker::~CDayCloseWorker() {
    mfn_b_Wait();
    if (!m_Thread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bQuit = true;
    }
    m_cvJob.notify_one();
    m_Thread.join();
}

void CDayCloseWorker::Run(const std::function<void()>& fnJob) {
    try {
        std::optional<CKFile::CUnsyncedCommits> unsynced;
        if (!m_sUnsyncedSuffix.empty()) unsynced.emplace(m_vecUnsynced, m_sUnsyncedSuffix.c_str());
        fnJob();
    } catch (...) {
        m_bThrew = true;
    }
}

void CDayCloseWorker::Loop() {
    // Woken once a day, the worker must not take the owner's processor
    // from it at the wake-up (the owner goes on with the records): a batch
    // thread does not preempt on waking. Its share of the processor is the
    // same.
    sched_param param{};
    (void)pthread_setschedparam(pthread_self(), SCHED_BATCH, &param);
    CCapturedLogLines::CCapture capture(m_Lines);
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;) {
        m_cvJob.wait(lock, [this] { return m_fnJob || m_bQuit; });
        if (!m_fnJob) break;
        std::function<void()> fnJob = std::move(m_fnJob);
        m_fnJob = nullptr;
        lock.unlock();
        Run(fnJob);
        fnJob = nullptr;  // what the job holds goes before the owner is told
        std::shared_ptr<void> pDrop = std::move(m_pDropAfterDone);
        lock.lock();
        m_bJobDone = true;
        m_cvDone.notify_one();
        if (pDrop) {
            lock.unlock();
            {
                CFixedStrMapAllocator::CPoolScope pool(kFreesPerGiveBack);
                pDrop.reset();
            }
            lock.lock();
        }
    }
}

void CDayCloseWorker::mfn_v_Start(std::function<void()> fnJob, bool bHere) {
    mfn_b_Wait();
    m_bThrew = false;
    if (bHere) {
        Run(fnJob);
        return;
    }
    if (!m_Thread.joinable() && !m_bThreadFailed) {
        try {
            m_Thread = std::thread(&CDayCloseWorker::Loop, this);
        } catch (const std::system_error&) {
            m_bThreadFailed = true;
        }
    }
    if (!m_Thread.joinable()) {
        // No thread to be had: the job runs here, its lines written directly.
        Run(fnJob);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_fnJob = std::move(fnJob);
        m_bJobDone = false;
    }
    m_bStarted = true;
    m_cvJob.notify_one();
}

bool CDayCloseWorker::mfn_b_Wait() {
    if (m_bStarted) {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_cvDone.wait(lock, [this] { return m_bJobDone; });
        m_bStarted = false;
    }
    m_Lines.mfn_v_Replay();
    return !m_bThrew;
}

void CDayCloseWorker::mfn_v_DropAfterDone(std::shared_ptr<void> p) {
    if (std::this_thread::get_id() != m_Thread.get_id()) return;  // p goes here
    m_pDropAfterDone = std::move(p);
}

void CDayCloseWorker::mfn_v_TakeUnsyncedNames(std::vector<std::string>& vecNames) {
    vecNames.insert(vecNames.end(), m_vecUnsynced.begin(), m_vecUnsynced.end());
    m_vecUnsynced.clear();
}
