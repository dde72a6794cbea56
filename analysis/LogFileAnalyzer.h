// CLogFileAnalyzer: the analysis engine. One object per analysed profile
// reads every record of the project's log sources (time-merged by the log
// file manager) and counts it into the statistics of its day, held by the
// profile's own store (m_StatDataManager), which writes the day files,
// "live.dat", "ip.dat" and "main.dat" so that the next run resumes where this
// one stopped.
//
// Sources:
//   AnalyzerRun.cpp        the run: preparation, record loop, memory guard,
//                          closing saves, time-range resolution
//   AnalyzerDay.cpp        day switches, unique addresses, visitor buffers
//   AnalyzerRecord.cpp     one record: the list of named steps
//   AnalyzerLane.cpp       the hit side's half of the visitor lane: start,
//                          hand-over, waits
//   AnalyzerVisits.cpp     visitors, visits and users
//   AnalyzerHitSteps.cpp   per-hit tables (status, files, agents, referrers,
//                          advertisements, servers)
//   AnalyzerFilterEval.cpp hit and visit filter evaluation
// The visitor side's steps (visitors, visits, hours, users, visit referrers,
// advertisement visits, servers) are CVisitSteps' (VisitSteps.h), run on the
// engine's own members or on the lane's worker state.
//
// Ownership: the store is owned and outlives the run so that the report run
// can read it; project, profile and performance counter are not owned and
// must outlive the run. Every current-item pointer points into the current
// block's tables and is valid for the record being processed only.
//
// Failures: mfn_i_Analyze returns -1 when the log input cannot start and 0
// when the records were read (to the end or to a cancel); a store write that
// fails throws CKException out of mfn_i_Analyze (the caller fails the
// profile). One record's failure never ends the run.
//
// Threads: with one log source read ahead, no hit or visit filter, no
// tracked files and four processors or more (g_SystemInfo), the visitor side
// of each record runs on a lane of its own
// (CVisitLane, VisitLane.h) behind the hit side; otherwise every step runs
// on the caller's thread. Which of the two is decided at the run's first
// record, and the record loop is chosen for it once. The stored days are
// the same either way.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "analysis/AgentClassCache.h"
#include "analysis/FileItemData.h"
#include "analysis/StolenObjectBatch.h"
#include "base/Buffer.h"
#include "base/KHashMap.h"
#include "base/KTime.h"
#include "base/KVector.h"
#include "classify/AdvertisingDefinition.h"
#include "classify/AgentMatch.h"
#include "config/CookieOption.h"
#include "loginput/LogField.h"
#include "loginput/LogFileOutcome.h"
#include "loginput/RecordPreWork.h"
#include "stats/DayStatData.h"
#include "store/StatDataManager.h"

class CFilterItem;
class CFilterNode;
class CLogFileManager;
class CPerformanceCounter;
class CProfileData;
class CProgressCallbackData;
class CProjectData;
struct CIPRangeData;
struct CLaneShadow;
class CVisitLane;
struct CVisitWork;
struct CVisitSteps;

// One lookup item of an advertisement: the image address (a view) or the
// click address (a click) of definition m_iIndex, split at its first '?'.
struct CAnalyzerAdItem : CAdSortItem {
    bool m_bView = false;
};

// Flag bits an agent entry gets when it is classified during a run (never
// stored with the day). A spider's list index is kept in the upper 16 bits;
// an unlisted robot has no index (kAgentNoSpiderIndex there).
constexpr unsigned int kAgentFlagSpider = 1u << 3;
constexpr unsigned int kAgentFlagNoSpider = 1u << 4;
constexpr unsigned int kAgentNoSpiderIndex = 0xFFFFu;
// The agent flag word for a spider of list index iIdx (-1 for unlisted).
inline unsigned int fn_dw_SpiderAgentFlags(int iIdx) {
    const unsigned int dwIdx = (iIdx >= 0 && iIdx < 0xFFFF) ? static_cast<unsigned int>(iIdx) : kAgentNoSpiderIndex;
    return kAgentFlagSpider | (dwIdx << 16);
}
// The spider list index held in an agent flag word; -1 when the word marks
// no spider or an unlisted one. Callers still check the index against the
// list they use it with.
inline int fn_i_SpiderIndexOfAgentFlags(unsigned int dwFlags) {
    if (!(dwFlags & kAgentFlagSpider)) return -1;
    const unsigned int dwIdx = dwFlags >> 16;
    return dwIdx == kAgentNoSpiderIndex ? -1 : static_cast<int>(dwIdx);
}

// The visitor identity of a record by the cookie option: the cookie, the
// value of the cookie named by the option (cut in place at its ';'), or the
// client address. Null when there is none.
char* fn_psz_VisitorIDOf(CKField* pRecord, const CCookieOption& cookie);
// Advertisement of the record's path and query in the sorted items: iIdx
// (-1 none) and bView (image address) or not (click address).
void fn_v_FindAdIndexIn(const kvector<CAnalyzerAdItem>& aItems, const CKField* pRecord, int& iIdx, bool& bView);

// The engine's work on a record that depends on the record and the run's
// fixed options alone, done on the read-ahead worker (CRecordPreWork): the
// path lower-cased (option), the advertisement index, the visitor id with
// its length and map hash, and the file key's lengths and map hash. Set up
// before the record loop from the options and items that stay unchanged
// through it; the engine computes the same values itself for a record the
// hook did not see.
class CAnalyzerPreWork : public CRecordPreWork {
public:
    void mfn_v_Setup(bool bLowerPath, bool bIgnoreParameter, const CCookieOption& cookie,
                     const kvector<CAnalyzerAdItem>& aAdItems);
    // Returns the visitor id's hash (upper half) and the file key's (lower
    // half), for the engine to ask for their buckets a few records early.
    uint64_t mfn_u64_Prepare(CKField& rRecord) const override;
    // The same without the agent's and the referrer's lengths and the
    // referrer's hash (left as kUnknownLength: the engine measures them).
    uint64_t mfn_u64_PrepareLean(CKField& rRecord) const override;

private:
    // The visitor and file work of both ways, and their hint word; false
    // for a record left to the engine (m_bDone not set).
    bool PrepareCore(CKField& rRecord, uint64_t& w) const;

    bool m_bLowerPath = false;
    bool m_bIgnoreParameter = false;
    CCookieOption m_Cookie;
    const kvector<CAnalyzerAdItem>* m_pAdItems = nullptr;
    // One bit per map hash of the advertisement items' paths (modulo the
    // bits): a path whose bit is clear is no item's, without the search.
    static constexpr size_t kAdPathBits = 4096;
    uint64_t m_aAdPathBits[kAdPathBits / 64] = {};
};

class CLogFileAnalyzer {
public:
    CLogFileAnalyzer();
    virtual ~CLogFileAnalyzer();
    CLogFileAnalyzer(const CLogFileAnalyzer&) = delete;
    CLogFileAnalyzer& operator=(const CLogFileAnalyzer&) = delete;

    // ---- the run (AnalyzerRun.cpp) ----
    // Analyses the project's log sources for the profile. 0 when the records
    // were read (to the end or to a cancel), -1 when the log input could not
    // start. Store and log-input exceptions pass through.
    int mfn_i_Analyze(CProjectData& project, CProfileData& profile, CProgressCallbackData& progress);
    // Counter handed to the log manager by the next run; not owned.
    void mfn_v_SetPerformanceCounter(CPerformanceCounter* p) { m_pPerformanceCounter = p; }
    // Records read by the last run.
    int64_t mfn_i64_GetStatHits() const { return m_i64StatHits; }
    // Records whose handling threw (counted as read all the same).
    int64_t mfn_i64_GetFailedRecords() const { return m_i64FailedRecords; }
    // Whether the last run counted the visitor side on a lane of its own.
    bool mfn_b_RanLane() const { return m_bRanLane; }
    // What the last run's reading came to, file by file (see
    // LogFileOutcome.h): the files tried in source order, and a local source
    // that found no file while another did. Filled when mfn_i_Analyze returns 0.
    const std::vector<SLogFileOutcome>& mfn_x_GetInputOutcomes() const { return m_aInputOutcomes; }

    void mfn_v_BuildAdItemSortedArray(CProjectData& project);
    // Resolves the profile's time range into m_tmLimitStart..m_tmLimitEnd;
    // the modes named after the log's first or last records read the input
    // ahead and rewind it.
    void mfn_v_RefreshLimitTime(CLogFileManager& logManager, CProgressCallbackData& progress);
    void mfn_v_InitFilterTempData();
    void mfn_v_BuildSpiderName2IdxMap();
    // List index of the spider definition named exactly sName; -1 for none.
    int mfn_i_GetSpiderIdxByName(const std::string& sName);
    // Adds the live day's client addresses to the store's unique-address set.
    void mfn_v_AppendUniqueIPMap();

    // ---- one record (AnalyzerRecord.cpp) ----
    // True when the record was handled (counted, filtered out, outside the
    // range); false when an exception ended its handling. Writes into the
    // record's texts in place.
    bool mfn_b_ProcessRecord(CKField* pRecord);
    void mfn_v_ResetTmpVar();
    // The visitor identity by the project's cookie option; cuts the cookie
    // in place in mode 1. Null when there is none.
    char* mfn_p_GetVisitorID(CKField* pRecord);
    // The block that receives the record: the live day, or the visitor's
    // buffer while a visit filter exists.
    CDayStatData* mfn_p_GetBaseStatData(CKField* pRecord, const char* pcszVisitorID);
    void mfn_v_RefreshRangeData(const CKField* pRecord);
    void mfn_v_StatHourData(CKField* pRecord, CDayStatData& block);

    // ---- days and visitor buffers (AnalyzerDay.cpp) ----
    // Judges visitor buffers by the visit filter and merges or drops them:
    // all of them (bAll) or those idle for the session length.
    void mfn_v_ApplyVisitorFilter(bool bAll);

    // ---- visits (AnalyzerVisits.cpp; the visitor side's steps are
    // CVisitSteps', VisitSteps.h, which these run on the engine) ----
    void mfn_v_StatVisitorData(CKField* pRecord, CDayStatData& block);
    void mfn_v_StatVisitsData(CKField* pRecord, CDayStatData& block);
    void mfn_v_StatUserData(CKField* pRecord, CDayStatData& block);
    // Called at the end of the file step, once the record's visitor (null:
    // none known yet, nothing is done) and m_pCurFile are known: asks the
    // processor for what the visit step will read (the visited-set slots of
    // the file and its directory, the path node or the path root's bucket,
    // the previous page) and takes the path key's hash for it: the file key's
    // (m_dwFileKeyHash, m_nFileKey) when bURLIsFileKey says the URL buffer
    // still holds that key, else hashed again. Changes no count.
    void mfn_v_PrefetchVisitEntries(const CClientHostStatData* pVisitor, const CDayStatData& block,
                                    bool bURLIsFileKey = false);

    // =====================================================================
    // Per-hit steps (AnalyzerHitSteps.cpp), called in this order by the
    // record handling. Each writes into the block and sets the current-item
    // members below that the visit steps read for the same record.
    // =====================================================================
    // Sets m_bIsError for a 4xx/5xx status; counts 304 and the error tables.
    void mfn_v_StatHTTPStatusData(const CKField* pRecord, CDayStatData& block);
    void mfn_v_StatWin32StatusData(const CKField* pRecord, CDayStatData& block);
    // Sets m_pCurFile (after home-page aliasing), m_iIsPage, m_pCurTrackedFile
    // and m_pCurTrackedFileReferrer; fills m_bufURL.
    void mfn_v_StatFileData(CKField* pRecord, CDayStatData& block);
    // Index of the first server-attack definition matching the lower-cased
    // path; -1 for none.
    int mfn_i_GetServerAttackIndex(const char* pcszPath);
    // Sets m_pCurAgent; classifies a new agent entry once (spider marks of
    // fn_dw_SpiderAgentFlags, or kAgentFlagNoSpider).
    void mfn_v_StatAgentData(CKField* pRecord, CDayStatData& block);
    // Sets m_pCurReferrerURL(+Assoc), m_pCurReferrerSite, m_pCurSearchEngine,
    // m_pCurSearchPhrase, m_pCurStolenObject and m_pCurStolenHit (the
    // stolen-object counters are added when the batch is flushed);
    // updates the current visitor's visit referrer and search phrase.
    void mfn_v_StatReferrerData(CKField* pRecord, CDayStatData& block);
    // Engine index of a lower-cased referrer site, -1 for none; iEntry gets
    // the matching host entry of that engine.
    int mfn_i_GetSearchEngineIndex(const char* pcszSite, int& iEntry);
    // Decodes the search phrase of a search-engine referrer's path part into
    // pszPhrase (kPhraseBufferSize bytes, UTF-8, lower-cased). False when
    // there is none.
    bool mfn_b_GetSEPhrase(const CReferrerSiteStatData* pSite, const char* pcszPath, char* pszPhrase);
    // Advertisement of the record's path and query: iIdx (-1 none) and
    // bView (image address) or not (click address).
    void mfn_v_FindAdIndex(const CKField* pRecord, int& iIdx, bool& bView);
    void mfn_v_StatAdvertData(CKField* pRecord, CDayStatData& block);
    // Load-balance servers, site names, server addresses, client-side host
    // names and server names.
    void mfn_v_StatServerData(CKField* pRecord, CDayStatData& block);
    // Flag word of an agent text: fn_dw_SpiderAgentFlags of its spider, or
    // kAgentFlagNoSpider. The text is classified by its first
    // CExDayStatData::kMaxAgentScanLength bytes (as the derived agent tables
    // name it) once per distinct text; later calls are served from a bounded
    // cache. Builds the agent trie when it is not built yet.
    unsigned int mfn_dw_GetAgentFlags(const char* pcszAgent);
    // Empties the agent cache; needed whenever the spider list or the spider
    // index map changes (the cached words hold spider indexes).
    void mfn_v_ResetAgentCache() { m_AgentCache.mfn_v_Reset(); }
    size_t mfn_n_GetAgentCacheCount() const { return m_AgentCache.mfn_n_GetCount(); }

    // =====================================================================
    // Filter evaluation (AnalyzerFilterEval.cpp).
    // =====================================================================
    // Tree walks: a null node counts as accepting (with a debug line).
    bool mfn_b_IsAccordHitFilterNode(CDayStatData& block, CKField* pRecord, int iAdIdx, CFilterNode* pNode);
    bool mfn_b_IsAccordVisitsFilterNode(CDayStatData& visitor, CFilterNode* pNode);
    // One condition, before its not flag is applied.
    bool mfn_b_IsAccordHitsFilter(CFilterItem& item, CKField* pRecord, int iAdIdx, CDayStatData& block);
    bool mfn_b_IsAccordVisitsFilter(CFilterItem& item, CDayStatData& visitor);
    // True when the profile's hit (visit) tree exists and rejects.
    bool mfn_b_IsHitsExclude(CDayStatData& block, CKField* pRecord, int iAdIdx);
    bool mfn_b_IsVisitsExclude(CDayStatData& visitor);

    // The profile's store; read by the report run after mfn_i_Analyze.
    CStatDataManager m_StatDataManager;
    // The visitor side's lane while the record loop runs with one (null
    // otherwise).
    std::unique_ptr<CVisitLane> m_pLane;

    // Stolen-object hits not yet added to their entries. The run flushes it
    // before the day switch, the memory guard's check and flush, a visitor
    // buffer's merge and the end of the run; callers of the steps on their
    // own flush it before they read stolen-object counters or pairs and
    // before they empty a block.
    CStolenObjectBatch m_StolenObjectBatch;
    // With a lane, waits for it first (it counts the stolen-object hits of
    // the records it handles in a batch of its own).
    void mfn_v_FlushStolenObjects();

    // Bytes of the URL buffer (its last byte always NUL) and of the phrase
    // buffer.
    static constexpr size_t kURLBufferSize = 262144;
    static constexpr size_t kPhraseBufferSize = 16384;

    // ---- run state ----
    CPerformanceCounter* m_pPerformanceCounter = nullptr;
    CProjectData* m_pProject = nullptr;
    CProfileData* m_pProfile = nullptr;
    CWebReportData* m_pLiveDayData = nullptr;  // the store's live day; null before the first record
    CDayStatData* m_pCurBaseData = nullptr;  // block receiving the current record
    int m_iDayIdx = 0;  // YYYYMMDD of the live day
    int64_t m_i64DayStart = 0;  // 00:00:00 of the live day, naive-calendar seconds
    // The store's held day is decided at the first record from this time
    // (naive seconds; INT64_MAX: none held).
    int64_t m_i64HeldDayDueAt = INT64_MAX;
    kvector<CAnalyzerAdItem> m_vecAdSortItem;
    // Handed to the log manager for the record loop's pass.
    CAnalyzerPreWork m_PreWork;
    CKTime m_tmLimitStart;  // inclusive bounds of the time range
    CKTime m_tmLimitEnd;
    int64_t m_i64StatHits = 0;
    int64_t m_i64RecordsSinceFlush = 0;
    int64_t m_i64FailedRecords = 0;
    std::vector<SLogFileOutcome> m_aInputOutcomes;
    kstringhash_map<int> m_mapSpiderName2Idx;
    // Records the memory guard waits for between two flushes (settable so
    // that tests need not read half a million records).
    int64_t m_i64FlushRecordMinimum = 500000;
    // Log bytes left to read (the sources' files together, from the first
    // record on) below which the visitor side stays on the record thread
    // (see StartLane); settable so that tests put small logs through the
    // lane. KVSA_TEST_VISIT_LANE=1 does the same for whole runs.
    int64_t m_i64LaneMinLogBytes = int64_t{32} << 20;
    // Session length in minutes, cached at the start of a run.
    int64_t m_i64SessionMinutes = 30;
    // The project names its site's addresses: only then can a referrer be
    // told apart as another site's, and only then does a file that is no
    // page count as a stolen object. Set at the start of a run.
    bool m_bCountStolenObjects = false;
    // The last run counted the visitor side on a lane (mfn_b_RanLane); in
    // the padding behind the flag above, so that the members the record
    // loop reads keep their cache lines.
    bool m_bRanLane = false;

    // =====================================================================
    // Current item of the record being processed: reset by
    // mfn_v_ResetTmpVar, filled by the per-hit and visit steps. Pointers
    // point into the current block and are not owned.
    // =====================================================================
    CKTime m_tmRecord;  // time of the record
    bool m_bIsError = false;  // HTTP status 4xx or 5xx
    bool m_bIsNewVisit = false;  // the record opened a new visit
    char* m_pszVisitorID = nullptr;
    CBuffer m_bufURL;  // file key: path [+ "?" query]
    CWebFileStatData* m_pCurFile = nullptr;
    CTrackedFilesStatData* m_pCurTrackedFile = nullptr;
    CWebBaseStatData* m_pCurTrackedQuery = nullptr;
    CWebBaseStatData* m_pCurTrackedFileReferrer = nullptr;
    CClientHostStatData* m_pCurVisitor = nullptr;
    CReferrerURLStatData* m_pCurReferrerURL = nullptr;
    CReferrerURLMap::CAssoc* m_pCurReferrerURLAssoc = nullptr;  // entry of m_pCurReferrerURL
    uint64_t m_nCurReferrerKey = 0;  // the length of its key
    CReferrerSiteStatData* m_pCurReferrerSite = nullptr;
    CSearchEngineStatData* m_pCurSearchEngine = nullptr;
    CReferrerStatData* m_pCurSearchPhrase = nullptr;
    CFileReferrerStataData* m_pCurStolenObject = nullptr;
    CStolenObjectHit* m_pCurStolenHit = nullptr;  // the record's queued hit, in m_StolenObjectBatch
    CWebBaseStatData* m_pCurAgent = nullptr;
    CUserStatData* m_pCurUser = nullptr;  // only ever overwritten
    int m_iIsPage = 0;  // 1 when the file is of group 0 (pages)
    int m_iAdIdx = -1;  // advertisement index, -1 none
    bool m_bIsView = false;  // advertisement image (view), else click
    CAgentNames m_AgentNames;  // scratch of agent classification
    CBuffer m_bufPhrase;  // kPhraseBufferSize bytes, for mfn_b_GetSEPhrase

private:
    friend struct CVisitSteps;
    // ---- run helpers (AnalyzerRun.cpp) ----
    void RunRecordLoop(CLogFileManager& logManager, CProgressCallbackData& progress);
    // The loop from its first record on, with the lane (kLane) or without.
    template <bool kLane>
    void RunRecords(CKField* pRecord, CLogFileManager& logManager, CProgressCallbackData& progress);
    // Starts the lane when the run allows one (see Threads above); the log
    // input then holds records until the lane is past them.
    void StartLane(CLogFileManager& logManager);
    // Waits for the lane, takes its failures and lets go of the records it
    // is past; bStop ends it.
    void SettleLane(CLogFileManager& logManager, bool bStop);
    // Whether the memory guard's limit may be reached: with a lane, the
    // exact size is taken only near the limit (the lane is waited for).
    bool NearMemoryLimit(uint64_t nLimit);
    void ShowProgress(CLogFileManager& logManager, CProgressCallbackData& progress, const char* pcszText);
    // "Analyzing <project> - <profile> - <n> lines" with the records read so far.
    std::string AnalyzingText() const;
    // Writes the live day before the record of time tRecord is processed.
    void FlushForMemoryGuard(CLogFileManager& logManager, const CKTime& tRecord);
    // Reads the tests' memory-guard settings from the environment.
    void ApplyTestMemoryGuard();
    // Throws when a store write of this run failed.
    void CheckStoreWrites();
    void CloseRun(CLogFileManager& logManager, CProgressCallbackData& progress);
    // ---- day helpers (AnalyzerDay.cpp) ----
    void SwitchDay(int iNewDayIdx);
    // Settles the visits that may end on the held day's pages at the
    // record's time, and closes the day once none is left open.
    void DecideHeldDay();
    // Finished day's unique-address total from the set or its own table.
    void SettleUniqueAddresses(int iNewDayIdx);
    // Closes a buffer's visits and adds it to the live day when the visit
    // filter accepts it.
    void JudgeVisitorBuffer(CDayStatData& buffer);
    CDayStatData* VisitorBufferOf(const char* pcszVisitorID);
    bool HasVisitFilter() const;
    bool HasHitFilter() const;
    // ---- per-hit helpers (AnalyzerHitSteps.cpp, AnalyzerReferrerStep.cpp) ----
    // Sizes the URL, key and phrase buffers on first use.
    void EnsureHitBuffers();
    // Attack index, directory, extension, file type and home-page alias of
    // a file entry met for the first time; may make the alias current.
    void ClassifyNewFile(CKField* pRecord, CDayStatData& block, CWebFileStatData& file, bool bKeyIsPath);
    void StatTrackedFile(CKField* pRecord, CDayStatData& block);
    void OfferPageTitle();
    // Internal site, search engine or another site, for a site entry of a
    // referrer URL met for the first time.
    void ClassifyReferrerSite(CReferrerSiteStatData& site, const char* pcszSite, CDayStatData& block);
    // The first half of the referrer step: the referring URL, its site and
    // phrase, the file's search phrase and its stolen-object entry (on the
    // hit side when a lane runs, which hands the lane what it found; with
    // kLane the visitor's last referrer is remembered in its lane slot). The
    // second half, the visitor's search phrase and visit referrer and the
    // stolen-object hit, is CVisitSteps::ReferrerVisit (on the lane).
    template <bool kLane>
    void StatReferrerItems(CKField* pRecord, CDayStatData& block);
    bool m_bExternalReferrer = false;  // set by StatReferrerItems: the site is not this one
    // ---- the record with the lane or without (AnalyzerRecord.cpp) ----
    // mfn_b_ProcessRecord with the visitor side handed to the lane (kLane)
    // or counted here.
    template <bool kLane>
    bool ProcessRecordWith(CKField* pRecord);
    // The file and agent steps; with kLane, the file's shadow is made and
    // the visitor's last agent is remembered in its lane slot.
    template <bool kLane>
    void StatFile(CKField* pRecord, CDayStatData& block);
    template <bool kLane>
    void StatAgent(CKField* pRecord, CDayStatData& block);
    // ---- the hit side's half of the lane (AnalyzerLane.cpp) ----
    // Hands the record's visitor side to the lane.
    void HandToLane(CKField* pRecord, CDayStatData& block, size_t nVisitorID, unsigned int dwVisitorHash);
    // The agent and referring-URL entries the hit side remembers per
    // visitor while a lane has the visitors (and their own last-agent and
    // last-referrer links), by the visitor id's hash: a slot another visitor
    // took only costs a lookup, since an entry is checked by its key.
    // Emptied whenever the lane is waited for.
    struct CLaneSlot {
        unsigned int m_dwVisitorHash = 0;
        bool m_bUsed = false;
        CBaseStatMap::CAssoc* m_pAgent = nullptr;
        CReferrerURLMap::CAssoc* m_pReferrerURL = nullptr;
    };
    static constexpr size_t kLaneSlots = 8192;
    std::unique_ptr<CLaneSlot[]> m_aLaneSlot;
    CLaneSlot* m_pLaneSlot = nullptr;  // the record's slot, null without a lane
    uint64_t m_nLaneSeq = 0;  // the current record's count in the log input, with a lane
    // With a lane: the current file's shadow, made by the file step and
    // handed over with the record.
    CLaneShadow* m_pCurFileShadow = nullptr;
    void ClearLaneSlots();
    // Hit side with a lane: makes the slot of the visitor of that hash the
    // record's (m_pLaneSlot), emptied when another visitor had it.
    void TakeLaneSlot(unsigned int dwVisitorHash);
    // ---- filter helpers (AnalyzerFilterEval.cpp) ----
    bool IsStolenObjectHit(const CFilterItem& item, CKField* pRecord, CDayStatData& block);
    bool IsFileTypeHit(const CFilterItem& item, CKField* pRecord, CDayStatData& block);
    bool IsSpiderHit(const CFilterItem& item, CKField* pRecord, CDayStatData& block);
    const CIPRangeData* HostRange(CKField* pRecord, CDayStatData& block);

    // The visitor entry of the record, found by mfn_b_ProcessRecord ahead of
    // the counting steps so that the agent step can reuse the visitor's last
    // agent entry; null outside mfn_b_ProcessRecord (steps called on their
    // own look their entries up).
    CClientHostStatData* m_pRecordVisitor = nullptr;
    // The file key of the record built ahead of the steps (m_bufURL, its
    // length and map hash), so that the file entry's bucket can be fetched
    // while the visitor is looked up; consumed by mfn_v_StatFileData.
    bool m_bFileKeyReady = false;
    bool m_bFileKeyHasQuery = false;
    size_t m_nFileKey = 0;
    unsigned int m_dwFileKeyHash = 0;
    // The client address's length and map hash when the visitor step will
    // look its address entry up (the visitor has none linked yet).
    bool m_bHostKeyReady = false;
    size_t m_nHostKey = 0;
    unsigned int m_dwHostKeyHash = 0;
    // Builds that key for a record with a path (from the record's prepared
    // lengths and hash when it has them); false (nothing built) for one
    // without.
    bool PrepareFileKey(const CKField* pRecord);
    // Hints from the pre-work's words of the records read ahead: the live
    // day's visitor and file buckets kPrefetchAhead records on, and the
    // first nodes of their chains kPrefetchAhead / 2 records on. A wrong
    // day or a table grown in between costs a wasted fetch, nothing else.
    static constexpr size_t kPrefetchAhead = 8;
    template <bool kLane>
    void PrefetchAhead(const CLogFileManager& logManager) const;
    CAgentClassCache m_AgentCache;
    CFileItemData m_FileItem;  // reused for every new file entry
    CBuffer m_bufHitKey;  // kURLBufferSize bytes: composed keys
    CBuffer m_bufPhraseWork;  // kPhraseBufferSize bytes: phrase clean-up
    // The last two code pages phrases were converted from that have a
    // mapping, with their character sets: the phrases of a run nearly always
    // come in an engine's default code page or UTF-8. A slot is in use once
    // its name is set; the older one is replaced.
    struct CPhraseCodePage {
        bool m_bSet = false;
        std::string m_strName;
        std::string m_strCharset;
    };
    CPhraseCodePage m_aPhraseCodePage[2];
    unsigned int m_nPhraseCodePageNext = 0;
    const std::string* PhraseCharsetOf(const char* pcszCodePage);
    std::string m_strBrowserName;  // general browser name of the browser filter

    // ---- the visitor steps' counter target (see VisitSteps.h): the
    // entries and the block's totals themselves ----
    CWebDailyStatData& VisitTotals(CDayStatData& block) { return block.m_TotalData; }
    CWebBaseStatData* CurFileDir() const { return m_pCurFile->m_pDirectory; }
    int CurAttackIndex() const { return m_pCurFile->m_iAttackIndex; }
    unsigned int CurAgentFlags() const { return m_pCurAgent->m_dwFlags; }
    bool CurFileIsPage() const { return m_pCurFile->m_iFileType == 0; }
    CLaneShadow* CurFileShadow() const { return nullptr; }
    const char* PathKeyText() const { return m_bufURL.pch() ? static_cast<const char*>(m_bufURL) : ""; }
    unsigned int& FileEntries(CWebFileStatData& f) { return f.m_dwEntries; }
    int64_t& FileVisits(CWebFileStatData& f) { return f.m_i64Visits; }
    unsigned int& FileFlags(CWebFileStatData& f) { return f.m_dwFileFlags; }
    int64_t& PageStay(CClientHostStatData& v) { return v.m_pCurPage->m_i64StayLength; }
    int64_t& EntryVisits(CWebBaseStatData& e) { return e.m_i64Visits; }
    void AddVisit(CWebBaseStatData& e) { ++e.m_i64Visits; }
    void CountVisitReferrers(CClientHostStatData& v, int64_t nBytes) {
        auto count = [&](CWebBaseStatData& r) {
            ++r.m_i64Hits;
            r.m_i64Bandwidth += nBytes;
            r.m_i64PageViews += m_iIsPage;
        };
        if (v.m_pReferrerURL) count(v.m_pReferrerURL->value);
        if (v.m_pSearchPhrase) count(*v.m_pSearchPhrase);
    }
    void SettleVisitCounts(CClientHostStatData&) {}
    void CountClosedVisit(CClientHostStatData& v, CDayStatData& block);
    void PrefetchPageStay(const CClientHostStatData& v, const CWebFileStatData* pFile, bool bGoesOn) {
        if (v.m_pCurPage && v.m_pCurPage != pFile && bGoesOn) __builtin_prefetch(&v.m_pCurPage->m_i64StayLength, 1);
    }
    char* ServerKeyBuffer() {
        EnsureHitBuffers();
        return m_bufHitKey;
    }

    // ---- visit helpers (AnalyzerVisits.cpp) ----
    // The path key (m_bufURL) of the file m_pPathKeyFile: length and
    // fn_dw_HashFixedStrMapKey hash, taken by mfn_v_PrefetchVisitEntries and
    // used once by StatVisitedFile for that file.
    const CWebFileStatData* m_pPathKeyFile = nullptr;
    size_t m_nPathKey = 0;
    unsigned int m_dwPathKeyHash = 0;
    // The current file's key as a text that lasts the day (the file entry's
    // own, or the record's path cut to an alias's directory), and whether
    // m_nFileKey and m_dwFileKeyHash are its length and hash; set by the
    // file step.
    const char* m_pcszCurFileKey = nullptr;
    bool m_bCurFileKeyHashed = false;
    // The server step's last entries: server name, site name, address and
    // port, host name, computer name (whatever block they were in).
    CBaseStatMap::CNote m_aServerNote[5];
};
