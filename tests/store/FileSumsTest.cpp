// The checksum list of a data folder: its own damage is found, a file that
// differs from its entry is found, and a folder without a list (or a file
// without an entry) is read as before.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/KException.h"
#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "store/FileSums.h"
#include "store/StatDataManager.h"
#include "tests/testutil/TestUtil.h"

namespace fs = std::filesystem;

namespace {

using kvsatest::ReadFile;
using kvsatest::TempDir;
using kvsatest::WriteFile;

TEST(FileSums, ListReadsBackAndAnyDamageToItIsFound) {
    TempDir dir;
    WriteFile(dir.file("a.dat"), "first file");
    WriteFile(dir.file("20240301.dat"), std::string(5000, 'x'));
    CStoredFileSums sums;
    for (const char* p : {"a.dat", "20240301.dat"}) {
        SFileSum sum;
        ASSERT_TRUE(CStoredFileSums::fn_b_SumFile(dir.file(p), sum));
        sums.mfn_v_Set(p, sum);
    }
    const std::string good = sums.mfn_s_Bytes();
    WriteFile(dir.file("sums.dat"), good);
    CStoredFileSums back;
    std::string why;
    ASSERT_TRUE(back.mfn_b_Load(dir.file("sums.dat"), why)) << why;
    EXPECT_TRUE(back == sums);

    // No list: nothing to check.
    EXPECT_TRUE(back.mfn_b_Load(dir.file("none.dat"), why));
    EXPECT_TRUE(back.mfn_b_IsEmpty());

    auto refused = [&](const std::string& bytes) {
        WriteFile(dir.file("sums.dat"), bytes);
        CStoredFileSums s;
        std::string sWhy;
        const bool bLoaded = s.mfn_b_Load(dir.file("sums.dat"), sWhy);
        return !bLoaded && !sWhy.empty() && s.mfn_b_IsEmpty();
    };
    for (size_t i = 0; i < good.size() * 8; ++i) {
        std::string d = good;
        d[i / 8] = static_cast<char>(d[i / 8] ^ (1 << (i % 8)));
        EXPECT_TRUE(refused(d)) << "bit " << i;
    }
    for (size_t n = 0; n < good.size(); ++n) EXPECT_TRUE(refused(good.substr(0, n))) << "cut to " << n;
    EXPECT_TRUE(refused(good + '\0'));
    EXPECT_TRUE(refused(std::string(good.size(), '\0')));
}

TEST(FileSums, AFileIsCheckedAgainstItsEntryOnly) {
    TempDir dir;
    const std::string bytes(3000, 'y');
    WriteFile(dir.file("ip.dat"), bytes);
    CStoredFileSums sums;
    SFileSum sum;
    ASSERT_TRUE(CStoredFileSums::fn_b_SumFile(dir.file("ip.dat"), sum));
    EXPECT_EQ(sum.i64Size, 3000);
    sums.mfn_v_Set("ip.dat", sum);
    std::string why;
    EXPECT_TRUE(sums.mfn_b_Matches(dir.file("ip.dat"), "ip.dat", why));
    struct Case {
        const char* what;
        std::string bytes;
    } damaged[] = {
        {"one byte other", std::string(1500, 'y') + "z" + std::string(1499, 'y')},
        {"cut", bytes.substr(0, 2999)},
        {"longer", bytes + "y"},
        {"zero-filled", std::string(3000, '\0')},
    };
    for (const Case& c : damaged) {
        WriteFile(dir.file("ip.dat"), c.bytes);
        why.clear();
        EXPECT_FALSE(sums.mfn_b_Matches(dir.file("ip.dat"), "ip.dat", why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
    // A file the list does not name, and a named file that is gone, are for
    // their readers to judge.
    EXPECT_TRUE(sums.mfn_b_Matches(dir.file("ip.dat"), "live.dat", why));
    fs::remove(dir.file("ip.dat"));
    EXPECT_TRUE(sums.mfn_b_Matches(dir.file("ip.dat"), "ip.dat", why));
}

// A store over a folder: the save point enters what it writes in the list;
// a folder from before the list loads unchecked and gets its list with its
// next save; a file that differs from its entry stops the load with a line
// naming it, and a damaged list stops it as well.
TEST(FileSums, SavePointsKeepTheListAndLoadsCheckIt) {
    TempDir dir;
    CProjectData project;
    CProfileData profile;
    profile.m_strDataFolder = dir.path();
    {
        CStatDataManager store;
        store.mfn_v_Init(project, profile);
        store.m_tmFirstRecord = CKTime(1000);
        store.m_tmLastRecord = CKTime(2000);
        store.m_mapTouchedDay[20240301] = 1;
        store.mfn_b_SaveInfoData();
    }
    ASSERT_TRUE(fs::exists(dir.file("sums.dat")));
    CStoredFileSums sums;
    std::string why;
    ASSERT_TRUE(sums.mfn_b_Load(dir.file("sums.dat"), why)) << why;
    EXPECT_NE(sums.mfn_p_Find("main.dat"), nullptr);
    EXPECT_NE(sums.mfn_p_Find("unreported.dat"), nullptr);
    EXPECT_EQ(sums.mfn_p_Find("ip.dat"), nullptr);

    const std::string main = ReadFile(dir.file("main.dat"));
    const std::string list = ReadFile(dir.file("sums.dat"));
    const std::string kLoaded = "<no exception>";
    auto load = [&] {
        return kvsatest::ThrownText([&] {
            CStatDataManager s;
            s.mfn_v_Init(project, profile);
        });
    };
    EXPECT_EQ(load(), kLoaded);

    // One flipped bit in the middle of main.dat still parses, with another
    // first time: the list finds it.
    std::string flipped = main;
    flipped[6] = static_cast<char>(flipped[6] ^ 0x10);
    WriteFile(dir.file("main.dat"), flipped);
    EXPECT_EQ(load(), "the database file " + dir.file("main.dat") +
                          " is damaged (its checksum does not match): restore the data folder from a copy, or analyse "
                          "into a new database folder");
    EXPECT_EQ(ReadFile(dir.file("main.dat")), flipped);
    WriteFile(dir.file("main.dat"), main);
    WriteFile(dir.file("unreported.dat"), ReadFile(dir.file("unreported.dat")) + "x");
    EXPECT_NE(load().find("the database file " + dir.file("unreported.dat") + " is damaged"), std::string::npos);
    fs::remove(dir.file("unreported.dat"));
    EXPECT_EQ(load(), kLoaded);

    // A damaged list is not passed over.
    WriteFile(dir.file("sums.dat"), list.substr(0, list.size() - 1));
    EXPECT_NE(load().find("the checksum list " + dir.file("sums.dat") + " is damaged"), std::string::npos);

    // Without a list (an earlier build's folder) the same damaged main.dat
    // is read as before; the next save point makes a list again.
    fs::remove(dir.file("sums.dat"));
    WriteFile(dir.file("main.dat"), flipped);
    EXPECT_EQ(load(), kLoaded);
    {
        CStatDataManager store;
        store.mfn_v_Init(project, profile);
        store.m_tmLastRecord = CKTime(3000);
        store.mfn_b_SaveInfoData();
    }
    ASSERT_TRUE(sums.mfn_b_Load(dir.file("sums.dat"), why)) << why;
    EXPECT_NE(sums.mfn_p_Find("main.dat"), nullptr);
    EXPECT_EQ(load(), kLoaded);
}

}  // namespace
