#include <gtest/gtest.h>

#include "base/KException.h"
#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "stats/WebReportData.h"
#include "tests/stats/StatTestUtil.h"
#include "tests/testutil/DayFixture.h"

using namespace statstest;
using kvsatest::ReadFile;
using kvsatest::ScopedValue;
using kvsatest::TempDir;
using kvsatest::WriteFile;

namespace {
struct Fixture : kvsatest::DayFixture {
    std::string path = dir.file("tmp.dat");

    // A day of y-m-d with hits h: file "/a", OS "Linux" and "Hidden", a file
    // type and a country.
    CExDayStatData Day(int y, int m, int d, int64_t h) {
        CExDayStatData day = DayFixture::Day(CKTime(y, m, d, 8, 0, 0), CKTime(y, m, d, 20, 0, 0), h);
        day.m_TotalData.m_i64Visits = 1;
        CWebFileStatData& f = day.m_mapFile["/a"];
        f.m_i64Hits = h;
        f.m_dwEntries = 1;
        f.m_i64TimeTaken = 10;
        day.m_mapOS["Linux"].m_i64Hits = 2;
        day.m_mapOS["Hidden"].m_i64Hits = 1;
        day.m_vecFileType[0].m_i64Hits = h;
        day.m_vecRegion[5].m_i64Hits = 1;
        return day;
    }
    // Saturday, Sunday and Monday across a month end; the Sunday also has an
    // OS without text, the Monday a browser with 0 hits. Everything but
    // "Hidden" gets the save bit.
    void Fill(CWebReportData& s) {
        CExDayStatData sun = Day(2024, 3, 31, 5);
        sun.m_mapOS[""].m_i64Hits = 1;
        CExDayStatData mon = Day(2024, 4, 1, 7);
        mon.m_mapBrowser["Lynx"].m_i64Hits = 0;
        s += Day(2024, 3, 30, 3);
        s += sun;
        s += mon;
        for (const char* k : {"Linux", ""}) s.m_mapOS[k].m_dwFlags |= 1u;
        s.m_mapBrowser["Lynx"].m_dwFlags |= 1u;
        s.m_mapFile["/a"].m_dwFlags |= 1u;
    }
};
}  // namespace

TEST(ReportDataFile, EmptySetLayout) {
    Fixture f;
    CWebReportData s;
    f.Init(s);
    const std::string bytes = kvsatest::ArchiveBytes([&](CKArchive& ar) { EXPECT_TRUE(s.mfn_b_Save(ar)); });
    std::string want = Bytes(static_cast<const CExDayStatData&>(s)) + Le32(0) + Le32(0) + Le32(7);
    for (int i = 0; i < 7; ++i) want += Bytes(CWebDailyStatData());
    for (size_t n : {s.m_vecFileType.size(), s.m_vecSearchEngine.size(), size_t{243}}) {
        want += Le32(static_cast<uint32_t>(n));
        for (size_t i = 0; i < n; ++i) want += Le32(0);
    }
    want += std::string(18, '\0');
    EXPECT_EQ(s.m_vecDailyFileType.size(), s.m_vecFileType.size());
    EXPECT_EQ(bytes, want);
}

TEST(ReportDataFile, SaveAndLoadKeepsTheFlaggedPeriod) {
    Fixture f;
    CWebReportData s;
    f.Init(s);
    f.Fill(s);
    fn_v_SaveReportDataFile(f.path, s);
    // The key without text is written as the string "", with its one day.
    EXPECT_NE(ReadFile(f.path).find(Bool(true) + Str("") + Le32(1) + Le32(20240331)), std::string::npos);

    CWebReportData back;
    f.Init(back);
    back.m_mapDailyDept["stale"][1].m_i64Hits = 1;
    fn_v_LoadReportDataFile(f.path, back);

    ASSERT_EQ(back.m_mapDayData.size(), 3u);
    EXPECT_EQ(back.m_mapDayData.at(20240331).m_i64Hits, 5);
    EXPECT_EQ(back.m_mapDayData.at(20240401).m_i64Visits, 1);
    ASSERT_EQ(back.m_mapMonthData.size(), 2u);
    EXPECT_EQ(back.m_mapMonthData.at(202403).m_i64Hits, 8);
    EXPECT_EQ(back.m_mapMonthData.at(202404).m_i64Hits, 7);
    ASSERT_EQ(back.m_vecDayOfWeekData.size(), 7u);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(back.m_vecDayOfWeekData[i].m_i64Hits, s.m_vecDayOfWeekData[i].m_i64Hits) << i;
    ASSERT_EQ(back.m_vecDailyFileType.size(), s.m_vecDailyFileType.size());
    ASSERT_EQ(back.m_vecDailySearchEngine.size(), s.m_vecDailySearchEngine.size());
    ASSERT_EQ(back.m_vecDailyRegion.size(), 243u);
    EXPECT_EQ(back.m_vecDailyFileType[0].at(20240401).m_i64Hits, 7);
    EXPECT_EQ(back.m_vecDailyRegion[5].at(20240331).m_i64Hits, 1);
    EXPECT_EQ(back.m_vecDailyRegion[5].size(), 3u);
    EXPECT_TRUE(back.m_vecDailyRegion[4].empty());  // no hits on any day: no day entries

    // Summed tables keep the flagged entries with hits; the daily tables the
    // flagged keys whatever their hits, with all their days.
    EXPECT_EQ(back.m_mapFile["/a"].m_i64Hits, 15);
    EXPECT_EQ(back.m_mapOS.GetCount(), 2u);
    EXPECT_FALSE(back.m_mapBrowser.mfn_p_Lookup("Lynx"));
    ASSERT_EQ(back.m_mapDailyFile.GetCount(), 1u);
    const CDailyFileMap& file = back.m_mapDailyFile["/a"];
    ASSERT_EQ(file.size(), 3u);
    EXPECT_EQ(file.at(20240330).m_i64Hits, 3);
    EXPECT_EQ(file.at(20240401).m_dwEntries, 1u);
    EXPECT_EQ(file.at(20240401).m_i64TimeTaken, 10);
    ASSERT_EQ(back.m_mapDailyOS.GetCount(), 2u);  // "Hidden" is gone
    EXPECT_EQ(back.m_mapDailyOS["Linux"].size(), 3u);
    EXPECT_EQ(back.m_mapDailyOS[""].at(20240331).m_i64Hits, 1);
    ASSERT_EQ(back.m_mapDailyBrowser.GetCount(), 1u);
    EXPECT_EQ(back.m_mapDailyBrowser["Lynx"].size(), 1u);
    EXPECT_TRUE(back.m_mapDailyDept.IsEmpty());
}

TEST(ReportDataFile, TruncatedOrDamagedFilesThrowAndFreeWhatWasRead) {
    ScopedValue<bool> quiet(g_bQuiteMode, true);
    Fixture f;
    CWebReportData s;
    f.Init(s);
    f.Fill(s);
    fn_v_SaveReportDataFile(f.path, s);
    const std::string bytes = ReadFile(f.path);
    const uint64_t nLive = LiveArenaItems();
    auto expectThrows = [&](const std::string& data, const std::string& what) {
        WriteFile(f.path, data);
        CWebReportData d;
        f.Init(d);
        EXPECT_THROW(fn_v_LoadReportDataFile(f.path, d), CKException) << what;
    };
    const size_t nStep = bytes.size() / 64 + 1;
    for (size_t n = 0; n < bytes.size(); n += (n < 64 || n + 64 > bytes.size()) ? 1 : nStep)
        expectThrows(bytes.substr(0, n), "cut at " + std::to_string(n));
    // Counts that the rest of the file cannot hold: the day map count, the
    // weekday count and the country count.
    const size_t posDays = Bytes(static_cast<const CExDayStatData&>(s)).size();
    const size_t posWeek = posDays + Bytes(s.m_mapDayData).size() + Bytes(s.m_mapMonthData).size();
    const size_t posRegion = posWeek + Bytes(s.m_vecDayOfWeekData).size() + Bytes(s.m_vecDailyFileType).size() +
                             Bytes(s.m_vecDailySearchEngine).size();
    ASSERT_EQ(bytes.substr(posWeek, 4), Le32(7));
    ASSERT_EQ(bytes.substr(posRegion, 4), Le32(243));
    for (size_t pos : {posDays, posWeek, posRegion})
        for (uint32_t bad : {0x7FFFFFFFu, 0xFFFFFFFFu})
            expectThrows(kvsatest::Patched(bytes, pos, Le32(bad)), "count at " + std::to_string(pos));
    // A daily-table key with a bad length word.
    const size_t posKey = bytes.find(Bool(true) + Str("Linux"));
    ASSERT_NE(posKey, std::string::npos);
    expectThrows(kvsatest::Patched(bytes, posKey + 1, Le32(0x40000000u)), "key length");
    EXPECT_EQ(LiveArenaItems(), nLive);
}

TEST(ReportDataFile, FailedSaveLeavesTheOldFile) {
    ScopedValue<bool> quiet(g_bQuiteMode, true);
    Fixture f;
    // A name the file system takes, but not with the temporary suffix that
    // the safe write adds.
    const std::string path = f.dir.file(std::string(250, 't'));
    CWebReportData s;
    f.Init(s);
    f.Fill(s);
    WriteFile(path, "old period");
    EXPECT_EQ(kvsatest::ThrownText([&] { fn_v_SaveReportDataFile(path, s); }), "failed in creating " + path);
    EXPECT_EQ(ReadFile(path), "old period");
    EXPECT_THROW(fn_v_LoadReportDataFile(f.dir.file("missing.dat"), s), CKException);
}
