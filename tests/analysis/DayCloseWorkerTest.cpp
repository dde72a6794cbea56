// Closing finished days on the store's worker thread leaves the same files
// and the same outcome as closing them on the analysing thread: days in
// sequence, visits carried over midnight, a log going back to an earlier
// day, runs continuing stored days, and a day file that cannot be written.
#include <filesystem>
#include <map>
#include <optional>

#include "base/KException.h"
#include "base/KSystemInfo.h"
#include "config/ThreadPlan.h"
#include "tests/analysis/AnalyzerFixture.h"

using namespace kvsatest;
namespace fs = std::filesystem;

namespace {

// Visits open at midnight (going on, never returning, idle by then) over
// three days, on top of an even spread of visitors.
std::vector<LogHit> MidnightLog() {
    std::vector<LogHit> v = SpreadHits(3000, At(2024, 3, 1, 0, 0, 0), 3, 60);
    const std::vector<LogHit> late = {
        Page("10.0.0.1", At(2024, 3, 1, 23, 50, 0), "/a.html"), Page("10.0.0.2", At(2024, 3, 1, 23, 55, 0), "/b.html"),
        Page("10.0.0.1", At(2024, 3, 2, 0, 5, 0), "/d.html"), Page("10.0.0.3", At(2024, 3, 2, 23, 58, 0), "/c.html"),
        Page("10.0.0.3", At(2024, 3, 3, 0, 1, 0), "/e.html")};
    for (const LogHit& h : late) {
        auto it = v.begin();
        while (it != v.end() && it->time.GetTime() <= h.time.GetTime()) ++it;
        v.insert(it, h);
    }
    return v;
}

// A first day whose derived tables (networks, browser names) grow far past
// their first size, then two days with a few dozen entries in each, whose
// order in the day files follows the sizes the first day left.
std::vector<LogHit> OneWideDayLog() {
    std::vector<LogHit> v;
    for (int i = 0; i < 9000; ++i) {
        LogHit h;
        h.time = At(2024, 3, 1, 0, 0, 0) + 9 * i;
        h.host = "10." + std::to_string(i / 200) + "." + std::to_string(i % 200) + ".1";
        h.agent = "Agent" + std::to_string(i % 700) + "/1.0";
        h.path = "/page" + std::to_string(i % 17) + ".html";
        v.push_back(h);
    }
    for (int iDay = 2; iDay <= 3; ++iDay) {
        for (int i = 0; i < 3000; ++i) {
            LogHit h;
            h.time = At(2024, 3, iDay, 0, 0, 0) + 28 * i;
            h.host = "10.2." + std::to_string(i % 40) + ".1";
            h.agent = "Agent" + std::to_string(i % 30) + "/1.0";
            h.path = "/page" + std::to_string(i % 17) + ".html";
            v.push_back(h);
        }
    }
    return v;
}

// Cancels the run at its nth status text (one every 10,000 records).
class CancelingProgress : public RecordingProgress {
public:
    explicit CancelingProgress(size_t nAt) : m_nAt(nAt) {}
    void mfn_v_SetStatusText(const std::string& s) override {
        RecordingProgress::mfn_v_SetStatusText(s);
        if (m_nAt > 0 && texts.size() >= m_nAt) Cancel();
    }

private:
    size_t m_nAt;
};

struct Outcome {
    int status = 0;  // what the analysis returned; -2 when it threw
    bool bLane = false;  // the visitor side ran on a lane of its own
    CThreadPlan plan;  // the one the engine handed its store
    std::string sError;
    std::map<std::string, std::string> files;  // name -> bytes
};

class CloseWorkerTest : public EngineTest {
protected:
    // One analysis into the folder name, with the close worker on or off
    // (a CPU share below 100% keeps the run on one thread).
    // With nCancelAt, the run is cancelled at that status text.
    // With m_nFlushEvery, the memory guard flushes at every check once that
    // many records were counted since the last flush.
    // Runs into "one" without the worker and "two" with it: both must fail
    // with the same error, commit no "main.dat" and leave the same files.
    void ExpectSameFailure() {
        const Outcome one = RunInto("one", false);
        const Outcome two = RunInto("two", true);
        EXPECT_EQ(one.status, -2);
        EXPECT_EQ(two.status, -2);
        EXPECT_EQ(two.sError, one.sError);
        EXPECT_EQ(two.files.count("main.dat"), 0u);
        ExpectSameFiles(one, two, "");
    }
    // b left the files of a, byte for byte, and no others.
    static void ExpectSameFiles(const Outcome& a, const Outcome& b, const std::string& sWhat) {
        EXPECT_EQ(a.files.size(), b.files.size()) << sWhat;
        for (const auto& [name, bytes] : a.files)
            EXPECT_TRUE(b.files.count(name) && b.files.at(name) == bytes) << sWhat << ": " << name;
    }
    Outcome RunInto(const std::string& name, bool bWorker, size_t nCancelAt = 0) {
        ScopedValue<double> cpu{option.m_AnalyzeOption.m_dCPUPercent, bWorker ? 1.0 : 0.5};
        profile->m_strDataFolder = dir.file(name);
        Outcome o;
        try {
            CLogFileAnalyzer engine;
            if (m_oLaneMinBytes) engine.m_i64LaneMinLogBytes = *m_oLaneMinBytes;
            if (m_nFlushEvery > 0) engine.m_i64FlushRecordMinimum = m_nFlushEvery;
            CancelingProgress progress(nCancelAt);
            o.status = engine.mfn_i_Analyze(*project, *profile, progress);
            o.bLane = engine.mfn_b_RanLane();
            o.plan = engine.m_StatDataManager.mfn_x_GetThreadPlan();
        } catch (const CKException& e) {
            o.status = -2;
            o.sError = e.what();
        }
        for (const auto& e : fs::directory_iterator(dir.file(name))) {
            if (!e.is_regular_file()) continue;
            // The checksum list holds the hash of "main.dat", which holds
            // the folder: it is compared without that entry.
            std::string bytes = e.path().filename() == "sums.dat"
                                    ? kvsatest::SumsListWithout(e.path().string(), "main.dat")
                                    : ReadFile(e.path().string());
            // "main.dat" names the day files by path: the folder is masked.
            for (size_t i = bytes.find(dir.file(name)); i != std::string::npos; i = bytes.find(dir.file(name), i))
                bytes.replace(i, dir.file(name).size(), "<db>");
            o.files[e.path().filename().string()] = bytes;
        }
        return o;
    }

    // The log analysed both ways into "one" and "two": same result.
    void ExpectSameBothWays(const char* pcszWhat, size_t nCancelAt = 0) {
        const Outcome one = RunInto("one", false, nCancelAt);
        const Outcome two = RunInto("two", true, nCancelAt);
        EXPECT_EQ(one.status, two.status) << pcszWhat;
        EXPECT_EQ(one.sError, two.sError) << pcszWhat;
        EXPECT_GT(one.files.size(), 1u) << pcszWhat;
        for (const auto& [name, bytes] : one.files) {
            const auto it = two.files.find(name);
            ASSERT_NE(it, two.files.end()) << pcszWhat << ": " << name << " missing with the worker";
            EXPECT_TRUE(bytes == it->second) << pcszWhat << ": " << name << " differs";
        }
        EXPECT_EQ(one.files.size(), two.files.size()) << pcszWhat;
    }

    int64_t m_nFlushEvery = 0;
    // What must be left to read for the lane; the logs here are small, so
    // none by default (empty: the engine's own bound).
    std::optional<int64_t> m_oLaneMinBytes = 0;
};

TEST_F(CloseWorkerTest, SameFilesForDaysInSequenceAndBackInTime) {
    WriteLog(MidnightLog());
    ExpectSameBothWays("days in sequence");
    fs::remove_all(dir.file("one"));
    fs::remove_all(dir.file("two"));
    // Back to an earlier day and on again: the day is merged with its file
    // written earlier in the same run.
    std::vector<LogHit> v = SpreadHits(400, At(2024, 3, 1, 6, 0, 0), 1, 30);
    for (const LogHit& h : SpreadHits(400, At(2024, 3, 2, 6, 0, 0), 1, 30)) v.push_back(h);
    for (const LogHit& h : SpreadHits(300, At(2024, 3, 1, 8, 0, 0), 2, 40)) v.push_back(h);
    WriteLog(v);
    ExpectSameBothWays("back in time");
}

// The run reading ahead has each record prepared on the reader's thread
// (lowered path, file key with its query, visitor id); the direct run
// computes the same on its own thread.
TEST_F(CloseWorkerTest, SameFilesWithRecordsPreparedAhead) {
    ScopedValue<bool> lower{option.m_AnalyzeOption.m_bConvertFileNameToLowCase, true};
    ScopedValue<bool> ignore{option.m_AnalyzeOption.m_bIgnoreParameter, false};
    std::vector<LogHit> v = SpreadHits(2500, At(2024, 3, 1, 0, 0, 0), 2, 50);
    const char* const kPaths[] = {"/Index.HTML", "/index.html", "/Shop/Item?id=7&Ref=X", "/shop/item?id=7&ref=x",
                                  "/a?", "/Docs/"};
    for (size_t i = 0; i < v.size(); ++i) v[i].path = kPaths[i % 6];
    WriteLog(v);
    ExpectSameBothWays("prepared ahead");
}

// Read ahead, the visitor side of each record is counted on a lane of its
// own, with what it adds to files, directories, agents and the day's totals
// kept apart until the lane is waited for. A log that reaches all of those:
// search-engine and other referrers (phrases per file, stolen images),
// home-page aliases, spiders, attack paths, users, several days, and the
// memory guard flushing in the middle of days.
TEST_F(CloseWorkerTest, SameFilesWithTheVisitorSideOnItsLane) {
    ScopedValue<kvector<std::string>> home{project->m_ProjectInfo.m_vecHomePage, {"index.html"}};
    ScopedValue<kvector<std::string>> site{project->m_ProjectInfo.m_vecURL, {"http://www.example.com"}};
    const char* const kPaths[] = {"/index.html", "/", "/docs/index.html", "/docs/", "/img/a.png",
                                  "/img/b.gif",  "/dl/x.zip", "/scripts/root.exe", "/page.html"};
    const char* const kReferrers[] = {"-",
                                      "http://www.google.com/search?q=Blue+Widgets&ie=UTF-8",
                                      "http://www.google.com/search?q=red%20things",
                                      "http://thief.example.org/gallery.html",
                                      "http://www.example.com/index.html",
                                      "http://search.yahoo.com/search?p=blue+widgets"};
    const char* const kAgents[] = {"Mozilla/5.0 (X11; Linux x86_64) Firefox/120.0",
                                   "Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)",
                                   "Mozilla/5.0 (Windows NT 10.0) Chrome/119.0"};
    std::vector<LogHit> v = SpreadHits(12000, At(2024, 3, 1, 0, 0, 0), 3, 300);
    for (size_t i = 0; i < v.size(); ++i) {
        v[i].path = kPaths[(i * 5 + i / 7) % 9];
        v[i].referrer = kReferrers[(i / 3) % 6];
        v[i].agent = kAgents[(i / 11) % 3];
        if (i % 13 == 0) v[i].user = "user" + std::to_string(i % 4);
        if (i % 17 == 0) v[i].status = 404;
    }
    WriteLog(v);
    ExpectSameBothWays("visitor lane");
    struct MemoryFigure {
        MemoryFigure() { g_SystemInfo.mfn_v_SetPhyMemSize(4); }
        ~MemoryFigure() { g_SystemInfo.mfn_v_RefreshPhyMemSize(); }
    } tiny;
    fs::remove_all(dir.file("one"));
    fs::remove_all(dir.file("two"));
    m_nFlushEvery = 1500;
    ExpectSameBothWays("visitor lane, memory guard");
}

// The visitor lane needs a core of its own beside the record thread, the
// reading worker and the day closes: with fewer than four processors the
// visitor side is counted on the record thread. Either way the files are
// those of a run on one thread.
TEST_F(CloseWorkerTest, VisitorLaneOnlyWithFourProcessorsOrMore) {
    std::vector<LogHit> v = SpreadHits(3000, At(2024, 3, 1, 0, 0, 0), 2, 80);
    for (size_t i = 0; i < v.size(); ++i) v[i].path = i % 3 ? "/page.html" : "/img/a.png";
    WriteLog(v);
    const Outcome one = RunInto("one", false);
    EXPECT_FALSE(one.bLane) << "a run on one thread";
    // The CPU-limited run's plan reaches the store, which the report run asks.
    EXPECT_FALSE(one.plan.mfn_b_HelperThreads());
    EXPECT_EQ(one.plan.mfn_n_ReportSetThreads(), 0);
    const struct {
        unsigned int nProcessors;
        bool bLane;
    } kCases[] = {{1, false}, {3, false}, {4, true}, {15, true}};
    for (const auto& c : kCases) {
        g_SystemInfo.mfn_v_SetProcessors(c.nProcessors);
        // As long as "one": main.dat holds the folder's name and length.
        const std::string sName = (c.nProcessors < 10 ? "p0" : "p") + std::to_string(c.nProcessors);
        const Outcome two = RunInto(sName, true);
        EXPECT_EQ(two.status, 0) << sName;
        EXPECT_EQ(two.bLane, c.bLane) << sName;
        EXPECT_EQ(two.plan.mfn_b_VisitLane(), c.bLane) << sName;
        ExpectSameFiles(one, two, sName);
    }
    // A log this small keeps the visitor side on the record thread unless
    // a test asks otherwise; the files are the same.
    m_oLaneMinBytes.reset();
    const Outcome small = RunInto("p16", true);
    EXPECT_EQ(small.status, 0);
    EXPECT_FALSE(small.bLane) << "a small log";
    ExpectSameFiles(one, small, "small log");
}

// The lane is left out by what a run has left to read, not by the log's
// size: a run that goes on near the end of a large log reads little.
TEST_F(CloseWorkerTest, VisitorLaneLeftOutWhenLittleIsLeftToRead) {
    const std::vector<LogHit> all = MidnightLog();
    const size_t nFirst = all.size() * 9 / 10;
    WriteLog(std::vector<LogHit>(all.begin(), all.begin() + static_cast<long>(nFirst)));
    // Half the first part's bytes: the first run reads more, the second
    // (the last tenth) less.
    m_oLaneMinBytes = static_cast<int64_t>(fs::file_size(LogPath())) / 2;
    const Outcome firstOne = RunInto("one", false);
    const Outcome firstTwo = RunInto("two", true);
    EXPECT_EQ(firstOne.status, 0);
    EXPECT_EQ(firstTwo.status, 0);
    EXPECT_TRUE(firstTwo.bLane) << "first run";
    AppendLog(std::vector<LogHit>(all.begin() + static_cast<long>(nFirst), all.end()));
    const Outcome one = RunInto("one", false);
    const Outcome two = RunInto("two", true);
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(two.status, 0);
    EXPECT_FALSE(two.bLane) << "continued run";
    ExpectSameFiles(one, two, "continued run");
}

TEST_F(CloseWorkerTest, SameFilesWhenRunsContinueStoredDays) {
    const std::vector<LogHit> all = MidnightLog();
    const size_t nHalf = all.size() / 2;
    WriteLog(std::vector<LogHit>(all.begin(), all.begin() + static_cast<long>(nHalf)));
    ExpectSameBothWays("first run");
    // The second run continues the stored day, the carried visits and the
    // address set of the first.
    AppendLog(std::vector<LogHit>(all.begin() + static_cast<long>(nHalf), all.end()));
    ExpectSameBothWays("continued run");
    // Nothing new: nothing changes.
    ExpectSameBothWays("run without new records");
}

TEST_F(CloseWorkerTest, SameFilesAfterADayThatFillsTheDerivedTables) {
    // The days alternate between two data objects: the second day's object
    // must take the first day's derived-table sizes although the first day
    // is still closing when the second starts. The second day is closed at
    // the day switch, or saved by the end of a run cancelled in it (record
    // 10,000), or flushed by the memory guard in it and later merged with
    // what the flush wrote.
    struct Case {
        const char* pcszWhat;
        size_t nCancelAt;
        int64_t nFlushEvery;
    };
    const Case cases[] = {{"whole log", 0, 0}, {"cancelled in the second day", 2, 0}, {"memory guard", 0, 500}};
    WriteLog(OneWideDayLog());
    struct MemoryFigure {
        MemoryFigure() { g_SystemInfo.mfn_v_SetPhyMemSize(4); }
        ~MemoryFigure() { g_SystemInfo.mfn_v_RefreshPhyMemSize(); }
    };
    for (const Case& c : cases) {
        fs::remove_all(dir.file("one"));
        fs::remove_all(dir.file("two"));
        m_nFlushEvery = c.nFlushEvery;
        std::unique_ptr<MemoryFigure> pTiny;
        if (c.nFlushEvery > 0) pTiny = std::make_unique<MemoryFigure>();
        ExpectSameBothWays(c.pcszWhat, c.nCancelAt);
    }
    EXPECT_TRUE(fs::exists(dir.file("two") + "/20240303.dat"));
}

TEST_F(CloseWorkerTest, CancelInTheMiddleOfTheLogSavesTheSameDays) {
    // Cancelled at record 20,000 of 40,000 over eight days, with a day being
    // closed on the worker.
    WriteLog(SpreadHits(40000, At(2024, 3, 1, 0, 0, 0), 8, 200));
    ExpectSameBothWays("cancelled run", 3);
    EXPECT_TRUE(fs::exists(dir.file("two") + "/20240303.dat"));
    EXPECT_FALSE(fs::exists(dir.file("two") + "/20240306.dat"));
}

TEST_F(CloseWorkerTest, FailedDayWriteFailsTheRunTheSameWay) {
    WriteLog(MidnightLog());
    // A folder where the second day's file must go, and another where it
    // would be kept aside, make its write fail.
    for (const char* pcszDb : {"one", "two"}) {
        fs::create_directories(dir.file(pcszDb) + "/20240302.dat/x");
        fs::create_directories(dir.file(pcszDb) + "/20240302.dat.bad/x");
    }
    ExpectSameFailure();
}

TEST_F(CloseWorkerTest, FailedAddressSetWriteFailsTheRunTheSameWay) {
    WriteLog(MidnightLog());
    // A folder where the first day's address set is written makes that
    // write fail at the first day switch; the worker writes it with the
    // first day's close.
    for (const char* pcszDb : {"one", "two"}) fs::create_directories(dir.file(pcszDb) + "/ip.dat.pending/x");
    ExpectSameFailure();
}

TEST_F(CloseWorkerTest, SameFilesForARealLogSplitInTwoRuns) {
    const std::string sShared = SharedTestDataDir();
    if (sShared.empty()) GTEST_SKIP() << "shared real logs not present";
    const std::string sLog = ReadFile(sShared + "/apache-combined-semicomplete-2015/apache_logs");
    const size_t nCut = sLog.find('\n', sLog.size() / 2) + 1;
    WriteAged(sLog.substr(0, nCut));
    ExpectSameBothWays("first half");
    WriteFile(LogPath(), sLog);
    ExpectSameBothWays("second half");
}

}  // namespace
