/*
 * Builds the figures of a report period out of single days. Each day is merged into the inherited
 * day totals and also filed under its day index in tables of day maps, so that a key's course over
 * the period can be read. mfn_v_Init has to size the vectors before days are added, since adding
 * never grows them. Reset, merge and copy run over the daily tables through two shared member
 * lists, while adding a day names each table itself.
 */
#include "stats/WebReportData.h"

#include <algorithm>

#include "app/EventLogManager.h"
#include "base/Globals.h"

namespace {
const char* const kUnit = "WebReportData";

// Adds src's CBaseWebFileStatData part entry by entry under iDay.
template <class S>
void AddFileDaily(CKeyedDailyFileMap& table, const kfixed_stringmap<S, S&>& src, int iDay) {
    // The cast leaves out whatever the source record holds beyond its CBaseWebFileStatData part.
    // Adding under a day already present accumulates.
    for (auto* p = src.mfn_p_GetFirstAssoc(); p; p = src.mfn_p_GetNextAssoc(p))
        table.mfn_p_GetAssocLike(*p)->value[iDay] += static_cast<const CBaseWebFileStatData&>(p->value);
}

// Whether adding r changes nothing but the presence of an entry.
bool AddsNothing(const CWebBaseStatData& r) {
    // The OR is zero only if all four counters are zero, whereas a sum could cancel out, as 5 and
    // -5 do. A record with flags but no counts still gets its day entry.
    return (r.m_i64Hits | r.m_i64Visits | r.m_i64Bandwidth | r.m_i64PageViews) == 0 && r.m_dwFlags == 0;
}

// Entry i of the day's vector goes to day map i of the period under iDay;
// entries past the period's vector (a day file of an older option set) are
// left out. An entry that adds nothing makes no day entry: every reader
// takes a missing day as zero, and of the 243 countries a day mostly has
// a few (a period of 500 small days made 121,500 entries, nearly all zero).
template <class T>
void AddVectorDaily(kvector<CDailyBaseMap>& dst, const kvector<T>& src, int iDay) {
    // With 10 entries in the period and 8 in the day, entries 8 and 9 get nothing for this day.
    const size_t n = std::min(dst.size(), src.size());
    for (size_t i = 0; i < n; ++i) {
        const CWebBaseStatData& r = src[i];
        // The test has to come before the indexing, because dst[i][iDay] itself creates the day
        // entry.
        if (!AddsNothing(r)) dst[i][iDay] += r;
    }
}

// Every key of o's table added into t's day map of the same key.
template <class M>
void AddKeyed(M& t, const M& o) {
    // The values here are whole day maps, so no day index is needed: the += merges them.
    for (auto* p = o.mfn_p_GetFirstAssoc(); p; p = o.mfn_p_GetNextAssoc(p)) t.mfn_p_GetAssocLike(*p)->value += p->value;
}

// Calls f(member of a, member of b) for each of the 17 keyed daily tables
// with CWebBaseStatData day maps.
template <class A, class B, class F>
void ForEachKeyedDaily(A& a, B& b, F f) {
    // A keyed table added to the class needs a line here to be reset, merged and copied, and its
    // own line in mfn_v_AddDayParts to be filled. m_mapDailyFile is not listed because its day
    // maps hold another record type, so each caller handles it separately.
    f(a.m_mapDailyServerName, b.m_mapDailyServerName);
    f(a.m_mapDailySiteName, b.m_mapDailySiteName);
    f(a.m_mapDailyIPPort, b.m_mapDailyIPPort);
    f(a.m_mapDailyComputerName, b.m_mapDailyComputerName);
    f(a.m_mapDailyHostName, b.m_mapDailyHostName);
    f(a.m_mapDailyDirectory, b.m_mapDailyDirectory);
    f(a.m_mapDailyFileExt, b.m_mapDailyFileExt);
    f(a.m_mapDailyHTTPError, b.m_mapDailyHTTPError);
    f(a.m_mapDailyReferrerURL, b.m_mapDailyReferrerURL);
    f(a.m_mapDailyReferrerSite, b.m_mapDailyReferrerSite);
    f(a.m_mapDailyTrackedFile, b.m_mapDailyTrackedFile);
    f(a.m_mapDailySearchKeyword, b.m_mapDailySearchKeyword);
    f(a.m_mapDailySearchPhrase, b.m_mapDailySearchPhrase);
    f(a.m_mapDailyOS, b.m_mapDailyOS);
    f(a.m_mapDailySpider, b.m_mapDailySpider);
    f(a.m_mapDailyBrowser, b.m_mapDailyBrowser);
    f(a.m_mapDailyDept, b.m_mapDailyDept);
}

// The same for the vectors of day maps, where the position stands for the category. A and B are
// separate types so that the second object may be const.
template <class A, class B, class F>
void ForEachDailyVector(A& a, B& b, F f) {
    f(a.m_vecDailyFileType, b.m_vecDailyFileType);
    f(a.m_vecDailySearchEngine, b.m_vecDailySearchEngine);
    f(a.m_vecDailyRegion, b.m_vecDailyRegion);
}
}  // namespace

CWebReportData::~CWebReportData() = default;

// Weekday and hour go back to -1 but the day indexes to 0, so one test for an unset value does not
// fit both kinds.
void CWebReportData::ResetSummary() {
    m_i64WeekdayAvgVisits = 0;
    m_i64WeekdayAvgHits = 0;
    m_i64WeekendAvgVisits = 0;
    m_i64WeekendAvgHits = 0;
    m_iMostActiveDayOfWeek = -1;
    m_iLeastActiveDayOfWeek = -1;
    m_iMostActiveDayIdx = 0;
    m_i64MostActiveDayHits = 0;
    m_i64MostActiveDayVisits = 0;
    m_i64MostActiveDayBandwidth = 0;
    m_iLeastActiveDayIdx = 0;
    m_i64LeastActiveDayHits = 0;
    m_i64LeastActiveDayVisits = 0;
    m_i64LeastActiveDayBandwidth = 0;
    m_iMostActiveHour = -1;
    m_iLeastActiveHour = -1;
}

// This leaves the vectors empty, not zeroed: until mfn_v_Init sizes them again, added days reach
// the keyed tables but are dropped from the weekday and vector figures.
void CWebReportData::mfn_v_Reset() {
    CExDayStatData::mfn_v_Reset();
    m_mapDayData.clear();
    m_mapMonthData.clear();
    m_vecDayOfWeekData.clear();
    // The object is passed twice only to fit the two-object helper; the second argument is
    // ignored.
    ForEachKeyedDaily(*this, *this, [](auto& t, auto&) { t.RemoveAll(); });
    m_mapDailyFile.RemoveAll();
    ForEachDailyVector(*this, *this, [](auto& v, auto&) { v.clear(); });
    m_vecTrackedFile.clear();
    m_vecNumberOfVisit.clear();
    ResetSummary();
}

void CWebReportData::mfn_v_Init(const CProjectData& project, const CProfileData& profile) {
    CExDayStatData::mfn_v_Init(project, profile);
    // The day part was just sized from the program options: the daily
    // vectors take the same counts.
    m_vecDailyRegion.resize(kRegionCount);
    // These sizes are read from the inherited vectors, so the base initialisation must already
    // have run.
    m_vecDailyFileType.resize(m_vecFileType.size());
    m_vecDailySearchEngine.resize(m_vecSearchEngine.size());
    m_vecDayOfWeekData.resize(kDayOfWeekCount);
}

CWebReportData& CWebReportData::operator+=(const CExDayStatData& day) {
    mfn_v_AddDayParts(day, SDayParts());
    return *this;
}

// Each bit of parts.dwSet opens its own group of tables. Since everything is added with +=, giving
// the same bit twice for one day counts that day twice.
void CWebReportData::mfn_v_AddDayParts(const CExDayStatData& day, const SDayParts& parts) {
    const int iDay = day.m_tmFirst.GetDayIdx();
    const uint32_t dw = parts.dwSet;
    // A day whose first and last times differ in day index is only reported; it is still added,
    // all of it under the first time's index.
    if ((dw & kAddSetDate) && day.m_tmLast.GetDayIdx() != iDay) fn_v_DebugErrorMessage(kUnit, 196, "wrong date range");

    // The inherited part follows its own two masks and is called whatever dwSet holds.
    CExDayStatData::mfn_v_AddParts(day, parts.dwDay, parts.dwEx);

    if (dw & kAddSetTotals) {
        const int iMonth = day.m_tmFirst.GetMonthIdx();
        // Weekday 1 becomes index 0 and 7 becomes 6. A weekday of 0 would wrap to a huge size_t,
        // which the bound check below rejects, as it does every index while the vector is empty.
        const size_t nWeekday = static_cast<size_t>(day.m_tmFirst.GetDayOfWeek() - 1);
        m_mapDayData[iDay] += day.m_TotalData;
        m_mapMonthData[iMonth] += day.m_TotalData;
        if (nWeekday < m_vecDayOfWeekData.size()) m_vecDayOfWeekData[nWeekday] += day.m_TotalData;
    }
    // src is generic because the day's tables hold different record types, while the target is
    // always a CKeyedDailyMap.
    auto daily = [&](uint32_t dwPart, CKeyedDailyMap& table, const auto& src) {
        if (dw & dwPart) fn_v_AddFixedStrMapBaseDataToReportDailyData(table, src, iDay);
    };
    daily(kAddDailyServerName, m_mapDailyServerName, day.m_mapServerName);
    daily(kAddDailySiteName, m_mapDailySiteName, day.m_mapSiteName);
    daily(kAddDailyIPPort, m_mapDailyIPPort, day.m_mapIPPort);
    daily(kAddDailyComputerName, m_mapDailyComputerName, day.m_mapComputerName);
    daily(kAddDailyHostName, m_mapDailyHostName, day.m_mapHostName);
    // The file table bypasses the lambda because its day maps keep the CBaseWebFileStatData part
    // instead of a CKeyedDailyMap's records.
    if (dw & kAddDailyFile) AddFileDaily(m_mapDailyFile, day.m_mapFile, iDay);
    daily(kAddDailyDirectory, m_mapDailyDirectory, day.m_mapDirectory);
    daily(kAddDailyFileExt, m_mapDailyFileExt, day.m_mapFileExt);
    daily(kAddDailyHTTPError, m_mapDailyHTTPError, day.m_mapHTTPError);
    daily(kAddDailyReferrerURL, m_mapDailyReferrerURL, day.m_mapReferrerURL);
    daily(kAddDailyReferrerSite, m_mapDailyReferrerSite, day.m_mapReferrerSite);
    daily(kAddDailyTrackedFile, m_mapDailyTrackedFile, day.m_mapTrackedFile);
    daily(kAddDailySearchKeyword, m_mapDailySearchKeyword, day.m_mapSearchKeyword);
    daily(kAddDailySearchPhrase, m_mapDailySearchPhrase, day.m_mapSearchPhrase);
    daily(kAddDailyOS, m_mapDailyOS, day.m_mapOS);
    daily(kAddDailySpider, m_mapDailySpider, day.m_mapSpider);
    daily(kAddDailyBrowser, m_mapDailyBrowser, day.m_mapBrowser);
    daily(kAddDailyDept, m_mapDailyDept, day.m_mapDept);

    if (dw & kAddDailyFileType) AddVectorDaily(m_vecDailyFileType, day.m_vecFileType, iDay);
    if (dw & kAddDailySearchEngine) AddVectorDaily(m_vecDailySearchEngine, day.m_vecSearchEngine, iDay);
    if (dw & kAddDailyRegion) AddVectorDaily(m_vecDailyRegion, day.m_vecRegion, iDay);
}

CWebReportData& CWebReportData::operator+=(const CWebReportData& o) {
    // Averages and the most and least active picks cannot be had by adding two reports' values, so
    // the summary members are not touched in this function.
    CExDayStatData::operator+=(o);
    m_mapDayData += o.m_mapDayData;
    m_mapMonthData += o.m_mapMonthData;
    // Only positions present in both reports are added, so a target that was never sized takes
    // none.
    const size_t nWeek = std::min(m_vecDayOfWeekData.size(), o.m_vecDayOfWeekData.size());
    for (size_t i = 0; i < nWeek; ++i) m_vecDayOfWeekData[i] += o.m_vecDayOfWeekData[i];
    ForEachKeyedDaily(*this, o, [](auto& t, const auto& s) { AddKeyed(t, s); });
    AddKeyed(m_mapDailyFile, o.m_mapDailyFile);
    ForEachDailyVector(*this, o, [](auto& t, const auto& s) {
        const size_t n = std::min(t.size(), s.size());
        for (size_t i = 0; i < n; ++i) t[i] += s[i];
    });
    return *this;
}

CWebReportData& CWebReportData::operator=(const CWebReportData& o) {
    if (this == &o) return *this;
    // The base copy must come first: the tracked-file lookups further down search the table it
    // fills.
    CExDayStatData::operator=(o);
    m_mapDayData = o.m_mapDayData;
    m_mapMonthData = o.m_mapMonthData;
    m_vecDayOfWeekData = o.m_vecDayOfWeekData;
    ForEachKeyedDaily(*this, o, [](auto& t, const auto& s) { t = s; });
    m_mapDailyFile = o.m_mapDailyFile;
    ForEachDailyVector(*this, o, [](auto& t, const auto& s) { t = s; });
    // The copied names, pointing into this object's own tracked-file table.
    m_vecTrackedFile.clear();
    m_vecTrackedFile.reserve(o.m_vecTrackedFile.size());
    for (const CTrackedFileNameItem& it : o.m_vecTrackedFile) {
        // Only the name is taken over, as copying the whole item would bring along a pointer into
        // o's table.
        CTrackedFileNameItem copy;
        copy.m_strFileName = it.m_strFileName;
        CTrackedFilesStatData* pData = nullptr;
        // When the name is not found, m_pData keeps the new item's initial value. The item is
        // appended all the same, so the list has the length and order of o's.
        if (m_mapTrackedFile.Lookup(it.m_strFileName.c_str(), pData)) copy.m_pData = pData;
        m_vecTrackedFile.push_back(copy);
    }
    return *this;
}
