#include "stats/BaseStatData.h"

thread_local unsigned int g_dwReadProfileDatFileVer = g_dwProfileDatFileVer;

// The counters of a record go into the archive in one write of their
// archive form (int64 values, little-endian, in the order given): a day file
// holds thousands of records, most of them zero, and a write per value paid
// a room check per value.
CKArchive& operator<<(CKArchive& ar, const CWebBaseStatData& r) {
    const int64_t v[4] = {r.m_i64Hits, r.m_i64Visits, r.m_i64PageViews, r.m_i64Bandwidth};
    ar.Write(v, sizeof v);
    return ar;
}

CKArchive& operator>>(CKArchive& ar, CWebBaseStatData& r) {
    ar >> r.m_i64Hits >> r.m_i64Visits >> r.m_i64PageViews >> r.m_i64Bandwidth;
    r.m_dwFlags = 0;
    return ar;
}

CKArchive& operator<<(CKArchive& ar, const CWebBaseStatSumData& r) {
    int64_t v[4];
    fn_p_PackArchiveValues(r, v);
    ar.Write(v, sizeof v);
    return ar;
}

CKArchive& operator>>(CKArchive& ar, CWebBaseStatSumData& r) {
    return ar >> r.m_i64Hits >> r.m_i64Visits >> r.m_i64PageViews >> r.m_i64Bandwidth;
}

CReferrerStatSumData& CReferrerStatSumData::operator+=(const CReferrerStatSumData& o) {
    m_i64Hits += o.m_i64Hits;
    m_i64Visits += o.m_i64Visits;
    m_i64PageViews += o.m_i64PageViews;
    m_i64Bandwidth += o.m_i64Bandwidth;
    m_i64SinglePageVisits += o.m_i64SinglePageVisits;
    m_i64MultiPageVisits += o.m_i64MultiPageVisits;
    m_i64StayLength += o.m_i64StayLength;
    return *this;
}

CKArchive& operator<<(CKArchive& ar, const CReferrerStatSumData& r) {
    int64_t v[7];
    fn_p_PackArchiveValues(r, v);
    ar.Write(v, sizeof v);
    return ar;
}

CKArchive& operator>>(CKArchive& ar, CReferrerStatSumData& r) {
    ar >> r.m_i64Hits >> r.m_i64Visits >> r.m_i64PageViews >> r.m_i64Bandwidth;
    if (g_dwReadProfileDatFileVer > 0x10101)
        ar >> r.m_i64SinglePageVisits >> r.m_i64MultiPageVisits >> r.m_i64StayLength;
    return ar;
}
