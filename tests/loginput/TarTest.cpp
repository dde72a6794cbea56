/*
 * Checks the tar and gzip readers against stored archives and against copies damaged in memory and
 * written to a temporary directory. The tar tests go from number fields through member reads and
 * long names to broken archives, and the gzip tests treat a file as an archive with one member at
 * handle 0. Each reader is initialised, opened on a path, asked for a member handle and then read
 * through ReadMember. Damaged input is judged by three things together: the bytes delivered, the
 * error flag and the run log.
 */
#include <gtest/gtest.h>

#include "base/Globals.h"
#include "loginput/CompressedFileManager.h"
#include "loginput/GZipFile.h"
#include "loginput/TarFile.h"
#include "tests/loginput/ArchiveFixtures.h"

using kvsatest::Fixture;
using kvsatest::FixtureLog;
using kvsatest::ReadFile;
using kvsatest::ReadMember;
using kvsatest::WriteFile;

namespace {

// Pads with zero bytes to 12, the width of the size field in a tar header, and would cut anything
// longer.
std::string Field(const std::string& bytes) {
    std::string f = bytes;
    f.resize(12, '\0');
    return f;
}

}  // namespace

TEST(TarNumber, OctalAndBase256) {
    // Octal 1001 is 512 + 1 = 513, with or without spaces around it. A first byte with its high
    // bit set selects base 256: the 2 followed by four zero bytes is 2 * 2^32, and a field
    // starting with 0xff is negative, so the last byte 0xfe gives -2. A letter or the digit 9 is
    // not octal and fails.
    struct Case {
        std::string field;
        bool ok;
        int64_t value;
    } cases[] = {
        {Field("00000001001"), true, 513},
        {Field("  1001 "), true, 513},
        {Field("77777777777"), true, (int64_t(1) << 33) - 1},  // 8 GiB - 1, the largest octal size
        {Field(""), true, 0},
        {Field(std::string("\x80\0\0\0\0\0\0\x02\0\0\0\0", 12)), true, int64_t(2) << 32},  // 8 GiB
        {Field(std::string("\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xfe", 12)), true, -2},
        {Field("0000001a001"), false, 0},
        {Field("9"), false, 0},
        {Field(std::string("\x80\x7f\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff", 12)), false, 0},  // beyond 63 bits
    };
    for (const auto& c : cases) {
        int64_t v = 0;
        EXPECT_EQ(fn_b_ParseTarNumber(c.field.data(), 12, v), c.ok) << kvsatest::Hex(c.field);
        // After a failed parse the output is not checked, so the 0 in the failing rows carries no
        // expectation.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << kvsatest::Hex(c.field);
        }
    }
}

TEST(TarFile, MembersReadExactly) {
    CTarFile tar;
    tar.mfn_b_Init();
    ASSERT_TRUE(tar.mfn_b_OpenCompressedFile(Fixture("logs.tar.gz")));
    int h = tar.mfn_h_Open("M513.log");
    ASSERT_NE(h, -1);
    std::string m513 = ReadMember(tar, h, 100);
    ASSERT_EQ(m513.size(), 513u);
    // 513 bytes is one more than a tar block, so the last byte lies in a second block. The pattern
    // repeats every 251 bytes, out of step with the 512-byte blocks: byte 0 is 0 but byte 512 is
    // 3584 % 251 = 70, so reading the wrong block shows.
    for (size_t i = 0; i < m513.size(); ++i) ASSERT_EQ(static_cast<unsigned char>(m513[i]), (i * 7) % 251) << i;
    // The position counts the member's own bytes, not the padding up to 1024.
    EXPECT_EQ(tar.mfn_i64_Tell(h), 513);

    // Reads of two open members interleave without disturbing each other.
    int hLog = tar.mfn_h_Open("logs/ACCESS.LOG");
    int hAfter = tar.mfn_h_Open("after.log");
    ASSERT_NE(hLog, -1);
    ASSERT_NE(hAfter, -1);
    char a[3], b[6];
    EXPECT_EQ(tar.mfn_i_Read(hLog, a, 3), 3);
    EXPECT_EQ(tar.mfn_i_Read(hAfter, b, 6), 6);
    EXPECT_EQ(std::string(a, 3), FixtureLog().substr(0, 3));
    EXPECT_EQ(std::string(b, 6), "after\n");
    // The rest starts at offset 3, although the other member was read in between: each handle
    // keeps its own position.
    EXPECT_EQ(ReadMember(tar, hLog, 65536), FixtureLog().substr(3));

    int hEmpty = tar.mfn_h_Open("empty.log");
    ASSERT_NE(hEmpty, -1);
    // An empty member opens normally and reports its end with 0 on the first read.
    EXPECT_EQ(tar.mfn_i_Read(hEmpty, a, 3), 0);

    kvsatest::CapturedRunLog log(false);
    // The refusal is looked for in the log with debug mode on. The flag is global, so it is put
    // back right after the call to keep other tests unaffected.
    g_bDebugMode = true;
    EXPECT_EQ(tar.mfn_h_Open("m513.log"), -1);  // still open
    g_bDebugMode = false;
    EXPECT_NE(log.Text().find("the file already opened"), std::string::npos);
    EXPECT_TRUE(tar.mfn_b_Close(h));
    // Names match without regard to case, and the handle belongs to the member, so opening it
    // again after the close gives the same number.
    EXPECT_EQ(tar.mfn_h_Open("m513.log"), h);
    EXPECT_EQ(tar.mfn_h_Open("missing.log"), -1);
}

TEST(TarFile, LongNamesAndPrefix) {
    // The name has 60 + 1 + 60 + 1 + 20 = 142 characters, more than the 100 bytes of a tar
    // header's name field. It has to be put together from what each format adds: a GNU long name,
    // a pax record or the ustar prefix.
    const std::string longName = std::string(60, 'd') + "/" + std::string(60, 'e') + "/long-name-access.log";
    struct Case {
        const char* archive;
        std::string name;
        std::string data;
    } cases[] = {
        {"gnu.tar", longName, "gnu\n"},
        {"pax.tar", longName + "-\xc3\xa9", "pax\n"},
        {"ustar.tar", longName, "ustar\n"},
    };
    for (const auto& c : cases) {
        CTarFile tar;
        tar.mfn_b_Init();
        ASSERT_TRUE(tar.mfn_b_OpenCompressedFile(Fixture(c.archive))) << c.archive;
        int h = tar.mfn_h_GetFirstFileHandle();
        sCompressedFileInfo info;
        ASSERT_TRUE(tar.mfn_b_GetFileInfo(h, info)) << c.archive;
        EXPECT_EQ(info.m_sFileName, c.name) << c.archive;
        EXPECT_EQ(info.m_tmLastModified.GetTime(), 1255180536) << c.archive;
        // Entries that just carry a long name must not be listed as files, so the first handle is
        // also the last.
        EXPECT_EQ(tar.mfn_h_GetNextFile(h), -1) << c.archive;
        ASSERT_EQ(tar.mfn_h_Open(c.name), h) << c.archive;
        EXPECT_EQ(ReadMember(tar, h, 512), c.data) << c.archive;
    }
}

TEST(TarFile, DamagedArchivesReportAndKeepWhatCameBefore) {
    const std::string tarBytes = ReadFile(Fixture("logs.tar"));
    // Headers: "logs/" at 0, "logs/access.log" at 512, "m513.log" after the log's data.
    const size_t m513Header = 1024 + (FixtureLog().size() + 511) / 512 * 512;
    // Confirms the computed offset before the cases patch it. Data fills whole 512-byte blocks: a
    // log of 1000 bytes would take 1024, which puts this header at 2048.
    ASSERT_EQ(tarBytes.substr(m513Header, 8), "m513.log");
    kvsatest::TempDir dir;

    // Changing "m" to "M" shifts the header's byte sum by 32, so the stored checksum no longer
    // fits, yet the log listed before it remains. The same kind of damage in the first header
    // leaves nothing to list, and the open fails. Cutting at the second file's header removes the
    // closing zero blocks too.
    struct Case {
        const char* name;
        std::string bytes;
        int members;  // listed regular members; -1: the open fails
        const char* error;
    } cases[] = {
        {"badsum.tar", kvsatest::Patched(tarBytes, m513Header, "M"), 1, "bad header checksum"},
        {"badfirst.tar", kvsatest::Patched(tarBytes, 0, "X"), -1, "bad header checksum"},
        {"nozero.tar", tarBytes.substr(0, m513Header), 1, "unexpected end"},
        {"half.tar.gz", ReadFile(Fixture("logs.tar.gz")).substr(0, 20000), 1, "unexpected end"},
        // bzip2 decodes whole blocks (up to 900 kB): a cut inside the only block loses it all.
        {"cut.tar.bz2", ReadFile(Fixture("logs.tar.bz2")).substr(0, 9000), -1, "unexpected end of bzip2 data"},
        {"plain.tar.bz2", tarBytes, -1, "not bzip2-compressed data"},
        {"text.tar", FixtureLog(), -1, "bad header checksum"},
    };
    for (const auto& c : cases) {
        std::string path = dir.file(c.name);
        WriteFile(path, c.bytes);
        kvsatest::CapturedRunLog log(false);
        CTarFile tar;
        tar.mfn_b_Init();
        bool opened = tar.mfn_b_OpenCompressedFile(path);
        EXPECT_EQ(opened, c.members >= 0) << c.name;
        EXPECT_NE(log.Text().find(std::string("ERROR! ") + c.error), std::string::npos) << c.name << log.Text();
        if (!opened) {
            EXPECT_FALSE(tar.mfn_b_IsValid()) << c.name;
            continue;
        }
        int n = 0;
        for (int h = tar.mfn_h_GetFirstFileHandle(); h != -1; h = tar.mfn_h_GetNextFile(h)) ++n;
        EXPECT_EQ(n, c.members) << c.name;
        // The member cut by the damage reads what is there, then fails.
        int h = tar.mfn_h_Open("logs/access.log");
        bool error = false;
        std::string got = ReadMember(tar, h, 4096, &error);
        EXPECT_EQ(got, FixtureLog().substr(0, got.size())) << c.name;
        // An error is expected exactly when the text is short. The log's data is complete in
        // badsum.tar and nozero.tar, so those read to the end without one.
        EXPECT_EQ(error, got.size() < FixtureLog().size()) << c.name;
    }
}

TEST(GZipFile, OneMemberNamedAfterTheFile) {
    struct Case {
        const char* path;
        const char* member;
    } cases[] = {{"/x/access.log.gz", "access.log"}, {"LOG.GZ", "LOG"}, {".gz", ".gz"}, {"c:a.gz", "a"}};
    // The directory and a .gz ending in either case are dropped, and a colon ends the directory
    // part as a slash does. A bare ".gz" keeps its name, since nothing would be left.
    for (const auto& c : cases) EXPECT_EQ(CGZipFile::mfn_v_GetGZippedFileName(c.path), c.member) << c.path;

    kvsatest::TempDir dir;
    WriteFile(dir.file("plain.gz"), "not compressed\n");
    CGZipFile gz;
    gz.mfn_b_Init();
    ASSERT_TRUE(gz.mfn_b_OpenCompressedFile(dir.file("plain.gz")));
    EXPECT_EQ(gz.mfn_h_Open("PLAIN"), 0);
    // The length is given as -1, so a caller has to read to the end to learn the size.
    EXPECT_EQ(gz.mfn_i64_GetUnCompressedLength(0), -1);
    EXPECT_EQ(ReadMember(gz, 0, 5), "not compressed\n");
    EXPECT_TRUE(gz.mfn_b_Close(0));  // rewinds
    EXPECT_EQ(ReadMember(gz, 0, 5), "not compressed\n");
}

TEST(GZipFile, TruncatedOrCorruptStreamFailsAfterItsGoodBytes) {
    const std::string gzBytes = ReadFile(Fixture("access.log.gz"));
    kvsatest::TempDir dir;
    // A gzip stream ends with a 4-byte CRC-32 and a 4-byte length. Cutting 4 bytes removes the
    // length, and patching at size - 8 overwrites the CRC, so in both cases the compressed data
    // itself is intact.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"cut.gz", gzBytes.substr(0, gzBytes.size() / 2)},
        {"nocrc.gz", gzBytes.substr(0, gzBytes.size() - 4)},
        {"badcrc.gz", kvsatest::Patched(gzBytes, gzBytes.size() - 8, "\x01\x02\x03\x04")},
    };
    for (const auto& c : cases) {
        WriteFile(dir.file(c.name), c.bytes);
        kvsatest::CapturedRunLog log(false);
        CGZipFile gz;
        gz.mfn_b_Init();
        // Opening succeeds even for these files; the damage comes to light while reading.
        ASSERT_TRUE(gz.mfn_b_OpenCompressedFile(dir.file(c.name)));
        bool error = false;
        std::string got = ReadMember(gz, 0, 65536, &error);
        EXPECT_TRUE(error) << c.name;
        EXPECT_EQ(got, FixtureLog().substr(0, got.size())) << c.name;
        EXPECT_NE(log.Text().find("ERROR! "), std::string::npos) << c.name;
        EXPECT_TRUE(gz.mfn_b_Close(0));  // a damaged stream can still be read again
        EXPECT_EQ(ReadMember(gz, 0, 65536).substr(0, 100), FixtureLog().substr(0, 100)) << c.name;
    }
}
