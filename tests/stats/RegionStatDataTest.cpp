#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "base/KException.h"
#include "base/KVector.h"
#include "stats/DailyStatData.h"
#include "stats/RegionStatData.h"
#include "tests/stats/StatTestUtil.h"

using namespace statstest;
using kvsatest::Hex;
using kvsatest::ScopedValue;

namespace {
void Set(CReferrerStatData& r, int64_t hits, unsigned int flags = 0) {
    r.m_i64Hits = hits;
    r.m_dwFlags = flags;
}
}  // namespace

TEST(Region, ChildrenAreWrittenOnlyUnderTheSaveFlag) {
    CRegionData country;
    Set(country, 5);
    CRegionData& region = country.m_mapChild["Bavaria"];
    Set(region, 3, kStatFlagSave);
    Set(region.m_mapChild["Munich"], 2);
    EXPECT_EQ(Hex(Bytes(country)), Hex(Ref(5) + Bool(false)));

    country.mfn_v_InfectFlags();  // the usual save path: the region's flag reaches the country
    EXPECT_EQ(country.m_dwFlags, kStatFlagSave);
    // The flagged region writes its city whatever the city's own flag; the city writes no children.
    const std::string bytes = Bytes(country);
    EXPECT_EQ(Hex(bytes), Hex(Ref(5) + Bool(true) + Key("Bavaria") + Ref(3) + Bool(true) + Key("Munich") + Ref(2) +
                              Bool(false) + Bool(false) + Bool(false)));
    CRegionData back;
    Set(back.m_mapChild["stale"], 1);
    Load(bytes, back);
    EXPECT_EQ(back.m_mapChild.mfn_p_Lookup("stale"), nullptr);
    EXPECT_EQ(back.m_mapChild["Bavaria"].m_mapChild["Munich"].m_i64Hits, 2);
    EXPECT_EQ(back.m_mapChild["Bavaria"].m_dwFlags, 0u);

    country.mfn_v_ClearFlags();
    EXPECT_EQ(region.m_dwFlags, 0u);
    ExpectEveryTruncationThrows<CRegionData>(bytes);
}

TEST(Region, AddCreatesMissingRegionsAndCities) {
    CRegionData a, b;
    Set(a, 1);
    Set(a.m_mapChild["North"], 1);
    Set(b, 4);
    Set(b.m_mapChild["South"], 4);
    Set(b.m_mapChild["South"].m_mapChild["Harbour"], 4);
    b.m_mapChild["South"].m_mapChild["Harbour"].m_dwSinglePageVisits = 2;
    a += b;
    EXPECT_EQ(a.m_i64Hits, 5);
    EXPECT_EQ(a.m_mapChild["North"].m_i64Hits, 1);
    EXPECT_EQ(a.m_mapChild["South"].m_mapChild["Harbour"].m_dwSinglePageVisits, 2u);
    a.mfn_v_CalcSum();
    EXPECT_EQ(a.m_i64Hits, 5);
    CRegionData c = a;
    EXPECT_EQ(c.m_mapChild["South"].m_mapChild["Harbour"].m_i64Hits, 4);
}

TEST(Region, AUsedRecordMadeNewStoresItsChildrenAsANewOneDoes) {
    // Enough names to grow a new child map once; a used map had grown far more.
    auto fill = [](CRegionData& r, int n) {
        r.m_dwFlags = kStatFlagSave;
        for (int i = 0; i < n; ++i) Set(r.m_mapChild[("place " + std::to_string(i)).c_str()], i + 1);
    };
    CRegionData fresh;
    fill(fresh, 40);
    const std::string bytes = Bytes(fresh);

    CRegionData used;
    fill(used, 5000);
    ASSERT_GT(used.m_mapChild.GetHashTableSize(), fresh.m_mapChild.GetHashTableSize());
    used.mfn_v_Reset();
    EXPECT_EQ(used.m_mapChild.GetHashTableSize(), CRegionData().m_mapChild.GetHashTableSize());
    fill(used, 40);
    EXPECT_EQ(Hex(Bytes(used)), Hex(bytes));

    // Reading into a used record, as a day read into the records of the
    // day before does.
    CRegionData reread;
    fill(reread, 5000);
    Load(bytes, reread);
    reread.m_dwFlags = kStatFlagSave;
    EXPECT_EQ(Hex(Bytes(reread)), Hex(bytes));
}

TEST(Region, DeepOrHugeInputIsRefused) {
    ScopedValue<bool> quiet(g_bQuiteMode, true);
    // A chain of children far deeper than the three levels the system writes.
    std::string deep;
    for (int i = 0; i < 10000; ++i) deep += Ref(1) + Bool(true) + Key("x");
    CRegionData r;
    const uint64_t nLive = LiveArenaItems();
    EXPECT_THROW(Load(deep, r), CKException);
    r.mfn_v_Reset();
    EXPECT_EQ(LiveArenaItems(), nLive);
    kvector<CRegionData> v;
    EXPECT_THROW(
        kvsatest::LoadArchiveBytes(Le32(243) + Ref(0) + Bool(false), [&](CKArchive& ar) { fn_v_LoadVector(ar, v); }),
        CKException);
}

TEST(AttackAndAdvertising, FormsAndMerge) {
    CServerAttackStatData a;
    EXPECT_EQ(Hex(Bytes(a)), Hex(Str("") + Le64(0) + Le64(0) + Le32(0)));
    a.m_strClientHost = "10.1.1.1";
    a.m_tmFirst = CKTime(100L);
    a.m_tmLast = CKTime(160L);
    a.m_dwAttackID = 42;
    const std::string bytes = Str("10.1.1.1") + Le64(100) + Le64(160) + Le32(42);
    EXPECT_EQ(Hex(Bytes(a)), Hex(bytes));
    CServerAttackStatData back;
    Load(bytes, back);
    EXPECT_EQ(back.m_strClientHost, "10.1.1.1");
    EXPECT_EQ(back.m_dwAttackID, 42u);
    ExpectEveryTruncationThrows<CServerAttackStatData>(bytes);

    CAdvertisingStatData ad, other;
    ad.m_View.m_i64Hits = 1;
    other.m_View.m_i64Hits = 2;
    other.m_Click.m_i64Visits = 3;
    ad += other;
    EXPECT_EQ(Hex(Bytes(ad)), Hex(Base(3) + Base(0, 3)));
}

TEST(DailyTotals, ArchiveOrderAndMerge) {
    // Give every field a distinct value, then check the stored order.
    CWebDailyStatData d;
    int64_t n = 0;
    CWebDailyStatData::mfn_v_ForEachField(d, d, [&](auto& field, auto&) {
        if constexpr (std::is_same_v<std::decay_t<decltype(field)>, int64_t>) {
            field = ++n;
        } else {
            auto* p = reinterpret_cast<int64_t*>(&field);
            for (size_t i = 0; i < sizeof(field) / 8; ++i) p[i] = ++n;
        }
    });
    ASSERT_EQ(n, 127);
    const std::string bytes = Bytes(d);
    ASSERT_EQ(bytes.size(), 1016u);
    std::string want;
    for (int64_t i = 1; i <= 127; ++i) want += Le64(i);
    EXPECT_EQ(bytes, want);
    // Spot checks of the non-member order: reserved before time taken, bounces after page time taken.
    EXPECT_EQ(d.m_i64Reserved, 14);
    EXPECT_EQ(d.m_i64Bounces, 17);
    EXPECT_EQ(d.m_i64PathHits, 19);
    EXPECT_EQ(d.m_sumReferrerSite.m_i64Hits, 37);
    EXPECT_EQ(d.m_sumDept.m_i64StayLength, 127);

    CWebDailyStatData back;
    Load(bytes, back);
    EXPECT_EQ(Bytes(back), bytes);
    back += d;
    EXPECT_EQ(back.m_sumDept.m_i64StayLength, 254);
    EXPECT_EQ(back.m_i64Reserved, 28);

    // An old file: the five referrer sums hold four values each (896 bytes).
    ScopedValue<unsigned int> v(g_dwReadProfileDatFileVer, 0x10101);
    CWebDailyStatData old;
    Load(std::string(896, '\0'), old);
    ExpectEveryTruncationThrows<CWebDailyStatData>(std::string(896, '\0'));
}
