// The command-line analysis task: the parsed options become one project with
// its log sources and one general profile, for this run only.
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/AnalyzerApp.h"
#include "app/CommandLine.h"
#include "app/EventLogManager.h"
#include "app/LogSourceAddress.h"
#include "analysis/FilterNode.h"
#include "base/FileUtil.h"
#include "base/Globals.h"
#include "base/KException.h"
#include "base/KTime.h"
#include "base/PathUtil.h"
#include "base/TextUtil.h"
#include "base/kstring.h"
#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "config/WebLogOption.h"
#include "store/LogDataManager.h"

namespace {

constexpr const char* kUnit = "analyzerapp";

// The value of a long name, else of its letter; null when neither is given.
const char* Value(const char* pcszName, char cLetter = 0) {
    const char* v = g_AnyOption.getValue(pcszName);
    if (!v && cLetter) v = g_AnyOption.getValue(cLetter);
    return v;
}

// The value of numbered option n: "<long><n>", else "<short><n>" (when the
// option has a short form); null when neither is given.
const char* NumberedValue(const char* pcszLong, const char* pcszShort, int n) {
    const char* v = g_AnyOption.getValue((pcszLong + std::to_string(n)).c_str());
    if (!v && pcszShort) v = g_AnyOption.getValue((pcszShort + std::to_string(n)).c_str());
    return v;
}

std::string Abs(const char* pcszPath) { return fn_s_GetAbsPath(pcszPath); }

// The address of source n (1-based) or null; source 1 also takes --logfile / -f.
const char* SourceAddress(int n) {
    const char* v = NumberedValue("logfile", "f", n);
    if (!v && n == 1) v = Value("logfile", 'f');
    return v;
}

// The time range is read before the data folder is chosen: a ranged run
// never analyses into a folder the user named, whose stored days it would
// otherwise empty.
struct TimeRangeChoice {
    bool bRanged = false;
    int iMode = 0;
};

// Reads the command file, when one is given, into the options.
void ReadCommandFile() {
    const char* pcszCmdFile = g_AnyOption.getValue("cmdfile");
    if (!pcszCmdFile) return;
    if (!g_AnyOption.processFile(Abs(pcszCmdFile).c_str()))
        KVSA_THROW_ERROR(fn_s_Format("Failed in loading command file %s", fn_s_EchoValue(pcszCmdFile).c_str()));
    fn_v_WarnUnknownOptions(g_AnyOption, true);
}

void ReadProjectInfo(CProjectData& project) {
    const char* pcszProject = Value("project", 'p');
    project.m_ProjectInfo.m_strName = pcszProject ? pcszProject : "temp";
    if (const char* v = Value("siteurl", 'u')) {
        std::vector<std::string> urls;
        if (fn_b_ParseMultiStr(v, urls)) {
            for (auto& u : urls) {
                if (!u.empty() && u.back() == '/') u.pop_back();
                project.m_ProjectInfo.m_vecURL.push_back(u);
            }
        }
    }
    if (const char* v = Value("homepage", 'a')) {
        std::vector<std::string> pages;
        if (fn_b_ParseMultiStr(v, pages))
            for (auto& p : pages) project.m_ProjectInfo.m_vecHomePage.push_back(p);
    }
    if (const char* v = Value("logformat", 'm')) {
        project.m_LogFileCfgData.m_LogFormatCfg.m_iFileFormat = 6;
        project.m_LogFileCfgData.m_LogFormatCfg.m_strCustomLogFormat = v;
    }
}

// True, after an error line that says how to name its files, when a local
// source names a folder (a path without wildcards, with or without a
// trailing '/'): a folder is never read as a log file.
bool NamesAFolder(const CServerLogCfgData& source) {
    if (source.m_iType != emSLTLocal) return false;
    for (const std::string& sFile : source.m_vecFiles) {
        struct stat st {};
        if (sFile.find_first_of("*?") != std::string::npos || ::stat(sFile.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        std::string sDir = sFile;
        while (sDir.size() > 1 && sDir.back() == '/') sDir.pop_back();
        const std::string sShown = fn_s_EchoValue(sDir);
        KVSA_LOG_ERROR(fn_s_Format("%s is a folder, not a log file: name the files in it, as in --logfile='%s/*.log'",
                                   sShown.c_str(), sDir == "/" ? "" : sShown.c_str()));
        return true;
    }
    return false;
}

// A local address is made absolute; remote addresses pass unchanged.
bool AddSource(CProjectData& project, const std::string& sName, const char* pcszAddress) {
    CServerLogCfgData source;
    source.m_strName = sName;
    if (!fn_b_ParseLogFileStr(Abs(pcszAddress), source)) return false;
    if (NamesAFolder(source)) return false;
    project.m_LogFileCfgData.m_vecServerLogCfg.push_back(source);
    return true;
}

// Sources 1 to 99 with their names, up to the first number not given; false
// when an address is empty or cannot be read.
bool AddSources(CProjectData& project, const char* pcszSource1) {
    const char* pcszServer1 = NumberedValue("server", nullptr, 1);
    if (!pcszServer1) pcszServer1 = g_AnyOption.getValue("server");
    if (!AddSource(project, pcszServer1 ? pcszServer1 : "Server1", pcszSource1)) return false;
    for (int n = 2; n <= kMaxNumberedOption; ++n) {
        const char* pcszAddress = SourceAddress(n);
        if (!pcszAddress) break;
        if (!*pcszAddress) {
            KVSA_LOG_ERROR(fn_s_Format("log file name of log source %d is empty", n));
            return false;
        }
        const std::string sServer = "server" + std::to_string(n);
        const char* pcszName = g_AnyOption.getValue(sServer.c_str());
        if (!AddSource(project, pcszName ? pcszName : sServer, pcszAddress)) return false;
    }
    return true;
}

void ApplyCache(CServerLogCfgData& source, const char* pcszFolder) {
    if (!pcszFolder) return;
    source.m_DownloadCacheInfo.m_iType = 1;
    source.m_DownloadCacheInfo.m_strLocation = Abs(pcszFolder);
}

// Session length, file-name options, download caches, processor share and
// time offset.
void ApplyAnalysisOptions(CProjectData& project, CWebLogOption& option) {
    if (const char* v = g_AnyOption.getValue("sessiontime")) {
        long n = strtol(v, nullptr, 10);
        option.m_dwSessionLength = n <= 0 ? 30u : static_cast<uint32_t>(n);
    }
    option.m_AnalyzeOption.m_bConvertFileNameToLowCase = g_AnyOption.getFlag("ignore_case");
    option.m_AnalyzeOption.m_bIgnoreParameter = g_AnyOption.getFlag("ignore_param");

    auto& sources = project.m_LogFileCfgData.m_vecServerLogCfg;
    const char* pcszCache1 = NumberedValue("logcache", "c", 1);
    if (!pcszCache1) pcszCache1 = Value("logcache", 'c');
    ApplyCache(sources[0], pcszCache1);
    for (size_t n = 2; n <= sources.size(); ++n)
        ApplyCache(sources[n - 1], NumberedValue("logcache", "c", static_cast<int>(n)));

    if (const char* v = g_AnyOption.getValue("cpu")) {
        long n = strtol(v, nullptr, 10);
        if (n >= 1) {
            double d = static_cast<double>(n) / 100.0;
            if (d < 0.05) d = 0.05;
            if (d > 1.0) d = 1.0;
            option.m_AnalyzeOption.m_dCPUPercent = d;
        }
    }
    if (const char* v = g_AnyOption.getValue("time_adjust"))
        project.m_LogFileCfgData.m_LogFormatCfg.m_AdjustTimeSpan = CKTimeSpan(fn_l_ParseTimeAdjust(v));
}

// A name that is no mode, and dates without a custom range, are named in a
// warning: the run then covers the whole log, which the user did not ask for.
TimeRangeChoice ReadTimeRangeChoice() {
    TimeRangeChoice range;
    if (const char* v = g_AnyOption.getValue("timerange")) {
        range.bRanged = fn_b_GetTimeRangeModeByName(v, range.iMode);
        if (!range.bRanged)
            KVSA_LOG_WARNING(
                fn_s_Format("--timerange=%s is not a time range name (kvsa -h lists them); the whole "
                            "log is analysed",
                            fn_s_EchoValue(v).c_str()));
    }
    if (!range.bRanged || range.iMode != -1) {
        for (const char* pcszName : {"startdate", "enddate"})
            if (const char* v = g_AnyOption.getValue(pcszName))
                KVSA_LOG_WARNING(fn_s_Format("--%s=%s is read only with --timerange=custom; it is ignored", pcszName,
                                             fn_s_EchoValue(v).c_str()));
    }
    return range;
}

// The data folder (the user's, or a new run-only one named in sRunOnlyFolder)
// and the run's general profile.
CProfileData& AddProfile(CProjectData& project, const TimeRangeChoice& range, std::string& sRunOnlyFolder) {
    const char* pcszDatabase = Value("databasepath", 'd');
    const bool bUserFolder = pcszDatabase && !(range.bRanged && range.iMode != 0);
    if (pcszDatabase && !bUserFolder)
        LOG("A time range is analysed into a folder of its own for this run; the database folder %s is left as it is",
            fn_s_EchoValue(Abs(pcszDatabase)).c_str());
    if (bUserFolder) {
        project.m_strDataFolder = Abs(pcszDatabase);
    } else {
        project.m_strDataFolder =
            fn_s_NewSubDirName(CLogDataManager::X().mfn_s_GetDataDir(), project.m_ProjectInfo.m_strName);
        sRunOnlyFolder = project.m_strDataFolder;
    }
    project.mfn_v_AddGeneralProfile(bUserFolder ? pcszDatabase : project.m_strDataFolder.c_str(), false);
    CProfileData& profile = *project.m_vecProfiles.back();
    if (!bUserFolder) profile.m_DatabaseOption.m_iMode = 1;
    return profile;
}

// Page names, language, template, filters, report sets and tracked files.
void ApplyProfileOptions(CProfileData& profile) {
    if (const char* v = Value("extension", 'x')) profile.m_strExtension = v;
    if (const char* v = Value("index", 'i')) profile.m_strDefaultPage = v;
    // 0 and 2 stay; any other number is one page per category.
    if (const char* v = Value("pagebreak", 'k')) {
        const int iMode = atoi(v);
        profile.m_iPageBreakMode = (iMode == 0 || iMode == 2) ? iMode : 1;
    }
    if (const char* v = Value("language", 'l')) profile.m_strLanguageFile = Abs(v);
    if (const char* v = Value("template", 't')) profile.m_strTemplate = v;

    std::string sErr;
    if (const char* v = g_AnyOption.getValue("hitfilter")) {
        delete profile.m_pHitsFilter;
        profile.m_pHitsFilter = nullptr;
        if (!fn_b_ImportFilterFile(true, profile.m_pHitsFilter, Abs(v), sErr)) KVSA_THROW_ERROR(sErr);
    }
    if (const char* v = g_AnyOption.getValue("visitfilter")) {
        delete profile.m_pVisitorFilter;
        profile.m_pVisitorFilter = nullptr;
        if (!fn_b_ImportFilterFile(false, profile.m_pVisitorFilter, Abs(v), sErr)) KVSA_THROW_ERROR(sErr);
    }

    CReportDestinationOption& dest = profile.m_DestinationOption;
    if (g_AnyOption.getFlag("dailyreport")) dest.m_bDaily = true;
    if (g_AnyOption.getFlag("weeklyreport")) dest.m_bWeekly = true;
    if (g_AnyOption.getFlag("monthlyreport")) dest.m_bMonthly = true;
    if (g_AnyOption.getFlag("yearlyreport")) dest.m_bYearly = true;

    auto addTracked = [&profile](const char* pcszText) {
        CTrackedFileItem item;
        fn_v_TrasferTrackFileData(pcszText, item);
        profile.m_vecTrackedFile.push_back(item);
    };
    if (const char* v = g_AnyOption.getValue("trackfile")) addTracked(v);
    for (int n = 1; n <= kMaxNumberedOption; ++n) {
        const char* v = NumberedValue("trackfile", nullptr, n);
        if (!v) break;
        addTracked(v);
    }
}

void ReadDate(const char* pcszName, CKTime& t) {
    const char* v = g_AnyOption.getValue(pcszName);
    if (!v)
        KVSA_THROW_ERROR(std::string(pcszName) == "startdate" ? "Missed startdate parameter."
                                                              : "Missed enddate parameter.");
    if (!fn_b_GetTimeFromDateStr(v, t))
        KVSA_THROW_ERROR(fn_s_Format("%s is not valid date value", fn_s_EchoValue(v).c_str()));
}

// The range mode; a custom range takes its first and last day (until
// 23:59:59) from startdate and enddate.
void ApplyTimeRange(CProfileData& profile, const TimeRangeChoice& range) {
    if (!range.bRanged) return;
    profile.m_TimeRange.mfn_v_SetMode(range.iMode);
    if (range.iMode != 0) profile.m_DatabaseOption.m_iMode = 1;
    if (range.iMode != -1) return;
    CKTime tStart, tEnd;
    ReadDate("startdate", tStart);
    ReadDate("enddate", tEnd);
    if (tEnd < tStart)
        KVSA_THROW_ERROR(fn_s_Format("startdate %s is after enddate %s", g_AnyOption.getValue("startdate"),
                                     g_AnyOption.getValue("enddate")));
    tEnd += CKTimeSpan(0, 23, 59, 59);
    profile.m_TimeRange.mfn_v_SetMinTime(tStart);
    profile.m_TimeRange.mfn_v_SetMaxTime(tEnd);
}

// Profile name, report title and folder; every report is exported.
void ApplyReportOptions(CProfileData& profile) {
    if (const char* v = Value("profile", 's')) profile.m_strName = v;
    if (const char* v = Value("reporttitle", 'r')) profile.m_strReportTitle = v;
    if (const char* v = Value("output", 'o')) profile.m_DestinationOption.m_strExportFolder = Abs(v);
    profile.m_ReportOption.mfn_v_ExportAll();
}

}  // namespace

bool CAnalyzerApp::mfn_b_ProcessCommandLineAnalyzeTask() {
    std::unique_ptr<CProjectData> pProject;
    std::string sRunOnlyFolder;  // removed at the end of the task
    try {
        KVSA_DEBUG_NOTICE("Processing command line");
        m_aTaskItems.clear();
        ReadCommandFile();

        const char* pcszSource1 = SourceAddress(1);
        if (!pcszSource1 || !*pcszSource1) {
            // Shown in every mode: a run with no usable source must not end in silence.
            LOGDEBUG("ERROR! %s", "Please specify log file name behind --logfile or -f option");
            return false;
        }

        pProject = std::make_unique<CProjectData>();
        CProjectData& project = *pProject;
        ReadProjectInfo(project);
        if (!AddSources(project, pcszSource1)) return false;
        ApplyAnalysisOptions(project, CLogDataManager::X().mfn_x_GetWebLogOption());

        const TimeRangeChoice range = ReadTimeRangeChoice();
        CProfileData& profile = AddProfile(project, range, sRunOnlyFolder);
        ApplyProfileOptions(profile);
        ApplyTimeRange(profile, range);
        ApplyReportOptions(profile);

        m_aTaskItems.push_back(CAnalyzeTaskItem{0, &project, nullptr});
        const bool bOk = mfn_b_RunQueue();
        if (!sRunOnlyFolder.empty()) fn_b_RemoveDir(sRunOnlyFolder);
        return bOk;
    } catch (...) {
        KVSA_DEBUG_ERROR_MSG("Exception is catched in processing command line");
        m_aTaskItems.clear();
        if (!sRunOnlyFolder.empty()) fn_b_RemoveDir(sRunOnlyFolder);
        return false;
    }
}
