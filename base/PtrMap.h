// CPtrMap<KEY, ARG_KEY, VALUE, ARG_VALUE>: the arena hash map keyed by a
// 32-bit unsigned integer or a pointer; the key is its own hash (bucket = key,
// or the pointer's address, modulo the bucket count). It shares the bucket
// code of kfixed_stringmap (MapBuckets.h: arena, bucket ladder, node blocks,
// move-to-front); see FixedStringMap.h. Entries are never removed one by
// one; RemoveAll keeps the bucket count.
#pragma once

#include <cstdint>
#include <new>
#include <type_traits>

#include "base/MapBuckets.h"

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CPtrMap {
public:
    struct CAssoc {
        CAssoc* pNext;
        KEY key;
        VALUE value;
    };

    CPtrMap() = default;
    CPtrMap(const CPtrMap& o) { *this = o; }
    ~CPtrMap() { RemoveAll(); }

    // Empties this map, takes o's bucket count with a cleared table at once,
    // and inserts o's entries in o's iteration order.
    CPtrMap& operator=(const CPtrMap& o) {
        if (this == &o) return *this;
        RemoveAll();
        m_b.SetTableSize(o.m_b.m_nHashTableSize);
        m_b.InitHashTable();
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
        bool bInserted = false;
        return mfn_p_FindOrInsert(key, bInserted);
    }

    // GetAssoc that also tells whether the key was new: one chain walk where
    // a lookup followed by an insert takes two, with the same map afterwards.
    CAssoc* mfn_p_FindOrInsert(ARG_KEY key, bool& bInserted) {
        bInserted = false;
        if (!m_b.m_pHashTable) {
            m_b.InitHashTable();
        } else {
            if (CAssoc* p = Find(key)) return p;
            if (m_b.m_nCount > m_b.m_nHashTableSize) mfn_v_AutoAdjustHashSize();
        }
        CAssoc* p = NewAssoc(key);
        m_b.LinkFront(p, HashKey(key));
        bInserted = true;
        return p;
    }

    // Find without inserting: the node or null; a found node moves to the
    // front of its chain.
    CAssoc* mfn_p_Lookup(ARG_KEY key) { return m_b.m_pHashTable ? Find(key) : nullptr; }
    bool Lookup(ARG_KEY key, VALUE*& pValue) {
        CAssoc* p = mfn_p_Lookup(key);
        pValue = p ? &p->value : nullptr;
        return p != nullptr;
    }

    unsigned int GetCount() const { return m_b.m_nCount; }
    bool IsEmpty() const { return m_b.m_nCount == 0; }
    unsigned int GetHashTableSize() const { return m_b.m_nHashTableSize; }
    // Sets the bucket count of a map that holds no table (new, or emptied by
    // RemoveAll); does nothing otherwise. The count must be one of the ladder.
    void mfn_v_SetEmptyTableSize(unsigned int n) {
        if (!m_b.m_pHashTable && m_b.m_nCount == 0) m_b.SetTableSize(n);
    }

    // Iteration in bucket order, each chain from its front; null at the end.
    CAssoc* mfn_p_GetFirstAssoc() const { return m_b.FirstFrom(0); }
    CAssoc* mfn_p_GetNextAssoc(const CAssoc* p) const { return m_b.Next(p, HashOf); }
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
        m_b.RemoveAll([](CAssoc& a) {
            a.value.VALUE::~VALUE();  // the stored type itself, no virtual call
            a.key.~KEY();
        });
    }

    void mfn_v_AutoAdjustHashSize() { m_b.Grow(HashOf); }

private:
    static uint64_t HashOf(const CAssoc& a) { return HashKey(a.key); }

    CAssoc* Find(ARG_KEY key) {
        return m_b.Find(HashKey(key), [&](const CAssoc& a) { return a.key == key; });
    }

    CAssoc* NewAssoc(ARG_KEY key) {
        CAssoc* p = m_b.PeekFreeNode();
        ::new (static_cast<void*>(&p->key)) KEY(key);
        ::new (static_cast<void*>(&p->value)) VALUE();
        m_b.TakeFreeNode(p);
        return p;
    }

    CMapBuckets<CAssoc, uint64_t> m_b;
};
