// The unique-address file "ip.dat": its layout, the round trip of a day's
// address set, the adoption of the file's day, refusal of cut or damaged
// files, and the rule that decides whether a day's set is kept.
#include <gtest/gtest.h>

#include <string>

#include "base/KException.h"
#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "store/StatDataManager.h"
#include "tests/testutil/TestUtil.h"

namespace {

using kvsatest::Hex;
using kvsatest::Le32;
using kvsatest::ReadFile;
using kvsatest::TempDir;
using kvsatest::WriteFile;

// A store bound to an empty temporary folder. The store is declared last and so destroyed first,
// while the folder, project and profile it was set up with still exist.
struct Bound {
    TempDir dir;
    CProjectData project;
    CProfileData profile;
    CStatDataManager store;

    Bound() {
        profile.m_strDataFolder = dir.path();
        store.mfn_v_Init(project, profile);
    }
    std::string IpDat() const { return dir.file("ip.dat"); }
};

std::string Str(const std::string& s) { return Le32(static_cast<uint32_t>(s.size() + 1)) + s + std::string(1, '\0'); }

TEST(UniqueAddressFileTest, SaveAndLoadGiveTheSetBack) {
    Bound b;
    b.store.m_iUniqueIPDayIdx = 20231114;
    b.store.m_mapUniqueIP["10.0.0.1"] = 1;
    ASSERT_TRUE(b.store.mfn_b_SaveUniqueIPData());
    EXPECT_EQ(b.store.m_iStoredUniqueIPDayIdx, 20231114);
    EXPECT_EQ(b.store.m_mapUniqueIP.GetCount(), 1u);  // the set stays
    // After the leading value come the day, the number of addresses and the addresses. The map
    // values are not in the file; loading sets them to 1.
    EXPECT_EQ(Hex(ReadFile(b.IpDat())), Hex(Le32(0x10000) + Le32(20231114) + Le32(1) + Str("10.0.0.1")));

    b.store.m_mapUniqueIP["2001:db8::1"] = 1;
    b.store.m_mapUniqueIP["host.example.com"] = 1;
    b.store.mfn_b_SaveUniqueIPData();
    // Added after the save, so a load that merged instead of replacing would give 4 addresses, not
    // 3.
    b.store.m_mapUniqueIP["not.saved"] = 1;
    ASSERT_TRUE(b.store.mfn_b_LoadUniqueIPData());
    EXPECT_EQ(b.store.m_iUniqueIPDayIdx, 20231114);
    EXPECT_EQ(b.store.m_mapUniqueIP.GetCount(), 3u);
    for (const char* addr : {"10.0.0.1", "2001:db8::1", "host.example.com"}) {
        int* pValue = nullptr;
        ASSERT_TRUE(b.store.m_mapUniqueIP.Lookup(addr, pValue)) << addr;
        EXPECT_EQ(*pValue, 1);
    }
}

TEST(UniqueAddressFileTest, LoadAdoptsTheFileDayAndEmptiesWithoutFile) {
    Bound b;
    b.store.m_mapUniqueIP["10.0.0.1"] = 1;
    b.store.m_iUniqueIPDayIdx = 20231114;
    // A missing file counts as success and leaves an empty set with day 0, unlike an empty file,
    // which throws in the next test.
    ASSERT_TRUE(b.store.mfn_b_LoadUniqueIPData());  // no file yet
    EXPECT_EQ(b.store.m_mapUniqueIP.GetCount(), 0u);
    EXPECT_EQ(b.store.m_iUniqueIPDayIdx, 0);

    b.store.m_iStoredUniqueIPDayIdx = 20231101;
    WriteFile(b.IpDat(), Le32(0x10000) + Le32(20231120) + Le32(0));
    b.store.mfn_b_LoadUniqueIPData();
    EXPECT_EQ(b.store.m_iUniqueIPDayIdx, 20231120);
    EXPECT_EQ(b.store.m_iStoredUniqueIPDayIdx, 20231120);
    EXPECT_EQ(b.store.m_mapUniqueIP.GetCount(), 0u);
}

TEST(UniqueAddressFileTest, CutOrDamagedFileThrows) {
    Bound b;
    const std::string good = Le32(0x10000) + Le32(20231114) + Le32(2) + Str("10.0.0.1") + Str("10.0.0.2");
    // Each proper prefix must throw, from 0 up to 37 of the 38 bytes (12 for the head, 13 for each
    // address).
    for (size_t n = 0; n < good.size(); ++n) {
        WriteFile(b.IpDat(), good.substr(0, n));
        EXPECT_THROW(b.store.mfn_b_LoadUniqueIPData(), CKException) << n;
    }
    // Offset 8 is the address count, after two 4-byte fields. The values are the largest signed
    // 32-bit number and the first that turns negative when read as signed.
    for (uint32_t count : {0x7FFFFFFFu, 0x80000000u}) {
        WriteFile(b.IpDat(), kvsatest::Patched(good, 8, Le32(count)));
        EXPECT_THROW(b.store.mfn_b_LoadUniqueIPData(), CKException) << count;
    }
    WriteFile(b.IpDat(), kvsatest::Patched(good, 12, Le32(0x7FFFFFFF)));  // string length
    EXPECT_THROW(b.store.mfn_b_LoadUniqueIPData(), CKException);
}

// Both conditions must hold: an age below 48 whole hours and a day not before the stored one.
// Equal days pass, as the first case shows.
TEST(UniqueAddressFileTest, SetIsKeptOnlyWhenRecentAndNotOlderThanStored) {
    CStatDataManager s;
    const long now = CKTime::GetCurTime().GetTime();
    struct Case {
        long ageSeconds;
        int day, stored;
        bool keep;
    } cases[] = {
        {47 * 3600 + 3599, 20231114, 20231114, true},  // 47 whole hours
        {48 * 3600, 20231114, 20231114, false},  // 48 whole hours
        {60, 20231114, 20231115, false},  // stored set is of a later day
        {60, 20231116, 20231115, true},
    };
    for (const Case& c : cases) {
        s.m_iUniqueIPDayIdx = c.day;
        s.m_iStoredUniqueIPDayIdx = c.stored;
        EXPECT_EQ(s.mfn_b_IsNeedStoreUniqueIPData(CKTime(now - c.ageSeconds)), c.keep) << c.ageSeconds << " " << c.day;
    }
}

}  // namespace
