// kvisitpath_childmap<VALUE>: the children of one visit-path node, keyed by
// page name.
//
// Walk order: exactly that of a kfixed_stringmap (base/FixedStringMap.h) that
// received the same calls: buckets h % bucket count in ascending order, each
// bucket from its most recently inserted or found node; the same hash, the
// same bucket ladder (17, 163, ...), growth when a new key arrives while the
// count exceeds the bucket count, every node pushed in walk order to the
// front of its new bucket; RemoveAll keeps the bucket count. The stored day
// files and the day trim (which ranks nodes with equal counts in walk order)
// therefore come out as they always did.
//
// Memory differs. Most path nodes have no child or only a few:
// - a map still at the first bucket count keeps no table; its nodes form one
//   list in walk order (the would-be chains of buckets 0..16 laid end to end);
// - every node is one arena item (g_FixedStrMapAllocator) of its own that
//   also holds the key's text right behind the node, so a node with one
//   child costs that one item and nothing else.
// Nodes never move while the map lives: a CAssoc* and its key's text stay
// valid until RemoveAll or destruction. Keys are copied in; a null key is the
// empty key. The map is 16 bytes and not copyable (the tree copies its nodes
// itself).
#pragma once

#include <cstddef>
#include <cstring>
#include <new>

#include <cstdint>

#include "base/FixedStrMapAllocator.h"
#include "base/FixedStringMap.h"
#include "base/MapSizing.h"

// The key of a child map node: its text (NUL-terminated, never null, in the
// node's own arena item), length and hash (fn_dw_HashFixedStrMapKey).
struct CVisitPathKey {
    const char* c_str() const { return m_pszText; }
    const char* mfn_pcsz_GetText() const { return m_pszText; }
    uint64_t mfn_n_GetLength() const { return m_nLength; }
    bool mfn_b_IsEmpty() const { return m_nLength == 0; }

    unsigned int m_dwHash;
    unsigned int m_nLength;
    const char* m_pszText;
};

template <class VALUE>
class kvisitpath_childmap {
public:
    struct CAssoc {
        CAssoc* pNext;
        CVisitPathKey key;
        VALUE value;
    };

    kvisitpath_childmap() noexcept : m_pHead(nullptr) {}
    kvisitpath_childmap(const kvisitpath_childmap&) = delete;
    kvisitpath_childmap& operator=(const kvisitpath_childmap&) = delete;
    ~kvisitpath_childmap() { RemoveAll(); }

    // Find or insert (default value); a found node moves to its bucket front.
    VALUE& operator[](const char* pcszKey) { return GetAssoc(pcszKey)->value; }
    CAssoc* GetAssoc(const char* pcszKey) {
        bool bNew = false;
        return mfn_p_GetAssoc(pcszKey, bNew);
    }
    // As GetAssoc; bNew tells whether the node was inserted now.
    CAssoc* mfn_p_GetAssoc(const char* pcszKey, bool& bNew) {
        if (!pcszKey) pcszKey = "";
        size_t nLen = 0;
        const unsigned int h = fn_dw_HashFixedStrMapKey(pcszKey, nLen);
        return mfn_p_GetAssoc(pcszKey, nLen, h, bNew);
    }
    // As GetAssoc for a key whose length (nLen bytes, no NUL inside) and hash
    // (fn_dw_HashFixedStrMapKey) the caller already has, as another node's
    // key does.
    // A key longer than kFixedStrMapMaxKeyLength is cut, as the string maps cut it.
    CAssoc* mfn_p_GetAssoc(const char* pcszKey, size_t nLen, unsigned int h, bool& bNew) {
        bNew = false;
        if (fn_b_CutFixedStrMapKey(pcszKey, nLen)) h = fn_dw_HashFixedStrMapText(pcszKey, nLen);
        if (CAssoc* p = Find(pcszKey, nLen, h)) return p;
        if (m_nCount > m_nHashTableSize) mfn_v_AutoAdjustHashSize();
        CAssoc* p = NewAssoc(pcszKey, nLen, h);
        Link(p);
        ++m_nCount;
        bNew = true;
        return p;
    }
    // Find without inserting: the node or null. A found node moves to the
    // front of its bucket. Allocates nothing.
    CAssoc* mfn_p_Lookup(const char* pcszKey) {
        if (!pcszKey) pcszKey = "";
        size_t nLen = std::strlen(pcszKey);
        fn_b_CutFixedStrMapKey(pcszKey, nLen);
        return Find(pcszKey, nLen, fn_dw_HashFixedStrMapText(pcszKey, nLen));
    }

    unsigned int GetCount() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }
    unsigned int GetHashTableSize() const { return m_nHashTableSize; }

    // Hints to the processor that a key of hash h is looked up soon: the
    // first node of the list, or the bucket's slot of the table. Changes
    // nothing.
    void mfn_v_PrefetchBucket(unsigned int h) const {
        if (IsListed()) {
            if (m_pHead) __builtin_prefetch(m_pHead);
        } else if (m_ppTable) {
            __builtin_prefetch(&m_ppTable[h % m_nHashTableSize]);
        }
    }

    // Iteration in walk order; null at the end.
    CAssoc* mfn_p_GetFirstAssoc() const { return IsListed() ? m_pHead : FirstFrom(0); }
    CAssoc* mfn_p_GetNextAssoc(const CAssoc* p) const {
        if (p->pNext || IsListed()) return p->pNext;
        return FirstFrom(p->key.m_dwHash % m_nHashTableSize + 1);
    }
    class iterator {
    public:
        iterator(const kvisitpath_childmap* pMap, CAssoc* p) : m_pMap(pMap), m_p(p) {}
        CAssoc& operator*() const { return *m_p; }
        CAssoc* operator->() const { return m_p; }
        iterator& operator++() {
            m_p = m_pMap->mfn_p_GetNextAssoc(m_p);
            return *this;
        }
        bool operator==(const iterator& o) const { return m_p == o.m_p; }
        bool operator!=(const iterator& o) const { return m_p != o.m_p; }

    private:
        const kvisitpath_childmap* m_pMap;
        CAssoc* m_p;
    };
    iterator begin() const { return iterator(this, mfn_p_GetFirstAssoc()); }
    iterator end() const { return iterator(this, nullptr); }

    // Destroys every entry and returns its memory to the arena; the bucket
    // count stays.
    void RemoveAll() {
        if (IsListed()) {
            for (CAssoc* p = m_pHead; p;) {
                // The next sibling is asked for before this node's subtree
                // goes, so that its load overlaps the subtree's.
                CAssoc* pNext = p->pNext;
                if (pNext) __builtin_prefetch(pNext, 1);
                DeleteAssoc(p);
                p = pNext;
            }
            m_pHead = nullptr;
        } else if (m_ppTable) {
            for (unsigned int b = 0; b < m_nHashTableSize; ++b) {
                if (b + 1 < m_nHashTableSize)
                    if (CAssoc* pAhead = m_ppTable[b + 1]) __builtin_prefetch(pAhead, 1);
                for (CAssoc* p = m_ppTable[b]; p;) {
                    CAssoc* pNext = p->pNext;
                    if (pNext) __builtin_prefetch(pNext, 1);
                    DeleteAssoc(p);
                    p = pNext;
                }
            }
            g_FixedStrMapAllocator.free(m_ppTable);
            m_ppTable = nullptr;
        }
        m_nCount = 0;
    }

    // Grows one step along the ladder (nothing at the top): every node, in
    // walk order, goes to the front of its bucket in the new table.
    void mfn_v_AutoAdjustHashSize() {
        const unsigned int nNew = fn_dw_NextMapHashSize(m_nHashTableSize);
        if (nNew == 0) return;
        CAssoc** ppNew = NewTable(nNew);
        for (CAssoc* p = mfn_p_GetFirstAssoc(); p;) {
            CAssoc* pNext = mfn_p_GetNextAssoc(p);
            CAssoc*& rHead = ppNew[p->key.m_dwHash % nNew];
            p->pNext = rHead;
            rHead = p;
            p = pNext;
        }
        if (!IsListed()) g_FixedStrMapAllocator.free(m_ppTable);
        m_ppTable = ppNew;
        m_nHashTableSize = nNew;
    }

private:
    // At the first bucket count the nodes are one list in walk order.
    bool IsListed() const { return m_nHashTableSize == kMapInitialHashSize; }
    static unsigned int ListBucket(unsigned int h) { return h % kMapInitialHashSize; }

    static bool Matches(const CAssoc& a, const char* pcszKey, size_t nLen, unsigned int h) {
        return a.key.m_dwHash == h && a.key.m_nLength == nLen && std::memcmp(a.key.m_pszText, pcszKey, nLen) == 0;
    }

    CAssoc* Find(const char* pcszKey, size_t nLen, unsigned int h) {
        if (IsListed()) return FindListed(pcszKey, nLen, h);
        if (!m_ppTable) return nullptr;
        CAssoc** ppHead = &m_ppTable[h % m_nHashTableSize];
        CAssoc* pPrev = nullptr;
        for (CAssoc* p = *ppHead; p; pPrev = p, p = p->pNext) {
            if (!Matches(*p, pcszKey, nLen, h)) continue;
            if (pPrev) {
                pPrev->pNext = p->pNext;
                p->pNext = *ppHead;
                *ppHead = p;
            }
            return p;
        }
        return nullptr;
    }

    // The list holds the buckets in ascending order; the match moves to the
    // front of its bucket's run.
    CAssoc* FindListed(const char* pcszKey, size_t nLen, unsigned int h) {
        const unsigned int b = ListBucket(h);
        CAssoc** ppRun = nullptr;
        for (CAssoc** pp = &m_pHead; *pp; pp = &(*pp)->pNext) {
            CAssoc* p = *pp;
            const unsigned int bp = ListBucket(p->key.m_dwHash);
            if (bp < b) continue;
            if (bp > b) return nullptr;
            if (!ppRun) ppRun = pp;
            if (!Matches(*p, pcszKey, nLen, h)) continue;
            if (pp != ppRun) {
                *pp = p->pNext;
                p->pNext = *ppRun;
                *ppRun = p;
            }
            return p;
        }
        return nullptr;
    }

    // Puts a new node at the front of its bucket.
    void Link(CAssoc* p) {
        if (IsListed()) {
            const unsigned int b = ListBucket(p->key.m_dwHash);
            CAssoc** pp = &m_pHead;
            while (*pp && ListBucket((*pp)->key.m_dwHash) < b) pp = &(*pp)->pNext;
            p->pNext = *pp;
            *pp = p;
            return;
        }
        if (!m_ppTable) m_ppTable = NewTable(m_nHashTableSize);
        CAssoc*& rHead = m_ppTable[p->key.m_dwHash % m_nHashTableSize];
        p->pNext = rHead;
        rHead = p;
    }

    CAssoc* FirstFrom(unsigned int b) const {
        if (!m_ppTable) return nullptr;
        for (; b < m_nHashTableSize; ++b)
            if (m_ppTable[b]) return m_ppTable[b];
        return nullptr;
    }

    static CAssoc** NewTable(unsigned int n) {
        auto** pp = static_cast<CAssoc**>(
            g_FixedStrMapAllocator.mfn_p_MallocAligned(n * static_cast<unsigned int>(sizeof(CAssoc*))));
        std::memset(pp, 0, n * sizeof(CAssoc*));
        return pp;
    }

    // A node with its key copied in behind it and a default value, not yet
    // linked. Throws std::bad_alloc for a key that does not fit an item.
    static CAssoc* NewAssoc(const char* pcszKey, size_t nLen, unsigned int h) {
        static_assert(alignof(CAssoc) <= 8, "arena items are at most 8-byte aligned");
        if (nLen > UINT32_MAX - sizeof(CAssoc) - 1) throw std::bad_alloc();
        auto* p = static_cast<CAssoc*>(
            g_FixedStrMapAllocator.mfn_p_MallocAligned(static_cast<unsigned int>(sizeof(CAssoc) + nLen + 1)));
        char* pszText = reinterpret_cast<char*>(p + 1);
        std::memcpy(pszText, pcszKey, nLen);
        pszText[nLen] = '\0';
        p->pNext = nullptr;
        p->key.m_dwHash = h;
        p->key.m_nLength = static_cast<unsigned int>(nLen);
        p->key.m_pszText = pszText;
        try {
            ::new (static_cast<void*>(&p->value)) VALUE();
        } catch (...) {
            g_FixedStrMapAllocator.free(p);
            throw;
        }
        return p;
    }
    static void DeleteAssoc(CAssoc* p) {
        p->value.VALUE::~VALUE();
        g_FixedStrMapAllocator.free(p);
    }

    union {
        CAssoc* m_pHead;  // while listed
        CAssoc** m_ppTable;  // once grown; null until the first insert
    };
    unsigned int m_nHashTableSize = kMapInitialHashSize;
    unsigned int m_nCount = 0;
};
