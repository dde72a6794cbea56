// Read states of log files: the stored layout, the merge of stored states,
// the hand-over to a new file list and the resume decision.
#include <gtest/gtest.h>

#include <string>

#include "base/KArchive.h"
#include "base/KException.h"
#include "base/KFile.h"
#include "base/MD5Util.h"
#include "loginput/LogFileReadState.h"
#include "tests/testutil/TestUtil.h"

namespace {

// Checks how read states of log files are stored, merged, handed to a new file list and turned
// into a resume offset. Items built in memory go through an archive file in a temporary directory,
// and the tests look at both the raw bytes and the values read back. The merge and the hand-over
// are run on small lists whose path and member would be equal if simply joined. The resume
// decision is run on in-memory file contents, with the digest, last size and offset that a
// previous run would have left in the item.
CLogFileItem Item(const std::string& sPath, const std::string& sMember = "") {
    CLogFileItem item;
    item.m_sPath = sPath;
    item.m_sMember = sMember;
    return item;
}

// Writes one value through a storing archive. The assertion returns only from this helper, so
// after a failed open the calling test goes on and its later checks fail as well.
template <typename T>
void Store(const std::string& sPath, const T& value) {
    CKFile f;
    ASSERT_TRUE(f.mfn_b_Open(sPath, "wb"));
    CKArchive ar(&f, CKArchive::store);
    ar << value;
    f.mfn_v_Close();
}

// Reads into the caller's object, so an exception from the archive can leave it partly filled. The
// tests for damaged files look only at the exception and not at the object.
template <typename T>
void Load(const std::string& sPath, T& value) {
    CKFile f;
    ASSERT_TRUE(f.mfn_b_Open(sPath, "rb"));
    CKArchive ar(&f, CKArchive::load);
    ar >> value;
}

// Compares the ten fields that make up the stored record. m_i64LastSize is left out because it is
// not stored; the hand-over fills it from the stored size.
bool SameItem(const CLogFileItem& a, const CLogFileItem& b) {
    return a.m_sPath == b.m_sPath && a.m_sMember == b.m_sMember && a.m_i64Size == b.m_i64Size &&
           a.m_ModTime.GetTime() == b.m_ModTime.GetTime() && a.m_LastModTime.GetTime() == b.m_LastModTime.GetTime() &&
           a.m_sHeadDigest == b.m_sHeadDigest && a.m_i64Position == b.m_i64Position && a.m_i64Offset == b.m_i64Offset &&
           a.m_bFinished == b.m_bFinished && a.m_sBaseName == b.m_sBaseName;
}

}  // namespace

TEST(ReadState, ItemStoredInFieldOrderAndReadBack) {
    kvsatest::TempDir dir;
    CLogFileItem item = Item("/var/log/a.log");
    item.m_i64Size = 100;
    // The two times differ, so a load that put one into the other's field would fail the
    // comparison below.
    item.m_ModTime = CKTime(1255180536L);
    item.m_LastModTime = CKTime(1255180000L);
    item.m_sHeadDigest = fn_s_MD5Buf("", 0);
    item.m_i64Position = 0x123456789LL;  // beyond 32 bits
    item.m_i64Offset = 77;
    item.m_bFinished = true;
    item.m_sBaseName = "a.log";
    Store(dir.file("item"), item);

    const std::string b = kvsatest::ReadFile(dir.file("item"));
    // path, member, size, mtime, last mtime, digest, position, offset, base name, finished
    ASSERT_EQ(b.size(), 19u + 5 + 8 + 8 + 8 + 37 + 8 + 8 + 10 + 1);
    // A string is stored as a 32-bit little-endian length that counts the closing NUL, then the
    // bytes: 14 characters give 0x0f, and 4 + 15 = 19 bytes in all.
    EXPECT_EQ(kvsatest::Hex(b.substr(0, 4)), "0f 00 00 00");
    EXPECT_EQ(b.substr(4, 15), std::string("/var/log/a.log\0", 15));
    EXPECT_EQ(kvsatest::Hex(b.substr(19, 5)), "01 00 00 00 00");  // the empty member
    EXPECT_EQ(kvsatest::Hex(b.substr(24, 8)), "64 00 00 00 00 00 00 00");
    // The digest starts at 19 + 5 + 3 * 8 = 48. Its length is 0x21 = 33, which is 32 hex digits
    // and the NUL.
    EXPECT_EQ(b.substr(48, 4), std::string("\x21\0\0\0", 4));
    // Position follows the 37 digest bytes, at 48 + 37 = 85. The fifth byte, 01, would be lost if
    // only 32 bits were written.
    EXPECT_EQ(kvsatest::Hex(b.substr(85, 8)), "89 67 45 23 01 00 00 00");
    EXPECT_EQ(b.substr(101, 10), std::string("\x06\0\0\0a.log\0", 10));
    EXPECT_EQ(b.back(), '\x01');

    CLogFileItem back;
    Load(dir.file("item"), back);
    EXPECT_TRUE(SameItem(back, item));

    // A cut record is an error, not a half-read item.
    kvsatest::WriteFile(dir.file("cut"), b.substr(0, b.size() - 1));
    // The missing byte is the finished flag, the last field, so every earlier field can still be
    // read and the error has to come from the very end of the record.
    EXPECT_THROW(Load(dir.file("cut"), back), CKException);
}

TEST(ReadState, StatesRoundTripAndDamagedCountsAreRefused) {
    kvsatest::TempDir dir;
    kvector<CLogFileReadState> aStates(2);
    aStates[0].m_aItems = {Item("/l/a.log"), Item("/l/x.tar", "m1")};
    aStates[1].m_aItems = {Item("/l/b.log")};
    aStates[1].m_aItems[0].m_i64Position = 5;
    Store(dir.file("states"), aStates);

    kvector<CLogFileReadState> back;
    Load(dir.file("states"), back);
    ASSERT_EQ(back.size(), 2u);
    ASSERT_EQ(back[0].m_aItems.size(), 2u);
    EXPECT_TRUE(SameItem(back[0].m_aItems[1], aStates[0].m_aItems[1]));
    EXPECT_EQ(back[1].m_aItems[0].m_i64Position, 5);

    // The first state's item count (after the vector count, time and value)
    // made huge: refused before anything is allocated.
    std::string b = kvsatest::ReadFile(dir.file("states"));
    // Four bytes of vector count and 16 of time and value put the item count at offset 20. The
    // patch makes it 0x7fffffff, the largest positive 32-bit number.
    kvsatest::WriteFile(dir.file("bad"), kvsatest::Patched(b, 4 + 16, "\xff\xff\xff\x7f"));
    EXPECT_THROW(Load(dir.file("bad"), back), CKException);
}

// Earlier states win: "/a/one.log" keeps position 10 from the first state, not 99 from the second.
// Five items go in and four come out, in the order in which they were first met.
TEST(ReadState, CombineKeepsFirstItemPerPathAndMember) {
    kvector<CLogFileReadState> aStates(2);
    aStates[0].m_aItems = {Item("/a/x.tar", "b"), Item("/a/one.log")};
    aStates[0].m_aItems[1].m_i64Position = 10;
    aStates[1].m_aItems = {Item("/a/x.tarb"), Item("/a/one.log"), Item("/a/two.log")};
    aStates[1].m_aItems[1].m_i64Position = 99;

    CLogFileReadState merged;
    fn_v_CombineLogFileStateArray(aStates, merged);
    ASSERT_EQ(merged.m_aItems.size(), 4u);  // the member and the look-alike path stay apart
    // "/a/x.tar" with member "b" and "/a/x.tarb" without one give the same text when joined, so a
    // key made by plain joining would drop one of them.
    EXPECT_EQ(merged.m_aItems[0].m_sMember, "b");
    EXPECT_EQ(merged.m_aItems[1].m_i64Position, 10);
    EXPECT_EQ(merged.m_aItems[2].m_sPath, "/a/x.tarb");
    EXPECT_EQ(merged.m_aItems[3].m_sPath, "/a/two.log");
}

TEST(ReadState, HandOverMatchesByPathAndMemberAndSorts) {
    kvector<CLogFileItem> aList = {Item("/z/b.log"), Item("/a/x.tarb"), Item("/a/x.tar", "b"), Item("/y/A.log")};
    CLogFileReadState state;
    CLogFileItem s1 = Item("/a/x.tar", "b");
    s1.m_ModTime = CKTime(1000L);
    s1.m_sHeadDigest = "d1";
    // The stored position is where the last run stopped, so it becomes the new offset and replaces
    // the 50; the position itself starts again at 0.
    s1.m_i64Position = 300;
    s1.m_i64Offset = 50;
    s1.m_i64Size = 400;
    s1.m_bFinished = true;
    CLogFileItem s2 = Item("/z/b.log");
    s2.m_i64Offset = 70;  // not opened last time: the older offset is kept
    // "/gone.log" is not in the new list and must not be added to it, hence the size of 4 after
    // the hand-over.
    state.m_aItems = {s1, s2, Item("/gone.log")};

    fn_v_ApplyLogFileReadState(aList, state);
    ASSERT_EQ(aList.size(), 4u);
    // Sorting by full path would put the "/a/" entries first; by base name they come last.
    EXPECT_EQ(aList[0].m_sPath, "/y/A.log");  // base names, case-insensitive
    EXPECT_EQ(aList[1].m_sPath, "/z/b.log");
    EXPECT_EQ(aList[2].m_sMember, "b");  // "x.tar" before "x.tarb"
    EXPECT_EQ(aList[3].m_sPath, "/a/x.tarb");

    const CLogFileItem& m = aList[2];
    EXPECT_EQ(m.m_LastModTime.GetTime(), 1000);
    EXPECT_EQ(m.m_sHeadDigest, "d1");
    EXPECT_TRUE(m.m_bFinished);
    EXPECT_EQ(m.m_i64Position, 0);
    EXPECT_EQ(m.m_i64Offset, 300);
    EXPECT_EQ(m.m_i64LastSize, 400);
    EXPECT_EQ(aList[1].m_i64Offset, 70);
    EXPECT_EQ(aList[3].m_i64Offset, 0);  // the look-alike path got nothing
    EXPECT_TRUE(aList[3].m_sHeadDigest.empty());
}

TEST(ReadState, ResumeDecision) {
    const std::string sBig(6000, 'a');
    const std::string sSmall = "first line\n";
    struct Case {
        const char* name;
        std::string sOldHead;  // what the last run's digest was made from
        // Tells how many bytes the old digest covers when the file was shorter than 4096; -1
        // stands for unknown.
        int64_t iLastSize;
        std::string sNow;  // the file now
        int64_t iOffset;
        int64_t iExpect;
    };
    // A small file's old digest covers fewer bytes than the head has now. With last size 11, the
    // first 11 of the 23 bytes are compared and the offset holds; with -1 that length is missing
    // and reading starts at 0. In the shortened case the first 4096 bytes still match, but offset
    // 6000 lies beyond the 5000 bytes left.
    const Case cases[] = {
        {"grown large file", sBig.substr(0, 4096), 6000, sBig + "more\n", 6000, 6000},
        {"replaced large file", "b" + sBig.substr(0, 4095), 6000, sBig + "more\n", 6000, 0},
        {"shorter than the offset", sBig.substr(0, 4096), 6000, sBig.substr(0, 5000), 6000, 0},
        {"grown small file", sSmall, 11, sSmall + "second line\n", 11, 11},
        {"grown small file, size unknown", sSmall, -1, sSmall + "second line\n", 11, 0},
        {"replaced small file", sSmall, 11, "other line\nsecond line\n", 11, 0},
        {"unchanged small file", sSmall, 11, sSmall, 11, 11},
        {"nothing to resume", sSmall, 11, sSmall + "x\n", 0, 0},
    };
    for (const Case& c : cases) {
        CLogFileItem item;
        item.m_sHeadDigest = fn_s_MD5Buf(c.sOldHead.data(), static_cast<int>(c.sOldHead.size()));
        item.m_i64LastSize = c.iLastSize;
        item.m_i64Offset = c.iOffset;
        item.m_i64Size = static_cast<int64_t>(c.sNow.size());
        EXPECT_EQ(fn_i64_GetResumeOffset(item, c.sNow.data(), static_cast<int64_t>(c.sNow.size())), c.iExpect)
            << c.name;
        const size_t nHead = std::min<size_t>(c.sNow.size(), 4096);
        // The item's digest is renewed from the current head, at most 4096 bytes, also when the
        // result is 0, so that the next run compares with the present content.
        EXPECT_EQ(item.m_sHeadDigest, fn_s_MD5Buf(c.sNow.data(), static_cast<int>(nHead))) << c.name;
    }
    // A gzip member's size is not known before it is read: the offset holds
    // when the head does.
    CLogFileItem member;
    member.m_sHeadDigest = fn_s_MD5Buf(sSmall.data(), static_cast<int>(sSmall.size()));
    member.m_i64LastSize = 11;
    member.m_i64Offset = 11;
    // With -1 as the size, comparing it with the offset of 11 would wrongly look like a shortened
    // file.
    member.m_i64Size = -1;
    const std::string sNow = sSmall + "second line\n";
    EXPECT_EQ(fn_i64_GetResumeOffset(member, sNow.data(), static_cast<int64_t>(sNow.size())), 11);
    // Digest and offset are set again so that this check does not depend on what the previous call
    // left in the item.
    member.m_sHeadDigest = fn_s_MD5Buf("other", 5);
    member.m_i64Offset = 11;
    EXPECT_EQ(fn_i64_GetResumeOffset(member, sNow.data(), static_cast<int64_t>(sNow.size())), 0);
}
