// Runs of the built kvsa over a database folder whose stored files are
// damaged or missing: each stops with a line that names the file and exit 1,
// and none passes as success with other figures.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/app/KvsaRunFixture.h"
#include "tests/testutil/TestUtil.h"

namespace fs = std::filesystem;

namespace {

using kvsatest::RunResult;

const char* const kLog =
    "10.0.0.1 - - [01/Mar/2025:10:00:00 +0000] \"GET /a.html HTTP/1.1\" 200 100 \"-\" \"Mozilla/5.0\"\n"
    "10.0.0.2 - - [01/Mar/2025:11:00:00 +0000] \"GET /b.html HTTP/1.1\" 200 100 \"-\" \"Mozilla/5.0\"\n"
    "10.0.0.3 - - [02/Mar/2025:10:00:00 +0000] \"GET /c.html HTTP/1.1\" 200 100 \"-\" \"Mozilla/5.0\"\n"
    "10.0.0.4 - - [03/Mar/2025:10:00:00 +0000] \"GET /d.html HTTP/1.1\" 200 100 \"-\" \"Mozilla/5.0\"\n";

// Every file of a folder with its bytes.
std::map<std::string, std::string> FolderFiles(const std::string& sFolder) {
    std::map<std::string, std::string> files;
    for (auto& e : fs::recursive_directory_iterator(sFolder))
        if (e.is_regular_file()) files[fs::relative(e.path(), sFolder).string()] = kvsatest::ReadFile(e.path());
    return files;
}

class DamagedStoreRun : public kvsatest::KvsaRun {
protected:
    void SetUp() override {
        KvsaRun::SetUp();
        kvsatest::WriteFile(Path("a.log"), kLog);
    }
    std::string Db() const { return Path("db"); }
    RunResult Analyse() { return Run("-f '" + Path("a.log") + "' -d '" + Db() + "' -o '" + Path("out") + "'"); }
};

TEST_F(DamagedStoreRun, DayFilesWithoutAReadableMainFileAreRefused) {
    ASSERT_EQ(Analyse().status, 0);
    const std::string sMain = Db() + "/main.dat";
    const std::string sGood = kvsatest::ReadFile(sMain);
    struct Case {
        const char* name;
        bool remove;
        std::string bytes;
    } cases[] = {
        {"deleted", true, ""},
        {"zero-filled", false, std::string(sGood.size(), '\0')},
        {"empty", false, ""},
        {"cut", false, sGood.substr(0, sGood.size() / 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.remove)
            fs::remove(sMain);
        else
            kvsatest::WriteFile(sMain, c.bytes);
        const auto before = FolderFiles(Db());
        const RunResult r = Analyse();
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find("ERROR! the database file " + sMain +
                             " is missing or damaged but its folder holds day files: restore the file, or analyse "
                             "into a new database folder"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(r.out.find("Succeeded"), std::string::npos) << r.out;
        EXPECT_EQ(FolderFiles(Db()), before);
        kvsatest::WriteFile(sMain, sGood);
    }
    // Restored, the folder goes on.
    const RunResult r = Analyse();
    EXPECT_EQ(r.status, 0) << r.out;
}

}  // namespace
