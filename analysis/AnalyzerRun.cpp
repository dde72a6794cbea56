// The analysis run: preparation, the record loop with progress, cancel test
// and memory guard, and the closing saves.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <system_error>
#include <vector>

#include "analysis/FilterNode.h"
#include "analysis/LogFileAnalyzer.h"
#include "analysis/VisitLane.h"
#include "app/EventLogManager.h"
#include "app/ProgressCallbackData.h"
#include "base/FileUtil.h"
#include "base/FixedStrMapAllocator.h"
#include "base/KException.h"
#include "base/KSystemInfo.h"
#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "config/ServerLogCfgData.h"
#include "config/ThreadPlan.h"
#include "loginput/HTTPLogFileManager.h"
#include "loginput/LogFileReader.h"
#include "store/LogDataManager.h"

namespace {
const char* const kUnit = "LogFileAnalyzer";

// Progress, cancel test and memory guard run once per this many records.
constexpr int64_t kProgressStep = 10000;
// With a lane, the records it is past are let go once per this many.
constexpr int64_t kReleaseStep = 512;

}  // namespace

namespace {

// False, after an error line, when every source is local and none of their
// names or patterns matches a file: a mistyped path must not pass as a log
// without new records. An existing empty file is a file. When some source
// finds a file, each local one that finds none is noted in aMissing (the run
// goes on with the others and fails at its end).
bool HasAnyLocalFile(const CLogFileCfgData& cfg, CLogFileManager& logManager, std::vector<SLogFileOutcome>& aMissing) {
    std::string sNames;
    for (const CServerLogCfgData& src : cfg.m_vecServerLogCfg) {
        if (src.m_iType != emSLTLocal) return true;
        for (const std::string& sFile : src.m_vecFiles) sNames += (sNames.empty() ? "" : ", ") + sFile;
    }
    if (cfg.m_vecServerLogCfg.empty()) return true;
    bool bAny = false;
    for (size_t i = 0; i < logManager.mfn_n_GetReaderCount(); ++i) {
        const CLogFileReader* pReader = logManager.mfn_p_GetReader(i);
        if (pReader && !pReader->mfn_x_GetFileList().empty()) bAny = true;
    }
    if (!bAny) {
        KVSA_LOG_ERROR("no log file found: " + sNames);
        return false;
    }
    for (size_t i = 0; i < logManager.mfn_n_GetReaderCount() && i < cfg.m_vecServerLogCfg.size(); ++i) {
        const CLogFileReader* pReader = logManager.mfn_p_GetReader(i);
        if (!pReader || !pReader->mfn_x_GetFileList().empty()) continue;
        for (const std::string& sFile : cfg.m_vecServerLogCfg[i].m_vecFiles) {
            SLogFileOutcome o;
            o.sName = sFile;
            o.iSource = i;
            o.sOpenError = sFile.find_first_of("*?") != std::string::npos
                               ? "no file matches the pattern"
                               : std::error_code(ENOENT, std::generic_category()).message();
            aMissing.push_back(std::move(o));
        }
    }
    return true;
}

// On every way out of the analysis (errors and cancel included): adds the
// queued stolen-object hits, so that none waits in the batch for entries a
// later run frees, then waits for the day being closed on the store's
// worker, so that no write of the run goes on after it; an analysis that
// ends by an exception then drops the files of the save point it did not
// make.
class CAnalysisExit {
public:
    CAnalysisExit(CStolenObjectBatch& batch, CStatDataManager& store)
        : m_Batch(batch), m_Store(store), m_iExceptions(std::uncaught_exceptions()) {}
    ~CAnalysisExit() {
        m_Batch.mfn_v_SetWorker(false);
        m_Batch.mfn_v_Flush();
        m_Store.mfn_v_FinishDayClose();
        // An analysis that failed leaves no file of the save point it did
        // not make.
        if (std::uncaught_exceptions() > m_iExceptions) m_Store.mfn_v_DropUnsavedFiles();
    }
    CAnalysisExit(const CAnalysisExit&) = delete;
    CAnalysisExit& operator=(const CAnalysisExit&) = delete;

private:
    CStolenObjectBatch& m_Batch;
    CStatDataManager& m_Store;
    const int m_iExceptions;
};

}  // namespace

CLogFileAnalyzer::CLogFileAnalyzer() : m_mapSpiderName2Idx(128) {}

CLogFileAnalyzer::~CLogFileAnalyzer() = default;

int CLogFileAnalyzer::mfn_i_Analyze(CProjectData& project, CProfileData& profile, CProgressCallbackData& progress) {
    CEventLogManagerLinePrevSaver prevSaver;
    CEventLogManager::mfn_x_GetInstance().mfn_v_AppendLinePrev("\t");

    // A database for this run alone starts from nothing.
    if (profile.m_DatabaseOption.m_iMode == 1 && fn_b_IsFileExist(profile.m_strDataFolder.c_str()))
        fn_b_RemoveDir(profile.m_strDataFolder);

    // One run per data folder: the lock is held until the engine (and its
    // store, which the report run uses) goes away.
    m_StatDataManager.mfn_v_LockFolder(profile.m_strDataFolder);
    CHTTPLogFileManager logManager;
    m_StatDataManager.mfn_v_Init(project, profile);
    if (!logManager.mfn_b_Init(project.m_LogFileCfgData, progress)) return -1;
    // The run's threads, from the machine and the options as they stand; the
    // store and the report run ask the same plan.
    m_StatDataManager.mfn_v_SetThreadPlan(
        CThreadPlan(CThreadPlan::mfn_x_Measure(g_pDataManager->mfn_x_GetWebLogOption().m_AnalyzeOption.m_dCPUPercent)));
    const bool bHelperThreads = m_StatDataManager.mfn_x_GetThreadPlan().mfn_b_HelperThreads();
    logManager.mfn_v_SetReadAhead(bHelperThreads);
    m_StatDataManager.mfn_v_SetCloseWorker(bHelperThreads);
    // A visit filter holds visits back in buffers of its own: days close at
    // their switch then.
    m_StatDataManager.mfn_v_SetHoldCarriedDays(!HasVisitFilter());
    m_aInputOutcomes.clear();
    std::vector<SLogFileOutcome> aMissing;
    if (!HasAnyLocalFile(project.m_LogFileCfgData, logManager, aMissing)) return -1;
    logManager.mfn_b_SetLogFileReadState(m_StatDataManager.m_vecLogFileReadState);

    m_bufURL.mfn_v_SetBufferSize(static_cast<int>(kURLBufferSize));
    m_bufURL.pch()[0] = 0;
    m_bufURL.pch()[kURLBufferSize - 1] = 0;
    m_bufPhrase.mfn_v_SetBufferSize(static_cast<int>(kPhraseBufferSize));
    m_bufPhrase.pch()[0] = 0;
    for (CPhraseCodePage& c : m_aPhraseCodePage) c.m_bSet = false;  // the options may map code pages anew
    m_pProject = &project;
    m_pProfile = &profile;
    m_pLiveDayData = nullptr;
    m_pCurBaseData = nullptr;
    m_iDayIdx = 0;
    m_i64SessionMinutes = g_pDataManager->mfn_x_GetWebLogOption().m_dwSessionLength;
    m_bCountStolenObjects = !project.m_ProjectInfo.m_vecURL.empty();
    if (!m_bCountStolenObjects)
        KVSA_LOG_WARNING("without --siteurl the site's own referrers cannot be told apart from other sites; "
                         "no object is counted as stolen");

    g_pDataManager->mfn_v_BuildSearchEngineSearchTree();
    mfn_v_BuildAdItemSortedArray(project);
    mfn_v_RefreshLimitTime(logManager, progress);
    mfn_v_InitFilterTempData();
    mfn_v_BuildSpiderName2IdxMap();
    if (g_pDataManager->mfn_x_GetAgentSearchTree().mfn_b_IsBuildTree() == false)
        g_pDataManager->mfn_v_BuildAgentSearchTree();

    CStatDataManLiveStatSetter liveSetter(m_StatDataManager);
    CAnalysisExit exitGuard(m_StolenObjectBatch, m_StatDataManager);
    m_StolenObjectBatch.mfn_v_SetWorker(logManager.mfn_b_IsReadAhead());
    m_i64StatHits = 0;
    m_i64FailedRecords = 0;
    m_bRanLane = false;
    m_i64RecordsSinceFlush = 0;
    ApplyTestMemoryGuard();
    logManager.mfn_v_SetPerformanceCounter(m_pPerformanceCounter);

    // The options and advertisement items stay as they are through the
    // loop, so the read-ahead workers can do the per-record work that
    // depends on nothing but them and the record.
    const CAnalyzeOption& analyzeOption = g_pDataManager->mfn_x_GetWebLogOption().m_AnalyzeOption;
    m_PreWork.mfn_v_Setup(analyzeOption.m_bConvertFileNameToLowCase, analyzeOption.m_bIgnoreParameter,
                          project.m_CookieOption, m_vecAdSortItem);
    logManager.mfn_v_SetRecordPreWork(&m_PreWork);
    RunRecordLoop(logManager, progress);
    logManager.mfn_v_SetRecordPreWork(nullptr);
    CloseRun(logManager, progress);
    logManager.mfn_v_TakeOutcomes(m_aInputOutcomes);
    m_aInputOutcomes.insert(m_aInputOutcomes.end(), aMissing.begin(), aMissing.end());
    return 0;
}

void CLogFileAnalyzer::ApplyTestMemoryGuard() {
    // KVSA_TEST_MEMORY_GUARD="<records>:<bytes>", set by the tests only:
    // the guard's record floor and the physical memory it measures against,
    // so that a small log is flushed several times. Unset in normal runs.
    const char* pcsz = std::getenv("KVSA_TEST_MEMORY_GUARD");
    if (!pcsz) return;
    char* pEnd = nullptr;
    const long long nFloor = std::strtoll(pcsz, &pEnd, 10);
    if (pEnd == pcsz || *pEnd != ':') return;
    const unsigned long long nBytes = std::strtoull(pEnd + 1, nullptr, 10);
    if (nFloor > 0) m_i64FlushRecordMinimum = nFloor;
    g_SystemInfo.mfn_v_SetPhyMemSize(nBytes);
}

void CLogFileAnalyzer::ShowProgress(CLogFileManager& logManager, CProgressCallbackData& progress,
                                    const char* pcszText) {
    progress.mfn_v_SetStatusText(pcszText);
    progress.mfn_v_SetRange64(0, logManager.mfn_i64_GetTotalLength());
    progress.mfn_v_SetPos(logManager.mfn_i64_AnalyzePos());
}

std::string CLogFileAnalyzer::AnalyzingText() const {
    return fn_s_Format("Analyzing %s - %s - %lld lines", m_pProject->m_ProjectInfo.m_strName.c_str(),
                       m_pProfile->m_strName.c_str(), static_cast<long long>(m_i64StatHits));
}

void CLogFileAnalyzer::RunRecordLoop(CLogFileManager& logManager, CProgressCallbackData& progress) {
    // The lane ends with the loop, however it ends.
    struct CLaneEnd {
        CLogFileAnalyzer& m_Engine;
        CLogFileManager& m_Log;
        ~CLaneEnd() { m_Engine.SettleLane(m_Log, true); }
    } laneEnd{*this, logManager};
    CKField* pRecord = logManager.mfn_p_ReadNextRecord();
    if (!pRecord) return;
    // Whether the run has a lane is decided at its first record, and the
    // loop is chosen for it once.
    if (m_i64StatHits == 0) StartLane(logManager);
    if (m_pLane)
        RunRecords<true>(pRecord, logManager, progress);
    else
        RunRecords<false>(pRecord, logManager, progress);
}

template <bool kLane>
void CLogFileAnalyzer::RunRecords(CKField* pRecord, CLogFileManager& logManager, CProgressCallbackData& progress) {
    for (; pRecord; pRecord = logManager.mfn_p_ReadNextRecord()) {
        if (m_i64StatHits % kProgressStep == 0) {
            ShowProgress(logManager, progress, AnalyzingText().c_str());
            if (progress.mfn_b_IsCanceled()) break;
            // The arena's size as if the pairs of every hit so far were made.
            const uint64_t nLimit = g_SystemInfo.mfn_i64_GetPhyMemSize() / 4;
            if (m_i64RecordsSinceFlush >= m_i64FlushRecordMinimum && m_pLiveDayData && NearMemoryLimit(nLimit))
                FlushForMemoryGuard(logManager, pRecord->mfn_t_GetTime());
        }
        if constexpr (kLane) {
            m_nLaneSeq = logManager.mfn_n_GetRecordsHanded();
            if (m_i64StatHits % kReleaseStep == 0) logManager.mfn_v_ReleaseHeldRecords(m_pLane->mfn_n_GetSafeSeq());
        }
        PrefetchAhead<kLane>(logManager);
        if (!ProcessRecordWith<kLane>(pRecord)) ++m_i64FailedRecords;
        ++m_i64StatHits;
        ++m_i64RecordsSinceFlush;
    }
}

void CLogFileAnalyzer::FlushForMemoryGuard(CLogFileManager& logManager, const CKTime& tRecord) {
    mfn_v_FlushStolenObjects();
    // A day that failed to close on the worker fails the run before this
    // flush writes anything, as it would have at the day switch.
    m_StatDataManager.mfn_v_FinishDayClose();
    CheckStoreWrites();
    mfn_v_ApplyVisitorFilter(false);
    if (!m_pProfile->m_bUniqueVisitorStat) mfn_v_AppendUniqueIPMap();
    CEventLogManager::mfn_x_GetInstance().mfn_v_Flush();
    // The live day is written up to the last record counted; visits still
    // open go on in the emptied day of the same date.
    const CKTime tFlush = m_pLiveDayData->m_bHasData ? m_pLiveDayData->m_tmLast : tRecord;
    m_StatDataManager.mfn_b_SaveAnalyzingData(tFlush, false);
    m_i64HeldDayDueAt = m_StatDataManager.mfn_i64_HeldDayDueAt();
    CheckStoreWrites();
    m_i64RecordsSinceFlush = 0;
    logManager.mfn_b_GetLogFileReadState(m_StatDataManager.m_vecLogFileReadState);
    m_StatDataManager.mfn_b_SaveInfoData();
}

void CLogFileAnalyzer::CloseRun(CLogFileManager& logManager, CProgressCallbackData& progress) {
    mfn_v_FlushStolenObjects();
    // A close still running on the store's worker (the day before, or a day
    // reopened for the visits the last run left open) goes on beside the
    // steps below up to the live day's own close, which waits for it: they
    // touch the live day and the address set only. The address set handed
    // over at the last day switch is written here, with its own sync, as
    // the wait would write it.
    m_StatDataManager.mfn_v_WriteHandedUniqueIPData();
    // The last line shows the count of every record read, not the one of
    // the last step.
    ShowProgress(logManager, progress, AnalyzingText().c_str());
    const bool bHasData = m_pLiveDayData && m_pLiveDayData->m_bHasData;
    if (bHasData) {
        mfn_v_ApplyVisitorFilter(true);
        if (!m_pProfile->m_bUniqueVisitorStat) {
            mfn_v_AppendUniqueIPMap();
            // "ip.dat" is written once, from the full set, by the save below.
            m_pLiveDayData->m_TotalData.m_i64UniqueVisitors = m_StatDataManager.m_mapUniqueIP.GetCount();
        }
    }
    if (m_i64StatHits > 0) {
        if (bHasData) m_StatDataManager.mfn_b_SaveAnalyzingData(m_pLiveDayData->m_tmLast, false, true);
    }
    m_StatDataManager.mfn_v_FinishDayClose();
    CheckStoreWrites();
    if (m_i64StatHits > 0) {
        logManager.mfn_b_GetLogFileReadState(m_StatDataManager.m_vecLogFileReadState);
        // The last save point of the run may sync beside the report.
        m_StatDataManager.mfn_b_SaveInfoData(true);
    }
    if (!m_pProfile->m_bUniqueVisitorStat) m_StatDataManager.m_mapUniqueIP.RemoveAll();
    m_StatDataManager.mfn_v_EndLiveDays();
    m_StatDataManager.m_eStatDataMode = emSDMNone;
    CEventLogManager::mfn_x_GetInstance().mfn_v_Flush();
}

void CLogFileAnalyzer::CheckStoreWrites() {
    // A day file that could not be written must not be followed by read
    // states that skip its records: the run fails before "main.dat" moves.
    if (m_StatDataManager.m_bWriteFailed) KVSA_THROW_ERROR("failed in saving the statistics of the profile");
}

void CLogFileAnalyzer::mfn_v_BuildAdItemSortedArray(CProjectData& project) {
    kvector<CAdvertisingDefinition>& defs = project.m_vecAdvertisingDefinition;
    m_vecAdSortItem.clear();
    m_vecAdSortItem.resize(defs.size() * 2);
    for (size_t i = 0; i < defs.size(); ++i) {
        defs[i].mfn_v_Parse();
        CAnalyzerAdItem& view = m_vecAdSortItem[2 * i];
        CAnalyzerAdItem& click = m_vecAdSortItem[2 * i + 1];
        view.m_strPath = defs[i].m_strFilePath;
        view.m_strQuery = defs[i].m_strFileQuery;
        click.m_strPath = defs[i].m_strClickPath;
        click.m_strQuery = defs[i].m_strClickQuery;
        view.m_bView = true;
        click.m_bView = false;
        view.m_iIndex = click.m_iIndex = static_cast<int>(i);
    }
    std::sort(m_vecAdSortItem.begin(), m_vecAdSortItem.end(),
              [](const CAnalyzerAdItem& a, const CAnalyzerAdItem& b) { return fn_i_CompareAdSortItem(a, b); });
}

void CLogFileAnalyzer::mfn_v_RefreshLimitTime(CLogFileManager& logManager, CProgressCallbackData& progress) {
    const CTimeRange& range = m_pProfile->m_TimeRange;
    CKTime tRef = CKTime::GetCurTime();
    switch (range.mfn_e_GetReference()) {
        case emTRRFirstRecord: {
            logManager.mfn_v_ResetPointer();
            CKField* pRecord = logManager.mfn_p_ReadNextRecord();
            if (!pRecord) {
                KVSA_DEBUG_ERROR_MSG("failed in reading log data");
                logManager.mfn_v_ResetPointer();
                return;
            }
            tRef = pRecord->mfn_t_GetTime();
            logManager.mfn_v_ResetPointer();
            break;
        }
        case emTRRLastRecord: {
            logManager.mfn_v_ResetPointer();
            CKTime tLatest(0);
            int64_t n = 0;
            while (CKField* pRecord = logManager.mfn_p_ReadNextRecord()) {
                if (n % kProgressStep == 0) {
                    ShowProgress(logManager, progress, "Reading data");
                    if (progress.mfn_b_IsCanceled()) break;
                }
                ++n;
                const CKTime t = pRecord->mfn_t_GetTime();
                if (t > tLatest) tLatest = t;
            }
            tRef = tLatest;
            logManager.mfn_v_ResetPointer();
            break;
        }
        case emTRRCurrentTime: break;
    }
    range.mfn_v_GetLimitTime(tRef, m_tmLimitStart, m_tmLimitEnd);
}

void CLogFileAnalyzer::mfn_v_InitFilterTempData() {
    if (!m_pProfile || !m_pProject) {
        KVSA_DEBUG_ERROR_HERE();
        return;
    }
    CWebLogOption& opt = g_pDataManager->mfn_x_GetWebLogOption();
    sFilterContext ctx;
    ctx.pAdverts = &m_pProject->m_vecAdvertisingDefinition;
    ctx.pOSDefs = &opt.mfn_x_GetOSArray();
    ctx.pSpiderDefs = &opt.mfn_x_GetSpiderArray();
    ctx.pBrowserDefs = &opt.mfn_x_GetBrowserArray();
    ctx.pFileTypes = &opt.m_vecFileType;
    if (m_pProfile->m_pHitsFilter) m_pProfile->m_pHitsFilter->mfn_v_InitTmpData(ctx);
    if (m_pProfile->m_pVisitorFilter) m_pProfile->m_pVisitorFilter->mfn_v_InitTmpData(ctx);
}

void CLogFileAnalyzer::mfn_v_BuildSpiderName2IdxMap() {
    m_mapSpiderName2Idx.clear();
    const kvector<CAgentSpecialData>& spiders = g_pDataManager->mfn_x_GetWebLogOption().mfn_x_GetSpiderArray();
    for (size_t i = 0; i < spiders.size(); ++i) m_mapSpiderName2Idx[spiders[i].m_strName] = static_cast<int>(i);
    // Cached agent classes carry spider indexes: they are stale now.
    mfn_v_ResetAgentCache();
}

int CLogFileAnalyzer::mfn_i_GetSpiderIdxByName(const std::string& sName) {
    auto it = m_mapSpiderName2Idx.find(sName);
    return it == m_mapSpiderName2Idx.end() ? -1 : it->second;
}
