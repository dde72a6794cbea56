// Shared set-up of the FTP and HTTP download tests: a fresh working folder
// (the default download folder "./tmp" lands inside it), short network
// time-outs, a progress object that keeps its status texts, and file time
// helpers.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <climits>
#include <string>
#include <vector>

#include "app/ProgressCallbackData.h"
#include "loginput/DownloadUtil.h"
#include "tests/testutil/TestUtil.h"

namespace kvsatest {

class RecordingProgress : public CUnixProgressCallbackData {
public:
    void mfn_v_SetStatusText(const std::string& s) override { texts.push_back(s); }
    bool Saw(const std::string& s) const {
        for (const std::string& t : texts)
            if (t.find(s) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> texts;
};

class DownloadTestBase : public ::testing::Test {
protected:
    void SetUp() override {
        // An earlier test of the same process may have left it in a removed
        // folder; then there is nothing to return to.
        char buf[PATH_MAX];
        if (getcwd(buf, sizeof buf)) m_sOldCwd = buf;
        ASSERT_EQ(chdir(work.path().c_str()), 0);
        m_OldTimeouts = g_NetTimeouts;
        g_NetTimeouts.iConnectSec = 2;
        g_NetTimeouts.iIdleSec = 1;
    }
    void TearDown() override {
        g_NetTimeouts = m_OldTimeouts;
        if (!m_sOldCwd.empty()) (void)chdir(m_sOldCwd.c_str());
    }

    static void SetMTime(const std::string& path, long t) {
        utimbuf u{static_cast<time_t>(t), static_cast<time_t>(t)};
        ASSERT_EQ(utime(path.c_str(), &u), 0) << path;
    }
    static long MTime(const std::string& path) {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_mtime) : -1;
    }
    // Overwrites a local copy with as many 'X' bytes, keeping its time, so a
    // later run shows whether it fetched the file again.
    static void MarkCopy(const std::string& path) {
        const long t = MTime(path);
        WriteFile(path, std::string(ReadFile(path).size(), 'X'));
        SetMTime(path, t);
    }
    static bool IsMarked(const std::string& path) {
        const std::string s = ReadFile(path);
        return !s.empty() && s == std::string(s.size(), 'X');
    }

    TempDir work;
    RecordingProgress progress;

private:
    std::string m_sOldCwd;
    SNetTimeouts m_OldTimeouts;
};

}  // namespace kvsatest
