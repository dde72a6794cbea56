// The kinds of trimmable day tables, the reports that decide what each kind
// keeps, and the generic keep rules.
//
// Before a day is written its tables are cut to what the profile's reports
// can show plus a margin: every report over a table keeps the entries that
// rank first under its own sort field, item count x "datasavefactor" of them
// (n(report) below). The reports of one kind add up: an entry stays when any
// of them keeps it. The rules here only set save flags; the trimming run
// clears every flag first and the archive forms then write only flagged
// entries with hits.
//
// CDayStatDataLimitSizeProcessor holds, for one trimming run, the report id ->
// report node map of the profile's tree (nodes are borrowed: the tree must
// outlive the map or be re-entered with mfn_v_SetReportTree) and the data-save
// factor. Switched-off reports are entered like any other and keep their
// entries; a kind whose reports are all missing from the tree keeps nothing.
// Unusable settings (a kind without reports, a sort order other than
// descending, a sort field the generic rule cannot rank by) write the
// debug-mode line "<unit>(<line>) : ERROR! " and keep nothing for that report.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "app/EventLogManager.h"
#include "base/FixedStringMap.h"
#include "base/KHashMap.h"
#include "base/KVector.h"
#include "report/ReportID.h"
#include "report/ReportOption.h"
#include "report/SortFieldTable.h"
#include "report/WebBasePtrSortItem.h"
#include "stats/BaseStatData.h"
#include "stats/ExDayStatData.h"
#include "store/RankedSaveFlag.h"

class CProfileData;

// Kinds of trimmable tables of a day. 18 to 21 are reserved and name no table.
enum EStatDataType : int32_t {
    emSDTClientHost = 0,
    emSDTPagePath = 1,
    emSDTUser = 2,
    emSDTFile = 3,  // every file
    emSDTPage = 4,  // file-type group 0
    emSDTDownloadFile = 5,  // group 1
    emSDTImage = 6,  // group 2
    emSDTAudio = 7,  // group 4
    emSDTVideo = 8,  // group 3
    emSDTDirectory = 9,
    emSDTFileExt = 10,
    emSDTSpider = 11,
    emSDTBrowser = 12,
    emSDTOS = 13,
    emSDTFileReferrer = 14,
    emSDTReferrerURL = 15,
    emSDTReferrerSite = 16,
    emSDTTrackedFile = 17,
    emSDTTrackedFileParameter = 22,
    emSDTServerAttack = 23,
    emSDTWebError = 24,
    emSDTWinError = 25,
    emSDTCity = 26,
    emSDTSearchPhrase = 27,
    emSDTSearchKeyword = 28,
    emSDTClassCNet = 29,
    emSDTClassBNet = 30,
    emSDTTopDomain = 31,
    emSDTDomain = 32,
    emSDTISP = 33,
    emSDTServerName = 34,
    emSDTSiteName = 35,
    emSDTIPPort = 36,
    emSDTComputerName = 37,
    emSDTHostName = 38,
    emSDTDept = 39,
};
// Number of kind values, reserved ones included (0 to 39).
constexpr int kStatDataTypeCount = 40;

// Unit name in the debug-mode error lines of the keep rules.
inline constexpr const char* kStatKindUnit = "StatKindLimits";

class CDayStatDataLimitSizeProcessor {
public:
    // Default of the "datasavefactor" analysis option.
    static constexpr int kDefaultDataSaveFactor = 2;

    CDayStatDataLimitSizeProcessor();
    CDayStatDataLimitSizeProcessor(const CDayStatDataLimitSizeProcessor&) = delete;
    CDayStatDataLimitSizeProcessor& operator=(const CDayStatDataLimitSizeProcessor&) = delete;
    ~CDayStatDataLimitSizeProcessor() = default;

    // Empties the report map and enters every node of the tree under root in
    // pre-order (a later node of the same id governs), whatever its export
    // flag.
    void mfn_v_SetReportTree(const CReportOption& root);
    // The factor by which item counts are multiplied; the caller passes the
    // program-wide analysis option (already held in 1..100 when loaded).
    void mfn_v_SetDataSaveFactor(int iFactor) { m_iDataSaveFactor = iFactor; }
    int mfn_i_GetDataSaveFactor() const { return m_iDataSaveFactor; }

    // Empties vec and appends the report ids of the kind in their fixed order;
    // nothing for 18 to 21 and for values outside 0 to 39.
    static void mfn_v_GetItemCountReportIDArrayByDataType(EStatDataType eType, kvector<EReportID>& vec);
    // The same ids without copying (empty for the same values).
    static std::span<const EReportID> mfn_x_GetReportIDsByDataType(EStatDataType eType);

    // The node governing the id, or null when the tree has none.
    const CReportOption* mfn_p_GetReportOption(EReportID eID) const;
    // n(node): the node's item count times the factor, computed without
    // overflow and held in 0..INT32_MAX (a count or factor below 1 gives 0).
    int mfn_i_GetSaveItemCount(const CReportOption& node) const;
    // The largest n over the kind's reports present in the tree: the most
    // entries any one report of the kind keeps; 0 when none is present.
    int mfn_i_GetDataTypeSaveLimit(EStatDataType eType) const;
    // The measure the generic rule ranks the node's table by: its sort field
    // when that is hits, visits, bandwidth or pageviews with descending order.
    // Otherwise writes the debug-mode error line and returns false.
    bool mfn_b_GetGenericSortField(const CReportOption& node, ERptSortFieldType& eField) const;

    // ---- the trimming run (DayTrim.cpp) ----
    // Clears every flag of data, rebuilds the report map from the profile's
    // tree, takes the factor from the program-wide analysis options and
    // flags what the reports can show; nested entries then carry their flags
    // up to their parents. The attack list is cut in place. Returns 0.
    int mfn_i_ProcessData(const CProfileData& profile, CExDayStatData& data);
    // The same with no ranking limit: every record the rules would flag for
    // some ranking is kept (a stored day read back keeps what it held).
    int mfn_i_ProcessDataKeepingAll(const CProfileData& profile, CExDayStatData& data);

    // The rules of the run, each over one table; they only add flags (the
    // attack rule removes attacks). iFileType: -2 every file, 0..4 a group.
    void mfn_v_SetWebFileStatDataMapSaveFlagsByFileTypeData(CWebFileMap& map, int iFileType);
    void mfn_v_SetCientHostDataMapSaveFlags(CClientHostMap& map);
    void mfn_v_SetFileReferrerDataSaveFlagsByDataType(EStatDataType eType, CFileReferrerMap& map);
    // At most 100 status codes in map order, then per class (404, other 4xx,
    // 5xx) the first n referrers of failing files by hits.
    void mfn_v_SetWebErrorDataSaveFlags(CErrorMap& map);
    void mfn_v_SetWinErrorDataSaveFlags(CErrorMap& map);
    void mfn_v_SetIPStatMapSaveFlagsByDataType(EStatDataType eType, CNetworkMap& map);
    // Clears the tree's flags, then flags the root and the first max(10 x
    // item count, 1000) nodes by path ends with their ancestors (the tree's
    // flags are then as the infecting walk of the whole day leaves them).
    void mfn_v_SetPagePathDataSaveFlags(CWebVisitPathItem& root);
    // Every country, every region of China and the United States, the first
    // n cities per city report.
    void mfn_v_SetRegionDataSaveFlags(kvector<CRegionData>& vec);
    void mfn_v_SetSearchEngineDataSaveFlags(kvector<CSearchEngineStatData>& vec);
    // Keeps only the newest n(report) attacks (the list's tail), in order.
    void mfn_v_LimitServerAttackSaveFlags(kvector<CServerAttackStatData>& vec);
    // The sub-table keep rules on every tracked file with the save flag.
    void mfn_v_LimitTrackFileSubData(CTrackedFileMap& map);
    // ORs save and visit-open (3) into every visitor whose last access minus
    // t is below iSeconds. Not called by the run.
    static void mfn_v_SetClientHostSaveFlagByLastVisitTime(CClientHostMap& map, const CKTime& t, int iSeconds);

private:
    int Trim(const CProfileData& profile, CExDayStatData& data, int iSaveFactor);
    // The file rule of one file-type argument over files, the records of
    // the table that its listing accepts, in walk order. bPhrasesOnly, the
    // walk of a day kept whole: only each file's search phrases, every one
    // flagged where a report ranks them (files may be empty then).
    void FlagFilesOfType(CWebFileMap& map, int iFileType, const kvector<CWebFileStatData*>& files,
                         bool bPhrasesOnly);

    // The report map, set up at every trim: the ids of the report tree lie
    // in two short ranges, whose nodes sit in a table by id (no allocation
    // per trim); any other id goes to the hashed map.
    static constexpr int kReportSlotsPerRange = 256;
    static constexpr int kHighReportIDBase = 10000;
    // The table slot of eID, or -1 for an id outside both ranges.
    static int ReportSlot(EReportID eID);
    void EnterReportTree(const CReportOption& node);
    std::array<const CReportOption*, 2 * kReportSlotsPerRange> m_apReportOption{};
    khash_map<EReportID, const CReportOption*> m_mapReportOption;
    int m_iDataSaveFactor = kDefaultDataSaveFactor;
    // While a keep-all run trims: every record of the plain tables is kept.
    bool m_bKeepEveryRecord = false;
};

// The generic rule for a plain keyed table of one kind: for each report of the
// kind present in the tree, flag the first n(report) entries in descending
// order of the report's measure, among the entries whose measure is not 0.
template <class T, class ARG>
void fn_v_SetWebBaseDataMapSaveFlagsByDataType(const CDayStatDataLimitSizeProcessor& proc,
                                               kfixed_stringmap<T, ARG>& map, EStatDataType eType) {
    const std::span<const EReportID> ids = CDayStatDataLimitSizeProcessor::mfn_x_GetReportIDsByDataType(eType);
    if (ids.empty()) {
        fn_v_DebugErrorHere(kStatKindUnit, __LINE__);
        return;
    }
    // Reports that rank by one measure share a cut at the largest count,
    // and the table is walked once for all of them.
    CRankingCuts cuts;
    for (const EReportID eID : ids) {
        const CReportOption* pNode = proc.mfn_p_GetReportOption(eID);
        if (!pNode) continue;
        ERptSortFieldType eField = emRSFTNone;
        if (!proc.mfn_b_GetGenericSortField(*pNode, eField)) continue;
        cuts.mfn_v_Add(eField, false, static_cast<uint64_t>(proc.mfn_i_GetSaveItemCount(*pNode)));
    }
    fn_v_SetWebBaseDataMapCutSaveFlags(map, cuts, [](const CRankingCuts::SCut& cut, auto flag) {
        CBaseSortFields::mfn_b_Visit(static_cast<ERptSortFieldType>(cut.iField), flag);
    });
}

// The ranked-array item of a tracked file's sub-table: the record, the map
// entry its key is read from, two unused integers.
template <class T, class ARG = T&>
using CTrackFileSortItem = CWebBasePtrSortItem<typename kfixed_stringmap<T, ARG>::CAssoc*, int, int, CWebBaseStatData>;

// Replaces vec with one item per entry of map whose visits counter is above
// 0, ranked larger first (unstable, no second key) by the tracked-file
// sub-table field of eField (report/SortFieldTable.h: hits for 0, bandwidth
// for 2, the visits counter for every other field).
template <class T, class ARG>
void fn_v_GetSortedTrackFileHashMapArray(kfixed_stringmap<T, ARG>& map, kvector<CTrackFileSortItem<T, ARG>>& vec,
                                         ERptSortFieldType eField) {
    vec.clear();
    vec.reserve(map.GetCount());
    for (auto* p = map.mfn_p_GetFirstAssoc(); p; p = map.mfn_p_GetNextAssoc(p)) {
        if (p->value.m_i64Visits <= 0) continue;
        CTrackFileSortItem<T, ARG> item;
        item.m_pData = &p->value;
        item.m_Payload1 = p;
        vec.push_back(item);
    }
    CTrackedSubSortFields::mfn_b_Visit(CTrackedSubSortFields::mfn_e_RankingField(eField), [&](auto cmp) {
        std::sort(vec.begin(), vec.end(), CItemRecordCmp<decltype(cmp)>());
    });
}

// The keep rule of a tracked file's sub-table: the first n(node) entries of
// the ranked array by the node's sort field (its sort order plays no part);
// nothing when the tree has no node of that id.
template <class T, class ARG>
void fn_v_SetTrakFileSubHashMapSaveFlags(const CDayStatDataLimitSizeProcessor& proc, kfixed_stringmap<T, ARG>& map,
                                         EReportID eID) {
    const CReportOption* pNode = proc.mfn_p_GetReportOption(eID);
    if (!pNode) return;
    kvector<CTrackFileSortItem<T, ARG>> vec;
    fn_v_GetSortedTrackFileHashMapArray(map, vec, pNode->mfn_e_GetSortFieldType());
    const int n =
        std::min(proc.mfn_i_GetSaveItemCount(*pNode), static_cast<int>(std::min<size_t>(vec.size(), INT32_MAX)));
    for (int i = 0; i < n; ++i) vec[static_cast<size_t>(i)].m_pData->mfn_v_AddFlags(kStatFlagSave);
}
