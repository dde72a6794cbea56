/*
 * Checks the stored bytes and the merging of file, error and tracked-file records. Each test fills
 * a record, compares its archive form with bytes assembled by hand, and reads the form back to see
 * what survives. Save flags decide which sub-entries the file and error records write, while a
 * tracked file writes all of its own. Nested maps are closed by an empty key with an empty record,
 * so forms are built from the inside out.
 */
#include <gtest/gtest.h>

#include "base/KException.h"
#include "base/MapArchive.h"
#include "stats/FileStatData.h"
#include "tests/stats/StatTestUtil.h"

using namespace statstest;
using kvsatest::ArchiveBytes;
using kvsatest::Hex;
using kvsatest::LoadArchiveBytes;

namespace {
// Overwrites all three values, so leaving out an argument clears that field.
void Set(CWebBaseStatData& r, int64_t hits, unsigned int flags = 0, int64_t bandwidth = 0) {
    r.m_i64Hits = hits;
    r.m_i64Bandwidth = bandwidth;
    r.m_dwFlags = flags;
}
// Mirrors the stored order: the base record, three 32-bit counters, the type, two 64-bit times and
// the attack index. Negative values of type and attack go in as their 32-bit pattern.
std::string BaseFile(int64_t hits, uint32_t entries, uint32_t exits, uint32_t bounces, int type, int64_t stay,
                     int64_t taken, int attack) {
    return Base(hits) + Le32(entries) + Le32(exits) + Le32(bounces) + Le32(static_cast<uint32_t>(type)) + Le64(stay) +
           Le64(taken) + Le32(static_cast<uint32_t>(attack));
}
const std::string kEnd = Str("") + Base(0);  // end mark of a sub-map of base records
}  // namespace

TEST(FileRecord, BaseFileFormAndMerge) {
    CBaseWebFileStatData a;
    // A fresh record has type -2 and attack index -1, not zero, since 0 is a usable type.
    EXPECT_EQ(Hex(Bytes(a)), Hex(BaseFile(0, 0, 0, 0, -2, 0, 0, -1)));
    a.m_i64Hits = 1;
    a.m_dwEntries = 1;
    a.m_iFileType = 0;
    a.m_iAttackIndex = 4;
    CBaseWebFileStatData b;
    b.m_i64Hits = 2;
    b.m_dwExits = 2;
    b.m_dwBounces = 1;
    b.m_iFileType = 2;
    b.m_i64StayLength = 30;
    b.m_i64TimeTaken = 15;
    // Counters and times add up, but type and attack index are taken from the right side: type 0
    // becomes 2, and attack 4 becomes -1.
    a += b;
    EXPECT_EQ(Hex(Bytes(a)), Hex(BaseFile(3, 1, 2, 1, 2, 30, 15, -1)));
    CBaseWebFileStatData back;
    Load(Bytes(a), back);
    EXPECT_EQ(back.m_iFileType, 2);
    EXPECT_EQ(back.m_i64TimeTaken, 15);
}

TEST(FileRecord, WritesOnlyFlaggedPhrasesAsHits) {
    CWebFileStatData f;
    f.m_i64Hits = 5;
    f.m_iFileType = 0;
    f.m_dwFileFlags = CWebFileStatData::kFileFlagSpider;
    f.m_dwSearched = 3;
    Set(f.m_mapSearchPhrase["kept"], 2, kStatFlagSave, 700);
    Set(f.m_mapSearchPhrase["dropped"], 1);
    Set(f.m_mapSearchPhrase[""], 0, kStatFlagSave);  // would look like the end mark
    CWebBaseStatData dir;
    f.m_pDirectory = &dir;
    f.m_iDefaultPagePos = 4;
    const std::string bytes = Bytes(f);
    // Phrases are stored as key and hits alone, so their map ends with an empty key and a 64-bit
    // zero, not with kEnd.
    EXPECT_EQ(Hex(bytes),
              Hex(BaseFile(5, 0, 0, 0, 0, 0, 0, -1) + Le32(1) + Le32(3) + Str("kept") + Le64(2) + Str("") + Le64(0)));

    CWebFileStatData back;
    // Set beforehand to show that loading clears the link, which has no place in the stored form.
    back.m_pDirectory = &dir;
    Load(bytes, back);
    EXPECT_EQ(back.m_pDirectory, nullptr);
    ASSERT_EQ(back.m_mapSearchPhrase.GetCount(), 1u);
    EXPECT_EQ(back.m_mapSearchPhrase["kept"].m_i64Hits, 2);
    EXPECT_EQ(back.m_mapSearchPhrase["kept"].m_i64Bandwidth, 0);  // only hits are stored

    // Copy and merge leave the links alone; phrases merge by key.
    CWebFileStatData c;
    c = f;
    EXPECT_EQ(c.m_pDirectory, nullptr);
    EXPECT_EQ(c.m_iDefaultPagePos, 0);
    c += f;
    EXPECT_EQ(c.m_mapSearchPhrase["kept"].m_i64Bandwidth, 1400);
    EXPECT_EQ(c.m_dwSearched, 6u);
    c.mfn_v_ClearFlags();
    EXPECT_EQ(c.m_mapSearchPhrase["kept"].m_dwFlags, 0u);
}

TEST(FileRecord, ErrorRecordWritesFlaggedFilesAndReferrers) {
    CErrorStatData e;
    Set(e, 4, kStatFlagSave);
    CFileReferrerStataData& f = e.m_mapFile["/missing.gif"];
    Set(f, 3, kStatFlagSave);
    Set(f.m_mapReferrer["http://a/"], 2, kStatFlagSave);
    Set(f.m_mapReferrer["http://b/"], 1);
    Set(e.m_mapFile["/unflagged"], 1);
    // A file inside an error carries its own referrer map, so even the empty file that closes the
    // outer map is followed by kEnd.
    const std::string fileForm = Base(3) + Key("http://a/") + Base(2) + kEnd;
    EXPECT_EQ(Hex(Bytes(e)), Hex(Base(4) + Key("/missing.gif") + fileForm + Str("") + Base(0) + kEnd));

    // Clearing reaches the referrers; infecting carries a referrer's flag up.
    e.mfn_v_ClearFlags();
    EXPECT_EQ(f.m_mapReferrer["http://a/"].m_dwFlags, 0u);
    // The error itself is still written with its 4 hits; the flags only select what lies below it.
    EXPECT_EQ(Hex(Bytes(e)), Hex(Base(4) + Str("") + Base(0) + kEnd));
    f.m_mapReferrer["http://b/"].mfn_v_AddFlags(kStatFlagSave);
    // One flagged referrer marks its file and then the error, so a later save reaches it through
    // both levels.
    e.mfn_v_InfectFlags();
    EXPECT_EQ(e.m_dwFlags, kStatFlagSave);
    EXPECT_EQ(f.m_dwFlags, kStatFlagSave);

    // A top-level error table closes with an empty key and an empty error.
    kfixed_stringmap<CErrorStatData, CErrorStatData&> table;
    table["404"] = e;
    const std::string tableBytes = ArchiveBytes([&](CKArchive& ar) { fn_v_SaveFixedStringMap(ar, table); });
    // An empty key with an empty base record takes 37 bytes; the tail holds two of these, 74 in
    // all.
    EXPECT_EQ(tableBytes.substr(tableBytes.size() - 74), Str("") + Base(0) + kEnd);
    kfixed_stringmap<CErrorStatData, CErrorStatData&> back;
    LoadArchiveBytes(tableBytes, [&](CKArchive& ar) { fn_v_LoadFixedStringMap(ar, back); });
    EXPECT_EQ(back["404"].m_mapFile["/missing.gif"].m_mapReferrer["http://b/"].m_i64Hits, 1);
    EXPECT_EQ(back["404"].m_mapFile["/missing.gif"].m_dwFlags, 0u);

    CErrorStatData sum = back["404"];
    sum += back["404"];
    EXPECT_EQ(sum.m_mapFile["/missing.gif"].m_mapReferrer["http://b/"].m_i64Hits, 2);
}

TEST(FileRecord, TrackedFileWritesEverySubEntry) {
    CTrackedFilesStatData t;
    Set(t, 6, kStatFlagSave);
    Set(t.m_mapFileReferrer[""], 2);  // no referrer: an ordinary entry
    Set(t.m_mapVisitReferrer["http://v/"], 1);
    Set(t.m_mapQueryString["a=1&b=2"], 1);
    CSplittedParameterStatData& p = t.m_mapParameter["a"];
    Set(p, 1, kStatFlagSave);
    Set(p.m_mapValue["1"], 1);
    const std::string bytes = Bytes(t);
    // Four maps follow the base record in a fixed order: file referrers, visit referrers, query
    // strings and parameters. Unflagged entries are included, and the parameter map needs a second
    // end mark because each parameter has a value map of its own.
    EXPECT_EQ(Hex(bytes),
              Hex(Base(6) + Key("") + Base(2) + kEnd + Key("http://v/") + Base(1) + kEnd + Key("a=1&b=2") + Base(1) +
                  kEnd + Key("a") + Base(1) + Key("1") + Base(1) + kEnd + Str("") + Base(0) + kEnd));
    CTrackedFilesStatData back;
    Load(bytes, back);
    EXPECT_EQ(back.m_mapFileReferrer[""].m_i64Hits, 2);
    EXPECT_EQ(back.m_mapParameter["a"].m_mapValue["1"].m_i64Hits, 1);

    // A parameter without flagged values loses its flag; the tracked file keeps its own.
    t.mfn_v_InfectFlags();
    EXPECT_EQ(p.m_dwFlags, 0u);
    EXPECT_EQ(t.m_dwFlags, kStatFlagSave);
    p.m_mapValue["1"].mfn_v_AddFlags(kStatFlagSave);
    t.mfn_v_ClearFlags();
    EXPECT_EQ(p.m_mapValue["1"].m_dwFlags, 0u);
    p.m_mapValue["1"].mfn_v_AddFlags(kStatFlagSave);
    t.mfn_v_InfectFlags();
    EXPECT_EQ(t.m_dwFlags, kStatFlagSave);

    CTrackedFilesStatData sum;
    sum += back;
    sum += back;
    EXPECT_EQ(sum.m_mapParameter["a"].m_mapValue["1"].m_i64Hits, 2);
    EXPECT_EQ(sum.m_mapQueryString["a=1&b=2"].m_i64Hits, 2);
    // Cuts the valid form short, where a reader must throw and not return a partly filled record.
    ExpectEveryTruncationThrows<CTrackedFilesStatData>(bytes);
}

TEST(FileRecord, DamagedRecordsThrow) {
    CErrorStatData e;
    Set(e, 4);
    CFileReferrerStataData& f = e.m_mapFile["/x"];
    Set(f, 3, kStatFlagSave);
    Set(f.m_mapReferrer["http://a/"], 2, kStatFlagSave);
    ExpectEveryTruncationThrows<CErrorStatData>(Bytes(e));
    CWebFileStatData file;
    Set(file.m_mapSearchPhrase["p"], 1, kStatFlagSave);
    ExpectEveryTruncationThrows<CWebFileStatData>(Bytes(file));
    kvsatest::ScopedValue<bool> quiet(g_bQuiteMode, true);
    CErrorStatData back;
    // The key length claims 2147483647 bytes while a single one follows.
    EXPECT_THROW(Load(Base(1) + Le32(0x7fffffff) + "x", back), CKException);
}
