// The live day of an analysis: days switched in sequence give one day file
// each, open visits cross midnight through "live.dat", a later run over a
// stored day adds to it (derived tables built once per content), and a
// damaged stored day file is kept aside rather than overwritten.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ProgressCallbackData.h"
#include "base/FileUtil.h"
#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "stats/DayFile.h"
#include "store/LogDataManager.h"
#include "store/StatDataManager.h"
#include "tests/testutil/TestUtil.h"

namespace {

using kvsatest::ReadFile;
using kvsatest::ScopedValue;
using kvsatest::TempDir;
using kvsatest::WriteFile;

long LocalTime(int day, int h, int m) {
    std::tm t{};
    t.tm_year = 124;
    t.tm_mon = 2;
    t.tm_mday = day;
    t.tm_hour = h;
    t.tm_min = m;
    t.tm_isdst = -1;
    return static_cast<long>(std::mktime(&t));
}

// One analysis run over a data folder shared between runs.
struct AnalysisRun {
    CProjectData project;
    CProfileData profile;
    CStatDataManager store;
    std::unique_ptr<CStatDataManLiveStatSetter> live;

    explicit AnalysisRun(const TempDir& dir) {
        profile.m_strDataFolder = dir.path();
        profile.m_bUniqueVisitorStat = true;  // leaves "ip.dat" out of these runs
        store.mfn_v_Init(project, profile);
        live = std::make_unique<CStatDataManLiveStatSetter>(store);
    }
    // One hit of address at time t on the live day of t.
    CWebReportData& Hit(const char* address, long t, const char* page = "/index.html") {
        CWebReportData& d = *store.mfn_p_GetLiveDayStatData(CKTime(t));
        CClientHostStatData& v = d.m_mapClientHost[address];
        v.m_strClientHost.mfn_v_Assign(address, std::strlen(address));
        if (v.m_i64Hits == 0) v.m_tmVisitStart = CKTime(t);
        ++v.m_i64Hits;
        v.m_tmLastAccess = CKTime(t);
        v.m_pPathNode = (v.m_pPathNode ? v.m_pPathNode : &d.m_PathTree)->mfn_p_GetChild(page);
        v.m_pCurPage = &d.m_mapFile[page];
        ++d.m_TotalData.m_i64Hits;
        if (!d.m_bHasData) d.m_tmFirst = CKTime(t);
        d.m_tmLast = CKTime(t);
        d.m_bHasData = true;
        return d;
    }
    // What the analysis does after the last record.
    void Finish(bool bCloseAll = false) {
        store.mfn_b_SaveAnalyzingData(store.m_WebReportData.m_tmLast, bCloseAll);
        store.mfn_b_SaveInfoData();
    }
    bool Load(long t, CExDayStatData& d) { return store.mfn_b_LoadDayData(CKTime(t), d); }
};

struct LiveDayTest : ::testing::Test {
    TempDir dir;
    ScopedValue<uint32_t> session{CLogDataManager::X().mfn_x_GetWebLogOption().m_dwSessionLength, 30};
};

TEST_F(LiveDayTest, DaysInSequenceGiveOneFileEachAndOpenVisitsCrossMidnight) {
    AnalysisRun run(dir);
    run.Hit("10.0.0.1", LocalTime(10, 9, 0));
    run.Hit("10.0.0.2", LocalTime(10, 23, 50));
    const std::string first = run.store.mfn_s_GetFileName(CKTime(LocalTime(10, 12, 0)));
    EXPECT_FALSE(fn_b_IsFileExist(first.c_str()));

    // The first record of the next day writes the first day; 10.0.0.2 was
    // active 15 minutes ago, so its visit goes on in the new day.
    // The day stays pending until the save point at the end; the carried
    // visits go over in memory, "live.dat" is written by the save point.
    CWebReportData& day2 = run.Hit("10.0.0.3", LocalTime(11, 0, 5));
    EXPECT_TRUE(fn_b_IsFileExist((first + ".pending").c_str()));
    EXPECT_FALSE(fn_b_IsFileExist(dir.file("live.dat.pending").c_str()));
    EXPECT_FALSE(fn_b_IsFileExist(first.c_str()));
    EXPECT_EQ(day2.m_mapClientHost.GetCount(), 2u);
    ASSERT_NE(day2.m_mapClientHost.mfn_p_Lookup("10.0.0.2"), nullptr);
    run.Hit("10.0.0.2", LocalTime(11, 0, 10));
    run.Finish(true);
    EXPECT_TRUE(fn_b_IsFileExist(first.c_str()));
    EXPECT_FALSE(fn_b_IsFileExist((first + ".pending").c_str()));

    EXPECT_EQ(run.store.m_mapDayFile.size(), 2u);
    EXPECT_EQ(run.store.m_mapTouchedDay.size(), 2u);
    EXPECT_EQ(run.store.m_tmFirstRecord.GetTime(), LocalTime(10, 9, 0));
    EXPECT_EQ(run.store.m_tmLastRecord.GetTime(), LocalTime(11, 0, 10));
    CExDayStatData d;
    ASSERT_TRUE(run.Load(LocalTime(10, 1, 0), d));
    EXPECT_EQ(d.m_TotalData.m_i64Hits, 2);
    ASSERT_TRUE(run.Load(LocalTime(11, 1, 0), d));
    EXPECT_EQ(d.m_TotalData.m_i64Hits, 2);
    EXPECT_FALSE(run.Load(LocalTime(12, 1, 0), d));
}

// What "live.dat" holds after a run: the visits open at its last save
// point, however that point was reached after the last day switch; a run
// that ends without a save point leaves the file of the one before.
TEST_F(LiveDayTest, LiveFileHoldsTheVisitsOpenAtTheLastSavePoint) {
    {
        // Stored by an earlier run: 10.0.0.9 open at 23:55 on the 9th.
        AnalysisRun run(dir);
        run.Hit("10.0.0.9", LocalTime(9, 23, 55));
        run.Finish();
    }
    const std::string stored = ReadFile(dir.file("live.dat"));
    struct Case {
        const char* what;
        std::function<void(AnalysisRun&)> steps;
        std::vector<std::string> open;  // visitors in the file; {"stored"}: unchanged
    };
    const Case cases[] = {
        {"save point right after a switch",
         [](AnalysisRun& r) {
             r.Hit("10.0.0.1", LocalTime(10, 23, 50));
             r.Hit("10.0.0.2", LocalTime(11, 0, 5));
             r.store.mfn_b_SaveInfoData();
         },
         {"10.0.0.1"}},
        {"a jump past the next day closes the carried visits",
         [](AnalysisRun& r) {
             r.Hit("10.0.0.1", LocalTime(10, 23, 50));
             r.Hit("10.0.0.2", LocalTime(11, 0, 5));
             r.Hit("10.0.0.3", LocalTime(13, 9, 0));
             r.store.mfn_b_SaveInfoData();
         },
         {}},
        {"a flush after the switch writes the visits open then",
         [](AnalysisRun& r) {
             r.Hit("10.0.0.1", LocalTime(10, 23, 50));
             r.Hit("10.0.0.2", LocalTime(11, 0, 5));
             r.store.mfn_b_SaveAnalyzingData(CKTime(LocalTime(11, 0, 5)), false);
             r.store.mfn_b_SaveInfoData();
         },
         {"10.0.0.1", "10.0.0.2"}},
        {"ended without a save point",
         [](AnalysisRun& r) {
             r.Hit("10.0.0.1", LocalTime(10, 23, 50));
             r.Hit("10.0.0.2", LocalTime(11, 0, 5));
         },
         {"stored"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Put back by hand, outside a save point: the folder goes on without
        // its checksum list, as one of an earlier build.
        std::filesystem::remove(dir.file("sums.dat"));
        WriteFile(dir.file("live.dat"), stored);
        {
            AnalysisRun run(dir);
            c.steps(run);
        }
        AnalysisRun next(dir);  // also drops what a run left pending
        EXPECT_FALSE(fn_b_IsFileExist(dir.file("live.dat.pending").c_str()));
        if (c.open == std::vector<std::string>{"stored"}) {
            EXPECT_EQ(ReadFile(dir.file("live.dat")), stored);
            continue;
        }
        if (c.open.empty()) {
            EXPECT_FALSE(fn_b_IsFileExist(dir.file("live.dat").c_str()));
            continue;
        }
        CExDayStatData d;
        ASSERT_TRUE(d.mfn_b_LoadLiveVisitorData(dir.file("live.dat")));
        EXPECT_EQ(d.m_mapClientHost.GetCount(), c.open.size());
        for (const std::string& id : c.open) EXPECT_NE(d.m_mapClientHost.mfn_p_Lookup(id.c_str()), nullptr) << id;
    }
}

// The save that ends an analysis leaves its data object as it is: the
// folder gets the same files as from a save the day goes on after, and the
// report's sum over the whole range is the same, also when the live day is
// the close worker's other object.
TEST_F(LiveDayTest, LastSaveWritesWhatAnyFlushWritesAndLeavesTheSumsAlone) {
    for (const bool bWorker : {false, true}) {
        SCOPED_TRACE(bWorker ? "close worker" : "one thread");
        std::map<std::string, std::string> files[2];
        int64_t aSum[2][3] = {};
        for (int i = 0; i < 2; ++i) {
            std::filesystem::remove_all(dir.path());
            std::filesystem::create_directories(dir.path());
            AnalysisRun run(dir);
            run.store.mfn_v_SetCloseWorker(bWorker);
            run.Hit("10.0.0.1", LocalTime(10, 23, 50));
            run.Hit("10.0.0.2", LocalTime(11, 0, 5));
            run.Hit("10.0.0.1", LocalTime(11, 0, 10), "/b.html");
            run.Hit("10.0.0.3", LocalTime(11, 6, 0));
            run.store.mfn_b_SaveAnalyzingData(run.store.mfn_p_LiveDay()->m_tmLast, false, i == 1);
            run.store.mfn_b_SaveInfoData();
            run.store.mfn_v_EndLiveDays();
            CUnixProgressCallbackData progress;
            const CWebReportData* p = run.store.mfn_p_GetStatData(0, progress);
            ASSERT_NE(p, nullptr);
            aSum[i][0] = p->m_TotalData.m_i64Hits;
            aSum[i][1] = p->m_TotalData.m_i64Visits;
            aSum[i][2] = static_cast<int64_t>(p->m_mapClientHost.GetCount());
            for (const auto& e : std::filesystem::directory_iterator(dir.path()))
                files[i][e.path().filename().string()] = ReadFile(e.path().string());
        }
        EXPECT_EQ(aSum[0][0], 4);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(aSum[1][k], aSum[0][k]) << k;
        // two days, live.dat, openday.dat, main.dat, unreported.dat, sums.dat
        EXPECT_EQ(files[0].size(), 7u);
        EXPECT_TRUE(files[1] == files[0]);
    }
}

TEST_F(LiveDayTest, LaterRunAddsToTheStoredDayAndBuildsDerivedTablesOnce) {
    {
        AnalysisRun run(dir);
        run.Hit("10.0.0.1", LocalTime(10, 9, 0));
        run.Hit("10.0.0.1", LocalTime(10, 9, 1));
        run.Finish(true);
    }
    // A memory-guard flush in the middle of the day, then the rest.
    AnalysisRun run(dir);
    run.Hit("10.0.0.2", LocalTime(10, 10, 0));
    run.store.mfn_b_SaveAnalyzingData(CKTime(LocalTime(10, 10, 0)), false);
    run.Hit("10.0.0.3", LocalTime(10, 11, 0));
    run.Hit("10.0.0.3", LocalTime(10, 11, 1));
    run.Finish(true);

    CExDayStatData d;
    ASSERT_TRUE(run.Load(LocalTime(10, 12, 0), d));
    EXPECT_EQ(d.m_TotalData.m_i64Hits, 5);
    // Built on each saved content alone, then added: a second build or a
    // build after the merge would count stored addresses again.
    EXPECT_EQ(d.m_IPv4Data.m_i64Hits, 5);
    EXPECT_EQ(run.store.m_tmFirstRecord.GetTime(), LocalTime(10, 9, 0));
}

TEST_F(LiveDayTest, DamagedStoredDayIsKeptAsideAndNothingIsWrittenOutsideAnAnalysis) {
    AnalysisRun run(dir);
    const std::string path = run.store.mfn_s_GetFileName(CKTime(LocalTime(10, 0, 0)));
    WriteFile(path, std::string("\x03\x01\x01\x00garbage", 11));
    run.Hit("10.0.0.1", LocalTime(10, 9, 0));
    EXPECT_TRUE(run.store.mfn_b_SaveCurDayData());
    EXPECT_EQ(ReadFile(path + ".bad"), std::string("\x03\x01\x01\x00garbage", 11));
    CExDayStatData d;
    ASSERT_TRUE(run.Load(LocalTime(10, 1, 0), d));
    EXPECT_EQ(d.m_TotalData.m_i64Hits, 1);

    run.live.reset();  // outside an analysis
    run.Hit("10.0.0.1", LocalTime(12, 9, 0));
    EXPECT_TRUE(run.store.mfn_b_SaveCurDayData());
    EXPECT_FALSE(fn_b_IsFileExist(run.store.mfn_s_GetFileName(CKTime(LocalTime(12, 0, 0))).c_str()));
}

// The run's last day is encoded side by side only where its parts, taken
// as three times the stored open-day state, fit below the resident cap.
TEST(LastDayWriteThreads, SideBySideOnlyWithAStoredStateAndRoomForItsParts) {
    constexpr uint64_t kMiB = 1u << 20;
    const uint64_t cap = CStatDataManager::kSideBySideResidentCap;
    struct Case {
        const char* pcszName;
        size_t nPlan;
        int64_t i64State;
        uint64_t u64Resident;
        size_t nWant;
    } kCases[] = {
        {"room", 4, 5 * 1024 * 1024, 80 * kMiB, 4},
        {"parts just fit", 4, 8 * 1024 * 1024, cap - 24 * kMiB, 4},
        {"parts one byte over", 4, 8 * 1024 * 1024, cap - 24 * kMiB + 1, 1},
        {"the appended run of the 5M bench", 4, 14344372, 71 * kMiB, 4},
        {"at the cap", 4, 1, cap, 1},
        {"far past the cap", 4, 1, 4 * cap, 1},
        {"no stored state (a first run)", 4, 0, 40 * kMiB, 1},
        {"state unreadable", 4, -1, 40 * kMiB, 1},
        {"resident unknown", 4, 5 * 1024 * 1024, 0, 1},
        {"one thread planned", 1, 5 * 1024 * 1024, 40 * kMiB, 1},
        {"huge state", 4, INT64_MAX, 40 * kMiB, 1},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(CStatDataManager::fn_n_LastDayWriteThreads(c.nPlan, c.i64State, c.u64Resident), c.nWant)
            << c.pcszName;
}

}  // namespace
