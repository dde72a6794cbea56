// CAnalyzerApp: the console program's driver. It runs start-up (folders, run
// log, command line, language files, report templates, program data file,
// number locale, switches) and then the command-line analysis task.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/CPUPercentControler.h"
#include "app/ConsoleProgress.h"

class CLogFileAnalyzer;
class CProfileData;
class CProjectData;
class CScheduleItem;
class CServerLogCfgData;

// One entry of the analysis queue: a whole project (type 0, every profile in
// the project's order) or one profile (type 1); -1 unset.
struct CAnalyzeTaskItem {
    int m_iType = -1;
    CProjectData* m_pProject = nullptr;  // not owned
    CProfileData* m_pProfile = nullptr;  // type 1 only; not owned
};

// What the analysis of one profile ended with.
enum EProfileRunResult {
    emPRRDone = 0,  // analysed and reported
    emPRRNothing = 1,  // no records, or canceled: nothing to report, no failure
    emPRRFailed = 2,  // the log input, a store write or the report failed
};

class CAnalyzerApp {
public:
    CAnalyzerApp();
    ~CAnalyzerApp();
    CAnalyzerApp(const CAnalyzerApp&) = delete;
    CAnalyzerApp& operator=(const CAnalyzerApp&) = delete;

    // Start-up and the command-line task. Returns the process exit status:
    // 0 when the run did what was asked (also help, version and the
    // no-argument notice), 1 when start-up or the task failed or an exception
    // reached the top-level handler.
    int mfn_r_Run(int argc, char** argv);

    // Program and data directories; creates the data directory. Throws
    // CKException "Failed in initializing system directory".
    void mfn_v_InitSysDir();
    // The list of language files; throws CKException on failure.
    void mfn_v_InitLanguageSystem();
    // Language files, random seed, report templates, program data file,
    // number locale.
    bool mfn_b_InitData();
    // Builds the run's project and profile from the options; false when the
    // task stopped before analysing.
    bool mfn_b_ProcessCommandLineAnalyzeTask();
    static bool mfn_b_ParseLogFileStr(const std::string& sAddress, CServerLogCfgData& source);

    // ---- the analysis queue (AnalysisQueue.cpp) ----
    // Runs the queue; see mfn_b_RunQueue.
    void mfn_v_Analyze();
    // Runs the queue in order and empties it. False when a profile failed
    // (the rest of the queue is then skipped) or an error left the queue;
    // true also when profiles found nothing to analyse or were canceled.
    bool mfn_b_RunQueue();
    // One profile: analysis, then the report step. True when the report
    // was written.
    bool mfn_b_Analyze(CProjectData* pProject, CProfileData* pProfile, CProgressCallbackData& progress);
    EProfileRunResult mfn_e_AnalyzeProfile(CProjectData& project, CProfileData& profile,
                                           CProgressCallbackData& progress);
    // The analysis engine of the last profile run, with its tables and the
    // summed period data, is kept until the next profile starts or the app
    // goes. The program calls this last: the engine is then left to the
    // process exit, which returns its memory at once, instead of being freed
    // item by item (under a sanitizer it is freed, so that leak reports keep
    // their meaning).
    void mfn_v_LeaveLastRunAtExit();
    // mfn_v_Analyze when the queue holds items.
    void mfn_v_StartAnalyze();
    void mfn_v_EndAnalyze(bool) {}
    // The pause between two profiles: the cancel test asked up to
    // m_nProfileDelay (at most 3600) times.
    void mfn_v_DelayBetweenProfiles(CProgressCallbackData& progress);
    // Pre-commands, the item's targets queued and analysed, post-commands.
    bool mfn_b_RunScheduleItem(const CScheduleItem& item);
    // Saves the program data file to m_sDataFilePath.
    bool mfn_b_SaveData(bool bBackup);
    void mfn_v_InitRandomNumberSystem();
    void mfn_v_ParseCommandLine(int argc, char** argv);

    static CConsoleProgressCallback m_ConsoleProgressCallback;
    static CLinuxCPUPercentControler m_CPUPercentControler;
    static CProgressCallbackData* m_pProgressCallback;

    std::string m_sDataFilePath;
    unsigned int m_nProfileDelay = 0;
    std::vector<CAnalyzeTaskItem> m_aTaskItems;

private:
    // Chooses the number locale, never failing the run (see the .cpp).
    void InitNumberLocale();
    // mfn_e_AnalyzeProfile on the given engine.
    EProfileRunResult AnalyzeWith(CLogFileAnalyzer& engine, CProjectData& project, CProfileData& profile,
                                  CProgressCallbackData& progress);
    std::unique_ptr<CLogFileAnalyzer> m_pLastEngine;
};

// Texts the driver prints.
extern const char* const g_pcszNoParamMsg;
extern const char* const g_pcszVersionInfo;
