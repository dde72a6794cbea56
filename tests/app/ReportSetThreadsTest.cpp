// Report sets written side by side (KVSA_TEST_REPORT_SET_THREADS) against
// the one-thread run of the same log: every report file, the console output
// (progress and log lines, in their order), the exit status, and the same
// results when a set cannot be written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "tests/app/KvsaRunFixture.h"
#include "tests/testutil/TestUtil.h"

namespace fs = std::filesystem;

namespace {

class ReportSetThreads : public kvsatest::KvsaRun {
protected:
    void SetUp() override {
        kvsatest::KvsaRun::SetUp();
        // Nine days over two months, two weeks and one year.
        const std::string sCmd = std::string("'") + KVSA_RUNTIME_DIR + "/kvsa-genlog' --start 2024-02-25 --days 9 " +
                                 "--visitors 100 --mix realistic 1500 '" + Path("access.log") + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(sCmd.c_str()), 0) << sCmd;
    }

    struct SOutcome {
        int status = -1;
        std::string console;  // durations masked
        std::string files;  // every report file, as KvsaRun's helper reads them
    };

    // One run into run/db and run/out with n worker threads, after prepare
    // has laid out what it wants in run/; the folder is then moved to tag.
    SOutcome RunWith(int n, const std::string& sTag, void (*prepare)(const std::string&) = nullptr,
                     const std::string& sSets = "--dailyreport --weeklyreport --monthlyreport --yearlyreport") {
        fs::remove_all(Path("run"));
        fs::create_directories(Path("run"));
        if (prepare) prepare(Path("run"));
        const std::string args = "-f '" + Path("access.log") + "' -d '" + Path("run/db") + "' -o '" +
                                 Path("run/out") + "' " + sSets;
        // Drawn as on a terminal, so that the progress lines are compared too.
        kvsatest::RunResult r =
            Run(args, "KVSA_TEST_TERMINAL=1 KVSA_TEST_REPORT_SET_THREADS=" + std::to_string(n));
        SOutcome o;
        o.status = r.status;
        static const std::regex kTaken("time taken: [^\\r\\n]*");
        o.console = std::regex_replace(r.out, kTaken, "time taken: T");
        o.files = kvsatest::ReportFolderText(Path("run/out"));
        fs::remove_all(Path(sTag));
        fs::rename(Path("run"), Path(sTag));
        return o;
    }
};

// Every period set (written on the workers, the whole range on the run's
// thread with its pages side by side), then the whole range alone.
TEST_F(ReportSetThreads, SideBySideWritesTheSameFilesAndLinesAsOneThread) {
    for (const std::string sSets : {"--dailyreport --weeklyreport --monthlyreport --yearlyreport", ""}) {
        SCOPED_TRACE(sSets);
        const SOutcome one = RunWith(0, "one", nullptr, sSets);
        ASSERT_EQ(one.status, 0) << one.console;
        EXPECT_TRUE(fs::exists(Path("one/out/index.html")));
        // 9 days, 2 weeks, 2 months, 1 year and the whole range.
        if (!sSets.empty()) {
            for (const char* pcsz :
                 {"daily/20240225", "daily/20240304", "week/202409", "month/202402", "month/202403", "year/2024"})
                EXPECT_TRUE(fs::exists(Path(std::string("one/out/") + pcsz + "/index.html"))) << pcsz;
        }
        const SOutcome many = RunWith(4, "many", nullptr, sSets);
        EXPECT_EQ(many.status, 0);
        EXPECT_EQ(many.console, one.console);
        EXPECT_TRUE(many.files == one.files) << "report files differ";
        EXPECT_EQ(kvsatest::DumpDayFiles(Path("many/db")), kvsatest::DumpDayFiles(Path("one/db")));
    }
}

// A set one of whose chart files cannot be written fails alone: the others
// are written, the run exits 1, both ways alike; also the whole range,
// whose pages are written side by side.
TEST_F(ReportSetThreads, SetThatCannotBeWrittenFailsAloneAsWithOneThread) {
    auto blockIndex = [](const std::string& sRun) {
        fs::create_directories(sRun + "/out/daily/20240302/Bandwidth_By_Hour_Of_Day.xml");
        fs::create_directories(sRun + "/out/Bandwidth_By_Hour_Of_Day.xml");
    };
    const SOutcome one = RunWith(0, "one", blockIndex, "--dailyreport --monthlyreport");
    const SOutcome many = RunWith(4, "many", blockIndex, "--dailyreport --monthlyreport");
    EXPECT_EQ(one.status, 1);
    EXPECT_EQ(many.status, one.status);
    EXPECT_NE(one.console.find("failed in generating report set Daily"), std::string::npos) << one.console;
    EXPECT_NE(one.console.find("failed in generating report set Whole range"), std::string::npos) << one.console;
    EXPECT_EQ(many.console, one.console);
    EXPECT_TRUE(many.files == one.files) << "report files differ";
    EXPECT_TRUE(fs::exists(Path("many/out/daily/20240301/index.html")));
}

// A page file of the whole range that cannot be made ends the walk of its
// set there: the pages after it are not written (those written beside it
// meanwhile are removed), the set fails, and the lines are those of one
// thread.
TEST_F(ReportSetThreads, PageThatCannotBeMadeEndsItsSetAsWithOneThread) {
    auto blockPage = [](const std::string& sRun) { fs::create_directories(sRun + "/out/URLs.html"); };
    const SOutcome one = RunWith(0, "one", blockPage, "");
    const SOutcome many = RunWith(4, "many", blockPage, "");
    EXPECT_EQ(one.status, 1);
    EXPECT_NE(one.console.find("failed in creating " + Path("run/out/URLs.html")), std::string::npos) << one.console;
    EXPECT_NE(one.console.find("failed in generating report set Whole range"), std::string::npos) << one.console;
    for (const char* pcszRun : {"one", "many"}) {
        EXPECT_TRUE(fs::exists(Path(std::string(pcszRun) + "/out/Daily.html"))) << pcszRun;
        EXPECT_FALSE(fs::exists(Path(std::string(pcszRun) + "/out/Top_Errors.html"))) << pcszRun;
        EXPECT_FALSE(fs::exists(Path(std::string(pcszRun) + "/out/index.html"))) << pcszRun;
    }
    EXPECT_EQ(many.status, one.status);
    EXPECT_EQ(many.console, one.console);
    EXPECT_TRUE(many.files == one.files) << "report files differ";
}

// A set folder that cannot be made ends the run (exit 1) after the sets
// before it, with the same lines and files both ways (what the workers wrote
// of later sets meanwhile is removed).
TEST_F(ReportSetThreads, FolderThatCannotBeMadeEndsTheRunAsWithOneThread) {
    auto blockFolder = [](const std::string& sRun) {
        fs::create_directories(sRun + "/out/daily");
        std::ofstream(sRun + "/out/daily/20240227") << "not a folder";
    };
    const SOutcome one = RunWith(0, "one", blockFolder, "--dailyreport --monthlyreport");
    const SOutcome many = RunWith(4, "many", blockFolder, "--dailyreport --monthlyreport");
    EXPECT_EQ(one.status, 1);
    EXPECT_EQ(many.status, one.status);
    EXPECT_NE(one.console.find("failed in creating directory"), std::string::npos) << one.console;
    EXPECT_EQ(many.console, one.console);
    EXPECT_TRUE(many.files == one.files) << "report files differ";
}

}  // namespace

namespace {

// The sums read their day files ahead on a thread of their own with worker
// threads on: a damaged day file in the middle of the periods and a day
// without a file give the same skip line, files and pages as one thread.
TEST_F(ReportSetThreads, SumsReadAheadSkipDamagedAndMissingDaysAsOneThread) {
    const SOutcome first = RunWith(0, "first", nullptr, "--dailyreport --monthlyreport");
    ASSERT_EQ(first.status, 0) << first.console;
    // The stored days are kept, the pages are gone: every set is summed again.
    auto keepDays = [](const std::string& sRun) {
        const std::string sFirst = fs::path(sRun).parent_path().string() + "/first";
        fs::copy(sFirst + "/db", sRun + "/db", fs::copy_options::recursive);
        fs::resize_file(sRun + "/db/20240228.dat", fs::file_size(sRun + "/db/20240228.dat") / 2);
        fs::remove(sRun + "/db/20240302.dat");
    };
    const SOutcome one = RunWith(0, "one", keepDays, "--dailyreport --monthlyreport");
    const SOutcome many = RunWith(4, "many", keepDays, "--dailyreport --monthlyreport");
    EXPECT_NE(one.console.find("skipped damaged day file"), std::string::npos) << one.console;
    EXPECT_TRUE(fs::exists(Path("one/out/month/202402/index.html")));
    EXPECT_EQ(many.status, one.status);
    EXPECT_EQ(many.console, one.console);
    EXPECT_TRUE(many.files == one.files) << "report files differ";
}

}  // namespace
