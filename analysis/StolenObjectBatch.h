// CStolenObjectBatch: the stolen-object counts of the last few records,
// queued by the record loop and added to their entries a batch at a time.
//
// A hot-linked file's hit touches three entries that are seldom in the cache:
// the file's stolen-object entry, its table of referrer pairs and the pair's
// counters, each found through the one before. Nothing in the record loop
// reads them back, so the loop only queues what it would add (the object,
// the referrer-URL entry, the bytes, whether the hit opened the object in
// the visit) and mfn_v_Flush adds the queued hits in record order: first the
// processor is asked for every object and pair table of the batch, then for
// every probe slot, then for every pair already known, and only then is
// anything added. Pairs met for the first time are made while adding, in
// record order, so every map gets its entries in the order it would have got
// them one record at a time.
//
// Lifetime: a queued hit points into the entries of the block it was counted
// into (the live day or a visitor's buffer). The owner flushes before anything
// reads those counters or maps and before any of them is merged, trimmed,
// stored, emptied or freed.
//
// Failure: adding one hit can only fail for memory (the arena cannot grow a
// table); that hit is dropped with a debug line and the others are added, as
// a record whose handling threw is lost alone. mfn_v_Flush never throws.
//
// Not thread-safe: one batch belongs to the record loop's thread.
#pragma once

#include <cstddef>
#include <cstdint>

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
    // mfn_v_Flush.
    CWebBaseStatData* m_pPair;
};

class CStolenObjectBatch {
public:
    // Hits held at most; the default batch.
    static constexpr size_t kMaxHits = 32;

    // Queues a hit; a full batch is added first. The returned hit stays
    // queued (and may still be marked new in the visit) until the next
    // mfn_r_Queue or mfn_v_Flush.
    CStolenObjectHit& mfn_r_Queue(CFileReferrerStataData& object, CReferrerURLMap::CAssoc& url, int64_t i64Bytes) {
        if (m_nCount == m_nCapacity) mfn_v_Flush();
        CStolenObjectHit& h = m_aHit[m_nCount++];
        h.m_pObject = &object;
        h.m_pURL = &url;
        h.m_i64Bytes = i64Bytes;
        h.m_bNewInVisit = false;
        h.m_pPair = nullptr;
        return h;
    }

    // Adds every queued hit to its entries, in the order queued, and empties
    // the batch. Cheap when it is empty.
    void mfn_v_Flush() {
        if (m_nCount) Apply();
    }

    size_t mfn_n_GetCount() const { return m_nCount; }
    // Hits queued before the batch is added (1 .. kMaxHits; others are
    // clamped). Flushes first.
    void mfn_v_SetCapacity(size_t n);
    size_t mfn_n_GetCapacity() const { return m_nCapacity; }

private:
    void Apply();

    CStolenObjectHit m_aHit[kMaxHits];
    size_t m_nCount = 0;
    size_t m_nCapacity = kMaxHits;
};
