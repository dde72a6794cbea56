// Runs of the built kvsa over a database folder whose stored files are
// damaged or missing: each stops with a line that names the file and exit 1,
// and none passes as success with other figures.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/KArchive.h"
#include "base/KFile.h"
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

// One more record of 3 March, a new address each time.
std::string NextRecord() {
    static int n = 10;
    ++n;
    return "10.0.0." + std::to_string(n) +
           " - - [03/Mar/2025:12:00:00 +0000] \"GET /e.html HTTP/1.1\" 200 100 \"-\" \"Mozilla/5.0\"\n";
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

namespace {

// A day file main.dat lists that is damaged or gone: the run still writes
// its report, names the file, and fails; the damaged file is not lost.
TEST_F(DamagedStoreRun, DamagedOrMissingDayFileFailsTheRunButWritesTheReport) {
    ASSERT_EQ(Analyse().status, 0);
    const std::string sDay = Db() + "/20250302.dat";
    const std::string sGood = kvsatest::ReadFile(sDay);
    struct Case {
        const char* name;
        bool remove;
        std::string bytes;
        std::string line;
    } cases[] = {
        {"cut", false, sGood.substr(0, sGood.size() / 2), "ERROR! skipped damaged day file " + sDay},
        {"zero-filled", false, std::string(sGood.size(), '\0'), "ERROR! skipped damaged day file " + sDay},
        {"deleted", true, "", "ERROR! skipped missing day file " + sDay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.remove)
            fs::remove(sDay);
        else
            kvsatest::WriteFile(sDay, c.bytes);
        fs::remove_all(Path("out"));
        for (const std::string sQuiet : {"", " -q"}) {
            // A new record, so that the report sets are summed again.
            kvsatest::WriteFile(Path("a.log"), kvsatest::ReadFile(Path("a.log")) + NextRecord());
            const RunResult r = Run("-f '" + Path("a.log") + "' -d '" + Db() + "' -o '" + Path("out") + "'" + sQuiet);
            EXPECT_EQ(r.status, 1) << r.out;
            // Quiet mode keeps the line off the console, not out of the run log.
            const std::string sLines = sQuiet.empty() ? r.out : kvsatest::ReadFile(Path("kvsa.log"));
            EXPECT_NE(sLines.find(c.line), std::string::npos) << sLines;
            EXPECT_EQ(r.out.find("Succeeded"), std::string::npos) << r.out;
            EXPECT_TRUE(fs::exists(Path("out/index.html")));
            if (!c.remove) {
                EXPECT_EQ(kvsatest::ReadFile(sDay), c.bytes);
            }
        }
        kvsatest::WriteFile(sDay, sGood);
    }
    kvsatest::WriteFile(Path("a.log"), kvsatest::ReadFile(Path("a.log")) + NextRecord());
    const RunResult r = Analyse();
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Succeeded"), std::string::npos) << r.out;
}

}  // namespace

namespace {

// A journal left by a killed run (the form without a checksum) whose
// rename has lost both its pending file and its target: the day would be
// lost, so the start stops and changes nothing.
TEST_F(DamagedStoreRun, JournalWhoseRenameLostBothFilesStopsTheRun) {
    ASSERT_EQ(Analyse().status, 0);
    const std::string sDay = Db() + "/20250302.dat";
    fs::remove(sDay);
    CKFile f;
    ASSERT_TRUE(f.mfn_b_Open(Db() + "/journal.dat", "wb"));
    CKArchive ar(&f, CKArchive::store);
    ar << 0x10000u << 1;
    ar.WriteString("20250302.dat");
    ar.WriteString("20250302.dat.pending");
    ar.Close();
    f.mfn_v_Close();
    const auto before = FolderFiles(Db());
    const RunResult r = Analyse();
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("ERROR! save point journal " + Db() + "/journal.dat not used: both " + sDay +
                         ".pending and " + sDay + " are gone"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("Succeeded"), std::string::npos) << r.out;
    EXPECT_EQ(FolderFiles(Db()), before);
}

}  // namespace

namespace {

// Links planted in the report folder (a web root others may write into) are
// replaced by the report's files, never written through: neither a file they
// point at nor a file at a dangling link's target is touched or made.
TEST_F(DamagedStoreRun, LinksInTheReportFolderAreReplacedNotFollowed) {
    ASSERT_EQ(Analyse().status, 0);
    // A page and a file copied from the template, as the first run wrote them.
    std::string sCopied, sOtherPage;
    for (auto& e : fs::recursive_directory_iterator(Path("out"))) {
        const std::string s = fs::relative(e.path(), Path("out")).string();
        if (!e.is_regular_file()) continue;
        if (e.path().extension() != ".html" && sCopied.empty()) sCopied = s;
        if (e.path().extension() == ".html" && s.find('/') == std::string::npos && s != "index.html" &&
            sOtherPage.empty())
            sOtherPage = s;
    }
    ASSERT_FALSE(sCopied.empty());
    ASSERT_FALSE(sOtherPage.empty());
    fs::remove_all(Path("out"));
    fs::create_directories(Path("out") / fs::path(sCopied).parent_path());
    kvsatest::WriteFile(Path("victim"), "not to be written");
    kvsatest::WriteFile(Path("victim2"), "not to be written");
    fs::create_symlink(Path("victim"), Path("out/index.html"));
    fs::create_symlink(Path("victim2"), Path("out/" + sCopied));
    fs::create_symlink(Path("made-through-link"), Path("out/" + sOtherPage));

    kvsatest::WriteFile(Path("a.log"), kvsatest::ReadFile(Path("a.log")) + NextRecord());
    const RunResult r = Analyse();
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(kvsatest::ReadFile(Path("victim")), "not to be written");
    EXPECT_EQ(kvsatest::ReadFile(Path("victim2")), "not to be written");
    EXPECT_FALSE(fs::exists(Path("made-through-link")));
    for (const std::string& s : {std::string("index.html"), sCopied, sOtherPage}) {
        EXPECT_FALSE(fs::is_symlink(Path("out/" + s))) << s;
        EXPECT_TRUE(fs::is_regular_file(Path("out/" + s))) << s;
    }
    EXPECT_NE(kvsatest::ReadFile(Path("out/index.html")).find("<html"), std::string::npos);
}

}  // namespace

namespace {

// Two runs writing one report folder at once would garble its pages: the
// second is refused, as for the data folder.
TEST_F(DamagedStoreRun, AReportFolderInUseByAnotherRunIsRefused) {
    const std::string sOut = Path("out");
    fs::create_directories(sOut);
    const int fd = open(sOut.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    RunResult r = Analyse();
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("ERROR! the report folder " + sOut + " is in use by another run"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Succeeded"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(sOut + "/index.html"));
    close(fd);
    // Let go, the folder is written; a report folder that is the data folder
    // is held by the run's own lock of it.
    kvsatest::WriteFile(Path("a.log"), kvsatest::ReadFile(Path("a.log")) + NextRecord());
    r = Analyse();
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(fs::exists(sOut + "/index.html"));
    r = Run("-f '" + Path("a.log") + "' -d '" + Db() + "' -o '" + Db() + "'");
    EXPECT_EQ(r.status, 0) << r.out;
}

}  // namespace

namespace {

// A write of the program data file cut short by a kill leaves its temporary
// file; the next start removes it, but not one a run beside it may be
// writing right now.
TEST_F(DamagedStoreRun, LeftoverTemporaryDataFilesAreRemovedAtStart) {
    ASSERT_EQ(Analyse().status, 0);
    kvsatest::WriteFile(Path("data/kvsa.ml.tmp-Ab12Cd"), "cut");
    fs::last_write_time(Path("data/kvsa.ml.tmp-Ab12Cd"), fs::file_time_type::clock::now() - std::chrono::hours(1));
    kvsatest::WriteFile(Path("data/kvsa.ml.tmp-Xy34Zw"), "being written");
    kvsatest::WriteFile(Path("data/kvsa.ml.tmp-other"), "not a leftover name");
    fs::last_write_time(Path("data/kvsa.ml.tmp-other"), fs::file_time_type::clock::now() - std::chrono::hours(1));
    const RunResult r = Analyse();
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(fs::exists(Path("data/kvsa.ml.tmp-Ab12Cd")));
    EXPECT_TRUE(fs::exists(Path("data/kvsa.ml.tmp-Xy34Zw")));
    EXPECT_TRUE(fs::exists(Path("data/kvsa.ml.tmp-other")));
    EXPECT_TRUE(fs::exists(Path("data/kvsa.ml")));
}

}  // namespace

namespace {

// Whether out has an error line that names sPath.
bool HasErrorLineNaming(const std::string& out, const std::string& sPath) {
    size_t n = 0;
    while ((n = out.find("ERROR! ", n)) != std::string::npos) {
        const size_t nEnd = out.find('\n', n);
        if (out.substr(n, nEnd - n).find(sPath) != std::string::npos) return true;
        n = nEnd;
    }
    return false;
}

// Damages to every stored file, each before a run that adds one record:
// the run either gives the figures of the same run over the intact folder
// (the bytes carried no figure), or stops with a line naming the file and
// exit 1. No damage may give other figures with exit 0. A file other than
// a day file is left as it was found; a damaged day file is kept, as
// itself or as "<file>.bad". journal.dat is the one of a second run killed
// after its journal got its name.
TEST_F(DamagedStoreRun, NoDamageToAStoredFileGivesOtherFiguresWithSuccess) {
    ASSERT_EQ(Analyse().status, 0);
    const std::string sLog1 = kvsatest::ReadFile(Path("a.log"));
    const std::string sLog2 = sLog1 + NextRecord();
    auto restore = [&](const std::string& sDb, const std::string& sOut) {
        fs::remove_all(Db());
        fs::remove_all(Path("out"));
        fs::copy(sDb, Db(), fs::copy_options::recursive);
        fs::copy(sOut, Path("out"), fs::copy_options::recursive);
        kvsatest::WriteFile(Path("a.log"), sLog2);
    };
    fs::copy(Db(), Path("db0"), fs::copy_options::recursive);
    fs::copy(Path("out"), Path("out0"), fs::copy_options::recursive);
    ASSERT_TRUE(fs::exists(Path("db0/sums.dat")));

    // The second run over the intact folder.
    restore(Path("db0"), Path("out0"));
    RunResult r = Analyse();
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string sRefDays = kvsatest::DumpDayFiles(Db());
    const std::string sRefPages = kvsatest::ReportFolderText(Path("out"));
    ASSERT_NE(sRefDays.find("== 20250303.dat"), std::string::npos) << sRefDays;

    // The same run killed once its journal is there.
    int k = 1;
    for (; k < 300; ++k) {
        restore(Path("db0"), Path("out0"));
        r = Run("-f '" + Path("a.log") + "' -d '" + Db() + "' -o '" + Path("out") + "'",
                "KVSA_TEST_KILL_AT=" + std::to_string(k));
        // Killed (the shell gives 128 + SIGKILL).
        ASSERT_EQ(r.status, 137) << "the run ended before its journal was made: " << r.out;
        if (fs::exists(Db() + "/journal.dat")) break;
    }
    ASSERT_TRUE(fs::exists(Db() + "/journal.dat"));
    fs::copy(Db(), Path("dbj"), fs::copy_options::recursive);
    fs::copy(Path("out"), Path("outj"), fs::copy_options::recursive);

    auto flip = [](size_t nAt, int iBit) {
        return [nAt, iBit](const std::string& s) {
            std::string d = s;
            const size_t n = nAt == SIZE_MAX ? s.size() - 1 : std::min(nAt, s.size() - 1);
            d[n] = static_cast<char>(d[n] ^ (1 << iBit));
            return d;
        };
    };
    const std::vector<std::pair<std::string, std::function<std::string(const std::string&)>>> damages = {
        {"first byte flipped", flip(0, 0)},
        {"byte 9 flipped", flip(9, 3)},
        {"middle byte flipped", [flip](const std::string& s) { return flip(s.size() / 2, 5)(s); }},
        {"last byte flipped", flip(SIZE_MAX, 7)},
        {"cut by one byte", [](const std::string& s) { return s.substr(0, s.size() - 1); }},
        {"zero-filled", [](const std::string& s) { return std::string(s.size(), '\0'); }},
        {"a byte appended", [](const std::string& s) { return s + 'x'; }},
    };
    const char* const files[] = {"main.dat", "20250302.dat", "20250303.dat", "ip.dat", "live.dat",
                                 "openday.dat", "sums.dat", "journal.dat"};
    for (const char* pcszFile : files) {
        const bool bJournal = std::string(pcszFile) == "journal.dat";
        const bool bDayFile = std::string(pcszFile).find("2025") == 0;
        const std::string sDb0 = bJournal ? Path("dbj") : Path("db0");
        const std::string sGood = kvsatest::ReadFile(sDb0 + "/" + pcszFile);
        ASSERT_FALSE(sGood.empty()) << pcszFile;
        for (const auto& [sDamage, apply] : damages) {
            SCOPED_TRACE(std::string(pcszFile) + ", " + sDamage);
            restore(sDb0, bJournal ? Path("outj") : Path("out0"));
            const std::string sPath = Db() + "/" + pcszFile;
            const std::string sBad = apply(sGood);
            kvsatest::WriteFile(sPath, sBad);
            const auto before = FolderFiles(Db());
            r = Analyse();
            if (r.status == 0) {
                EXPECT_EQ(kvsatest::DumpDayFiles(Db()), sRefDays) << r.out;
                EXPECT_EQ(kvsatest::ReportFolderText(Path("out")), sRefPages);
                continue;
            }
            EXPECT_EQ(r.status, 1) << r.out;
            EXPECT_TRUE(HasErrorLineNaming(r.out, sPath)) << r.out;
            EXPECT_EQ(r.out.find("Succeeded"), std::string::npos) << r.out;
            if (bDayFile) {
                const std::string sKept = fs::exists(sPath + ".bad") ? sPath + ".bad" : sPath;
                EXPECT_EQ(kvsatest::ReadFile(sKept), sBad);
            } else {
                EXPECT_EQ(FolderFiles(Db()), before);
            }
        }
    }
}

}  // namespace
