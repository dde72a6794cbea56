// CWebBasePtrSortItem<A, B, C, D>: one item of a ranked array of statistics
// records. A sort moves these small items instead of the records: m_pData
// points at the compared record (a D, or the D part of a derived record) and
// the three payload members travel with it so that the caller can print the
// row afterwards (a position in a vector, or the map nodes that name the
// entry). It owns nothing; an item stays valid while the table that holds the
// record and the payload nodes is not changed.
//
// The descending comparators below order items by one measure of the record
// behind m_pData, larger first. Each is a strict weak order with no second
// key: items with equal measures are equivalent and end in no defined order
// after an (unstable) sort. The payload is never compared.
//
// The four base comparators are class templates over the item's parameters
// (CDescendingSorWebBasePtrSortItemByHits<int, int, int, CWebBaseStatData>).
// Written without arguments (all void) they accept an item of any parameters,
// like std::less<>.
#pragma once

#include "stats/BaseStatData.h"
#include "stats/RegionStatData.h"

template <class A, class B, class C, class D>
struct CWebBasePtrSortItem {
    D* m_pData = nullptr;
    A m_Payload1{};
    B m_Payload2{};
    C m_Payload3{};
};

namespace kvsa_detail {

// The common body of the sort-item comparators: Key(record) is the measure;
// Item is CWebBasePtrSortItem<A, B, C, D> when all four are given, else any
// item type (void parameters).
template <class Key, class A, class B, class C, class D>
struct CSortItemCmp {
    bool operator()(const CWebBasePtrSortItem<A, B, C, D>& a, const CWebBasePtrSortItem<A, B, C, D>& b) const {
        return Key()(*a.m_pData) > Key()(*b.m_pData);
    }
};
template <class Key>
struct CSortItemCmp<Key, void, void, void, void> {
    template <class Item>
    bool operator()(const Item& a, const Item& b) const {
        return Key()(*a.m_pData) > Key()(*b.m_pData);
    }
};

struct CHitsKey {
    int64_t operator()(const CWebBaseStatData& r) const { return r.m_i64Hits; }
};
struct CVisitsKey {
    int64_t operator()(const CWebBaseStatData& r) const { return r.m_i64Visits; }
};
struct CBandwidthKey {
    int64_t operator()(const CWebBaseStatData& r) const { return r.m_i64Bandwidth; }
};
struct CPageViewsKey {
    int64_t operator()(const CWebBaseStatData& r) const { return r.m_i64PageViews; }
};

}  // namespace kvsa_detail

template <class A = void, class B = void, class C = void, class D = void>
struct CDescendingSorWebBasePtrSortItemByHits : kvsa_detail::CSortItemCmp<kvsa_detail::CHitsKey, A, B, C, D> {};

// By the records' visits counter (the same counter the map-node visits
// ranking reads).
template <class A = void, class B = void, class C = void, class D = void>
struct CDescendingSorWebBasePtrSortItemByVisitors : kvsa_detail::CSortItemCmp<kvsa_detail::CVisitsKey, A, B, C, D> {};

template <class A = void, class B = void, class C = void, class D = void>
struct CDescendingSorWebBasePtrSortItemByBandwidth : kvsa_detail::CSortItemCmp<kvsa_detail::CBandwidthKey, A, B, C, D> {
};

template <class A = void, class B = void, class C = void, class D = void>
struct CDescendingSorWebBasePtrSortItemByPageview : kvsa_detail::CSortItemCmp<kvsa_detail::CPageViewsKey, A, B, C, D> {
};

// The item of the position-indexed vector rankings: the element, its position.
using CWebBaseVectorSortItem = CWebBasePtrSortItem<int, int, int, CWebBaseStatData>;
using CAdvertSortItem = CWebBasePtrSortItem<int, int, int, CAdvertisingStatData>;

// Advertisements by their number of views (hits of the views record).
struct CDescendingSorAdvertDataByViews {
    bool operator()(const CAdvertSortItem& a, const CAdvertSortItem& b) const {
        return a.m_pData->m_View.m_i64Hits > b.m_pData->m_View.m_i64Hits;
    }
};
// Advertisements by their number of clicks (hits of the clicks record).
struct CDescendingSorAdvertDataByClicks {
    bool operator()(const CAdvertSortItem& a, const CAdvertSortItem& b) const {
        return a.m_pData->m_Click.m_i64Hits > b.m_pData->m_Click.m_i64Hits;
    }
};
