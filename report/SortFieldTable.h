// The sort fields of each kind of record: for every sort field a report node
// may store, the comparator that ranks the kind's records by it, and the
// field a ranking of the kind falls back to for a field the kind lacks.
//
// The day trim (store/) keeps what a report can show by ranking the day's
// records with these comparators, and the report builders (report/grids,
// report/pages) rank the period's records with the same ones, so the two
// agree on what "the first n" is. Each comparator is an empty functor over
// record pointers (store/RankedSaveFlag.h): cmp(a, b) is true when record a
// ranks strictly before record b, larger first; where a field has a second
// key (a tie of the first falls back to it) the comparator holds it, as
// listed below. The builders break the ties that remain by key or position.
//
//   kind            fields (number: what ranks first)            other fields
//   base            0 hits, 1 visits, 2 bandwidth, 3 page views   visits
//   visitors        0-3 as base, 6 latest last access,            none
//                   7 stay length, 10 stay per visit (visitors
//                   with visits before those without), 15
//                   spiders first, a tie by hits
//   files           0-2 as base, 4 entries, 5 exits, 7 stay      visits
//                   length, 12 time taken, 16 files no spider
//                   requested first, a tie by hits, 17 searched
//                   count, 19 bounces, 20 bounces per entry
//   tracked-file    0-2 as base                                   visits
//     sub-tables
//   stolen-object   0-2 as base                                   hits
//     pairs
//   stolen objects  0-3 as base                                   hits
//   status codes    0 hits                                        hits
//   advertisements  13 views, 14 clicks                           none
//
// The status-code tables count requests only (their other counters stay 0),
// so they rank by hits whatever field a node stores; the stolen objects and
// their pairs fall back to hits, the hits being what the reports show first.
// "none": a ranking of the kind by another field lists nothing.
//
// Costs: the field is looked up once per ranking (a chain of compares over
// the kind's few fields); the comparator is a type, inlined into the sort.
#pragma once

#include <type_traits>

#include "report/ReportID.h"
#include "stats/RegionStatData.h"
#include "store/RankedSaveFlag.h"

// One entry of a table: field E ranks by Cmp.
template <ERptSortFieldType E, class Cmp>
struct SSortField {
    static constexpr ERptSortFieldType kField = E;
    using CCmp = Cmp;
};

namespace kvsa_detail {

// The comparator of field E among Fields; void when none has E.
template <ERptSortFieldType E, class... Fields>
struct CFieldCmp {
    using type = void;
};
template <ERptSortFieldType E, class F, class... Rest>
struct CFieldCmp<E, F, Rest...> {
    using type = std::conditional_t<F::kField == E, typename F::CCmp, typename CFieldCmp<E, Rest...>::type>;
};

}  // namespace kvsa_detail

// The table of one kind: its fields and the field other fields fall back to
// (emRSFTNone when they rank nothing).
template <ERptSortFieldType Fallback, class... Fields>
struct CSortFieldTable {
    static constexpr ERptSortFieldType kFallback = Fallback;
    // The comparator of field E, known when the code is written (void when
    // the kind has no field E).
    template <ERptSortFieldType E>
    using CCmp = typename kvsa_detail::CFieldCmp<E, Fields...>::type;

    // True when the kind ranks by e itself.
    static constexpr bool mfn_b_Has(ERptSortFieldType e) { return ((e == Fields::kField) || ...); }
    // The field a ranking by e reads: e when the kind has it, else the
    // fallback.
    static constexpr ERptSortFieldType mfn_e_RankingField(ERptSortFieldType e) { return mfn_b_Has(e) ? e : Fallback; }
    // Calls f(cmp) with the comparator of field e and returns true; false
    // (f not called) when the kind has no field e. No fallback is applied.
    template <class F>
    static bool mfn_b_Visit(ERptSortFieldType e, F&& f) {
        return ((e == Fields::kField ? (f(typename Fields::CCmp()), true) : false) || ...);
    }
};

// Advertisements by the hits of their views or of their clicks.
struct CDescendingAdvertDataByViews {
    bool operator()(const CAdvertisingStatData* a, const CAdvertisingStatData* b) const {
        return a->m_View.m_i64Hits > b->m_View.m_i64Hits;
    }
};
struct CDescendingAdvertDataByClicks {
    bool operator()(const CAdvertisingStatData* a, const CAdvertisingStatData* b) const {
        return a->m_Click.m_i64Hits > b->m_Click.m_i64Hits;
    }
};

using CBaseSortFields = CSortFieldTable<emRSFTVisits,  //
                                        SSortField<emRSFTHits, CDescendingWebBaseStatDataSortByHits>,
                                        SSortField<emRSFTVisits, CDescendingWebBaseStatDataSortByVisits>,
                                        SSortField<emRSFTBandwidth, CDescendingWebBaseStatDataSortByBandwidth>,
                                        SSortField<emRSFTPageviews, CDescendingWebBaseStatDataSortByPageView>>;

using CVisitorSortFields =
    CSortFieldTable<emRSFTNone,  //
                    SSortField<emRSFTHits, CDescendingWebBaseStatDataSortByHits>,
                    SSortField<emRSFTVisits, CDescendingWebBaseStatDataSortByVisits>,
                    SSortField<emRSFTBandwidth, CDescendingWebBaseStatDataSortByBandwidth>,
                    SSortField<emRSFTPageviews, CDescendingWebBaseStatDataSortByPageView>,
                    SSortField<emRSFTLastAccessTime, CDescendingClientHostStatDataSortByLastVisitTime>,
                    SSortField<emRSFTStayLength, CDescendingClientHostStatDataSortByStayTimeLength>,
                    SSortField<emRSFTStayLengthPerVisit, CDescendingClientHostStatDataSortByStayLenPerVisits>,
                    SSortField<emRSFTSpiderHits, CDescendingClientHostStatDataSortBySpiderHits>>;

using CFileSortFields = CSortFieldTable<emRSFTVisits,  //
                                        SSortField<emRSFTHits, CDescendingWebBaseStatDataSortByHits>,
                                        SSortField<emRSFTVisits, CDescendingWebBaseStatDataSortByVisits>,
                                        SSortField<emRSFTBandwidth, CDescendingWebBaseStatDataSortByBandwidth>,
                                        SSortField<emRSFTEntries, CDescendingFileStatDataSortByEntry>,
                                        SSortField<emRSFTExits, CDescendingFileStatDataSortByExit>,
                                        SSortField<emRSFTStayLength, CDescendingFileStatDataSortByStayLen>,
                                        SSortField<emRSFTTimeTaken, CDescendingFileStatDataSortByTimeTaken>,
                                        SSortField<emRSFTSpiderAccesses, CDescendingFileStatDataSortBySpiderAccessed>,
                                        SSortField<emRSFTSearched, CDescendingFileStatDataSortBySearched>,
                                        SSortField<emRSFTBounces, CDescendingFileStatDataSortByBounce>,
                                        SSortField<emRSFTBounceRate, CDescendingFileStatDataSortByBounceRate>>;

using CTrackedSubSortFields = CSortFieldTable<emRSFTVisits,  //
                                              SSortField<emRSFTHits, CDescendingWebBaseStatDataSortByHits>,
                                              SSortField<emRSFTVisits, CDescendingWebBaseStatDataSortByVisits>,
                                              SSortField<emRSFTBandwidth, CDescendingWebBaseStatDataSortByBandwidth>>;

using CStolenPairSortFields = CSortFieldTable<emRSFTHits,  //
                                              SSortField<emRSFTHits, CDescendingWebBaseStatDataSortByHits>,
                                              SSortField<emRSFTVisits, CDescendingWebBaseStatDataSortByVisits>,
                                              SSortField<emRSFTBandwidth, CDescendingWebBaseStatDataSortByBandwidth>>;

using CStolenObjectSortFields = CSortFieldTable<emRSFTHits,  //
                                                SSortField<emRSFTHits, CDescendingWebBaseStatDataSortByHits>,
                                                SSortField<emRSFTVisits, CDescendingWebBaseStatDataSortByVisits>,
                                                SSortField<emRSFTBandwidth, CDescendingWebBaseStatDataSortByBandwidth>,
                                                SSortField<emRSFTPageviews, CDescendingWebBaseStatDataSortByPageView>>;

using CStatusCodeSortFields = CSortFieldTable<emRSFTHits, SSortField<emRSFTHits, CDescendingWebBaseStatDataSortByHits>>;

using CAdvertSortFields = CSortFieldTable<emRSFTNone,  //
                                          SSortField<emRSFTAdvertView, CDescendingAdvertDataByViews>,
                                          SSortField<emRSFTAdvertClick, CDescendingAdvertDataByClicks>>;

// A record comparator applied to the records of two ranked-array items
// (their m_pData); map nodes take kvsa_detail::CAssocRecordCmp
// (report/AssocSortComparators.h).
template <class RecordCmp>
struct CItemRecordCmp {
    template <class Item>
    bool operator()(const Item& a, const Item& b) const {
        return RecordCmp()(a.m_pData, b.m_pData);
    }
};
