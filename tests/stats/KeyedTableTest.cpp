/*
 * Checks the archive form of keyed tables and vectors: which entries are written, how the end is
 * marked, and how damaged input is refused. Tables are filled by hand, saved through the map
 * functions and compared with expected bytes, or loaded from bytes built the same way. Writer and
 * reader depend on one rule, that an empty or zero key with an empty record ends the table.
 */
#include <gtest/gtest.h>

#include "base/KException.h"
#include "base/KVector.h"
#include "base/MapArchive.h"
#include "stats/BaseStatData.h"
#include "tests/stats/StatTestUtil.h"

using namespace statstest;
using kvsatest::ArchiveBytes;
using kvsatest::Hex;
using kvsatest::LoadArchiveBytes;

namespace {
using BaseMap = kfixed_stringmap<CWebBaseStatData, CWebBaseStatData&>;
using BasePtrMap = CPtrMap<unsigned int, unsigned int, CWebBaseStatData, CWebBaseStatData&>;

void Put(BaseMap& m, const char* key, int64_t hits, unsigned int flags, int64_t bandwidth = 0) {
    CWebBaseStatData& r = m[key];
    r.m_i64Hits = hits;
    r.m_i64Bandwidth = bandwidth;
    r.m_dwFlags = flags;
}
}  // namespace

TEST(KeyedTable, WritesFlaggedEntriesWithHitsThenTheClosingPair) {
    BaseMap m;
    // Even an empty table writes the closing pair, so the reader finds an end.
    EXPECT_EQ(Hex(ArchiveBytes([&](CKArchive& ar) { fn_v_SaveFixedStringMap(ar, m); })), Hex(Str("") + Base(0)));
    Put(m, "/kept", 2, kStatFlagSave, 100);
    // A flag other than the save flag does not select an entry. The next two have the save flag
    // but no positive hits, and bandwidth alone does not help.
    Put(m, "/unflagged", 5, kStatFlagVisitOpen);
    Put(m, "/zero", 0, kStatFlagSave, 100);
    Put(m, "/negative", -1, kStatFlagSave);
    const std::string bytes = ArchiveBytes([&](CKArchive& ar) { fn_v_SaveFixedStringMap(ar, m); });
    EXPECT_EQ(Hex(bytes), Hex(Key("/kept") + Base(2, 0, 0, 100) + Str("") + Base(0)));
    EXPECT_EQ(Str("").size() + Base(0).size(), 37u);

    // Reading replaces the table, and a loaded table carries no save flags.
    BaseMap back;
    Put(back, "/stale", 1, kStatFlagSave);
    LoadArchiveBytes(bytes, [&](CKArchive& ar) { fn_v_LoadFixedStringMap(ar, back); });
    ASSERT_EQ(back.GetCount(), 1u);
    EXPECT_EQ(back["/kept"].m_i64Bandwidth, 100);
    // Saving the loaded table again writes nothing but the end, until its entries are flagged
    // anew.
    EXPECT_EQ(Hex(ArchiveBytes([&](CKArchive& ar) { fn_v_SaveFixedStringMap(ar, back); })), Hex(Str("") + Base(0)));
}

TEST(KeyedTable, IntegerKeysCloseWithKeyZero) {
    BasePtrMap m;
    m[7].m_i64Hits = 3;
    m[7].m_dwFlags = kStatFlagSave;
    m[0].m_i64Hits = 4;  // key 0 with hits is an ordinary entry
    m[0].m_dwFlags = kStatFlagSave;
    const std::string bytes = ArchiveBytes([&](CKArchive& ar) { fn_v_SaveDwordPtrMap(ar, m); });
    BasePtrMap back;
    LoadArchiveBytes(bytes, [&](CKArchive& ar) { fn_v_LoadDwordPtrMap(ar, back); });
    EXPECT_EQ(back.GetCount(), 2u);
    EXPECT_EQ(back[0].m_i64Hits, 4);
    // The closing pair is a 4-byte key and a 32-byte base record, together 36.
    EXPECT_EQ(bytes.substr(bytes.size() - 36), Le32(0) + Base(0));
}

TEST(KeyedTable, NestedFormNeverWritesAnEntryThatLooksLikeTheEndMark) {
    BaseMap m;
    Put(m, "", 0, kStatFlagSave);  // would end the map early when read back
    Put(m, "a", 1, 0);
    // The last argument limits the output to flagged entries. With false, "a" is written
    // unflagged; with true, nothing is left, because the empty entry is dropped in both modes.
    const std::string all = ArchiveBytes([&](CKArchive& ar) { fn_v_SaveNestedStringMap(ar, m, false); });
    EXPECT_EQ(Hex(all), Hex(Key("a") + Base(1) + Str("") + Base(0)));
    const std::string flagged = ArchiveBytes([&](CKArchive& ar) { fn_v_SaveNestedStringMap(ar, m, true); });
    EXPECT_EQ(Hex(flagged), Hex(Str("") + Base(0)));
    // An empty key with hits is an ordinary entry.
    BaseMap back;
    // Only both parts together end the map: an empty key with 2 hits and "a" with none are each
    // read as entries.
    LoadArchiveBytes(Key("") + Base(2) + Key("a") + Base(0) + Str("") + Base(0),
                     [&](CKArchive& ar) { fn_v_LoadNestedStringMap(ar, back); });
    EXPECT_EQ(back.GetCount(), 2u);
    EXPECT_EQ(back[""].m_i64Hits, 2);
}

TEST(KeyedTable, DamagedTablesThrow) {
    kvsatest::ScopedValue<bool> quiet(g_bQuiteMode, true);
    BaseMap m;
    // A table without its closing pair ends in the middle of a record.
    EXPECT_THROW(LoadArchiveBytes(Key("a") + Base(1) + Key("b") + Le64(1),
                                  [&](CKArchive& ar) { fn_v_LoadFixedStringMap(ar, m); }),
                 CKException);
    // A key length beyond the longest text the writer produces.
    EXPECT_THROW(
        LoadArchiveBytes(Le32(100000) + std::string(64, 'x'), [&](CKArchive& ar) { fn_v_LoadFixedStringMap(ar, m); }),
        CKException);
    // A vector count the file cannot hold is refused before anything is sized.
    kvector<CWebBaseStatData> v;
    EXPECT_THROW(LoadArchiveBytes(Le32(0x7fffffff) + Base(1), [&](CKArchive& ar) { fn_v_LoadVector(ar, v); }),
                 CKException);
    // The count of 2 is plausible, but the second record stops after 8 bytes, so the failure comes
    // while reading and not from the count.
    EXPECT_THROW(LoadArchiveBytes(Le32(2) + Base(1) + Le64(1), [&](CKArchive& ar) { fn_v_LoadVector(ar, v); }),
                 CKException);
    EXPECT_THROW(LoadArchiveBytes(Le32(0xffffffff), [&](CKArchive& ar) { fn_v_LoadVector(ar, v); }), CKException);
}
