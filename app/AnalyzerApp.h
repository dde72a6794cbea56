// CAnalyzerApp: the console program's driver. It runs start-up (folders, run
// log, command line, language files, report templates, program data file,
// number locale, switches) and then the command-line analysis task.
#pragma once

#include <string>
#include <vector>

#include "app/CPUPercentControler.h"
#include "app/ConsoleProgress.h"

class CProjectData;
class CServerLogCfgData;

// One entry of the analysis queue: a whole project (type 0).
struct CAnalyzeTaskItem {
    int m_iType = 0;
    CProjectData* m_pProject = nullptr;  // not owned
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

    static CConsoleProgressCallback m_ConsoleProgressCallback;
    static CLinuxCPUPercentControler m_CPUPercentControler;
    static CProgressCallbackData* m_pProgressCallback;

    std::string m_sDataFilePath;
    unsigned int m_nProfileDelay = 0;
    std::vector<CAnalyzeTaskItem> m_aTaskItems;

private:
    // Chooses the number locale, never failing the run (see the .cpp).
    void InitNumberLocale();
};

// Texts the driver prints.
extern const char* const g_pcszNoParamMsg;
extern const char* const g_pcszVersionInfo;
