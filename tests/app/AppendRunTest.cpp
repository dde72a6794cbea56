// Repeat runs of the built kvsa on one data and report folder: a run over an
// unchanged log builds only the whole-range set again and leaves "main.dat"
// as it was, a run after a missing set, a rewritten day file or appended
// lines builds the sets concerned and the whole range, and the appended lines are counted as one run over the
// whole log counts them.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <utility>

#include "tests/analysis/AnalyzerFixture.h"
#include "tests/app/KvsaRunFixture.h"
#include "tests/testutil/TestUtil.h"

namespace fs = std::filesystem;

namespace {

const char* const kSuccess = "Succeeded in generating report. report location: ";

class KvsaAppendRun : public kvsatest::KvsaRun {
protected:
    // A generated log (kvsa-genlog beside kvsa) as its bytes.
    std::string GenLog(const std::string& sOptions, int nLines, int iSeed) {
        const std::string sLog = Path("gen.log");
        const std::string sCmd = std::string("'") + KVSA_RUNTIME_DIR + "/kvsa-genlog' " + sOptions + " " +
                                 std::to_string(nLines) + " '" + sLog + "' " + std::to_string(iSeed) +
                                 " >/dev/null 2>&1";
        EXPECT_EQ(std::system(sCmd.c_str()), 0) << sCmd;
        return kvsatest::ReadFile(sLog);
    }

    kvsatest::RunResult RunOn(const std::string& sLog, const std::string& sName) {
        return Run("-f '" + sLog + "' -d '" + Path(sName + ".db") + "' -o '" + Path(sName + ".out") +
                   "' --dailyreport --monthlyreport");
    }

    // sFirst as a first run on "inc", then sFirst + sMore appended to the
    // same log as a second; and sFirst + sMore as one run on "one". The
    // first part's log is set back in time, so that the second run never
    // meets it within the same second. Every run must end 0 (a fatal
    // failure otherwise: callers go on only without one).
    void RunInTwoAndInOne(const std::string& sFirst, const std::string& sMore) {
        const std::string sLog = Path("access.log");
        kvsatest::WriteFile(sLog, sFirst);
        fs::last_write_time(sLog, fs::last_write_time(sLog) - std::chrono::seconds(100));
        ASSERT_EQ(RunOn(sLog, "inc").status, 0);
        kvsatest::WriteFile(sLog, sFirst + sMore);
        ASSERT_EQ(RunOn(sLog, "inc").status, 0);
        kvsatest::WriteFile(Path("whole.log"), sFirst + sMore);
        ASSERT_EQ(RunOn(Path("whole.log"), "one").status, 0);
    }

    // Modification time of every file under a folder, by relative path.
    static std::map<std::string, fs::file_time_type> Stamps(const std::string& sFolder) {
        std::map<std::string, fs::file_time_type> m;
        for (auto& e : fs::recursive_directory_iterator(sFolder))
            if (e.is_regular_file()) m[fs::relative(e.path(), sFolder).string()] = e.last_write_time();
        return m;
    }

    // The stored state that does not name the log's path: the day files,
    // then "live.dat" and "ip.dat" when present.
    std::string Stored(const std::string& sName) const {
        const std::string sDb = Path(sName + ".db");
        std::string s = kvsatest::DumpDayFiles(sDb);
        for (const char* pcsz : {"live.dat", "ip.dat"}) {
            const std::string sFile = sDb + "/" + pcsz;
            s += std::string("== ") + pcsz + "\n";
            if (!fs::exists(sFile)) continue;
            const std::string sCmd = std::string("'") + KVSA_RUNTIME_DIR + "/kvsa-dumpday' '" + sFile + "' > '" +
                                     Path("dump.txt") + "' 2>&1";
            EXPECT_EQ(std::system(sCmd.c_str()), 0) << sCmd;
            s += kvsatest::ReadFile(Path("dump.txt"));
        }
        return s;
    }
};

// A report page without its generation time and chart-data stamps.
std::string PageText(const std::string& sPath) {
    static const std::regex kGenerated("Generated [^<]*"), kId("\\?id=[0-9]+");
    return std::regex_replace(std::regex_replace(kvsatest::ReadFile(sPath), kGenerated, "Generated"), kId, "?id=");
}

TEST_F(KvsaAppendRun, UnchangedLogRebuildsWholeRangeOnlyAndAppendedDayCountsLikeOneRun) {
    const std::string sFirst = GenLog("--days 3 --visitors 300", 4000, 1);
    const std::string sMore = GenLog("--start 2024-03-04 --days 1 --visitors 300", 600, 9);
    const std::string sLog = Path("access.log");
    kvsatest::WriteFile(sLog, sFirst);
    fs::last_write_time(sLog, fs::last_write_time(sLog) - std::chrono::seconds(100));
    kvsatest::RunResult r = RunOn(sLog, "inc");
    ASSERT_EQ(r.status, 0) << r.out;

    // Nothing new: the whole-range set alone is built again (so this run's
    // report options take effect); no period set is touched, nothing stored.
    const auto stamps = Stamps(Path("inc.out"));
    const std::string sMain = kvsatest::ReadFile(Path("inc.db/main.dat"));
    ASSERT_GT(stamps.size(), 20u);
    sleep(1);
    r = RunOn(sLog, "inc");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("No new log records"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(kSuccess + Path("inc.out") + "/"), std::string::npos) << r.out;
    EXPECT_NE(fs::last_write_time(Path("inc.out/General_Statistics.html")), stamps.at("General_Statistics.html"));
    for (const auto& [sFile, t] : Stamps(Path("inc.out"))) {
        if (sFile.find('/') != std::string::npos) {
            EXPECT_EQ(t, stamps.at(sFile)) << sFile;
        }
    }
    EXPECT_EQ(kvsatest::ReadFile(Path("inc.db/main.dat")), sMain);

    // Another project name (the page titles) with nothing new: every
    // whole-range page carries it, the period sets keep theirs.
    r = Run("-f '" + sLog + "' -d '" + Path("inc.db") + "' -o '" + Path("inc.out") +
            "' --dailyreport --monthlyreport -p RenamedSite");
    ASSERT_EQ(r.status, 0) << r.out;
    int nPages = 0;
    for (auto& e : fs::directory_iterator(Path("inc.out"))) {
        if (e.path().extension() != ".html") continue;
        ++nPages;
        EXPECT_NE(kvsatest::ReadFile(e.path().string()).find("<title>RenamedSite - "), std::string::npos)
            << e.path();
    }
    EXPECT_GT(nPages, 20);
    EXPECT_EQ(kvsatest::ReadFile(Path("inc.out/daily/20240303/index.html")).find("RenamedSite"), std::string::npos);
    r = RunOn(sLog, "inc");  // back to the default title for the steps below
    ASSERT_EQ(r.status, 0) << r.out;

    // The whole-range index page gone: that set alone is built again.
    fs::remove(Path("inc.out/index.html"));
    r = RunOn(sLog, "inc");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(fs::exists(Path("inc.out/index.html")));
    EXPECT_NE(fs::last_write_time(Path("inc.out/General_Statistics.html")), stamps.at("General_Statistics.html"));
    EXPECT_EQ(fs::last_write_time(Path("inc.out/daily/20240303/index.html")), stamps.at("daily/20240303/index.html"));

    // A stored day rewritten after its sets were (as when a later run
    // amends the day before it): its sets are built again, no other day's.
    sleep(1);
    fs::last_write_time(Path("inc.db/20240302.dat"), fs::file_time_type::clock::now());
    r = RunOn(sLog, "inc");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(fs::last_write_time(Path("inc.out/daily/20240302/index.html")), stamps.at("daily/20240302/index.html"));
    EXPECT_NE(fs::last_write_time(Path("inc.out/month/202403/index.html")), stamps.at("month/202403/index.html"));
    EXPECT_EQ(fs::last_write_time(Path("inc.out/daily/20240303/index.html")), stamps.at("daily/20240303/index.html"));
    const auto tDay = fs::last_write_time(Path("inc.out/daily/20240302/index.html"));
    r = RunOn(sLog, "inc");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(fs::last_write_time(Path("inc.out/daily/20240302/index.html")), tDay);

    // A new day appended: its set, the month and the whole range are built;
    // an earlier day that the new lines did not reach keeps its pages.
    kvsatest::WriteFile(sLog, sFirst + sMore);
    r = RunOn(sLog, "inc");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(fs::exists(Path("inc.out/daily/20240304/index.html")));
    EXPECT_NE(fs::last_write_time(Path("inc.out/month/202403/index.html")), stamps.at("month/202403/index.html"));
    EXPECT_EQ(fs::last_write_time(Path("inc.out/daily/20240301/index.html")), stamps.at("daily/20240301/index.html"));

    const std::string sWhole = Path("whole.log");
    kvsatest::WriteFile(sWhole, sFirst + sMore);
    r = RunOn(sWhole, "one");
    ASSERT_EQ(r.status, 0) << r.out;
    // The visits the first run left open end where one run ends them: those
    // idle at the new day's first line in the day before (its stored file
    // taken up again, keeping what it held), the others in the new day.
    EXPECT_EQ(Stored("inc"), Stored("one"));
    EXPECT_TRUE(kvsatest::ReportFolderText(Path("inc.out/daily/20240304")) ==
                kvsatest::ReportFolderText(Path("one.out/daily/20240304")))
        << "the new day's pages differ";
    for (const char* pcszPage : {"Exit_Pages.html", "Bounce_Pages.html", "Paths_Through.html", "Daily_Bounce_Rate.xml"})
        EXPECT_TRUE(PageText(Path("inc.out/daily/20240303/") + pcszPage) ==
                    PageText(Path("one.out/daily/20240303/") + pcszPage))
            << pcszPage << " differs";
}

// Visits a run leaves open on its last day, taken up by a run that starts
// the next day after they timed out: each ends in the day before, with its
// exit, bounce and visit depth, as in one run over the whole log.
TEST_F(KvsaAppendRun, VisitsLeftOpenEndInTheirOwnDayWhenTheNextRunStartsLater) {
    using kvsatest::Page;
    std::vector<kvsatest::LogHit> first, more;
    first.push_back(Page("10.0.0.1", CKTime(2024, 3, 1, 9, 0, 0), "/a.html"));
    // Open at the end of the first part: a three-page visit and a bounce.
    first.push_back(Page("10.0.0.2", CKTime(2024, 3, 1, 23, 40, 0), "/a.html"));
    first.push_back(Page("10.0.0.2", CKTime(2024, 3, 1, 23, 41, 0), "/b.html"));
    first.push_back(Page("10.0.0.2", CKTime(2024, 3, 1, 23, 42, 0), "/c.html"));
    first.push_back(Page("10.0.0.3", CKTime(2024, 3, 1, 23, 45, 0), "/b.html"));
    more.push_back(Page("10.0.0.4", CKTime(2024, 3, 2, 8, 0, 0), "/a.html"));
    more.push_back(Page("10.0.0.2", CKTime(2024, 3, 2, 8, 5, 0), "/c.html"));
    ASSERT_NO_FATAL_FAILURE(RunInTwoAndInOne(kvsatest::CombinedLog(first), kvsatest::CombinedLog(more)));
    const std::string sInc = Stored("inc");
    EXPECT_EQ(sInc, Stored("one"));
    EXPECT_NE(sInc.find("day=20240301\n"), std::string::npos);
    EXPECT_NE(sInc.find("bounces=2\n"), std::string::npos) << sInc;  // 10.0.0.1 and 10.0.0.3 on March 1
    EXPECT_TRUE(kvsatest::ReportFolderText(Path("inc.out/daily/20240302")) ==
                kvsatest::ReportFolderText(Path("one.out/daily/20240302")))
        << "the new day's pages differ";
    for (const char* pcszPage : {"Exit_Pages.html", "Bounce_Pages.html", "Paths_Through.html", "Depth_of_Visits.xml"})
        EXPECT_TRUE(PageText(Path("inc.out/daily/20240301/") + pcszPage) ==
                    PageText(Path("one.out/daily/20240301/") + pcszPage))
            << pcszPage << " differs";
}

// What a run over appended lines should leave: the day files and pages of
// one run over the whole log.
TEST_F(KvsaAppendRun, AppendedLinesEqualOneRunOverTheWholeLog) {
    const std::string sFirst = GenLog("--days 3 --visitors 300", 4000, 1);
    // Later lines of the last day (visits of the first part go on), then a
    // day of its own.
    std::vector<kvsatest::LogHit> late(40);
    for (int i = 0; i < 40; ++i) {
        late[i].time = CKTime(2024, 3, 3, 23, 58, i);
        late[i].host = "10.9.0." + std::to_string(i % 5 + 1);
        late[i].path = "/late" + std::to_string(i % 4) + ".html";
    }
    const std::string sMore =
        kvsatest::CombinedLog(late) + GenLog("--start 2024-03-04 --days 1 --visitors 300", 600, 9);
    ASSERT_NO_FATAL_FAILURE(RunInTwoAndInOne(sFirst, sMore));
    EXPECT_EQ(Stored("inc"), Stored("one"));
    EXPECT_TRUE(kvsatest::ReportFolderText(Path("inc.out")) == kvsatest::ReportFolderText(Path("one.out")))
        << "the report pages differ";
}

}  // namespace

namespace {

// The day figures of a data folder's day files that a resumed run must
// share with one run over the same lines, one "<day file> <name>=<value>"
// line each.
// The exits are left out: the earlier build put the exit of a visit carried
// past midnight where the log happened to end, this one in the day of the
// visit's last page, and the days that build stored keep its figure.
std::string DayTotals(const std::string& sDb) {
    static const std::regex kTotal(
        "(== [0-9]+\\.dat|(day|first|last|hits|visits|pageviews|bytes_sent|bounces|entries|unique_visitors|"
        "spider_hits)=.*)");
    std::string sTotals;
    const std::string sDump = kvsatest::DumpDayFiles(sDb, KVSA_RUNTIME_DIR, false);
    size_t i = 0;
    while (i < sDump.size()) {
        size_t j = sDump.find('\n', i);
        if (j == std::string::npos) j = sDump.size();
        const std::string sLine = sDump.substr(i, j - i);
        if (std::regex_match(sLine, kTotal)) sTotals += sLine + "\n";
        i = j + 1;
    }
    return sTotals;
}

}  // namespace

// A data folder written by an earlier build (tests/data/resume_fixture, see
// its README: three days, visits open in "live.dat") is taken up by this
// build: the appended lines are read on from the stored position (the log
// now lives under another path and is found by its head), the open visits go
// on, and every day, old and new, has the totals of one run over all lines.
TEST_F(KvsaAppendRun, DataFolderOfAnEarlierBuildLoadsAndGoesOn) {
    const std::string sFixture = std::string(KVSA_TEST_DATA_DIR) + "/resume_fixture";
    const std::string sFirst = kvsatest::ReadFile(sFixture + "/first.log");
    const std::string sMore = kvsatest::ReadFile(sFixture + "/more.log");
    ASSERT_FALSE(sFirst.empty());
    ASSERT_FALSE(sMore.empty());
    fs::copy(sFixture + "/db", Path("inc.db"), fs::copy_options::recursive);
    ASSERT_TRUE(fs::exists(Path("inc.db/live.dat")));
    const std::string sLog = Path("access.log");
    kvsatest::WriteFile(sLog, sFirst + sMore);
    kvsatest::RunResult r = RunOn(sLog, "inc");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(kSuccess + Path("inc.out") + "/"), std::string::npos) << r.out;

    kvsatest::WriteFile(Path("whole.log"), sFirst + sMore);
    r = RunOn(Path("whole.log"), "one");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string sTotals = DayTotals(Path("inc.db"));
    EXPECT_NE(sTotals.find("== 20240301.dat"), std::string::npos) << sTotals;
    EXPECT_NE(sTotals.find("== 20240304.dat"), std::string::npos) << sTotals;
    EXPECT_EQ(sTotals, DayTotals(Path("one.db")));
    // The whole range sums every stored day, the earlier build's among them.
    // The earlier build counted stolen objects without a site address and its
    // days keep those counts, so their "Normal" series (what is neither spider
    // nor stolen) is left out of the compare.
    const auto WithoutNormal = [](std::string s) {
        const size_t b = s.find("<row>\n<string>Normal</string>");
        if (b != std::string::npos) s.erase(b, s.find("</row>\n", b) + 7 - b);
        return s;
    };
    for (const char* pcszPage : {"Daily_Hits.xml", "Daily_Visits.xml", "Daily_PageViews.xml", "Daily_Bandwidth.xml"})
        EXPECT_EQ(WithoutNormal(PageText(Path("inc.out/") + pcszPage)),
                  WithoutNormal(PageText(Path("one.out/") + pcszPage)))
            << pcszPage;

    // A second resume with nothing new keeps the figures.
    r = RunOn(sLog, "inc");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(DayTotals(Path("inc.db")), sTotals);
}

namespace {

// The hits of every day file of a data folder, added up.
long long StoredHits(const std::string& sDb) {
    static const std::regex kHits("\nhits=([0-9]+)\n");
    const std::string sDump = kvsatest::DumpDayFiles(sDb, KVSA_RUNTIME_DIR, false);
    long long n = 0;
    for (std::sregex_iterator it(sDump.begin(), sDump.end(), kHits), end; it != end; ++it) n += std::stoll((*it)[1]);
    return n;
}

// Lines of one visitor a minute apart from nFirst minutes after 1 March
// 2024 08:00 on, each a page of its own; the host tells the piece.
std::string RotationLines(const char* pcszHost, int nFirst, int nLines) {
    std::vector<kvsatest::LogHit> hits;
    for (int i = nFirst; i < nFirst + nLines; ++i)
        hits.push_back(kvsatest::Page(pcszHost, CKTime(2024, 3, 1, 8, 0, 0) + i * 60,
                                      ("/p" + std::to_string(1000 + i) + ".html").c_str()));
    return kvsatest::CombinedLog(hits);
}

}  // namespace

// The usual rotations of a log read as "access_log*" by the built kvsa, a run
// after each: the steps of a rotation at seconds of their own, and all
// within the second of the last run's read (modification times set so):
// every line is counted once.
TEST_F(KvsaAppendRun, RotatedLogsCountEveryLineOnce) {
    using Files = std::function<void(const std::string& sDir, long lTime)>;
    auto write = [](const std::string& sPath, const std::string& sData, long lTime) {
        kvsatest::WriteFile(sPath, sData);
        fs::last_write_time(sPath, fs::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(lTime)));
    };
    auto append = [write](const std::string& sPath, const std::string& sData, long lTime) {
        write(sPath, kvsatest::ReadFile(sPath) + sData, lTime);
    };
    auto writeGz = [](const std::string& sPath, const std::string& sData, long lTime) {
        gzFile gz = gzopen(sPath.c_str(), "wb6");
        ASSERT_NE(gz, nullptr);
        ASSERT_EQ(gzwrite(gz, sData.data(), static_cast<unsigned>(sData.size())), static_cast<int>(sData.size()));
        ASSERT_EQ(gzclose(gz), Z_OK);
        fs::last_write_time(sPath, fs::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(lTime)));
    };
    struct Case {
        const char* name;
        std::vector<Files> steps;  // each followed by a run
        long long nLines;
    };
    const Case cases[] = {
        {"rename and new file",
         {[&](const std::string& d, long t) {
              append(d + "/access_log", RotationLines("10.0.0.2", 30, 30), t);
              fs::rename(d + "/access_log", d + "/access_log.1");
              write(d + "/access_log", RotationLines("10.0.0.3", 60, 30), t);
          },
          [&](const std::string& d, long t) {
              fs::rename(d + "/access_log.1", d + "/access_log.2");
              fs::rename(d + "/access_log", d + "/access_log.1");
              write(d + "/access_log", RotationLines("10.0.0.4", 90, 30), t);
          }},
         120},
        {"copytruncate",
         {[&](const std::string& d, long t) {
             append(d + "/access_log", RotationLines("10.0.0.2", 30, 30), t);
             write(d + "/access_log.1", kvsatest::ReadFile(d + "/access_log"), t);
             write(d + "/access_log", RotationLines("10.0.0.3", 60, 30), t);
         }},
         90},
        {"renamed, a new file of the stored size",
         {[&](const std::string& d, long t) {
             fs::rename(d + "/access_log", d + "/access_log.1");
             write(d + "/access_log", RotationLines("10.0.0.3", 60, 30), t);
         }},
         60},
        {"the rotated file compressed at the next rotation",
         {[&](const std::string& d, long t) {
              append(d + "/access_log", RotationLines("10.0.0.2", 30, 30), t);
              fs::rename(d + "/access_log", d + "/access_log.1");
              write(d + "/access_log", RotationLines("10.0.0.3", 60, 30), t);
          },
          [&](const std::string& d, long t) {
              writeGz(d + "/access_log.2.gz", kvsatest::ReadFile(d + "/access_log.1"), t);
              fs::remove(d + "/access_log.1");
              append(d + "/access_log", RotationLines("10.0.0.3", 90, 10), t);
              fs::rename(d + "/access_log", d + "/access_log.1");
              write(d + "/access_log", RotationLines("10.0.0.4", 100, 30), t);
          }},
         130},
    };
    int iCase = 0;
    for (bool bOneSecond : {false, true}) {
        for (const Case& c : cases) {
            const std::string sName = std::string(c.name) + (bOneSecond ? ", within one second" : "");
            const std::string sDir = Path("logs" + std::to_string(iCase));
            const std::string sDb = "rot" + std::to_string(iCase++);
            fs::create_directories(sDir);
            long lTime = 1700000000;
            write(sDir + "/access_log", RotationLines("10.0.0.1", 0, 30), lTime);
            ASSERT_EQ(RunOn(sDir + "/access_log*", sDb).status, 0) << sName;
            for (const Files& step : c.steps) {
                step(sDir, bOneSecond ? lTime : (lTime += 100));
                kvsatest::RunResult r = RunOn(sDir + "/access_log*", sDb);
                ASSERT_EQ(r.status, 0) << sName << "\n" << r.out;
            }
            EXPECT_EQ(StoredHits(Path(sDb + ".db")), c.nLines) << sName;
            // Nothing new: nothing more.
            ASSERT_EQ(RunOn(sDir + "/access_log*", sDb).status, 0) << sName;
            EXPECT_EQ(StoredHits(Path(sDb + ".db")), c.nLines) << sName << ", run again";
        }
    }
}

// A URL longer than a stored key counts as its stored form, in the day a run
// fills as in the day read back: one run and two runs (the second a visit
// later) give the same day file and pages.
TEST_F(KvsaAppendRun, LongKeysCountAlikeInOneRunAndInTwo) {
    const std::string sLong = "/q?" + std::string(5000, 'a');
    std::vector<kvsatest::LogHit> first, more;
    first.push_back(kvsatest::Page("10.0.0.1", CKTime(2024, 3, 1, 10, 0, 0), sLong.c_str()));
    first.push_back(kvsatest::Page("10.0.0.1", CKTime(2024, 3, 1, 10, 1, 0), "/x.html"));
    more.push_back(kvsatest::Page("10.0.0.2", CKTime(2024, 3, 1, 12, 0, 0), sLong.c_str()));
    ASSERT_NO_FATAL_FAILURE(RunInTwoAndInOne(kvsatest::CombinedLog(first), kvsatest::CombinedLog(more)));
    const std::string sOne = Stored("one");
    EXPECT_NE(sOne.find("\nfile_entries=2\n"), std::string::npos) << sOne;
    EXPECT_EQ(Stored("inc"), sOne);
    for (const char* pcszPage : {"URLs.html", "Pages.html", "Entry_Pages.html"})
        EXPECT_TRUE(PageText(Path("inc.out/") + pcszPage) == PageText(Path("one.out/") + pcszPage)) << pcszPage;
    const std::string sUrls = PageText(Path("one.out/URLs.html"));
    EXPECT_NE(sUrls.find(std::string(100, 'a')), std::string::npos);
}

// A day reopened for the visits the run before left open reads its stored
// day back beside the next day's records when memory is plentiful, and before
// them when the memory guard could come near (a memory figure of 1,000 bytes,
// a record floor the guard never reaches): both ways store the same bytes,
// whether the visits go on past midnight (the day is held until they are
// decided) or were idle by then (the day closes as the next one starts).
TEST_F(KvsaAppendRun, ReopenedDayStoresTheSameBytesWhereverItsStoredDayIsRead) {
    const std::string sFirst = GenLog("--days 3 --visitors 300", 4000, 1);
    const std::string sMore = GenLog("--start 2024-03-04 --days 1 --visitors 300", 600, 9);
    // The same lines without the last day's after 23:00.
    std::string sEarly;
    for (size_t i = 0; i < sFirst.size();) {
        const size_t j = std::min(sFirst.find('\n', i), sFirst.size() - 1) + 1;
        const std::string sLine = sFirst.substr(i, j - i);
        if (sLine.find("03/Mar/2024:23:") == std::string::npos) sEarly += sLine;
        i = j;
    }
    ASSERT_LT(sEarly.size(), sFirst.size());
    for (const auto& [sCase, sPart] : {std::pair{"late", sFirst}, std::pair{"early", sEarly}}) {
        SCOPED_TRACE(sCase);
        const std::map<std::string, std::string> envs = {{"beside", ""},
                                                         {"before", "KVSA_TEST_MEMORY_GUARD=1000000000:1000"}};
        for (const auto& [sWay, sEnv] : envs) {
            const std::string sName = std::string(sCase) + "-" + sWay;
            const std::string sLog = Path(sName + ".log");
            kvsatest::WriteFile(sLog, sPart);
            fs::last_write_time(sLog, fs::last_write_time(sLog) - std::chrono::seconds(100));
            const std::string sArgs =
                "-f '" + sLog + "' -d '" + Path(sName + ".db") + "' -o '" + Path(sName + ".out") + "'";
            kvsatest::RunResult r = Run(sArgs, sEnv);
            ASSERT_EQ(r.status, 0) << r.out;
            ASSERT_TRUE(fs::exists(Path(sName + ".db/live.dat"))) << "no visit left open";
            kvsatest::WriteFile(sLog, sPart + sMore);
            r = Run(sArgs, sEnv);
            ASSERT_EQ(r.status, 0) << r.out;
        }
        // main.dat names the log and the report folder; sums.dat holds its hash.
        const std::string sBeside = Path(std::string(sCase) + "-beside.db/");
        const std::string sBefore = Path(std::string(sCase) + "-before.db/");
        size_t nCompared = 0;
        for (auto& e : fs::directory_iterator(sBefore)) {
            const std::string sFile = e.path().filename().string();
            if (sFile == "main.dat" || sFile == "sums.dat") continue;
            EXPECT_TRUE(kvsatest::ReadFile(sBefore + sFile) == kvsatest::ReadFile(sBeside + sFile)) << sFile;
            ++nCompared;
        }
        EXPECT_GE(nCompared, 5u);  // four day files and the open day's state at least
        for (auto& e : fs::directory_iterator(sBeside))
            EXPECT_TRUE(fs::exists(sBefore + e.path().filename().string())) << e.path();
    }
}
