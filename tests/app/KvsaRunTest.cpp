// Runs the built kvsa from outside, each time from a private copy of the
// program folder, so the data folder and run log of one case never meet
// another's.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/EventLogManager.h"
#include "stats/DayFile.h"
#include "tests/analysis/AnalyzerFixture.h"
#include "tests/app/KvsaRunFixture.h"
#include "tests/testutil/TestUtil.h"

namespace fs = std::filesystem;

namespace {

using kvsatest::KvsaRun;
using kvsatest::RunResult;

const std::string kHide = "\033[?25l";
const std::string kShow = "\033[?25h";

}  // namespace

TEST_F(KvsaRun, NoArgumentsPrintsTheNotice) {
    const std::string kNotice =
        "Try `./kvsa -h' for more information.\n"
        "There are no logs to be processed...\n"
        "Done.\n";
    RunResult r = Run("");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kNotice);  // into a pipe: no cursor codes
    // On a terminal the cursor is hidden for the run and shown again.
    r = Run("", "KVSA_TEST_TERMINAL=1");
    EXPECT_EQ(r.out, kHide + kNotice + kShow);
    EXPECT_TRUE(fs::exists(Path("kvsa.log")));
    EXPECT_FALSE(fs::exists(Path("data/kvsa.ml")));
}

TEST_F(KvsaRun, HelpAndVersion) {
    RunResult help = Run("-h -f /var/log/x.log");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--logfile"), std::string::npos);
    EXPECT_NE(help.out.find("lastweekoflog"), std::string::npos);
    EXPECT_NE(help.out.find("name:value"), std::string::npos);
    EXPECT_EQ(help.out.find("ignore_robots"), std::string::npos);

    RunResult version = Run("-v");
    EXPECT_EQ(version.status, 0);
    EXPECT_NE(version.out.find("kvsa 4.6.0"), std::string::npos);
    EXPECT_EQ(version.out.find("--logfile"), std::string::npos);

    RunResult both = Run("-h -v");
    EXPECT_NE(both.out.find("--logfile"), std::string::npos);
    EXPECT_EQ(both.out.find("kvsa 4.6.0 -"), std::string::npos);
}

TEST_F(KvsaRun, UnknownOptionRunsStartUpAndNamesTheMissingSource) {
    RunResult r = Run("--bogus");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Please specify log file name behind --logfile or -f option"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat(Path("data/kvsa.ml").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // it holds source credentials
    EXPECT_NE(kvsatest::ReadFile(Path("data/kvsa.ml")).find("ver="), std::string::npos);
}

TEST_F(KvsaRun, BadInputEndsWithItsErrorLine) {
    struct Case {
        std::string args;
        std::string line;
    } cases[] = {
        {"--cmdfile=/nope -f /var/log/a.log", "Failed in loading command file /nope"},
        {"-f /var/log/a.log --timerange=custom --startdate=20110230 --enddate=20110301",
         "20110230 is not valid date value"},
        {"-f /var/log/a.log --timerange=custom", "Missed startdate parameter."},
        {"-f /var/log/a.log --timerange=custom --startdate=20110302 --enddate=20110301",
         "ERROR! startdate 20110302 is after enddate 20110301"},
        {"--logfile=", "Please specify log file name behind --logfile or -f option"},
        {"-f /var/log/a.log --logfile2=", "ERROR! log file name of log source 2 is empty"},
        {"--cmdfile=/tmp -f /var/log/a.log", "Failed in loading command file /tmp"},
        // Address errors are shown without -g too.
        {"-f ftp://bob@logs.example.com/access.log", "ERROR! failed in parsing parameters"},
        {"-f ftp://logs.example.com", "ERROR! failed in parsing parameters"},
        {"-f ftp://logs.example.com:0/a.log", "ERROR! failed in parsing parameters"},
        {"-f ftp://logs.example.com:65536/a.log", "ERROR! failed in parsing parameters"},
        {"-f http://logs.example.com:-80/a.log", "ERROR! failed in parsing parameters"},
    };
    for (const auto& c : cases) {
        RunResult r = Run(c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_NE(r.out.find(c.line), std::string::npos) << c.args << "\n" << r.out;
    }
    // An account without ':' fails, and the account is never echoed.
    RunResult ftp = Run("-g -f ftp://bob@logs.example.com/access.log");
    EXPECT_EQ(ftp.status, 1);
    EXPECT_NE(ftp.out.find("failed in parsing parameters"), std::string::npos) << ftp.out;
    RunResult secret = Run("-g -f 'ftp://bob:s3cret@logs.example.com/access.log' --timerange=custom");
    EXPECT_EQ(secret.out.find("s3cret"), std::string::npos) << secret.out;
    EXPECT_EQ(kvsatest::ReadFile(Path("kvsa.log")).find("s3cret"), std::string::npos);
}

TEST_F(KvsaRun, ValidTaskEndsCleanly) {
    kvsatest::WriteFile(Path("a.log"), "");
    RunResult r = Run("-f '" + Path("a.log") + "'");
    EXPECT_EQ(r.status, 0) << r.out;
    // The run-only database folder is not left behind.
    EXPECT_FALSE(fs::exists(Path("data/temp")));
}

TEST_F(KvsaRun, StartsWithoutAnyEnvironment) {
    kvsatest::WriteFile(Path("a.log"), "");
    RunResult r = Run("-f '" + Path("a.log") + "'", "env -i");
    EXPECT_EQ(r.status, 0) << r.out;
}

// Named local sources that match no file at all are a failure, not a log
// without new records; so is one of several that finds none while another
// does (that one is still read).
TEST_F(KvsaRun, LogSourcesThatMatchNoFileFail) {
    RunResult r = Run("--logfile1='" + Path("nope.log") + "' --logfile2='" + Path("none*.log") + "'");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("ERROR! no log file found: " + Path("nope.log")), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Done."), std::string::npos) << r.out;

    kvsatest::WriteFile(Path("empty.log"), "");
    r = Run("--logfile1='" + Path("nope.log") + "' --logfile2='" + Path("empty.log") + "'");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("ERROR! cannot read log file " + Path("nope.log") + ": No such file or directory"),
              std::string::npos)
        << r.out;
}

TEST_F(KvsaRun, MissingLanguageFolderFailsStartUp) {
    fs::remove_all(Path("language"));
    RunResult r = Run("-f /var/log/a.log");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("failed in initializing language system"), std::string::npos) << r.out;
}

TEST_F(KvsaRun, RangedRunNeverEmptiesTheNamedDatabaseFolder) {
    fs::create_directories(Path("db"));
    kvsatest::WriteFile(Path("db/main.dat"), "stored");
    kvsatest::WriteFile(Path("db/20240101.dat"), "day");
    kvsatest::WriteFile(Path("a.log"), "");
    RunResult r = Run("-f '" + Path("a.log") + "' -d '" + Path("db") + "' --timerange=lastweekoflog");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(kvsatest::ReadFile(Path("db/main.dat")), "stored");
    EXPECT_EQ(kvsatest::ReadFile(Path("db/20240101.dat")), "day");
}

// ---- analysis runs of the built kvsa ----
namespace {

long long StoredHits(const std::string& sDb) {
    long long n = 0;
    if (!fs::exists(sDb)) return 0;
    for (auto& e : fs::directory_iterator(sDb)) {
        const std::string name = e.path().filename().string();
        if (name.size() != 12 || name.substr(8) != ".dat") continue;
        CExDayStatData d;
        fn_v_LoadDayFile(e.path().string(), d);
        n += d.m_TotalData.m_i64Hits;
    }
    return n;
}

}  // namespace

TEST_F(KvsaRun, AnalysesAGeneratedLogAndResumes) {
    const std::string sLog = Path("access.log");
    kvsatest::WriteFile(sLog, kvsatest::CombinedLog(kvsatest::SpreadHits(25000, CKTime(2024, 3, 1, 0, 0, 0), 3, 500)));
    fs::last_write_time(sLog, fs::last_write_time(sLog) - std::chrono::seconds(100));
    const std::string args = "-f '" + sLog + "' --databasepath='" + Path("db") + "'";
    RunResult r = Run(args, "KVSA_TEST_TERMINAL=1");
    EXPECT_EQ(r.status, 0) << r.out;
    // The progress line ends on the count of every record read.
    EXPECT_NE(r.out.find("Analyzing temp - General Profile - 20000 lines"), std::string::npos);
    EXPECT_NE(r.out.find("100% Analyzing temp - General Profile - 25000 lines"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(Path("db/20240303.dat")));
    EXPECT_EQ(StoredHits(Path("db")), 25000);

    r = Run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("No new log records for temp - General Profile"), std::string::npos);
    EXPECT_EQ(StoredHits(Path("db")), 25000);

    std::vector<kvsatest::LogHit> more(10);
    for (int i = 0; i < 10; ++i) more[i].time = CKTime(2024, 3, 3, 23, 59, i);
    kvsatest::WriteFile(sLog, kvsatest::ReadFile(sLog) + kvsatest::CombinedLog(more));
    r = Run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(StoredHits(Path("db")), 25010);
}

TEST_F(KvsaRun, EmptyLogIsNoFailureAndLeavesNoRunFolder) {
    auto runFolders = [this] {
        std::vector<std::string> left;
        if (fs::exists(Path("data")))
            for (auto& e : fs::directory_iterator(Path("data")))
                if (e.is_directory()) left.push_back(e.path().string());
        return left;
    };
    kvsatest::WriteFile(Path("empty.log"), "");
    RunResult r = Run("-f '" + Path("empty.log") + "'");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("No new log records"), std::string::npos);
    EXPECT_NE(r.out.find("Done."), std::string::npos);
    // The run-only database folder under data/ is gone.
    EXPECT_TRUE(runFolders().empty());

    // So it is after a run that stored days, an open one and the checksums.
    kvsatest::WriteFile(Path("a.log"),
                        kvsatest::CombinedLog(kvsatest::SpreadHits(300, CKTime(2024, 3, 1, 0, 0, 0), 2, 20)));
    r = Run("-f '" + Path("a.log") + "' --siteurl=example.com -o '" + Path("out") + "'");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(runFolders().empty());
}

TEST_F(KvsaRun, FailedStoreWriteExitsWithAnErrorLine) {
    const std::string sLog = Path("access.log");
    kvsatest::WriteFile(sLog, kvsatest::CombinedLog(kvsatest::SpreadHits(100, CKTime(2024, 3, 1, 0, 0, 0), 2, 10)));
    // A folder in the place of the first day's file and of its ".bad" copy.
    fs::create_directories(Path("db/20240301.dat/x"));
    fs::create_directories(Path("db/20240301.dat.bad/x"));
    RunResult r = Run("-f '" + sLog + "' -d '" + Path("db") + "'");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("ERROR! failed in saving the statistics"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Done."), std::string::npos);
    EXPECT_FALSE(fs::exists(Path("db/main.dat")));
}

TEST_F(KvsaRun, DamagedLocationDatabaseIsLeftOut) {
    kvsatest::WriteFile(Path("raruvo.ex"), std::string(100, '\x7f'));
    const std::string sLog = Path("access.log");
    kvsatest::WriteFile(sLog, kvsatest::CombinedLog(kvsatest::SpreadHits(50, CKTime(2024, 3, 1, 0, 0, 0), 1, 5)));
    RunResult r = Run("-f '" + sLog + "' -d '" + Path("db") + "'");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("ERROR! location database not used"), std::string::npos) << r.out;
    // The reader's own line is not repeated after the prefix.
    const size_t nAt = r.out.find("wrong ipinfo data format");
    EXPECT_NE(nAt, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("wrong ipinfo data format", nAt + 1), std::string::npos) << r.out;
    EXPECT_EQ(StoredHits(Path("db")), 50);
}

TEST_F(KvsaRun, BadValuesAreEchoedCut) {
    const std::string sDate(100000, '7');
    RunResult r = Run("-f /var/log/a.log --timerange=custom --startdate=" + sDate + " --enddate=20110301");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(sDate.substr(0, 64) + "... is not valid date value"), std::string::npos) << r.out.size();
    EXPECT_LT(r.out.size(), 2000u);
}

TEST_F(KvsaRun, UnknownOptionsGetOneWarningEach) {
    kvsatest::WriteFile(Path("a.log"), "");
    RunResult r = Run("--bogus -z stray --bogus=2 -f '" + Path("a.log") + "'");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("WARNING! unknown option --bogus is ignored\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("WARNING! unknown option -z is ignored\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("--bogus", r.out.find("--bogus") + 1), std::string::npos) << "named once";
    EXPECT_NE(r.out.find("WARNING! argument stray is ignored\n"), std::string::npos) << r.out;

    // Quiet mode keeps them off the console, not out of the run log.
    RunResult q = Run("-q --bogus -f '" + Path("a.log") + "'");
    EXPECT_EQ(q.out.find("WARNING!"), std::string::npos) << q.out;
    EXPECT_NE(kvsatest::ReadFile(Path("kvsa.log")).find("WARNING! unknown option --bogus is ignored"),
              std::string::npos);
}

// A byte-order mark does not hide the first line; unknown names in the file
// are named; a pipe is read to its end.
TEST_F(KvsaRun, CommandFileForms) {
    kvsatest::WriteFile(Path("a.log"), "");
    kvsatest::WriteFile(Path("bom.cmd"), "\xEF\xBB\xBFlogfile:" + Path("a.log") + "\nnosuch:1\n");
    RunResult r = Run("--cmdfile='" + Path("bom.cmd") + "'");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("WARNING! unknown option nosuch in the command file is ignored"), std::string::npos) << r.out;

    RunResult piped = Run("--cmdfile=/dev/stdin", "printf 'logfile:" + Path("a.log") + "\\n' |");
    EXPECT_EQ(piped.status, 0) << piped.out;
}

TEST_F(KvsaRun, MissingTemplateFolderIsNamedAndTheRunGoesOn) {
    fs::remove_all(Path("Template"));
    kvsatest::WriteFile(Path("a.log"), "");
    const std::string sLine = "ERROR! failed in listing the report template folder " + Path("Template/");
    RunResult r = Run("-f '" + Path("a.log") + "'");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(sLine), std::string::npos) << r.out;
    RunResult debug = Run("-g -f '" + Path("a.log") + "'");
    EXPECT_NE(debug.out.find("failed in listing the report template folder"), std::string::npos) << debug.out;
}

// Redirected into files, as cron or "> out.txt 2> err.txt" runs it: plain
// lines without escape bytes or carriage returns, errors and warnings only
// on standard error, each once.
TEST_F(KvsaRun, RedirectedOutputIsPlainAndErrorsGoToStandardError) {
    kvsatest::WriteFile(Path("access.log"),
                        kvsatest::CombinedLog(kvsatest::SpreadHits(12000, CKTime(2024, 3, 1, 0, 0, 0), 2, 50)));
    kvsatest::WriteFile(Path("broken.zip"), "not a zip archive\n");
    const std::string sCmd = "'" + Path("kvsa") + "' -f '" + Path("access.log") + "' --logfile2='" +
                             Path("broken.zip") + "' --bogus -d '" + Path("db") + "' -o '" + Path("out") + "' > '" +
                             Path("out.txt") + "' 2> '" + Path("err.txt") + "'";
    // The broken archive is a source that cannot be read: the run reports
    // the other one and ends 1, without "Done.".
    const int st = std::system(sCmd.c_str());
    EXPECT_EQ(WEXITSTATUS(st), 1);
    const std::string sOut = kvsatest::ReadFile(Path("out.txt")), sErr = kvsatest::ReadFile(Path("err.txt"));
    for (const std::string* p : {&sOut, &sErr}) {
        EXPECT_EQ(p->find('\033'), std::string::npos) << *p;
        EXPECT_EQ(p->find('\r'), std::string::npos) << *p;
    }
    EXPECT_NE(sOut.find("Succeeded in generating report."), std::string::npos) << sOut;
    EXPECT_TRUE(!sOut.empty() && sOut.back() == '\n') << sOut;
    EXPECT_EQ(sOut.find("%"), std::string::npos) << sOut;  // no progress line
    EXPECT_EQ(sOut.find("ERROR!"), std::string::npos) << sOut;
    EXPECT_EQ(sOut.find("WARNING!"), std::string::npos) << sOut;
    const std::string kZip = "ERROR! Failed in openning zip file " + Path("broken.zip");
    ASSERT_NE(sErr.find(kZip), std::string::npos) << sErr;
    EXPECT_EQ(sErr.find(kZip, sErr.find(kZip) + 1), std::string::npos) << sErr;
    EXPECT_NE(sErr.find("WARNING! unknown option --bogus is ignored\n"), std::string::npos) << sErr;
    for (size_t i = 0, j; (j = sErr.find('\n', i)) != std::string::npos; i = j + 1)
        EXPECT_TRUE(fn_b_IsErrorLine(sErr.substr(i, j - i).c_str())) << sErr.substr(i, j - i);
}
