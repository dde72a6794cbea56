// CStolenObjectBatch: the stolen-object counts of the last few records,
// queued by the record loop and added to their entries a batch at a time.
//
// A hot-linked file's hit touches three entries that are seldom in the cache:
// the file's stolen-object entry, its table of referrer pairs and the pair's
// counters, each found through the one before. Nothing in the record loop
// reads them back, so the loop only queues what it would add (the object,
// the referrer-URL entry, the bytes, whether the hit opened the object in
// the visit) and the queued hits are added in record order: first the
// processor is asked for every object and pair table of a group of hits,
// then for every probe slot, then for every pair already known, and only
// then is anything added. Pairs met for the first time are made while
// adding, in record order, so every map gets its entries in the order it
// would have got them one record at a time.
//
// Two ways of adding:
// - On the record loop's thread (the default): a batch of up to kMaxHits is
//   added when the next hit finds it full and by mfn_v_Flush.
// - On a worker thread of the batch's own (mfn_v_SetWorker): hits fill
//   hand-over buffers of up to kBufferHits, a ring of kBuffers. A buffer is
//   handed to the worker when the next hit finds it full (the records of its
//   hits are complete then: the visits step marks a hit after queueing it)
//   or by mfn_v_Flush; the worker adds the buffers in the order handed over.
//   The worker writes only the stolen objects, their pair tables and pairs;
//   the record loop touches an object only to make it (the node in the
//   block's file-referrer map) and to queue its hits (the address alone),
//   and reads the URL entry's key and hash, which do not change while the
//   entry lives. The arena is thread-safe.
//
// Lifetime: a queued hit points into the entries of the block it was counted
// into (the live day or a visitor's buffer). The owner flushes before anything
// reads those counters or maps and before any of them is merged, trimmed,
// stored, emptied or freed; mfn_v_Flush returns once every hit queued before
// it is added, on whichever thread.
//
// Failure: adding one hit can only fail for memory (the arena cannot grow a
// table); that hit is dropped with a debug line and the others are added, as
// a record whose handling threw is lost alone. The worker keeps its lines
// for the record loop's thread, which writes them at the next flush.
// mfn_v_Flush never throws.
//
// One batch belongs to the record loop's thread: every member is called
// from it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "stats/DayStatData.h"

// One hit of a stolen object from a referring URL.
struct CStolenObjectHit {
    CFileReferrerStataData* m_pObject;
    // The block's referrer-URL entry; its key is the pair's key.
    CReferrerURLMap::CAssoc* m_pURL;
    int64_t m_i64Bytes;
    // The object was new in the visitor's visit: the object and the pair each
    // count a visit.
    bool m_bNewInVisit;
    // The pair's entry when the batch found it ahead of adding; scratch of
    // the adding.
    CWebBaseStatData* m_pPair;
};

// Adds one hit exactly as counting it at its record would: the object's
// counters, the pair (found through the object's table by URL entry, made
// by text when the table does not know it yet), the pair's counters. Throws
// std::bad_alloc when the arena cannot make the pair; nothing is counted then.
void fn_v_AddStolenObjectHit(CStolenObjectHit& h);

class CStolenObjectBatch {
public:
    // Hits held at most on the record loop's thread; the default batch, and
    // the group the worker prefetches together.
    static constexpr size_t kMaxHits = 32;
    // Hits of one hand-over buffer of the worker, and the buffers of its ring.
    static constexpr size_t kBufferHits = 1024;
    static constexpr size_t kBuffers = 4;

    CStolenObjectBatch() = default;
    // Adds what is queued and stops the worker.
    ~CStolenObjectBatch();
    CStolenObjectBatch(const CStolenObjectBatch&) = delete;
    CStolenObjectBatch& operator=(const CStolenObjectBatch&) = delete;

    // Queues a hit; a full batch is added (or handed over) first. The
    // returned hit stays queued (and may still be marked new in the visit)
    // until the next mfn_r_Queue or mfn_v_Flush. nURLKey is the length of
    // url's key, passed by the caller (the entry itself may sit in another
    // core's cache).
    CStolenObjectHit& mfn_r_Queue(CFileReferrerStataData& object, CReferrerURLMap::CAssoc& url, int64_t i64Bytes,
                                  size_t nURLKey) {
        if (m_nCount == m_nFill) Full();
        CStolenObjectHit& h = m_pHits[m_nCount++];
        h.m_pObject = &object;
        h.m_pURL = &url;
        h.m_i64Bytes = i64Bytes;
        h.m_bNewInVisit = false;
        h.m_pPair = nullptr;
        m_nFillBytes += kHitBytes + nURLKey;
        return h;
    }

    // Adds every queued hit to its entries, in the order queued, and empties
    // the batch; with the worker, waits until it has added every hit handed
    // over. Cheap when nothing is queued or pending.
    void mfn_v_Flush() {
        if (m_nCount || m_nHanded != m_nSeenDone) FlushQueued();
    }

    // Whether the arena's footprint, with every hit queued so far added, is
    // above nLimit bytes: the memory guard's test. Without the worker the
    // batch is added first. With it, the figure is taken as it stands when
    // it already tells (the footprint never shrinks while entries live, and
    // what pending hits add is bounded, see kArenaGrowth); only near the
    // limit does the test wait for the worker.
    bool mfn_b_IsArenaAbove(uint64_t nLimit);

    // Hits queued and not yet added or handed over.
    size_t mfn_n_GetCount() const { return m_nCount; }
    // Hits queued before the batch is added on the record loop's thread
    // (1 .. kMaxHits; others are clamped). Flushes first.
    void mfn_v_SetCapacity(size_t n);
    size_t mfn_n_GetCapacity() const { return m_nCapacity; }

    // Starts or stops the worker, flushing first. A run starts it only when
    // its log input reads ahead on helper threads (a run under a CPU limit
    // keeps its one thread). When no thread can be made, the batch stays on
    // the record loop's thread.
    void mfn_v_SetWorker(bool bOn);
    bool mfn_b_HasWorker() const { return m_pRing != nullptr; }
    // Buffers handed to the worker since it was last started.
    size_t mfn_n_GetHandedOver() const { return m_nHanded; }
    // Hits per hand-over buffer (1 .. kBufferHits, clamped), for tests that
    // hand over often; flushes first. Default kBufferHits.
    void mfn_v_SetBufferHits(size_t n);

    // Replaces fn_v_AddStolenObjectHit (null: back to it), for tests that
    // make an add fail. Flushes first.
    void mfn_v_SetAddHit(void (*pfnAdd)(CStolenObjectHit&));

private:
    // What one pending hit can add to the arena besides the growth of its
    // object's tables: its pair's node (plus the key, the URL entry's
    // length, counted at queueing) and the first bucket and slot tables of
    // a new object.
    static constexpr uint64_t kHitBytes = 1024;
    // The footprint once the pending hits are added stays below this many
    // times the footprint plus their bytes as above: a table grows by at
    // least 1.88 times each time, into a bucket or slot table smaller than
    // the pair nodes it then holds, so all the growths of an object's two
    // tables add up to less than four times its pairs' nodes, old ones (in
    // the footprint) and new ones alike.
    static constexpr uint64_t kArenaGrowth = 8;

    void Full();
    void FlushQueued();
    // Hands the filling buffer to the worker and takes the next one, waiting
    // while it is still being added.
    void HandOver();
    // Writes the worker's lines of hits it could not add.
    void WriteWorkerErrors();
    // Adds hits [0, n) in record order, kMaxHits at a time.
    static void AddHits(CStolenObjectHit* pHits, size_t n, void (*pfnAdd)(CStolenObjectHit&),
                        std::vector<std::string>* pErrors);
    void WorkerLoop();

    CStolenObjectHit m_aHit[kMaxHits];
    CStolenObjectHit* m_pHits = m_aHit;  // the filling batch or buffer
    size_t m_nCount = 0;
    size_t m_nCapacity = kMaxHits;  // of the batch on the record loop's thread
    size_t m_nFill = kMaxHits;      // hits the filling batch or buffer takes
    // The kHitBytes and keys of the hits in the filling buffer, and of those
    // in each handed-over one (the record loop's thread only).
    uint64_t m_nFillBytes = 0;
    uint64_t m_anBytes[kBuffers] = {};
    void (*m_pfnAdd)(CStolenObjectHit&) = &fn_v_AddStolenObjectHit;

    // The worker's side; m_pRing is null without it.
    std::unique_ptr<CStolenObjectHit[]> m_pRing;  // kBuffers × kBufferHits
    size_t m_nBufferHits = kBufferHits;
    size_t m_nHanded = 0;    // buffers handed over (record loop's thread)
    size_t m_nSeenDone = 0;  // m_nDone as last seen by the record loop's thread
    std::thread m_Worker;
    std::mutex m_Mutex;
    std::condition_variable m_cvWork;  // a buffer was handed over, or stop
    std::condition_variable m_cvDone;  // a buffer was added
    // Under m_Mutex:
    size_t m_anSize[kBuffers] = {};
    size_t m_nPublished = 0;
    bool m_bStop = false;
    std::vector<std::string> m_vecErrors;
    // Buffers added; written under m_Mutex, read without it.
    std::atomic<size_t> m_nDone{0};
};
