#include "analysis/StolenObjectBatch.h"

#include <cstring>
#include <exception>
#include <string>

#include "app/EventLogManager.h"
#include "base/FixedStrMapAllocator.h"
#include "base/FlatPtrMap.h"
#include "base/MapSizing.h"

namespace {
constexpr const char* kUnit = "StolenObjectBatch";

// A new pair's node, and a new object's first bucket table and slot table
// (slots of a key, a value and a generation).
static_assert(sizeof(CBaseStatMap::CAssoc) + 1 + kMapInitialHashSize * sizeof(void*) +
                      CFlatPtrMap<CWebBaseStatData*>::kInitialSlots * 3 * sizeof(void*) <=
                  1024,
              "a pending hit's bytes bound what it adds besides table growth");

// Adds hits [0, n) (at most kMaxHits). Each pass asks for what the next one
// reads, so that the misses of the whole group overlap instead of following
// one another. A failed add leaves its line in *pErrors when given, else
// writes it.
void AddGroup(CStolenObjectHit* pHits, size_t n, void (*pfnAdd)(CStolenObjectHit&),
              std::vector<std::string>* pErrors) {
    for (size_t i = 0; i < n; ++i) {
        __builtin_prefetch(pHits[i].m_pObject);
        __builtin_prefetch(&pHits[i].m_pObject->m_mapReferrerByURLEntry);
    }
    for (size_t i = 0; i < n; ++i) pHits[i].m_pObject->m_mapReferrerByURLEntry.mfn_v_Prefetch(pHits[i].m_pURL);
    // A pair already in the table keeps its entry while the group is added
    // (entries do not move); one not there yet is made when its hit is.
    for (size_t i = 0; i < n; ++i) {
        CStolenObjectHit& h = pHits[i];
        if (CWebBaseStatData* const* pp = h.m_pObject->m_mapReferrerByURLEntry.mfn_p_Lookup(h.m_pURL)) {
            h.m_pPair = *pp;
            if (h.m_pPair) {
                __builtin_prefetch(h.m_pPair);
                continue;
            }
        }
        // A pair not known yet goes to the front of this bucket.
        h.m_pObject->m_mapReferrer.mfn_v_PrefetchBucket(h.m_pURL->nHashValue);
    }
    for (size_t i = 0; i < n; ++i) {
        try {
            pfnAdd(pHits[i]);
        } catch (const std::exception& e) {
            std::string sLine = std::string("stolen-object hit not counted: ") + e.what();
            if (!pErrors) {
                KVSA_DEBUG_ERROR_MSG(sLine);
                continue;
            }
            try {
                pErrors->push_back(std::move(sLine));
            } catch (...) {
                // No memory for the line either: the hit is dropped unsaid.
            }
        } catch (...) {
            // Nothing else is thrown by an add; on the worker an escaping
            // exception would end the process.
        }
    }
}
}  // namespace

void fn_v_AddStolenObjectHit(CStolenObjectHit& h) {
    CFileReferrerStataData& object = *h.m_pObject;
    CWebBaseStatData* pPair = h.m_pPair;
    if (!pPair) {
        CWebBaseStatData*& pRef = object.m_mapReferrerByURLEntry[h.m_pURL];
        if (!pRef) {
            const CReferrerURLMap::CAssoc& url = *h.m_pURL;
            const char* pText = url.key.c_str();
            const size_t nLen = url.key.mfn_n_GetLength();
            if (object.m_nPairsMadeByURLEntry == object.m_mapReferrer.GetCount() && !std::memchr(pText, '\0', nLen)) {
                // Every pair belongs to a URL entry the table knows: this
                // one's is new, and the URL entry's hash is its key's.
                pRef = &object.m_mapReferrer.mfn_p_InsertAbsentHashed(pText, nLen, url.nHashValue)->value;
                ++object.m_nPairsMadeByURLEntry;
            } else {
                pRef = &object.m_mapReferrer[pText];
            }
        }
        pPair = pRef;
    }
    ++object.m_i64Hits;
    object.m_i64Bandwidth += h.m_i64Bytes;
    ++pPair->m_i64Hits;
    pPair->m_i64Bandwidth += h.m_i64Bytes;
    if (h.m_bNewInVisit) {
        ++object.m_i64Visits;
        ++pPair->m_i64Visits;
    }
}

CStolenObjectBatch::~CStolenObjectBatch() {
    try {
        mfn_v_SetWorker(false);
    } catch (...) {
        // Stopping makes no thread: nothing to throw.
    }
    mfn_v_Flush();
}

void CStolenObjectBatch::AddHits(CStolenObjectHit* pHits, size_t n, void (*pfnAdd)(CStolenObjectHit&),
                                 std::vector<std::string>* pErrors) {
    for (size_t i = 0; i < n; i += kMaxHits) AddGroup(pHits + i, n - i < kMaxHits ? n - i : kMaxHits, pfnAdd, pErrors);
}

void CStolenObjectBatch::Full() {
    if (m_pRing) {
        HandOver();
        return;
    }
    // Emptied first: a hit is added once whatever happens to the others.
    const size_t n = m_nCount;
    m_nCount = 0;
    m_nFillBytes = 0;
    AddHits(m_pHits, n, m_pfnAdd, nullptr);
}

void CStolenObjectBatch::HandOver() {
    const size_t iBuffer = m_nHanded % kBuffers;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_anSize[iBuffer] = m_nCount;
        m_nPublished = ++m_nHanded;
    }
    m_cvWork.notify_one();
    m_anBytes[iBuffer] = m_nFillBytes;
    m_nFillBytes = 0;
    m_nCount = 0;
    m_pHits = &m_pRing[(m_nHanded % kBuffers) * kBufferHits];
    // The next buffer is free once the worker is fewer than kBuffers behind.
    if (m_nHanded - m_nDone.load(std::memory_order_acquire) >= kBuffers) {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_cvDone.wait(lock, [&] { return m_nHanded - m_nDone.load(std::memory_order_relaxed) < kBuffers; });
    }
}

void CStolenObjectBatch::FlushQueued() {
    if (!m_pRing) {
        const size_t n = m_nCount;
        m_nCount = 0;
        m_nFillBytes = 0;
        AddHits(m_pHits, n, m_pfnAdd, nullptr);
        return;
    }
    if (m_nCount) {
        if (m_nDone.load(std::memory_order_acquire) == m_nHanded) {
            // The worker is idle and has nothing to come: the few hits left
            // are added here, without a round trip to it.
            const size_t n = m_nCount;
            m_nCount = 0;
            m_nFillBytes = 0;
            AddHits(m_pHits, n, m_pfnAdd, nullptr);
        } else {
            HandOver();
        }
    }
    if (m_nDone.load(std::memory_order_acquire) != m_nHanded) {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_cvDone.wait(lock, [&] { return m_nDone.load(std::memory_order_relaxed) == m_nHanded; });
    }
    m_nSeenDone = m_nHanded;
    WriteWorkerErrors();
}

void CStolenObjectBatch::WriteWorkerErrors() {
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        lines.swap(m_vecErrors);
    }
    for (const std::string& s : lines) KVSA_DEBUG_ERROR_MSG(s);
}

bool CStolenObjectBatch::mfn_b_IsArenaAbove(uint64_t nLimit) {
    if (m_pRing) {
        // The footprint counts every item carved so far and never shrinks
        // while entries live: above the limit now, above it once the pending
        // hits are added. Below the limit by the bound of what they add, it
        // stays below. Between the two, the worker is waited for. The
        // buffers taken as added are those done before the figure is read.
        uint64_t nPending = m_nFillBytes;
        for (size_t i = m_nDone.load(std::memory_order_acquire); i < m_nHanded; ++i) nPending += m_anBytes[i % kBuffers];
        const uint64_t nNow = g_FixedStrMapAllocator.mfn_n_GetAllocSize();
        if (nNow > nLimit) return true;
        if (kArenaGrowth * (nNow + nPending) <= nLimit) return false;
    }
    mfn_v_Flush();
    return g_FixedStrMapAllocator.mfn_n_GetAllocSize() > nLimit;
}

void CStolenObjectBatch::mfn_v_SetCapacity(size_t n) {
    mfn_v_Flush();
    m_nCapacity = n < 1 ? 1 : n > kMaxHits ? kMaxHits : n;
    if (!m_pRing) m_nFill = m_nCapacity;
}

void CStolenObjectBatch::mfn_v_SetBufferHits(size_t n) {
    mfn_v_Flush();
    m_nBufferHits = n < 1 ? 1 : n > kBufferHits ? kBufferHits : n;
    if (m_pRing) m_nFill = m_nBufferHits;
}

void CStolenObjectBatch::mfn_v_SetAddHit(void (*pfnAdd)(CStolenObjectHit&)) {
    mfn_v_Flush();
    std::lock_guard<std::mutex> lock(m_Mutex);  // the worker reads it under the lock
    m_pfnAdd = pfnAdd ? pfnAdd : &fn_v_AddStolenObjectHit;
}

void CStolenObjectBatch::mfn_v_SetWorker(bool bOn) {
    if (bOn == (m_pRing != nullptr)) return;
    mfn_v_Flush();
    if (!bOn) {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_bStop = true;
        }
        m_cvWork.notify_one();
        m_Worker.join();
        m_pRing.reset();
        m_pHits = m_aHit;
        m_nFill = m_nCapacity;
        return;
    }
    m_bStop = false;
    m_nHanded = m_nSeenDone = m_nPublished = 0;
    m_nDone.store(0, std::memory_order_relaxed);
    try {
        m_pRing.reset(new CStolenObjectHit[kBuffers * kBufferHits]);
        m_Worker = std::thread([this] { WorkerLoop(); });
    } catch (const std::exception& e) {
        m_pRing.reset();
        KVSA_DEBUG_ERROR_MSG(std::string("stolen-object hits stay on the record thread: ") + e.what());
        return;
    }
    m_pHits = &m_pRing[0];
    m_nFill = m_nBufferHits;
}

void CStolenObjectBatch::WorkerLoop() {
    std::vector<std::string> errors;
    for (;;) {
        size_t iBuffer = 0, n = 0;
        void (*pfnAdd)(CStolenObjectHit&) = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_cvWork.wait(lock, [&] { return m_bStop || m_nDone.load(std::memory_order_relaxed) != m_nPublished; });
            if (m_nDone.load(std::memory_order_relaxed) == m_nPublished) return;  // stopped with nothing left
            iBuffer = m_nDone.load(std::memory_order_relaxed) % kBuffers;
            n = m_anSize[iBuffer];
            pfnAdd = m_pfnAdd;
        }
        AddHits(&m_pRing[iBuffer * kBufferHits], n, pfnAdd, &errors);
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            for (std::string& s : errors) {
                try {
                    m_vecErrors.push_back(std::move(s));
                } catch (...) {
                    // As a line that could not be kept in AddGroup.
                }
            }
            m_nDone.fetch_add(1, std::memory_order_release);
        }
        errors.clear();
        m_cvDone.notify_one();
    }
}
