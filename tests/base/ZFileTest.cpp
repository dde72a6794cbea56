/*
 * Checks reading and writing of ZIP archives through CZFile, including damaged ones. An archive is
 * first opened and indexed, members are then addressed by handle, and data is pulled in chunks
 * until a read fails; the error code tells a normal end from damage. Archives come from fixtures
 * or are written into temporary folders, some after bytes have been changed.
 */
#include "base/ZFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>

#include <vector>

#include "tests/testutil/TestUtil.h"

using kvsatest::ArchiveFixture;
using kvsatest::ReadFile;

namespace {

// A whole member read in reads of n bytes; the last read's error code.
std::string ReadAll(CZFile& z, int h, int n, unsigned int& lastError) {
    std::string out;
    std::vector<char> buf(n);
    int got = 0;
    while (z.mfn_b_Read(h, buf.data(), n, got)) out.append(buf.data(), got);
    // The loop ends on the first failing read, so the code is fetched right then. A short last
    // chunk still counts as success: "stored\n" in reads of 3 yields 3, 3 and 1 bytes, and only
    // the fourth call reports end of file.
    lastError = z.mfn_dw_GetErrorCode();
    return out;
}

}  // namespace

TEST(ZFile, ReadsMembersWithCommentOrStub) {
    const std::string log = ReadFile(ArchiveFixture("access.log"));
    for (const char* archive : {"comment.zip", "stub.zip"}) {
        CZFile z;
        ASSERT_TRUE(z.mfn_b_InitZipFile(ArchiveFixture(archive))) << archive << z.mfn_s_GetErrString();
        // Folders the archive leaves implicit are added, sorted in.
        std::vector<std::string> names;
        for (int h = 0; h < z.mfn_n_GetCount(); ++h) {
            std::string name;
            ASSERT_TRUE(z.mfn_b_GetFileName(h, name));
            names.push_back(name);
        }
        EXPECT_EQ(names, (std::vector<std::string>{"logs", "logs/2009", "logs/2009/access.log", "stored.log"}));

        // Lookup ignores case and returns the handle, which is the position in the sorted list
        // above, here 2.
        int h = z.mfn_b_Open("LOGS/2009/Access.LOG");
        ASSERT_EQ(h, 2) << archive;
        // The answer is 0 for the deflated member, 1 for the stored one and 2 for a handle out of
        // range.
        EXPECT_EQ(z.mfn_i_IsCompressed(h), 0);
        EXPECT_EQ(z.mfn_i_IsCompressed("stored.log"), 1);
        EXPECT_EQ(z.mfn_i_IsCompressed(99), 2);
        unsigned int err = 0;
        EXPECT_EQ(ReadAll(z, h, 10000, err), log) << archive;
        EXPECT_TRUE(z.mfn_b_Eof(h));
        EXPECT_EQ(err, static_cast<unsigned int>(emZFEEndOfFile));
        EXPECT_EQ(z.mfn_s_GetErrString(), "end of file");
        z.mfn_v_Close(h);

        int hs = z.mfn_b_Open("stored.log");
        EXPECT_EQ(ReadAll(z, hs, 3, err), "stored\n");
        // Walking the files skips folders, so it starts at 2 and ends with -1 after the last
        // entry.
        EXPECT_EQ(z.mfn_h_FirstFile(), 2);
        EXPECT_EQ(z.mfn_h_NextFile(2), 3);
        EXPECT_EQ(z.mfn_h_NextFile(3), -1);
    }
}

TEST(ZFile, RejectsBadArchives) {
    const std::string zip = ReadFile(ArchiveFixture("comment.zip"));
    kvsatest::TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        unsigned int code;
    } cases[] = {
        {"longcomment.zip", ReadFile(ArchiveFixture("longcomment.zip")), emZFEBadZipFile},
        {"bzip2.zip", ReadFile(ArchiveFixture("logs_bz.zip")), emZFEUnsupportedMethod},
        {"brokendir.zip", kvsatest::Patched(zip, zip.find("PK\x01\x02"), "XX"), emZFEBadZipFile},
        {"cut.zip", zip.substr(0, zip.size() - 1100), emZFEBadZipFile},
        {"empty.zip", "", emZFEBadZipFile},
    };
    // The altered copies hit the directory at the archive's end: one loses the signature of its
    // first entry, the other its last 1100 bytes.
    for (const auto& c : cases) {
        kvsatest::WriteFile(dir.file(c.name), c.bytes);
        CZFile z;
        EXPECT_FALSE(z.mfn_b_InitZipFile(dir.file(c.name))) << c.name;
        EXPECT_EQ(z.mfn_dw_GetErrorCode(), c.code) << c.name;
        EXPECT_FALSE(z.mfn_b_IsValid()) << c.name;
    }

    // Damaged deflate data: the read fails instead of looping or overrunning.
    size_t data = zip.find("PK\x03\x04") + 30 + 20;
    // The member's data begins after the 30-byte local header and the 20-byte name. Damage 500
    // bytes further in leaves the headers whole, so opening succeeds and only reading can notice
    // it.
    kvsatest::WriteFile(dir.file("corrupt.zip"), kvsatest::Patched(zip, data + 500, std::string(200, '\xff')));
    CZFile z;
    ASSERT_TRUE(z.mfn_b_InitZipFile(dir.file("corrupt.zip")));
    int h = z.mfn_b_Open("logs/2009/access.log");
    unsigned int err = 0;
    ReadAll(z, h, 65536, err);
    EXPECT_EQ(err, static_cast<unsigned int>(emZFEBadZipFile));
}

TEST(ZFile, PacksFilesUnderTheirLastComponent) {
    kvsatest::TempDir dir;
    mkdir(dir.file("a").c_str(), 0755);
    mkdir(dir.file("b").c_str(), 0755);
    kvsatest::WriteFile(dir.file("a/x.log"), "first\n");
    kvsatest::WriteFile(dir.file("b/x.log"), "second\n");
    std::string zipPath = dir.file("out.zip");
    ASSERT_TRUE(fn_b_PackFilesIntoZipFile(zipPath, {dir.file("a/x.log"), dir.file("b/x.log")}));
    CZFile z;
    ASSERT_TRUE(z.mfn_b_InitZipFile(zipPath));
    ASSERT_EQ(z.mfn_n_GetCount(), 2);
    std::string contents;
    for (int h = 0; h < 2; ++h) {
        std::string name;
        z.mfn_b_GetFileName(h, name);
        EXPECT_EQ(name, "x.log");
        // Both members are called x.log, so a name could not tell them apart; the handle can.
        ASSERT_TRUE(z.mfn_b_OpenByHandle(h));
        unsigned int err = 0;
        contents += ReadAll(z, h, 100, err);
    }
    // Either order is accepted, since only the presence of both contents matters.
    EXPECT_TRUE(contents == "first\nsecond\n" || contents == "second\nfirst\n") << contents;
    z.mfn_v_CloseZipFile();

    std::string failPath = dir.file("fail.zip");
    EXPECT_FALSE(fn_b_PackFilesIntoZipFile(failPath, {dir.file("a/x.log"), dir.file("missing.log")}));
    struct stat st;
    // One missing input fails the whole call, and no partial archive may stay behind.
    EXPECT_NE(stat(failPath.c_str(), &st), 0);
}

TEST(ZFile, DosTimesRoundTrip) {
    // MS-DOS times are local; a fixed zone keeps the check independent of the host.
    setenv("TZ", "UTC", 1);
    tzset();
    CKTime t(1255180536);
    // DOS times count seconds in steps of two, so the round trip is exact only for even values
    // such as this one, 13:15:36. The low 16 bits hold the time, the high 16 the date.
    uint32_t dos = fn_ul_ConvertTimeToDosTime(t);
    EXPECT_EQ(fn_x_DosTime2TimeT(static_cast<uint16_t>(dos & 0xffff), static_cast<uint16_t>(dos >> 16)).GetTime(),
              1255180536);
}
