// kfixed_stringmap<VALUE, ARG_VALUE>: the chained hash map from C-string keys
// to values that holds the keyed statistics. Bucket tables and nodes (each
// with its key text) come from g_FixedStrMapAllocator; no entry costs a heap
// call.
//
// Behaviour the reports and memory guards rely on:
// - hash: h = h * 33 + (signed char)byte over the key (unsigned 32-bit);
//   bucket = h % bucket count;
// - bucket counts 17, 163, 683, 3001, 12007, 48017, 90523 and on by about
//   four times up to 92,696,927 (MapSizing.h): the table grows one step when
//   a new key arrives while count > bucket count;
// - every successful lookup moves the found node to the front of its chain
//   (mfn_p_FindInPlace excepted);
// - iteration runs bucket by bucket, each chain from its front;
// - entries are never removed one by one; RemoveAll empties the map and
//   keeps the bucket count.
// Each node is one arena item: the node, then its key text and a NUL, so a
// lookup that reaches a node finds the text to compare beside it. Nodes never
// move while the map lives, so a CAssoc* from GetAssoc stays valid until
// RemoveAll or destruction. Keys are always copied in; a null key counts as
// the empty key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "base/FixedStrMapAllocator.h"
#include "base/FixedStrMapKeyString.h"
#include "base/KArchive.h"
#include "base/MapBuckets.h"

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

// Hash of nLen bytes of key text for the arena string maps: h = h * 33 +
// (signed char)byte (unsigned 32-bit). Four bytes are folded per step
// (h * 33^4 + b0 * 33^3 + b1 * 33^2 + b2 * 33 + b3), which gives the same
// value with a shorter dependency chain.
// hBefore continues the hash of a text before pText: the hash of the two
// texts joined, without joining them.
inline unsigned int fn_dw_HashFixedStrMapText(const char* pText, size_t nLen, unsigned int hBefore = 0) {
    const auto* p = reinterpret_cast<const signed char*>(pText);
    const auto* pEnd = p + nLen;
    unsigned int h = hBefore;
    for (; pEnd - p >= 4; p += 4) {
        h = h * 1185921u + static_cast<unsigned int>(p[0]) * 35937u + static_cast<unsigned int>(p[1]) * 1089u +
            static_cast<unsigned int>(p[2]) * 33u + static_cast<unsigned int>(p[3]);
    }
    for (; p < pEnd; ++p) h = h * 33u + static_cast<unsigned int>(*p);
    return h;
}
// The same over a NUL-terminated key; nLen receives the key's length.
inline unsigned int fn_dw_HashFixedStrMapKey(const char* pcszKey, size_t& nLen) {
    nLen = std::strlen(pcszKey);
    return fn_dw_HashFixedStrMapText(pcszKey, nLen);
}

// Longest key text an arena string map holds: a key's archive form keeps
// at most 4095 bytes, so a longer key is cut where it enters a map, and a
// table in memory never holds a key its stored form would not read back as
// (two keys alike up to the cut are one entry, as they become on reading).
// The cut falls before a UTF-8 character that would not fit whole, so the
// key stays clean text. Lookups cut the same way.
constexpr size_t kFixedStrMapMaxKeyLength = static_cast<size_t>(CKArchive::kMaxStringWord) - 1;
// The length nLen bytes of pText have as a map key.
inline size_t fn_n_FixedStrMapKeyLength(const char* pText, size_t nLen) {
    if (nLen <= kFixedStrMapMaxKeyLength) return nLen;
    nLen = kFixedStrMapMaxKeyLength;
    for (int i = 0; i < 3 && nLen > 0 && (static_cast<unsigned char>(pText[nLen]) & 0xC0) == 0x80; ++i) --nLen;
    return nLen;
}
// Cuts nLen as above; true when it did, so that a hash of the whole text no
// longer holds.
inline bool fn_b_CutFixedStrMapKey(const char* pText, size_t& nLen) {
    if (nLen <= kFixedStrMapMaxKeyLength) return false;
    nLen = fn_n_FixedStrMapKeyLength(pText, nLen);
    return true;
}

template <class VALUE, class ARG_VALUE = VALUE&>
class kfixed_stringmap {
public:
    struct CAssoc {
        CAssoc* pNext;
        unsigned int nHashValue;
        const CFixedStrMapKeyString key;  // text right behind the node, in its item
        VALUE value;
    };

    kfixed_stringmap() = default;
    kfixed_stringmap(const kfixed_stringmap& o) { *this = o; }
    ~kfixed_stringmap() { RemoveAll(); }

    // Empties this map, takes over o's bucket count and inserts o's entries
    // in o's iteration order.
    kfixed_stringmap& operator=(const kfixed_stringmap& o) {
        if (this == &o) return *this;
        RemoveAll();
        m_b.SetTableSize(o.m_b.m_nHashTableSize);
        for (CAssoc* p = o.mfn_p_GetFirstAssoc(); p; p = o.mfn_p_GetNextAssoc(p)) GetAssoc(p->key)->value = p->value;
        return *this;
    }

    // Exchanges the entries and bucket counts of the two maps (no entry is
    // copied or moved in memory).
    void mfn_v_Swap(kfixed_stringmap& o) { std::swap(m_b, o.m_b); }

    // Find or insert (default value); a found node moves to its chain front.
    ARG_VALUE operator[](const char* pcszKey) { return GetAssoc(pcszKey)->value; }

    // Find or insert, returning the node.
    CAssoc* GetAssoc(const char* pcszKey) {
        if (!pcszKey) pcszKey = "";
        return GetAssoc(pcszKey, std::strlen(pcszKey));
    }
    // The same for a key of nLen bytes (no NUL among them, none needed
    // behind them) whose length the caller already knows; null counts as "".
    CAssoc* GetAssoc(const char* pText, size_t nLen) {
        if (!pText) {
            pText = "";
            nLen = 0;
        }
        fn_b_CutFixedStrMapKey(pText, nLen);
        return mfn_p_GetAssocHashed(pText, nLen, fn_dw_HashFixedStrMapText(pText, nLen));
    }
    // The same for a key whose hash (fn_dw_HashFixedStrMapText) the caller
    // already has, as a node of another arena map does (nHashValue): no
    // second pass over the text. pText must not be null.
    CAssoc* mfn_p_GetAssocHashed(const char* pText, size_t nLen, unsigned int h) {
        if (fn_b_CutFixedStrMapKey(pText, nLen)) h = fn_dw_HashFixedStrMapText(pText, nLen);
        if (!m_b.m_pHashTable) {
            m_b.InitHashTable();
        } else {
            if (CAssoc* p = Find(pText, nLen, h)) return p;
            if (m_b.m_nCount > m_b.m_nHashTableSize) mfn_v_AutoAdjustHashSize();
        }
        CAssoc* p = NewAssoc(pText, nLen, h);
        m_b.LinkFront(p, h);
        return p;
    }

    // Inserts a key the caller knows the map does not hold, with its hash
    // (fn_dw_HashFixedStrMapText): the same as mfn_p_GetAssocHashed for such
    // a key, without walking the chain first. pText must not be null. A key
    // longer than the map holds may be there cut: it is looked up first.
    CAssoc* mfn_p_InsertAbsentHashed(const char* pText, size_t nLen, unsigned int h) {
        if (nLen > kFixedStrMapMaxKeyLength) return mfn_p_GetAssocHashed(pText, nLen, h);
        if (!m_b.m_pHashTable)
            m_b.InitHashTable();
        else if (m_b.m_nCount > m_b.m_nHashTableSize)
            mfn_v_AutoAdjustHashSize();
        CAssoc* p = NewAssoc(pText, nLen, h);
        m_b.LinkFront(p, h);
        return p;
    }

    // A caller's note of the node a lookup returned and the bucket it
    // headed then, for keys that are mostly the same call after call.
    struct CNote {
        CAssoc* pNode = nullptr;
        unsigned int nBucket = 0;
    };
    // Find or insert as GetAssoc, trying the noted node first: it is taken
    // when it heads its noted bucket in this map's table now (so it is a
    // live node of this map that a lookup would find first and leave in
    // place) and its key is pcszKey. The noted node is never read otherwise,
    // so a note may outlive its node or come from another map. Result and
    // chain order are those of GetAssoc; the note is updated.
    CAssoc* mfn_p_GetAssocNoted(const char* pcszKey, CNote& note) {
        if (!pcszKey) pcszKey = "";
        CAssoc* const* pTable = m_b.m_pHashTable;
        CAssoc* p = note.pNode;
        if (p && pTable && note.nBucket < m_b.m_nHashTableSize && pTable[note.nBucket] == p) {
            const size_t n = static_cast<size_t>(p->key.mfn_n_GetLength());
            if (std::strncmp(p->key.c_str(), pcszKey, n) == 0 && pcszKey[n] == '\0') return p;
        }
        p = GetAssoc(pcszKey, std::strlen(pcszKey));
        note.pNode = p;
        note.nBucket = m_b.Bucket(p->nHashValue);
        return p;
    }

    // The same for the key of another map's node or a stored key.
    CAssoc* GetAssoc(const CFixedStrMapKeyString& key) { return GetAssoc(key.c_str(), key.mfn_n_GetLength()); }
    // Find or insert the key of another arena map's node (of any value
    // type) exactly as operator[](o.key.c_str()) does, the text up to its
    // first NUL; the node's stored hash serves when that is the whole key.
    template <class ASSOC>
    CAssoc* mfn_p_GetAssocLike(const ASSOC& o) {
        const char* pText = o.key.c_str();
        const size_t nLen = std::strlen(pText);
        if (nLen != o.key.mfn_n_GetLength()) return GetAssoc(pText, nLen);
        return mfn_p_GetAssocHashed(pText, nLen, o.nHashValue);
    }

    // Hints to the processor that a lookup of hash h follows: the bucket
    // (mfn_v_PrefetchBucket), or the first node of its chain once the bucket
    // is likely in cache (mfn_v_PrefetchChain). Neither changes the map.
    // The chain hint is forced inline: as a call of its own GCC finds it
    // free of side effects (a load and a prefetch) and drops the call.
    void mfn_v_PrefetchBucket(unsigned int h) const {
        if (m_b.m_pHashTable) __builtin_prefetch(&m_b.m_pHashTable[m_b.Bucket(h)]);
    }
    // The chain hint also asks for the node's key text, which sits behind
    // the value (lines away from the node's start when the value is large)
    // and is compared first.
    [[gnu::always_inline]] void mfn_v_PrefetchChain(unsigned int h) const {
        if (!m_b.m_pHashTable) return;
        if (const CAssoc* p = m_b.m_pHashTable[m_b.Bucket(h)]) {
            __builtin_prefetch(p);
            __builtin_prefetch(p + 1);
        }
    }
    // Hints that the whole of node p, value and the start of its key text,
    // is read soon: a walk over a large table asks for a node a few ahead
    // of the one it handles, as the nodes lie scattered in the arena.
    [[gnu::always_inline]] static void mfn_v_PrefetchNode(const CAssoc* p) {
        const char* pc = reinterpret_cast<const char*>(p);
        for (size_t o = 0; o <= sizeof(CAssoc); o += 64) __builtin_prefetch(pc + o);
    }

    // Find without inserting: the node or null. A found node moves to the
    // front of its chain. Allocates nothing.
    CAssoc* mfn_p_Lookup(const char* pcszKey) {
        if (!m_b.m_pHashTable) return nullptr;
        if (!pcszKey) pcszKey = "";
        return mfn_p_Lookup(pcszKey, std::strlen(pcszKey));
    }
    CAssoc* mfn_p_Lookup(const char* pText, size_t nLen) {
        if (!m_b.m_pHashTable) return nullptr;
        if (!pText) {
            pText = "";
            nLen = 0;
        }
        fn_b_CutFixedStrMapKey(pText, nLen);
        return Find(pText, nLen, fn_dw_HashFixedStrMapText(pText, nLen));
    }
    CAssoc* mfn_p_Lookup(const CFixedStrMapKeyString& key) { return mfn_p_Lookup(key.c_str(), key.mfn_n_GetLength()); }
    bool Lookup(const char* pcszKey, VALUE*& pValue) {
        CAssoc* p = mfn_p_Lookup(pcszKey);
        pValue = p ? &p->value : nullptr;
        return p != nullptr;
    }

    // Find without inserting and without moving the node (the map is not
    // changed): the node or null. For readers sharing a map across threads.
    const CAssoc* mfn_p_FindInPlace(const char* pcszKey) const {
        if (!m_b.m_pHashTable) return nullptr;
        if (!pcszKey) pcszKey = "";
        size_t nLen = std::strlen(pcszKey);
        fn_b_CutFixedStrMapKey(pcszKey, nLen);
        const unsigned int h = fn_dw_HashFixedStrMapText(pcszKey, nLen);
        return m_b.FindInPlace(h, [=](const CAssoc& a) {
            return a.nHashValue == h && a.key.mfn_n_GetLength() == nLen &&
                   std::memcmp(a.key.mfn_pcsz_GetText(), pcszKey, nLen) == 0;
        });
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
    // The walk of mfn_p_GetNextAssoc, keeping the bucket it is in: a chain's
    // end then leads to the next bucket without the node's hash (see
    // FirstFromAt). A table grown under the walk is found by its address and
    // size, and the walk goes on from the node's hash as before.
    class iterator {
    public:
        iterator(const kfixed_stringmap* pMap, CAssoc* p, unsigned int nBucket)
            : m_pMap(pMap), m_p(p), m_nBucket(nBucket), m_pTable(pMap->m_b.m_pHashTable),
              m_nTableSize(pMap->m_b.m_nHashTableSize) {}
        CAssoc& operator*() const { return *m_p; }
        CAssoc* operator->() const { return m_p; }
        iterator& operator++() {
            if (m_p->pNext) {
                m_p = m_p->pNext;
                return *this;
            }
            const auto& b = m_pMap->m_b;
            if (b.m_pHashTable != m_pTable || b.m_nHashTableSize != m_nTableSize) {
                m_pTable = b.m_pHashTable;
                m_nTableSize = b.m_nHashTableSize;
                m_nBucket = b.Bucket(HashOf(*m_p));
            }
            m_p = b.FirstFromAt(m_nBucket + 1, m_nBucket);
            return *this;
        }
        bool operator==(const iterator& o) const { return m_p == o.m_p; }
        bool operator!=(const iterator& o) const { return m_p != o.m_p; }

    private:
        const kfixed_stringmap* m_pMap;
        CAssoc* m_p;
        unsigned int m_nBucket;  // of m_p
        CAssoc* const* m_pTable;  // the table m_nBucket is of
        unsigned int m_nTableSize;
    };
    iterator begin() const {
        unsigned int nBucket = 0;
        CAssoc* p = m_b.FirstFromAt(0, nBucket);
        return iterator(this, p, nBucket);
    }
    iterator end() const { return iterator(this, nullptr, 0); }

    // Destroys every entry and returns all memory to the arena; the bucket
    // count stays.
    void RemoveAll() {
        m_b.RemoveAll([](CAssoc& a) {
            a.value.VALUE::~VALUE();  // the stored type itself, no virtual call
            g_FixedStrMapAllocator.free(&a);  // the key owns nothing: its text is in this item
        });
    }

    // Grows the table one step along the ladder and redistributes the nodes
    // by their stored hashes.
    void mfn_v_AutoAdjustHashSize() { m_b.Grow(HashOf); }

private:
    static unsigned int HashOf(const CAssoc& a) { return a.nHashValue; }

    CAssoc* Find(const char* pText, size_t nLen, unsigned int h) {
        return m_b.Find(h, [=](const CAssoc& a) {
            return a.nHashValue == h && a.key.mfn_n_GetLength() == nLen &&
                   std::memcmp(a.key.mfn_pcsz_GetText(), pText, nLen) == 0;
        });
    }

    // A new node in an arena item of its own with the key text behind it and
    // a default value; count grows by one.
    CAssoc* NewAssoc(const char* pText, size_t nLen, unsigned int h) {
        static_assert(alignof(CAssoc) <= 8, "arena items are at most 8-byte aligned");
        // Beyond this an item's size would not fit the arena's size word.
        if (nLen > 0x7FFFFFF0u - sizeof(CAssoc)) throw std::bad_alloc();
        void* pItem = g_FixedStrMapAllocator.mfn_p_MallocAligned(static_cast<unsigned int>(sizeof(CAssoc) + nLen + 1));
        auto* p = static_cast<CAssoc*>(pItem);
        char* pKeyText = reinterpret_cast<char*>(p + 1);
        std::memcpy(pKeyText, pText, nLen);
        pKeyText[nLen] = '\0';
        p->nHashValue = h;
        ::new (const_cast<CFixedStrMapKeyString*>(&p->key))
            CFixedStrMapKeyString(CFixedStrMapKeyString::CNodeText{}, pKeyText, nLen);
        try {
            ::new (static_cast<void*>(&p->value)) VALUE();
        } catch (...) {
            g_FixedStrMapAllocator.free(pItem);
            throw;
        }
        ++m_b.m_nCount;
        return p;
    }

    CMapBuckets<CAssoc, unsigned int> m_b;
};
