/*
 * Checks how a day record is sized, reset, merged and copied, without running the generation that
 * normally fills its derived tables. Days supplies two records already initialised with the
 * fixture's project and profile, and each test writes values straight into their tables. Init must
 * come before indexing depths or regions, because a new or reset record has none.
 */
#include <gtest/gtest.h>

#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "stats/ExDayStatData.h"
#include "tests/testutil/DayFixture.h"
#include "tests/testutil/TestUtil.h"

namespace {
struct Days : kvsatest::DayFixture {
    CExDayStatData a, b;
    Days() {
        Init(a);
        Init(b);
    }
};
}  // namespace

TEST(ExDayStat, InitSizesDepthsAndRegionsKeepingValues) {
    Days d;
    EXPECT_EQ(d.a.m_vecVisitDepth.size(), 21u);
    EXPECT_EQ(d.a.m_vecRegion.size(), 243u);
    d.a.m_vecVisitDepth.assign(25, 1);
    d.a.mfn_v_Init(d.project, d.profile);
    // Init cuts the 25 buckets to 21 and keeps their values; in the next case it extends 5 buckets
    // with zeros.
    EXPECT_EQ(d.a.m_vecVisitDepth, kvector<int64_t>(21, 1));
    d.a.m_vecVisitDepth.assign({1, 2, 3, 4, 5});
    d.a.mfn_v_Init(d.project, d.profile);
    ASSERT_EQ(d.a.m_vecVisitDepth.size(), 21u);
    EXPECT_EQ(d.a.m_vecVisitDepth[4], 5);
    EXPECT_EQ(d.a.m_vecVisitDepth[5], 0);

    d.a.m_IPv6Data.m_i64Hits = 3;
    d.a.m_mapOS["Linux"].m_i64Hits = 1;
    d.a.m_mapVisitorDayData["v"].m_bHasData = true;
    d.a.mfn_v_Reset();
    EXPECT_TRUE(d.a.m_vecVisitDepth.empty());
    EXPECT_TRUE(d.a.m_vecRegion.empty());
    EXPECT_TRUE(d.a.m_vecHourData.empty());
    EXPECT_EQ(d.a.m_IPv6Data.m_i64Hits, 0);
    EXPECT_TRUE(d.a.m_mapOS.IsEmpty());
    EXPECT_TRUE(d.a.m_mapVisitorDayData.IsEmpty());
}

TEST(ExDayStat, MergeAddsDerivedTablesAndCountsDistinctVisitors) {
    Days d;
    d.a.m_TotalData.m_i64UniqueVisitors = 4;
    d.b.m_TotalData.m_i64UniqueVisitors = 3;
    d.a += d.b;  // both unique tables empty: the totals' sum stays
    // Without ids on either side the overlap is unknown, so 4 + 3 = 7 stands.
    EXPECT_EQ(d.a.m_TotalData.m_i64UniqueVisitors, 7);

    d.a.m_mapUniqueVisitor["x"] = 2;
    d.a.m_mapUniqueVisitor["y"] = 1;
    d.b.m_mapUniqueVisitor["x"] = 3;
    d.b.m_mapOS["Linux"].m_i64Hits = 2;
    d.b.m_mapDept["Sales"].m_dwSinglePageVisits = 1;
    d.b.m_mapClassCNet[0x0A000100u].m_i64Hits = 5;
    d.b.m_vecVisitDepth[2] = 6;
    d.b.m_IPv4Data.m_i64Hits = 9;
    d.b.m_vecRegion[7].m_i64Hits = 1;
    d.b.m_vecRegion[7].m_mapChild["Region"].m_i64Hits = 1;
    // "x" is in both records and its visits add to 2 + 3 = 5. The total is then taken from the two
    // distinct ids, replacing the summed count.
    d.a += d.b;
    EXPECT_EQ(d.a.m_mapUniqueVisitor.GetCount(), 2u);
    EXPECT_EQ(static_cast<int>(d.a.m_mapUniqueVisitor["x"]), 5);
    EXPECT_EQ(d.a.m_TotalData.m_i64UniqueVisitors, 2);  // distinct ids
    EXPECT_EQ(d.a.m_mapOS["Linux"].m_i64Hits, 2);
    EXPECT_EQ(d.a.m_mapDept["Sales"].m_dwSinglePageVisits, 1u);
    EXPECT_EQ(d.a.m_mapClassCNet[0x0A000100u].m_i64Hits, 5);
    EXPECT_EQ(d.a.m_vecVisitDepth[2], 6);
    EXPECT_EQ(d.a.m_IPv4Data.m_i64Hits, 9);
    EXPECT_EQ(d.a.m_vecRegion[7].m_mapChild["Region"].m_i64Hits, 1);

    // Regions of another length are skipped (debug line); the rest adds.
    CExDayStatData never;
    kvsatest::CapturedRunLog log;
    never += d.b;
    EXPECT_TRUE(never.m_vecRegion.empty());
    EXPECT_EQ(never.m_mapOS["Linux"].m_i64Hits, 2);
    EXPECT_NE(log.Text().find("ExDayStatData("), std::string::npos);
}

TEST(ExDayStat, PendingBlocksAreNeverCopied) {
    Days d;
    d.a.m_mapVisitorDayData["pending"].m_TotalData.m_i64Hits = 1;
    d.a.m_mapSearchPhrase["kvsa"].m_i64Hits = 2;
    d.a.m_mapUniqueVisitor["v"] = 1;
    const CExDayStatData copy(d.a);
    EXPECT_TRUE(copy.m_mapVisitorDayData.IsEmpty());
    EXPECT_EQ(copy.m_mapUniqueVisitor.GetCount(), 1u);
    EXPECT_EQ(copy.m_vecRegion.size(), 243u);

    d.b.m_mapVisitorDayData["own"].m_bHasData = true;
    d.b.m_mapOS["only-b"].m_i64Hits = 1;
    // Assignment replaces the ordinary tables, which removes "only-b", but the target keeps the
    // pending block it already had.
    d.b = d.a;
    EXPECT_EQ(d.b.m_mapVisitorDayData.GetCount(), 1u);
    EXPECT_TRUE(d.b.m_mapVisitorDayData["own"].m_bHasData);
    EXPECT_TRUE(d.b.m_mapOS.IsEmpty());
    EXPECT_EQ(d.b.m_mapSearchPhrase["kvsa"].m_i64Hits, 2);
}
