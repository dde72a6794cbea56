/*
 * Carries finished day-file bytes from the owner's thread to one background job and brings each
 * outcome back. An item moves from m_Queue to Drain, which writes it with the mutex released, then
 * to m_Done, where CollectDone picks it up on the owner's thread. The mutex covers the two lists
 * and m_bDraining; the path list and the other two flags are touched by the owner alone and need
 * no lock.
 */
#include "store/DayFileWriteQueue.h"

#include <algorithm>
#include <utility>

#include "app/EventLogManager.h"
#include "base/KException.h"
#include "stats/DayFile.h"
#include "store/DayCloseWorker.h"

namespace {
constexpr const char* kUnit = "StatDataManager";
}  // namespace

bool CDayFileWriteQueue::mfn_b_Add(const std::string& sPath, std::string& sBytes) {
    // Collecting first lets a failure already reported refuse this file before its bytes are
    // swapped out.
    CollectDone();
    if (m_bFailed) return false;
    auto pItem = std::make_unique<SItem>();
    pItem->sPath = sPath;
    pItem->sBytes.swap(sBytes);
    m_vecInWriting.push_back(sPath);
    size_t nQueued = 0;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Queue.push_back(std::move(pItem));
        nQueued = m_Queue.size();
    }
    // From an idle queue, three files only wait and the fourth starts the job. The call stays
    // outside the lock because StartDraining takes the same non-recursive mutex.
    if (nQueued >= kWakeAt) StartDraining();
    return true;
}

void CDayFileWriteQueue::StartDraining() {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_bDraining || m_Queue.empty()) return;
        // Set here and not in Drain, so that a second call before the job begins does not start
        // another.
        m_bDraining = true;
    }
    // A job that is still taking files takes the new ones too; one that saw
    // the queue empty has ended its loop (the start waits for it to return).
    m_bJobStarted = true;
    m_Worker.mfn_v_Start([this] { Drain(); });
}

size_t CDayFileWriteQueue::mfn_n_Queued() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Queue.size();
}

void CDayFileWriteQueue::Drain() {
    for (;;) {
        std::unique_ptr<SItem> pItem;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_Queue.empty()) {
                // Cleared under the same lock as the empty test: a file added later finds the flag
                // down and can start a new job, so none is stranded.
                m_bDraining = false;
                return;
            }
            pItem = std::move(m_Queue.front());
            m_Queue.pop_front();
        }
        try {
            fn_v_WriteDayFileInPlace(pItem->sPath, pItem->sBytes);
        } catch (const CKException& e) {
            KVSA_DEBUG_ERROR_MSG("exception catched");
            KVSA_DEBUG_ERROR_MSG(e.what());
            pItem->bFailed = true;
        } catch (...) {
            KVSA_DEBUG_ERROR_MSG("exception catched");
            pItem->bFailed = true;
        }
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Done.push_back(std::move(pItem));
    }
}

void CDayFileWriteQueue::CollectDone() {
    std::vector<std::unique_ptr<SItem>> done;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        done.swap(m_Done);
    }
    for (const auto& pItem : done) {
        if (pItem->bFailed) m_bFailed = true;
        // Erases one entry only, so a path queued twice stays held until both writes are done.
        const auto it = std::find(m_vecInWriting.begin(), m_vecInWriting.end(), pItem->sPath);
        if (it != m_vecInWriting.end()) m_vecInWriting.erase(it);
    }
}

bool CDayFileWriteQueue::mfn_b_WaitAll() {
    // Files below the wake mark may have no job yet.
    StartDraining();
    bool bRan = true;
    if (m_bJobStarted) {
        bRan = m_Worker.mfn_b_Wait();
        m_bJobStarted = false;
    }
    CollectDone();
    const bool bOk = bRan && !m_bFailed;
    // A failure is reported by one wait only; after it, mfn_b_Add accepts files again.
    m_bFailed = false;
    m_vecInWriting.clear();
    return bOk;
}

bool CDayFileWriteQueue::mfn_b_Holds(const std::string& sPath) const {
    return std::find(m_vecInWriting.begin(), m_vecInWriting.end(), sPath) != m_vecInWriting.end();
}
