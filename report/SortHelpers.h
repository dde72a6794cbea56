// Rankings of one statistics table for the report pages: the entries that
// carry something under the comparator's measure, in descending order of it.
//
// - fn_v_SortWebBaseAssocDataMapIdxArray: the nodes of a keyed table.
// - fn_v_SortWebFileStatAssocDataMapWithFileTypeIdxArray: the same over the
//   file table, restricted to one file-type group (-2: every file, whatever
//   its own group, unset included).
// - fn_v_SortWebBaseAssocDataVectorIdxArray: the positions of a vector's
//   elements.
// - fn_v_SortAdvertDataVectorIdxArray: the positions of every advertisement
//   (none dropped).
//
// Entry rule (all but the advertisement helper): an entry is ranked when it
// is not equivalent, under the comparator, to a default-constructed record of
// its type, i.e. exactly one of cmp(entry, empty) and cmp(empty, entry)
// holds. For the plain measures that means "measure not 0" (a negative value
// enters and ranks last); for the two-key and ratio rules see the
// comparators.
//
// The result vector is emptied first (capacity kept) and then holds node
// pointers or source positions, best first. Ties are in no defined order
// (unstable sort, no second key). Node pointers stay valid while the table
// is not changed. Nothing here changes the ranked table, logs or throws of
// its own; an allocation failure propagates as std::bad_alloc and leaves the
// result vector unusable.
//
// The ...TopIdxArray forms rank as the helpers above but order only the
// first nTop entries: the result holds the same entries (same count), its
// first min(nTop, count) are the ranking's best in order, the rest follow in
// no order. A report that shows n rows and totals the whole table needs no
// more, and a million-entry table costs linear time plus n log n.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "base/FixedStringMap.h"
#include "base/KVector.h"
#include "report/AssocSortComparators.h"
#include "report/WebBasePtrSortItem.h"
#include "stats/FileStatData.h"
#include "stats/RegionStatData.h"

namespace kvsa_detail {

// Orders the first nTop elements of vec by cmp (all of them when nTop is at
// least the size); the rest end in no order.
template <class V, class Cmp>
void SortRankingPrefix(V& vec, size_t nTop, Cmp cmp) {
    if (vec.size() < 2 || nTop == 0) return;
    if (nTop >= vec.size()) {
        std::sort(vec.begin(), vec.end(), cmp);
        return;
    }
    const auto itCut = vec.begin() + static_cast<std::ptrdiff_t>(nTop);
    std::nth_element(vec.begin(), itCut, vec.end(), cmp);
    std::sort(vec.begin(), itCut, cmp);
}

// Appends to vec (emptied, room for every entry) the node of each entry of
// map that passes accept and the entry rule, then orders its first nTop.
template <class T, class ARG, class Cmp, class Accept>
void RankMapNodes(kfixed_stringmap<T, ARG>& map, kvector<typename kfixed_stringmap<T, ARG>::CAssoc*>& vec, size_t nTop,
                  Cmp cmp, Accept accept) {
    using CAssoc = typename kfixed_stringmap<T, ARG>::CAssoc;
    CAssoc empty{};  // empty key, no chain, default record
    vec.clear();
    vec.reserve(map.GetCount());
    for (CAssoc* p = map.mfn_p_GetFirstAssoc(); p; p = map.mfn_p_GetNextAssoc(p)) {
        if (!accept(p->value)) continue;
        if (cmp(p, &empty) != cmp(&empty, p)) vec.push_back(p);
    }
    SortRankingPrefix(vec, nTop, cmp);
}

// The vector rankings: items of the elements (those passing the entry rule
// when bFilter), sorted, then their positions into vecIdx.
template <class D, class T, class Cmp>
void RankVectorPositions(kvector<T>& vecSrc, kvector<int>& vecIdx, Cmp cmp, bool bFilter) {
    using Item = CWebBasePtrSortItem<int, int, int, D>;
    vecIdx.clear();
    T empty{};
    Item emptyItem;
    emptyItem.m_pData = static_cast<D*>(&empty);
    kvector<Item> vecItems;
    vecItems.reserve(vecSrc.size());
    for (size_t i = 0; i < vecSrc.size(); ++i) {
        Item item;
        item.m_pData = static_cast<D*>(&vecSrc[i]);
        item.m_Payload1 = static_cast<int>(i);
        if (bFilter && cmp(item, emptyItem) == cmp(emptyItem, item)) continue;
        vecItems.push_back(item);
    }
    if (!vecItems.empty()) std::sort(vecItems.begin(), vecItems.end(), cmp);
    vecIdx.resize(vecItems.size());
    for (size_t k = 0; k < vecItems.size(); ++k) vecIdx[k] = vecItems[k].m_Payload1;
}

}  // namespace kvsa_detail

// Replaces vec with the nodes of map's ranked entries, best first.
template <class T, class ARG, class Cmp>
void fn_v_SortWebBaseAssocDataMapIdxArray(kfixed_stringmap<T, ARG>& map,
                                          kvector<typename kfixed_stringmap<T, ARG>::CAssoc*>& vec, Cmp cmp) {
    kvsa_detail::RankMapNodes(map, vec, SIZE_MAX, cmp, [](const T&) { return true; });
}

// As above with only the first nTop of the ranking ordered.
template <class T, class ARG, class Cmp>
void fn_v_SortWebBaseAssocDataMapTopIdxArray(kfixed_stringmap<T, ARG>& map,
                                             kvector<typename kfixed_stringmap<T, ARG>::CAssoc*>& vec, size_t nTop,
                                             Cmp cmp) {
    kvsa_detail::RankMapNodes(map, vec, nTop, cmp, [](const T&) { return true; });
}

// Replaces vec with the nodes of the ranked files of group iFileType (-2:
// every file), best first. The group test comes before the entry rule.
template <class T, class ARG, class Cmp>
void fn_v_SortWebFileStatAssocDataMapWithFileTypeIdxArray(kfixed_stringmap<T, ARG>& map, int iFileType,
                                                          kvector<typename kfixed_stringmap<T, ARG>::CAssoc*>& vec,
                                                          Cmp cmp) {
    kvsa_detail::RankMapNodes(map, vec, SIZE_MAX, cmp,
                              [iFileType](const T& r) { return iFileType == -2 || r.m_iFileType == iFileType; });
}

// As above with only the first nTop of the ranking ordered.
template <class T, class ARG, class Cmp>
void fn_v_SortWebFileStatAssocDataMapWithFileTypeTopIdxArray(kfixed_stringmap<T, ARG>& map, int iFileType,
                                                             kvector<typename kfixed_stringmap<T, ARG>::CAssoc*>& vec,
                                                             size_t nTop, Cmp cmp) {
    kvsa_detail::RankMapNodes(map, vec, nTop, cmp,
                              [iFileType](const T& r) { return iFileType == -2 || r.m_iFileType == iFileType; });
}

// Replaces vecIdx with the positions in vecSrc of the ranked elements, best
// first. Cmp compares CWebBasePtrSortItem<int, int, int, CWebBaseStatData>;
// T derives from CWebBaseStatData (file types, countries, search engines).
template <class T, class Cmp>
void fn_v_SortWebBaseAssocDataVectorIdxArray(kvector<T>& vecSrc, kvector<int>& vecIdx, Cmp cmp) {
    kvsa_detail::RankVectorPositions<CWebBaseStatData>(vecSrc, vecIdx, cmp, true);
}

// Replaces vecIdx with the position of every advertisement of vecSrc, best
// first by cmp (CDescendingSorAdvertDataByViews or ...ByClicks); one position
// per advertisement, also for those without views or clicks.
template <class Cmp>
void fn_v_SortAdvertDataVectorIdxArray(kvector<CAdvertisingStatData>& vecSrc, kvector<int>& vecIdx, Cmp cmp) {
    kvsa_detail::RankVectorPositions<CAdvertisingStatData>(vecSrc, vecIdx, cmp, false);
}
