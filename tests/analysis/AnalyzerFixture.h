// Shared pieces of the engine tests: log lines written in the test, a
// project with one log source and one profile over a temporary database
// folder, and reading the stored day files back.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analysis/LogFileAnalyzer.h"
#include "app/LogSourceAddress.h"
#include "app/ProgressCallbackData.h"
#include "base/KSystemInfo.h"
#include "base/KTime.h"
#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "stats/DayFile.h"
#include "store/LogDataManager.h"
#include "tests/testutil/TestUtil.h"

namespace kvsatest {

// One request of a generated log.
struct LogHit {
    std::string host = "10.0.0.1";
    CKTime time;
    std::string path = "/index.html";
    int status = 200;
    long long bytes = 100;
    std::string referrer = "-";
    std::string agent = "Mozilla/5.0 (X11; Linux x86_64) Firefox/120.0";
    std::string user = "-";
};

inline CKTime At(int y, int mo, int d, int h, int mi, int s) { return CKTime(y, mo, d, h, mi, s); }

// One hit of pcszHost on pcszPath at t, the other fields as LogHit has them.
inline LogHit Page(const char* pcszHost, const CKTime& t, const char* pcszPath) {
    LogHit h;
    h.host = pcszHost;
    h.time = t;
    h.path = pcszPath;
    return h;
}

// The NCSA combined line of a request.
inline std::string CombinedLine(const LogHit& r) {
    static const char* const kMonth[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[512];
    std::snprintf(buf, sizeof buf, "%s - %s [%02d/%s/%04d:%02d:%02d:%02d +0000] \"GET ", r.host.c_str(), r.user.c_str(),
                  r.time.GetDay(), kMonth[r.time.GetMonth() - 1], r.time.GetYear(), r.time.GetHour(),
                  r.time.GetMinute(), r.time.GetSecond());
    std::string s = buf;
    s += r.path;
    std::snprintf(buf, sizeof buf, " HTTP/1.1\" %d %lld \"", r.status, r.bytes);
    s += buf;
    s += r.referrer + "\" \"" + r.agent + "\"\n";
    return s;
}

inline std::string CombinedLog(const std::vector<LogHit>& hits) {
    std::string s;
    for (const LogHit& h : hits) s += CombinedLine(h);
    return s;
}

// n requests spread evenly over the given days from tStart, with visitors
// drawn from a pool of nVisitors addresses (deterministic).
inline std::vector<LogHit> SpreadHits(int n, const CKTime& tStart, int nDays, int nVisitors) {
    std::vector<LogHit> v;
    v.reserve(static_cast<size_t>(n));
    const long long nSpan = 86400LL * nDays;
    for (int i = 0; i < n; ++i) {
        LogHit h;
        h.time = CKTime(tStart.GetTime() + static_cast<long>(nSpan * i / n));
        const int iVisitor = (i * 7919) % nVisitors;
        h.host = "10.1." + std::to_string(iVisitor / 250) + "." + std::to_string(iVisitor % 250 + 1);
        h.path = (i % 3 == 0) ? "/img/logo.png" : "/page" + std::to_string(i % 17) + ".html";
        h.bytes = 100 + i % 50;
        v.push_back(h);
    }
    return v;
}

// Progress that records its status texts and can cancel.
class RecordingProgress : public CProgressCallbackData {
public:
    void mfn_v_SetStatusText(const std::string& s) override { texts.push_back(s); }
    void mfn_v_SetRange64(long long, long long) override {}
    void mfn_v_SetPos(long long) override {}
    bool mfn_b_Init() override { return true; }
    void Cancel() { m_bCanceled = true; }
    std::vector<std::string> texts;
};

// Totals of a database folder's day files.
struct DayTotals {
    long long hits = 0, visits = 0, entries = 0, exits = 0, bounces = 0, unique = 0, days = 0;
};

// A project with one log source (the file "access.log" of the folder) and
// one profile over "db"; the run's program options are restored afterwards.
// The runs take the host for one of 8 processors, so that they use the same
// helper threads on any test machine.
class EngineTest : public ::testing::Test {
protected:
    void TearDown() override { g_SystemInfo.mfn_v_RefreshProcessors(); }
    void SetUp() override {
        g_SystemInfo.mfn_v_SetProcessors(8);
        project = std::make_unique<CProjectData>();
        project->m_ProjectInfo.m_strName = "test";
        CServerLogCfgData source;
        source.m_strName = "Server1";
        ASSERT_TRUE(fn_b_ParseLogFileStr(LogPath(), source));
        project->m_LogFileCfgData.m_vecServerLogCfg.push_back(source);
        project->mfn_v_AddGeneralProfile(DbPath().c_str(), false);
        profile = project->m_vecProfiles.back();
    }

    std::string LogPath() const { return dir.file("access.log"); }
    std::string DbPath() const { return dir.file("db"); }
    std::string DbFile(const std::string& name) const { return DbPath() + "/" + name; }

    // The log is written with a modification time in the past, so that an
    // append within the same second still shows as a change.
    void WriteLog(const std::vector<LogHit>& hits) { WriteAged(CombinedLog(hits)); }
    void AppendLog(const std::vector<LogHit>& hits) { WriteFile(LogPath(), ReadFile(LogPath()) + CombinedLog(hits)); }
    void WriteAged(const std::string& text) {
        WriteFile(LogPath(), text);
        std::filesystem::last_write_time(LogPath(),
                                         std::filesystem::last_write_time(LogPath()) - std::chrono::seconds(100));
    }

    // One analysis run with a fresh engine; returns its result.
    int Analyze(CLogFileAnalyzer* pEngine = nullptr) {
        RecordingProgress progress;
        CLogFileAnalyzer local;
        CLogFileAnalyzer& e = pEngine ? *pEngine : local;
        const int r = e.mfn_i_Analyze(*project, *profile, progress);
        lastHits = e.mfn_i64_GetStatHits();
        lastTexts = progress.texts;
        return r;
    }

    // The stored day of a day index; false when missing or unreadable.
    bool LoadDay(int iDayIdx, CExDayStatData& d) const {
        d.mfn_v_Reset();
        d.mfn_v_Init(*project, *profile);
        try {
            fn_v_LoadDayFile(DbFile(std::to_string(iDayIdx) + ".dat"), d);
            return true;
        } catch (...) {
            return false;
        }
    }

    DayTotals Totals(const std::vector<int>& days) const {
        DayTotals t;
        for (int iDay : days) {
            CExDayStatData d;
            if (!LoadDay(iDay, d)) continue;
            ++t.days;
            t.hits += d.m_TotalData.m_i64Hits;
            t.visits += d.m_TotalData.m_i64Visits;
            t.entries += d.m_TotalData.m_i64Entries;
            t.bounces += d.m_TotalData.m_i64Bounces;
            t.unique += d.m_TotalData.m_i64UniqueVisitors;
            for (auto& e : d.m_mapFile) t.exits += e.value.m_dwExits;
        }
        return t;
    }

    TempDir dir;
    std::unique_ptr<CProjectData> project;
    CProfileData* profile = nullptr;
    long long lastHits = 0;
    std::vector<std::string> lastTexts;
    CWebLogOption& option = g_pDataManager->mfn_x_GetWebLogOption();
    ScopedValue<uint32_t> session{option.m_dwSessionLength, 30};
};

}  // namespace kvsatest
