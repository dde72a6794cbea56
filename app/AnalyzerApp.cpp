/*
 * Starts a run of the program and turns its outcome into an exit status. mfn_r_Run opens the run
 * log, sets the folders, parses the command line, loads the language, templates and data file,
 * applies the options and then hands over to the analysis. The steps lean on each other through
 * shared state: the CLogDataManager singleton, which carries the folders and options, g_AnyOption
 * and the static progress callback. A failed step either returns 1 or throws to the handlers at
 * the end of mfn_r_Run, which also give 1.
 */
#include "app/AnalyzerApp.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "analysis/LogFileAnalyzer.h"
#include "app/CommandLine.h"
#include "app/EventLogManager.h"
#include "app/ProfileReport.h"
#include "app/LogSourceAddress.h"
#include "base/FileUtil.h"
#include "base/Format.h"
#include "base/FreeAtExit.h"
#include "base/Globals.h"
#include "base/KException.h"
#include "base/PathUtil.h"
#include "config/WebLogOption.h"
#include "report/LanguageManager.h"
#include "report/ReportTemplate.h"
#include "store/LogDataManager.h"

const char* const g_pcszNoParamMsg =
    "Try `./kvsa -h' for more information.\n"
    "There are no logs to be processed...\n"
    "Done.\n";

const char* const g_pcszVersionInfo =
    "kvsa 4.6.0 - web-server access log analyser\n"
    "Written by the kvsa developers. This program comes with no warranty.";

CConsoleProgressCallback CAnalyzerApp::m_ConsoleProgressCallback;
CLinuxCPUPercentControler CAnalyzerApp::m_CPUPercentControler;
// Null until a CAnalyzerApp is constructed. mfn_b_RunQueue dereferences it without a test, so the
// constructor must have run first.
CProgressCallbackData* CAnalyzerApp::m_pProgressCallback = nullptr;

namespace {
constexpr const char* kUnit = "analyzerapp";
}  // namespace

// The callback and the limiter are static, so they are shared by all objects of the class. The
// limiter is only attached here; its CPU share is set at the start of mfn_b_RunQueue.
CAnalyzerApp::CAnalyzerApp() {
    m_pProgressCallback = &m_ConsoleProgressCallback;
    m_ConsoleProgressCallback.mfn_v_SetCPULimitor(&m_CPUPercentControler);
}

CAnalyzerApp::~CAnalyzerApp() { m_aTaskItems.clear(); }

#ifndef KVSA_FREE_AT_EXIT
namespace {
// The engine left to the process exit, reachable from here until then.
CLogFileAnalyzer* g_pEngineLeftAtExit = nullptr;
}  // namespace
#endif

// release() gives up ownership without running the engine's destructor, so the last run's tables
// are left for the process exit to reclaim instead of being freed piece by piece. m_pLastEngine is
// null afterwards. With KVSA_FREE_AT_EXIT defined this does nothing and the engine stays with its
// owner.
void CAnalyzerApp::mfn_v_LeaveLastRunAtExit() {
#ifndef KVSA_FREE_AT_EXIT
    g_pEngineLeftAtExit = m_pLastEngine.release();
#endif
}

void CAnalyzerApp::mfn_v_InitSysDir() {
    std::string sAppDir = fn_s_GetAppDir();
    if (sAppDir.empty()) {
        KVSA_LOG_ERROR("Failed in initializing system directory");
        // Logged before it is thrown, because the CKException handler in mfn_r_Run writes nothing
        // itself.
        throw CKException("Failed in initializing system directory");
    }
    g_sAppDir = sAppDir;
    CLogDataManager& dm = CLogDataManager::X();
    dm.mfn_v_SetAppDir(sAppDir);
    // The data folder is worked out from the application folder, so this has to follow the lookup
    // above.
    std::string sDataDir = fn_s_GetDataDir(sAppDir);
    dm.mfn_v_SetDataDir(sDataDir);
    fn_b_CheckDirectory(sDataDir.c_str());
}

void CAnalyzerApp::mfn_v_InitLanguageSystem() {
    // Joined without a separator: the application folder must end in a slash, as the other paths
    // built from it also expect.
    std::string sFolder = CLogDataManager::X().mfn_s_GetAppDir() + "language";
    if (!CLanguageManager::mfn_x_GetInstance().mfn_b_LoadLangInfo(sFolder.c_str(), "kvsa*.lng")) {
        KVSA_LOG_ERROR("failed in initializing language system");
        throw CKException("failed in initializing language system");
    }
}

void CAnalyzerApp::InitNumberLocale() {
    // The environment's locale, else "deflocale", else en_US. A locale the
    // system lacks never ends the run: the number form then falls back to
    // en_US grouping ("," every three digits).
    std::string sName;
    // std::locale("") throws when the environment names a locale the system lacks. The name is
    // then left empty and the run goes on.
    try {
        sName = std::locale("").name();
    } catch (const std::exception&) {
        sName.clear();
    }
    if (fn_b_IsClassicLocaleName(sName)) {
        // Read from the loaded options, so the data file must be loaded before this method runs.
        // rfind with position 0 tests the prefix only: "C.UTF-8" and an empty name become
        // en_US.utf8, while "C" and "de_DE.utf8" are kept.
        sName = CLogDataManager::X().mfn_x_GetWebLogOption().m_strDefLocale;
        // A "C.<codeset>" deflocale is the environment's classic locale that
        // earlier data files recorded as the default; it is taken as empty.
        // A "C" set by hand stays: kvsa never records that one itself.
        if (sName.empty() || sName.rfind("C.", 0) == 0) sName = "en_US.utf8";
    }
    if (!fn_b_SetNumberLocale(sName.c_str()))
        KVSA_DEBUG_NOTICE(fn_s_Format("number locale %s not available, using en_US grouping", sName.c_str()));
}

namespace {
// The temporary files a killed write of the program data file left beside it
// ("<file>.tmp-XXXXXX"). Another run may be writing the file right now (runs
// on other data folders share it): only leftovers untouched for a while go,
// a write takes milliseconds.
void RemoveDataFileLeftovers(const std::string& sPath) {
    constexpr time_t kStaleSeconds = 600;
    // "/data/kvsa.ml" gives the folder "/data" and the prefix "kvsa.ml.tmp-"; a path without a
    // slash is looked up in the current folder.
    const size_t nSlash = sPath.rfind('/');
    const std::string sDir = nSlash == std::string::npos ? "." : sPath.substr(0, nSlash);
    const std::string sPrefix = sPath.substr(nSlash == std::string::npos ? 0 : nSlash + 1) + ".tmp-";
    DIR* pDir = opendir(sDir.c_str());
    if (!pDir) return;
    // Names are gathered first and removed after closedir, so the folder does not change under
    // readdir.
    std::vector<std::string> vecStale;
    const time_t tNow = time(nullptr);
    while (const dirent* pEntry = readdir(pDir)) {
        const std::string sName = pEntry->d_name;
        // The length must match exactly: the 12 characters of "kvsa.ml.tmp-" plus 6 make 18, so
        // "kvsa.ml.tmp-a1B2c3" passes and "kvsa.ml.tmp-old" does not.
        if (sName.size() != sPrefix.size() + 6 || sName.compare(0, sPrefix.size(), sPrefix) != 0) continue;
        struct stat st;
        const std::string sFile = sDir + "/" + sName;
        // lstat does not follow links, so a symbolic link fails the regular file test and stays. A
        // file exactly 600 seconds old stays too, as does one dated in the future, whose age is
        // negative.
        if (lstat(sFile.c_str(), &st) == 0 && S_ISREG(st.st_mode) && tNow - st.st_mtime > kStaleSeconds)
            vecStale.push_back(sFile);
    }
    closedir(pDir);
    for (const std::string& s : vecStale) std::remove(s.c_str());
}
}  // namespace

bool CAnalyzerApp::mfn_b_InitData() {
    // Replaces the default report step, which writes nothing and returns true; without this a run
    // would count as done with no report.
    g_pfnRunProfileReport = &fn_b_WriteProfileReport;
    mfn_v_InitLanguageSystem();
    srandom(static_cast<unsigned int>(clock()));
    CLogDataManager& dm = CLogDataManager::X();
    // Shown in every mode (debug mode is not yet taken from -g here); the run
    // goes on and only a report run needs a template.
    const std::string sTemplates = dm.mfn_s_GetAppDir() + "Template/";
    if (!CReportTemplateManager::mfn_x_GetInstance().mfn_b_LoadReportTemplate(sTemplates))
        KVSA_LOG_ERROR(fn_s_Format("failed in listing the report template folder %s", sTemplates.c_str()));
    m_sDataFilePath = dm.mfn_s_GetDataDir() + "kvsa.ml";
    RemoveDataFileLeftovers(m_sDataFilePath);
    dm.mfn_e_LoadDataFile(m_sDataFilePath);
    // Needs the options that the data file has just brought in.
    InitNumberLocale();
    return true;
}

int CAnalyzerApp::mfn_r_Run(int argc, char** argv) {
    g_sAppRunPath = argc > 0 && argv[0] ? argv[0] : "";
    try {
        CEventLogManager& log = CEventLogManager::mfn_x_GetInstance();
        // The log is opened before the folders are set up, so that a failure there can still be
        // written to it.
        log.mfn_v_SetLogFilePathName(fn_s_GetAppDir() + "kvsa.log");
        log.mfn_b_OpenLogFile();

        mfn_v_InitSysDir();

        if (!fn_b_InitAnyOption(g_AnyOption)) {
            KVSA_DEBUG_ERROR_MSG("Failed in initialzing command line parse engine.");
            return 1;
        }
        g_AnyOption.processCommandArgs(argc, argv);
        if (!g_AnyOption.hasOptions()) {
            fputs(g_pcszNoParamMsg, stdout);
            fflush(stdout);
            return 0;
        }

        if (!mfn_b_InitData()) {
            KVSA_DEBUG_ERROR_MSG("failed in initializng data");
            return 1;
        }

        if (g_AnyOption.getFlag('g')) g_bDebugMode = true;
        // Applied after mfn_b_InitData, so the command line wins over the loaded option. strtol
        // gives 0 for text that is no number: "abc", "0" and "-3" all become 50, "25" stays 25 and
        // "20000" is cut to 10000.
        if (const char* pcszTable = g_AnyOption.getValue('e')) {
            long n = strtol(pcszTable, nullptr, 10);
            if (n < 1) n = 50;
            if (n > 10000) n = 10000;
            CLogDataManager::X().mfn_x_GetWebLogOption().m_ReportExportOption.m_iItemCountInTable = static_cast<int>(n);
        }
        if (g_AnyOption.getFlag('q')) g_bQuiteMode = true;
        fn_v_WarnUnknownOptions(g_AnyOption, false);
        fn_v_WarnStrayArguments(g_AnyOption);
        // Tested before -v, so with both given only the usage is printed. Neither reaches the
        // analysis.
        if (g_AnyOption.getFlag('h')) {
            g_AnyOption.printUsage(stdout);
            return 0;
        }
        if (g_AnyOption.getFlag('v')) {
            printf("%s\n", g_pcszVersionInfo);
            fflush(stdout);
            return 0;
        }
        return mfn_b_ProcessCommandLineAnalyzeTask() ? 0 : 1;
    } catch (const CKException&) {
        // The thrower has logged its text.
    } catch (const char* psz) {
        // A null pointer must not reach %s, hence the empty string.
        LOGFAILURE("exception: %s", psz ? psz : "");
    } catch (const std::string& s) {
        LOGFAILURE("exception: %s", s.c_str());
    } catch (const std::bad_alloc& e) {
        // The first matching handler wins, so derived types stand before their bases:
        // std::domain_error before std::logic_error, std::range_error before std::runtime_error,
        // and std::exception after them all. Moving a base up would hide the handlers below it.
        LOGFAILURE("std::bad_alloc: %s", e.what());
    } catch (const std::bad_cast& e) {
        LOGFAILURE("std::bad_cast: %s", e.what());
    } catch (const std::bad_typeid& e) {
        LOGFAILURE("std::bad_typeid: %s", e.what());
    } catch (const std::bad_exception& e) {
        LOGFAILURE("std::bad_exception: %s", e.what());
    } catch (const std::domain_error& e) {
        LOGFAILURE("std::domain_error: %s", e.what());
    } catch (const std::invalid_argument& e) {
        LOGFAILURE("std::invalid_argument: %s", e.what());
    } catch (const std::length_error& e) {
        LOGFAILURE("std::length_error: %s", e.what());
    } catch (const std::out_of_range& e) {
        LOGFAILURE("std::out_of_range: %s", e.what());
    } catch (const std::range_error& e) {
        LOGFAILURE("std::range_error: %s", e.what());
    } catch (const std::overflow_error& e) {
        LOGFAILURE("std::overflow_error: %s", e.what());
    } catch (const std::underflow_error& e) {
        LOGFAILURE("std::underflow_error: %s", e.what());
    } catch (const std::logic_error& e) {
        LOGFAILURE("std::logic_error: %s", e.what());
    } catch (const std::runtime_error& e) {
        LOGFAILURE("std::runtime_error: %s", e.what());
    } catch (const std::exception& e) {
        LOGFAILURE("std::exception: %s", e.what());
    } catch (...) {
        LOGFAILURE("Unknown exception");
    }
    // Reached only through a handler, since each path through the try block returns by itself.
    return 1;
}

bool CAnalyzerApp::mfn_b_ParseLogFileStr(const std::string& sAddress, CServerLogCfgData& source) {
    return fn_b_ParseLogFileStr(sAddress, source);
}
