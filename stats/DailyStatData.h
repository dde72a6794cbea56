// CWebDailyStatData: the totals block of a day (also of each hour of a day,
// and of each day, month and weekday of a report period): 20 totals and 23
// sums over the day's keyed tables, all signed 64-bit. An hourly block
// carries only hits, visits, server and client bytes, stay, page views, HTTP
// errors, time taken and page time taken.
//
// Archive form: 127 int64 values (1016 bytes) in the order of
// mfn_v_ForEachField, which is not the member order; from a file of version
// 0x10101 or older each of the five referrer sums holds only its first four
// values, and the reader leaves the other three as they were.
#pragma once

#include "stats/BaseStatData.h"

class CWebDailyStatData {
public:
    void mfn_v_Reset() { *this = CWebDailyStatData(); }
    // Every total and every sum added member by member.
    CWebDailyStatData& operator+=(const CWebDailyStatData& o);

    int64_t m_i64Hits = 0;
    int64_t m_i64Visits = 0;
    int64_t m_i64UniqueVisitors = 0;
    int64_t m_i64CachedRequests = 0;  // status "304"
    int64_t m_i64ServerBytes = 0;
    int64_t m_i64ClientBytes = 0;
    int64_t m_i64StayLength = 0;  // seconds
    int64_t m_i64PageViews = 0;
    int64_t m_i64DownloadHits = 0;
    int64_t m_i64ImageHits = 0;
    int64_t m_i64HTTPErrors = 0;
    int64_t m_i64Win32Errors = 0;
    int64_t m_i64Entries = 0;
    int64_t m_i64Bounces = 0;
    int64_t m_i64Reserved = 0;  // stored, added and copied; always 0
    int64_t m_i64TimeTaken = 0;
    int64_t m_i64PageTimeTaken = 0;
    int64_t m_i64StolenObjectVisits = 0;
    CWebBaseStatSumData m_sumFile;
    CWebBaseStatSumData m_sumDirectory;
    CWebBaseStatSumData m_sumFileExt;
    CWebBaseStatSumData m_sumFileReferrer;
    CWebBaseStatSumData m_sumTrackedFile;
    CWebBaseStatSumData m_sumOS;
    CWebBaseStatSumData m_sumBrowser;
    CWebBaseStatSumData m_sumSpider;
    CWebBaseStatSumData m_sumTopDomain;
    CWebBaseStatSumData m_sumDomain;
    CWebBaseStatSumData m_sumISP;
    CWebBaseStatSumData m_sumFileType;
    CWebBaseStatSumData m_sumSearchKeyword;
    CReferrerStatSumData m_sumDept;
    CReferrerStatSumData m_sumSearchEngine;
    CReferrerStatSumData m_sumSearchPhrase;
    CReferrerStatSumData m_sumReferrerSite;
    CReferrerStatSumData m_sumUser;
    CWebBaseStatSumData m_sumServerName;
    CWebBaseStatSumData m_sumSiteName;
    CWebBaseStatSumData m_sumIPPort;
    CWebBaseStatSumData m_sumComputerName;
    CWebBaseStatSumData m_sumHostName;
    int64_t m_i64PathHits = 0;  // path-end count of the visit-path tree
    int64_t m_i64SinglePathHits = 0;  // of its first level

    // Calls f(a.field, b.field) for every member in archive order.
    template <class A, class B, class F>
    static void mfn_v_ForEachField(A& a, B& b, F f) {
        f(a.m_i64Hits, b.m_i64Hits);
        f(a.m_i64Visits, b.m_i64Visits);
        f(a.m_i64UniqueVisitors, b.m_i64UniqueVisitors);
        f(a.m_i64CachedRequests, b.m_i64CachedRequests);
        f(a.m_i64ServerBytes, b.m_i64ServerBytes);
        f(a.m_i64ClientBytes, b.m_i64ClientBytes);
        f(a.m_i64StayLength, b.m_i64StayLength);
        f(a.m_i64PageViews, b.m_i64PageViews);
        f(a.m_i64DownloadHits, b.m_i64DownloadHits);
        f(a.m_i64ImageHits, b.m_i64ImageHits);
        f(a.m_i64HTTPErrors, b.m_i64HTTPErrors);
        f(a.m_i64Win32Errors, b.m_i64Win32Errors);
        f(a.m_i64Entries, b.m_i64Entries);
        f(a.m_i64Reserved, b.m_i64Reserved);
        f(a.m_i64TimeTaken, b.m_i64TimeTaken);
        f(a.m_i64PageTimeTaken, b.m_i64PageTimeTaken);
        f(a.m_i64Bounces, b.m_i64Bounces);
        f(a.m_i64StolenObjectVisits, b.m_i64StolenObjectVisits);
        f(a.m_i64PathHits, b.m_i64PathHits);
        f(a.m_i64SinglePathHits, b.m_i64SinglePathHits);
        f(a.m_sumFile, b.m_sumFile);
        f(a.m_sumDirectory, b.m_sumDirectory);
        f(a.m_sumFileExt, b.m_sumFileExt);
        f(a.m_sumFileReferrer, b.m_sumFileReferrer);
        f(a.m_sumReferrerSite, b.m_sumReferrerSite);
        f(a.m_sumTrackedFile, b.m_sumTrackedFile);
        f(a.m_sumOS, b.m_sumOS);
        f(a.m_sumBrowser, b.m_sumBrowser);
        f(a.m_sumSpider, b.m_sumSpider);
        f(a.m_sumTopDomain, b.m_sumTopDomain);
        f(a.m_sumDomain, b.m_sumDomain);
        f(a.m_sumISP, b.m_sumISP);
        f(a.m_sumUser, b.m_sumUser);
        f(a.m_sumSearchPhrase, b.m_sumSearchPhrase);
        f(a.m_sumSearchKeyword, b.m_sumSearchKeyword);
        f(a.m_sumSearchEngine, b.m_sumSearchEngine);
        f(a.m_sumFileType, b.m_sumFileType);
        f(a.m_sumServerName, b.m_sumServerName);
        f(a.m_sumSiteName, b.m_sumSiteName);
        f(a.m_sumIPPort, b.m_sumIPPort);
        f(a.m_sumComputerName, b.m_sumComputerName);
        f(a.m_sumHostName, b.m_sumHostName);
        f(a.m_sumDept, b.m_sumDept);
    }
};
CKArchive& operator<<(CKArchive& ar, const CWebDailyStatData& r);
CKArchive& operator>>(CKArchive& ar, CWebDailyStatData& r);
template <>
struct KArchiveMinBytes<CWebDailyStatData> {
    static constexpr unsigned int value = (20 + 23 * 4) * 8;  // the form of old files
};
