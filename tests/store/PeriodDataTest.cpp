// Report-period sums of the profile store: a month, a week and the whole
// range summed from day files, a damaged day file skipped, and the memory
// guard trimming the sum through "tmp.dat".
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "app/ProgressCallbackData.h"
#include "base/FileUtil.h"
#include "base/Globals.h"
#include "base/KSystemInfo.h"
#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "stats/DayFile.h"
#include "stats/VisitPathItem.h"
#include "store/StatDataManager.h"
#include "tests/testutil/DayFixture.h"
#include "tests/testutil/TestUtil.h"

namespace {

using kvsatest::CapturedRunLog;
using kvsatest::TempDir;
using kvsatest::WriteFile;

// A bound store with day files of March 2024: day d carries d hits and
// one OS entry "os<d>" of d hits.
struct Store : kvsatest::DayFixture {
    CStatDataManager store;
    CUnixProgressCallbackData progress;

    Store() {
        profile.m_strDataFolder = dir.file("db") + "/";
        store.mfn_v_Init(project, profile);
    }
    std::string AddDay(int iDay) {
        const CKTime t(2024, 3, iDay, 12, 0, 0);
        CExDayStatData day = Day(t, t + 60, iDay);
        auto& os = day.m_mapOS[("os" + std::to_string(iDay)).c_str()];
        os.m_i64Hits = iDay;
        os.m_dwFlags |= kStatFlagSave;  // day files hold flagged entries only
        const std::string sPath = store.mfn_s_GetFileName(t);
        fn_v_SaveDayFile(sPath, day);
        store.m_mapDayFile[sPath] = t.GetDayIdx();
        if (store.m_tmFirstRecord.GetTime() == 0 || t.GetTime() < store.m_tmFirstRecord.GetTime())
            store.m_tmFirstRecord = t;
        if (t.GetTime() > store.m_tmLastRecord.GetTime()) store.m_tmLastRecord = t;
        return sPath;
    }
};

int64_t Hits(const CWebReportData* p) { return p ? p->m_TotalData.m_i64Hits : -1; }

TEST(PeriodData, MonthWeekAndWholeRangeSumTheirDays) {
    Store s;
    for (int d : {1, 2, 3, 10, 11, 31}) s.AddDay(d);

    CWebReportData* p = s.store.mfn_p_GetStatData(202403, s.progress);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Hits(p), 1 + 2 + 3 + 10 + 11 + 31);
    EXPECT_EQ(p->m_mapOS.GetCount(), 6u);
    EXPECT_EQ(p->m_mapOS["os10"].m_i64Hits, 10);
    EXPECT_EQ(s.store.m_eStatDataMode, emSDMMonth);

    // The week of Sunday 10 March 2024 runs to Saturday 16 March.
    const int iWeek = CKTime(2024, 3, 12, 0, 0, 0).GetWeekIdx();
    EXPECT_EQ(Hits(s.store.mfn_p_GetStatData(iWeek, s.progress)), 10 + 11);
    EXPECT_EQ(Hits(s.store.mfn_p_GetStatData(20240311, s.progress)), 11);
    EXPECT_EQ(Hits(s.store.mfn_p_GetStatData(2024, s.progress)), 58);
    EXPECT_EQ(Hits(s.store.mfn_p_GetStatData(0, s.progress)), 58);
    EXPECT_EQ(s.store.m_eStatDataMode, emSDMAll);

    // A period without day files is empty, not null; no period is null.
    EXPECT_EQ(Hits(s.store.mfn_p_GetStatData(202404, s.progress)), 0);
    EXPECT_EQ(s.store.mfn_p_GetStatData(12345, s.progress), nullptr);
    EXPECT_EQ(s.store.mfn_p_GetWeekStatData(202403), nullptr);
}

TEST(PeriodData, SamePeriodIsNotReadAgain) {
    Store s;
    const std::string sPath = s.AddDay(5);
    EXPECT_EQ(Hits(s.store.mfn_p_GetStatData(202403, s.progress)), 5);
    std::filesystem::remove(sPath);
    EXPECT_EQ(Hits(s.store.mfn_p_GetStatData(202403, s.progress)), 5);
    EXPECT_EQ(Hits(s.store.mfn_p_GetDayStatData(20240305)), 0);  // another period reads again
}

TEST(PeriodData, DamagedDayFileIsSkippedWithALine) {
    Store s;
    s.AddDay(1);
    const std::string sBad = s.AddDay(2);
    s.AddDay(3);
    std::string bytes = kvsatest::ReadFile(sBad);
    WriteFile(sBad, bytes.substr(0, bytes.size() / 2));

    CapturedRunLog log(false);
    EXPECT_EQ(Hits(s.store.mfn_p_GetStatData(202403, s.progress)), 1 + 3);
    EXPECT_NE(log.Text().find("skipped damaged day file " + sBad), std::string::npos) << log.Text();
}

TEST(PeriodData, VisitPathsOfEveryReadableDayAreSummed) {
    Store s;
    const auto AddPaths = [&](int iDay, std::initializer_list<const char*> pages) {
        const CKTime t(2024, 3, iDay, 12, 0, 0);
        CExDayStatData day;
        kvsatest::ScopedValue<bool> quiet(g_bQuiteMode, true);
        fn_v_LoadDayFile(s.AddDay(iDay), day);
        CWebVisitPathItem* p = &day.m_PathTree;
        for (const char* page : pages) {
            p = p->mfn_p_GetChild(page);
            p->m_dwFlags |= kStatFlagSave;
        }
        p->m_dwHits += static_cast<unsigned int>(iDay);
        const std::string sPath = s.store.mfn_s_GetFileName(t);
        fn_v_SaveDayFile(sPath, day);
        return sPath;
    };
    AddPaths(1, {"/a", "/b"});
    AddPaths(2, {"/a", "/b"});
    const std::string sBad = AddPaths(3, {"/a", "/c"});
    AddPaths(4, {"/d"});
    // Cut after the path tree: the day's paths must not reach the sum either.
    std::string bytes = kvsatest::ReadFile(sBad);
    WriteFile(sBad, bytes.substr(0, bytes.size() - 2));

    CWebReportData* p = s.store.mfn_p_GetStatData(202403, s.progress);
    ASSERT_NE(p, nullptr);
    CWebVisitPathItem& a = *p->m_PathTree.mfn_p_GetChild("/a");
    EXPECT_EQ(a.mfn_p_GetChild("/b")->m_dwHits, 1u + 2u);
    EXPECT_EQ(a.mfn_p_GetChild("/b")->m_iDepth, 2);
    EXPECT_EQ(a.m_ChildMap.GetCount(), 1u);  // no "/c" of the damaged day
    EXPECT_EQ(p->m_PathTree.mfn_p_GetChild("/d")->m_dwHits, 4u);
    EXPECT_EQ(p->m_PathTree.mfn_i64_GetHitsCount(), 1 + 2 + 4);
}

TEST(PeriodData, GuardTrimsThroughTmpFileAndKeepsTotals) {
    const uint64_t u64Mem = g_SystemInfo.mfn_i64_GetPhyMemSize();
    struct Restore {
        uint64_t u;
        ~Restore() { g_SystemInfo.mfn_v_SetPhyMemSize(u); }
    } restore{u64Mem};
    g_SystemInfo.mfn_v_SetPhyMemSize(3);  // any arena use passes the third

    Store s;
    for (int d = 1; d <= 9; ++d) s.AddDay(d);
    const std::string sTmp = s.store.m_strDataFolder + "/tmp.dat";

    CWebReportData* p = s.store.mfn_p_GetStatData(202403, s.progress);
    EXPECT_EQ(Hits(p), 45);
    EXPECT_EQ(p->m_mapOS["os9"].m_i64Hits, 9);
    EXPECT_FALSE(fn_b_IsFileExist(sTmp.c_str()));

    // With "tmp.dat" taken by a folder the trim fails; the guard did fire,
    // and the sum goes on with every day.
    std::filesystem::create_directory(sTmp);
    CapturedRunLog log;
    p = s.store.mfn_p_GetStatData(202402, s.progress);
    p = s.store.mfn_p_GetStatData(202403, s.progress);
    EXPECT_EQ(Hits(p), 45);
    EXPECT_NE(log.Text().find("exception catched"), std::string::npos) << log.Text();
}

}  // namespace
