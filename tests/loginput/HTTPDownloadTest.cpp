// HTTP log download against a real HTTP server on loopback
// (tests/data/net/http_server.py over Python's http.server).
#include <chrono>
#include <filesystem>

#include "base/dates.h"
#include "config/ServerLogCfgData.h"
#include "loginput/CompressedFileManager.h"
#include "loginput/LogFileDiscovery.h"
#include "loginput/HTTPURLStream.h"
#include "loginput/URLFetcher.h"
#include "tests/loginput/DownloadTestFixture.h"

namespace {

using namespace kvsatest;

constexpr long kRemoteTime = 1237112430;  // 2009-03-15 10:20:30 UTC
// Names the same instant as kRemoteTime, in the form an HTTP date header takes. PutRemote stamps
// the served files with the number and the tests expect this text back on the copies, so the two
// must be changed together.
const char* const kLastModified = "Sun, 15 Mar 2009 10:20:30 GMT";

// Feeds the header lines straight to the stream object, with no connection. One object takes them
// all, so the later lines also show that a new header replaces what an earlier one left.
TEST(HTTPURLStream, RecordsTheTwoHeadersInAnyLetterCase) {
    CHTTPURLStream s;
    s.httpHeader("content-length", "1234");
    s.httpHeader("LAST-MODIFIED", kLastModified);
    s.httpHeader("Content-Type", "text/plain");
    EXPECT_EQ(s.mfn_x_GetHeaderInfo().m_iContentLength, 1234);
    EXPECT_EQ(s.mfn_x_GetHeaderInfo().m_tLastModified.GetTime(), http_dateparse(kLastModified));
    // The 1234 recorded above must not survive here: a length that does not fit (the largest
    // 32-bit value is 2147483647) turns into -1, not into the old or a wrapped number.
    s.httpHeader("Content-Length", "99999999999");  // past 32 bits: unknown
    EXPECT_EQ(s.mfn_x_GetHeaderInfo().m_iContentLength, -1);
    // A date that cannot be read likewise wipes the good one recorded before it and leaves 0.
    s.httpHeader("Last-Modified", "yesterday");
    EXPECT_EQ(s.mfn_x_GetHeaderInfo().m_tLastModified.GetTime(), 0);
}

// Gives each test an empty folder to serve files from and a cache path to download into. A test
// puts files with PutRemote, starts a server with Serve, builds a configuration for that server's
// port with Source and compares the result with CopyPath.
class HTTPDownloadTest : public DownloadTestBase {
protected:
    // The base class goes first, since the paths below are made from its work folder. A skip here
    // keeps the test body from running. Only the remote folder is created; the cache is just a
    // path until a download or a test makes it.
    void SetUp() override {
        DownloadTestBase::SetUp();
        m_sPython = Python3With("http.server");
        if (m_sPython.empty()) GTEST_SKIP() << "python3 is not installed";
        remote = work.file("remote");
        cache = work.file("cache");
        std::filesystem::create_directories(remote);
    }

    // The assertion leaves only this helper when the server does not start, so the calling test
    // would run on. The caller owns the server object and reads the port from it afterwards.
    void Serve(ScriptServer& server, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--root", remote};
        args.insert(args.end(), extra.begin(), extra.end());
        std::string why;
        ASSERT_TRUE(server.Start(m_sPython, "net/http_server.py", args, why)) << why;
    }

    // The port travels apart from the server text, and each path becomes one file to fetch. The
    // source type matters: the downloader turns down a configuration of another type with -6.
    CServerLogCfgData Source(int port, std::vector<std::string> paths, const std::string& user = "",
                             const std::string& password = "") const {
        CServerLogCfgData cfg;
        cfg.m_strName = "Server1";
        cfg.m_iType = emSLTHTTP;
        cfg.m_HttpServerInfo.m_strServerURL = "127.0.0.1";
        cfg.m_HttpServerInfo.m_iPort = port;
        cfg.m_HttpServerInfo.m_strUser = user;
        cfg.m_HttpServerInfo.m_strPassword = password;
        cfg.m_DownloadCacheInfo.m_iType = 1;
        cfg.m_DownloadCacheInfo.m_strLocation = cache;
        cfg.m_vecFiles.assign(paths.begin(), paths.end());
        return cfg;
    }

    // Where a copy is expected: a folder named after scheme, host, port and user, then the remote
    // path with its first slash dropped and the others turned into underscores, so "/x/access.log"
    // gives "x_access.log". The caller passes that flattened name, and the user if the source had
    // one.
    std::string CopyPath(int port, const std::string& name, const std::string& user = "") const {
        return cache + "/" + fn_s_SourceFolderName("http", "127.0.0.1", port, user) + "/" + name;
    }

    // The time is set after the write, because writing the file would set it to the current time.
    void PutRemote(const std::string& rel, const std::string& data) {
        std::filesystem::create_directories(std::filesystem::path(remote + "/" + rel).parent_path());
        WriteFile(remote + "/" + rel, data);
        SetMTime(remote + "/" + rel, kRemoteTime);
    }

    std::string remote;
    std::string cache;

private:
    // Found in SetUp, and not empty in any test body, since the test is skipped otherwise.
    std::string m_sPython;
};

// A path the server does not have costs only its own entry: the download still returns 0, and two
// of the three files arrive, in the order they were asked for.
TEST_F(HTTPDownloadTest, MissingFileIsSkippedAndCopiesGetLastModified) {
    PutRemote("a.log", "first\n");
    PutRemote("b.log", "second\n");
    ScriptServer server;
    Serve(server);
    const int port = server.port();

    // A server text with its scheme is not given a second one; a path
    // without "/" gets one.
    CServerLogCfgData cfg = Source(port, {"/a.log", "/missing.log", "b.log"});
    cfg.m_HttpServerInfo.m_strServerURL = "http://127.0.0.1";
    kvector<std::string> paths, shown;
    std::vector<SLogFileOutcome> unfetched;
    ASSERT_EQ(CURLFetcher().mfn_i_Download(cfg, paths, progress, &unfetched, &shown), 0);
    ASSERT_EQ(paths.size(), 2u);
    const std::string url = "http://127.0.0.1:" + std::to_string(port);
    // The port was added from its own setting, as the server text had none. The entries of shown
    // run parallel to those of paths, with no gap for the missing file.
    EXPECT_EQ(shown, (kvector<std::string>{url + "/a.log", url + "/b.log"}));
    // The skipped file is named with its cause, for the run's closing lines.
    ASSERT_EQ(unfetched.size(), 1u);
    EXPECT_EQ(unfetched[0].sName, "http://127.0.0.1:" + std::to_string(port) + "/missing.log");
    EXPECT_EQ(unfetched[0].sOpenError, "HTTP status 404");
    // Built from the server text as configured, scheme included, whereas CopyPath passes the bare
    // address.
    const std::string folder = cache + "/" + fn_s_SourceFolderName("http", "http://127.0.0.1", port, "") + "/";
    EXPECT_EQ(paths[0], folder + "a.log");
    EXPECT_EQ(paths[1], folder + "b.log");
    EXPECT_EQ(ReadFile(paths[0]), "first\n");
    EXPECT_EQ(ReadFile(paths[1]), "second\n");
    EXPECT_EQ(MTime(paths[0]), http_dateparse(kLastModified));
    EXPECT_EQ(MTime(paths[1]), http_dateparse(kLastModified));
    EXPECT_TRUE(progress.Saw("downloading http://127.0.0.1:" + std::to_string(port) + "/b.log"));

    // The discovery fetches through the same download and lists the copies.
    CCompressedFileManager archives;
    kvector<CLogFileItem> items;
    ASSERT_EQ(fn_i_BuildLogFileList(cfg, archives, items, progress), 0);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].m_ModTime.GetTime(), http_dateparse(kLastModified));
    EXPECT_EQ(items[0].m_sShownName, url + "/a.log");
    EXPECT_EQ(items[1].m_sShownName, url + "/b.log");

    // Only the type differs from the configuration that worked above, so the -6 can come from
    // nothing else. This is an error of the whole call, unlike the 404, which is a skip.
    CServerLogCfgData notHttp = cfg;
    notHttp.m_iType = emSLTFTP;
    EXPECT_EQ(CURLFetcher().mfn_i_Download(notHttp, paths, progress), -6);
}

// Two servers run side by side: the open one writes down what it was sent, the guarded one wants a
// user name and password. Their ports differ, so their copies go to different cache folders.
TEST_F(HTTPDownloadTest, BasicAuthenticationOnlyWithAUserName) {
    CapturedRunLog log;
    PutRemote("a.log", "secret log\n");
    const std::string requests = work.file("requests.txt");
    ScriptServer open, guarded;
    Serve(open, {"--log", requests});
    Serve(guarded, {"--auth", "alice:pw-Secret-7"});

    kvector<std::string> paths;
    ASSERT_EQ(CURLFetcher().mfn_i_Download(Source(open.port(), {"/a.log"}, "", "pw-Secret-7"), paths, progress), 0);
    EXPECT_EQ(paths.size(), 1u);
    // The whole file is compared, so this also shows that a single request was made.
    EXPECT_EQ(ReadFile(requests), "/a.log -\n");  // no credentials without a user name

    paths.clear();
    ASSERT_EQ(CURLFetcher().mfn_i_Download(Source(guarded.port(), {"/a.log"}, "alice", "pw-Secret-7"), paths, progress),
              0);
    ASSERT_EQ(paths, (kvector<std::string>{CopyPath(guarded.port(), "a.log", "alice")}));
    EXPECT_EQ(ReadFile(paths[0]), "secret log\n");

    paths.clear();
    std::vector<SLogFileOutcome> unfetched;
    // The copy fetched with the right password a moment ago lies in this same cache folder, as
    // port and user are unchanged. It must not be listed in place of the refused file.
    ASSERT_EQ(
        CURLFetcher().mfn_i_Download(Source(guarded.port(), {"/a.log"}, "alice", "wrong"), paths, progress, &unfetched),
        0);
    EXPECT_TRUE(paths.empty());  // refused: skipped like any failed request
    ASSERT_EQ(unfetched.size(), 1u);
    EXPECT_EQ(unfetched[0].sOpenError, "HTTP status 401");
    EXPECT_EQ(unfetched[0].sName.find("alice"), std::string::npos) << unfetched[0].sName;

    // The captured log spans all three downloads, the refused one included, so neither a success
    // nor a failure may write out the user name or password.
    const std::string text = log.Text();
    EXPECT_EQ(text.find("pw-Secret-7"), std::string::npos) << text;
    EXPECT_EQ(text.find("alice"), std::string::npos) << text;
    for (const std::string& t : progress.texts) EXPECT_EQ(t.find("alice"), std::string::npos) << t;
}

// The second download finds both copies in place. The marks tell a kept copy from a refetched one,
// which the server's unchanged text alone could not.
TEST_F(HTTPDownloadTest, CacheKeepsCurrentCopiesButNotThoseWithoutLength) {
    PutRemote("a.log", "aaaa\n");
    PutRemote("b.log", "bbbb\n");
    ScriptServer server;
    Serve(server);
    const CServerLogCfgData cfg = Source(server.port(), {"/a.log", "/nolen/b.log"});
    const std::string a = CopyPath(server.port(), "a.log");
    // The file was put as "b.log"; "nolen/" is not a folder under the remote root but part of the
    // request that makes the server leave out the length. It still counts in the copy's name.
    const std::string b = CopyPath(server.port(), "nolen_b.log");

    kvector<std::string> paths;
    ASSERT_EQ(CURLFetcher().mfn_i_Download(cfg, paths, progress), 0);
    ASSERT_EQ(paths, (kvector<std::string>{a, b}));
    EXPECT_EQ(ReadFile(b), "bbbb\n");
    MarkCopy(a);
    MarkCopy(b);

    paths.clear();
    ASSERT_EQ(CURLFetcher().mfn_i_Download(cfg, paths, progress), 0);
    // A kept copy is listed just like a fetched one, in its usual place.
    EXPECT_EQ(paths, (kvector<std::string>{a, b}));
    EXPECT_TRUE(IsMarked(a));  // current: body not read
    EXPECT_EQ(ReadFile(b), "bbbb\n");  // no "Content-Length": fetched again
}

// The "/cut/" and "/stall/" parts ask the server to misbehave and are not folders under the remote
// root. Both broken files come first in the list, so the good ones after them show that the
// download carries on.
TEST_F(HTTPDownloadTest, BrokenBodiesAreReportedAndNotListed) {
    CapturedRunLog log;
    PutRemote("a.log", std::string(100000, 'a'));
    PutRemote("b.log", std::string(100000, 'b'));
    PutRemote("x/access.log", "from x\n");
    PutRemote("y/access.log", "from y\n");
    ScriptServer server;
    Serve(server);
    const int port = server.port();
    const std::string cut = CopyPath(port, "cut_a.log");
    std::filesystem::create_directories(std::filesystem::path(cut).parent_path());
    // Only the cut file has an older copy, which must outlive the failed transfer. The stalled one
    // has none, so for it the check is that no partial file remains.
    WriteFile(cut, "previous complete copy\n");

    kvector<std::string> paths;
    std::vector<SLogFileOutcome> unfetched;
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(CURLFetcher().mfn_i_Download(
                  Source(port, {"/cut/a.log", "/stall/b.log", "/x/access.log", "/y/access.log", "/x/access.log"}),
                  paths, progress, &unfetched),
              0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(15));
    // Five paths give two copies: two fail, and the repeated "/x/access.log" is listed once. The
    // two files called access.log stay apart because their folder is part of the copy's name.
    ASSERT_EQ(paths, (kvector<std::string>{CopyPath(port, "x_access.log"), CopyPath(port, "y_access.log")}));
    EXPECT_EQ(ReadFile(paths[0]), "from x\n");
    EXPECT_EQ(ReadFile(paths[1]), "from y\n");
    EXPECT_EQ(ReadFile(cut), "previous complete copy\n");
    EXPECT_FALSE(std::filesystem::exists(CopyPath(port, "stall_b.log")));
    const std::string text = log.Text();
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    EXPECT_NE(text.find("ERROR! Failed in downloading " + base + "/cut/a.log"), std::string::npos) << text;
    EXPECT_NE(text.find("ERROR! Failed in downloading " + base + "/stall/b.log"), std::string::npos) << text;
    EXPECT_NE(text.find("no data for 1 s"), std::string::npos) << text;  // the stall ended in the idle limit
    ASSERT_EQ(unfetched.size(), 2u);
    EXPECT_EQ(unfetched[0].sName, base + "/cut/a.log");
    EXPECT_EQ(unfetched[1].sName, base + "/stall/b.log");
    EXPECT_FALSE(unfetched[1].sOpenError.empty());
}

}  // namespace
