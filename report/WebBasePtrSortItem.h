// CWebBasePtrSortItem: one item of a ranked array of statistics records: a
// pointer to the compared record and up to three payload members whose types
// are template arguments (typically the map entry the key is read from and
// two integers). It owns nothing; the pointers live as long as the table they
// point into is not changed.
//
// The descending comparators order items by one measure of their records,
// larger first, with no second key (equal measures rank level).
#pragma once

template <class T1, class T2, class T3, class TData>
struct CWebBasePtrSortItem {
    TData* m_pStatData = nullptr;
    T1* m_pParam1 = nullptr;
    T2 m_Param2{};
    T3 m_Param3{};
};

struct CDescendingSorWebBasePtrSortItemByHits {
    template <class Item>
    bool operator()(const Item& a, const Item& b) const {
        return a.m_pStatData->m_i64Hits > b.m_pStatData->m_i64Hits;
    }
};
struct CDescendingSorWebBasePtrSortItemByBandwidth {
    template <class Item>
    bool operator()(const Item& a, const Item& b) const {
        return a.m_pStatData->m_i64Bandwidth > b.m_pStatData->m_i64Bandwidth;
    }
};
// By the records' visits counter.
struct CDescendingSorWebBasePtrSortItemByVisitors {
    template <class Item>
    bool operator()(const Item& a, const Item& b) const {
        return a.m_pStatData->m_i64Visits > b.m_pStatData->m_i64Visits;
    }
};
