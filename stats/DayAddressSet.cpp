/*
 * Keeps a day's addresses as strictly ascending 64-bit digests, so pieces of a day merge in one
 * linear pass and the size is the distinct count. Sorting on build and the order check on load
 * both establish the order the union relies on.
 */
#include "stats/DayAddressSet.h"

#include <algorithm>
#include <iterator>

#include "base/Fnv1a.h"
#include "base/KArchive.h"
#include "base/KException.h"

uint64_t fn_u64_AddressDigest(const char* pText, size_t nLen) { return fn_u64_Fnv1a64(pText, nLen); }

void CDayAddressSet::mfn_v_SetDigests(kvector<uint64_t> aDigests) {
    std::sort(aDigests.begin(), aDigests.end());
    aDigests.erase(std::unique(aDigests.begin(), aDigests.end()), aDigests.end());
    m_aDigests = std::move(aDigests);
    m_bKnown = true;
}

void CDayAddressSet::mfn_v_Unite(const CDayAddressSet& o) {
    // One piece without a full list makes the union incomplete, so the result drops its digests
    // too.
    if (!m_bKnown || !o.m_bKnown) {
        mfn_v_Reset();
        return;
    }
    if (o.m_aDigests.empty()) return;
    kvector<uint64_t> a;
    a.reserve(m_aDigests.size() + o.m_aDigests.size());
    std::set_union(m_aDigests.begin(), m_aDigests.end(), o.m_aDigests.begin(), o.m_aDigests.end(),
                   std::back_inserter(a));
    m_aDigests = std::move(a);
}

CKArchive& operator<<(CKArchive& ar, const CDayAddressSet& set) {
    if (!set.mfn_b_IsKnown()) return ar << -1;
    ar << static_cast<int>(set.mfn_n_GetCount());
    for (uint64_t d : set.mfn_r_Digests()) ar << static_cast<long>(d);
    return ar;
}

CKArchive& operator>>(CKArchive& ar, CDayAddressSet& set) {
    set.mfn_v_Reset();
    int n = 0;
    ar >> n;
    if (n == -1) return ar;
    if (n < 0) throw CKException("invalid count of the day's addresses");
    const long long nLeft = ar.mfn_i64_GetBytesLeft();
    // Widened before multiplying, so a huge n cannot overflow; n = 3 needs 24 bytes left. A
    // negative nLeft skips this test.
    if (nLeft >= 0 && static_cast<long long>(n) * 8 > nLeft) throw CKException("invalid count of the day's addresses");
    kvector<uint64_t>& a = set.m_aDigests;
    // Reserves at most 1,048,576 entries (8 MiB) up front; larger sets grow as digests are
    // actually read.
    a.reserve(static_cast<size_t>(std::min(n, 1 << 20)));
    for (int i = 0; i < n; ++i) {
        long l = 0;
        ar >> l;
        const uint64_t d = static_cast<uint64_t>(l);
        // Equality is refused too, as a repeat would inflate the count.
        if (!a.empty() && d <= a.back()) throw CKException("day's addresses out of order");
        a.push_back(d);
    }
    set.m_bKnown = true;
    return ar;
}
