/*
 * Checks the zip reader on sound archives and on copies whose headers or data were patched in
 * memory. The patches find records by signature and overwrite bytes in place, so offsets and sizes
 * elsewhere stay valid. Damage can surface at three stages, when the archive opens, when a member
 * opens or while it is read, and the tables of cases say which one to expect. The last test
 * decodes each entry with zlib and with ISA-L through a process-wide switch and compares the
 * results.
 */
#include <gtest/gtest.h>

#include "base/Globals.h"
#include "loginput/KZip64File.h"
#include "loginput/ZipArchive.h"
#include "tests/loginput/ArchiveFixtures.h"

using kvsatest::Fixture;
using kvsatest::FixtureLog;
using kvsatest::ReadFile;
using kvsatest::ReadMember;
using kvsatest::WriteFile;

namespace {

// Positions of every occurrence of a signature.
std::vector<size_t> Find(const std::string& bytes, const std::string& sig) {
    std::vector<size_t> at;
    // Positions come in ascending order, so at(1) is the second match. The search resumes one byte
    // after a hit.
    for (size_t p = bytes.find(sig); p != std::string::npos; p = bytes.find(sig, p + 1)) at.push_back(p);
    return at;
}

// Sets a 16-bit field in every local header (at lo) and central header (at co).
std::string PatchHeaders(std::string bytes, size_t lo, size_t co, uint16_t value) {
    // Zip fields are little-endian: 14 becomes the bytes 0e 00.
    std::string v{static_cast<char>(value & 0xff), static_cast<char>(value >> 8)};
    for (size_t p : Find(bytes, "PK\x03\x04")) bytes.replace(p + lo, 2, v);
    // A central header has one more 2-byte version field near its start, so co is lo + 2 for the
    // fields patched here, such as 8 and 10 for the method.
    for (size_t p : Find(bytes, "PK\x01\x02")) bytes.replace(p + co, 2, v);
    return bytes;
}

}  // namespace

TEST(ZipFile, EntriesByHandle) {
    CKZip64File zip;
    zip.mfn_b_Init();
    ASSERT_TRUE(zip.mfn_b_OpenCompressedFile(Fixture("logs_bz.zip")));
    EXPECT_EQ(zip.mfn_i64_GetUnCompressedLength(0), 0);  // nothing open
    int hLog = zip.mfn_h_GetFirstFileHandle();
    EXPECT_EQ(hLog, 1);  // entry 0 is the folder
    sCompressedFileInfo info;
    ASSERT_TRUE(zip.mfn_b_GetFileInfo(hLog, info));
    EXPECT_EQ(info.m_sFileName, "logs/access.log");
    EXPECT_EQ(info.m_i64UnCompressedSize, static_cast<int64_t>(FixtureLog().size()));
    EXPECT_EQ(info.m_tmLastModified.GetTime(), 1255180536);  // 2009-10-10 13:15:36, no zone

    ASSERT_EQ(zip.mfn_h_Open("LOGS/Access.LOG"), hLog);
    char buf[10];
    // One member is open at a time, and a read through another handle gives 0 bytes without moving
    // the open one.
    EXPECT_EQ(zip.mfn_i_Read(hLog + 1, buf, 10), 0);  // not the open member
    EXPECT_EQ(zip.mfn_i_Read(hLog, buf, 10), 10);
    EXPECT_EQ(zip.mfn_i64_Tell(hLog), 10);

    kvsatest::CapturedRunLog log(false);
    // Opening a second member while one is open succeeds and closes the first; the notice about it
    // is looked for with debug mode on.
    g_bDebugMode = true;
    int hM = zip.mfn_h_Open("m513.log");  // switches members
    g_bDebugMode = false;
    EXPECT_NE(log.Text().find("zip file has not been closed"), std::string::npos);
    EXPECT_TRUE(zip.mfn_b_IsOpened(hM));
    EXPECT_FALSE(zip.mfn_b_IsOpened(hLog));
    EXPECT_EQ(ReadMember(zip, hM, 100).size(), 513u);
    EXPECT_TRUE(zip.mfn_b_Close(hM));

    CKZip64File dirs;
    dirs.mfn_b_Init();
    ASSERT_TRUE(dirs.mfn_b_OpenCompressedFile(Fixture("dirs.zip")));
    // Folders are skipped, so an archive holding nothing else has no first file.
    EXPECT_EQ(dirs.mfn_h_GetFirstFileHandle(), -1);
}

TEST(ZipFile, DamagedOrUnsupportedEntries) {
    const std::string good = ReadFile(Fixture("logs.zip"));
    const std::string stored = ReadFile(Fixture("logs_stored.zip"));
    const size_t central = Find(good, "PK\x01\x02").at(1);
    // A local header has 30 fixed bytes followed by the name, here 15 characters, so a header at
    // 35 would put the data at 80.
    const size_t logData = Find(good, "PK\x03\x04").at(1) + 30 + 15;  // "logs/access.log"
    kvsatest::TempDir dir;
    // A broken directory stops the archive from opening. Flag bit 0 (encryption) and an unknown
    // method leave the archive usable and are refused when the member opens. The CRC case patches
    // a stored entry, where a changed byte still decodes and just the checksum can reveal it.
    struct Case {
        const char* name;
        std::string bytes;
        bool opens;  // the archive opens
        bool memberOpens;
        const char* error;
    } cases[] = {
        {"brokendir.zip", kvsatest::Patched(good, central, "XX"), false, false, "Failed in openning zip file"},
        {"notzip.zip", FixtureLog(), false, false, "Failed in openning zip file"},
        {"cut.zip", good.substr(0, good.size() / 2), false, false, "Failed in openning zip file"},
        {"encrypted.zip", PatchHeaders(good, 6, 8, 1), true, false, "encrypted entries are not supported"},
        {"lzma.zip", PatchHeaders(good, 8, 10, 14), true, false, "compression method 14"},
        {"corrupt.zip", kvsatest::Patched(good, logData + 2000, std::string(64, '\x55')), true, true,
         "ERROR! zip exception"},
        {"badcrc.zip", kvsatest::Patched(stored, Find(stored, "PK\x03\x04").at(1) + 30 + 15 + 100, "#"), true, true,
         "CRC-32 mismatch"},
    };
    for (const auto& c : cases) {
        std::string path = dir.file(c.name);
        WriteFile(path, c.bytes);
        kvsatest::CapturedRunLog log(false);
        CKZip64File zip;
        zip.mfn_b_Init();
        EXPECT_EQ(zip.mfn_b_OpenCompressedFile(path), c.opens) << c.name;
        EXPECT_EQ(zip.mfn_b_IsValid(), c.opens) << c.name;
        if (c.opens) {
            int h = zip.mfn_h_Open("logs/access.log");
            EXPECT_EQ(h != -1, c.memberOpens) << c.name;
            if (h != -1) {
                bool error = false;
                std::string got = ReadMember(zip, h, 65536, &error);
                EXPECT_TRUE(error) << c.name;
                // The full length is allowed, because a CRC over the whole entry can be judged no
                // sooner than its last byte.
                EXPECT_LT(got.size(), FixtureLog().size() + 1) << c.name;
            }
        }
        EXPECT_NE(log.Text().find(c.error), std::string::npos) << c.name << ": " << log.Text();
        zip.mfn_v_CloseCompressedFile();
    }
}

namespace {

// The member's bytes, whether a read failed and the run-log line of the
// failure, read in small pieces so that the failure falls after many reads.
struct SMemberRead {
    std::string sData;
    bool bError = false;
    // Starts at "zip exception", without the text before it, and stays empty if no such failure
    // was logged.
    std::string sLine;
};

SMemberRead ReadEntry(const std::string& path, bool bIsal) {
    SMemberRead r;
    // The switch is shared by all archives, so it is set before the open and put back to true at
    // the end for later tests.
    CZipArchive::mfn_v_UseIsal(bIsal);
    kvsatest::CapturedRunLog log(false);
    CKZip64File zip;
    zip.mfn_b_Init();
    if (zip.mfn_b_OpenCompressedFile(path)) {
        int h = zip.mfn_h_Open("logs/access.log");
        if (h != -1) r.sData = ReadMember(zip, h, 4096, &r.bError);
    }
    zip.mfn_v_CloseCompressedFile();
    std::string sText = log.Text();
    size_t at = sText.find("zip exception");
    if (at != std::string::npos) r.sLine = sText.substr(at, sText.find('\n', at) - at);
    CZipArchive::mfn_v_UseIsal(true);
    return r;
}

}  // namespace

// A deflate entry decoded with ISA-L gives what zlib gives: the same bytes of
// a sound entry, and for a damaged one the same bytes before the same error.
TEST(ZipFile, IsalDecodesAsZlibOnSoundAndDamagedEntries) {
    const std::string good = ReadFile(Fixture("logs.zip"));
    const size_t logData = Find(good, "PK\x03\x04").at(1) + 30 + 15;  // "logs/access.log"
    kvsatest::TempDir dir;
    // PatchHeaders writes 2 bytes at a time, so the 4-byte CRC takes two calls and becomes
    // 0x56781234. In the size case the low half of the uncompressed size becomes 4096, so the data
    // decodes to a length that disagrees with the header.
    struct Case {
        const char* name;
        std::string bytes;
        bool bError;
    } cases[] = {
        {"sound", good, false},
        {"damaged early", kvsatest::Patched(good, logData + 40, std::string(16, '\x55')), true},
        {"damaged", kvsatest::Patched(good, logData + 2000, std::string(64, '\x55')), true},
        {"one byte late", kvsatest::Patched(good, logData + 9000, "\xff"), true},
        {"bad crc", PatchHeaders(PatchHeaders(good, 14, 16, 0x1234), 16, 18, 0x5678), true},
        {"size too small", PatchHeaders(good, 22, 24, 0x1000), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.file("case.zip");
        WriteFile(path, c.bytes);
        SMemberRead zlib = ReadEntry(path, false), isal = ReadEntry(path, true);
        EXPECT_EQ(zlib.bError, c.bError);
        EXPECT_EQ(isal.bError, zlib.bError);
        // Comparing inside EXPECT_TRUE keeps a failure message to the two sizes instead of
        // printing both texts.
        EXPECT_TRUE(isal.sData == zlib.sData) << isal.sData.size() << " bytes, zlib " << zlib.sData.size();
        EXPECT_EQ(isal.sLine, zlib.sLine);
        if (!c.bError) {
            EXPECT_TRUE(isal.sData == FixtureLog());
        }
    }
}
