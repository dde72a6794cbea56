/*
 * Clears, copies, merges and archives the record of one visitor. Both the assignment and the
 * archive reader start from mfn_v_Reset, so whatever they do not fill in afterwards holds its
 * cleared value, above all the pointers into a day. Merging keeps the target's links and
 * open-visit state and brings in only the other record's figures. The archive writer and reader
 * must keep the same field order, because the form carries no field names.
 */
#include "stats/VisitorStatData.h"

#include "base/ArchiveCount.h"

void CClientHostStatData::mfn_v_Reset() {
    CWebBaseStatData::mfn_v_Reset();
    m_pPathNode = nullptr;
    m_pCurPage = nullptr;
    m_pCurPageShadow = nullptr;
    m_pReferrerURL = nullptr;
    m_i64PendingHits = m_i64PendingBandwidth = m_i64PendingPageViews = 0;
    m_pIPRange = nullptr;
    m_pIntranetDept = nullptr;
    m_pSearchPhrase = nullptr;
    m_pUser = nullptr;
    m_pLastReferrerURL = nullptr;
    m_pLastAgent = nullptr;
    m_pAddressEntry = nullptr;
    m_tmVisitStart = CKTime();
    m_tmLastAccess = CKTime();
    m_tmLastPageView = CKTime();
    m_tmSettledFrom = CKTime();
    m_i64StayLength = 0;
    m_iSpiderIndex = -1;
    m_iPathDepth = 0;
    m_iDepthCounted = m_iLastVisitDepth = -1;
    m_bSpider = false;
    m_dwSinglePageVisits = m_dwMultiPageVisits = 0;
    m_strClientHost.mfn_v_Empty();
    m_mapVisitedItem.mfn_v_Release();
    m_vecPageFile.clear();
    m_strReferrerKey.mfn_v_Empty();
}

CClientHostStatData& CClientHostStatData::operator=(const CClientHostStatData& o) {
    // Without this test a self-assignment would clear its own source in the next step.
    if (this == &o) return *this;
    mfn_v_Reset();
    CWebBaseStatData::operator=(o);
    m_strClientHost = o.m_strClientHost;
    m_tmVisitStart = o.m_tmVisitStart;
    m_tmLastAccess = o.m_tmLastAccess;
    m_tmLastPageView = o.m_tmLastPageView;
    m_tmSettledFrom = o.m_tmSettledFrom;
    m_i64StayLength = o.m_i64StayLength;
    m_pIPRange = o.m_pIPRange;
    m_pIntranetDept = o.m_pIntranetDept;
    m_vecPageFile = o.m_vecPageFile;
    m_strReferrerKey = o.m_strReferrerKey;
    m_iSpiderIndex = o.m_iSpiderIndex;
    m_bSpider = o.m_bSpider;
    m_iPathDepth = o.m_iPathDepth;
    m_iDepthCounted = o.m_iDepthCounted;
    m_iLastVisitDepth = o.m_iLastVisitDepth;
    m_dwSinglePageVisits = o.m_dwSinglePageVisits;
    m_dwMultiPageVisits = o.m_dwMultiPageVisits;
    return *this;
}

CClientHostStatData& CClientHostStatData::operator+=(const CClientHostStatData& o) {
    CWebBaseStatData::operator+=(o);
    m_i64StayLength += o.m_i64StayLength;
    m_dwSinglePageVisits += o.m_dwSinglePageVisits;
    m_dwMultiPageVisits += o.m_dwMultiPageVisits;
    // The three times advance separately, so the result can mix both records: start 10:00 with
    // last access 10:50, merged with start 10:20 and last access 10:30, gives 10:20 and 10:50.
    if (o.m_tmLastAccess > m_tmLastAccess) m_tmLastAccess = o.m_tmLastAccess;
    if (o.m_tmLastPageView > m_tmLastPageView) m_tmLastPageView = o.m_tmLastPageView;
    if (o.m_tmVisitStart > m_tmVisitStart) m_tmVisitStart = o.m_tmVisitStart;
    m_iSpiderIndex = o.m_iSpiderIndex;
    m_bSpider = o.m_bSpider;
    if (&o != this) m_strClientHost = o.m_strClientHost;
    m_pIPRange = o.m_pIPRange;
    m_pIntranetDept = o.m_pIntranetDept;
    m_iPathDepth = o.m_iPathDepth;
    // A negative value means not known and must not replace a known depth; 0 is a real depth and
    // does replace it.
    if (o.m_iDepthCounted >= 0) m_iDepthCounted = o.m_iDepthCounted;
    if (o.m_iLastVisitDepth >= 0) m_iLastVisitDepth = o.m_iLastVisitDepth;
    return *this;
}

CKArchive& operator<<(CKArchive& ar, const CClientHostStatData& r) {
    ar << static_cast<const CWebBaseStatData&>(r) << r.m_strClientHost << r.m_i64StayLength << r.m_tmVisitStart
       << r.m_tmLastAccess;
    const bool bOpen = (r.m_dwFlags & kStatFlagVisitOpen) != 0;
    ar << bOpen;
    if (bOpen) {
        // The count goes ahead of the names because the reader sizes its list from it.
        ar << static_cast<int>(r.m_vecPageFile.size());
        for (const CFixedStrMapKeyString& s : r.m_vecPageFile) ar << s;
        ar << r.m_strReferrerKey;
    }
    return ar << r.m_iSpiderIndex << r.m_bSpider;
}

CKArchive& operator>>(CKArchive& ar, CClientHostStatData& r) {
    // Members without a place in this form, such as m_tmLastPageView and m_iPathDepth, stay as the
    // reset leaves them.
    r.mfn_v_Reset();
    ar >> static_cast<CWebBaseStatData&>(r) >> r.m_strClientHost >> r.m_i64StayLength >> r.m_tmVisitStart >>
        r.m_tmLastAccess;
    bool bOpen = false;
    ar >> bOpen;
    // The bool only tells whether names and referrer key follow; it is not put back into
    // m_dwFlags.
    if (bOpen) {
        const int n = fn_i_ReadArchiveCount(ar, KArchiveMinBytes<CFixedStrMapKeyString>::value);
        r.m_vecPageFile.resize(static_cast<size_t>(n));
        for (CFixedStrMapKeyString& s : r.m_vecPageFile) ar >> s;
        ar >> r.m_strReferrerKey;
    }
    return ar >> r.m_iSpiderIndex >> r.m_bSpider;
}
