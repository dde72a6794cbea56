// Runs of the built kvsa in which one write, fsync, close or rename of a
// stored or report file fails as on a full disk (KVSA_TEST_FAIL_AT): the run says
// which file and why, once, and ends 1; a save point that was not made
// leaves nothing behind it, and the next run gives the figures of runs that
// never failed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "tests/app/KvsaRunFixture.h"
#include "tests/testutil/TestUtil.h"

namespace fs = std::filesystem;

namespace {

using kvsatest::RunResult;

const char* const kFirstDay =
    "10.0.0.1 - - [01/Mar/2025:10:00:00 +0000] \"GET /a.html HTTP/1.1\" 200 100 \"-\" \"Mozilla/5.0\"\n"
    "10.0.0.2 - - [01/Mar/2025:11:00:00 +0000] \"GET /b.html HTTP/1.1\" 200 100 \"-\" \"Mozilla/5.0\"\n";
const char* const kLaterDays =
    "10.0.0.3 - - [02/Mar/2025:10:00:00 +0000] \"GET /c.html HTTP/1.1\" 200 100 \"-\" \"Mozilla/5.0\"\n"
    "10.0.0.4 - - [03/Mar/2025:10:00:00 +0000] \"GET /d.html HTTP/1.1\" 200 100 \"-\" \"Mozilla/5.0\"\n";

// Every file of a folder with its bytes.
std::map<std::string, std::string> FolderFiles(const std::string& sFolder) {
    std::map<std::string, std::string> files;
    for (auto& e : fs::directory_iterator(sFolder))
        if (e.is_regular_file()) files[e.path().filename().string()] = kvsatest::ReadFile(e.path());
    return files;
}

// The names of the folder that belong to no save point.
std::string Leftovers(const std::string& sFolder) {
    std::string s;
    for (auto& e : fs::directory_iterator(sFolder)) {
        const std::string n = e.path().filename().string();
        if (n.find(".pending") != std::string::npos || n.find(".tmp-") != std::string::npos || n == "journal.dat")
            s += n + " ";
    }
    return s;
}

size_t Count(const std::string& s, const std::string& sPart) {
    size_t n = 0;
    for (size_t i = s.find(sPart); i != std::string::npos; i = s.find(sPart, i + 1)) ++n;
    return n;
}

class FailedWriteRun : public kvsatest::KvsaRun {
protected:
    // The log as a run after sText was written finds it: changed, and not
    // one still being written.
    void WriteLog(const std::string& sText, int iAgo) {
        kvsatest::WriteFile(Path("a.log"), sText);
        fs::last_write_time(Path("a.log"), fs::last_write_time(Path("a.log")) - std::chrono::seconds(iAgo));
    }
    // sArgs: options before the common ones (each followed by a blank).
    RunResult Analyse(const std::string& sDb, const std::string& sEnv = "", const std::string& sArgs = "") {
        return Run(sArgs + "-f '" + Path("a.log") + "' -d '" + sDb + "' -o '" + sDb + ".out' -u https://example.org/",
                   sEnv);
    }
    // Two runs, the first day then the whole log, into sDb; the second with
    // sEnv.
    RunResult FirstDayThenAll(const std::string& sDb, const std::string& sEnv) {
        WriteLog(kFirstDay, 200);
        const RunResult first = Analyse(sDb);
        EXPECT_EQ(first.status, 0) << first.out;
        WriteLog(std::string(kFirstDay) + kLaterDays, 100);
        return Analyse(sDb, sEnv);
    }
};

TEST_F(FailedWriteRun, AFailedStepNamesItsCauseOnceAndASaveNotMadeLeavesNothing) {
    const std::string sRef = Path("ref");
    ASSERT_EQ(FirstDayThenAll(sRef, "").status, 0);
    const std::string sRefDays = kvsatest::DumpDayFiles(sRef);
    ASSERT_NE(sRefDays.find("== 20250303.dat"), std::string::npos) << sRefDays;

    const std::string sDb = Path("db");
    const std::string kFull = ": No space left on device";
    struct Case {
        const char* fault;
        std::string line;
        bool journalMade;  // the failure comes after the journal is complete
    } cases[] = {
        // A day file closed at the day switch, on the store's worker.
        {"write:20250302.dat", "ERROR! failed in writing " + sDb + "/20250302.dat.pending" + kFull, false},
        {"fsync:ip.dat", "ERROR! failed in writing " + sDb + "/ip.dat.pending" + kFull, false},
        {"close:main.dat", "ERROR! failed in writing " + sDb + "/main.dat.pending" + kFull, false},
        {"rename:live.dat", "ERROR! failed in writing " + sDb + "/live.dat.pending" + kFull, false},
        // The journal: written, synced with the pending files, renamed in.
        {"write:journal.dat", "ERROR! failed in creating " + sDb + "/journal.dat" + kFull, false},
        {"fsync:journal.dat", "ERROR! failed in writing " + sDb + "/journal.dat" + kFull, false},
        {"rename:journal.dat", "ERROR! failed in writing " + sDb + "/journal.dat" + kFull, false},
        // The folder, once the journal is in place: the next start finishes
        // the save point.
        {"fsync:db", "ERROR! failed in writing " + sDb + kFull, true},
    };
    // The run's last save point made at once (a floor above its file count)
    // and synced beside the report, as a run makes it by default.
    for (const std::string sBeside : {"KVSA_TEST_SYNC_BESIDE_FILES=1000000 ", ""})
        for (const Case& c : cases) {
            SCOPED_TRACE(sBeside + c.fault);
            fs::remove_all(sDb);
            WriteLog(kFirstDay, 200);
            ASSERT_EQ(Analyse(sDb).status, 0);
            const auto before = FolderFiles(sDb);
            WriteLog(std::string(kFirstDay) + kLaterDays, 100);
            const RunResult r = Analyse(sDb, sBeside + "KVSA_TEST_FAIL_AT=" + c.fault);
            EXPECT_EQ(r.status, 1) << r.out;
            EXPECT_EQ(Count(r.out, c.line + "\n"), 1u) << r.out;
            EXPECT_LE(Count(r.out, "failed in saving the statistics of the profile"), 1u) << r.out;
            EXPECT_EQ(r.out.find("Done."), std::string::npos) << r.out;
            if (c.journalMade) {
                EXPECT_TRUE(fs::exists(sDb + "/journal.dat"));
            } else {
                EXPECT_EQ(Leftovers(sDb), "") << r.out;
                EXPECT_TRUE(FolderFiles(sDb) == before) << "the folder is as the first run left it";
            }
            const RunResult again = Analyse(sDb);
            EXPECT_EQ(again.status, 0) << again.out;
            EXPECT_EQ(Leftovers(sDb), "");
            EXPECT_EQ(kvsatest::DumpDayFiles(sDb), sRefDays);
        }
}

// A day file closed at the day switch is synced with the save point's
// files, with the close worker and without it (a CPU limit runs the closes
// on the run's thread): its fsync fails in the save point's sync, which
// names the day file once, and the folder stays as the first run left it.
TEST_F(FailedWriteRun, ADayFilesFsyncIsTheSavePointsWithOrWithoutTheCloseWorker) {
    const std::string sRef = Path("ref");
    ASSERT_EQ(FirstDayThenAll(sRef, "").status, 0);
    const std::string sRefDays = kvsatest::DumpDayFiles(sRef);
    const std::string sDb = Path("db");
    const std::string sLine = "ERROR! failed in writing " + sDb + "/20250302.dat: No space left on device\n";
    for (const std::string sCpu : {"", "--cpu=50 "}) {
        SCOPED_TRACE(sCpu);
        fs::remove_all(sDb);
        WriteLog(kFirstDay, 200);
        ASSERT_EQ(Analyse(sDb).status, 0);
        const auto before = FolderFiles(sDb);
        WriteLog(std::string(kFirstDay) + kLaterDays, 100);
        const RunResult r = Analyse(sDb, "KVSA_TEST_FAIL_AT=fsync:20250302.dat", sCpu);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_EQ(Count(r.out, sLine), 1u) << r.out;
        EXPECT_EQ(Count(r.out, "ERROR! failed in writing "), 1u) << r.out;
        EXPECT_EQ(Leftovers(sDb), "") << r.out;
        EXPECT_TRUE(FolderFiles(sDb) == before) << "the folder is as the first run left it";
        ASSERT_EQ(Analyse(sDb).status, 0);
        EXPECT_EQ(kvsatest::DumpDayFiles(sDb), sRefDays);
    }
}

TEST_F(FailedWriteRun, AReportFileThatCannotBeWrittenSaysWhyOnce) {
    WriteLog(std::string(kFirstDay) + kLaterDays, 100);
    const std::string sDb = Path("db");
    // A page, the menu script and a chart file of the whole-range set.
    for (const char* pcszFile : {"index.html", "menu.js", "Daily_Bandwidth.xml"}) {
        SCOPED_TRACE(pcszFile);
        fs::remove_all(sDb);
        fs::remove_all(sDb + ".out");
        const RunResult r = Analyse(sDb, std::string("KVSA_TEST_FAIL_AT=write:") + pcszFile);
        EXPECT_EQ(r.status, 1) << r.out;
        const std::string sLine =
            "ERROR! failed in writing " + sDb + ".out/" + pcszFile + ": No space left on device\n";
        EXPECT_EQ(Count(r.out, sLine), 1u) << r.out;
        EXPECT_EQ(Count(r.out, "ERROR! failed in writing "), 1u) << r.out;
        EXPECT_NE(r.out.find("ERROR! failed in generating report set Whole range"), std::string::npos) << r.out;
    }
}

}  // namespace
