// CPtrMap<KEY, ARG_KEY, VALUE, ARG_VALUE>: the arena hash map keyed by a
// 32-bit unsigned integer or a pointer; the key is its own hash (bucket = key,
// or the pointer's address, modulo the bucket count). It shares the arena,
// bucket ladder (17 ... 90523), node blocks and move-to-front of
// kfixed_stringmap; see FixedStringMap.h. Entries are never removed one by
// one; RemoveAll keeps the bucket count.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "base/FixedStrMapAllocator.h"
#include "base/KPlex.h"
#include "base/MapSizing.h"

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CPtrMap {
public:
    struct CAssoc {
        CAssoc* pNext;
        KEY key;
        VALUE value;
    };
    static_assert(alignof(CAssoc) <= 8, "arena node blocks are 8-byte aligned");

    CPtrMap() = default;
    CPtrMap(const CPtrMap& o) { *this = o; }
    ~CPtrMap() { RemoveAll(); }

    // Empties this map, takes o's bucket count with a cleared table at once,
    // and inserts o's entries in o's iteration order.
    CPtrMap& operator=(const CPtrMap& o) {
        if (this == &o) return *this;
        RemoveAll();
        m_nHashTableSize = o.m_nHashTableSize;
        InitHashTable();
        for (CAssoc* p = o.mfn_p_GetFirstAssoc(); p; p = o.mfn_p_GetNextAssoc(p)) (*this)[p->key] = p->value;
        return *this;
    }

    static uint64_t HashKey(ARG_KEY key) {
        if constexpr (std::is_pointer_v<KEY>)
            return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key));
        else
            return static_cast<uint64_t>(key);
    }

    // Find or insert (default value); a found node moves to its chain front.
    ARG_VALUE operator[](ARG_KEY key) { return GetAssoc(key)->value; }

    CAssoc* GetAssoc(ARG_KEY key) {
        if (!m_pHashTable) {
            InitHashTable();
        } else {
            if (CAssoc* p = Find(key)) return p;
            if (m_nCount > m_nHashTableSize) mfn_v_AutoAdjustHashSize();
        }
        CAssoc* p = NewAssoc(key);
        CAssoc*& rHead = m_pHashTable[HashKey(key) % m_nHashTableSize];
        p->pNext = rHead;
        rHead = p;
        return p;
    }

    // Find without inserting: the node or null; a found node moves to the
    // front of its chain.
    CAssoc* mfn_p_Lookup(ARG_KEY key) { return m_pHashTable ? Find(key) : nullptr; }
    bool Lookup(ARG_KEY key, VALUE*& pValue) {
        CAssoc* p = mfn_p_Lookup(key);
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
        return FirstFrom(static_cast<unsigned int>(HashKey(p->key) % m_nHashTableSize) + 1);
    }
    class iterator {
    public:
        iterator(const CPtrMap* pMap, CAssoc* p) : m_pMap(pMap), m_p(p) {}
        CAssoc& operator*() const { return *m_p; }
        CAssoc* operator->() const { return m_p; }
        iterator& operator++() {
            m_p = m_pMap->mfn_p_GetNextAssoc(m_p);
            return *this;
        }
        bool operator==(const iterator& o) const { return m_p == o.m_p; }
        bool operator!=(const iterator& o) const { return m_p != o.m_p; }

    private:
        const CPtrMap* m_pMap;
        CAssoc* m_p;
    };
    iterator begin() const { return iterator(this, mfn_p_GetFirstAssoc()); }
    iterator end() const { return iterator(this, nullptr); }

    void RemoveAll() {
        if (m_pHashTable) {
            for (unsigned int b = 0; b < m_nHashTableSize; ++b) {
                for (CAssoc* p = m_pHashTable[b]; p;) {
                    CAssoc* pNext = p->pNext;
                    p->value.VALUE::~VALUE();  // the stored type itself, no virtual call
                    p->key.~KEY();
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

    void mfn_v_AutoAdjustHashSize() {
        const unsigned int nNew = fn_dw_NextMapHashSize(m_nHashTableSize);
        if (nNew == 0) return;
        CAssoc** pNewTable = NewTable(nNew);
        if (m_pHashTable) {
            for (unsigned int b = 0; b < m_nHashTableSize; ++b) {
                for (CAssoc* p = m_pHashTable[b]; p;) {
                    CAssoc* pNext = p->pNext;
                    CAssoc*& rHead = pNewTable[HashKey(p->key) % nNew];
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
    CAssoc* Find(ARG_KEY key) {
        CAssoc** ppHead = &m_pHashTable[HashKey(key) % m_nHashTableSize];
        CAssoc* pPrev = nullptr;
        for (CAssoc* p = *ppHead; p; pPrev = p, p = p->pNext) {
            if (!(p->key == key)) continue;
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

    CAssoc* NewAssoc(ARG_KEY key) {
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
        ::new (static_cast<void*>(&p->key)) KEY(key);
        ::new (static_cast<void*>(&p->value)) VALUE();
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
