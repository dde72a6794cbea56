// Descending comparators over map nodes (CAssoc*) of a kfixed_stringmap of
// record type T: cmp(a, b) is true when the record of node a ranks strictly
// before the record of node b under one measure, larger first. The key and
// the node are never read, only node->value.
//
// Each class applies the record comparator of the day-file trimming with
// the same measure to the nodes' records (the report builders reach them
// through report/SortFieldTable.h); SpiderAccessed alone has its own rule
// here (the trimming, and the file tables through the table, also order the
// flagged files by hits, which the tables never show). Every one
// is a strict weak order with no second key; equivalent records end in no
// defined order.
//
// Measures and the record fields they read (T must have them):
//   Hits, Visits, BandWidth, Pageview   m_i64Hits ... (every record)
//   StayLen                             m_i64StayLength (visitor, file)
//   LastVisitTime                       m_tmLastAccess, later first (visitor)
//   SpiderHits                          m_bSpider set first, then hits (visitor)
//   Entry, Exit, Bounce, Searched       m_dwEntries ... unsigned 32-bit (file)
//   BounceRate                          m_dwBounces / m_dwEntries, 0.0 without entries (file)
//   TimeTaken                           m_i64TimeTaken (file)
//   SpiderAccessed                      bit 0 of m_dwFileFlags clear first, then
//                                       hits; flagged files all equivalent (file)
#pragma once

#include "store/RankedSaveFlag.h"

namespace kvsa_detail {

// Applies the record comparator RecordCmp to the records of two nodes.
template <class T, class RecordCmp>
struct CAssocRecordCmp {
    template <class Node>
    bool operator()(const Node* a, const Node* b) const {
        return RecordCmp()(static_cast<const T*>(&a->value), static_cast<const T*>(&b->value));
    }
};

// Hits of files never requested by a spider, larger first; every flagged
// file after them, all flagged files equivalent.
struct CFileSpiderAccessedRecordCmp {
    template <class T>
    bool operator()(const T* a, const T* b) const {
        const bool bSpiderA = (a->m_dwFileFlags & 1u) != 0;
        const bool bSpiderB = (b->m_dwFileFlags & 1u) != 0;
        if (bSpiderA || bSpiderB) return !bSpiderA && bSpiderB;
        return a->m_i64Hits > b->m_i64Hits;
    }
};

}  // namespace kvsa_detail

template <class T>
struct CDescendingWebBaseStatDataAssocSortByHits
    : kvsa_detail::CAssocRecordCmp<T, CDescendingWebBaseStatDataSortByHits> {};
template <class T>
struct CDescendingWebBaseStatDataAssocSortByVisits
    : kvsa_detail::CAssocRecordCmp<T, CDescendingWebBaseStatDataSortByVisits> {};
template <class T>
struct CDescendingWebBaseStatDataAssocSortByBandWidth
    : kvsa_detail::CAssocRecordCmp<T, CDescendingWebBaseStatDataSortByBandwidth> {};
template <class T>
struct CDescendingWebBaseStatDataAssocSortByPageview
    : kvsa_detail::CAssocRecordCmp<T, CDescendingWebBaseStatDataSortByPageView> {};

template <class T>
struct CDescendingWebBaseStatDataAssocSortByStayLen
    : kvsa_detail::CAssocRecordCmp<T, CDescendingFileStatDataSortByStayLen> {};
template <class T>
struct CDescendingWebBaseStatDataAssocSortByLastVisitTime
    : kvsa_detail::CAssocRecordCmp<T, CDescendingClientHostStatDataSortByLastVisitTime> {};
template <class T>
struct CDescendingWebBaseStatDataAssocSortBySpiderHits
    : kvsa_detail::CAssocRecordCmp<T, CDescendingClientHostStatDataSortBySpiderHits> {};

template <class T>
struct CDescendingWebBaseStatDataAssocSortByEntry
    : kvsa_detail::CAssocRecordCmp<T, CDescendingFileStatDataSortByEntry> {};
template <class T>
struct CDescendingWebBaseStatDataAssocSortByExit : kvsa_detail::CAssocRecordCmp<T, CDescendingFileStatDataSortByExit> {
};
template <class T>
struct CDescendingWebBaseStatDataAssocSortByBounce
    : kvsa_detail::CAssocRecordCmp<T, CDescendingFileStatDataSortByBounce> {};
template <class T>
struct CDescendingWebBaseStatDataAssocSortByBounceRate
    : kvsa_detail::CAssocRecordCmp<T, CDescendingFileStatDataSortByBounceRate> {};
template <class T>
struct CDescendingWebBaseStatDataAssocSortByTimeTaken
    : kvsa_detail::CAssocRecordCmp<T, CDescendingFileStatDataSortByTimeTaken> {};
template <class T>
struct CDescendingWebBaseStatDataAssocSortBySearched
    : kvsa_detail::CAssocRecordCmp<T, CDescendingFileStatDataSortBySearched> {};
template <class T>
struct CDescendingWebBaseStatDataAssocSortBySpiderAccessed
    : kvsa_detail::CAssocRecordCmp<T, kvsa_detail::CFileSpiderAccessedRecordCmp> {};
