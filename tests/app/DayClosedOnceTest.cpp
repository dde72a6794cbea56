// A day is trimmed and written once, when it is closed: the built kvsa over
// a generated log cut at several points, in one run and in pieces on one
// data folder, stores the days before the cut as one run over the whole log
// does. A day whose visits are still open at midnight is closed once those
// visits have ended; what the log holds after that does not change it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/KvsaRunFixture.h"
#include "tests/testutil/TestUtil.h"

namespace {

class DayClosedOnce : public kvsatest::KvsaRun {
protected:
    void SetUp() override {
        kvsatest::KvsaRun::SetUp();
        // Three days of a busy site: at every midnight many visits are open.
        const std::string sLog = Path("gen.log");
        const std::string sCmd = std::string("'") + KVSA_RUNTIME_DIR +
                                 "/kvsa-genlog' --days 3 --mix realistic --visitors 2000 20000 '" + sLog +
                                 "' 7 >/dev/null 2>&1";
        ASSERT_EQ(std::system(sCmd.c_str()), 0) << sCmd;
        std::istringstream in(kvsatest::ReadFile(sLog));
        for (std::string s; std::getline(in, s);) m_vecLine.push_back(s + "\n");
        ASSERT_GT(m_vecLine.size(), 19000u);
    }

    // Lines [0, n) of the log.
    std::string Head(size_t n) const {
        std::string s;
        for (size_t i = 0; i < n && i < m_vecLine.size(); ++i) s += m_vecLine[i];
        return s;
    }

    // The number of lines before the first one at or after the day and time
    // given ("03/Mar/2024:00:40"; the log is in time order, in one month).
    size_t LinesBefore(const std::string& sStamp) const {
        for (size_t i = 0; i < m_vecLine.size(); ++i) {
            const size_t b = m_vecLine[i].find('[');
            if (b != std::string::npos && m_vecLine[i].compare(b + 1, sStamp.size(), sStamp) >= 0) return i;
        }
        return m_vecLine.size();
    }

    kvsatest::RunResult RunOn(const std::string& sLog, const std::string& sName) {
        return Run("-f '" + sLog + "' -d '" + Path(sName + ".db") + "' -o '" + Path(sName + ".out") +
                   "' --dailyreport");
    }

    // One run over the first n lines into a folder of its own.
    std::string OneRun(size_t n, const std::string& sName) {
        kvsatest::WriteFile(Path(sName + ".log"), Head(n));
        const kvsatest::RunResult r = RunOn(Path(sName + ".log"), sName);
        EXPECT_EQ(r.status, 0) << r.out;
        return sName;
    }

    // The dump of one day file.
    std::string DumpOf(const std::string& sName, const std::string& sDay) {
        const std::string s = kvsatest::DumpDayFiles(Path(sName + ".db"));
        const size_t b = s.find("== " + sDay + ".dat\n");
        if (b == std::string::npos) return std::string();
        const size_t e = s.find("\n== ", b + 1);
        return s.substr(b, e == std::string::npos ? std::string::npos : e - b);
    }

    std::vector<std::string> m_vecLine;
};

// In one run, the day before the last is stored alike wherever the log ends
// once the visits open at its midnight have ended: two hours into the next
// day (a visit that goes on with images on the page it came with lasts
// past 01:00 here), in its middle, at its end. Its daily pages are the
// same too.
TEST_F(DayClosedOnce, OneRunStoresTheDayBeforeAlikeWhereverTheLogEnds) {
    const std::vector<size_t> cuts = {LinesBefore("03/Mar/2024:02:00"), LinesBefore("03/Mar/2024:12:00"),
                                      m_vecLine.size()};
    ASSERT_LT(cuts[0], cuts[1]);
    std::string sRefDump, sRefPages;
    for (size_t i = 0; i < cuts.size(); ++i) {
        const std::string sName = OneRun(cuts[i], "cut" + std::to_string(i));
        const std::string sDump = DumpOf(sName, "20240302");
        const std::string sPages = kvsatest::ReportFolderText(Path(sName + ".out/daily/20240302"));
        ASSERT_NE(sDump.find("hits="), std::string::npos) << sDump;
        if (i == 0) {
            sRefDump = sDump;
            sRefPages = sPages;
            continue;
        }
        EXPECT_EQ(sDump, sRefDump) << "cut after line " << cuts[i];
        EXPECT_TRUE(sPages == sRefPages) << "cut after line " << cuts[i] << ": the daily pages differ";
    }
}

// The figures of a day's dump that do not depend on which rows its tables
// keep.
std::string Totals(const std::string& sDump) {
    static const std::regex kTotal("^(hits|visits|pageviews|bytes_sent|entries|bounces|unique_visitors|stay_seconds)=");
    std::istringstream in(sDump);
    std::string out;
    for (std::string s; std::getline(in, s);)
        if (std::regex_search(s, kTotal)) out += s + "\n";
    return out;
}

// The same log in two or three runs on one folder equals one run over the
// whole log. Cut just before midnight, every day file and the open-day
// state are the same. Cut inside a day, the days before it are the same,
// and the day cut has the same totals (the visits open at the cut carry
// fewer of their fields into the next run than one run keeps, which moves
// a few rows of its tables).
TEST_F(DayClosedOnce, RunsInPiecesStoreTheDaysOfOneRun) {
    OneRun(m_vecLine.size(), "one");
    const std::string sRef = kvsatest::DumpDayFiles(Path("one.db"));
    const size_t nBeforeMidnight = LinesBefore("03/Mar/2024:00:00") - 1;
    const size_t nInDay2 = LinesBefore("02/Mar/2024:14:00");
    const size_t nInDay3 = LinesBefore("03/Mar/2024:12:00");
    struct Case {
        std::vector<size_t> cuts;
        const char* pcszCutDay;  // null: every file the same
    };
    const std::vector<Case> cases = {
        {{nBeforeMidnight}, nullptr},
        {{nInDay2, nBeforeMidnight}, "20240302"},
        {{nInDay3}, "20240303"},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        const std::string sName = "pieces" + std::to_string(c);
        const std::string sLog = Path(sName + ".log");
        for (const size_t n : cases[c].cuts) {
            kvsatest::WriteFile(sLog, Head(n));
            ASSERT_EQ(RunOn(sLog, sName).status, 0);
        }
        kvsatest::WriteFile(sLog, Head(m_vecLine.size()));
        ASSERT_EQ(RunOn(sLog, sName).status, 0);
        if (!cases[c].pcszCutDay) {
            EXPECT_EQ(kvsatest::DumpDayFiles(Path(sName + ".db")), sRef) << "case " << c;
            continue;
        }
        for (const char* pcszDay : {"20240301", "20240302", "20240303"}) {
            const std::string sGot = DumpOf(sName, pcszDay), sWant = DumpOf("one", pcszDay);
            ASSERT_NE(sWant.find("hits="), std::string::npos) << pcszDay;
            const int iCmp = std::string(pcszDay).compare(cases[c].pcszCutDay);
            if (iCmp < 0) {
                EXPECT_EQ(sGot, sWant) << "case " << c << ", day " << pcszDay;
            } else if (iCmp == 0) {
                EXPECT_EQ(Totals(sGot), Totals(sWant)) << "case " << c << ", day " << pcszDay;
            }
        }
    }
}

}  // namespace

namespace {

namespace fs = std::filesystem;

// A log fed in pieces, one run after each, against one run over all of
// it: every day file and every page of the whole-range, daily and monthly
// sets the same.
class LogInPieces : public kvsatest::KvsaRun {
protected:
    kvsatest::RunResult RunOn(const std::string& sSource, const std::string& sName, const std::string& sSets) {
        return Run("--logfile='" + sSource + "' -d '" + Path(sName + ".db") + "' -o '" + Path(sName + ".out") + "' " +
                   sSets);
    }

    // Writes a log file with a modification time iAge seconds back, so that
    // each piece of a log has a time of its own.
    static void WriteAged(const std::string& sPath, const std::string& sText, int iAge) {
        kvsatest::WriteFile(sPath, sText);
        fs::last_write_time(sPath, fs::last_write_time(sPath) - std::chrono::seconds(iAge));
    }

    // One run over sWhole into fresh "one" folders; into fresh "pieces"
    // folders a run over sFirst (its result in *pFirst when given), then one
    // over sWhole, the file grown.
    void RunFirstThenWhole(const std::string& sLog, const std::string& sFirst, const std::string& sWhole,
                           const std::string& sOpts, kvsatest::RunResult* pFirst = nullptr) {
        for (const char* pcszName : {"one", "pieces"}) {
            fs::remove_all(Path(std::string(pcszName) + ".db"));
            fs::remove_all(Path(std::string(pcszName) + ".out"));
        }
        WriteAged(sLog, sWhole, 200);
        ASSERT_EQ(RunOn(sLog, "one", sOpts).status, 0);
        WriteAged(sLog, sFirst, 200);
        const kvsatest::RunResult r = RunOn(sLog, "pieces", sOpts);
        ASSERT_EQ(r.status, 0) << r.out;
        if (pFirst) *pFirst = r;
        WriteAged(sLog, sWhole, 100);
        ASSERT_EQ(RunOn(sLog, "pieces", sOpts).status, 0);
    }

    void ExpectSameAsOneRun(const std::string& sName) {
        EXPECT_EQ(kvsatest::DumpDayFiles(Path(sName + ".db")), kvsatest::DumpDayFiles(Path("one.db")));
        EXPECT_TRUE(kvsatest::ReportFolderText(Path(sName + ".out")) == kvsatest::ReportFolderText(Path("one.out")))
            << "the report pages differ";
    }
};

TEST_F(LogInPieces, ApacheLogCutAnywhereEqualsOneRun) {
    const std::string sShared = kvsatest::SharedTestDataDir();
    const std::string sReal = sShared + "/apache-combined-semicomplete-2015/apache_logs";
    if (sShared.empty() || !fs::exists(sReal)) GTEST_SKIP() << "real log set absent: " << sReal;
    std::vector<std::string> lines;
    {
        std::istringstream in(kvsatest::ReadFile(sReal));
        for (std::string s; std::getline(in, s);) lines.push_back(s + "\n");
    }
    auto head = [&](size_t n) {
        std::string s;
        for (size_t i = 0; i < n && i < lines.size(); ++i) s += lines[i];
        return s;
    };
    const std::string sSets = "--dailyreport --monthlyreport";
    kvsatest::WriteFile(Path("whole.log"), head(lines.size()));
    ASSERT_EQ(RunOn(Path("whole.log"), "one", sSets).status, 0);
    const std::string sLog = Path("access.log");
    int iAge = 1000;
    for (const size_t n : {1500u, 3333u, 5000u, 6666u, 8200u, 10000u}) {
        WriteAged(sLog, head(n), iAge);
        iAge -= 100;
        ASSERT_EQ(RunOn(sLog, "pieces", sSets).status, 0);
    }
    ExpectSameAsOneRun("pieces");
}

// An IIS file whose data so far ends in a header block (the server
// restarted and wrote its "#Fields:" line, no record yet) is taken up again
// after its last record, with the day's records and without (a CPU limit
// reads the log on the run's thread): the grown file adds its new records
// once. Before, a run on the run's thread stored the position where the
// file's buffer began, and the next run counted the file's records again.
TEST_F(LogInPieces, IisFileEndingInAHeaderBlockGoesOnAfterItsLastRecord) {
    const std::string sHeader =
        "#Software: Microsoft Internet Information Services 7.0\r\n#Version: 1.0\r\n"
        "#Fields: date time s-ip cs-method cs-uri-stem cs-uri-query s-port cs-username c-ip cs(User-Agent) "
        "sc-status sc-substatus sc-win32-status sc-bytes cs-bytes time-taken\r\n";
    auto record = [](const char* pcszTime, const char* pcszPage, const char* pcszClient) {
        return std::string("2010-07-21 ") + pcszTime + " 10.0.0.1 GET " + pcszPage + " - 80 - " + pcszClient +
               " Mozilla/5.0 200 0 0 1000 300 15\r\n";
    };
    const std::string sFirst = sHeader + record("06:12:26", "/a.htm", "1.1.1.1") +
                               record("16:18:01", "/b.htm", "2.2.2.2") + record("16:18:03", "/c.htm", "2.2.2.2") +
                               sHeader;
    const std::string sWhole = sFirst + record("17:24:31", "/d.htm", "3.3.3.3") +
                               record("17:24:32", "/e.htm", "3.3.3.3") + sHeader +
                               record("20:03:45", "/f.htm", "4.4.4.4");
    for (const std::string sCpu : {"", "--cpu=50 "}) {
        SCOPED_TRACE(sCpu);
        ASSERT_NO_FATAL_FAILURE(RunFirstThenWhole(Path("u_ex100721.log"), sFirst, sWhole, sCpu));
        const std::string sDays = kvsatest::DumpDayFiles(Path("pieces.db"));
        EXPECT_NE(sDays.find("hits=6\n"), std::string::npos) << sDays;
        EXPECT_EQ(sDays, kvsatest::DumpDayFiles(Path("one.db")));
    }
}

// A log read while its server is writing a line: the file's data ends
// inside that line. The run leaves the line for the run after, which reads
// it whole once the file has grown, with and without a CPU limit (which
// reads the log on the run's thread). Cuts inside the address (no record),
// inside the quoted agent (a record as it stands, with a cut agent) and
// between CR and LF (a whole line). Before, the first run read the cut line
// as it stood and stored the position behind it, so the record was lost or
// counted with a cut agent, and its rest read as a line of its own.
TEST_F(LogInPieces, LineCutByTheEndOfTheDataIsReadWholeByTheNextRun) {
    auto line = [](const char* pcszClient, const char* pcszTime, const char* pcszPage) {
        return std::string(pcszClient) + " - - [" + pcszTime + " +0000] \"GET " + pcszPage +
               " HTTP/1.1\" 200 512 \"http://www.example.org/start\" \"Mozilla/5.0 (X11; Linux x86_64) "
               "Firefox/120.0\"\r\n";
    };
    const std::string sWhole =
        line("10.0.0.1", "02/Mar/2024:08:00:00", "/a.html") + line("10.0.0.2", "02/Mar/2024:09:30:00", "/b.html") +
        line("10.0.0.3", "02/Mar/2024:23:59:00", "/c.html") + line("10.0.0.4", "03/Mar/2024:10:00:00", "/d.html") +
        line("10.0.0.5", "03/Mar/2024:11:00:00", "/e.html");
    const size_t nFourth = sWhole.find("10.0.0.4");
    const size_t nAgent = sWhole.find("Firefox", nFourth);
    const size_t nCr = sWhole.find('\r', nFourth);
    const std::string sLog = Path("access.log");
    for (const std::string sCpu : {"", "--cpu=50 "}) {
        for (const size_t nCut : {nFourth + 4, nAgent, nCr + 1}) {
            SCOPED_TRACE(sCpu + "cut at " + std::to_string(nCut));
            kvsatest::RunResult r;
            ASSERT_NO_FATAL_FAILURE(RunFirstThenWhole(sLog, sWhole.substr(0, nCut), sWhole, sCpu, &r));
            const bool bUnended = sWhole[nCut - 1] != '\r';
            EXPECT_EQ(r.out.find("The last line of " + sLog + " has no line end yet") != std::string::npos, bUnended)
                << r.out;
            EXPECT_EQ(r.out.find("not a log record"), std::string::npos) << r.out;
            const std::string sDays = kvsatest::DumpDayFiles(Path("pieces.db"));
            EXPECT_NE(sDays.find("hits=2\n"), std::string::npos) << sDays;
            EXPECT_EQ(sDays, kvsatest::DumpDayFiles(Path("one.db")));
        }
    }
}

// The IIS set, one file a day, arriving in three batches of files, the last
// file of each batch first half written.
TEST_F(LogInPieces, IisSetInBatchesEqualsOneRun) {
    const std::string sShared = kvsatest::SharedTestDataDir();
    const std::string sReal = sShared + "/iis-w3c-waikolai-2009-2011";
    if (sShared.empty() || !fs::exists(sReal)) GTEST_SKIP() << "real log set absent: " << sReal;
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(sReal)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_GT(names.size(), 100u);
    const std::string sSets = "--monthlyreport";
    ASSERT_EQ(RunOn(sReal + "/*.log", "one", sSets).status, 0);
    const std::string sDir = Path("iis");
    fs::create_directories(sDir);
    const std::string sWild = sDir + "/*.log";
    const size_t aEnd[] = {names.size() / 3, 2 * names.size() / 3, names.size()};
    size_t iNext = 0;
    for (const size_t nEnd : aEnd) {
        for (; iNext < nEnd; ++iNext) fs::copy_file(sReal + "/" + names[iNext], sDir + "/" + names[iNext]);
        if (nEnd == names.size()) break;
        // The batch's last file half written, then whole.
        const std::string sLast = kvsatest::ReadFile(sReal + "/" + names[nEnd - 1]);
        const std::string sPath = sDir + "/" + names[nEnd - 1];
        WriteAged(sPath, sLast.substr(0, sLast.find('\n', sLast.size() / 2) + 1), 100);
        ASSERT_EQ(RunOn(sWild, "pieces", sSets).status, 0);
        kvsatest::WriteFile(sPath, sLast);
        ASSERT_EQ(RunOn(sWild, "pieces", sSets).status, 0);
    }
    ASSERT_EQ(RunOn(sWild, "pieces", sSets).status, 0);
    ExpectSameAsOneRun("pieces");
}

// A database written before the open-day state existed loads and goes on:
// the day it stopped in is taken from its day file, as then, and gets the
// totals of one run; from then on its state is kept.
TEST_F(LogInPieces, DatabaseWithoutOpenDayStateGoesOn) {
    const std::string sData = std::string(KVSA_TEST_DATA_DIR) + "/store";
    fs::copy(sData + "/db-before-openday", Path("old.db"));
    ASSERT_FALSE(fs::exists(Path("old.db/openday.dat")));
    const std::string sBefore = kvsatest::DumpDayFiles(Path("old.db"));
    ASSERT_EQ(RunOn(sData + "/rest.log", "old", "").status, 0);
    EXPECT_TRUE(fs::exists(Path("old.db/openday.dat")));
    kvsatest::WriteFile(Path("whole.log"),
                        kvsatest::ReadFile(sData + "/first.log") + kvsatest::ReadFile(sData + "/rest.log"));
    ASSERT_EQ(RunOn(Path("whole.log"), "one", "").status, 0);
    const std::string sGot = kvsatest::DumpDayFiles(Path("old.db")), sWant = kvsatest::DumpDayFiles(Path("one.db"));
    const size_t nDay2 = sWant.find("== 20240302.dat");
    ASSERT_NE(nDay2, std::string::npos) << sWant;
    // The first day keeps its file; the second has the totals of one run.
    EXPECT_EQ(sGot.substr(0, sGot.find("== 20240302.dat")), sBefore.substr(0, sBefore.find("== 20240302.dat")));
    EXPECT_EQ(Totals(sGot.substr(sGot.find("== 20240302.dat"))), Totals(sWant.substr(nDay2)));
}

// An open-day state written before its referring sites were kept unfolded
// holds its day folded: the day goes on with the next run's piece folded on
// its own and added, so that the search and referring-site traffic of the
// state is counted once and kept (both pieces have a phrased URL of the
// engine, so one run folds alike). The state the run leaves is the new form.
TEST_F(LogInPieces, FoldedOpenDayStateOfAnEarlierBuildGoesOn) {
    const std::string sData = std::string(KVSA_TEST_DATA_DIR) + "/store";
    fs::copy(sData + "/db-openday-folded", Path("old.db"));
    ASSERT_TRUE(fs::exists(Path("old.db/openday.dat")));
    const std::string sBefore = kvsatest::DumpDayFiles(Path("old.db"));
    ASSERT_NE(sBefore.find("search_engine_visits=2\n"), std::string::npos) << sBefore;
    ASSERT_EQ(RunOn(sData + "/fold-rest.log", "old", "").status, 0);
    kvsatest::WriteFile(Path("whole.log"),
                        kvsatest::ReadFile(sData + "/fold-first.log") + kvsatest::ReadFile(sData + "/fold-rest.log"));
    ASSERT_EQ(RunOn(Path("whole.log"), "one", "").status, 0);
    const std::string sGot = kvsatest::DumpDayFiles(Path("old.db"), KVSA_RUNTIME_DIR, false);
    const std::string sWant = kvsatest::DumpDayFiles(Path("one.db"), KVSA_RUNTIME_DIR, false);
    EXPECT_NE(sWant.find("search_engine_visits=4\n"), std::string::npos) << sWant;
    EXPECT_NE(sWant.find("referrer_site_visits=2\n"), std::string::npos) << sWant;
    EXPECT_EQ(sGot, sWant);
}

}  // namespace
