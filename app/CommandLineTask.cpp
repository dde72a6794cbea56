// The command-line analysis task: the parsed options become one project with
// its log sources and one general profile, for this run only.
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

std::string Abs(const char* pcszPath) { return fn_s_GetAbsPath(pcszPath); }

// Writes the error line and throws it, ending the task without analysis.
// The address of source n (1-based) or null.
const char* SourceAddress(int n) {
    std::string sLong = "logfile" + std::to_string(n);
    std::string sShort = "f" + std::to_string(n);
    const char* v = g_AnyOption.getValue(sLong.c_str());
    if (!v) v = g_AnyOption.getValue(sShort.c_str());
    if (!v && n == 1) v = Value("logfile", 'f');
    return v;
}

// A local address is made absolute; remote addresses pass unchanged.
bool AddSource(CProjectData& project, const std::string& sName, const char* pcszAddress) {
    CServerLogCfgData source;
    source.m_strName = sName;
    if (!fn_b_ParseLogFileStr(Abs(pcszAddress), source)) return false;
    project.m_LogFileCfgData.m_vecServerLogCfg.push_back(source);
    return true;
}

void ApplyCache(CServerLogCfgData& source, const char* pcszFolder) {
    if (!pcszFolder) return;
    source.m_DownloadCacheInfo.m_iType = 1;
    source.m_DownloadCacheInfo.m_strLocation = Abs(pcszFolder);
}

void ReadDate(const char* pcszName, CKTime& t) {
    const char* v = g_AnyOption.getValue(pcszName);
    if (!v) KVSA_THROW_ERROR(std::string(pcszName) == "startdate" ? "Missed startdate parameter." : "Missed enddate parameter.");
    if (!fn_b_GetTimeFromDateStr(v, t))
        KVSA_THROW_ERROR(fn_s_Format("%s is not valid date value", fn_s_EchoValue(v).c_str()));
}

}  // namespace

bool CAnalyzerApp::mfn_b_ProcessCommandLineAnalyzeTask() {
    std::unique_ptr<CProjectData> pProject;
    std::string sRunOnlyFolder;  // removed at the end of the task
    try {
        KVSA_DEBUG_NOTICE("Processing command line");
        m_aTaskItems.clear();
        CLogDataManager& dm = CLogDataManager::X();
        CWebLogOption& option = dm.mfn_x_GetWebLogOption();

        if (const char* pcszCmdFile = g_AnyOption.getValue("cmdfile")) {
            if (!g_AnyOption.processFile(Abs(pcszCmdFile).c_str()))
                KVSA_THROW_ERROR(fn_s_Format("Failed in loading command file %s", fn_s_EchoValue(pcszCmdFile).c_str()));
            fn_v_WarnUnknownOptions(g_AnyOption, true);
        }

        const char* pcszSource1 = SourceAddress(1);
        if (!pcszSource1 || !*pcszSource1) {
            // Shown in every mode: a run with no usable source must not end in silence.
            LOGDEBUG("ERROR! %s", "Please specify log file name behind --logfile or -f option");
            return false;
        }

        pProject = std::make_unique<CProjectData>();
        CProjectData& project = *pProject;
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

        const char* pcszServer1 = g_AnyOption.getValue("server1");
        if (!pcszServer1) pcszServer1 = g_AnyOption.getValue("server");
        if (!AddSource(project, pcszServer1 ? pcszServer1 : "Server1", pcszSource1)) return false;
        for (int n = 2; n <= kMaxNumberedOption; ++n) {
            const char* pcszAddress = SourceAddress(n);
            if (!pcszAddress) break;
            if (!*pcszAddress) {
                KVSA_LOG_ERROR(fn_s_Format("log file name of log source %d is empty", n));
                return false;
            }
            std::string sServer = "server" + std::to_string(n);
            const char* pcszName = g_AnyOption.getValue(sServer.c_str());
            if (!AddSource(project, pcszName ? pcszName : sServer, pcszAddress)) return false;
        }

        if (const char* v = g_AnyOption.getValue("sessiontime")) {
            long n = strtol(v, nullptr, 10);
            option.m_dwSessionLength = n <= 0 ? 30u : static_cast<uint32_t>(n);
        }
        option.m_AnalyzeOption.m_bConvertFileNameToLowCase = g_AnyOption.getFlag("ignore_case");
        option.m_AnalyzeOption.m_bIgnoreParameter = g_AnyOption.getFlag("ignore_param");

        auto& sources = project.m_LogFileCfgData.m_vecServerLogCfg;
        const char* pcszCache1 = g_AnyOption.getValue("logcache1");
        if (!pcszCache1) pcszCache1 = g_AnyOption.getValue("c1");
        if (!pcszCache1) pcszCache1 = Value("logcache", 'c');
        ApplyCache(sources[0], pcszCache1);
        for (size_t n = 2; n <= sources.size(); ++n) {
            std::string sLong = "logcache" + std::to_string(n), sShort = "c" + std::to_string(n);
            const char* v = g_AnyOption.getValue(sLong.c_str());
            if (!v) v = g_AnyOption.getValue(sShort.c_str());
            ApplyCache(sources[n - 1], v);
        }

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

        // The time range is read first: a ranged run never analyses into a
        // folder the user named, whose stored days it would otherwise empty.
        int iMode = 0;
        bool bRanged = false;
        if (const char* v = g_AnyOption.getValue("timerange")) bRanged = fn_b_GetTimeRangeModeByName(v, iMode);

        const char* pcszDatabase = Value("databasepath", 'd');
        const bool bUserFolder = pcszDatabase && !(bRanged && iMode != 0);
        if (bUserFolder) {
            project.m_strDataFolder = Abs(pcszDatabase);
        } else {
            project.m_strDataFolder = fn_s_NewSubDirName(dm.mfn_s_GetDataDir(), project.m_ProjectInfo.m_strName);
            sRunOnlyFolder = project.m_strDataFolder;
        }
        project.mfn_v_AddGeneralProfile(bUserFolder ? pcszDatabase : project.m_strDataFolder.c_str(), false);
        CProfileData& profile = *project.m_vecProfiles.back();
        if (!bUserFolder) profile.m_DatabaseOption.m_iMode = 1;

        if (const char* v = Value("extension", 'x')) profile.m_strExtension = v;
        if (const char* v = Value("index", 'i')) profile.m_strDefaultPage = v;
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
            std::string sName = "trackfile" + std::to_string(n);
            const char* v = g_AnyOption.getValue(sName.c_str());
            if (!v) break;
            addTracked(v);
        }

        if (bRanged) {
            profile.m_TimeRange.mfn_v_SetMode(iMode);
            if (iMode != 0) profile.m_DatabaseOption.m_iMode = 1;
            if (iMode == -1) {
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
        }

        if (const char* v = Value("profile", 's')) profile.m_strName = v;
        if (const char* v = Value("reporttitle", 'r')) profile.m_strReportTitle = v;
        if (const char* v = Value("output", 'o')) dest.m_strExportFolder = Abs(v);

        profile.m_ReportOption.mfn_v_ExportAll();

        m_aTaskItems.push_back(CAnalyzeTaskItem{0, &project});
        // The analysis queue joins here once the analysis engine is built;
        // until then a task that validates ends after building its objects.
        m_aTaskItems.clear();
        if (!sRunOnlyFolder.empty()) fn_b_RemoveDir(sRunOnlyFolder);
        return true;
    } catch (...) {
        KVSA_DEBUG_ERROR_MSG("Exception is catched in processing command line");
        m_aTaskItems.clear();
        if (!sRunOnlyFolder.empty()) fn_b_RemoveDir(sRunOnlyFolder);
        return false;
    }
}
