// The ranking of a top grid: the entries of a keyed table that carry
// something under one measure, the best nTop of them in order.
//
// An entry is ranked when its measure is not 0 (the entry rule of
// report/SortHelpers.h: not equivalent to an empty record under the measure
// comparator). The first min(nTop, count) entries are ordered by the measure,
// larger first, and entries with equal measures by key, byte order ascending,
// so the same data always gives the same page; the rest follow in no order.
// Cost: linear in the table plus nTop log nTop (nth_element, then a sort of
// the head), so a 50-row page over a million entries does not sort them all.
#pragma once

#include <cstddef>
#include <cstring>

#include "report/SortFieldTable.h"
#include "report/SortHelpers.h"

namespace kvsa_detail {

// cmp first, then the node keys in byte order.
template <class Cmp>
struct CTieByKey {
    Cmp cmp;
    template <class Node>
    bool operator()(const Node* a, const Node* b) const {
        if (cmp(a, b)) return true;
        if (cmp(b, a)) return false;
        return std::strcmp(a->key.c_str(), b->key.c_str()) < 0;
    }
};

}  // namespace kvsa_detail

// Replaces vec with the nodes of map's ranked entries; the first nTop are
// the best in order (ties by key). Node pointers stay valid while the table
// is not changed.
template <class T, class ARG, class Cmp>
void fn_v_RankTopMapNodes(kfixed_stringmap<T, ARG>& map, kvector<typename kfixed_stringmap<T, ARG>::CAssoc*>& vec,
                          size_t nTop, Cmp cmp) {
    // Order nothing while collecting: the tie-broken order below must not
    // decide the entry rule (a key differs from the empty record's key).
    kvsa_detail::RankMapNodes(map, vec, 0, cmp, [](const T&) { return true; });
    kvsa_detail::SortRankingPrefix(vec, nTop, kvsa_detail::CTieByKey<Cmp>{cmp});
}

// fn_v_RankTopMapNodes by the comparator the kind's Table
// (report/SortFieldTable.h) gives the sort field eSort, or its fallback.
// False, vec left as it was, when the kind ranks nothing by eSort.
template <class Table, class T, class ARG>
bool fn_b_RankTopMapNodesByField(kfixed_stringmap<T, ARG>& map,
                                 kvector<typename kfixed_stringmap<T, ARG>::CAssoc*>& vec, size_t nTop,
                                 ERptSortFieldType eSort) {
    return Table::mfn_b_Visit(Table::mfn_e_RankingField(eSort), [&](auto cmp) {
        fn_v_RankTopMapNodes(map, vec, nTop, kvsa_detail::CAssocRecordCmp<T, decltype(cmp)>());
    });
}
