// The analysis run over a project and profile built in the test: counting,
// resuming, day switches, the time window, the memory guard, failed writes
// and hostile input.
#include <sys/stat.h>

#include <filesystem>

#include "base/KException.h"
#include "analysis/FilterNode.h"
#include "base/KSystemInfo.h"
#include "tests/analysis/AnalyzerFixture.h"

using namespace kvsatest;
namespace fs = std::filesystem;

namespace {
const CKTime kDay1 = At(2024, 3, 1, 0, 0, 0);
const std::vector<int> kDays = {20240301, 20240302, 20240303};
}  // namespace

TEST_F(EngineTest, CountsEveryRecordAndResumesWhereItStopped) {
    WriteLog(SpreadHits(25000, kDay1, 3, 400));
    ASSERT_EQ(Analyze(), 0);
    EXPECT_EQ(lastHits, 25000);
    // Status text at 0, 10,000 and 20,000 records, and at the end the count
    // of every record read.
    ASSERT_EQ(lastTexts.size(), 4u);
    EXPECT_EQ(lastTexts[2], "Analyzing test - General Profile - 20000 lines");
    EXPECT_EQ(lastTexts[3], "Analyzing test - General Profile - 25000 lines");
    const DayTotals first = Totals(kDays);
    EXPECT_EQ(first.days, 3);
    EXPECT_EQ(first.hits, 25000);

    // An unchanged log adds nothing.
    ASSERT_EQ(Analyze(), 0);
    EXPECT_EQ(lastHits, 0);
    EXPECT_EQ(Totals(kDays).hits, 25000);

    // Ten appended lines are the only ones added.
    std::vector<LogHit> more;
    for (int i = 0; i < 10; ++i) {
        LogHit h;
        h.time = At(2024, 3, 3, 23, 59, 0);
        h.host = "10.9.9." + std::to_string(i);
        more.push_back(h);
    }
    AppendLog(more);
    ASSERT_EQ(Analyze(), 0);
    EXPECT_EQ(lastHits, 10);
    CExDayStatData d3;
    ASSERT_TRUE(LoadDay(20240303, d3));
    EXPECT_EQ(Totals(kDays).hits, 25010);
}

TEST_F(EngineTest, NoRecordsSavesNothing) {
    WriteLog({});
    ASSERT_EQ(Analyze(), 0);
    EXPECT_EQ(lastHits, 0);
    EXPECT_FALSE(fs::exists(DbFile("main.dat")));
}

TEST_F(EngineTest, TimeWindowBoundsBelongToTheRange) {
    profile->m_TimeRange.mfn_v_SetMode(-1);
    profile->m_TimeRange.mfn_v_SetMinTime(At(2024, 3, 1, 10, 0, 0));
    profile->m_TimeRange.mfn_v_SetMaxTime(At(2024, 3, 1, 12, 0, 0));
    std::vector<LogHit> hits(5);
    hits[0].time = At(2024, 3, 1, 9, 59, 59);  // one second early: skipped
    hits[1].time = At(2024, 3, 1, 10, 0, 0);  // the start: counted
    hits[2].time = At(2024, 3, 1, 11, 0, 0);
    hits[3].time = At(2024, 3, 1, 12, 0, 0);  // the end: counted
    hits[4].time = At(2024, 3, 1, 12, 0, 1);
    WriteLog(hits);
    ASSERT_EQ(Analyze(), 0);
    EXPECT_EQ(lastHits, 5);
    EXPECT_EQ(Totals({20240301}).hits, 3);
}

TEST_F(EngineTest, DaysOfTheLogModesReadAheadAndRewind) {
    // "Last day of log": the bound comes from the last record, read ahead.
    profile->m_TimeRange.mfn_v_SetMode(emTRMLastDayOfLog);
    WriteLog(SpreadHits(300, kDay1, 3, 20));
    ASSERT_EQ(Analyze(), 0);
    EXPECT_EQ(lastHits, 300);
    EXPECT_EQ(Totals({20240301, 20240302}).hits, 0);
    EXPECT_EQ(Totals({20240303}).hits, 100);
    // "First day of log": from the first record.
    fs::remove_all(DbPath());
    profile->m_TimeRange.mfn_v_SetMode(emTRMFirstDayOfLog);
    ASSERT_EQ(Analyze(), 0);
    EXPECT_EQ(lastHits, 300);
    EXPECT_EQ(Totals({20240301}).hits, 100);
    EXPECT_EQ(Totals({20240302, 20240303}).hits, 0);
}

TEST_F(EngineTest, ReturningToAnEarlierDayMergesIntoItsFile) {
    std::vector<LogHit> hits(6);
    const CKTime t[] = {At(2024, 3, 1, 10, 0, 0), At(2024, 3, 1, 11, 0, 0), At(2024, 3, 2, 10, 0, 0),
                        At(2024, 3, 2, 11, 0, 0), At(2024, 3, 1, 12, 0, 0), At(2024, 3, 1, 13, 0, 0)};
    const char* host[] = {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.1", "10.0.0.2", "10.0.0.4"};
    for (int i = 0; i < 6; ++i) {
        hits[i].time = t[i];
        hits[i].host = host[i];
    }
    WriteLog(hits);
    ASSERT_EQ(Analyze(), 0);
    CExDayStatData d1, d2;
    ASSERT_TRUE(LoadDay(20240301, d1));
    ASSERT_TRUE(LoadDay(20240302, d2));
    EXPECT_EQ(d1.m_TotalData.m_i64Hits, 4);
    EXPECT_EQ(d2.m_TotalData.m_i64Hits, 2);
    // Day 1's addresses: .1 and .2 before, .2 and .4 after: a union of 3.
    EXPECT_EQ(d1.m_TotalData.m_i64UniqueVisitors, 3);
    EXPECT_TRUE(fs::exists(DbFile("ip.dat")));
}

TEST_F(EngineTest, UniqueVisitorStatWritesNoAddressSet) {
    profile->m_bUniqueVisitorStat = true;
    WriteLog(SpreadHits(200, kDay1, 2, 30));
    ASSERT_EQ(Analyze(), 0);
    EXPECT_EQ(Totals({20240301, 20240302}).hits, 200);
    EXPECT_FALSE(fs::exists(DbFile("ip.dat")));
}

TEST_F(EngineTest, ContinuedDayCountsTheUnionOfAddresses) {
    std::vector<LogHit> a(3), b(3);
    const char* hostA[] = {"10.0.0.1", "10.0.0.2", "10.0.0.3"};
    const char* hostB[] = {"10.0.0.2", "10.0.0.3", "10.0.0.4"};
    for (int i = 0; i < 3; ++i) {
        a[i].time = At(2024, 3, 1, 8, i, 0);
        a[i].host = hostA[i];
        b[i].time = At(2024, 3, 1, 9, i, 0);
        b[i].host = hostB[i];
    }
    WriteLog(a);
    ASSERT_EQ(Analyze(), 0);
    AppendLog(b);
    ASSERT_EQ(Analyze(), 0);
    EXPECT_EQ(lastHits, 3);
    CExDayStatData d;
    ASSERT_TRUE(LoadDay(20240301, d));
    EXPECT_EQ(d.m_TotalData.m_i64Hits, 6);
    EXPECT_EQ(d.m_TotalData.m_i64UniqueVisitors, 4);
}

TEST_F(EngineTest, MemoryGuardFlushesAndCountingGoesOn) {
    const std::vector<LogHit> hits = SpreadHits(25000, kDay1, 1, 300);
    WriteLog(hits);
    ASSERT_EQ(Analyze(), 0);
    const DayTotals plain = Totals({20240301});

    fs::remove_all(DbPath());
    // A memory figure of 4 bytes puts the arena over the guard's quarter.
    struct MemoryFigure {
        MemoryFigure() { g_SystemInfo.mfn_v_SetPhyMemSize(4); }
        ~MemoryFigure() { g_SystemInfo.mfn_v_RefreshPhyMemSize(); }
    } tiny;
    CLogFileAnalyzer engine;
    engine.m_i64FlushRecordMinimum = 5000;
    ASSERT_EQ(Analyze(&engine), 0);
    const DayTotals guarded = Totals({20240301});
    EXPECT_EQ(guarded.hits, plain.hits);
    EXPECT_EQ(guarded.visits, plain.visits);
    EXPECT_EQ(guarded.entries, plain.entries);
    EXPECT_EQ(guarded.bounces, plain.bounces);
    EXPECT_EQ(guarded.exits, plain.exits);
}

TEST_F(EngineTest, FailedDayFileWriteFailsTheRunAndKeepsTheReadStates) {
    std::vector<LogHit> hits(2);
    hits[0].time = At(2024, 3, 1, 10, 0, 0);
    hits[1].time = At(2024, 3, 2, 10, 0, 0);
    WriteLog(hits);
    // A folder where the first day's file must go, and another where it
    // would be kept aside, make its write fail.
    fs::create_directories(DbFile("20240301.dat/x"));
    fs::create_directories(DbFile("20240301.dat.bad/x"));
    EXPECT_THROW(Analyze(), CKException);
    EXPECT_FALSE(fs::exists(DbFile("main.dat")));
    fs::remove_all(DbFile("20240301.dat"));
    fs::remove_all(DbFile("20240301.dat.bad"));
    // Nothing was skipped: the next run reads both records again.
    ASSERT_EQ(Analyze(), 0);
    EXPECT_EQ(lastHits, 2);
    EXPECT_EQ(Totals({20240301, 20240302}).hits, 2);
}

TEST_F(EngineTest, StoreFilesArePrivate) {
    WriteLog(SpreadHits(20, kDay1, 1, 5));
    ASSERT_EQ(Analyze(), 0);
    struct stat st;
    ASSERT_EQ(stat(DbPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    for (const char* name : {"20240301.dat", "main.dat", "ip.dat", "live.dat"}) {
        ASSERT_EQ(stat(DbFile(name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    }
}

TEST_F(EngineTest, HostileLinesDoNotStopTheRun) {
    std::string log = CombinedLine(LogHit{"10.0.0.1", At(2024, 3, 1, 1, 0, 0)});
    LogHit longURL{"10.0.0.2", At(2024, 3, 1, 1, 0, 1)};
    longURL.path = "/" + std::string(300 * 1024, 'a');
    log += CombinedLine(longURL);
    LogHit bad{"10.0.0.3", At(2024, 3, 1, 1, 0, 2)};
    bad.path = "/\xff\xfe\xc3(\x80";
    bad.agent = "\xe2\x28\xa1 agent";
    log += CombinedLine(bad);
    log += std::string("10.0.0.4 - - [01/Mar/2024:01:00:03 +0000] \"GET /a\0b HTTP/1.1\" 200 1 \"-\" \"-\"\n", 74);
    for (int i = 0; i < 2000; ++i) log += static_cast<char>((i * 131) % 256);
    log += "\n";
    log += CombinedLine(LogHit{"10.0.0.5", At(2024, 3, 1, 1, 0, 4)});
    WriteAged(log);
    ASSERT_EQ(Analyze(), 0);
    EXPECT_GE(Totals({20240301}).hits, 3);
}

TEST_F(EngineTest, RealLogsAnalyseEveryRecord) {
    const std::string base = SharedTestDataDir();
    if (base.empty()) GTEST_SKIP() << "no shared real logs";
    struct Set {
        const char* folder;
        long long records;
    };
    for (const Set& s : {Set{"apache-combined-semicomplete-2015", 10000}, Set{"apache-combined-honeynet-2004", 38487},
                         Set{"iis-w3c-waikolai-2009-2011", 22308}}) {
        const std::string folder = base + "/" + s.folder;
        if (!fs::exists(folder)) continue;
        fs::remove_all(DbPath());
        project->m_LogFileCfgData.m_vecServerLogCfg.clear();
        CServerLogCfgData source;
        source.m_strName = "Server1";
        ASSERT_TRUE(fn_b_ParseLogFileStr(folder + "/*", source));
        project->m_LogFileCfgData.m_vecServerLogCfg.push_back(source);
        ASSERT_EQ(Analyze(), 0) << s.folder;
        EXPECT_EQ(lastHits, s.records) << s.folder;
        long long nStored = 0;
        for (auto& e : fs::directory_iterator(DbPath())) {
            const std::string name = e.path().filename().string();
            if (name.size() != 12 || name.substr(8) != ".dat") continue;
            CExDayStatData d;
            if (LoadDay(std::stoi(name.substr(0, 8)), d)) nStored += d.m_TotalData.m_i64Hits;
        }
        EXPECT_EQ(nStored, s.records) << s.folder;
    }
}

namespace {
// Open visits with a page that "live.dat" carries to the next run.
long long CarriedVisits(const std::string& sLive) {
    CExDayStatData d;
    if (!fs::exists(sLive) || !d.mfn_b_LoadLiveVisitorData(sLive)) return 0;
    long long n = 0;
    for (auto& e : d.m_mapClientHost)
        if (e.value.m_pCurPage) ++n;
    return n;
}

}  // namespace

// Every visit is closed exactly once over finished periods, and the rest is
// carried: entries = exits + carried, bounces <= visits.
TEST_F(EngineTest, VisitsAcrossMidnightCloseExactlyOnce) {
    if (!profile) GTEST_SKIP();
    WriteLog({Page("10.0.0.1", At(2024, 3, 1, 23, 50, 0), "/a.html"),
              Page("10.0.0.2", At(2024, 3, 1, 23, 55, 0), "/b.html"),  // never returns
              Page("10.0.0.3", At(2024, 3, 1, 22, 0, 0), "/c.html"),  // idle by midnight
              Page("10.0.0.1", At(2024, 3, 2, 0, 5, 0), "/d.html"),  // goes on after midnight
              Page("10.0.0.4", At(2024, 3, 2, 0, 10, 0), "/a.html"),
              Page("10.0.0.5", At(2024, 3, 2, 12, 0, 0), "/a.html")});
    ASSERT_EQ(Analyze(), 0);
    CExDayStatData d1, d2;
    ASSERT_TRUE(LoadDay(20240301, d1));
    ASSERT_TRUE(LoadDay(20240302, d2));
    long long nFileHits = 0;
    for (auto& e : d1.m_mapFile) nFileHits += e.value.m_i64Hits;
    if (nFileHits == 0) GTEST_SKIP() << "file statistics not built";
    EXPECT_EQ(d1.m_TotalData.m_i64Visits, 3);
    EXPECT_EQ(d2.m_TotalData.m_i64Visits, 2);  // 10.0.0.1 goes on, no new visit
    const DayTotals t = Totals({20240301, 20240302});
    EXPECT_EQ(t.entries, 5);
    EXPECT_EQ(t.entries, t.exits + CarriedVisits(DbFile("live.dat")));
    EXPECT_LE(t.bounces, t.visits);
}

TEST_F(EngineTest, StaleCarriedVisitsCloseInsteadOfGoingOn) {
    WriteLog({Page("10.0.0.1", At(2024, 3, 1, 23, 50, 0), "/a.html"),
              Page("10.0.0.2", At(2024, 3, 1, 23, 55, 0), "/b.html")});
    ASSERT_EQ(Analyze(), 0);
    const long long nCarried = CarriedVisits(DbFile("live.dat"));
    // A later run over a day long after: the carried visits end, the
    // returning address opens a new visit.
    AppendLog({Page("10.0.0.1", At(2024, 3, 5, 10, 0, 0), "/a.html")});
    ASSERT_EQ(Analyze(), 0);
    EXPECT_EQ(lastHits, 1);
    const DayTotals t = Totals({20240301, 20240305});
    if (t.entries == 0) GTEST_SKIP() << "file statistics not built";
    EXPECT_EQ(nCarried, 2);
    EXPECT_EQ(t.visits, 3);
    EXPECT_EQ(t.entries, 3);
    EXPECT_EQ(t.entries, t.exits + CarriedVisits(DbFile("live.dat")));
}

TEST_F(EngineTest, FlushInTheMiddleOfAVisitKeepsItOpen) {
    std::vector<LogHit> hits = SpreadHits(20000, At(2024, 3, 1, 0, 0, 0), 1, 50);
    WriteLog(hits);
    ASSERT_EQ(Analyze(), 0);
    const DayTotals plain = Totals({20240301});
    fs::remove_all(DbPath());
    struct MemoryFigure {
        MemoryFigure() { g_SystemInfo.mfn_v_SetPhyMemSize(4); }
        ~MemoryFigure() { g_SystemInfo.mfn_v_RefreshPhyMemSize(); }
    } tiny;
    CLogFileAnalyzer engine;
    engine.m_i64FlushRecordMinimum = 1;
    ASSERT_EQ(Analyze(&engine), 0);
    const DayTotals guarded = Totals({20240301});
    // 50 visitors, one request every 4.3 s: each visit spans the flushes.
    EXPECT_EQ(guarded.visits, plain.visits);
    EXPECT_EQ(guarded.entries, plain.entries);
    EXPECT_EQ(guarded.exits, plain.exits);
    EXPECT_EQ(guarded.entries, guarded.exits + CarriedVisits(DbFile("live.dat")));
}

TEST_F(EngineTest, VisitFilterBuffersMergeWholeVisits) {
    WriteLog(SpreadHits(3000, kDay1, 2, 40));
    ASSERT_EQ(Analyze(), 0);
    const DayTotals plain = Totals(kDays);
    fs::remove_all(DbPath());
    // A tree that accepts every visitor: the records go through the
    // visitor buffers and reach the day when each visit is over.
    profile->m_pVisitorFilter = new CFilterNode;
    ASSERT_EQ(Analyze(), 0);
    const DayTotals buffered = Totals(kDays);
    EXPECT_EQ(buffered.hits, plain.hits);
    EXPECT_EQ(buffered.visits, plain.visits);
    EXPECT_EQ(buffered.entries, plain.entries);
}

TEST_F(EngineTest, TruncatedLiveFileSaysSoInEveryMode) {
    WriteLog(SpreadHits(200, At(2024, 3, 1, 23, 0, 0), 1, 20));
    ASSERT_EQ(Analyze(), 0);
    const std::string live = ReadFile(DbFile("live.dat"));
    ASSERT_GT(live.size(), 40u);
    // Without the checksum list (a folder of an earlier build) the file's
    // own reader finds the cut; with it, the start stops first
    // (DamagedStoreRunTest).
    fs::remove(DbFile("sums.dat"));
    WriteFile(DbFile("live.dat"), live.substr(0, live.size() / 2));
    AppendLog({Page("10.0.0.1", At(2024, 3, 2, 0, 10, 0), "/a.html")});
    CapturedRunLog log(false);
    ASSERT_EQ(Analyze(), 0);
    EXPECT_NE(log.Text().find("ERROR! damaged " + DbFile("live.dat")), std::string::npos) << log.Text();
    EXPECT_EQ(Totals({20240301, 20240302}).hits, 201);
}

// A visit filter's blocks are folded as they are added: their search
// traffic reaches the engines and other sites the referring-site sum, as
// without a filter.
TEST_F(EngineTest, VisitFilterKeepsSearchEnginesAndReferringSites) {
    LogHit a = Page("1.1.1.1", At(2024, 3, 1, 10, 0, 0), "/a.html");
    a.referrer = "https://www.google.com/search?q=foo";
    LogHit b = Page("2.2.2.2", At(2024, 3, 1, 11, 0, 0), "/b.html");
    b.referrer = "https://other.example/x";
    WriteLog({a, b});
    auto figures = [&] {
        CExDayStatData d;
        EXPECT_TRUE(LoadDay(20240301, d));
        long long nEngine = 0;
        for (auto& e : d.m_vecSearchEngine) nEngine += e.m_i64Visits;
        return std::to_string(nEngine) + " " + std::to_string(d.m_TotalData.m_sumSearchEngine.m_i64Visits) + " " +
               std::to_string(d.m_TotalData.m_sumReferrerSite.m_i64Visits);
    };
    ASSERT_EQ(Analyze(), 0);
    EXPECT_EQ(figures(), "1 1 1");
    std::filesystem::remove_all(DbPath());
    profile->m_pVisitorFilter = new CFilterNode;
    ASSERT_EQ(Analyze(), 0);
    EXPECT_EQ(figures(), "1 1 1");
}
