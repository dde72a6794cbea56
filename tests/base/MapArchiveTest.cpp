/*
 * Checks how maps, day series and vectors are written to and read from a CKArchive, byte for byte
 * and on damaged input. The save tests fill a map, capture the archive as a string and compare its
 * hex dump. The load tests feed such a string, saved or built by hand from Le32, Le64 and Record,
 * into a container that often holds an old entry, to show that loading replaces the contents.
 * Three ways of ending a list appear: a closing pair of blank key and zero value, a leading item
 * count, and a marker byte before each entry. The error tests also look at the global map arena,
 * so they need it to hold no other items while they run.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/DaySeries.h"
#include "base/KException.h"
#include "base/KVector.h"
#include "base/MapArchive.h"
#include "tests/base/StatRecordFixture.h"
#include "tests/testutil/TestUtil.h"

using kvsatest::ArchiveBytes;
using kvsatest::Hex;
using kvsatest::LoadArchiveBytes;

namespace {

using StatMap = kfixed_stringmap<CTestStat, CTestStat&>;
using StatPtrMap = CPtrMap<unsigned int, unsigned int, CTestStat, CTestStat&>;
using CounterMap = CPtrMap<unsigned int, unsigned int, unsigned int, unsigned int&>;
using SeriesMap = kfixed_stringmap<CDaySeries<CTestStat>, CDaySeries<CTestStat>&>;

// Sixteen bytes, two 64-bit zeros: the record half of a closing pair. It has no trailing space
// because it ends the expected dumps it is added to.
const char* const kZeroRecord = "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";

// Copies the value's bytes as they lie in memory, so the result matches the archive only on a
// little-endian host with a 4-byte int and, for Le64, an 8-byte long.
std::string Le32(int v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string Le64(long v) { return std::string(reinterpret_cast<const char*>(&v), 8); }
// Hits first, then visits, which stay 0 here.
std::string Record(long hits) { return Le64(hits) + Le64(0); }

}  // namespace

TEST(StatMapArchive, OnlySavedEntriesWithHitsAreWritten) {
    struct Case {
        const char* name;
        std::function<void(StatMap&)> fill;
        std::string hex;
    } cases[] = {
        {"empty", [](StatMap&) {}, std::string("01 00 00 00 00 ") + kZeroRecord},
        {"zero hits",
         [](StatMap& m) {
             // Flagged but without hits, so neither key is written and only the closing pair
             // remains: length 1, a lone NUL, then the zero record.
             m["a"] = CTestStat(0, 1);
             m["b"] = CTestStat(0, 1);
         },
         std::string("01 00 00 00 00 ") + kZeroRecord},
        {"not flagged", [](StatMap& m) { m["a"] = CTestStat(4, 0); }, std::string("01 00 00 00 00 ") + kZeroRecord},
        {"empty key", [](StatMap& m) { m[""] = CTestStat(2, 1); },
         std::string("00 00 00 00 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 00 ") + kZeroRecord},
        {"one entry",
         [](StatMap& m) {
             // Flags 3 count as saved. The dump reads length 3 (two letters and the NUL), "ab",
             // hits 1, visits 2; the flags themselves are not in it.
             m["ab"] = CTestStat(1, 3, 2);
             m["x"] = CTestStat(0, 1);
         },
         std::string("03 00 00 00 61 62 00 01 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00 01 00 00 00 00 ") +
             kZeroRecord},
    };
    for (const auto& c : cases) {
        StatMap m;
        c.fill(m);
        EXPECT_EQ(Hex(ArchiveBytes([&](CKArchive& ar) { fn_v_SaveFixedStringMap(ar, m); })), c.hex) << c.name;
    }
}

// An empty key is stored as length 0 without bytes, while the closing pair has length 1 and a NUL.
// That difference lets the entry with key "" survive the trip.
TEST(StatMapArchive, RoundTripKeepsHitEntriesAndEndsAtClosingPair) {
    StatMap m;
    m[""] = CTestStat(2, 1);
    m["/index.html"] = CTestStat(10, 1, 3);
    // Bytes above 0x7F must come back unchanged.
    m["\xE9t\xE9"] = CTestStat(1, 1);
    m["dropped"] = CTestStat(0, 1);
    // Longer than a stored key can be: it comes back under its first 4095 characters, which with
    // the NUL take 4096 bytes.
    const std::string longKey(5000, 'k');
    m[longKey.c_str()] = CTestStat(7, 1);
    // Bytes after the closing pair are not read.
    const std::string bytes = ArchiveBytes([&](CKArchive& ar) { fn_v_SaveFixedStringMap(ar, m); }) + "tail";
    StatMap back;
    back["stale"] = CTestStat(1, 1);
    LoadArchiveBytes(bytes, [&](CKArchive& ar) {
        fn_v_LoadFixedStringMap(ar, back);
        char c = 0;
        // The next byte must be the first letter of "tail", which shows that the reader stopped
        // exactly behind the closing pair.
        ar >> c;
        EXPECT_EQ(c, 't');
    });
    // Four of the five keys had hits. The count is checked before the lookups below because
    // operator[] adds a key that is absent, and the same holds for using mfn_p_Lookup on "stale".
    EXPECT_EQ(back.GetCount(), 4u);
    EXPECT_EQ(back.mfn_p_Lookup("stale"), nullptr);
    EXPECT_EQ(back[""].m_i64Hits, 2);
    EXPECT_EQ(back["/index.html"].m_i64Visits, 3);
    EXPECT_EQ(back["\xE9t\xE9"].m_i64Hits, 1);
    EXPECT_EQ(back[std::string(4095, 'k').c_str()].m_i64Hits, 7);
    // Saved with flag 1 but read as 0, since the record carries only hits and visits.
    EXPECT_EQ(back["/index.html"].m_dwFlags, 0u);
}

TEST(StatMapArchive, RepeatedKeyKeepsLastRecordAndZeroHitsPairIsKept) {
    // The explicit size 2 keeps the NUL, which a plain C string constructor would drop; the length
    // field counts it too.
    const std::string key = Le32(2) + std::string("a\0", 2);
    // The second "a" record is all zeros but does not end the list, because its key is not the
    // blank one. It replaces the 5 hits with 0.
    const std::string bytes = key + Record(5) + key + Record(0) + Le32(1) + std::string(1, '\0') + Record(0);
    StatMap m;
    LoadArchiveBytes(bytes, [&](CKArchive& ar) { fn_v_LoadFixedStringMap(ar, m); });
    ASSERT_EQ(m.GetCount(), 1u);
    EXPECT_EQ(m["a"].m_i64Hits, 0);
}

TEST(PtrMapArchive, ClosesWithKeyZero) {
    StatPtrMap m;
    // Key 0 is also the key of the closing pair, so the reader has to look at the record as well:
    // 0 with 3 hits is an entry, 0 with a zero record is the end.
    m[0] = CTestStat(3, 1);
    m[7] = CTestStat(1, 1);
    m[8] = CTestStat(0, 1);
    EXPECT_EQ(Hex(ArchiveBytes([&](CKArchive& ar) { fn_v_SaveDwordPtrMap(ar, m); })),
              std::string("00 00 00 00 03 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                          "07 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ") +
                  kZeroRecord);
    const std::string bytes = ArchiveBytes([&](CKArchive& ar) { fn_v_SaveDwordPtrMap(ar, m); });
    StatPtrMap back;
    LoadArchiveBytes(bytes, [&](CKArchive& ar) { fn_v_LoadDwordPtrMap(ar, back); });
    EXPECT_EQ(back.GetCount(), 2u);
    EXPECT_EQ(back[0].m_i64Hits, 3);
    EXPECT_EQ(back[7].m_i64Hits, 1);
}

TEST(CounterMapArchive, ZeroValuesAreSkipped) {
    CounterMap m;
    m[5] = 0;
    m[6] = 0;
    // Only the closing pair is left, key 0 and value 0, four bytes each.
    EXPECT_EQ(Hex(ArchiveBytes([&](CKArchive& ar) { fn_v_SaveCounterPtrMap(ar, m); })), "00 00 00 00 00 00 00 00");
    m[3] = 9;
    const std::string bytes = ArchiveBytes([&](CKArchive& ar) { fn_v_SaveCounterPtrMap(ar, m); });
    EXPECT_EQ(Hex(bytes), "03 00 00 00 09 00 00 00 00 00 00 00 00 00 00 00");
    CounterMap back;
    back[1] = 1;
    LoadArchiveBytes(bytes, [&](CKArchive& ar) { fn_v_LoadCounterPtrMap(ar, back); });
    EXPECT_EQ(back.GetCount(), 1u);
    EXPECT_EQ(back[3], 9u);
}

TEST(CountedStringMapArchive, RoundTrip) {
    kfixed_stringmap<CKInt, CKInt&> m;
    m["v1"] = 3;
    m[""] = -1;
    const std::string bytes = ArchiveBytes([&](CKArchive& ar) { fn_v_SaveSimpleFixedStringMap(ar, m); });
    // This format starts with the number of entries, so values need no reserved meaning and the
    // empty key with -1 is kept.
    EXPECT_EQ(bytes.substr(0, 4), Le32(2));
    kfixed_stringmap<CKInt, CKInt&> back;
    back["old"] = 1;
    LoadArchiveBytes(bytes, [&](CKArchive& ar) { fn_v_LoadSimpleFixedStringMap(ar, back); });
    EXPECT_EQ(back.GetCount(), 2u);
    EXPECT_EQ(static_cast<int>(back["v1"]), 3);
    EXPECT_EQ(static_cast<int>(back[""]), -1);
}

// The flag that decides is the one in the summed map, not the one in the daily records, which are
// all 0 here. "unflagged" has flag 0 there and "missing" has no entry, so both are left out.
TEST(DailyListArchive, WritesOnlyFlaggedSummedKeys) {
    SeriesMap daily;
    daily["kept"][3] = CTestStat(4, 0);
    daily["unflagged"][1] = CTestStat(1, 0);
    daily["missing"][1] = CTestStat(1, 0);
    StatMap summed;
    summed["kept"] = CTestStat(4, 1);
    summed["unflagged"] = CTestStat(1, 0);
    const std::string bytes = ArchiveBytes([&](CKArchive& ar) { fn_b_SaveDailyStringMapData(ar, daily, summed); });
    // Marker 01, key length 5 with "kept" and its NUL, one day, day 3, hits 4, visits 0, then
    // marker 00 as the end.
    EXPECT_EQ(Hex(bytes),
              "01 05 00 00 00 6b 65 70 74 00 01 00 00 00 03 00 00 00 "
              "04 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    SeriesMap back;
    back["old"][1] = CTestStat(1, 0);
    LoadArchiveBytes(bytes, [&](CKArchive& ar) { EXPECT_TRUE(fn_b_LoadDailyStringMapData(ar, back)); });
    ASSERT_EQ(back.GetCount(), 1u);
    EXPECT_EQ(back["kept"][3].m_i64Hits, 4);
}

// Damaged files: every reader throws CKException, allocates nothing by the
// bad count, and leaves no arena item behind once its map is gone.
TEST(MapArchiveErrors, BadInputThrows) {
    const std::string huge = Le32(0x7fffffff);
    const std::string negative = Le32(-1);
    // Key "a" as the string map readers expect it: length 2, the letter, the NUL.
    const std::string entryA = Le32(2) + std::string("a\0", 2);
    struct Case {
        const char* name;
        std::string bytes;
        // Builds its container inside the call, so that the exception destroys it before the arena
        // is checked.
        std::function<void(CKArchive&)> read;
    } cases[] = {
        {"khash_map huge count", huge,
         [](CKArchive& ar) {
             khash_map<int, CTestStat> m;
             ar >> m;
         }},
        {"khash_map negative count", negative,
         [](CKArchive& ar) {
             khash_map<int, CTestStat> m;
             ar >> m;
         }},
        {"khash_map truncated", Le32(2) + Le32(1) + Record(1) + Le32(2),
         [](CKArchive& ar) {
             // Two entries are announced, but the second stops after its key.
             khash_map<int, CTestStat> m;
             ar >> m;
         }},
        {"day series huge count", huge,
         [](CKArchive& ar) {
             CDaySeries<CTestStat> s;
             ar >> s;
         }},
        {"day series truncated", Le32(2) + Le32(20240301) + Record(1) + Le32(20240302),
         [](CKArchive& ar) {
             CDaySeries<CTestStat> s;
             ar >> s;
         }},
        {"kstringhash_map huge count", huge,
         [](CKArchive& ar) {
             kstringhash_map<int> m;
             ar >> m;
         }},
        {"kstringhash_map long key", Le32(1) + Le32(5000) + std::string(5004, 'x'),
         [](CKArchive& ar) {
             // The 5004 bytes cover the 5000-byte key and a 4-byte value, so the input is long
             // enough and the key length itself must be refused.
             kstringhash_map<int> m;
             ar >> m;
         }},
        {"vector huge count", huge,
         [](CKArchive& ar) {
             kvector<int> v;
             ar >> v;
         }},
        {"vector negative count", negative,
         [](CKArchive& ar) {
             kvector<int> v;
             ar >> v;
         }},
        {"load vector negative count", negative,
         [](CKArchive& ar) {
             std::vector<long> v(3);
             fn_v_LoadVector(ar, v);
         }},
        {"load vector huge count", Le32(1000) + std::string(3999, '\0'),
         [](CKArchive& ar) {
             // A thousand ints need 4000 bytes; one is missing.
             std::vector<int> v;
             fn_v_LoadVector(ar, v);
         }},
        {"vector of maps truncated", Le32(2) + Le32(0),
         [](CKArchive& ar) {
             // The first map is complete with count 0, and the input ends where the second map's
             // count should be.
             kvector<khash_map<int, CTestStat>> v;
             ar >> v;
         }},
        {"counted map huge count", huge,
         [](CKArchive& ar) {
             kfixed_stringmap<CKInt, CKInt&> m;
             fn_v_LoadSimpleFixedStringMap(ar, m);
         }},
        {"counted map negative count", negative,
         [](CKArchive& ar) {
             kfixed_stringmap<CKInt, CKInt&> m;
             fn_v_LoadSimpleFixedStringMap(ar, m);
         }},
        {"counted map truncated", Le32(2) + entryA + Le32(1),
         [](CKArchive& ar) {
             kfixed_stringmap<CKInt, CKInt&> m;
             fn_v_LoadSimpleFixedStringMap(ar, m);
         }},
        {"stat map key too long", Le32(4097) + std::string(4097, 'x') + Record(1),
         [](CKArchive& ar) {
             // One byte more than the 4096 that the longest key takes with its NUL.
             StatMap m;
             fn_v_LoadFixedStringMap(ar, m);
         }},
        {"stat map negative key length", negative + Record(1),
         [](CKArchive& ar) {
             StatMap m;
             fn_v_LoadFixedStringMap(ar, m);
         }},
        {"stat map truncated record", entryA + Record(1) + entryA + Le64(1),
         [](CKArchive& ar) {
             // One whole pair is loaded before the failure, and the second record ends after its
             // hits. The entry already in the map must still be released.
             StatMap m;
             fn_v_LoadFixedStringMap(ar, m);
         }},
        {"stat map without closing pair", entryA + Record(1),
         [](CKArchive& ar) {
             // The input ends cleanly between two pairs, yet this is an error: only the closing
             // pair ends the list.
             StatMap m;
             fn_v_LoadFixedStringMap(ar, m);
         }},
        {"ptr map without closing pair", Le32(4) + Record(1),
         [](CKArchive& ar) {
             StatPtrMap m;
             fn_v_LoadDwordPtrMap(ar, m);
         }},
        {"counter map truncated", Le32(4) + Le32(1) + Le32(0),
         [](CKArchive& ar) {
             // Pair 4 and 1 is whole; the closing pair has its key but no value.
             CounterMap m;
             fn_v_LoadCounterPtrMap(ar, m);
         }},
        {"daily list truncated", std::string(1, '\1') + entryA + Le32(1),
         [](CKArchive& ar) {
             // The series announces one day and then the input ends.
             SeriesMap m;
             fn_b_LoadDailyStringMapData(ar, m);
         }},
        {"daily list huge series", std::string(1, '\1') + entryA + huge,
         [](CKArchive& ar) {
             SeriesMap m;
             fn_b_LoadDailyStringMapData(ar, m);
         }},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(LoadArchiveBytes(c.bytes, c.read), CKException) << c.name;
        // The item count includes freed items until the arena is completely empty, so 0 means that
        // every item was given back. A single leaked item would make the later cases fail too.
        EXPECT_EQ(g_FixedStrMapAllocator.mfn_n_GetItemCount(), 0u) << c.name;
    }
}

TEST(MapArchiveErrors, CountMessage) {
    EXPECT_EQ(kvsatest::ThrownText([&] {
                  // Pins the exact message for a negative count, which the type check in the table
                  // above does not cover.
                  LoadArchiveBytes(Le32(-5), [](CKArchive& ar) {
                      kvector<int> v;
                      ar >> v;
                  });
              }),
              "invalid item count");
}
