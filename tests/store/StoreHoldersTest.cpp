/*
 * Checks three holders of statistics: a slot with one day's data, the cache that hands out day
 * objects by day index, and the pass that flags the records of a report set to be kept. The slot
 * test covers what release and reset leave behind. The cache tests then show that a day keeps its
 * object, that a bad index throws without adding a slot, and that emptying also clears the folder
 * and the current day. The last test trims five users down to two and reads the result from the
 * save flags.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/Globals.h"
#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "stats/DayStatData.h"
#include "stats/WebReportData.h"
#include "store/LogDataManager.h"
#include "store/ProfileStatDataManager.h"
#include "store/StatKindLimits.h"
#include "store/WebReportDataSizeLimitor.h"
#include "tests/testutil/TestUtil.h"

using kvsatest::CapturedRunLog;
using kvsatest::ScopedValue;
using kvsatest::ThrownText;

TEST(DayDataInfo, ReleaseKeepsTheDayAndResetClearsIt) {
    CDayDataInfo slot(20240131);
    EXPECT_FALSE(slot.mfn_b_IsDataValid());
    slot.mfn_v_SetData(new CDayStatData());
    EXPECT_TRUE(slot.mfn_b_IsDataValid());
    // A copy shares the day object.
    CDayDataInfo copy(slot);
    EXPECT_EQ(copy.mfn_p_GetData(), slot.mfn_p_GetData());
    slot.mfn_v_ReleaseData();
    EXPECT_FALSE(slot.mfn_b_IsDataValid());
    EXPECT_EQ(slot.mfn_i_GetDayIdx(), 20240131);
    slot.mfn_v_SetData(new CDayStatData());
    slot.mfn_v_Reset();
    EXPECT_FALSE(slot.mfn_b_IsDataValid());
    EXPECT_EQ(slot.mfn_i_GetDayIdx(), 0);
    // With no data and day 0 both calls report success even for a folder that does not exist, so
    // true does not prove that a file was read or written.
    EXPECT_TRUE(slot.mfn_b_LoadData("/nonexistent/x.dat"));
    EXPECT_TRUE(slot.mfn_b_SaveData("/nonexistent/x.dat"));
}

TEST(ProfileStatDataManager, SameDayGivesOneObjectPerDay) {
    CProfileStatDataManager cache;
    CDayStatData* p = cache.mfn_p_GetDayData(20240131);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(cache.mfn_p_GetDayData(20240131), p);
    CDayStatData* q = cache.mfn_p_GetDayData(20240201);
    EXPECT_NE(q, p);
    EXPECT_EQ(cache.mfn_p_GetDayData(20240131), p);
    EXPECT_EQ(cache.mfn_n_GetSlotCount(), 2u);
    // Fetching days does not open one, so the current day index stays 0.
    EXPECT_EQ(cache.mfn_i_GetCurDayIdx(), 0);
}

TEST(ProfileStatDataManager, InvalidDayThrowsAndChangesNothing) {
    CProfileStatDataManager cache;
    CDayStatData* p = cache.mfn_p_GetDayData(20240131);
    // Besides 0 and -1 these fail as yyyymmdd dates: 30 February, month 13, only seven digits,
    // month 99.
    for (const int iDay : {0, -1, 20240230, 20241301, 1949123, 99999999}) {
        CapturedRunLog log(false);
        EXPECT_EQ(ThrownText([&] { cache.mfn_p_GetDayData(iDay); }), "invalid day index") << iDay;
        EXPECT_NE(log.Text().find("ERROR! invalid day index"), std::string::npos) << iDay;
    }
    // The count is still 1, so the failed calls left no empty slots behind.
    EXPECT_EQ(cache.mfn_n_GetSlotCount(), 1u);
    EXPECT_EQ(cache.mfn_p_GetDayData(20240131), p);
    {
        CapturedRunLog log(true);
        EXPECT_EQ(ThrownText([&] { cache.mfn_p_GetDayData(0); }), "invalid day index");
        EXPECT_NE(log.Text().find("ProfileStatDataManager("), std::string::npos);
    }
    // No day is open, so closing finds no slot of day 0.
    CapturedRunLog log(false);
    EXPECT_EQ(ThrownText([&] { cache.mfn_v_CloseCurDayData(); }), "invalid day index");
}

TEST(ProfileStatDataManager, ResetAndReleaseLeaveNoSlots) {
    CProfileStatDataManager cache;
    cache.mfn_p_GetDayData(20240131);
    cache.mfn_p_GetDayData(20240201);
    cache.mfn_v_Reset();
    EXPECT_EQ(cache.mfn_n_GetSlotCount(), 0u);
    EXPECT_EQ(cache.mfn_i_GetCurDayIdx(), 0);
    EXPECT_TRUE(cache.mfn_s_GetFolder().empty());
    cache.mfn_p_GetDayData(20240202);
    cache.mfn_v_ReleaseData();
    EXPECT_EQ(cache.mfn_n_GetSlotCount(), 0u);
    // Slots that still hold days when the cache goes are freed with it (the
    // sanitizer build checks for leaks).
    cache.mfn_p_GetDayData(20240203);
    // No folder is set, so the name starts directly with the slash.
    EXPECT_EQ(cache.mfn_s_GetDayDataFileName(20240203), "/20240203.dat");
}

TEST(WebReportDataSizeLimitor, TrimsLikeADayAndReturnsZero) {
    ScopedValue<bool> quiet{g_bQuiteMode, true};
    // Pinned so that the expected number of kept users does not depend on the option's current
    // value.
    ScopedValue<int> factor{CLogDataManager::X().mfn_x_GetWebLogOption().m_AnalyzeOption.m_iDataSaveFactor, 1};
    CProjectData project;
    CProfileData profile;
    CReportOption node("", "", emRIDTopAuthenticatedUsers, true);
    node.mfn_v_SetItemCount(2);
    node.mfn_v_SetSortFieldType(emRSFTHits);
    node.mfn_v_SetSortType(emRSTDescending);
    profile.m_ReportOption.mfn_p_AddChildReport(node);

    CWebReportData set;
    set.mfn_v_Init(project, profile);
    for (int i = 0; i < 5; ++i) {
        CUserStatData& u = set.m_mapUser[("u" + std::to_string(i)).c_str()];
        u.m_i64Hits = i + 1;
        u.m_dwFlags = kStatFlagSave;  // cleared by the pass first
    }
    EXPECT_EQ(CWebReportDataSizeLimitor().mfn_i_ProcessData(profile, set), 0);
    std::string kept;
    for (int i = 0; i < 5; ++i)
        if (set.m_mapUser[("u" + std::to_string(i)).c_str()].m_dwFlags & kStatFlagSave) kept += std::to_string(i);
    // Users u0 to u4 have 1 to 5 hits; sorted by hits descending with an item count of 2, u4 (5)
    // and u3 (4) keep the flag.
    EXPECT_EQ(kept, "34");
}
