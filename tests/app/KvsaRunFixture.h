// Runs of the built kvsa from outside, each from a private copy of the
// program folder (the binary, language/ and Template/), so the data folder
// and run log of one case never meet another's.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <sys/wait.h>

#include "tests/testutil/TestUtil.h"

namespace kvsatest {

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
