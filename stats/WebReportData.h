// CWebReportData: the statistics of one report period. The day part (the
// CExDayStatData base) is the sum of the period's stored days; the members
// added here hold what only a period needs: the totals of every day, month
// and weekday, a per-day breakdown of eighteen keyed tables and of the
// file-type, search-engine and country vectors (the data of the daily
// charts), and the summaries built once the period is summed (the
// tracked-file list, the visits-per-visitor histogram and the activity
// summary; see PeriodSummary.cpp).
//
// A "day map" maps a day index (YYYYMMDD) to the counters of that day; a
// keyed daily table maps a key of a day table to the key's day map. Keys of
// the keyed daily tables come from g_FixedStrMapAllocator; a day map is an
// array on the general heap. A keyed daily table grows with keys times days.
//
// Use: mfn_v_Reset, mfn_v_Init, then operator+= once per day. Days may only
// be added to a sized object (mfn_v_Init sizes the weekday vector and the
// three vectors of day maps). The tracked-file list points into this
// object's m_mapTrackedFile and is invalid after the next reset, load or
// addition. Nothing here reports failure; exhausted memory throws
// std::bad_alloc. Not thread-safe.
#pragma once

#include <cstdint>
#include <string>

#include "base/DaySeries.h"
#include "base/KHashMap.h"
#include "config/ProfileData.h"
#include "stats/ExDayStatData.h"

// Day index -> counters of that day, sorted by day (base/DaySeries.h): a
// period is summed in day order, so a day's addition to a key's series is
// nearly always an append.
using CDailyBaseMap = CDaySeries<CWebBaseStatData>;
using CDailyFileMap = CDaySeries<CBaseWebFileStatData>;
// Key text -> the key's day map.
using CKeyedDailyMap = kfixed_stringmap<CDailyBaseMap, CDailyBaseMap&>;
using CKeyedDailyFileMap = kfixed_stringmap<CDailyFileMap, CDailyFileMap&>;
using CDailyTotalMap = khash_map<int, CWebDailyStatData>;

// Exclusive upper ends of the buckets of the visits-per-visitor histogram
// past the nine single counts, ended by 0. The seventh value (400) also sizes
// the counting table: 400 visits or more share the last bucket.
extern const int g_aNumberOfVisitLimit[8];

// Order of the tracked-file list: a before b when a's name is the greater
// (bytes compared unsigned; on an equal prefix the longer name is greater).
struct CDescendingTrackedFileNameItemSortByFileName {
    bool operator()(const CTrackedFileNameItem& a, const CTrackedFileNameItem& b) const {
        return a.m_strFileName > b.m_strFileName;
    }
};

class CWebReportData : public CExDayStatData {
public:
    static constexpr size_t kDayOfWeekCount = 7;
    static constexpr size_t kNumberOfVisitBuckets = 16;

    CWebReportData() = default;
    ~CWebReportData() override;

    // The day part's reset, then every member added here emptied (the
    // vectors with no entries) and the summary members back to their
    // construction values.
    void mfn_v_Reset() override;
    // The day part's sizing, then 243 country day maps, one file-type and
    // one search-engine day map per entry of the day part's vectors, and 7
    // weekday totals. Existing entries are kept; calling it twice changes
    // nothing.
    void mfn_v_Init(const CProjectData& project, const CProfileData& profile) override;

    // Adds one stored day under the day, month and weekday of its first
    // record (a day whose last record falls on another day is logged in
    // debug mode and still added under its first). Every entry of the
    // source tables is added, flagged or not, zero hits or not. Vector
    // entries past this object's sizes are not added. day must not be this
    // object.
    CWebReportData& operator+=(const CExDayStatData& day);

    // The steps of adding a day that this class adds to the day part's: each
    // changes its own members only, so that the steps of one day may run on
    // different threads at once. The date step only logs a day that spans
    // two dates.
    enum EAddSetPart : uint32_t {
        kAddSetDate = 1u << 0,
        kAddSetTotals = 1u << 1,  // day, month and weekday totals
        kAddDailyServerName = 1u << 2,
        kAddDailySiteName = 1u << 3,
        kAddDailyIPPort = 1u << 4,
        kAddDailyComputerName = 1u << 5,
        kAddDailyHostName = 1u << 6,
        kAddDailyFile = 1u << 7,
        kAddDailyDirectory = 1u << 8,
        kAddDailyFileExt = 1u << 9,
        kAddDailyHTTPError = 1u << 10,
        kAddDailyReferrerURL = 1u << 11,
        kAddDailyReferrerSite = 1u << 12,
        kAddDailyTrackedFile = 1u << 13,
        kAddDailySearchKeyword = 1u << 14,
        kAddDailySearchPhrase = 1u << 15,
        kAddDailyOS = 1u << 16,
        kAddDailySpider = 1u << 17,
        kAddDailyBrowser = 1u << 18,
        kAddDailyDept = 1u << 19,
        kAddDailyFileType = 1u << 20,
        kAddDailySearchEngine = 1u << 21,
        kAddDailyRegion = 1u << 22,
    };
    static constexpr uint32_t kAddAllSetParts = (1u << 23) - 1;
    // Steps of the three levels (CDayStatData::EAddPart, EAddExPart,
    // EAddSetPart).
    struct SDayParts {
        uint32_t dwDay = kAddAllParts;
        uint32_t dwEx = kAddAllExParts;
        uint32_t dwSet = kAddAllSetParts;
    };
    // The steps of operator+=(day) named in parts, in its order: the date
    // step, the day part's steps, then this class's others.
    void mfn_v_AddDayParts(const CExDayStatData& day, const SDayParts& parts);

    // Adds a whole period set (day part, day/month/weekday totals, every
    // keyed daily table and vector of day maps, by key and index); the
    // tracked-file list, histogram and summary stay. o must not be this
    // object.
    CWebReportData& operator+=(const CWebReportData& o);
    // Copies the day part, the totals, the daily tables and vectors; the
    // tracked-file list is rebuilt over this object's own table. The
    // histogram and summary members keep their values.
    CWebReportData& operator=(const CWebReportData& o);

    // ---- file form (ReportDataFile.cpp) ----
    // Writes the day part (day-file form, only flagged entries with hits),
    // the day and month totals, the weekday totals, the three vectors of day
    // maps and the 18 keyed daily tables; a key of a daily table is written
    // only when its summed table holds it with the save bit set. Lookups in
    // the summed tables may reorder their hash chains; nothing else changes.
    // Returns true; a write error throws CKException.
    bool mfn_b_Save(CKArchive& ar);
    // Resets this object, then reads what mfn_b_Save wrote, the day part in
    // the current day-file layout (g_dwReadProfileDatFileVer is set to it).
    // Vectors take the sizes stored in the file. Returns true; a short or
    // damaged file throws CKException (counts and lengths are checked before
    // anything is sized by them) and leaves the object partly filled, owning
    // all it holds.
    bool mfn_b_Load(CKArchive& ar);

    // ---- period summaries (PeriodSummary.cpp) ----
    // Visitors by number of visits in 16 buckets from m_mapUniqueVisitor;
    // an empty map leaves the histogram as it is.
    void mfn_v_GenerateNumberOfVisitData();
    // Busiest and quietest day (each with that day's own visits and
    // bandwidth), weekday and hour, and weekday/weekend averages, from the
    // day map, the weekday and hour totals and the span. Fills the summary
    // fields once after a reset.
    void mfn_v_GenerateActivitySummaryData();
    // The tracked files with hits, larger name first.
    void mfn_v_RefreshTrackedFileArray();
    // Resets (keys kept) the referring sites that "ignoreinternalreferrer"
    // (internal sites) or a "showseinreferrer" off (search engines) hide,
    // and the referring URLs whose site is such a site.
    void mfn_v_AppySysOptionToReferrerData();

    // Room for one referring-URL key while it is split; longer keys are cut.
    static constexpr size_t kReferrerWorkBufferSize = 262144;

    CDailyTotalMap m_mapDayData;
    CDailyTotalMap m_mapMonthData;
    kvector<CWebDailyStatData> m_vecDayOfWeekData;  // 0 Sunday .. 6 Saturday
    CKeyedDailyMap m_mapDailyServerName;
    CKeyedDailyMap m_mapDailySiteName;
    CKeyedDailyMap m_mapDailyIPPort;
    CKeyedDailyMap m_mapDailyComputerName;
    CKeyedDailyMap m_mapDailyHostName;
    CKeyedDailyFileMap m_mapDailyFile;
    CKeyedDailyMap m_mapDailyDirectory;
    CKeyedDailyMap m_mapDailyFileExt;
    CKeyedDailyMap m_mapDailyHTTPError;
    CKeyedDailyMap m_mapDailyReferrerURL;
    CKeyedDailyMap m_mapDailyReferrerSite;
    CKeyedDailyMap m_mapDailyTrackedFile;
    kvector<CDailyBaseMap> m_vecDailyFileType;  // as the day part's m_vecFileType
    kvector<CDailyBaseMap> m_vecDailySearchEngine;  // as m_vecSearchEngine
    CKeyedDailyMap m_mapDailySearchKeyword;
    CKeyedDailyMap m_mapDailySearchPhrase;
    CKeyedDailyMap m_mapDailyOS;
    CKeyedDailyMap m_mapDailySpider;
    CKeyedDailyMap m_mapDailyBrowser;
    CKeyedDailyMap m_mapDailyDept;
    kvector<CDailyBaseMap> m_vecDailyRegion;  // country id 0..242
    kvector<CTrackedFileNameItem> m_vecTrackedFile;
    kvector<int64_t> m_vecNumberOfVisit;
    int64_t m_i64WeekdayAvgVisits = 0;
    int64_t m_i64WeekdayAvgHits = 0;
    int64_t m_i64WeekendAvgVisits = 0;
    int64_t m_i64WeekendAvgHits = 0;
    int m_iMostActiveDayOfWeek = -1;
    int m_iLeastActiveDayOfWeek = -1;
    int m_iMostActiveDayIdx = 0;
    int64_t m_i64MostActiveDayHits = 0;
    int64_t m_i64MostActiveDayVisits = 0;
    int64_t m_i64MostActiveDayBandwidth = 0;
    int m_iLeastActiveDayIdx = 0;
    int64_t m_i64LeastActiveDayHits = 0;
    int64_t m_i64LeastActiveDayVisits = 0;
    int64_t m_i64LeastActiveDayBandwidth = 0;
    int m_iMostActiveHour = -1;
    int m_iLeastActiveHour = -1;

private:
    void ResetSummary();
};

// Replaces the file at sPath with the file form of set (mfn_b_Save). The
// data go to a temporary file first, so a failed save leaves the previous
// file as it was. Throws CKException "failed in creating <path>" or "failed
// in writing <path>".
void fn_v_SaveReportDataFile(const std::string& sPath, CWebReportData& set);
// Reads the file at sPath into set (mfn_b_Load; the caller sizes the set with
// mfn_v_Init beforehand as for any period, the load takes the stored sizes).
// Throws CKException "failed in opening <path>", or the archive's error for
// a short or damaged file.
void fn_v_LoadReportDataFile(const std::string& sPath, CWebReportData& set);

// Adds every entry of src (key text, "" for none) into table under day
// index iDay: the entry's CWebBaseStatData part into the key's day map.
template <class S>
void fn_v_AddFixedStrMapBaseDataToReportDailyData(CKeyedDailyMap& table, const kfixed_stringmap<S, S&>& src, int iDay) {
    for (auto* p = src.mfn_p_GetFirstAssoc(); p; p = src.mfn_p_GetNextAssoc(p))
        table.mfn_p_GetAssocLike(*p)->value[iDay] += static_cast<const CWebBaseStatData&>(p->value);
}
