// CDayAddressSet: the distinct client addresses of one day as a sorted set
// of 64-bit digests of their texts, stored at the end of the day file. A day
// that is analysed in pieces (runs that stop inside it, memory-guard
// flushes, a day that comes back after later days were written) counts each
// address once: its unique-visitor figure is the size of the union of the
// pieces' sets, whatever the trim left of the address table.
//
// A set is "known" when it holds every address of its day. A day read from a
// file written before the set existed, or added to such a day, has no known
// set; its figure then follows the older rule (the largest count of its
// pieces). Digests are FNV-1a over the address text; two addresses of one
// day sharing a digest (about one chance in 10^7 for a million addresses)
// would count once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/KVector.h"

class CKArchive;

// FNV-1a (64-bit) of nLen bytes of text: the digest an address is kept as.
uint64_t fn_u64_AddressDigest(const char* pText, size_t nLen);

class CDayAddressSet {
public:
    bool mfn_b_IsKnown() const { return m_bKnown; }
    // Distinct addresses held (0 when not known).
    size_t mfn_n_GetCount() const { return m_aDigests.size(); }
    const kvector<uint64_t>& mfn_r_Digests() const { return m_aDigests; }

    // Empty and not known: the state of a new day object.
    void mfn_v_Reset() {
        m_aDigests.clear();
        m_bKnown = false;
    }
    // The set of the keys of an address table (every entry, as a day's
    // address count takes them); known.
    template <class MAP>
    void mfn_v_SetFrom(const MAP& map) {
        kvector<uint64_t> a;
        a.reserve(map.GetCount());
        for (auto& e : map) a.push_back(fn_u64_AddressDigest(e.key.c_str(), e.key.mfn_n_GetLength()));
        mfn_v_SetDigests(std::move(a));
    }
    // The set of these digests, in any order and with repeats; known.
    void mfn_v_SetDigests(kvector<uint64_t> aDigests);
    // Adds o's addresses; the set stays known only when both were.
    void mfn_v_Unite(const CDayAddressSet& o);

    bool operator==(const CDayAddressSet& o) const { return m_bKnown == o.m_bKnown && m_aDigests == o.m_aDigests; }

private:
    kvector<uint64_t> m_aDigests;  // ascending, each once; empty when not known
    bool m_bKnown = false;

    friend CKArchive& operator>>(CKArchive& ar, CDayAddressSet& set);
};

// Stored form: signed 32-bit count n, -1 for a set not known, then n
// unsigned 64-bit digests in ascending order. Reading throws CKException on
// a count below -1 or beyond the file, and on digests out of order.
CKArchive& operator<<(CKArchive& ar, const CDayAddressSet& set);
CKArchive& operator>>(CKArchive& ar, CDayAddressSet& set);
