// Outcomes of the built kvsa as a cron job sees them: the line that says
// what went wrong (or what was taken instead) and the exit status, for
// inputs that used to pass as "No new log records" or went unsaid.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/analysis/AnalyzerFixture.h"
#include "tests/app/KvsaRunFixture.h"
#include "tests/testutil/TestUtil.h"

namespace fs = std::filesystem;

namespace {

using kvsatest::KvsaRun;
using kvsatest::RunResult;

// Whether the output (stdout and stderr together) holds the text up to a
// line end; progress text may stand before it on the same terminal line. A
// text ending in "time taken: " is the start of the success line, whose
// duration may differ.
bool HasLine(const std::string& sOut, const std::string& sLine) {
    const std::string kTaken = "time taken: ";
    const bool bPrefix =
        sLine.size() >= kTaken.size() && sLine.compare(sLine.size() - kTaken.size(), kTaken.size(), kTaken) == 0;
    return sOut.find(bPrefix ? sLine : sLine + "\n") != std::string::npos;
}

std::string GoodLog(int nHits) {
    return kvsatest::CombinedLog(kvsatest::SpreadHits(nHits, CKTime(2024, 3, 1, 0, 0, 0), 3, 20));
}

// A file written with its time put back, so that it counts as finished.
void WriteAged(const std::string& sPath, const std::string& sText) {
    kvsatest::WriteFile(sPath, sText);
    fs::last_write_time(sPath, fs::last_write_time(sPath) - std::chrono::seconds(100));
}

}  // namespace

TEST_F(KvsaRun, OutcomeLinesAndExitStatuses) {
    WriteAged(Path("good.log"), GoodLog(60));
    fs::create_directories(Path("dir"));
    WriteAged(Path("dir/a.log"), GoodLog(10));
    WriteAged(Path("dpkg.log"),
              "2024-03-01 10:00:00 startup archives unpack\n2024-03-01 10:00:01 install foo:amd64 <none> 1.0\n");
    // Control bytes show as '?', and the line is cut after 80 characters.
    WriteAged(Path("ctl.log"), "\x01\x1b[31mred\t" + std::string(100, 'x') + "\nmore\n");
    const std::string sCtlShown = "??[31mred?" + std::string(70, 'x') + "...";
    // Lines of many words that no layout fits; the quoted line is the first
    // one after the heading and the blank line.
    WriteAged(Path("notes.md"), "# Notes\n\n \nThe site moved to the new host on the first of March.\n");
    WriteAged(Path("empty.log"), "");
    // A W3C log just begun: its header lines alone.
    WriteAged(Path("header.log"),
              "#Software: Microsoft Internet Information Services 7.5\n#Version: 1.0\n#Date: "
              "2024-03-01 00:00:00\n#Fields: date time s-ip cs-method cs-uri-stem c-ip\n");
    WriteAged(Path("mixed.log"), GoodLog(40) + "not a record\nnor this one\n");
    WriteAged(Path("not.ml"), "<hitsfilter>\n<data>\ntype=1\nnot=true\nstrarray=\"404\" \n</data>\n</hitsfilter>\n");

    const std::string sGood = "'" + Path("good.log") + "'";
    const std::string sDir = Path("dir");
    const std::string sFolderLine =
        "ERROR! " + sDir + " is a folder, not a log file: name the files in it, as in --logfile='" + sDir + "/*.log'";
    struct Case {
        std::string args;
        std::string line;
        int status;
    } cases[] = {
        // A source that finds no file while another does: the other is
        // analysed and reported, the closing line names the missing one.
        {"--logfile=" + sGood + " --logfile2='" + Path("missing.log") + "'",
         "ERROR! cannot read log file " + Path("missing.log") + ": No such file or directory", 1},
        {"--logfile=" + sGood + " --logfile2='" + Path("missing.log") + "'",
         "ERROR! log file " + Path("missing.log") + " could not be read and is not analysed", 1},
        {"--logfile=" + sGood + " --logfile2='" + Path("missing.log") + "'",
         "Succeeded in generating report. report location: " + Path("out") + "/, time taken: ", 1},
        {"-f '" + sDir + "'", sFolderLine, 1},
        {"-f '" + sDir + "/'", sFolderLine, 1},
        {"-f '" + Path("dpkg.log") + "'",
         "ERROR! no line of " + Path("dpkg.log") +
             " is a log record; the first one reads: 2024-03-01 10:00:00 startup archives unpack",
         1},
        {"-f '" + Path("ctl.log") + "'",
         "ERROR! no line of " + Path("ctl.log") + " is a log record; the first one reads: " + sCtlShown, 1},
        {"-f '" + Path("notes.md") + "'",
         "ERROR! no line of " + Path("notes.md") +
             " is a log record; the first one reads: The site moved to the new host on the first of March.",
         1},
        // A folder that cannot be had says why.
        {"-f " + sGood + " -d '" + Path("empty.log") + "'",
         "ERROR! failed in opening the data folder " + Path("empty.log") + ": Not a directory", 1},
        // Among records of the same source, a file without any is a warning.
        {"-f '" + Path("*.log") + "'",
         "WARNING! no line of " + Path("dpkg.log") +
             " is a log record; the first one reads: 2024-03-01 10:00:00 startup archives unpack",
         0},
        {"-f '" + Path("empty.log") + "'", "No new log records for temp - General Profile", 0},
        {"-f '" + Path("header.log") + "'", "No new log records for temp - General Profile", 0},
        {"-f '" + Path("mixed.log") + "'", "WARNING! 2 lines of " + Path("mixed.log") + " are not log records", 0},
        // Read directly (no read-ahead thread) under a processor limit.
        {"--cpu=50 -f '" + Path("mixed.log") + "'", "WARNING! 2 lines of " + Path("mixed.log") + " are not log records",
         0},
        {"-f '" + Path("mixed.log") + "'",
         "Succeeded in generating report. report location: " + Path("out") + "/, time taken: ", 0},
        // Unquoted wildcards: the shell hands over several words.
        {"-f " + Path("good.log") + " " + Path("mixed.log"), "WARNING! argument " + Path("mixed.log") + " is ignored",
         0},
        {"-f " + Path("good.log") + " " + Path("mixed.log"),
         "WARNING! several words follow -f: only the first is read; quote a wildcard pattern (-f 'DIR/*.log') so "
         "that kvsa expands it, not the shell",
         0},
        {"--logfile=" + Path("good.log") + " " + Path("mixed.log") + " stray",
         "WARNING! several words follow --logfile: only the first is read; quote a wildcard pattern "
         "(--logfile='DIR/*.log') so that kvsa expands it, not the shell",
         0},
        {"-f " + sGood + " stray", "WARNING! argument stray is ignored", 0},
        // Misspelt values: named, and what is taken instead.
        {"-f " + sGood + " --timerange=lastweek",
         "WARNING! --timerange=lastweek is not a time range name (kvsa -h lists them); the whole log is analysed", 0},
        {"-f " + sGood + " --startdate=20240301",
         "WARNING! --startdate=20240301 is read only with --timerange=custom; it is ignored", 0},
        {"-f " + sGood + " --timerange=lastdayoflog --enddate=20240302",
         "WARNING! --enddate=20240302 is read only with --timerange=custom; it is ignored", 0},
        {"-f " + sGood + " --hitfilter='" + Path("not.ml") + "'",
         "WARNING! " + Path("not.ml") + ", line 4: not = true is not 0 or 1; read as 0", 0},
    };
    for (const Case& c : cases) {
        RunResult r = Run(c.args + " -o '" + Path("out") + "'");
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_TRUE(HasLine(r.out, c.line)) << c.args << "\nwanted: " << c.line << "\n" << r.out;
    }

    RunResult noFolder = Run("-f " + sGood + " -o '" + Path("empty.log") + "/x'");
    EXPECT_EQ(noFolder.status, 1);
    EXPECT_TRUE(HasLine(noFolder.out,
                        "ERROR! failed in opening the report folder " + Path("empty.log") + "/x: Not a directory"))
        << noFolder.out;

    // A failed input never ends in "No new log records" or "Done.".
    RunResult dpkg = Run("-f '" + Path("dpkg.log") + "'");
    EXPECT_EQ(dpkg.out.find("No new log records"), std::string::npos) << dpkg.out;
    EXPECT_EQ(dpkg.out.find("Done."), std::string::npos) << dpkg.out;
    // Without -g too, and once each.
    RunResult two = Run("--logfile=" + sGood + " --logfile2='" + Path("missing.log") + "'");
    const std::string sCannot = "cannot read log file " + Path("missing.log");
    ASSERT_NE(two.out.find(sCannot), std::string::npos);
    EXPECT_EQ(two.out.find(sCannot, two.out.find(sCannot) + 1), std::string::npos) << two.out;
}

// A gzip inside a gzip: its lines are compressed bytes, shown with '?'.
TEST_F(KvsaRun, GzipOfAGzipHoldsNoRecord) {
    WriteAged(Path("a.log"), GoodLog(20));
    const std::string sCmd = "gzip -c '" + Path("a.log") + "' | gzip -c > '" + Path("a.log.gz") + "'";
    if (std::system(sCmd.c_str()) != 0) GTEST_SKIP() << "no gzip";
    fs::remove(Path("a.log"));
    RunResult r = Run("-f '" + Path("a.log.gz") + "'");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("ERROR! no line of " + Path("a.log.gz") + " -> a.log is a log record; the first one reads: "),
              std::string::npos)
        << r.out;

    // Compressed bytes in a file named without its extension, just written,
    // end inside a line: the error alone, not also a line "still being
    // written".
    kvsatest::WriteFile(Path("packed.log"), std::string("\x1f\x8b\x08\x00\x12\x34\n\x9c\x00\xff\x7f\x01", 12));
    r = Run("-f '" + Path("packed.log") + "'");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("ERROR! no line of " + Path("packed.log") + " is a log record"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("has no line end yet"), std::string::npos) << r.out;
}

// A compressed log whose data breaks off (cut short while logrotate was
// still writing it, damaged in a copy) ends the run with 1 and a closing
// line, after its records before the fault are analysed and reported; once
// the whole file is there, the next run reads on from where the cut one
// stopped. One that gives nothing fails the same way. Before, the run said
// what zlib found and then ended 0, or with "No new log records".
TEST_F(KvsaRun, CompressedLogThatBreaksOffFailsTheRun) {
    WriteAged(Path("a.log"), GoodLog(3000));
    const std::string sCmd = "gzip -c '" + Path("a.log") + "' > '" + Path("whole.gz") + "'";
    if (std::system(sCmd.c_str()) != 0) GTEST_SKIP() << "no gzip";
    const std::string sWhole = kvsatest::ReadFile(Path("whole.gz"));
    const std::string sGz = Path("a.log.gz");
    const std::string sLine = "ERROR! log file " + sGz +
                              " -> a.log could not be read to its end: only its records "
                              "before the fault are analysed";
    const std::string sArgs = "-f '" + sGz + "' -d '" + Path("db") + "' -o '" + Path("out") + "'";
    WriteAged(sGz, sWhole.substr(0, sWhole.size() * 6 / 10));
    RunResult cut = Run(sArgs);
    EXPECT_EQ(cut.status, 1) << cut.out;
    EXPECT_TRUE(HasLine(cut.out, sLine)) << cut.out;
    EXPECT_TRUE(HasLine(cut.out, "Succeeded in generating report. report location: " + Path("out") + "/, time taken: "))
        << cut.out;
    const std::string sCutDays = kvsatest::DumpDayFiles(Path("db"));
    EXPECT_NE(sCutDays.find("hits="), std::string::npos) << sCutDays;

    kvsatest::WriteFile(sGz, sWhole);
    RunResult rest = Run(sArgs);
    EXPECT_EQ(rest.status, 0) << rest.out;
    ASSERT_EQ(Run("-f '" + Path("whole.gz") + "' -d '" + Path("one.db") + "' -o '" + Path("one.out") + "'").status, 0);
    EXPECT_EQ(kvsatest::DumpDayFiles(Path("db")), kvsatest::DumpDayFiles(Path("one.db")));

    WriteAged(Path("junk.log.gz"), sWhole.substr(0, 10) + std::string(200, '\xa5'));
    RunResult junk = Run("-f '" + Path("junk.log.gz") + "'");
    EXPECT_EQ(junk.status, 1) << junk.out;
    EXPECT_EQ(junk.out.find("No new log records"), std::string::npos) << junk.out;

    // The same for a member of a tar archive cut short.
    const std::string sTar = "tar -C '" + Path("") + "' -cf '" + Path("a.tar") + "' a.log";
    if (std::system(sTar.c_str()) != 0) GTEST_SKIP() << "no tar";
    const std::string sTarBytes = kvsatest::ReadFile(Path("a.tar"));
    WriteAged(Path("cut.tar"), sTarBytes.substr(0, sTarBytes.size() / 2));
    RunResult tar = Run("-f '" + Path("cut.tar") + "'");
    EXPECT_EQ(tar.status, 1) << tar.out;
    EXPECT_TRUE(HasLine(tar.out, "ERROR! log file " + Path("cut.tar") +
                                     " -> a.log could not be read to its end: only its records before the fault are "
                                     "analysed"))
        << tar.out;
}

// What an earlier run read is no failure: a rerun over the same file says
// "No new log records" and ends 0; bad lines appended behind it are a warning.
TEST_F(KvsaRun, ReadBeforeIsNoFailure) {
    WriteAged(Path("a.log"), GoodLog(30));
    const std::string sArgs = "-f '" + Path("a.log") + "' -d '" + Path("db") + "' -o '" + Path("out") + "'";
    ASSERT_EQ(Run(sArgs).status, 0);
    RunResult again = Run(sArgs);
    EXPECT_EQ(again.status, 0) << again.out;
    EXPECT_TRUE(HasLine(again.out, "No new log records for temp - General Profile")) << again.out;

    WriteAged(Path("a.log"), kvsatest::ReadFile(Path("a.log")) + "garbage\n");
    RunResult tail = Run(sArgs);
    EXPECT_EQ(tail.status, 0) << tail.out;
    EXPECT_TRUE(HasLine(tail.out, "WARNING! 1 line of " + Path("a.log") + " is not a log record")) << tail.out;
}

// Root reads a file of mode 000; the case runs as "nobody" then.
TEST_F(KvsaRun, UnreadableLogFailsAndTheOthersAreReported) {
    WriteAged(Path("good.log"), GoodLog(30));
    WriteAged(Path("locked.log"), GoodLog(30));
    ASSERT_EQ(chmod(Path("locked.log").c_str(), 0), 0);
    std::string sAs;
    if (geteuid() == 0) {
        if (std::system("setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null") != 0)
            GTEST_SKIP() << "running as root without setpriv: file modes do not stop root";
        sAs = "setpriv --reuid=65534 --regid=65534 --clear-groups";
        // nobody writes the run log and data folder beside the program copy.
        for (auto& e : fs::recursive_directory_iterator(m_dir.path()))
            if (e.path().filename() != "locked.log") fs::permissions(e.path(), fs::perms::all, fs::perm_options::add);
        fs::permissions(m_dir.path(), fs::perms::all, fs::perm_options::add);
    }
    const std::string sLine = "ERROR! cannot read log file " + Path("locked.log") + ": Permission denied";
    RunResult alone = Run("-f '" + Path("locked.log") + "' -o '" + Path("out") + "'", sAs);
    EXPECT_EQ(alone.status, 1) << alone.out;
    EXPECT_TRUE(HasLine(alone.out, sLine)) << alone.out;

    RunResult both = Run("-f '" + Path("*.log") + "' -o '" + Path("out") + "'", sAs);
    EXPECT_EQ(both.status, 1) << both.out;
    EXPECT_TRUE(HasLine(both.out, sLine)) << both.out;
    EXPECT_TRUE(HasLine(both.out, "ERROR! log file " + Path("locked.log") + " could not be read and is not analysed"))
        << both.out;
    EXPECT_NE(both.out.find("Succeeded in generating report."), std::string::npos) << both.out;
    EXPECT_TRUE(fs::exists(Path("out/index.html")));
}

// A ranged run with -d says once that the named database is left alone.
TEST_F(KvsaRun, RangedRunSaysTheDatabaseIsLeftAlone) {
    WriteAged(Path("a.log"), GoodLog(30));
    const std::string sLine = "A time range is analysed into a folder of its own for this run; the database folder " +
                              Path("db") + " is left as it is";
    RunResult r = Run("-f '" + Path("a.log") + "' -d '" + Path("db") + "' --timerange=lastdayoflog");
    EXPECT_EQ(r.status, 0) << r.out;
    ASSERT_TRUE(HasLine(r.out, sLine)) << r.out;
    EXPECT_EQ(r.out.find(sLine, r.out.find(sLine) + 1), std::string::npos) << "once";
    EXPECT_FALSE(fs::exists(Path("db/main.dat")));
    EXPECT_EQ(Run("-f '" + Path("a.log") + "' -d '" + Path("db") + "'").out.find("folder of its own"),
              std::string::npos);
    EXPECT_NE(Run("-h").out.find("range is analysed into a folder of its own"), std::string::npos);
}

// Weekly and yearly sets probe the day files of every day of their period;
// the days without a file are no error.
TEST_F(KvsaRun, AbsentDayFilesOfAPeriodAreNoError) {
    WriteAged(Path("a.log"), GoodLog(60));
    RunResult r = Run("-g --weeklyreport --yearlyreport -f '" + Path("a.log") + "' -d '" + Path("db") + "' -o '" +
                      Path("out") + "'");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(fs::exists(Path("out")));
    EXPECT_EQ(r.out.find("failed in getting the size"), std::string::npos);
    EXPECT_EQ(kvsatest::ReadFile(Path("kvsa.log")).find("failed in getting the size"), std::string::npos);
}
