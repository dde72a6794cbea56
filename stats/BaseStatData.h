// CWebBaseStatData: the counters every keyed statistic of a day carries
// (hits, visits, bandwidth, page views) and the flag word the trimming before
// a save works with; the base of every per-item record and the value of the
// plain keyed tables. CWebBaseStatSumData and CReferrerStatSumData are plain
// 64-bit total blocks (no flags, no virtual operations) that the daily totals
// and the report total rows add table entries into.
//
// Archive forms (little-endian):
// - CWebBaseStatData: hits, visits, pageviews, bandwidth as 4 x int64 (32
//   bytes; pageviews before bandwidth, unlike the members). The flag word is
//   not stored: a record read back has flags 0.
// - CWebBaseStatSumData: hits, visits, pageviews, bandwidth (32 bytes).
// - CReferrerStatSumData: those four, single-page visits, multi-page visits,
//   stay seconds (56 bytes); a file of version 0x10101 or older holds only the
//   first four, and the reader then leaves the other three as they were.
// A short read throws CKException "end of file" (CKArchive).
#pragma once

#include <cstdint>

#include "base/ArchiveCount.h"
#include "base/KArchive.h"

// Version word of every profile data file (day files, live.dat, tmp.dat)
// this system writes.
constexpr unsigned int g_dwProfileDatFileVer = 0x10105;
// Mode of every file of a profile's database folder (client addresses are
// personal data), and of the folder itself when the store creates it.
constexpr int kStatFileMode = 0600;
constexpr int kStatFolderMode = 0700;
// Version word of the profile data file being read. The file readers set it
// before the rest of a file is read; the record readers test it for fields
// later versions added. Starts at g_dwProfileDatFileVer. One per thread: a
// day file read on the store's worker or by a report set written side by
// side does not change what another thread is reading.
extern thread_local unsigned int g_dwReadProfileDatFileVer;

// Flag word bits of CWebBaseStatData::m_dwFlags.
constexpr unsigned int kStatFlagSave = 1u;  // written when its table is archived
constexpr unsigned int kStatFlagVisitOpen = 2u;  // visitor records: visit carried over a day end
// Visitor records: a visitor of this day carried in from "live.dat" whose
// hits are in the day's stored part, where its visit was still open; its
// visit end counts it in the visit-depth table even without a hit here.
constexpr unsigned int kStatFlagVisitorOfDay = 4u;
// Visitor records: m_iPathDepth was set in this part of the day (a visit
// ended here, or the visit state came with the visitor from "live.dat").
constexpr unsigned int kStatFlagDepthSet = 8u;

class CReferrerStatData;
class CUserStatData;

class CWebBaseStatData {
public:
    CWebBaseStatData() = default;
    CWebBaseStatData(const CWebBaseStatData&) = default;
    CWebBaseStatData& operator=(const CWebBaseStatData&) = default;
    // Records are destroyed through their own type, never through a base
    // pointer; hence no virtual destructor.
    ~CWebBaseStatData() = default;

    void mfn_v_Reset() {
        m_i64Hits = m_i64Visits = m_i64Bandwidth = m_i64PageViews = 0;
        m_dwFlags = 0;
    }
    // Counters added without limit checks; the other's flags ORed in.
    CWebBaseStatData& operator+=(const CWebBaseStatData& o) {
        m_i64Hits += o.m_i64Hits;
        m_i64Visits += o.m_i64Visits;
        m_i64Bandwidth += o.m_i64Bandwidth;
        m_i64PageViews += o.m_i64PageViews;
        m_dwFlags |= o.m_dwFlags;
        return *this;
    }

    // Records with nested tables override the first two so that clearing
    // reaches every nested entry and infecting carries the nested entries'
    // flags up into this record.
    virtual void mfn_v_ClearFlags() { m_dwFlags = 0; }
    virtual void mfn_v_InfectFlags() {}
    virtual void mfn_v_AddFlags(unsigned int dwFlags) { m_dwFlags |= dwFlags; }

    int64_t m_i64Hits = 0;
    int64_t m_i64Visits = 0;
    int64_t m_i64Bandwidth = 0;
    int64_t m_i64PageViews = 0;
    unsigned int m_dwFlags = 0;
};

// The base form; shared by every record's own form.
CKArchive& operator<<(CKArchive& ar, const CWebBaseStatData& r);
CKArchive& operator>>(CKArchive& ar, CWebBaseStatData& r);

template <>
struct KArchiveMinBytes<CWebBaseStatData> {
    static constexpr unsigned int value = 32;
};

struct CWebBaseStatSumData {
    int64_t m_i64Hits = 0;
    int64_t m_i64Visits = 0;
    int64_t m_i64PageViews = 0;
    int64_t m_i64Bandwidth = 0;

    void mfn_v_Reset() { *this = CWebBaseStatSumData(); }
    CWebBaseStatSumData& operator+=(const CWebBaseStatSumData& o) {
        m_i64Hits += o.m_i64Hits;
        m_i64Visits += o.m_i64Visits;
        m_i64PageViews += o.m_i64PageViews;
        m_i64Bandwidth += o.m_i64Bandwidth;
        return *this;
    }
    CWebBaseStatSumData& operator+=(const CWebBaseStatData& r) {
        m_i64Hits += r.m_i64Hits;
        m_i64Visits += r.m_i64Visits;
        m_i64PageViews += r.m_i64PageViews;
        m_i64Bandwidth += r.m_i64Bandwidth;
        return *this;
    }
};
CKArchive& operator<<(CKArchive& ar, const CWebBaseStatSumData& r);
CKArchive& operator>>(CKArchive& ar, CWebBaseStatSumData& r);
// The record's values in their archive order onto p (what operator<< writes
// in one piece, little-endian); returns the end.
inline int64_t* fn_p_PackArchiveValues(const CWebBaseStatSumData& r, int64_t* p) {
    *p++ = r.m_i64Hits;
    *p++ = r.m_i64Visits;
    *p++ = r.m_i64PageViews;
    *p++ = r.m_i64Bandwidth;
    return p;
}

struct CReferrerStatSumData {
    int64_t m_i64Hits = 0;
    int64_t m_i64Visits = 0;
    int64_t m_i64PageViews = 0;
    int64_t m_i64Bandwidth = 0;
    int64_t m_i64SinglePageVisits = 0;
    int64_t m_i64MultiPageVisits = 0;
    int64_t m_i64StayLength = 0;

    void mfn_v_Reset() { *this = CReferrerStatSumData(); }
    CReferrerStatSumData& operator+=(const CReferrerStatSumData& o);
    // Counters, both visit counts (widened) and the stay.
    CReferrerStatSumData& operator+=(const CReferrerStatData& r);
    // Counters and the user's stay; the visit counts stay as they are.
    CReferrerStatSumData& operator+=(const CUserStatData& r);
};
CKArchive& operator<<(CKArchive& ar, const CReferrerStatSumData& r);
CKArchive& operator>>(CKArchive& ar, CReferrerStatSumData& r);
// As for CWebBaseStatSumData.
inline int64_t* fn_p_PackArchiveValues(const CReferrerStatSumData& r, int64_t* p) {
    *p++ = r.m_i64Hits;
    *p++ = r.m_i64Visits;
    *p++ = r.m_i64PageViews;
    *p++ = r.m_i64Bandwidth;
    *p++ = r.m_i64SinglePageVisits;
    *p++ = r.m_i64MultiPageVisits;
    *p++ = r.m_i64StayLength;
    return p;
}
