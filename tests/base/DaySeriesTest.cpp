// A key's per-day counters: the days come out in day order whatever order
// they were added or merged in, and the archive form is the hashed map's
// (count, then day and value per entry) in day order.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/DaySeries.h"
#include "tests/base/StatRecordFixture.h"
#include "tests/testutil/TestUtil.h"

using kvsatest::ArchiveBytes;
using kvsatest::Hex;
using kvsatest::LoadArchiveBytes;

namespace {

using Series = CDaySeries<CTestStat>;

// "day:hits" for every entry, in iteration order.
std::string Days(const Series& s) {
    std::string out;
    for (const auto& e : s)
        out += (out.empty() ? "" : " ") + std::to_string(e.first) + ':' + std::to_string(e.second.m_i64Hits);
    return out;
}

Series Of(const std::vector<std::pair<int, long>>& adds) {
    Series s;
    for (const auto& [iDay, n] : adds) s[iDay].m_i64Hits += n;
    return s;
}

}  // namespace

TEST(DaySeries, DaysComeOutInDayOrderWhateverTheAdditionOrder) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, long>> adds;
        const char* days;
    } cases[] = {
        {"ascending", {{20240301, 1}, {20240302, 2}, {20240305, 3}}, "20240301:1 20240302:2 20240305:3"},
        {"descending", {{20240305, 3}, {20240302, 2}, {20240301, 1}}, "20240301:1 20240302:2 20240305:3"},
        {"into a gap", {{20240301, 1}, {20240305, 3}, {20240302, 2}}, "20240301:1 20240302:2 20240305:3"},
        {"a day again", {{20240301, 1}, {20240302, 2}, {20240301, 4}, {20240302, 1}}, "20240301:5 20240302:3"},
    };
    for (const auto& c : cases) {
        const Series s = Of(c.adds);
        EXPECT_EQ(Days(s), c.days) << c.name;
        EXPECT_EQ(s.count(20240302), 1u) << c.name;
        EXPECT_EQ(s.count(20240303), 0u) << c.name;
        EXPECT_TRUE(s.find(20240304) == s.end()) << c.name;
    }
    Series s = Of({{20240301, 1}, {20240302, 2}});
    EXPECT_EQ(s.at(20240302).m_i64Hits, 2);
    EXPECT_THROW(s.at(20240303), std::out_of_range);
    EXPECT_EQ(s.erase(20240303), 0u);
    EXPECT_EQ(s.erase(20240301), 1u);
    EXPECT_EQ(Days(s), "20240302:2");
    s.clear();
    EXPECT_TRUE(s.empty());
}

TEST(DaySeries, MergeAddsEqualDaysAndKeepsDayOrder) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, long>> a, b;
        const char* days;
    } cases[] = {
        {"into empty", {}, {{2, 1}, {3, 1}}, "2:1 3:1"},
        {"empty added", {{2, 1}}, {}, "2:1"},
        {"all after", {{1, 1}, {2, 1}}, {{3, 5}, {4, 6}}, "1:1 2:1 3:5 4:6"},
        {"all before", {{3, 5}, {4, 6}}, {{1, 1}, {2, 1}}, "1:1 2:1 3:5 4:6"},
        {"interleaved and equal", {{1, 1}, {3, 1}, {5, 1}}, {{2, 2}, {3, 2}, {6, 2}}, "1:1 2:2 3:3 5:1 6:2"},
    };
    for (const auto& c : cases) {
        Series s = Of(c.a);
        s += Of(c.b);
        EXPECT_EQ(Days(s), c.days) << c.name;
    }
}

TEST(DaySeries, ArchiveIsWrittenInDayOrderAndReadInAnyOrder) {
    const Series s = Of({{20240302, 2}, {20240301, 1}});
    const std::string bytes = ArchiveBytes([&](CKArchive& ar) { ar << s; });
    EXPECT_EQ(Hex(bytes),
              "02 00 00 00 "
              "ad d7 34 01 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
              "ae d7 34 01 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");

    // Days out of order, one twice (the last read stands, as a hashed map's
    // reader leaves it); the series read into is emptied first.
    const auto entry = [](int iDay, long hits) {
        return ArchiveBytes([&](CKArchive& ar) { ar << iDay << CTestStat(hits, 0); });
    };
    const std::string unsorted =
        ArchiveBytes([](CKArchive& ar) { ar << 3; }) + entry(20240305, 5) + entry(20240301, 1) + entry(20240305, 7);
    Series back = Of({{20240309, 9}});
    LoadArchiveBytes(unsorted, [&](CKArchive& ar) { ar >> back; });
    EXPECT_EQ(Days(back), "20240301:1 20240305:7");
}
