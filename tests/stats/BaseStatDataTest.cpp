/*
 * Checks how the counter records add up and which bytes they put into the archive. Records and
 * sums are filled with known values, turned into bytes and compared with a string put together
 * from little-endian words, then loaded into objects that hold other values. The archive has its
 * own field order and carries no flags. The referrer sum also depends on the global file version,
 * which the tests set for a scope, so that it goes back to its old value afterwards.
 */
#include <gtest/gtest.h>

#include "stats/BaseStatData.h"
#include "stats/DailyStatData.h"
#include "stats/RefererStatData.h"
#include "tests/stats/StatTestUtil.h"

using namespace statstest;
using kvsatest::Hex;
using kvsatest::ScopedValue;

namespace {
// Takes bandwidth before pageviews, while the archive stores pageviews first. Mixing up the two
// orders is the easy mistake when reading the expected bytes below.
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
    // The bytes hold no flags, so the check of the cleared flags above is not repeated by this
    // one.
    EXPECT_EQ(Bytes(a), Base(0));
}

TEST(BaseStat, ArchivePutsPageviewsBeforeBandwidthAndDropsFlags) {
    const CWebBaseStatData r = Rec(5, 2, 1000, 3, kStatFlagSave | kStatFlagVisitOpen);
    EXPECT_EQ(Hex(Bytes(r)), Hex(Le64(5) + Le64(2) + Le64(3) + Le64(1000)));
    // Filled with nines and a flag, so that a value the load leaves alone would show. The flags
    // end at 0 although the archive has none to read.
    CWebBaseStatData back = Rec(9, 9, 9, 9, kStatFlagSave);
    Load(Bytes(r), back);
    EXPECT_EQ(back.m_i64PageViews, 3);
    EXPECT_EQ(back.m_i64Bandwidth, 1000);
    EXPECT_EQ(back.m_dwFlags, 0u);
}

TEST(BaseStat, SumBlocksAddRecordsInTheirOwnOrder) {
    CWebBaseStatSumData s;
    s += Rec(5, 2, 1000, 3, 1);
    // Adding a sum to itself must double it: 5, 2, 3 and 1000 become 10, 4, 6 and 2000.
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
    // Seven values of 8 bytes: four counters, then the tail of three.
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
    // The first 32 bytes are the four counters, all that version 0x10101 stores.
    Load(full.substr(0, 32), back);
    EXPECT_EQ(back.m_i64Hits, 1);
    EXPECT_EQ(back.m_i64SinglePageVisits, 0);
    EXPECT_EQ(back.m_i64StayLength, 77);
}

// Each record's values land in the archive in their own order, whatever the
// member order: every value distinct, filled in archive order, reads back as
// 1, 2, 3, ... (a daily record: 20 totals, then its 23 sums of 4 or 7).
TEST(BaseStat, RecordsStoreEveryValueInArchiveOrder) {
    int64_t n = 0;
    // The walk visits fields of two objects in pairs; d is passed as both, and the second is not
    // used. The branch goes by field type, and the referrer sums take three more numbers than the
    // plain ones.
    auto fill = [&](auto& field, auto&) {
        using F = std::decay_t<decltype(field)>;
        if constexpr (std::is_same_v<F, int64_t>) {
            field = ++n;
        } else {
            field.m_i64Hits = ++n;
            field.m_i64Visits = ++n;
            field.m_i64PageViews = ++n;
            field.m_i64Bandwidth = ++n;
            if constexpr (std::is_same_v<F, CReferrerStatSumData>) {
                field.m_i64SinglePageVisits = ++n;
                field.m_i64MultiPageVisits = ++n;
                field.m_i64StayLength = ++n;
            }
        }
    };
    CWebDailyStatData d;
    CWebDailyStatData::mfn_v_ForEachField(d, d, fill);
    // 20 totals, 18 sums of four and 5 of seven: 20 + 72 + 35 = 127. A new field changes this
    // number and the file layout with it.
    ASSERT_EQ(n, 127);
    std::string sExpect;
    for (int64_t i = 1; i <= n; ++i) sExpect += Le64(i);
    EXPECT_EQ(Hex(Bytes(d)), Hex(sExpect));

    CReferrerStatData r;
    r.m_i64Hits = 1;
    r.m_i64Visits = 2;
    r.m_i64PageViews = 3;
    r.m_i64Bandwidth = 4;
    r.m_dwSinglePageVisits = 5;
    // The largest 32-bit count and a negative stay show that neither is widened or cut wrongly.
    // The save flag set below must leave no trace in the bytes.
    r.m_dwMultiPageVisits = 0xFFFFFFFFu;
    r.m_i64StayLength = -7;
    r.m_dwFlags = kStatFlagSave;
    EXPECT_EQ(Hex(Bytes(r)), Hex(Ref(1, 2, 3, 4, 5, 0xFFFFFFFFu, -7)));
}
