// Log file discovery per source: archives, relative patterns, patterns that
// match nothing, folders that cannot be read and the remote-source hook.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "app/ProgressCallbackData.h"
#include "base/KException.h"
#include "base/PathUtil.h"
#include "loginput/CompressedFileManager.h"
#include "loginput/FTPManager.h"
#include "loginput/LogFileDiscovery.h"
#include "loginput/LogFileReadState.h"
#include "tests/loginput/SourceFixtures.h"
#include "tests/testutil/TestUtil.h"

using kvsatest::Line;
using kvsatest::Settings;
using kvsatest::Source;
using kvsatest::Tags;

namespace {

// Lists one source with an archive manager of its own, so no state passes from one listing to the
// next. A result of 0 means success.
kvector<CLogFileItem> List(const CServerLogCfgData& src) {
    CCompressedFileManager archives;
    CUnixProgressCallbackData progress;
    kvector<CLogFileItem> a;
    EXPECT_EQ(fn_i_BuildLogFileList(src, archives, a, progress), 0);
    return a;
}

}  // namespace

TEST(Discovery, TarGzMembersAreEntriesInNameOrderAndAreRead) {
    const std::string sArchive = kvsatest::ArchiveFixture("three.tar.gz");
    const kvector<CLogFileItem> a = List(Source("s", {sArchive}));
    ASSERT_EQ(a.size(), 3u);
    const char* apcszMember[] = {"A.log", "b.log", "c.log"};
    for (size_t i = 0; i < 3; ++i) {
        // A member keeps the path of its archive and carries its own name apart from it, so three
        // entries share one path.
        EXPECT_EQ(a[i].m_sPath, sArchive);
        EXPECT_EQ(a[i].m_sMember, apcszMember[i]);
        EXPECT_GT(a[i].m_i64Size, 0);
        EXPECT_EQ(a[i].m_ModTime.GetTime(), 1255180536);
    }

    CUnixProgressCallbackData progress;
    CHTTPLogFileManager manager;
    ASSERT_TRUE(manager.mfn_b_Init(Settings({Source("s", {sArchive})}), progress));
    // The manager must read the members in the order of the listing, each to its end before the
    // next begins.
    EXPECT_EQ(Tags(kvsatest::Drain(manager)), "A0 A1 b0 b1 c0 c1");
}

TEST(Discovery, RelativePatternResolvesAgainstTheProgramFolder) {
    kvsatest::TempDir dir;
    kvsatest::TempDir work;  // a working folder that holds a decoy
    kvsatest::WriteFile(dir.file("x.log"), Line(0, "x"));
    kvsatest::WriteFile(work.file("x.log"), Line(0, "decoy"));
    // Replaces the program folder for this test; the old value returns when the scope ends.
    kvsatest::ScopedValue<std::string> appDir(g_sAppDir, dir.path() + "/");
    // Taken as an absolute path while it still can be: after the change of folder "." means
    // another place.
    const std::string sOldCwd = fn_s_GetAbsPath(".");
    ASSERT_EQ(::chdir(work.path().c_str()), 0);
    const kvector<CLogFileItem> aPattern = List(Source("s", {"*.log"}));
    const kvector<CLogFileItem> aPath = List(Source("s", {"x.log"}));
    // Back to the old folder before the first fatal check, since a failed one leaves the test at
    // once and later tests would run in the decoy folder.
    ASSERT_EQ(::chdir(sOldCwd.c_str()), 0);
    ASSERT_EQ(aPattern.size(), 1u);
    EXPECT_EQ(aPattern[0].m_sPath, dir.file("x.log"));
    ASSERT_EQ(aPath.size(), 1u);
    EXPECT_EQ(aPath[0].m_sPath, dir.file("x.log"));
}

TEST(Discovery, PatternMatchingNothingGivesAnEmptySource) {
    kvsatest::TempDir dir;
    kvsatest::WriteFile(dir.file("b.log"), Line(0, "b0") + Line(1, "b1"));
    CUnixProgressCallbackData progress;
    CHTTPLogFileManager manager;
    // A pattern without a match is no error: the manager starts, and the empty source keeps its
    // place as reader 0 while the second one delivers its records.
    ASSERT_TRUE(manager.mfn_b_Init(
        Settings({Source("empty", {dir.file("none*.log")}), Source("b", {dir.file("b.log")})}), progress));
    EXPECT_TRUE(manager.mfn_p_GetReader(0)->mfn_x_GetFileList().empty());
    const auto a = kvsatest::Drain(manager);
    EXPECT_EQ(Tags(a), "b0 b1");
    for (const auto& r : a) EXPECT_EQ(r.sSource, "b");
}

TEST(Discovery, UnreadableFolderEndsTheListingWithItsLine) {
    kvsatest::CapturedRunLog log(false);  // debug mode off: the line is written anyway
    CUnixProgressCallbackData progress;
    CHTTPLogFileManager manager;
    const std::string sPattern = "/nonexistent-kvsa-folder/sub/*.log";
    // Unlike a pattern without a match, a folder that cannot be opened ends the whole setup with
    // an exception. The same message goes to the run log with "ERROR! " in front.
    EXPECT_EQ(kvsatest::ThrownText([&] { manager.mfn_b_Init(Settings({Source("s", {sPattern})}), progress); }),
              "failed in opening file " + sPattern);
    EXPECT_NE(log.Text().find("ERROR! failed in opening file " + sPattern), std::string::npos) << log.Text();

    // A listed path that vanished before it was added.
    CHTTPLogFileReader reader;
    // This call takes finished paths and skips the listing, so the missing file is noticed when it
    // is added.
    EXPECT_THROW(reader.mfn_b_Init(sLogFormatSettings(), {"/nonexistent-kvsa-folder/a.log"}), CKException);
    EXPECT_NE(log.Text().find("ERROR! failed in loading /nonexistent-kvsa-folder/a.log"), std::string::npos);
}

namespace {

// Kept outside the function because the downloader's parameters have no place for it; the test
// sets it before the first download.
std::string gs_sDownloaded;

// Stands in for a download with one file fetched and one refused. The local path goes to out and
// its address to pasShown at the same position, so the two lists stay in step. Both lists given by
// pointer are optional. A source without files gives -1, which the test uses to bring about a
// failure.
int FakeDownload(const CServerLogCfgData& src, kvector<std::string>& out, CProgressCallbackData&,
                 std::vector<SLogFileOutcome>* paUnfetched, kvector<std::string>* pasShown) {
    if (src.m_vecFiles.empty()) return -1;
    out.push_back(gs_sDownloaded);
    if (pasShown) pasShown->push_back("ftp://host:21/logs/copy.log");
    if (paUnfetched) {
        SLogFileOutcome o;
        o.sName = "ftp://host:21/logs/gone.log";
        o.sOpenError = "refused";
        paUnfetched->push_back(o);
    }
    return 0;
}

}  // namespace

TEST(Discovery, RemoteSourcesGoThroughTheInstalledDownloader) {
    kvsatest::TempDir dir;
    gs_sDownloaded = dir.file("copy.log");
    kvsatest::WriteFile(gs_sDownloaded, Line(0, "r0"));
    CServerLogCfgData remote = Source("ftp", {"/logs/*.log"});
    remote.m_iType = emSLTFTP;
    CUnixProgressCallbackData progress;

    CHTTPLogFileReader reader;
    // A null entry removes the downloader, and a remote source then cannot be started.
    fn_v_SetLogFileDownloader(emSLTFTP, nullptr);
    EXPECT_FALSE(reader.mfn_b_Init(CLogFormatCfg(), remote, progress));  // nothing installed

    fn_v_SetLogFileDownloader(emSLTFTP, FakeDownload);
    EXPECT_TRUE(reader.mfn_b_Init(CLogFormatCfg(), remote, progress));
    ASSERT_EQ(reader.mfn_x_GetFileList().size(), 1u);
    // The reader opens the local copy but shows the remote address, so messages name the file the
    // user knows.
    EXPECT_EQ(reader.mfn_x_GetFileList()[0].m_sPath, gs_sDownloaded);
    EXPECT_EQ(reader.mfn_x_GetFileList()[0].m_sShownName, "ftp://host:21/logs/copy.log");
    // A file the download could not fetch is an outcome of the source, in
    // every pass.
    for (int iPass = 0; iPass < 2; ++iPass) {
        std::vector<SLogFileOutcome> a;
        // The number passed in is written to the outcome as its source, here 3. The refused file
        // is known since the download and must survive mfn_v_ResetPointer, which starts the next
        // pass.
        reader.mfn_v_AppendOutcomes(3, a);
        ASSERT_EQ(a.size(), 1u);
        EXPECT_EQ(a[0].sName, "ftp://host:21/logs/gone.log");
        EXPECT_EQ(a[0].sOpenError, "refused");
        EXPECT_EQ(a[0].iSource, 3u);
        reader.mfn_v_ResetPointer();
    }
    // A fetched file that holds no record (a server's HTML page) is named
    // by its address, beside the copy that was read.
    kvsatest::WriteFile(gs_sDownloaded, "<html><body>Please log in</body></html>\n");
    ASSERT_TRUE(reader.mfn_b_Init(CLogFormatCfg(), remote, progress));
    // Read to the end first, because whether a file holds a record is known only after it has been
    // read.
    while (reader.mfn_b_ReadNormalizedRecord()) {
    }
    std::vector<SLogFileOutcome> a;
    reader.mfn_v_AppendOutcomes(0, a);
    // Two outcomes: the copy without a record comes first, then the file that was refused.
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].sName, "ftp://host:21/logs/copy.log (downloaded to " + gs_sDownloaded + ")");
    EXPECT_TRUE(a[0].mfn_b_HoldsNoRecord());
    EXPECT_EQ(a[0].sFirstLine, "<html><body>Please log in</body></html>");

    remote.m_vecFiles.clear();  // the downloader fails
    // With no files listed the fake returns -1, and the reader must pass the failure on.
    EXPECT_FALSE(reader.mfn_b_Init(CLogFormatCfg(), remote, progress));
    // The installed downloader is shared by the process, so the real one is put back for later
    // tests.
    fn_v_SetLogFileDownloader(emSLTFTP, fn_i_DownloadFTPLogFiles);

    CServerLogCfgData odbc = Source("db", {"dsn"});
    odbc.m_iType = emSLTODBC;
    // A database source has no files to list: it starts successfully, and the list left by the
    // earlier source must be empty afterwards.
    EXPECT_TRUE(reader.mfn_b_Init(CLogFormatCfg(), odbc, progress));
    EXPECT_TRUE(reader.mfn_x_GetFileList().empty());
}
