// CClientHostStatData: one visitor of a day, keyed by visitor id: the base
// counters, the client address, spider mark, stay and visit counts, and the
// state of the visitor's open visit.
//
// Ownership: the record owns its two key strings, the page-name list and the
// visited-item map (strings and map storage in g_FixedStrMapAllocator). The
// pointer members own nothing: they point into the day that holds the
// visitor (files, path tree, referrer maps, phrases) or into the program's
// intranet records and location database, and are valid only while those
// live; they are neither copied by operator= nor stored.
//
// Archive form: base form; address (key form); int64 stay; CKTime visit
// start; CKTime last access; bool visit open (flag bit 1); only when open:
// int32 page count, the page names and the referrer key (key form); int32
// spider index; bool spider. A record read back has flags 0 (no visit marked
// open). The page count is checked against the bytes left in the file. The
// rest of an open visit's state (phrase, visited items, last page time, the
// part already credited) has a form of its own in "live.dat"
// (LiveVisitor.cpp).
#pragma once

#include <cstdint>

#include "base/FixedStrMapKeyString.h"
#include "base/KTime.h"
#include "base/KVector.h"
#include "base/FlatPtrMap.h"
#include "stats/RefererStatData.h"

class CWebVisitPathItem;
class CWebFileStatData;
struct CLaneShadow;
struct CIPRangeData;
class CIPRecord;

// Keys of the visitor's visited-item set that are not record addresses: an
// advertisement index and an attack index each get their own small-number
// key space (record addresses are never this small), so the two never meet.
inline void* fn_p_AdvertVisitKey(int iIdx) { return reinterpret_cast<void*>(static_cast<uintptr_t>(iIdx) * 2u + 2u); }
inline void* fn_p_AttackVisitKey(int iIdx) { return reinterpret_cast<void*>(static_cast<uintptr_t>(iIdx) * 2u + 3u); }

class CClientHostStatData final : public CWebBaseStatData {
public:
    CClientHostStatData() = default;
    CClientHostStatData(const CClientHostStatData& o) : CWebBaseStatData() { *this = o; }
    // Reset, then copies everything but the visited-item map and the links
    // into the day (which stay empty / null).
    CClientHostStatData& operator=(const CClientHostStatData& o);
    // Merges another record of the same visitor: counters, stay and visit
    // counts added, each of the three times the later one, address, spider
    // mark, location, department and path depth taken from o; the open-visit
    // state of this record unchanged.
    CClientHostStatData& operator+=(const CClientHostStatData& o);
    void mfn_v_Reset();
    // Whether the visit is still on the page it came into this day with from
    // the day before ("live.dat" links the page, never its view time; any
    // page viewed here sets the time): that visit's exit and bounce belong
    // to the day the page was viewed in.
    bool mfn_b_OnCarriedPage() const { return m_pCurPage && m_tmLastPageView.GetTime() == 0; }

    CFixedStrMapKeyString m_strClientHost;
    // Items already counted in the current visit (record addresses, and the
    // advertisement and attack-pattern numbers as small keys); the value is
    // 0, or under an attack key the position of its entry in the day's list.
    // Emptied at each new visit (the table stays), released by mfn_v_Reset.
    CFlatPtrMap<unsigned int> m_mapVisitedItem;
    CKTime m_tmVisitStart;
    CKTime m_tmLastAccess;
    // Where the part of the open visit credited at the last settle began
    // (the visit start before it moved on to the last access); zero when
    // that settle credited nothing. A run that goes on in the same day takes
    // that part back and counts the visit from here, as one run would.
    CKTime m_tmSettledFrom;
    int64_t m_i64StayLength = 0;
    int m_iSpiderIndex = -1;
    bool m_bSpider = false;
    CKTime m_tmLastPageView;
    CWebVisitPathItem* m_pPathNode = nullptr;
    int m_iPathDepth = 0;
    // The visit-depth bucket this visitor is counted in by its day, -1 when
    // it is not (its visit still open, or no visit ended): set when the
    // day's depths are built, kept in the day file, so that a later piece of
    // the day that counts the visitor again takes the earlier count back.
    int m_iDepthCounted = -1;
    // The depth of the visitor's last visit as a next visit would end it
    // (0 for a visit without a page), -1 when not known; set and kept with
    // m_iDepthCounted, so that a later piece of the day whose visitor comes
    // back without a page counts it by the visit ended before, as one run.
    int m_iLastVisitDepth = -1;
    CWebFileStatData* m_pCurPage = nullptr;
    // The analysis's visitor lane: its counters for m_pCurPage when it set
    // the page (checked against the page before use); not copied or stored.
    CLaneShadow* m_pCurPageShadow = nullptr;
    CReferrerURLMap::CAssoc* m_pReferrerURL = nullptr;
    // The analysis's visitor lane: the hits, bandwidth and page views of
    // this visitor's records not yet added to m_pReferrerURL and
    // m_pSearchPhrase (added before either changes and when the lane's
    // counters are folded); not copied or stored.
    int64_t m_i64PendingHits = 0;
    int64_t m_i64PendingBandwidth = 0;
    int64_t m_i64PendingPageViews = 0;
    const CIPRangeData* m_pIPRange = nullptr;
    const CIPRecord* m_pIntranetDept = nullptr;
    CReferrerStatData* m_pSearchPhrase = nullptr;
    // The user the open visit is counted for: the user of the visit's latest
    // record that named one, in the user table of the day that holds this
    // visitor; null when none did. The stay credited for the visit goes to it
    // as well. Cleared when a visit opens; not copied or stored.
    CUserStatData* m_pUser = nullptr;
    // Entries of the same day the analysis found for this visitor's last
    // record, so that the next record of the visitor with the same referrer
    // or agent (or, keyed by address, the same address) skips the lookup.
    // Reset with the record, never copied or stored.
    CReferrerURLMap::CAssoc* m_pLastReferrerURL = nullptr;
    kfixed_stringmap<CWebBaseStatData, CWebBaseStatData&>::CAssoc* m_pLastAgent = nullptr;
    CWebBaseStatData* m_pAddressEntry = nullptr;
    kvector<CFixedStrMapKeyString> m_vecPageFile;  // only while a visit is carried over
    CFixedStrMapKeyString m_strReferrerKey;
    unsigned int m_dwSinglePageVisits = 0;
    unsigned int m_dwMultiPageVisits = 0;
};
CKArchive& operator<<(CKArchive& ar, const CClientHostStatData& r);
CKArchive& operator>>(CKArchive& ar, CClientHostStatData& r);
template <>
struct KArchiveMinBytes<CClientHostStatData> {
    static constexpr unsigned int value = 32 + 4 + 8 + 8 + 8 + 1 + 4 + 1;
};
