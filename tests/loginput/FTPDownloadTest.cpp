// FTP client and FTP log download against a real FTP server on loopback
// (tests/data/net/ftp_server.py over pyftpdlib).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "base/KException.h"
#include "base/PathUtil.h"
#include "config/ServerLogCfgData.h"
#include "loginput/FTPClient.h"
#include "loginput/CompressedFileManager.h"
#include "loginput/FTPManager.h"
#include "loginput/LogFileDiscovery.h"
#include "tests/loginput/DownloadTestFixture.h"

namespace {

using namespace kvsatest;

// 2009-03-15 10:20:30 UTC: the server's MDTM reply gives these digits.
constexpr long kRemoteTime = 1237112430;
// The tests search the run log for the password, and the failure test also searches it for the
// user name. Both must stay unlike ordinary log text, or a harmless message could make those
// searches fail.
const char* const kUser = "loguser";
const char* const kPassword = "pw-Secret-42";

// Runs the reply's digits through the converter instead of using kRemoteTime, because the
// converter reads them as local time. Away from UTC the two values differ by the zone's offset, so
// a copy's time has to be compared with this one.
long ExpectedCopyTime() {
    CKTime t;
    EXPECT_TRUE(fn_b_TranFTPTime2UnixTime("20090315102030\n", t));
    return t.GetTime();
}

TEST(FTPTimeText, OnlyFourteenDigitsAndALineFeedConvert) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"20090315102030\n", true},
        {"20090315102030", false},  // no line end
        {"20090315102030.123\n", false},  // fractional seconds
        {"", false},
    };
    for (const Case& c : cases) {
        // The start value 5 is one that no case expects. It shows that a failed conversion sets
        // the output to 0 rather than leaving it alone.
        CKTime t(5L);
        EXPECT_EQ(fn_b_TranFTPTime2UnixTime(c.text, t), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_EQ(t.GetTime(), 0) << c.text;
        }
    }
    // tm counts years from 1900 and months from 0, so 109 and 2 mean March 2009. tm_isdst stays 0,
    // which makes mktime read the fields as standard time.
    tm want{};
    want.tm_year = 109, want.tm_mon = 2, want.tm_mday = 15, want.tm_hour = 10, want.tm_min = 20, want.tm_sec = 30;
    EXPECT_EQ(ExpectedCopyTime(), static_cast<long>(mktime(&want)));
}

TEST(DownloadNames, RemoteNamesMustBeOneSafeComponent) {
    // The control-byte case is split into two literals because a hex escape takes in every hex
    // digit after it: written as one, "\x01b" would be the single byte 0x1b.
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "a\rb",
                            "a\x01"
                            "b",
                            "a\x7f"})
        EXPECT_FALSE(fn_b_IsSafePathComponent(bad)) << bad;
    // The length is passed because a plain C string would end at the NUL and test only "a", which
    // is a good name.
    EXPECT_FALSE(fn_b_IsSafePathComponent(std::string("a\0b", 3)));
    // The limit is 255 bytes: this name is one byte over it, and the last check of this test takes
    // one of exactly 255.
    EXPECT_FALSE(fn_b_IsSafePathComponent(std::string(256, 'a')));
    for (const char* good : {"access.log", "ex0901.log", "...", "a b", "x:y", "\xc3\xa9t\xc3\xa9.log"})
        EXPECT_TRUE(fn_b_IsSafePathComponent(good)) << good;
    EXPECT_TRUE(fn_b_IsSafePathComponent(std::string(255, 'a')));
}

TEST(DownloadNames, AccountIsTakenOutOfShownAddresses) {
    EXPECT_EQ(fn_s_HideAccount("ftp://u:p@host:21/logs"), "ftp://host:21/logs");
    EXPECT_EQ(fn_s_HideAccount("u:p@host"), "host");
    // An '@' after the host's slash belongs to the path, so nothing may be cut here. In the next
    // check the colon stands before a port and no '@' follows, so that address stays whole too.
    EXPECT_EQ(fn_s_HideAccount("http://host/a@b.log"), "http://host/a@b.log");
    EXPECT_EQ(fn_s_HideAccount("http://host:80"), "http://host:80");
    EXPECT_EQ(fn_s_MaskAccount("530 no pw-1 for bob", "bob", "pw-1"), "530 no *** for ***");
}

TEST(DownloadNames, LocalNamesComeFromTheWholeRemotePath) {
    // One namer serves all the calls because it remembers which remote path got which name. The
    // order matters: the clash below arises only because "/a/access.log" has already taken
    // "a_access.log".
    CDownloadNamer namer;
    EXPECT_EQ(namer.mfn_s_LocalName("/a/access.log"), "a_access.log");
    EXPECT_EQ(namer.mfn_s_LocalName("/b/access.log"), "b_access.log");
    EXPECT_EQ(namer.mfn_s_LocalName("/a/access.log"), "a_access.log");  // same file, same name
    const std::string clash = namer.mfn_s_LocalName("/a_access.log");  // another file, same safe text
    EXPECT_NE(clash, "a_access.log");
    EXPECT_TRUE(fn_b_IsSafePathComponent(clash));
    const std::string longName = namer.mfn_s_LocalName("/" + std::string(400, 'x'));
    EXPECT_LE(longName.size(), 255u);
}

// Adds a remote folder, a cache folder and a script server to the shared set-up. A test fills the
// remote folder with PutRemote, starts a server with Serve, and only then calls Source and
// CopyPath, since both need the server's port.
class FTPDownloadTest : public DownloadTestBase {
protected:
    void SetUp() override {
        // The base goes first: it enters the fresh working folder and shortens the network
        // time-outs that the stall and silence tests rely on.
        DownloadTestBase::SetUp();
        m_sPython = Python3With("pyftpdlib");
        // GTEST_SKIP returns from SetUp at once, so the folders below are not made and the test
        // body does not run.
        if (m_sPython.empty()) GTEST_SKIP() << "python3 with pyftpdlib is not installed";
        remote = work.file("remote");
        cache = work.file("cache");
        std::filesystem::create_directories(remote + "/logs");
    }

    // Starts a server over `remote` with the test account; fails the test
    // when it does not come up.
    void Serve(ScriptServer& server, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--root", remote, "--user", kUser, "--password", kPassword};
        args.insert(args.end(), extra.begin(), extra.end());
        std::string why;
        // ASSERT_TRUE works only in a function that returns void, so the caller owns the server
        // and passes it in by reference.
        ASSERT_TRUE(server.Start(m_sPython, "net/ftp_server.py", args, why)) << why;
    }

    // Cache type 1 keeps the copies under the cache folder from one run to the next. Tests that
    // pass 0 find theirs under ./tmp in the working folder instead.
    CServerLogCfgData Source(int port, std::vector<std::string> patterns, int cacheType = 1) const {
        CServerLogCfgData cfg;
        cfg.m_strName = "Server1";
        cfg.m_iType = emSLTFTP;
        cfg.m_FTPServerInfo.m_strServer = "127.0.0.1";
        cfg.m_FTPServerInfo.m_iPort = port;
        cfg.m_FTPServerInfo.m_strUser = kUser;
        cfg.m_FTPServerInfo.m_strPassword = kPassword;
        cfg.m_FTPServerInfo.m_bPassive = false;  // ignored: data connections are passive
        cfg.m_DownloadCacheInfo.m_iType = cacheType;
        cfg.m_DownloadCacheInfo.m_strLocation = cache;
        cfg.m_vecFiles.assign(patterns.begin(), patterns.end());
        return cfg;
    }

    // The port is part of the source's folder name, so the path is valid for one running server
    // only. The name argument is the flattened remote path: "logs_access.log" for
    // /logs/access.log.
    std::string CopyPath(int port, const std::string& name) const {
        return cache + "/" + fn_s_SourceFolderName("ftp", "127.0.0.1", port, kUser) + "/" + name;
    }

    void PutRemote(const std::string& rel, const std::string& data, long t = kRemoteTime) {
        std::filesystem::create_directories(std::filesystem::path(remote + "/" + rel).parent_path());
        WriteFile(remote + "/" + rel, data);
        // The time is set after the write, because writing the file would set it to the present
        // again.
        SetMTime(remote + "/" + rel, t);
    }

    std::string remote;
    std::string cache;

private:
    std::string m_sPython;
};

TEST_F(FTPDownloadTest, CacheFetchesOnceThenOnlyWhatChanged) {
    CapturedRunLog log;
    PutRemote("logs/access.log", "line 1\nline 2\n");
    PutRemote("logs/other.log", "other\n");
    PutRemote("logs/skip.txt", "not a log\n");
    ScriptServer server;
    Serve(server);
    const CServerLogCfgData cfg = Source(server.port(), {"/logs/*.log"});
    const std::string access = CopyPath(server.port(), "logs_access.log");
    const std::string other = CopyPath(server.port(), "logs_other.log");

    kvector<std::string> paths;
    ASSERT_EQ(CFTPManager().mfn_i_Download(cfg, paths, progress), 0) << log.Text();
    ASSERT_EQ(paths, (kvector<std::string>{access, other}));
    EXPECT_EQ(ReadFile(access), "line 1\nline 2\n");
    // The copy carries the remote file's time and not the time of the download, so a later run can
    // compare the two.
    EXPECT_EQ(MTime(access), ExpectedCopyTime());
    EXPECT_EQ(MTime(other), ExpectedCopyTime());
    struct stat st {};
    ASSERT_EQ(lstat(std::filesystem::path(access).parent_path().c_str(), &st), 0);
    // The mask drops the file type bits of st_mode. What remains must be 0700, so only the owner
    // can enter the folder that holds the copies.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(progress.Saw("downloading ftp://127.0.0.1:" + std::to_string(server.port()) + "/logs/access.log"));

    // Second run: both copies current, nothing fetched, both listed.
    MarkCopy(access);
    MarkCopy(other);
    // Status texts pile up over the runs. Without this the "downloading" of the first run would
    // still be found below.
    progress.texts.clear();
    ASSERT_EQ(CFTPManager().mfn_i_Download(cfg, paths, progress), 0);
    // The same vector is passed again and must hold two paths, not four: a run replaces the list
    // rather than adding to it.
    EXPECT_EQ(paths, (kvector<std::string>{access, other}));
    EXPECT_TRUE(IsMarked(access));
    EXPECT_TRUE(IsMarked(other));
    EXPECT_FALSE(progress.Saw("downloading"));

    // The remote file grew: only it is fetched again.
    PutRemote("logs/access.log", "line 1\nline 2\nline 3\n", kRemoteTime + 3600);
    // The remote file now differs from its copy in size, 21 bytes against 14, and in time, by an
    // hour. The test therefore does not tell which difference causes the fetch.
    ASSERT_EQ(CFTPManager().mfn_i_Download(cfg, paths, progress), 0);
    EXPECT_EQ(paths, (kvector<std::string>{access, other}));
    EXPECT_EQ(ReadFile(access), "line 1\nline 2\nline 3\n");
    EXPECT_TRUE(IsMarked(other));
    EXPECT_EQ(log.Text().find(kPassword), std::string::npos);
}

TEST_F(FTPDownloadTest, DiscoveryListsTheDownloadedCopies) {
    const std::string line = "127.0.0.1 - - [15/Mar/2009:10:20:30 +0000] \"GET / HTTP/1.0\" 200 1\n";
    PutRemote("logs/access.log", line);
    ScriptServer server;
    Serve(server);
    // The copies' paths are absolute: they are not taken under the program
    // folder as relative log paths are.
    ScopedValue<std::string> appDir(g_sAppDir, std::string("/nonexistent/"));
    CCompressedFileManager archives;
    kvector<CLogFileItem> items;
    ASSERT_EQ(fn_i_BuildLogFileList(Source(server.port(), {"/logs/*.log"}, 0), archives, items, progress), 0);
    ASSERT_EQ(items.size(), 1u);
    // rfind with position 0 can match only at the start, so this tests for a prefix without
    // searching the whole path.
    EXPECT_EQ(items[0].m_sPath.rfind(work.path() + "/tmp/", 0), 0u) << items[0].m_sPath;
    EXPECT_EQ(items[0].m_i64Size, static_cast<int64_t>(line.size()));
    EXPECT_EQ(items[0].m_ModTime.GetTime(), ExpectedCopyTime());
    EXPECT_EQ(items[0].m_sShownName, "ftp://127.0.0.1:" + std::to_string(server.port()) + "/logs/access.log");

    // Patterns that match nothing are named as files that could not be
    // fetched, as a local source that finds no file is.
    std::vector<SLogFileOutcome> unfetched;
    // items still holds the entry of the first call, so the check for an empty list also shows
    // that the call clears it.
    ASSERT_EQ(fn_i_BuildLogFileList(Source(server.port(), {"/logs/*.gz", "/logs/old-*.log"}, 0), archives, items,
                                    progress, &unfetched),
              0);
    EXPECT_TRUE(items.empty());
    ASSERT_EQ(unfetched.size(), 2u);
    const std::string base = "ftp://127.0.0.1:" + std::to_string(server.port());
    EXPECT_EQ(unfetched[0].sName, base + "/logs/*.gz");
    EXPECT_EQ(unfetched[1].sName, base + "/logs/old-*.log");
    EXPECT_EQ(unfetched[1].sOpenError, "no file matches the pattern");
}

TEST_F(FTPDownloadTest, ListingKeepsOnlySafeMatchingNames) {
    CapturedRunLog log;
    PutRemote("logs/ex0901.log", "a\n");
    PutRemote("logs/EX0902.LOG", "b\n");
    std::filesystem::create_directories(remote + "/empty");
    ScriptServer server;
    // The listing also names ".", "..", "sub/.." and "back\slash": none of
    // them may reach a transfer (they do not exist, and asking their time
    // would end the download).
    Serve(server, {"--dots"});

    // Uses the client directly to see the bare listing, before any transfer could fail on a bad
    // name. Source gets no patterns here because only its server and account data are needed.
    CFTP ftp;
    ASSERT_TRUE(ftp.mfn_b_Connect(Source(server.port(), {}).m_FTPServerInfo));
    kvector<std::string> found;
    ASSERT_EQ(ftp.mfn_i_WildcardDir("/logs/*", found), 0);
    // Sorting makes the comparison independent of the server's listing order. Capitals come first
    // in byte order, hence EX0902.LOG before ex0901.log.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (kvector<std::string>{"/logs/EX0902.LOG", "/logs/ex0901.log"}));
    ASSERT_EQ(ftp.mfn_i_WildcardDir("/logs/EX*.LOG", found), 0);  // letter case counts
    EXPECT_EQ(found, (kvector<std::string>{"/logs/EX0902.LOG"}));
    ASSERT_EQ(ftp.mfn_i_WildcardDir("logs/ex*.log", found), 0);  // relative to the login folder
    EXPECT_EQ(found, (kvector<std::string>{"logs/ex0901.log"}));
    ftp.mfn_v_Release();

    kvector<std::string> paths;
    // A folder that exists but is empty is no failure: the run returns 0 and logs no error. A
    // missing folder, in contrast, ends the download with an exception.
    EXPECT_EQ(CFTPManager().mfn_i_Download(Source(server.port(), {"/empty/*"}), paths, progress), 0);
    EXPECT_TRUE(paths.empty());
    EXPECT_EQ(log.Text().find("ERROR! Failed"), std::string::npos) << log.Text();
    EXPECT_EQ(CFTPManager().mfn_i_Download(Source(server.port(), {"/logs/*"}), paths, progress), 0);
    EXPECT_EQ(paths.size(), 2u);
}

// A port on 127.0.0.1 that nothing listens on.
int ClosedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // sin_port is still 0, so the kernel picks a free port. getsockname then writes the chosen one
    // into the same struct, and listen is never called on the socket.
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

TEST_F(FTPDownloadTest, FailuresEndTheDownloadWithTheirTexts) {
    PutRemote("logs/access.log", "a\n");
    struct Case {
        const char* name;
        std::vector<std::string> serverArgs;  // empty name: no server at all
        std::string pattern;
        std::string password;
        std::string message;
    } cases[] = {
        {"wrong password", {}, "/logs/*.log", "wrong-pw", "530 Authentication failed."},
        {"missing folder", {}, "/nope/*.log", kPassword, "failed in downloading /nope/*.log"},
        {"no MDTM",
         {"--no-mdtm"},
         "/logs/*.log",
         kPassword,
         "Failed in getting last modified time of /logs/access.log"},
        {"never greets", {"--silent"}, "/logs/*.log", kPassword, "failed in connecting to 127.0.0.1"},
        {"nothing listening", {"-"}, "/logs/*.log", kPassword, "failed in connecting to 127.0.0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own log, so an error text left by an earlier case cannot satisfy the
        // searches below.
        CapturedRunLog log;
        ScriptServer server;
        int port = 0;
        // The single argument "-" is never handed to the script: it marks the case that runs
        // against a closed port without a server.
        if (c.serverArgs == std::vector<std::string>{"-"}) {
            port = ClosedPort();
        } else {
            Serve(server, c.serverArgs);
            port = server.port();
        }
        CServerLogCfgData cfg = Source(port, {c.pattern});
        // Replaces the right password that Source filled in. The search at the end of the loop
        // looks for this value, so the wrong password must stay out of the log as well.
        cfg.m_FTPServerInfo.m_strPassword = c.password;
        kvector<std::string> paths;
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(kvsatest::ThrownText([&] { CFTPManager().mfn_i_Download(cfg, paths, progress); }), c.message);
        // The fixture allows 2 seconds to connect and 1 second of silence, so 10 seconds leaves
        // room for a slow machine and still catches a wait that ignores those limits.
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
        EXPECT_TRUE(paths.empty());
        const std::string text = log.Text();
        EXPECT_NE(text.find("ERROR! " + c.message), std::string::npos) << text;
        EXPECT_EQ(text.find(c.password), std::string::npos) << text;
        EXPECT_EQ(text.find(kUser), std::string::npos) << text;
    }
}

TEST_F(FTPDownloadTest, SameBaseNamesAndRepeatedMatchesAreKeptApart) {
    PutRemote("a/access.log", "from a\n");
    PutRemote("b/access.log", "from b\n");
    ScriptServer one, two;
    Serve(one);
    Serve(two);
    // Cache type 0: the working folder's ./tmp, fetched on every run.
    kvector<std::string> first, second;
    // The third pattern names a file that the first has already matched. Two copies are expected,
    // not three, in the order of the patterns.
    ASSERT_EQ(
        CFTPManager().mfn_i_Download(Source(one.port(), {"/a/*.log", "/b/*.log", "/a/access.log"}, 0), first, progress),
        0);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(ReadFile(first[0]), "from a\n");
    EXPECT_EQ(ReadFile(first[1]), "from b\n");
    EXPECT_EQ(first[0].rfind(work.path() + "/tmp/", 0), 0u) << first[0];

    // Both servers share the root folder and the account, so only the port tells the sources
    // apart. If it were not part of the folder name, this run would write to the first run's copy.
    ASSERT_EQ(CFTPManager().mfn_i_Download(Source(two.port(), {"/a/access.log"}, 0), second, progress), 0);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(second[0], first[0]);  // another source, another folder
    EXPECT_EQ(ReadFile(first[0]), "from a\n");
    EXPECT_EQ(ReadFile(second[0]), "from a\n");
}

TEST_F(FTPDownloadTest, StalledTransferTimesOutAndKeepsThePreviousCopy) {
    CapturedRunLog log;
    // The size is kept well above the 70000 passed to the stall option, so that the transfer
    // cannot finish first.
    PutRemote("logs/big.log", std::string(300000, 'b'));
    ScriptServer server;
    Serve(server, {"--stall", "70000"});
    const std::string copy = CopyPath(server.port(), "logs_big.log");
    std::filesystem::create_directories(std::filesystem::path(copy).parent_path());
    WriteFile(copy, "previous complete copy\n");
    // A time far from the remote one makes the old copy count as out of date. Otherwise the run
    // could keep it without trying a transfer.
    SetMTime(copy, 1000);

    kvector<std::string> paths;
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<SLogFileOutcome> unfetched;
    // A transfer that fails midway does not throw, unlike the failures tested above: the run
    // returns 0, leaves the file out of paths and reports it in unfetched.
    EXPECT_EQ(CFTPManager().mfn_i_Download(Source(server.port(), {"/logs/big.log"}), paths, progress, &unfetched), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(15));
    EXPECT_TRUE(paths.empty());
    EXPECT_EQ(ReadFile(copy), "previous complete copy\n");
    EXPECT_EQ(MTime(copy), 1000);
    const std::string text = log.Text();
    EXPECT_NE(text.find("ERROR! Failed in downloading /logs/big.log"), std::string::npos) << text;
    EXPECT_NE(text.find("no data for 1 s"), std::string::npos) << text;
    ASSERT_EQ(unfetched.size(), 1u);
    EXPECT_EQ(unfetched[0].sName, "ftp://127.0.0.1:" + std::to_string(server.port()) + "/logs/big.log");
    EXPECT_EQ(unfetched[0].sOpenError, "no data for 1 s");
    const auto dir = std::filesystem::directory_iterator(std::filesystem::path(copy).parent_path());
    // The one entry allowed is the previous copy itself; a leftover of the broken transfer would
    // make it two.
    EXPECT_EQ(std::distance(std::filesystem::begin(dir), std::filesystem::end(dir)), 1) << "no partial file left";
}

TEST_F(FTPDownloadTest, PlantedSymlinkIsReplacedNotFollowed) {
    PutRemote("logs/access.log", "remote\n");
    ScriptServer server;
    Serve(server);
    const std::string copy = CopyPath(server.port(), "logs_access.log");
    const std::string victim = work.file("victim.txt");
    WriteFile(victim, "keep me\n");
    std::filesystem::create_directories(std::filesystem::path(copy).parent_path());
    std::filesystem::create_symlink(victim, copy);
    // Links stand at the final name and at the same name with "#part" added. Writing through
    // either of them would change victim.txt.
    std::filesystem::create_symlink(victim, copy + "#part");

    kvector<std::string> paths;
    ASSERT_EQ(CFTPManager().mfn_i_Download(Source(server.port(), {"/logs/access.log"}), paths, progress), 0);
    EXPECT_EQ(paths, (kvector<std::string>{copy}));
    EXPECT_EQ(ReadFile(victim), "keep me\n");
    // Needed besides the content check below, because reading through a link that was followed
    // would give the same text.
    EXPECT_FALSE(std::filesystem::is_symlink(copy));
    EXPECT_EQ(ReadFile(copy), "remote\n");
}

}  // namespace
