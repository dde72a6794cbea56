// CMapBuckets<CAssoc, HASH>: the bucket table, node blocks and free list that
// the arena maps (kfixed_stringmap, CPtrMap) share; kfixed_stringmap takes an
// arena item per node instead of the blocks and free list (its nodes carry
// their key text), CPtrMap uses both. A map keeps one of these as its first
// member and supplies what differs: how a node's hash is found
// (stored in the node, or the key itself), how a key matches, and how a key
// and value are built in and torn down.
//
// The rules (see FixedStringMap.h): the bucket of a hash h is h % bucket
// count (taken by multiplying with the count's reciprocal, MapSizing.h); a
// new node goes to the front of its chain; a found node moves to the front;
// growth follows the ladder of MapSizing.h and pushes every node, in
// walk order, to the front of its new bucket; iteration runs bucket by bucket,
// each chain from its front. Tables and node blocks come from
// g_FixedStrMapAllocator.
//
// HASH is the unsigned type the map takes the modulo in (32 bits for string
// hashes, 64 bits for integer and pointer keys).
#pragma once

#include <cstring>

#include "base/FixedStrMapAllocator.h"
#include "base/KPlex.h"
#include "base/MapSizing.h"

template <class CAssoc, class HASH>
struct CMapBuckets {
    unsigned int Bucket(HASH h) const { return fn_n_MapBucketOf(h, m_nHashTableSize, m_nSizeStep); }

    // Sets the bucket count of a map that has no table (a copy takes its
    // source's count).
    void SetTableSize(unsigned int n) {
        m_nHashTableSize = n;
        m_nSizeStep = static_cast<unsigned char>(fn_n_MapHashSizeStep(n));
    }

    // A cleared table of the current bucket count.
    void InitHashTable() { m_pHashTable = NewTable(m_nHashTableSize); }

    // The node of bucket h for which bMatch(node) holds, moved to the front
    // of its chain; null when there is none.
    template <class MATCH>
    CAssoc* Find(HASH h, MATCH bMatch) {
        CAssoc** ppHead = &m_pHashTable[Bucket(h)];
        CAssoc* pPrev = nullptr;
        for (CAssoc* p = *ppHead; p; pPrev = p, p = p->pNext) {
            if (!bMatch(*p)) continue;
            if (pPrev) {
                pPrev->pNext = p->pNext;
                p->pNext = *ppHead;
                *ppHead = p;
            }
            return p;
        }
        return nullptr;
    }

    // The same without moving the node: the chains stay as they are, so
    // threads that only read the map may look up side by side.
    template <class MATCH>
    const CAssoc* FindInPlace(HASH h, MATCH bMatch) const {
        for (const CAssoc* p = m_pHashTable[Bucket(h)]; p; p = p->pNext)
            if (bMatch(*p)) return p;
        return nullptr;
    }

    // Puts p at the front of the chain of hash h.
    void LinkFront(CAssoc* p, HASH h) {
        CAssoc*& rHead = m_pHashTable[Bucket(h)];
        p->pNext = rHead;
        rHead = p;
    }

    // Head of the first non-empty bucket from b on; null past the last.
    CAssoc* FirstFrom(unsigned int b) const {
        unsigned int nBucket = 0;
        return FirstFromAt(b, nBucket);
    }
    // The same, with the bucket it was found in (rBucket; unchanged at the
    // end). A walk that keeps its bucket finds the next one without reading
    // the node it is on, so the processor can fetch the nodes of several
    // buckets at once; the node kWalkAhead buckets on is asked for too.
    static constexpr unsigned int kWalkAhead = 8;
    CAssoc* FirstFromAt(unsigned int b, unsigned int& rBucket) const {
        if (!m_pHashTable) return nullptr;
        for (; b < m_nHashTableSize; ++b) {
            if (CAssoc* p = m_pHashTable[b]) {
                if (b + kWalkAhead < m_nHashTableSize)
                    if (const CAssoc* pAhead = m_pHashTable[b + kWalkAhead]) __builtin_prefetch(pAhead);
                rBucket = b;
                return p;
            }
        }
        return nullptr;
    }
    // The node after p in iteration order; hashOf(node) gives a node's hash.
    template <class HASHOF>
    CAssoc* Next(const CAssoc* p, HASHOF hashOf) const {
        if (p->pNext) return p->pNext;
        return FirstFrom(Bucket(hashOf(*p)) + 1);
    }

    // Grows the table one step along the ladder (nothing at the top) and
    // redistributes the nodes by hashOf(node).
    template <class HASHOF>
    void Grow(HASHOF hashOf) {
        const unsigned int nNew = fn_dw_NextMapHashSize(m_nHashTableSize);
        if (nNew == 0) return;
        const unsigned int nNewStep = fn_n_MapHashSizeStep(nNew);
        CAssoc** pNewTable = NewTable(nNew);
        if (m_pHashTable) {
            for (unsigned int b = 0; b < m_nHashTableSize; ++b) {
                for (CAssoc* p = m_pHashTable[b]; p;) {
                    CAssoc* pNext = p->pNext;
                    CAssoc*& rHead = pNewTable[fn_n_MapBucketOf(hashOf(*p), nNew, nNewStep)];
                    p->pNext = rHead;
                    rHead = p;
                    p = pNext;
                }
            }
            g_FixedStrMapAllocator.free(m_pHashTable);
        }
        m_pHashTable = pNewTable;
        m_nHashTableSize = nNew;
        m_nSizeStep = static_cast<unsigned char>(nNewStep);
    }

    // Calls destroy(node) on every node in the table, returns the table and
    // every node block to the arena and empties the free list; the bucket
    // count stays.
    template <class DESTROY>
    void RemoveAll(DESTROY destroy) {
        if (m_pHashTable) {
            for (unsigned int b = 0; b < m_nHashTableSize; ++b) {
                // The nodes are scattered: the one kWalkAhead buckets on is
                // asked for while this bucket's are torn down.
                if (b + kWalkAhead < m_nHashTableSize)
                    if (CAssoc* pAhead = m_pHashTable[b + kWalkAhead]) __builtin_prefetch(pAhead, 1);
                for (CAssoc* p = m_pHashTable[b]; p;) {
                    CAssoc* pNext = p->pNext;
                    destroy(*p);
                    p = pNext;
                }
            }
            g_FixedStrMapAllocator.free(m_pHashTable);
            m_pHashTable = nullptr;
        }
        m_nCount = 0;
        m_pFreeList = nullptr;
        if (m_pBlocks) m_pBlocks->FreeDataChain();
        m_pBlocks = nullptr;
    }

    // The head of the free list, a new node block first when it is empty
    // (block size from the entry count, nodes linked in address order). The
    // node stays on the list until TakeFreeNode, so a key or value whose
    // construction throws loses nothing.
    CAssoc* PeekFreeNode() {
        // Checked here rather than at class level, so that a value type may
        // hold a map of itself (region and visit-path trees).
        static_assert(alignof(CAssoc) <= 8, "arena node blocks are 8-byte aligned");
        if (!m_pFreeList) {
            m_nBlockSize = static_cast<int>(fn_dw_MapBlockSize(m_nCount));
            CKPlex* pBlock = CKPlex::Create(m_pBlocks, static_cast<unsigned int>(m_nBlockSize), sizeof(CAssoc));
            auto* pNodes = static_cast<CAssoc*>(pBlock->data());
            for (int i = m_nBlockSize - 1; i >= 0; --i) {
                pNodes[i].pNext = m_pFreeList;
                m_pFreeList = &pNodes[i];
            }
        }
        return m_pFreeList;
    }
    // Takes the node PeekFreeNode returned off the list; count grows by one.
    void TakeFreeNode(CAssoc* p) {
        m_pFreeList = p->pNext;
        ++m_nCount;
    }

    static CAssoc** NewTable(unsigned int n) {
        auto** p = static_cast<CAssoc**>(
            g_FixedStrMapAllocator.mfn_p_MallocAligned(n * static_cast<unsigned int>(sizeof(CAssoc*))));
        std::memset(p, 0, n * sizeof(CAssoc*));
        return p;
    }

    CAssoc** m_pHashTable = nullptr;
    unsigned int m_nHashTableSize = kMapInitialHashSize;
    unsigned int m_nCount = 0;
    CAssoc* m_pFreeList = nullptr;
    CKPlex* m_pBlocks = nullptr;
    int m_nBlockSize = 16;
    // Step of m_nHashTableSize on the ladder (kMapHashSizeSteps when it is
    // none), which picks the reciprocal Bucket() divides by.
    unsigned char m_nSizeStep = 0;
};
