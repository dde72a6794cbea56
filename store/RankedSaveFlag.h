// Ranking of a keyed table's records by one report measure, and the marking
// of the first n of that ranking with the save flag (kStatFlagSave), which the
// day-file writer needs to store a record.
//
// Comparators are empty functors: cmp(a, b) is true when record a ranks
// before record b. Every one is a strict weak order with no second key, so
// records with equal measures rank level and end in no particular order.
// The base functors take CWebBaseStatData pointers (any record converts); the
// visitor and file functors are templates over the record type and read the
// visitor fields (m_tmLastAccess, m_i64StayLength, m_bSpider) or the file
// fields (m_dwEntries, m_dwExits, m_dwBounces, m_i64StayLength,
// m_i64TimeTaken, m_dwSearched, m_dwFileFlags) by name.
//
// The listing templates hold pointers into the map's entries, never copies:
// they stay valid while the map is not changed, and nothing here inserts or
// removes entries. A record that ranks level with a default-constructed
// record of its type (for example hits 0 under the hits ranking) is never
// listed and so never flagged. Flags are only ever added: several calls on one
// table flag the union of their top lists.
//
// Nothing here logs, reads options or throws of its own; an allocation
// failure of the pointer vector propagates as std::bad_alloc before any flag
// of that call is set.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "base/FixedStringMap.h"
#include "base/KVector.h"
#include "stats/BaseStatData.h"

// ---- Base measures (every record).

struct CDescendingWebBaseStatDataSortByHits {
    bool operator()(const CWebBaseStatData* a, const CWebBaseStatData* b) const { return a->m_i64Hits > b->m_i64Hits; }
};
struct CDescendingWebBaseStatDataSortByVisits {
    bool operator()(const CWebBaseStatData* a, const CWebBaseStatData* b) const {
        return a->m_i64Visits > b->m_i64Visits;
    }
};
struct CDescendingWebBaseStatDataSortByBandwidth {
    bool operator()(const CWebBaseStatData* a, const CWebBaseStatData* b) const {
        return a->m_i64Bandwidth > b->m_i64Bandwidth;
    }
};
struct CDescendingWebBaseStatDataSortByPageView {
    bool operator()(const CWebBaseStatData* a, const CWebBaseStatData* b) const {
        return a->m_i64PageViews > b->m_i64PageViews;
    }
};
// Fewest hits first.
struct CAscendingWebBaseStatDataSortByHits {
    bool operator()(const CWebBaseStatData* a, const CWebBaseStatData* b) const { return a->m_i64Hits < b->m_i64Hits; }
};

// ---- Visitor measures.

// Stay per visit, as the truncated integer quotient; records without visits
// rank after every record with visits (and are never listed).
struct CDescendingClientHostStatDataSortByStayLenPerVisits {
    template <class T>
    bool operator()(const T* a, const T* b) const {
        if (a->m_i64Visits <= 0) return false;
        if (b->m_i64Visits <= 0) return true;
        return a->m_i64StayLength / a->m_i64Visits > b->m_i64StayLength / b->m_i64Visits;
    }
};
struct CDescendingClientHostStatDataSortByStayTimeLength {
    template <class T>
    bool operator()(const T* a, const T* b) const {
        return a->m_i64StayLength > b->m_i64StayLength;
    }
};
// Spiders first whatever their hits; each group by hits.
struct CDescendingClientHostStatDataSortBySpiderHits {
    template <class T>
    bool operator()(const T* a, const T* b) const {
        if (a->m_bSpider != b->m_bSpider) return a->m_bSpider;
        return a->m_i64Hits > b->m_i64Hits;
    }
};
// Latest last access first; records without a last access are not listed.
struct CDescendingClientHostStatDataSortByLastVisitTime {
    template <class T>
    bool operator()(const T* a, const T* b) const {
        return a->m_tmLastAccess > b->m_tmLastAccess;
    }
};

// ---- File measures.

struct CDescendingFileStatDataSortBySearched {
    template <class T>
    bool operator()(const T* a, const T* b) const {
        return a->m_dwSearched > b->m_dwSearched;
    }
};
struct CDescendingFileStatDataSortByStayLen {
    template <class T>
    bool operator()(const T* a, const T* b) const {
        return a->m_i64StayLength > b->m_i64StayLength;
    }
};
// Files never requested by a spider (bit 0 of m_dwFileFlags clear) first;
// each group by hits.
struct CDescendingFileStatDataSortBySpiderAccessed {
    template <class T>
    bool operator()(const T* a, const T* b) const {
        const bool bSpiderA = (a->m_dwFileFlags & 1u) != 0;
        const bool bSpiderB = (b->m_dwFileFlags & 1u) != 0;
        if (bSpiderA != bSpiderB) return !bSpiderA;
        return a->m_i64Hits > b->m_i64Hits;
    }
};
struct CDescendingFileStatDataSortByBounce {
    template <class T>
    bool operator()(const T* a, const T* b) const {
        return a->m_dwBounces > b->m_dwBounces;
    }
};
// Bounces per entry in double precision; 0 for a file without entries, so
// such a file is never listed.
struct CDescendingFileStatDataSortByBounceRate {
    template <class T>
    static double Rate(const T* p) {
        return p->m_dwEntries == 0 ? 0.0 : static_cast<double>(p->m_dwBounces) / static_cast<double>(p->m_dwEntries);
    }
    template <class T>
    bool operator()(const T* a, const T* b) const {
        return Rate(a) > Rate(b);
    }
};
struct CDescendingFileStatDataSortByTimeTaken {
    template <class T>
    bool operator()(const T* a, const T* b) const {
        return a->m_i64TimeTaken > b->m_i64TimeTaken;
    }
};
struct CDescendingFileStatDataSortByExit {
    template <class T>
    bool operator()(const T* a, const T* b) const {
        return a->m_dwExits > b->m_dwExits;
    }
};
struct CDescendingFileStatDataSortByEntry {
    template <class T>
    bool operator()(const T* a, const T* b) const {
        return a->m_dwEntries > b->m_dwEntries;
    }
};

namespace kvsa_detail {

// The measure a comparator ranks by, read once per record, for the keyed
// cuts below: Of(p) gives a value such that cmp(a, b) exactly when Of(a) >
// Of(b). Ranking (measure, record) pairs instead of record pointers reads
// each scattered record once, not at every compare. Comparators without one
// rank their pointers.
template <class Cmp>
struct CRankKey {
    static constexpr bool kKnown = false;
};
template <auto Field>
struct CRankKeyOfField {
    static constexpr bool kKnown = true;
    template <class T>
    static int64_t Of(const T* p) {
        return static_cast<int64_t>(p->*Field);
    }
};
template <>
struct CRankKey<CDescendingWebBaseStatDataSortByHits> : CRankKeyOfField<&CWebBaseStatData::m_i64Hits> {};
template <>
struct CRankKey<CDescendingWebBaseStatDataSortByVisits> : CRankKeyOfField<&CWebBaseStatData::m_i64Visits> {};
template <>
struct CRankKey<CDescendingWebBaseStatDataSortByBandwidth> : CRankKeyOfField<&CWebBaseStatData::m_i64Bandwidth> {};
template <>
struct CRankKey<CDescendingWebBaseStatDataSortByPageView> : CRankKeyOfField<&CWebBaseStatData::m_i64PageViews> {};
// Fewest first: ~h orders as -h does, without overflow.
template <>
struct CRankKey<CAscendingWebBaseStatDataSortByHits> {
    static constexpr bool kKnown = true;
    static int64_t Of(const CWebBaseStatData* p) { return ~p->m_i64Hits; }
};
// The file measures, by name (the record type is the caller's).
#define KVSA_FILE_RANK_KEY(CMP, FIELD)                      \
    template <>                                             \
    struct CRankKey<CMP> {                                  \
        static constexpr bool kKnown = true;                \
        template <class T>                                  \
        static int64_t Of(const T* p) {                     \
            return static_cast<int64_t>(p->FIELD);          \
        }                                                   \
    };
KVSA_FILE_RANK_KEY(CDescendingFileStatDataSortBySearched, m_dwSearched)
KVSA_FILE_RANK_KEY(CDescendingFileStatDataSortByStayLen, m_i64StayLength)
KVSA_FILE_RANK_KEY(CDescendingFileStatDataSortByBounce, m_dwBounces)
KVSA_FILE_RANK_KEY(CDescendingFileStatDataSortByTimeTaken, m_i64TimeTaken)
KVSA_FILE_RANK_KEY(CDescendingFileStatDataSortByExit, m_dwExits)
KVSA_FILE_RANK_KEY(CDescendingFileStatDataSortByEntry, m_dwEntries)
#undef KVSA_FILE_RANK_KEY
// Not requested by a spider first, then hits.
template <>
struct CRankKey<CDescendingFileStatDataSortBySpiderAccessed> {
    static constexpr bool kKnown = true;
    struct SKey {
        bool bNoSpider;
        int64_t i64Hits;
        bool operator>(const SKey& o) const {
            return bNoSpider != o.bNoSpider ? bNoSpider : i64Hits > o.i64Hits;
        }
        bool operator==(const SKey& o) const = default;
    };
    template <class T>
    static SKey Of(const T* p) {
        return {(p->m_dwFileFlags & 1u) == 0, p->m_i64Hits};
    }
};
template <>
struct CRankKey<CDescendingFileStatDataSortByBounceRate> {
    static constexpr bool kKnown = true;
    template <class T>
    static double Of(const T* p) {
        return CDescendingFileStatDataSortByBounceRate::Rate(p);
    }
};

// Appends to vec (emptied first, room reserved for every entry) each record
// of map that passes accept and does not rank level with a default record.
template <class T, class ARG, class Cmp, class Accept>
void ListRankedRecords(kfixed_stringmap<T, ARG>& map, kvector<T*>& vec, Cmp cmp, Accept accept) {
    const T empty{};
    vec.clear();
    vec.reserve(map.GetCount());
    for (auto* p = map.mfn_p_GetFirstAssoc(); p; p = map.mfn_p_GetNextAssoc(p)) {
        T* pRec = &p->value;
        if (!accept(*pRec)) continue;
        if (cmp(pRec, &empty) != cmp(&empty, pRec)) vec.push_back(pRec);
    }
}

// Without a key: the records of a tie at the cut are taken in any order.
struct CNoRecordKey {
    template <class T>
    const char* operator()(const T*) const {
        return nullptr;
    }
};

// Flags the first nCount records of a ranking of vec. Only the top set is
// needed, so the list is partitioned around the cut (linear time) instead of
// being sorted whole. With keyOf giving each record's key, the records level
// with the last one taken are taken by key (smallest first), so that the set
// does not depend on the order the table is walked in: a day read back from
// its file, or made of pieces, keeps what one walk of the whole day keeps.
// A record with the measure its ranking reads (CRankKey<Cmp>::Of).
template <class T, class Cmp>
struct SMeasured {
    using M = decltype(CRankKey<Cmp>::Of(static_cast<const T*>(nullptr)));
    M m;
    T* p;
    // The measure of a default record: a record with it ranks level with
    // one and is never listed.
    static M Empty() {
        const T empty{};
        return CRankKey<Cmp>::Of(&empty);
    }
};

// FlagTopRecords over items, records that do not rank level with a default
// one, for a comparator with a measure (CRankKey) and a key for the tie:
// the ranking moves (measure, record) pairs and reads no record but the
// keys of a tie at the cut. The records flagged are those FlagTopRecords
// flags: the tie at the cut, the only choice a keyed cut leaves open, is
// taken by key as there.
template <class T, class Cmp, class KeyOf>
void FlagTopMeasured(std::vector<SMeasured<T, Cmp>>& items, uint64_t nCount, KeyOf keyOf) {
    using SItem = SMeasured<T, Cmp>;
    if (nCount == 0 || items.empty()) return;
    auto before = [](const SItem& a, const SItem& b) { return a.m > b.m; };
    if (nCount < items.size()) {
        const auto itCut = items.begin() + static_cast<std::ptrdiff_t>(nCount);
        std::nth_element(items.begin(), itCut, items.end(), before);
        const SItem last = *std::max_element(items.begin(), itCut, before);
        if (!(last.m > itCut->m) && keyOf(last.p) != nullptr) {
            const auto itLevel =
                std::partition(items.begin(), items.end(), [&](const SItem& x) { return x.m > last.m; });
            const auto itEnd = std::partition(itLevel, items.end(), [&](const SItem& x) { return x.m == last.m; });
            std::sort(itLevel, itEnd,
                      [&](const SItem& a, const SItem& b) { return std::strcmp(keyOf(a.p), keyOf(b.p)) < 0; });
        }
        items.resize(nCount);
    }
    for (const SItem& x : items) x.p->mfn_v_AddFlags(kStatFlagSave);
}

template <class T, class Cmp, class KeyOf = CNoRecordKey>
void FlagTopRecords(kvector<T*>& vec, Cmp cmp, uint64_t nCount, KeyOf keyOf = KeyOf()) {
    if (nCount == 0 || vec.empty()) return;
    if (nCount < vec.size()) {
        const auto itCut = vec.begin() + static_cast<std::ptrdiff_t>(nCount);
        std::nth_element(vec.begin(), itCut, vec.end(), cmp);
        const T* pLast = *std::max_element(vec.begin(), itCut, cmp);
        const bool bTieAtCut = !cmp(pLast, *itCut) && keyOf(pLast) != nullptr;
        if (bTieAtCut) {
            auto level = [&](const T* p) { return !cmp(p, pLast) && !cmp(pLast, p); };
            // The records ahead of the tie stay in front; the level ones
            // follow in key order.
            const auto itLevel = std::partition(vec.begin(), vec.end(), [&](const T* p) { return cmp(p, pLast); });
            const auto itEnd = std::partition(itLevel, vec.end(), level);
            std::sort(itLevel, itEnd, [&](const T* a, const T* b) { return std::strcmp(keyOf(a), keyOf(b)) < 0; });
        }
        vec.erase(vec.begin() + static_cast<std::ptrdiff_t>(nCount), vec.end());
    }
    for (T* pRec : vec) pRec->mfn_v_AddFlags(kStatFlagSave);
}

}  // namespace kvsa_detail

// The key of a record held in a map of its type (the node holds the key
// beside the value; every node of the type has the same layout). Made from
// any map of the type; an empty one gives no keys.
template <class T, class ARG>
class CRecordKeyOf {
public:
    explicit CRecordKeyOf(const kfixed_stringmap<T, ARG>& map) {
        if (const auto* p = map.mfn_p_GetFirstAssoc()) {
            m_nValueOffset = reinterpret_cast<const char*>(&p->value) - reinterpret_cast<const char*>(p);
            m_bKnown = true;
        }
    }
    const char* operator()(const T* pRec) const {
        if (!m_bKnown) return nullptr;
        using CAssoc = typename kfixed_stringmap<T, ARG>::CAssoc;
        return reinterpret_cast<const CAssoc*>(reinterpret_cast<const char*>(pRec) - m_nValueOffset)->key.c_str();
    }

private:
    std::ptrdiff_t m_nValueOffset = 0;
    bool m_bKnown = false;
};

namespace kvsa_detail {

}  // namespace kvsa_detail

// Replaces vec with pointers to the records of map that do not rank level
// with a default record, sorted by cmp (unstable: level records in any order).
template <class T, class ARG, class Cmp>
void fn_v_SortWebBaseDataMapIdxArray(kfixed_stringmap<T, ARG>& map, kvector<T*>& vec, Cmp cmp) {
    kvsa_detail::ListRankedRecords(map, vec, cmp, [](const T&) { return true; });
    if (!vec.empty()) std::sort(vec.begin(), vec.end(), cmp);
}

// Sets the save flag on the first nCount records of the ranking above (all
// of them when nCount is at least their number). An empty map allocates and
// changes nothing.
template <class T, class ARG, class Cmp>
void fn_v_SetWebBaseDataMapSaveFlags(kfixed_stringmap<T, ARG>& map, Cmp cmp, uint64_t nCount) {
    if (map.GetCount() == 0) return;
    if constexpr (kvsa_detail::CRankKey<Cmp>::kKnown) {
        using SItem = kvsa_detail::SMeasured<T, Cmp>;
        const auto mEmpty = SItem::Empty();
        std::vector<SItem> items;
        items.reserve(map.GetCount());
        for (auto* p = map.mfn_p_GetFirstAssoc(); p; p = map.mfn_p_GetNextAssoc(p)) {
            const auto m = kvsa_detail::CRankKey<Cmp>::Of(&p->value);
            if (!(m == mEmpty)) items.push_back({m, &p->value});
        }
        kvsa_detail::FlagTopMeasured(items, nCount, CRecordKeyOf<T, ARG>(map));
        return;
    }
    kvector<T*> vec;
    kvsa_detail::ListRankedRecords(map, vec, cmp, [](const T&) { return true; });
    kvsa_detail::FlagTopRecords(vec, cmp, nCount, CRecordKeyOf<T, ARG>(map));
}

// The file table's listing: as fn_v_SortWebBaseDataMapIdxArray over the
// records whose m_pAliasOf is null and, unless iFileType is -2 (every type,
// unknown types included), whose m_iFileType equals iFileType.
template <class T, class ARG, class Cmp>
void fn_v_SortWebFileStatDataMapWithFileTypeIdxArray(kfixed_stringmap<T, ARG>& map, int iFileType, kvector<T*>& vec,
                                                     Cmp cmp) {
    kvsa_detail::ListRankedRecords(map, vec, cmp, [iFileType](const T& r) {
        return r.m_pAliasOf == nullptr && (iFileType == -2 || r.m_iFileType == iFileType);
    });
    if (!vec.empty()) std::sort(vec.begin(), vec.end(), cmp);
}

// As the flagging templates over a listing gathered beforehand: cand holds
// the records the listing's filter accepts, in the map's walk order; those
// that do not rank level with a default record are ranked and cut exactly as
// the map forms would, so one walk of a table can serve many rankings.
// scratch is working room (its content is replaced).
// keyOf, when given, breaks a tie at the cut by key (see FlagTopRecords).
template <class T, class Cmp, class KeyOf = kvsa_detail::CNoRecordKey>
void fn_v_SetCandidateSaveFlags(const kvector<T*>& cand, Cmp cmp, uint64_t nCount, kvector<T*>& scratch,
                                KeyOf keyOf = KeyOf()) {
    if (cand.empty()) return;
    // The records lie scattered in the arena: the one a few places on is
    // asked for while this one is read.
    constexpr size_t kAhead = 8;
    if constexpr (kvsa_detail::CRankKey<Cmp>::kKnown && !std::is_same_v<KeyOf, kvsa_detail::CNoRecordKey>) {
        using SItem = kvsa_detail::SMeasured<T, Cmp>;
        const auto mEmpty = SItem::Empty();
        std::vector<SItem> items;
        items.reserve(cand.size());
        for (size_t i = 0; i < cand.size(); ++i) {
            if (i + kAhead < cand.size()) __builtin_prefetch(cand[i + kAhead]);
            const auto m = kvsa_detail::CRankKey<Cmp>::Of(cand[i]);
            if (!(m == mEmpty)) items.push_back({m, cand[i]});
        }
        kvsa_detail::FlagTopMeasured(items, nCount, keyOf);
        return;
    }
    const T empty{};
    scratch.clear();
    for (size_t i = 0; i < cand.size(); ++i) {
        if (i + kAhead < cand.size()) __builtin_prefetch(cand[i + kAhead]);
        T* pRec = cand[i];
        if (cmp(pRec, &empty) != cmp(&empty, pRec)) scratch.push_back(pRec);
    }
    kvsa_detail::FlagTopRecords(scratch, cmp, nCount, keyOf);
}

// The cuts the reports over one table ask for: per ranking (a sort field
// and direction) the most records any of those reports keeps. Under a keyed
// cut (the tie at the cut broken by key, see FlagTopRecords) the first n of
// a ranking are among its first m for every m >= n, so one cut per ranking,
// at the largest count, flags exactly the union of every report's cut.
class CRankingCuts {
public:
    struct SCut {
        int iField;
        bool bAscending;
        uint64_t n;
    };
    // Notes a report's cut: a new ranking, or a larger count for one noted.
    void mfn_v_Add(int iField, bool bAscending, uint64_t n) {
        for (SCut& c : m_vecCuts)
            if (c.iField == iField && c.bAscending == bAscending) {
                c.n = std::max(c.n, n);
                return;
            }
        m_vecCuts.push_back({iField, bAscending, n});
    }
    // The rankings in the order they were first noted.
    const kvector<SCut>& mfn_x_GetCuts() const { return m_vecCuts; }

private:
    kvector<SCut> m_vecCuts;
};

// Runs every cut of cuts over map with one walk of the table: rank(cut, flag)
// calls flag(cmp) with the comparator of the cut's ranking (or nothing for a
// ranking it does not know), and the first cut.n records of map under cmp
// are flagged as fn_v_SetWebBaseDataMapSaveFlags flags them.
template <class T, class ARG, class Rank>
void fn_v_SetWebBaseDataMapCutSaveFlags(kfixed_stringmap<T, ARG>& map, const CRankingCuts& cuts, Rank rank) {
    if (map.GetCount() == 0 || cuts.mfn_x_GetCuts().empty()) return;
    const auto& vecCuts = cuts.mfn_x_GetCuts();
    if (vecCuts.size() == 1) {
        // One ranking: the listing's own walk is the only one.
        const CRankingCuts::SCut& cut = vecCuts.front();
        rank(cut, [&](auto cmp) { fn_v_SetWebBaseDataMapSaveFlags(map, cmp, cut.n); });
        return;
    }
    kvector<T*> all;
    all.reserve(map.GetCount());
    for (auto* p = map.mfn_p_GetFirstAssoc(); p; p = map.mfn_p_GetNextAssoc(p)) all.push_back(&p->value);
    const CRecordKeyOf<T, ARG> keyOf(map);
    kvector<T*> scratch;
    for (const CRankingCuts::SCut& cut : vecCuts)
        rank(cut, [&](auto cmp) { fn_v_SetCandidateSaveFlags(all, cmp, cut.n, scratch, keyOf); });
}

// As fn_v_SetWebBaseDataMapSaveFlags over the file-type listing.
template <class T, class ARG, class Cmp>
void fn_v_SetWebFileStatDataMapWithFileTypeSaveFlags(kfixed_stringmap<T, ARG>& map, int iFileType, Cmp cmp,
                                                     uint64_t nCount) {
    if (map.GetCount() == 0) return;
    kvector<T*> vec;
    kvsa_detail::ListRankedRecords(map, vec, cmp, [iFileType](const T& r) {
        return r.m_pAliasOf == nullptr && (iFileType == -2 || r.m_iFileType == iFileType);
    });
    kvsa_detail::FlagTopRecords(vec, cmp, nCount, CRecordKeyOf<T, ARG>(map));
}
