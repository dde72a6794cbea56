#include <gtest/gtest.h>

#include "stats/BaseStatData.h"
#include "tests/stats/StatTestUtil.h"

using namespace statstest;
using kvsatest::Hex;
using kvsatest::ScopedValue;

namespace {
CWebBaseStatData Rec(int64_t hits, int64_t visits, int64_t bandwidth, int64_t pageviews, unsigned int flags) {
    CWebBaseStatData r;
    r.m_i64Hits = hits;
    r.m_i64Visits = visits;
    r.m_i64Bandwidth = bandwidth;
    r.m_i64PageViews = pageviews;
    r.m_dwFlags = flags;
    return r;
}
}  // namespace

TEST(BaseStat, AddMergesCountersAndOrsFlags) {
    CWebBaseStatData a = Rec(1, 2, 3, 4, kStatFlagSave);
    a += Rec(10, 20, 30, 40, kStatFlagVisitOpen);
    EXPECT_EQ(a.m_i64Hits, 11);
    EXPECT_EQ(a.m_i64Visits, 22);
    EXPECT_EQ(a.m_i64Bandwidth, 33);
    EXPECT_EQ(a.m_i64PageViews, 44);
    EXPECT_EQ(a.m_dwFlags, 3u);
    a.mfn_v_AddFlags(4);
    EXPECT_EQ(a.m_dwFlags, 7u);
    a.mfn_v_InfectFlags();
    EXPECT_EQ(a.m_dwFlags, 7u);
    a.mfn_v_ClearFlags();
    EXPECT_EQ(a.m_dwFlags, 0u);
    EXPECT_EQ(a.m_i64Hits, 11);
    a.mfn_v_Reset();
    EXPECT_EQ(Bytes(a), Base(0));
}

TEST(BaseStat, ArchivePutsPageviewsBeforeBandwidthAndDropsFlags) {
    const CWebBaseStatData r = Rec(5, 2, 1000, 3, kStatFlagSave | kStatFlagVisitOpen);
    EXPECT_EQ(Hex(Bytes(r)), Hex(Le64(5) + Le64(2) + Le64(3) + Le64(1000)));
    CWebBaseStatData back = Rec(9, 9, 9, 9, kStatFlagSave);
    Load(Bytes(r), back);
    EXPECT_EQ(back.m_i64PageViews, 3);
    EXPECT_EQ(back.m_i64Bandwidth, 1000);
    EXPECT_EQ(back.m_dwFlags, 0u);
}

TEST(BaseStat, SumBlocksAddRecordsInTheirOwnOrder) {
    CWebBaseStatSumData s;
    s += Rec(5, 2, 1000, 3, 1);
    s += s;
    EXPECT_EQ(Hex(Bytes(s)), Hex(Le64(10) + Le64(4) + Le64(6) + Le64(2000)));
    CWebBaseStatSumData back;
    Load(Bytes(s), back);
    EXPECT_EQ(back.m_i64Bandwidth, 2000);
}

TEST(BaseStat, ReferrerSumReadsItsTailOnlyFromNewerFiles) {
    CReferrerStatSumData s;
    s.m_i64Hits = 1;
    s.m_i64SinglePageVisits = 2;
    s.m_i64MultiPageVisits = 3;
    s.m_i64StayLength = 4;
    const std::string full = Bytes(s);
    ASSERT_EQ(full.size(), 56u);
    for (unsigned int ver : {0x10102u, 0x10103u}) {
        ScopedValue<unsigned int> v(g_dwReadProfileDatFileVer, ver);
        CReferrerStatSumData back;
        Load(full, back);
        EXPECT_EQ(back.m_i64StayLength, 4);
    }
    ScopedValue<unsigned int> v(g_dwReadProfileDatFileVer, 0x10101);
    CReferrerStatSumData back;
    back.m_i64StayLength = 77;  // an old file leaves the tail as it was
    Load(full.substr(0, 32), back);
    EXPECT_EQ(back.m_i64Hits, 1);
    EXPECT_EQ(back.m_i64SinglePageVisits, 0);
    EXPECT_EQ(back.m_i64StayLength, 77);
}
