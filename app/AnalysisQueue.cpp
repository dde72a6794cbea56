// The analysis queue and the run of one profile: the engine over the
// profile's log sources, then the report step. A profile that fails stops
// the queue and makes the run fail; one with nothing to analyse does not.
#include <cstdlib>
#include <ctime>
#include <exception>
#include <memory>
#include <string>
#include <vector>
#include <typeinfo>

#include "analysis/LogFileAnalyzer.h"
#include "app/AnalyzerApp.h"
#include "app/CommandLine.h"
#include "app/EventLogManager.h"
#include "app/ProfileReport.h"
#include "base/Format.h"
#include "base/Globals.h"
#include "base/KException.h"
#include "base/KTime.h"
#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "config/ScheduleData.h"
#include "store/LogDataManager.h"

namespace {
const char* const kUnit = "analyzerapp";

bool DefaultReport(CLogFileAnalyzer&, CProjectData&, CProfileData&, CProgressCallbackData&) { return true; }

// The profile's name as the run log shows it.
std::string Names(const CProjectData& project, const CProfileData& profile) {
    return project.m_ProjectInfo.m_strName + " - " + profile.m_strName;
}

// The lines of what the reading came to: an error for each file that could
// not be read (named in aUnread too), for each file a read of which failed
// part way (damaged compressed data, a device error) and for each file none
// of whose lines is a record while its source gave none, this run or before;
// a warning for a file some of whose lines are not records; a plain line for
// a file whose last line has no line end yet (left for a later run). True
// when the input failed.
bool ReportInputOutcomes(const std::vector<SLogFileOutcome>& aOutcomes, std::vector<std::string>& aUnread) {
    std::vector<bool> aSourceRead;
    for (const SLogFileOutcome& o : aOutcomes) {
        if (o.iSource >= aSourceRead.size()) aSourceRead.resize(o.iSource + 1, false);
        if (o.bHasRecord || o.bReadBefore) aSourceRead[o.iSource] = true;
    }
    bool bFailed = false;
    for (const SLogFileOutcome& o : aOutcomes) {
        if (!o.sOpenError.empty()) {
            KVSA_LOG_ERROR(fn_s_Format("cannot read log file %s: %s", o.sName.c_str(), o.sOpenError.c_str()));
            aUnread.push_back(o.sName);
            bFailed = true;
        } else if (o.mfn_b_HoldsNoRecord()) {
            const std::string sLine = fn_s_Format("no line of %s is a log record; the first one reads: %s",
                                                  o.sName.c_str(), o.sFirstLine.c_str());
            if (aSourceRead[o.iSource]) {
                KVSA_LOG_WARNING(sLine);
            } else {
                KVSA_LOG_ERROR(sLine);
                bFailed = true;
            }
        } else if (o.nBadLines > 0) {
            KVSA_LOG_WARNING(o.nBadLines == 1 ? fn_s_Format("1 line of %s is not a log record", o.sName.c_str())
                                              : fn_s_Format("%lld lines of %s are not log records",
                                                            static_cast<long long>(o.nBadLines), o.sName.c_str()));
        }
        if (o.bReadError) {
            KVSA_LOG_ERROR(
                fn_s_Format("log file %s could not be read to its end: only its records before the "
                            "fault are analysed",
                            o.sName.c_str()));
            bFailed = true;
        }
        // Not a fault: the line is being written. A plain line, so that a run
        // from cron that catches a line half written sends no mail. A file
        // none of whose lines is a record (a gzip without its extension) is
        // no log being written: its error line says all.
        if (o.bUnendedLine && !o.mfn_b_HoldsNoRecord())
            LOG("The last line of %s has no line end yet: a later run reads it once it is complete", o.sName.c_str());
    }
    return bFailed;
}

// The closing lines of a run that left log files out.
void ReportUnread(const std::vector<std::string>& aUnread) {
    for (const std::string& sName : aUnread)
        KVSA_LOG_ERROR(fn_s_Format("log file %s could not be read and is not analysed", sName.c_str()));
}
}  // namespace

FnRunProfileReport g_pfnRunProfileReport = &DefaultReport;

bool fn_b_RunProfileReport(CLogFileAnalyzer& engine, CProjectData& project, CProfileData& profile,
                           CProgressCallbackData& progress) {
    return (g_pfnRunProfileReport ? g_pfnRunProfileReport : &DefaultReport)(engine, project, profile, progress);
}

EProfileRunResult CAnalyzerApp::mfn_e_AnalyzeProfile(CProjectData& project, CProfileData& profile,
                                                     CProgressCallbackData& progress) {
    CEventLogManagerLinePrevSaver prevSaver;
    CEventLogManager& log = CEventLogManager::mfn_x_GetInstance();
    log.mfn_v_AppendLinePrev("\t");
    if (g_bDebugMode) LOGTIME("Start analyzing %s ", Names(project, profile).c_str());
    log.mfn_v_AppendLinePrev("\t");

    // The run before is freed before this one fills its own tables.
    m_pLastEngine.reset();
    auto pEngine = std::make_unique<CLogFileAnalyzer>();
    // The analysis's last save point syncs its files while the report is
    // written; it is made before the run's outcome is known.
    if (const char* pcsz = std::getenv("KVSA_TEST_SYNC_BESIDE_FILES"))
        pEngine->m_StatDataManager.mfn_v_SetSyncBesideReport(true, std::strtoul(pcsz, nullptr, 10));
    else
        pEngine->m_StatDataManager.mfn_v_SetSyncBesideReport(true);
    EProfileRunResult eResult = AnalyzeWith(*pEngine, project, profile, progress);
    try {
        pEngine->m_StatDataManager.mfn_v_FinishSavePoint();
    } catch (const CKException& e) {
        KVSA_LOG_ERROR(fn_b_IsLoggedException(e)
                           ? std::string("failed in saving the statistics of the profile")
                           : std::string("failed in saving the statistics of the profile: ") + e.what());
        eResult = emPRRFailed;
    }
    // The store lets go of its folder as its destructor would, here.
    pEngine->m_StatDataManager.mfn_v_LetGo();
    m_pLastEngine = std::move(pEngine);
    return eResult;
}

EProfileRunResult CAnalyzerApp::AnalyzeWith(CLogFileAnalyzer& engine, CProjectData& project, CProfileData& profile,
                                            CProgressCallbackData& progress) {
    CEventLogManager& log = CEventLogManager::mfn_x_GetInstance();
    const int iResult = engine.mfn_i_Analyze(project, profile, progress);
    log.mfn_v_Flush();
    if (iResult != 0) {
        KVSA_DEBUG_NOTICE(fn_s_Format("project: %s , profile: %s", project.m_ProjectInfo.m_strName.c_str(),
                                      profile.m_strName.c_str()));
        KVSA_LOG_ERROR(fn_s_Format("failed in reading the log sources of %s", Names(project, profile).c_str()));
        return emPRRFailed;
    }
    if (progress.mfn_b_IsCanceled()) {
        LOG("Analysis of %s canceled", Names(project, profile).c_str());
        return emPRRNothing;
    }
    // Files that could not be read, or that hold no log record, fail the
    // run; the readable ones are analysed and reported all the same.
    std::vector<std::string> aUnread;
    const bool bInputFailed = ReportInputOutcomes(engine.mfn_x_GetInputOutcomes(), aUnread);
    if (engine.mfn_i64_GetStatHits() == 0 && !bInputFailed)
        LOG("No new log records for %s", Names(project, profile).c_str());
    if (engine.m_StatDataManager.mfn_b_IsEmptyData()) {
        KVSA_DEBUG_NOTICE("no information");
        ReportUnread(aUnread);
        return bInputFailed ? emPRRFailed : emPRRNothing;
    }
    if (g_bDebugMode) LOGTIME("Start generating report");
    if (!fn_b_RunProfileReport(engine, project, profile, progress)) {
        KVSA_LOG_ERROR("failed in generating report");
        ReportUnread(aUnread);
        log.mfn_v_Flush();
        return emPRRFailed;
    }
    ReportUnread(aUnread);
    log.mfn_v_Flush();
    return bInputFailed ? emPRRFailed : emPRRDone;
}

bool CAnalyzerApp::mfn_b_Analyze(CProjectData* pProject, CProfileData* pProfile, CProgressCallbackData& progress) {
    if (!pProject || !pProfile) return false;
    return mfn_e_AnalyzeProfile(*pProject, *pProfile, progress) == emPRRDone;
}

bool CAnalyzerApp::mfn_b_RunQueue() {
    CProgressCallbackData& progress = *m_pProgressCallback;
    if (g_bDebugMode) LOGTIME("begin analyzing");
    // The console limiter starts at mfn_b_Init with the share of the
    // "cpupercent" option (which the command line's --cpu overrides).
    m_ConsoleProgressCallback.mfn_v_SetCPUShare(
        CLogDataManager::X().mfn_x_GetWebLogOption().m_AnalyzeOption.m_dCPUPercent);
    progress.mfn_b_Init();
    if (m_aTaskItems.empty()) {
        KVSA_DEBUG_ERROR_MSG("There is noting in analyse items list");
        return true;
    }
    if (progress.mfn_b_IsCanceled()) return true;
    progress.mfn_v_SetStatusText("Initializing analysis engine");
    CLogDataManager& dm = CLogDataManager::X();
    bool bOk = true;
    try {
        try {
            dm.mfn_b_InitIPInfoData(progress);
        } catch (const CKException& e) {
            // A damaged location database costs the location data only.
            // A message already written is not repeated after the prefix.
            KVSA_LOG_ERROR(fn_b_IsLoggedException(e) ? std::string("location database not used")
                                                     : fn_s_Format("location database not used: %s", e.what()));
            dm.mfn_v_ReleaseIPInfoData();
        }
        auto runOne = [&](CProjectData& project, CProfileData& profile) {
            const EProfileRunResult e = mfn_e_AnalyzeProfile(project, profile, progress);
            if (e == emPRRFailed && !progress.mfn_b_IsCanceled()) KVSA_DEBUG_ERROR_MSG("failed in analyzing");
            return e != emPRRFailed;
        };
        for (const CAnalyzeTaskItem& item : m_aTaskItems) {
            if (!bOk || progress.mfn_b_IsCanceled() || !item.m_pProject) break;
            if (item.m_iType == 0) {
                kvector<CProfileData*>& profiles = item.m_pProject->m_vecProfiles;
                for (size_t i = 0; i < profiles.size() && bOk && !progress.mfn_b_IsCanceled(); ++i) {
                    bOk = runOne(*item.m_pProject, *profiles[i]);
                    if (bOk && i + 1 < profiles.size() && !progress.mfn_b_IsCanceled())
                        mfn_v_DelayBetweenProfiles(progress);
                }
            } else if (item.m_iType == 1 && item.m_pProfile) {
                bOk = runOne(*item.m_pProject, *item.m_pProfile);
            }
        }
    } catch (const std::exception& e) {
        // Shown in every mode: a run that failed must not look like success.
        // A message its thrower wrote is not written a second time.
        if (!fn_b_IsLoggedException(e)) KVSA_LOG_ERROR(e.what());
        KVSA_DEBUG_NOTICE(fn_s_Format("error type: %s", typeid(e).name()));
        bOk = false;
    } catch (...) {
        KVSA_LOG_ERROR("Exception is catched in genrating report function");
        bOk = false;
    }
    m_aTaskItems.clear();
    dm.mfn_v_ReleaseIPInfoData();
    if (bOk) progress.mfn_v_Done();
    return bOk;
}

void CAnalyzerApp::mfn_v_Analyze() { mfn_b_RunQueue(); }

void CAnalyzerApp::mfn_v_StartAnalyze() {
    if (m_aTaskItems.empty()) {
        KVSA_DEBUG_ERROR_HERE();
        return;
    }
    mfn_v_Analyze();
}

void CAnalyzerApp::mfn_v_DelayBetweenProfiles(CProgressCallbackData& progress) {
    if (m_nProfileDelay == 0) return;
    if (m_nProfileDelay > 3600) m_nProfileDelay = 3600;
    for (unsigned int i = 0; i < m_nProfileDelay; ++i)
        if (progress.mfn_b_IsCanceled()) break;
}

bool CAnalyzerApp::mfn_b_RunScheduleItem(const CScheduleItem& item) {
    for (const CCommandItem& c : item.m_vecPreProcessingCommand) c.mfn_dw_Run(true);
    m_aTaskItems.clear();
    m_aTaskItems.reserve(item.m_vecAnalyseItem.size());
    m_nProfileDelay = item.m_dwDelayBetweenProfiles;
    CLogDataManager& dm = CLogDataManager::X();
    if (item.m_bAnalyseAll) {
        for (int i = 0; i < dm.mfn_i_GetProjectCount(); ++i)
            m_aTaskItems.push_back(CAnalyzeTaskItem{0, dm.mfn_p_GetProjectByIndex(i), nullptr});
    } else {
        for (const CAnalyseItem& target : item.m_vecAnalyseItem) {
            CProjectData* pProject = dm.mfn_p_GetProjectByID(target.m_dwSiteID);
            if (!pProject) continue;
            if (target.m_bIsSite) {
                m_aTaskItems.push_back(CAnalyzeTaskItem{0, pProject, nullptr});
            } else if (CProfileData* pProfile = pProject->mfn_p_GetProfileByID(target.m_dwProfileID)) {
                m_aTaskItems.push_back(CAnalyzeTaskItem{1, pProject, pProfile});
            }
        }
    }
    if (m_aTaskItems.empty())
        KVSA_DEBUG_ERROR_HERE();
    else
        mfn_v_Analyze();
    m_nProfileDelay = 0;
    KVSA_DEBUG_NOTICE("Post process command");
    for (const CCommandItem& c : item.m_vecPostProcessingCommand) c.mfn_dw_Run(true);
    return true;
}

bool CAnalyzerApp::mfn_b_SaveData(bool /*bUnused*/) { return CLogDataManager::X().mfn_b_Save(m_sDataFilePath.c_str()); }

void CAnalyzerApp::mfn_v_InitRandomNumberSystem() { srandom(static_cast<unsigned int>(clock())); }

void CAnalyzerApp::mfn_v_ParseCommandLine(int argc, char** argv) { g_AnyOption.processCommandArgs(argc, argv); }
