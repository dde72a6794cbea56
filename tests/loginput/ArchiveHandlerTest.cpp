/*
 * Checks which handler serves an archive path and that the tar, zip and gzip handlers deliver the
 * same log. One test asks the handlers directly about extensions. The others go through
 * CCompressedFileManager, which hands out a handler once it has opened the archive, and CCFFile,
 * which reads a member like a file. The manager keeps its handlers, so callers close the archive
 * with mfn_v_CloseCompressFilesIO and do not delete them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "loginput/CFFile.h"
#include "loginput/CompressedFileManager.h"
#include "loginput/GZipFile.h"
#include "loginput/KZip64File.h"
#include "loginput/TarFile.h"
#include "tests/loginput/ArchiveFixtures.h"

using kvsatest::Fixture;
using kvsatest::FixtureLog;

namespace {

// Which handler's extensions match a path: "tar", "zip", "gz" or "".
std::string Matching(const std::string& path) {
    CTarFile tar;
    CKZip64File zip;
    CGZipFile gz;
    tar.mfn_b_Init();
    zip.mfn_b_Init();
    gz.mfn_b_Init();
    // The order matters: "x.tar.gz" also ends in ".gz", so the tar handler has to be asked before
    // the gzip one.
    if (tar.mfn_b_IsExtMatched(path)) return "tar";
    if (zip.mfn_b_IsExtMatched(path)) return "zip";
    if (gz.mfn_b_IsExtMatched(path)) return "gz";
    return "";
}

// Reads a whole file through the manager and CCFFile in odd-sized reads.
std::string ReadThrough(CCompressedFileManager& mgr, const char* archive, const std::string& member) {
    // A null archive means that member is the path of a plain file.
    CCFFile f;
    EXPECT_TRUE(mgr.mfn_b_OpenCFFile(f, archive, member)) << (archive ? archive : "") << " " << member;
    std::string out;
    // Not a multiple of tar's 512-byte block (7777 = 15 * 512 + 97), so reads start and end inside
    // blocks.
    char buf[7777];
    for (;;) {
        unsigned int n = f.mfn_n_Read(buf, sizeof buf);
        // A failed read comes back as -1 in an unsigned type. The text is then cut short, and the
        // caller's comparison fails.
        if (n == 0 || n == static_cast<unsigned int>(-1)) break;
        out.append(buf, n);
    }
    // The file goes first, since it reads through the handler whose archive is closed next.
    f.mfn_v_Close();
    mgr.mfn_v_CloseCompressFilesIO();
    return out;
}

}  // namespace

TEST(ArchiveHandlerChoice, ByExtensionIgnoringCase) {
    // Only the end of the path counts, and the dot is part of it: "gz" and "a.targz" match
    // nothing, nor does a folder called "dir.zip". A lone ".bz2" has no handler, although
    // ".tar.bz2" has one.
    struct Case {
        const char* path;
        const char* handler;
    } cases[] = {
        {"/logs/x.tar.gz", "tar"},
        {"X.TGZ", "tar"},
        {"a.tar", "tar"},
        {"a.TBZ2", "tar"},
        {"a.tar.bz2", "tar"},
        {"a.tbz", "tar"},
        {"a.tar.bz", "tar"},
        {"a.zip", "zip"},
        {"A.Zip", "zip"},
        {"ACCESS.LOG.GZ", "gz"},
        {".gz", "gz"},
        {"gz", ""},
        {"a.targz", ""},
        {"x.tgz.bak", ""},
        {"access.log", ""},
        {"a.bz2", ""},
        {"dir.zip/access.log", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Matching(c.path), c.handler) << c.path;
}

TEST(ArchiveHandlerManager, PicksTheHandlerThatOpens) {
    CCompressedFileManager mgr;
    EXPECT_EQ(mgr.mfn_p_GetCompressedFile(Fixture("access.log")), nullptr);
    EXPECT_NE(dynamic_cast<CTarFile*>(mgr.mfn_p_GetCompressedFile(Fixture("logs.tar.gz"))), nullptr);
    mgr.mfn_v_CloseCompressFilesIO();
    EXPECT_NE(dynamic_cast<CKZip64File*>(mgr.mfn_p_GetCompressedFile(Fixture("logs.zip"))), nullptr);
    mgr.mfn_v_CloseCompressFilesIO();

    // A .tar.gz that holds no tar stream falls through to the gzip handler.
    kvsatest::TempDir dir;
    std::string path = dir.file("logs.tar.gz");
    kvsatest::WriteFile(path, kvsatest::ReadFile(Fixture("access.log.gz")));
    kvsatest::CapturedRunLog log(false);
    CCompressedFile* h = mgr.mfn_p_GetCompressedFile(path);
    ASSERT_NE(dynamic_cast<CGZipFile*>(h), nullptr);
    std::string name;
    EXPECT_TRUE(h->mfn_b_GetFileName(h->mfn_h_GetFirstFileHandle(), name));
    // The gzip handler names its single member after the archive path without ".gz", so
    // "logs.tar.gz" holds "logs.tar" whatever the packed file was called.
    EXPECT_EQ(name, "logs.tar");
    mgr.mfn_v_CloseCompressFilesIO();
    // Opened again (the read after the listing): the tar handler that failed
    // on this very file is not tried again, so its error line stays single.
    EXPECT_NE(dynamic_cast<CGZipFile*>(mgr.mfn_p_GetCompressedFile(path)), nullptr);
    mgr.mfn_v_CloseCompressFilesIO();
    const std::string sLog = log.Text();
    const size_t nAt = sLog.find("in tar archive " + path);
    ASSERT_NE(nAt, std::string::npos) << sLog;
    EXPECT_EQ(sLog.find("in tar archive " + path, nAt + 1), std::string::npos) << sLog;

    CCFFile f;
    EXPECT_FALSE(mgr.mfn_b_OpenCFFile(f, nullptr, dir.file("missing.log")));
    // The archive opens here, but a missing member must still make the call fail.
    EXPECT_FALSE(mgr.mfn_b_OpenCFFile(f, Fixture("logs.zip").c_str(), "no/such.log"));
    // Without its handlers the manager refuses even a good archive, until
    // mfn_v_InstallCompressFilesIO sets them up again.
    mgr.mfn_v_Release();
    EXPECT_EQ(mgr.mfn_n_GetHandlerCount(), 0u);
    EXPECT_EQ(mgr.mfn_p_GetCompressedFile(Fixture("logs.tar")), nullptr);
    mgr.mfn_v_InstallCompressFilesIO();
    EXPECT_NE(mgr.mfn_p_GetCompressedFile(Fixture("logs.tar")), nullptr);
}

TEST(ArchiveHandlerManager, SameLogFromEveryFormat) {
    CCompressedFileManager mgr;
    EXPECT_EQ(ReadThrough(mgr, nullptr, Fixture("access.log")), FixtureLog());
    for (const char* archive :
         {"logs.tar", "logs.tar.gz", "logs.tgz", "logs.tar.bz2", "logs.zip", "logs_bz.zip", "logs_stored.zip"}) {
        EXPECT_EQ(ReadThrough(mgr, Fixture(archive).c_str(), "logs/access.log"), FixtureLog()) << archive;
        // The member is listed as "m513.log", so names are matched without regard to case. Its 513
        // bytes are one more than a tar block, and the padding after the last byte must not be
        // delivered.
        std::string m513 = ReadThrough(mgr, Fixture(archive).c_str(), "M513.LOG");
        EXPECT_EQ(m513.size(), 513u) << archive;
    }
    EXPECT_EQ(ReadThrough(mgr, Fixture("access.log.gz").c_str(), "ACCESS.log"), FixtureLog());
}

TEST(ArchiveHandlerManager, ListsMembersLikeTheDiscovery) {
    struct Case {
        const char* archive;
        std::vector<std::string> members;
    } cases[] = {
        {"logs.tar.bz2", {"logs/access.log", "m513.log", "empty.log", "after.log"}},
        {"logs_bz.zip", {"logs/access.log", "m513.log"}},
        {"access.log.gz", {"access.log"}},
        {"dirs.tar", {}},
        {"dirs.zip", {}},
    };
    for (const auto& c : cases) {
        CCompressedFileManager mgr;
        CCompressedFile* h = mgr.mfn_p_GetCompressedFile(Fixture(c.archive));
        // An archive that holds no files still opens; its listing is empty because the first
        // handle is already -1.
        ASSERT_NE(h, nullptr) << c.archive;
        std::vector<std::string> got;
        for (int i = h->mfn_h_GetFirstFileHandle(); i != -1; i = h->mfn_h_GetNextFile(i)) {
            sCompressedFileInfo info;
            EXPECT_TRUE(h->mfn_b_GetFileInfo(i, info));
            got.push_back(info.m_sFileName);
        }
        EXPECT_EQ(got, c.members) << c.archive;
    }
}
