// The trimming run of CDayStatDataLimitSizeProcessor and the keep rules of the
// tables that need more than the generic rule (files by group, visitors,
// stolen-object referrers, errors, networks, page paths, regions, search
// engines, attacks, tracked-file sub-tables).
#include <algorithm>
#include <cstring>

#include "app/EventLogManager.h"
#include "classify/KavroCountry.h"
#include "config/ProfileData.h"
#include "store/LogDataManager.h"
#include "store/LazyRanking.h"
#include "store/StatKindLimits.h"

namespace {

// Arrays that gather entries across many parent entries reserve this much.
constexpr size_t kGatherReserve = 100000;
// The most status codes a day keeps.
constexpr unsigned int kMaxStatusCodes = 100;

size_t ClampCount(int n, size_t nSize) { return n <= 0 ? 0 : std::min(static_cast<size_t>(n), nSize); }

// The flag step of a ranking by cmp: flags a record that does not rank
// level with an empty one (its measure is not 0).
const CWebBaseStatData kEmptyRecord{};
template <class Cmp>
struct CFlagNonZero {
    template <class T>
    void operator()(T* p) const {
        if (Cmp()(p, &kEmptyRecord) != Cmp()(&kEmptyRecord, p)) p->mfn_v_AddFlags(kStatFlagSave);
    }
};

// The ranking step of the network and city rules: sorts vec by the node's
// base field (report/SortFieldTable.h, descending order) and flags the first
// n records whose measure is not 0. Other settings log and flag nothing; the
// array keeps the order it had.
template <class T>
void RankAndFlagNonZero(const CDayStatDataLimitSizeProcessor& proc, const CReportOption& node,
                        CLazyRanking<T>& ranking, size_t nSize) {
    const ERptSortFieldType eField = node.mfn_e_GetSortFieldType();
    const size_t n = ClampCount(proc.mfn_i_GetSaveItemCount(node), nSize);
    const bool bDescending = node.mfn_e_GetSortType() == emRSTDescending;
    const bool bUsable = CBaseSortFields::mfn_b_Visit(eField, [&](auto cmp) {
        using Flag = CFlagNonZero<decltype(cmp)>;
        if (bDescending)
            ranking.mfn_v_SortAndTakeFirst(cmp, n, Flag());
        else
            ranking.mfn_v_TakeFirst(n, Flag());
    });
    if (bUsable && bDescending) return;
    fn_v_DebugErrorHere(kStatKindUnit, __LINE__);
    if (!bUsable)
        for (size_t i = 0; i < n; ++i) fn_v_DebugErrorHere(kStatKindUnit, __LINE__);
}

void AddSaveFlag(CWebBaseStatData* p) { p->mfn_v_AddFlags(kStatFlagSave); }

// The status-code tables rank by one field whatever their reports store.
using CStatusCodeCmp = CStatusCodeSortFields::CCmp<CStatusCodeSortFields::kFallback>;

// Flags the first n of vec after sorting it by the status-code tables' one
// field (hits, larger first).
void SortByHitsAndFlag(kvector<CWebBaseStatData*>& vec, int n) {
    CLazyRanking<CWebBaseStatData> ranking(vec);
    ranking.mfn_v_SortAndTakeFirst(CStatusCodeCmp(), ClampCount(n, vec.size()), AddSaveFlag);
}

// Appends every referrer of every failing file of the code entry.
void GatherErrorReferrers(CErrorStatData& code, kvector<CWebBaseStatData*>& vec) {
    for (auto& file : code.m_mapFile)
        for (auto& ref : file.value.m_mapReferrer) vec.push_back(&ref.value);
}

// The file groups that have their own kinds (0 pages to 4 audio files).
constexpr int kFileGroups = 5;

// The records each file-type listing accepts (no alias; a group, or every
// type), gathered in one walk of the file table in its walk order.
struct FileCandidates {
    kvector<CWebFileStatData*> byGroup[kFileGroups];
    kvector<CWebFileStatData*> every;
    kvector<CWebFileStatData*>& Of(int iFileType) { return iFileType == -2 ? every : byGroup[iFileType]; }
};

void GatherFiles(CWebFileMap& map, FileCandidates& c) {
    c.every.reserve(map.GetCount());
    for (auto* p = map.mfn_p_GetFirstAssoc(); p; p = map.mfn_p_GetNextAssoc(p)) {
        CWebFileStatData* pRec = &p->value;
        if (pRec->m_pAliasOf) continue;
        c.every.push_back(pRec);
        if (pRec->m_iFileType >= 0 && pRec->m_iFileType < kFileGroups) c.byGroup[pRec->m_iFileType].push_back(pRec);
    }
}

}  // namespace

int CDayStatDataLimitSizeProcessor::mfn_i_ProcessData(const CProfileData& profile, CExDayStatData& data) {
    return Trim(profile, data, CLogDataManager::X().mfn_x_GetWebLogOption().m_AnalyzeOption.m_iDataSaveFactor);
}

int CDayStatDataLimitSizeProcessor::mfn_i_ProcessDataKeepingAll(const CProfileData& profile, CExDayStatData& data) {
    m_bKeepEveryRecord = true;
    const int iRet = Trim(profile, data, INT32_MAX);
    m_bKeepEveryRecord = false;
    return iRet;
}

int CDayStatDataLimitSizeProcessor::Trim(const CProfileData& profile, CExDayStatData& data, int iSaveFactor) {
    // The path tree's flags are cleared and carried up by its own rule.
    data.mfn_v_ClearTableFlags();
    mfn_v_SetReportTree(profile.m_ReportOption);
    mfn_v_SetDataSaveFactor(iSaveFactor);

    if (m_bKeepEveryRecord) {
        // Every record of the plain tables is kept below (a ranking only
        // adds the save flag to records of its own table); each file's
        // search phrases are kept whole where a report shows them.
        for (const int iFileType : {0, 1, 2, 3, 4, -2}) FlagFilesOfType(data.m_mapFile, iFileType, {}, true);
    } else {
        {
            FileCandidates files;
            GatherFiles(data.m_mapFile, files);
            for (const int iFileType : {0, 1, 2, 3, 4, -2})
                FlagFilesOfType(data.m_mapFile, iFileType, files.Of(iFileType), false);
        }
        mfn_v_SetCientHostDataMapSaveFlags(data.m_mapClientHost);

        fn_v_SetWebBaseDataMapSaveFlagsByDataType(*this, data.m_mapUser, emSDTUser);
        fn_v_SetWebBaseDataMapSaveFlagsByDataType(*this, data.m_mapDirectory, emSDTDirectory);
        fn_v_SetWebBaseDataMapSaveFlagsByDataType(*this, data.m_mapFileExt, emSDTFileExt);
        fn_v_SetWebBaseDataMapSaveFlagsByDataType(*this, data.m_mapReferrerURL, emSDTReferrerURL);
        fn_v_SetWebBaseDataMapSaveFlagsByDataType(*this, data.m_mapReferrerSite, emSDTReferrerSite);
        fn_v_SetWebBaseDataMapSaveFlagsByDataType(*this, data.m_mapTrackedFile, emSDTTrackedFile);
        fn_v_SetWebBaseDataMapSaveFlagsByDataType(*this, data.m_mapSearchKeyword, emSDTSearchKeyword);
        fn_v_SetWebBaseDataMapSaveFlagsByDataType(*this, data.m_mapSearchPhrase, emSDTSearchPhrase);
        fn_v_SetWebBaseDataMapSaveFlagsByDataType(*this, data.m_mapOS, emSDTOS);
        fn_v_SetWebBaseDataMapSaveFlagsByDataType(*this, data.m_mapSpider, emSDTSpider);
        fn_v_SetWebBaseDataMapSaveFlagsByDataType(*this, data.m_mapBrowser, emSDTBrowser);
        fn_v_SetWebBaseDataMapSaveFlagsByDataType(*this, data.m_mapTopDomain, emSDTTopDomain);
        fn_v_SetWebBaseDataMapSaveFlagsByDataType(*this, data.m_mapDomain, emSDTDomain);
        fn_v_SetWebBaseDataMapSaveFlagsByDataType(*this, data.m_mapISP, emSDTISP);
    }
    // Not among the tables kept whole: the file-referrer pairs keep what
    // their rankings take.
    fn_v_SetWebBaseDataMapSaveFlagsByDataType(*this, data.m_mapFileReferrer, emSDTFileReferrer);
    if (!m_bKeepEveryRecord) {
        fn_v_SetWebBaseDataMapSaveFlagsByDataType(*this, data.m_mapServerName, emSDTServerName);
        fn_v_SetWebBaseDataMapSaveFlagsByDataType(*this, data.m_mapSiteName, emSDTSiteName);
        fn_v_SetWebBaseDataMapSaveFlagsByDataType(*this, data.m_mapIPPort, emSDTIPPort);
        fn_v_SetWebBaseDataMapSaveFlagsByDataType(*this, data.m_mapComputerName, emSDTComputerName);
        fn_v_SetWebBaseDataMapSaveFlagsByDataType(*this, data.m_mapHostName, emSDTHostName);
        fn_v_SetWebBaseDataMapSaveFlagsByDataType(*this, data.m_mapDept, emSDTDept);
    }
    if (m_bKeepEveryRecord) {
        // Kept whole, the tables also hold the records no ranking takes (a
        // referring URL with hits but no visit of its own yet): the piece of
        // the day that follows adds to them.
        auto keep = [](auto& map) {
            for (auto& e : map) e.value.mfn_v_AddFlags(kStatFlagSave);
        };
        keep(data.m_mapClientHost);
        keep(data.m_mapRemoteHost);
        keep(data.m_mapUser);
        keep(data.m_mapFile);
        keep(data.m_mapDirectory);
        keep(data.m_mapFileExt);
        keep(data.m_mapReferrerURL);
        keep(data.m_mapReferrerSite);
        keep(data.m_mapTrackedFile);
        keep(data.m_mapSearchKeyword);
        keep(data.m_mapSearchPhrase);
        keep(data.m_mapOS);
        keep(data.m_mapSpider);
        keep(data.m_mapBrowser);
        keep(data.m_mapTopDomain);
        keep(data.m_mapDomain);
        keep(data.m_mapISP);
        keep(data.m_mapServerName);
        keep(data.m_mapSiteName);
        keep(data.m_mapIPPort);
        keep(data.m_mapComputerName);
        keep(data.m_mapHostName);
        keep(data.m_mapDept);
    }

    mfn_v_SetFileReferrerDataSaveFlagsByDataType(emSDTFileReferrer, data.m_mapFileReferrer);
    mfn_v_SetWebErrorDataSaveFlags(data.m_mapHTTPError);
    mfn_v_SetWinErrorDataSaveFlags(data.m_mapWin32Error);
    mfn_v_SetIPStatMapSaveFlagsByDataType(emSDTClassBNet, data.m_mapClassBNet);
    mfn_v_SetIPStatMapSaveFlagsByDataType(emSDTClassCNet, data.m_mapClassCNet);
    for (auto& net : data.m_mapClassANet) net.value.mfn_v_AddFlags(kStatFlagSave);

    mfn_v_SetPagePathDataSaveFlags(data.m_PathTree);
    mfn_v_SetRegionDataSaveFlags(data.m_vecRegion);
    mfn_v_SetSearchEngineDataSaveFlags(data.m_vecSearchEngine);
    mfn_v_LimitServerAttackSaveFlags(data.m_vecServerAttack);
    mfn_v_LimitTrackFileSubData(data.m_mapTrackedFile);

    data.mfn_v_InfectTableFlags();
    return 0;
}

void CDayStatDataLimitSizeProcessor::mfn_v_SetWebFileStatDataMapSaveFlagsByFileTypeData(CWebFileMap& map,
                                                                                        int iFileType) {
    kvector<CWebFileStatData*> files;
    if (iFileType == -2 || (iFileType >= 0 && iFileType < kFileGroups)) {
        FileCandidates all;
        GatherFiles(map, all);
        files.swap(all.Of(iFileType));
    }
    FlagFilesOfType(map, iFileType, files, false);
}

void CDayStatDataLimitSizeProcessor::FlagFilesOfType(CWebFileMap& map, int iFileType,
                                                     const kvector<CWebFileStatData*>& files, bool bPhrasesOnly) {
    EStatDataType eType;
    switch (iFileType) {
        case -2: eType = emSDTFile; break;
        case 0: eType = emSDTPage; break;
        case 1: eType = emSDTDownloadFile; break;
        case 2: eType = emSDTImage; break;
        case 3: eType = emSDTVideo; break;
        case 4: eType = emSDTAudio; break;
        default: fn_v_DebugErrorHere(kStatKindUnit, __LINE__); return;
    }
    const std::span<const EReportID> ids = mfn_x_GetReportIDsByDataType(eType);
    if (ids.empty()) {
        fn_v_DebugErrorHere(kStatKindUnit, __LINE__);
        return;
    }
    // Reports that rank by the same measure share one cut at the largest
    // count (RankedSaveFlag.h): each ranking runs once.
    CRankingCuts cuts;
    for (const EReportID eID : ids) {
        const CReportOption* pNode = mfn_p_GetReportOption(eID);
        if (!pNode) continue;
        const ERptSortFieldType eField = pNode->mfn_e_GetSortFieldType();
        const uint64_t n = static_cast<uint64_t>(mfn_i_GetSaveItemCount(*pNode));
        if (pNode->mfn_e_GetSortType() != emRSTDescending) {
            // Only the hits ranking has an ascending form: fewest hits first.
            if (eField == emRSFTHits)
                cuts.mfn_v_Add(eField, true, n);
            else
                fn_v_DebugErrorHere(kStatKindUnit, __LINE__);
            continue;
        }
        if (CFileSortFields::mfn_b_Has(eField)) {
            cuts.mfn_v_Add(eField, false, n);
        } else if (eField == emRSFTSearchPhrases) {
            // Each file's phrases by the plain item count; they are stored only
            // with a file that stays.
            const int iCount = pNode->mfn_i_GetItemCount();
            cuts.mfn_v_Add(eField, false, iCount > 0 ? static_cast<uint64_t>(iCount) : 0);
        } else {
            fn_v_DebugErrorHere(kStatKindUnit, __LINE__);
        }
    }
    kvector<CWebFileStatData*> scratch;
    const CRecordKeyOf<CWebFileStatData, CWebFileStatData&> keyOf(map);
    for (const CRankingCuts::SCut& cut : cuts.mfn_x_GetCuts()) {
        if (bPhrasesOnly && (cut.bAscending || cut.iField != emRSFTSearchPhrases)) continue;
        auto flag = [&](auto cmp) { fn_v_SetCandidateSaveFlags(files, cmp, cut.n, scratch, keyOf); };
        if (cut.bAscending) {
            flag(CAscendingWebBaseStatDataSortByHits());
            continue;
        }
        if (cut.iField == emRSFTSearchPhrases) {
            for (auto& file : map) {
                if (file.value.m_mapSearchPhrase.IsEmpty()) continue;
                // A day kept whole for a later piece keeps every phrase: a
                // phrase cut here would lose the counts it had so far once
                // the next piece adds to it.
                if (bPhrasesOnly) {
                    for (auto& phrase : file.value.m_mapSearchPhrase) phrase.value.mfn_v_AddFlags(kStatFlagSave);
                    continue;
                }
                fn_v_SetWebBaseDataMapSaveFlags(file.value.m_mapSearchPhrase, CDescendingWebBaseStatDataSortByHits(),
                                                cut.n);
            }
            continue;
        }
        CFileSortFields::mfn_b_Visit(static_cast<ERptSortFieldType>(cut.iField), flag);
    }
}

void CDayStatDataLimitSizeProcessor::mfn_v_SetCientHostDataMapSaveFlags(CClientHostMap& map) {
    const std::span<const EReportID> ids = mfn_x_GetReportIDsByDataType(emSDTClientHost);
    if (ids.empty()) {
        fn_v_DebugErrorHere(kStatKindUnit, __LINE__);
        return;
    }
    // One walk of the table and one cut per ranking (RankedSaveFlag.h).
    CRankingCuts cuts;
    for (const EReportID eID : ids) {
        const CReportOption* pNode = mfn_p_GetReportOption(eID);
        if (!pNode) continue;
        const ERptSortFieldType eField = pNode->mfn_e_GetSortFieldType();
        const uint64_t n = static_cast<uint64_t>(mfn_i_GetSaveItemCount(*pNode));
        if (pNode->mfn_e_GetSortType() != emRSTDescending) {
            fn_v_DebugErrorHere(kStatKindUnit, __LINE__);
            continue;
        }
        if (CVisitorSortFields::mfn_b_Has(eField))
            cuts.mfn_v_Add(eField, false, n);
        else
            fn_v_DebugErrorHere(kStatKindUnit, __LINE__);
    }
    fn_v_SetWebBaseDataMapCutSaveFlags(map, cuts, [](const CRankingCuts::SCut& cut, auto flag) {
        CVisitorSortFields::mfn_b_Visit(static_cast<ERptSortFieldType>(cut.iField), flag);
    });
}

void CDayStatDataLimitSizeProcessor::mfn_v_SetFileReferrerDataSaveFlagsByDataType(EStatDataType eType,
                                                                                  CFileReferrerMap& map) {
    if (map.IsEmpty()) return;
    const std::span<const EReportID> ids = mfn_x_GetReportIDsByDataType(eType);
    if (ids.empty()) {
        fn_v_DebugErrorHere(kStatKindUnit, __LINE__);
        return;
    }
    kvector<CWebBaseStatData*> vec;
    vec.reserve(kGatherReserve);
    for (auto& obj : map)
        for (auto& ref : obj.value.m_mapReferrer) vec.push_back(&ref.value);
    CLazyRanking<CWebBaseStatData> ranking(vec);
    for (const EReportID eID : ids) {
        const CReportOption* pNode = mfn_p_GetReportOption(eID);
        if (!pNode) continue;
        const size_t n = ClampCount(mfn_i_GetSaveItemCount(*pNode), vec.size());
        const bool bRanked = CStolenPairSortFields::mfn_b_Visit(
            pNode->mfn_e_GetSortFieldType(), [&](auto cmp) { ranking.mfn_v_SortAndTakeFirst(cmp, n, AddSaveFlag); });
        if (!bRanked) ranking.mfn_v_TakeFirst(n, AddSaveFlag);  // the present order
    }
}

void CDayStatDataLimitSizeProcessor::mfn_v_SetWebErrorDataSaveFlags(CErrorMap& map) {
    if (map.GetCount() > kMaxStatusCodes) fn_v_DebugErrorHere(kStatKindUnit, __LINE__);
    unsigned int nFlagged = 0;
    for (auto* p = map.mfn_p_GetFirstAssoc(); p && nFlagged < kMaxStatusCodes;
         p = map.mfn_p_GetNextAssoc(p), ++nFlagged)
        p->value.mfn_v_AddFlags(kStatFlagSave);

    struct ErrorClass {
        EReportID eID;
        bool (*match)(const char*);
    };
    static constexpr ErrorClass kClasses[] = {
        {emRIDE404PageNotFoundErrors, [](const char* k) { return std::strncmp(k, "404", 3) == 0; }},
        {emRIDOtherClientErrors, [](const char* k) { return k[0] == '4' && std::strncmp(k, "404", 3) != 0; }},
        {emRIDServerErrors, [](const char* k) { return k[0] == '5'; }},
    };
    kvector<CWebBaseStatData*> vec;
    for (const ErrorClass& c : kClasses) {
        vec.clear();
        vec.reserve(kGatherReserve);
        for (auto& code : map) {
            const char* pcszKey = code.key.c_str();
            if (std::strlen(pcszKey) < 3) {
                LOG("%s is not valid status code", pcszKey);
                continue;
            }
            if (c.match(pcszKey)) GatherErrorReferrers(code.value, vec);
        }
        const CReportOption* pNode = mfn_p_GetReportOption(c.eID);
        if (pNode) SortByHitsAndFlag(vec, mfn_i_GetSaveItemCount(*pNode));
    }
    for (auto& code : map) code.value.mfn_v_InfectFlags();
}

void CDayStatDataLimitSizeProcessor::mfn_v_SetWinErrorDataSaveFlags(CErrorMap& map) {
    const CReportOption* pNode = mfn_p_GetReportOption(emRIDWindowsErrorsGrid126);
    if (!pNode) return;
    const int n = mfn_i_GetSaveItemCount(*pNode);
    fn_v_SetWebBaseDataMapSaveFlags(map, CStatusCodeCmp(), static_cast<uint64_t>(n));
    kvector<CWebBaseStatData*> vec;
    vec.reserve(kGatherReserve);
    for (auto& code : map) GatherErrorReferrers(code.value, vec);
    SortByHitsAndFlag(vec, n);
    for (auto& code : map) code.value.mfn_v_InfectFlags();
}

void CDayStatDataLimitSizeProcessor::mfn_v_SetIPStatMapSaveFlagsByDataType(EStatDataType eType, CNetworkMap& map) {
    if (map.IsEmpty()) return;
    const std::span<const EReportID> ids = mfn_x_GetReportIDsByDataType(eType);
    if (ids.empty()) {
        fn_v_DebugErrorHere(kStatKindUnit, __LINE__);
        return;
    }
    // Ranked stably from the networks in key order, so that the rows level
    // at a cut are the same ones whatever order the table was filled in (a
    // day made of pieces walks its table in another order than one run).
    kvector<CNetworkMap::CAssoc*> nets;
    nets.reserve(map.GetCount());
    for (auto& net : map) nets.push_back(&net);
    std::sort(nets.begin(), nets.end(), [](const auto* a, const auto* b) { return a->key < b->key; });
    kvector<CReferrerStatData*> vec;
    vec.reserve(nets.size());
    for (auto* pNet : nets) vec.push_back(&pNet->value);
    CLazyRanking<CReferrerStatData> ranking(vec, true);
    for (const EReportID eID : ids)
        if (const CReportOption* pNode = mfn_p_GetReportOption(eID))
            RankAndFlagNonZero(*this, *pNode, ranking, vec.size());
}

void CDayStatDataLimitSizeProcessor::mfn_v_SetPagePathDataSaveFlags(CWebVisitPathItem& root) {
    // The tree is far larger than the cache: its flags are cleared in the
    // walk that ranks its nodes, and only the chains up from the nodes kept
    // are marked afterwards (not a second walk of every node).
    const CReportOption* pNode = mfn_p_GetReportOption(emRIDTopPathThroughAccess);
    if (!pNode) {
        root.mfn_v_ClearFlags();
        root.m_dwFlags |= kStatFlagSave;
        return;
    }
    kvector<CWebVisitPathItem*> vec;
    root.mfn_v_ClearFlagsAndGetSortedPathItemArray(vec);
    root.m_dwFlags |= kStatFlagSave;
    const int64_t nWanted = std::max<int64_t>(10 * static_cast<int64_t>(pNode->mfn_i_GetItemCount()), 1000);
    const size_t n = std::min(static_cast<size_t>(nWanted), vec.size());
    for (size_t i = 0; i < n; ++i) vec[i]->mfn_v_AddFlagsUpward(kStatFlagSave);
}

void CDayStatDataLimitSizeProcessor::mfn_v_SetRegionDataSaveFlags(kvector<CRegionData>& vec) {
    for (CRegionData& country : vec) country.mfn_v_AddFlags(kStatFlagSave);
    for (const size_t id : {static_cast<size_t>(emCIDChina), static_cast<size_t>(emCIDUnitedStates)}) {
        if (id >= vec.size()) continue;
        for (auto& region : vec[id].m_mapChild) region.value.mfn_v_AddFlags(kStatFlagSave);
    }
    kvector<CRegionData*> cities;
    cities.reserve(kGatherReserve);
    for (CRegionData& country : vec)
        for (auto& region : country.m_mapChild)
            for (auto& city : region.value.m_mapChild) cities.push_back(&city.value);
    CLazyRanking<CRegionData> ranking(cities);
    for (const EReportID eID : {emRIDMostActiveCitiesBar, emRIDMostActiveCitiesGrid})
        if (const CReportOption* pNode = mfn_p_GetReportOption(eID))
            RankAndFlagNonZero(*this, *pNode, ranking, cities.size());
}

void CDayStatDataLimitSizeProcessor::mfn_v_SetSearchEngineDataSaveFlags(kvector<CSearchEngineStatData>& vec) {
    const CReportOption* pNode = mfn_p_GetReportOption(emRIDPhraseBySearchEngines);
    if (!pNode) return;
    const int n = mfn_i_GetSaveItemCount(*pNode);
    kvector<CReferrerStatData*> phrases;
    for (CSearchEngineStatData& engine : vec) {
        phrases.clear();
        phrases.reserve(engine.m_mapSearchPhrase.GetCount());
        for (auto& p : engine.m_mapSearchPhrase) phrases.push_back(&p.value);
        // Phrases level on visits at the cut are taken by key: a period
        // summed from a day read back in another record order (a day an
        // appended run reopened) must keep the phrases one run keeps.
        kvsa_detail::FlagTopRecords(phrases, CDescendingWebBaseStatDataSortByVisits(),
                                    ClampCount(n, phrases.size()),
                                    CRecordKeyOf<CReferrerStatData, CReferrerStatData&>(engine.m_mapSearchPhrase));
    }
}

void CDayStatDataLimitSizeProcessor::mfn_v_LimitServerAttackSaveFlags(kvector<CServerAttackStatData>& vec) {
    const CReportOption* pNode = mfn_p_GetReportOption(emRIDMostRecentServerAttack);
    if (!pNode) return;
    const size_t n = ClampCount(mfn_i_GetSaveItemCount(*pNode), vec.size());
    if (n >= vec.size()) return;
    vec.erase(vec.begin(), vec.end() - static_cast<std::ptrdiff_t>(n));
}

void CDayStatDataLimitSizeProcessor::mfn_v_LimitTrackFileSubData(CTrackedFileMap& map) {
    for (auto& tf : map) {
        CTrackedFilesStatData& r = tf.value;
        if (!(r.m_dwFlags & kStatFlagSave)) continue;
        fn_v_SetTrakFileSubHashMapSaveFlags(*this, r.m_mapFileReferrer, emRIDReferrersOfFile);
        fn_v_SetTrakFileSubHashMapSaveFlags(*this, r.m_mapVisitReferrer, emRIDReferrersOfVisitsWhoAccessedFile);
        fn_v_SetTrakFileSubHashMapSaveFlags(*this, r.m_mapQueryString, emRIDTopParameters);
        fn_v_SetTrakFileSubHashMapSaveFlags(*this, r.m_mapParameter, emRIDParameterAnalysis);
        for (auto& param : r.m_mapParameter)
            if (param.value.m_dwFlags & kStatFlagSave)
                fn_v_SetTrakFileSubHashMapSaveFlags(*this, param.value.m_mapValue, emRIDParameterAnalysis);
    }
}

void CDayStatDataLimitSizeProcessor::mfn_v_SetClientHostSaveFlagByLastVisitTime(CClientHostMap& map, const CKTime& t,
                                                                                int iSeconds) {
    for (auto& v : map) {
        const int64_t iDiff =
            static_cast<int64_t>(v.value.m_tmLastAccess.GetTime()) - static_cast<int64_t>(t.GetTime());
        if (iDiff < iSeconds) v.value.mfn_v_AddFlags(3u);
    }
}
