// scripts/install-deps.sh run against stand-ins for dpkg-query, apt-get and
// sudo, so no package is touched: what it asks apt for.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "tests/testutil/TestUtil.h"

namespace {

void WriteScript(const std::string& path, const std::string& body) {
    kvsatest::WriteFile(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
}

// The apt-get calls of one run, one line each; "" when the script failed.
std::string AptCalls(const std::string& env) {
    kvsatest::TempDir dir;
    WriteScript(dir.file("dpkg-query"), "exit 1\n");  // nothing installed
    WriteScript(dir.file("apt-get"), "echo \"$*\" >> '" + dir.file("calls") + "'\n");
    WriteScript(dir.file("sudo"), "exec \"$@\"\n");
    const std::string cmd = env + " PATH='" + dir.path() +
                            "':/usr/bin:/bin sh '" KVSA_SOURCE_DIR "/scripts/install-deps.sh' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return "";
    return kvsatest::ReadFile(dir.file("calls"));
}

}  // namespace

// Another apt or dpkg holding the lock is waited for, not a failure.
TEST(InstallDeps, WaitsForThePackageLock) {
    const std::string calls = AptCalls("");
    ASSERT_NE(calls, "");
    EXPECT_EQ(calls.find("-o DPkg::Lock::Timeout=600 update"), 0u) << calls;
    EXPECT_NE(calls.find("\n-o DPkg::Lock::Timeout=600 install -y"), std::string::npos) << calls;
    EXPECT_NE(AptCalls("LOCK_TIMEOUT=5").find("DPkg::Lock::Timeout=5 install"), std::string::npos);
}
