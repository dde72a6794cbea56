/*
 * Adds days and whole sets into a period set and checks where their numbers land. One added day
 * feeds the totals, its day, its month, its weekday and a daily entry under each key, such as a
 * file or an OS. Day keys read as year, month and day in one number (20240330) and month keys as
 * year and month (202403). A set has to go through mfn_v_Init before days are added, with the
 * options the days are sized from, so that the vector positions of both sides match.
 */
#include <gtest/gtest.h>

#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "stats/WebReportData.h"
#include "tests/testutil/TestUtil.h"

namespace {
// A period set and days sized from the same options.
struct Period {
    CProjectData project;
    CProfileData profile;
    CWebReportData set;
    // Reset comes first because it empties the vectors that Init then sizes.
    Period() {
        set.mfn_v_Reset();
        set.mfn_v_Init(project, profile);
    }
    // A day from 08:00 to 20:00 of y-m-d, hits h in its totals, a file "/a",
    // an OS, a file type and a country.
    CExDayStatData Day(int y, int m, int d, int64_t h) {
        CExDayStatData day;
        day.mfn_v_Init(project, profile);
        day.m_bHasData = true;
        day.m_tmFirst = CKTime(y, m, d, 8, 0, 0);
        day.m_tmLast = CKTime(y, m, d, 20, 0, 0);
        day.m_TotalData.m_i64Hits = h;
        day.m_TotalData.m_i64Visits = 1;
        CWebFileStatData& f = day.m_mapFile["/a"];
        f.m_i64Hits = h;
        f.m_dwEntries = 1;
        f.m_i64TimeTaken = 10;
        day.m_mapOS["Linux"].m_i64Hits = 2;
        // File types and countries are addressed by position, files and systems by key, so each
        // day exercises both kinds of storage.
        day.m_vecFileType[0].m_i64Hits = h;
        day.m_vecRegion[5].m_i64Hits = 1;
        return day;
    }
};
}  // namespace

TEST(WebReportData, ThreeDaysAddUpByDayMonthWeekdayAndKey) {
    Period p;
    // Saturday, Sunday, Monday across a month end.
    CExDayStatData sat = p.Day(2024, 3, 30, 3);
    CExDayStatData sun = p.Day(2024, 3, 31, 5);
    CExDayStatData mon = p.Day(2024, 4, 1, 7);
    sun.m_mapOS[""].m_i64Hits = 1;  // no key text
    // The lookup alone makes the entry; the zero is set to show that an entry without hits is
    // carried over too.
    mon.m_mapBrowser["Lynx"].m_i64Hits = 0;  // zero hits still count
    p.set += sat;
    p.set += sun;
    p.set += mon;

    ASSERT_EQ(p.set.m_mapDayData.size(), 3u);
    EXPECT_EQ(p.set.m_mapDayData.at(20240330).m_i64Hits, 3);
    EXPECT_EQ(p.set.m_mapDayData.at(20240401).m_i64Hits, 7);
    ASSERT_EQ(p.set.m_mapMonthData.size(), 2u);
    // March holds two of the days, 3 + 5.
    EXPECT_EQ(p.set.m_mapMonthData.at(202403).m_i64Hits, 8);
    EXPECT_EQ(p.set.m_mapMonthData.at(202404).m_i64Hits, 7);
    // Sunday the 31st brought 5, Monday 7 and Saturday 3.
    const std::vector<int64_t> weekdayHits = {5, 7, 0, 0, 0, 0, 3};  // Sunday first
    ASSERT_EQ(p.set.m_vecDayOfWeekData.size(), 7u);
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(p.set.m_vecDayOfWeekData[i].m_i64Hits, weekdayHits[i]) << i;

    // One key, three day entries, file fields carried; the day part sums.
    ASSERT_EQ(p.set.m_mapDailyFile.GetCount(), 1u);
    const CDailyFileMap& file = p.set.m_mapDailyFile["/a"];
    ASSERT_EQ(file.size(), 3u);
    // Read with at(), which throws on a missing day, where [] would quietly add an empty one.
    EXPECT_EQ(file.at(20240331).m_i64Hits, 5);
    EXPECT_EQ(file.at(20240331).m_dwEntries, 1u);
    EXPECT_EQ(file.at(20240331).m_i64TimeTaken, 10);
    EXPECT_EQ(p.set.m_mapFile["/a"].m_i64Hits, 15);
    // The range runs from the earliest start to the latest end of the three days.
    EXPECT_EQ(p.set.m_tmFirst, CKTime(2024, 3, 30, 8, 0, 0));
    EXPECT_EQ(p.set.m_tmLast, CKTime(2024, 4, 1, 20, 0, 0));
    EXPECT_EQ(p.set.m_mapDailyOS["Linux"].size(), 3u);
    EXPECT_EQ(p.set.m_mapDailyOS[""].at(20240331).m_i64Hits, 1);
    // Checked before the value, since the entry has to exist although its hits are zero.
    ASSERT_EQ(p.set.m_mapDailyBrowser["Lynx"].count(20240401), 1u);
    EXPECT_EQ(p.set.m_mapDailyBrowser["Lynx"].at(20240401).m_i64Hits, 0);
    EXPECT_EQ(p.set.m_vecDailyFileType[0].at(20240401).m_i64Hits, 7);
    EXPECT_EQ(p.set.m_vecDailyRegion[5].size(), 3u);
    // A country (file type, search engine) that adds nothing on a day has no
    // entry for it: the daily charts read a missing day as zero.
    for (size_t i = 0; i < p.set.m_vecDailyRegion.size(); ++i) {
        if (i == 5) continue;
        EXPECT_TRUE(p.set.m_vecDailyRegion[i].empty()) << i;
    }
    EXPECT_EQ(p.set.m_vecDailyFileType[1].count(20240330), 0u);

    // The same day again doubles under the same day, month and weekday.
    p.set += mon;
    EXPECT_EQ(p.set.m_mapDayData.size(), 3u);
    // 7 + 7 under the same key; no fourth day appears.
    EXPECT_EQ(p.set.m_mapDayData.at(20240401).m_i64Hits, 14);
    EXPECT_EQ(p.set.m_mapMonthData.at(202404).m_i64Hits, 14);
    EXPECT_EQ(p.set.m_vecDayOfWeekData[1].m_i64Hits, 14);
    EXPECT_EQ(p.set.m_mapDailyFile["/a"].at(20240401).m_i64Hits, 14);
}

TEST(WebReportData, DayPastMidnightCountsUnderItsFirstDay) {
    Period p;
    CExDayStatData day = p.Day(2024, 4, 1, 4);
    // The day now ends half an hour into the next date.
    day.m_tmLast = CKTime(2024, 4, 2, 0, 30, 0);
    // Has to stand before the addition, as the message is logged during it.
    kvsatest::CapturedRunLog log;
    p.set += day;
    // The whole day goes under the date of its start, and nothing is split off to April 2. The odd
    // range is only logged.
    EXPECT_EQ(p.set.m_mapDayData.size(), 1u);
    EXPECT_EQ(p.set.m_mapDayData.count(20240401), 1u);
    EXPECT_NE(log.Text().find("WebReportData(196) : ERROR! message: wrong date range"), std::string::npos);
}

TEST(WebReportData, ResetEmptiesAndInitSizes) {
    Period p;
    EXPECT_EQ(p.set.m_vecDailyRegion.size(), 243u);
    // The daily vectors run parallel to the plain ones, one daily map per position.
    EXPECT_EQ(p.set.m_vecDailyFileType.size(), p.set.m_vecFileType.size());
    EXPECT_EQ(p.set.m_vecDailySearchEngine.size(), p.set.m_vecSearchEngine.size());
    p.set += p.Day(2024, 4, 1, 4);
    // Set by hand so that the reset has something to clear in these two fields.
    p.set.m_iMostActiveHour = 3;
    p.set.m_vecNumberOfVisit.assign(16, 1);

    p.set.mfn_v_Reset();
    EXPECT_TRUE(p.set.m_mapDayData.empty());
    EXPECT_TRUE(p.set.m_mapMonthData.empty());
    EXPECT_TRUE(p.set.m_vecDayOfWeekData.empty());
    EXPECT_TRUE(p.set.m_mapDailyFile.IsEmpty());
    EXPECT_TRUE(p.set.m_mapDailyOS.IsEmpty());
    EXPECT_TRUE(p.set.m_vecDailyRegion.empty());
    EXPECT_TRUE(p.set.m_vecDailyFileType.empty());
    EXPECT_TRUE(p.set.m_vecNumberOfVisit.empty());
    EXPECT_TRUE(p.set.m_mapFile.IsEmpty());
    EXPECT_EQ(p.set.m_iMostActiveHour, -1);

    p.set.mfn_v_Init(p.project, p.profile);
    // A second Init must not append: there are still 7 weekdays and 243 countries afterwards.
    p.set.mfn_v_Init(p.project, p.profile);
    EXPECT_EQ(p.set.m_vecDayOfWeekData.size(), 7u);
    EXPECT_EQ(p.set.m_vecDailyRegion.size(), 243u);
    EXPECT_TRUE(p.set.m_vecDailyRegion[5].empty());
}

TEST(WebReportData, LongerDayVectorsAddOnlyWithinThePeriod) {
    // A day file of an older option set may carry more file types.
    Period p;
    CExDayStatData day = p.Day(2024, 4, 1, 4);
    const size_t n = p.set.m_vecDailyFileType.size();
    // Three positions more than the period has, with hits in the last of them.
    day.m_vecFileType.resize(n + 3);
    day.m_vecFileType[n + 2].m_i64Hits = 9;
    p.set += day;
    // The period keeps its own length; the surplus positions get no daily map, while position 0 is
    // added as usual.
    EXPECT_EQ(p.set.m_vecDailyFileType.size(), n);
    EXPECT_EQ(p.set.m_vecDailyFileType[0].at(20240401).m_i64Hits, 4);
}

TEST(WebReportData, WholeSetsAddAndCopy) {
    Period a, b;
    a.set += a.Day(2024, 4, 1, 4);
    b.set += b.Day(2024, 4, 1, 6);
    b.set += b.Day(2024, 4, 2, 1);
    b.set.m_mapTrackedFile["t"].m_i64Hits = 1;
    // Rebuilds the array of tracked files from the map. Its elements point into the map of the
    // same set.
    b.set.mfn_v_RefreshTrackedFileArray();

    a.set += b.set;
    EXPECT_EQ(a.set.m_mapDayData.at(20240401).m_i64Hits, 10);
    // 4 + 6 for April 1 and 1 for April 2.
    EXPECT_EQ(a.set.m_mapMonthData.at(202404).m_i64Hits, 11);
    EXPECT_EQ(a.set.m_vecDayOfWeekData[1].m_i64Hits, 10);
    EXPECT_EQ(a.set.m_mapDailyFile["/a"].size(), 2u);
    EXPECT_EQ(a.set.m_mapDailyFile["/a"].at(20240401).m_i64Hits, 10);
    EXPECT_EQ(a.set.m_vecDailyRegion[5].at(20240401).m_i64Hits, 2);
    // Adding does not carry the array over; its pointers would lead into the map of b.
    EXPECT_TRUE(a.set.m_vecTrackedFile.empty());

    CWebReportData c;
    c = b.set;
    EXPECT_EQ(c.m_mapDailyFile["/a"].at(20240401).m_i64Hits, 6);
    EXPECT_EQ(c.m_vecDayOfWeekData.size(), 7u);
    ASSERT_EQ(c.m_vecTrackedFile.size(), 1u);
    // A copied set must point into its own map. Pointers taken over as they are would refer to b
    // and dangle once b is gone.
    EXPECT_EQ(c.m_vecTrackedFile[0].m_pData, &c.m_mapTrackedFile.mfn_p_Lookup("t")->value);
}
