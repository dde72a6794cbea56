// kfixed_stringmap<VALUE, ARG_VALUE>: the chained hash map from C-string keys
// to values that holds the keyed statistics. Keys, bucket tables and node
// blocks come from g_FixedStrMapAllocator; no entry costs a heap call.
//
// Behaviour the reports and memory guards rely on:
// - hash: h = h * 33 + (signed char)byte over the key (unsigned 32-bit);
//   bucket = h % bucket count;
// - bucket counts 17, 163, 683, 3001, 12007, 48017, 90523: the table grows
//   one step when a new key arrives while count > bucket count, never past
//   90523;
// - every successful lookup moves the found node to the front of its chain;
// - iteration runs bucket by bucket, each chain from its front;
// - entries are never removed one by one; RemoveAll empties the map and
//   keeps the bucket count.
// Nodes never move while the map lives, so a CAssoc* from GetAssoc stays
// valid until RemoveAll or destruction. Keys are always copied in; a null key
// counts as the empty key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "base/FixedStrMapAllocator.h"
#include "base/FixedStrMapKeyString.h"
#include "base/KArchive.h"
#include "base/KPlex.h"
#include "base/MapSizing.h"

// A signed 32-bit counter value, 0 by default; archived as that integer.
struct CKInt {
    int m_iValue = 0;
    CKInt() = default;
    CKInt(int i) : m_iValue(i) {}  // NOLINT: plain counter
    operator int&() { return m_iValue; }
    operator int() const { return m_iValue; }
};
inline CKArchive& operator<<(CKArchive& ar, const CKInt& v) { return ar << v.m_iValue; }
inline CKArchive& operator>>(CKArchive& ar, CKInt& v) { return ar >> v.m_iValue; }
template <>
struct KArchiveMinBytes<CKInt> {
    static constexpr unsigned int value = 4;
};

// Hash of a key for the arena string maps: h = h * 33 + (signed char)byte
// over the key (unsigned 32-bit); nLen receives the key's length. Four bytes
// are folded per step (h * 33^4 + b0 * 33^3 + b1 * 33^2 + b2 * 33 + b3), which
// gives the same value with a shorter dependency chain.
inline unsigned int fn_dw_HashFixedStrMapKey(const char* pcszKey, size_t& nLen) {
    nLen = std::strlen(pcszKey);
    const auto* p = reinterpret_cast<const signed char*>(pcszKey);
    const auto* pEnd = p + nLen;
    unsigned int h = 0;
    for (; pEnd - p >= 4; p += 4) {
        h = h * 1185921u + static_cast<unsigned int>(p[0]) * 35937u + static_cast<unsigned int>(p[1]) * 1089u +
            static_cast<unsigned int>(p[2]) * 33u + static_cast<unsigned int>(p[3]);
    }
    for (; p < pEnd; ++p) h = h * 33u + static_cast<unsigned int>(*p);
    return h;
}

template <class VALUE, class ARG_VALUE = VALUE&>
class kfixed_stringmap {
public:
    struct CAssoc {
        CAssoc* pNext;
        unsigned int nHashValue;
        CFixedStrMapKeyString key;
        VALUE value;
    };
    // The node's alignment is checked where nodes are made (NewAssoc), so a
    // value type may hold a map of itself (region and visit-path trees).

    kfixed_stringmap() = default;
    kfixed_stringmap(const kfixed_stringmap& o) { *this = o; }
    ~kfixed_stringmap() { RemoveAll(); }

    // Empties this map, takes over o's bucket count and inserts o's entries
    // in o's iteration order.
    kfixed_stringmap& operator=(const kfixed_stringmap& o) {
        if (this == &o) return *this;
        RemoveAll();
        m_nHashTableSize = o.m_nHashTableSize;
        for (CAssoc* p = o.mfn_p_GetFirstAssoc(); p; p = o.mfn_p_GetNextAssoc(p)) GetAssoc(p->key.c_str())->value = p->value;
        return *this;
    }

    // Find or insert (default value); a found node moves to its chain front.
    ARG_VALUE operator[](const char* pcszKey) { return GetAssoc(pcszKey)->value; }

    // Find or insert, returning the node.
    CAssoc* GetAssoc(const char* pcszKey) {
        if (!pcszKey) pcszKey = "";
        size_t nLen = 0;
        const unsigned int h = fn_dw_HashFixedStrMapKey(pcszKey, nLen);
        if (!m_pHashTable) {
            InitHashTable();
        } else {
            if (CAssoc* p = Find(pcszKey, nLen, h)) return p;
            if (m_nCount > m_nHashTableSize) mfn_v_AutoAdjustHashSize();
        }
        CAssoc* p = NewAssoc(pcszKey, nLen);
        p->nHashValue = h;
        CAssoc*& rHead = m_pHashTable[h % m_nHashTableSize];
        p->pNext = rHead;
        rHead = p;
        return p;
    }

    // Find without inserting: the node or null. A found node moves to the
    // front of its chain. Allocates nothing.
    CAssoc* mfn_p_Lookup(const char* pcszKey) {
        if (!m_pHashTable) return nullptr;
        if (!pcszKey) pcszKey = "";
        size_t nLen = 0;
        const unsigned int h = fn_dw_HashFixedStrMapKey(pcszKey, nLen);
        return Find(pcszKey, nLen, h);
    }
    bool Lookup(const char* pcszKey, VALUE*& pValue) {
        CAssoc* p = mfn_p_Lookup(pcszKey);
        pValue = p ? &p->value : nullptr;
        return p != nullptr;
    }

    unsigned int GetCount() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }
    unsigned int GetHashTableSize() const { return m_nHashTableSize; }

    // Iteration in bucket order, each chain from its front; null at the end.
    CAssoc* mfn_p_GetFirstAssoc() const { return FirstFrom(0); }
    CAssoc* mfn_p_GetNextAssoc(const CAssoc* p) const {
        if (p->pNext) return p->pNext;
        return FirstFrom(p->nHashValue % m_nHashTableSize + 1);
    }
    class iterator {
    public:
        iterator(const kfixed_stringmap* pMap, CAssoc* p) : m_pMap(pMap), m_p(p) {}
        CAssoc& operator*() const { return *m_p; }
        CAssoc* operator->() const { return m_p; }
        iterator& operator++() {
            m_p = m_pMap->mfn_p_GetNextAssoc(m_p);
            return *this;
        }
        bool operator==(const iterator& o) const { return m_p == o.m_p; }
        bool operator!=(const iterator& o) const { return m_p != o.m_p; }

    private:
        const kfixed_stringmap* m_pMap;
        CAssoc* m_p;
    };
    iterator begin() const { return iterator(this, mfn_p_GetFirstAssoc()); }
    iterator end() const { return iterator(this, nullptr); }

    // Destroys every entry and returns all memory to the arena; the bucket
    // count stays.
    void RemoveAll() {
        if (m_pHashTable) {
            for (unsigned int b = 0; b < m_nHashTableSize; ++b) {
                for (CAssoc* p = m_pHashTable[b]; p;) {
                    CAssoc* pNext = p->pNext;
                    p->value.VALUE::~VALUE();  // the stored type itself, no virtual call
                    p->key.~CFixedStrMapKeyString();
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

    // Grows the table one step along the ladder and redistributes the nodes
    // by their stored hashes.
    void mfn_v_AutoAdjustHashSize() {
        const unsigned int nNew = fn_dw_NextMapHashSize(m_nHashTableSize);
        if (nNew == 0) return;
        CAssoc** pNewTable = NewTable(nNew);
        if (m_pHashTable) {
            for (unsigned int b = 0; b < m_nHashTableSize; ++b) {
                for (CAssoc* p = m_pHashTable[b]; p;) {
                    CAssoc* pNext = p->pNext;
                    CAssoc*& rHead = pNewTable[p->nHashValue % nNew];
                    p->pNext = rHead;
                    rHead = p;
                    p = pNext;
                }
            }
            g_FixedStrMapAllocator.free(m_pHashTable);
        }
        m_pHashTable = pNewTable;
        m_nHashTableSize = nNew;
    }

private:
    CAssoc* Find(const char* pcszKey, size_t nLen, unsigned int h) {
        CAssoc** ppHead = &m_pHashTable[h % m_nHashTableSize];
        CAssoc* pPrev = nullptr;
        for (CAssoc* p = *ppHead; p; pPrev = p, p = p->pNext) {
            if (p->nHashValue != h || p->key.mfn_n_GetLength() != nLen) continue;
            const char* pText = p->key.mfn_pcsz_GetText();
            if (!pText || std::memcmp(pText, pcszKey, nLen) != 0) continue;
            if (pPrev) {
                pPrev->pNext = p->pNext;
                p->pNext = *ppHead;
                *ppHead = p;
            }
            return p;
        }
        return nullptr;
    }

    CAssoc* FirstFrom(unsigned int b) const {
        if (!m_pHashTable) return nullptr;
        for (; b < m_nHashTableSize; ++b)
            if (m_pHashTable[b]) return m_pHashTable[b];
        return nullptr;
    }

    static CAssoc** NewTable(unsigned int n) {
        auto** p = static_cast<CAssoc**>(g_FixedStrMapAllocator.mfn_p_MallocAligned(n * static_cast<unsigned int>(sizeof(CAssoc*))));
        std::memset(p, 0, n * sizeof(CAssoc*));
        return p;
    }
    void InitHashTable() { m_pHashTable = NewTable(m_nHashTableSize); }

    // A node from the free list (a new block first when it is empty) with
    // its key copied in and a default value; count grows by one.
    CAssoc* NewAssoc(const char* pcszKey, size_t nLen) {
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
        CAssoc* p = m_pFreeList;
        CAssoc* pNextFree = p->pNext;
        ::new (static_cast<void*>(&p->key)) CFixedStrMapKeyString();
        try {
            p->key.mfn_v_InitFrom(pcszKey, nLen);
            ::new (static_cast<void*>(&p->value)) VALUE();
        } catch (...) {
            p->key.~CFixedStrMapKeyString();
            throw;
        }
        m_pFreeList = pNextFree;
        ++m_nCount;
        return p;
    }

    CAssoc** m_pHashTable = nullptr;
    unsigned int m_nHashTableSize = kMapInitialHashSize;
    unsigned int m_nCount = 0;
    CAssoc* m_pFreeList = nullptr;
    CKPlex* m_pBlocks = nullptr;
    int m_nBlockSize = 16;
};
