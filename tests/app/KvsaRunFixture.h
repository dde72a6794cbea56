// Runs of the built kvsa from outside, each from a private copy of the
// program folder (the binary, language/ and Template/), so the data folder
// and run log of one case never meet another's.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "tests/testutil/TestUtil.h"

namespace kvsatest {

// Every file of a report folder with its relative path, in path order; the
// generation time and the charts' cache-busting ids, which differ from run
// to run, are left out. Empty when the folder does not exist.
inline std::string ReportFolderText(const std::string& sFolder) {
    namespace fs = std::filesystem;
    if (!fs::exists(sFolder)) return "";
    std::vector<std::string> names;
    for (auto& e : fs::recursive_directory_iterator(sFolder))
        if (e.is_regular_file()) names.push_back(fs::relative(e.path(), sFolder).string());
    std::sort(names.begin(), names.end());
    static const std::regex kGenerated("Generated [^<]*"), kId("\\?id=[0-9]+");
    std::string text;
    for (const std::string& n : names) {
        std::string body = kvsatest::ReadFile(sFolder + "/" + n);
        body = std::regex_replace(std::regex_replace(body, kGenerated, "Generated"), kId, "?id=");
        text += "== " + n + "\n" + body;
    }
    return text;
}

// Every day file of a data folder and its open-day state ("openday.dat") as
// kvsa-dumpday (in sBin) prints them, in name order.
// bOpenDay: also "openday.dat", the untrimmed state of the day a run stopped
// in (a copy of a stored day's figures: leave it out to add up the days).
inline std::string DumpDayFiles(const std::string& sDb, const std::string& sBin = KVSA_RUNTIME_DIR,
                                bool bOpenDay = true) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    static const std::regex kDayFile("[0-9]{8}\\.dat");
    for (auto& e : fs::directory_iterator(sDb)) {
        const std::string n = e.path().filename().string();
        if (std::regex_match(n, kDayFile) || (bOpenDay && n == "openday.dat")) names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& n : names) {
        const std::string cmd = "'" + sBin + "/kvsa-dumpday' '" + sDb + "/" + n + "' 2>&1";
        text += "== " + n + "\n";
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return "popen failed";
        char buf[4096];
        size_t k;
        while ((k = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, k);
        pclose(p);
    }
    return text;
}

struct RunResult {
    int status = -1;
    std::string out;
};

class KvsaRun : public ::testing::Test {
protected:
    void SetUp() override {
        std::string built = std::string(KVSA_RUNTIME_DIR) + "/kvsa";
        ASSERT_TRUE(std::filesystem::exists(built)) << built;
        std::error_code ec;
        std::filesystem::create_hard_link(built, m_dir.file("kvsa"), ec);
        if (ec) std::filesystem::copy_file(built, m_dir.file("kvsa"));
        for (const char* pcszDir : {"language", "Template"})
            std::filesystem::copy(std::string(KVSA_RUNTIME_DIR) + "/" + pcszDir, m_dir.file(pcszDir),
                                  std::filesystem::copy_options::recursive);
    }

    // Runs "<copy>/kvsa <args>" through the shell; stdout and stderr together.
    RunResult Run(const std::string& args, const std::string& env = "") {
        std::string cmd = env + " '" + m_dir.file("kvsa") + "' " + args + " 2>&1";
        RunResult r;
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return r;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
        int st = pclose(p);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        return r;
    }

    std::string Path(const std::string& name) const { return m_dir.file(name); }

    kvsatest::TempDir m_dir;
};

}  // namespace kvsatest
