/*
 * Checks CIPRangeIndex and CIPInfo's address lookup against a plain definition, the last range
 * whose start is not above the address. LastStartNotAbove works this out by std::upper_bound, and
 * EdgeAddresses supplies the addresses around which an answer can change. Small tables go straight
 * to the index, which is built from a table and handed the same table again for each search. The
 * table with equal starts, which the index declines, and the built database are also tested
 * through CIPInfo.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/ProgressCallbackData.h"
#include "classify/IPInfo.h"
#include "classify/IPRangeIndex.h"

namespace {

uint32_t IP(int a, int b, int c, int d) {
    return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(b) << 16 | static_cast<uint32_t>(c) << 8 |
           static_cast<uint32_t>(d);
}

// The starts must be given in ascending order, as upper_bound needs. Each range ends where it
// starts, so the tables are full of gaps, and an address in a gap still belongs to the start
// before it.
std::vector<CIPRangeData> Ranges(const std::vector<uint32_t>& starts) {
    std::vector<CIPRangeData> v;
    for (uint32_t s : starts) v.push_back({s, s, 0, CIPInfo::kNoString, CIPInfo::kNoString});
    return v;
}

// The definition: the last range whose start is not above ip, -1 for none.
int LastStartNotAbove(const std::vector<CIPRangeData>& v, uint32_t ip) {
    const auto it =
        std::upper_bound(v.begin(), v.end(), ip, [](uint32_t x, const CIPRangeData& r) { return x < r.m_dwStart; });
    return static_cast<int>(it - v.begin()) - 1;
}

// Addresses at and around each start and each 16-bit prefix a start opens,
// plus both ends of the address space.
std::vector<uint32_t> EdgeAddresses(const std::vector<CIPRangeData>& v) {
    std::vector<uint32_t> ips = {0, 1, 0xFFFFu, 0x10000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
    for (const CIPRangeData& r : v) {
        const uint32_t prefix = r.m_dwStart & 0xFFFF0000u;
        // The sums are unsigned and may wrap: a start of 0 yields 0xFFFFFFFF, and prefix
        // 0xFFFF0000 plus 0x10000 yields 0. Both are valid addresses to try.
        for (uint32_t ip :
             {r.m_dwStart - 1, r.m_dwStart, r.m_dwStart + 1, prefix - 1, prefix, prefix + 0xFFFFu, prefix + 0x10000u})
            ips.push_back(ip);
    }
    return ips;
}

}  // namespace

TEST(IPRangeIndex, FindsTheLastStartNotAboveAtEveryEdge) {
    struct Case {
        const char* name;
        std::vector<uint32_t> starts;
    } cases[] = {
        {"one range from zero", {0}},
        {"one range above zero", {IP(9, 9, 9, 9)}},
        {"several in one prefix",
         {IP(1, 0, 0, 0), IP(1, 0, 0, 1), IP(1, 0, 4, 128), IP(1, 0, 255, 255), IP(1, 1, 0, 0)}},
        {"gaps of whole prefixes", {IP(0, 0, 0, 5), IP(10, 0, 0, 0), IP(10, 200, 3, 0), IP(200, 0, 0, 0)}},
        {"the top of the space", {IP(1, 2, 3, 4), IP(255, 255, 0, 0), IP(255, 255, 255, 254), 0xFFFFFFFFu}},
    };
    for (const Case& c : cases) {
        const std::vector<CIPRangeData> v = Ranges(c.starts);
        CIPRangeIndex index;
        index.mfn_v_Build(v.data(), v.size());
        ASSERT_TRUE(index.mfn_b_IsBuilt()) << c.name;
        for (uint32_t ip : EdgeAddresses(v))
            EXPECT_EQ(index.mfn_i_Find(v.data(), ip), LastStartNotAbove(v, ip)) << c.name << " " << std::hex << ip;
    }
    // These answers are written out by hand, so they do not depend on the helper above.
    const std::vector<CIPRangeData> v = Ranges({IP(1, 0, 0, 0), IP(1, 0, 4, 128), IP(2, 0, 0, 0)});
    CIPRangeIndex index;
    index.mfn_v_Build(v.data(), v.size());
    EXPECT_EQ(index.mfn_i_Find(v.data(), IP(0, 255, 255, 255)), -1);
    EXPECT_EQ(index.mfn_i_Find(v.data(), IP(1, 0, 4, 127)), 0);
    EXPECT_EQ(index.mfn_i_Find(v.data(), IP(1, 0, 4, 128)), 1);
    // No start has the prefix 1.255, so the search must fall back to the last start of an earlier
    // prefix.
    EXPECT_EQ(index.mfn_i_Find(v.data(), IP(1, 255, 0, 0)), 1);
    EXPECT_EQ(index.mfn_i_Find(v.data(), 0xFFFFFFFFu), 2);
}

TEST(IPRangeIndex, NoIndexOverEqualOrNoStarts) {
    // One object serves all three builds, so the last one must also clear what the second one
    // built.
    CIPRangeIndex index;
    const std::vector<CIPRangeData> equal = Ranges({IP(1, 0, 0, 0), IP(1, 0, 0, 0), IP(2, 0, 0, 0)});
    index.mfn_v_Build(equal.data(), equal.size());
    EXPECT_FALSE(index.mfn_b_IsBuilt());
    const std::vector<CIPRangeData> one = Ranges({IP(1, 0, 0, 0)});
    index.mfn_v_Build(one.data(), one.size());
    EXPECT_TRUE(index.mfn_b_IsBuilt());
    index.mfn_v_Build(one.data(), 0);
    EXPECT_FALSE(index.mfn_b_IsBuilt());
}

// A database with equal starts is searched as it always was: the binary
// search meets the middle one of three equal starts first.
TEST(IPRangeIndex, DatabaseWithEqualStartsKeepsItsAnswers) {
    const std::string path = testing::TempDir() + "/kvsa-equal-starts.ex";
    {
        // The stream lives in this inner block, so the file is flushed and closed before it is
        // loaded.
        std::ofstream out(path, std::ios::binary);
        auto put = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        put(CIPInfo::kMagic);
        put(CIPInfo::kVersion);
        const uint32_t starts[] = {IP(1, 0, 0, 0), IP(1, 0, 0, 0), IP(1, 0, 0, 0)};
        put(3);
        for (uint32_t s : starts)
            for (uint32_t v : {s, s + 255, 0u, CIPInfo::kNoString, CIPInfo::kNoString}) put(v);
        put(1);
        for (uint32_t v : {81u, CIPInfo::kNoString, CIPInfo::kNoString}) put(v);
        put(0);
    }
    CIPInfo info;
    CUnixProgressCallbackData quiet;
    ASSERT_TRUE(info.mfn_b_Load(path.c_str(), quiet));
    EXPECT_EQ(info.mfn_i_GetIPRangeIndexByIP(IP(1, 0, 0, 0)), 1);
    // Above all three starts the last range wins, so equal starts matter only for an address that
    // hits them exactly.
    EXPECT_EQ(info.mfn_i_GetIPRangeIndexByIP(IP(1, 0, 0, 9)), 2);
    EXPECT_EQ(info.mfn_i_GetIPRangeIndexByIP(IP(0, 0, 0, 9)), -1);
    std::remove(path.c_str());
}

// Over the built location database: every range's edges find that range.
TEST(IPRangeIndex, ShippedDatabaseEdges) {
    const std::string sDb = std::string(KVSA_RUNTIME_DIR) + "/" + g_pcszIPInfoFileName;
    if (!std::ifstream(sDb)) GTEST_SKIP() << "no built location database";
    CIPInfo info;
    CUnixProgressCallbackData quiet;
    ASSERT_TRUE(info.mfn_b_Load(sDb.c_str(), quiet));
    std::vector<CIPRangeData> v;
    // Leaves out the 243 appended entries, which are not part of the sorted table. Adding on the
    // left avoids an unsigned difference that would wrap for a small count.
    for (size_t i = 0; i + 243 < info.mfn_n_GetRangeCount(); ++i) v.push_back(info.mfn_x_GetRange(i));
    ASSERT_GT(v.size(), 1000u);
    size_t nChecked = 0;
    for (uint32_t ip : EdgeAddresses(v)) {
        ASSERT_EQ(info.mfn_i_GetIPRangeIndexByIP(ip), LastStartNotAbove(v, ip)) << std::hex << ip;
        ++nChecked;
    }
    // Each range gives seven addresses and six fixed ones are added, so the count must exceed
    // seven per range.
    EXPECT_GT(nChecked, 7 * v.size());
}
