#include "analysis/StolenObjectBatch.h"

#include <cstring>
#include <exception>
#include <string>

#include "app/EventLogManager.h"

namespace {
constexpr const char* kUnit = "StolenObjectBatch";

// Adds one hit exactly as counting it at its record would: the object's
// counters, the pair (found through the object's table by URL entry, made
// by text when the table does not know it yet), the pair's counters.
void AddHit(CStolenObjectHit& h) {
    CFileReferrerStataData& object = *h.m_pObject;
    ++object.m_i64Hits;
    object.m_i64Bandwidth += h.m_i64Bytes;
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
    ++pPair->m_i64Hits;
    pPair->m_i64Bandwidth += h.m_i64Bytes;
    if (h.m_bNewInVisit) {
        ++object.m_i64Visits;
        ++pPair->m_i64Visits;
    }
}
}  // namespace

void CStolenObjectBatch::mfn_v_SetCapacity(size_t n) {
    mfn_v_Flush();
    m_nCapacity = n < 1 ? 1 : n > kMaxHits ? kMaxHits : n;
}

void CStolenObjectBatch::Apply() {
    const size_t n = m_nCount;
    // Each pass asks for what the next one reads, so that the misses of the
    // whole batch overlap instead of following one another.
    for (size_t i = 0; i < n; ++i) {
        __builtin_prefetch(m_aHit[i].m_pObject);
        __builtin_prefetch(&m_aHit[i].m_pObject->m_mapReferrerByURLEntry);
    }
    for (size_t i = 0; i < n; ++i) m_aHit[i].m_pObject->m_mapReferrerByURLEntry.mfn_v_Prefetch(m_aHit[i].m_pURL);
    // A pair already in the table keeps its entry while the batch is added
    // (entries do not move); one not there yet is made when its hit is.
    for (size_t i = 0; i < n; ++i) {
        CStolenObjectHit& h = m_aHit[i];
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
    // Emptied first: a hit is added once whatever happens to the others.
    m_nCount = 0;
    for (size_t i = 0; i < n; ++i) {
        try {
            AddHit(m_aHit[i]);
        } catch (const std::exception& e) {
            KVSA_DEBUG_ERROR_MSG(std::string("stolen-object hit not counted: ") + e.what());
        }
    }
}
