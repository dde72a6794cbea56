// The built kvsa from log to report folder: the sets it writes and records,
// page-break modes, tracked files, data presence, the report totals against
// the generator's own counts, filtered runs, failures that must end with
// exit 1, and a hostile log opened in a browser.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "tests/analysis/AnalyzerFixture.h"
#include "tests/app/KvsaRunFixture.h"
#include "tests/testutil/TestUtil.h"

namespace fs = std::filesystem;

namespace {

const char* const kSuccess = "Succeeded in generating report. report location: ";

class KvsaReportRun : public kvsatest::KvsaRun {
protected:
    // A generated log (kvsa-genlog beside kvsa) and its --stats lines as
    // name -> value ("status 404" -> count).
    std::map<std::string, long long> GenLog(const std::string& sLog, int nLines, int nDays) {
        const std::string sStats = sLog + ".stats";
        const std::string sCmd = std::string("'") + KVSA_RUNTIME_DIR + "/kvsa-genlog' --days " + std::to_string(nDays) +
                                 " --visitors 200 --stats='" + sStats + "' " + std::to_string(nLines) + " '" + sLog +
                                 "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(sCmd.c_str()), 0) << sCmd;
        std::map<std::string, long long> m;
        std::istringstream in(kvsatest::ReadFile(sStats));
        std::string sLine;
        while (std::getline(in, sLine)) {
            const size_t n = sLine.rfind(' ');
            if (n != std::string::npos) m[sLine.substr(0, n)] = std::stoll(sLine.substr(n + 1));
        }
        return m;
    }

    std::set<std::string> HtmlPages(const std::string& sDir) const {
        std::set<std::string> s;
        for (const auto& e : fs::directory_iterator(sDir))
            if (e.path().extension() == ".html") s.insert(e.path().filename().string());
        return s;
    }

    // The value cell after a row label of the general page.
    static std::string GeneralValue(const std::string& sPage, const std::string& sLabel) {
        std::smatch m;
        const std::regex re("&nbsp;" + sLabel + "&nbsp;</td>\\s*<td[^>]*><p[^>]*>&nbsp;([^<]*?)&nbsp;</p>");
        return std::regex_search(sPage, m, re) ? m[1].str() : "(missing)";
    }

    static std::string Browser() {
        for (const char* p : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
            if (fs::exists(p)) return p;
        return "";
    }
};

TEST_F(KvsaReportRun, ThreeDaysGiveDailyMonthlyAndRootSetsRebuiltWhenMissing) {
    const std::string sLog = Path("access.log");
    GenLog(sLog, 1500, 3);
    const std::string args =
        "-g -f '" + sLog + "' -d '" + Path("db") + "' -o '" + Path("out") + "' --dailyreport --monthlyreport";
    // Drawn as on a terminal: the progress lines show the order of the sets.
    kvsatest::RunResult r = Run(args, "KVSA_TEST_TERMINAL=1");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(kSuccess + Path("out") + "/, time taken: "), std::string::npos) << r.out;
    const char* const aSets[] = {"out/daily/20240301", "out/daily/20240302", "out/daily/20240303", "out/month/202403",
                                 "out"};
    for (const char* s : aSets) {
        EXPECT_TRUE(fs::exists(Path(s) + "/index.html")) << s;
        if (std::system("command -v node >/dev/null 2>&1") == 0) {
            EXPECT_EQ(std::system(("node --check '" + Path(s) + "/menu.js'").c_str()), 0) << s;
        }
    }
    // Built latest first, the whole range last.
    const size_t nDay3 = r.out.find("Report - Daily - Sun, 2024 03 03"),
                 nDay1 = r.out.find("Report - Daily - Fri, 2024 03 01");
    const size_t nMonth = r.out.find("Report - Monthly - 2024 Mar"), nRoot = r.out.find("Generating Report - Visits");
    EXPECT_LT(nDay3, nDay1);
    EXPECT_LT(nDay1, nMonth);
    EXPECT_LT(nMonth, nRoot);
    EXPECT_NE(nRoot, std::string::npos);
    EXPECT_EQ(kvsatest::ReadFile(Path("kvsa.log")).find("listed twice"), std::string::npos);
    const std::string sDump = std::string("'") + KVSA_RUNTIME_DIR + "/kvsa-dumpday' '" + Path("db/main.dat") + "' > '" +
                              Path("main.txt") + "'";
    ASSERT_EQ(std::system(sDump.c_str()), 0);
    EXPECT_NE(kvsatest::ReadFile(Path("main.txt")).find("report_sets=5"), std::string::npos);

    // No new records: the missing day set and the whole range are rebuilt,
    // the complete day sets are left as they are.
    fs::remove_all(Path("out/daily/20240302"));
    const auto tKept = fs::last_write_time(Path("out/daily/20240301/index.html"));
    const auto tRoot = fs::last_write_time(Path("out/index.html"));
    sleep(1);
    r = Run(args);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("No new log records"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(kSuccess), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(Path("out/daily/20240302/index.html")));
    EXPECT_EQ(fs::last_write_time(Path("out/daily/20240301/index.html")), tKept);
    EXPECT_NE(fs::last_write_time(Path("out/index.html")), tRoot);
}

TEST_F(KvsaReportRun, PageBreakModesAndTrackedFiles) {
    const std::string sLog = Path("access.log");
    GenLog(sLog, 600, 1);
    const std::string sBase = "-q -f '" + sLog + "' ";
    // 0 one page per report group, 1 (and any other number) one per
    // category, 2 one index page without menu.js.
    std::map<std::string, std::set<std::string>> pages;
    for (const char* pcszMode : {"0", "1", "7", "2"}) {
        SCOPED_TRACE(pcszMode);
        const std::string sOut = Path(std::string("k") + pcszMode);
        kvsatest::RunResult r = Run(sBase + "-k " + pcszMode + " -o '" + sOut + "'");
        ASSERT_EQ(r.status, 0) << r.out;
        pages[pcszMode] = HtmlPages(sOut);
        EXPECT_EQ(fs::exists(sOut + "/menu.js"), std::string(pcszMode) != "2");
    }
    EXPECT_EQ(pages["2"], std::set<std::string>{"index.html"});
    EXPECT_EQ(pages["7"], pages["1"]);
    for (const char* p : {"index.html", "left.html", "General_Statistics.html", "Activity_Statistics.html"})
        EXPECT_EQ(pages["1"].count(p), 1u) << p;
    for (const char* p : {"index.html", "left.html", "General_Statistics.html", "Summary.html", "Daily.html"})
        EXPECT_EQ(pages["0"].count(p), 1u) << p;
    EXPECT_GT(pages["0"].size(), pages["1"].size());

    // Tracked files give their category page and menu entry; none give none.
    EXPECT_FALSE(fs::exists(Path("k0/Tracked_Files.html")));
    kvsatest::RunResult r = Run(sBase + "-o '" + Path("t") + "' --trackfile1=/index.html --trackfile2=/feed.xml " +
                                "--trackfile3=/css/site.css");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(fs::exists(Path("t/Tracked_Files.html")));
    EXPECT_NE(kvsatest::ReadFile(Path("t/menu.js")).find("Tracked_Files.html"), std::string::npos);
    const std::string sTop = kvsatest::ReadFile(Path("t/Top_Tracked_Files_Access.xml"));
    for (const char* p : {"/index.html", "/feed.xml", "/css/site.css"}) EXPECT_NE(sTop.find(p), std::string::npos) << p;
}

TEST_F(KvsaReportRun, GeneralPageTotalsEqualTheGeneratorsCounts) {
    const std::string sLog = Path("access.log");
    std::map<std::string, long long> st = GenLog(sLog, 3000, 3);
    kvsatest::RunResult r = Run("-q -f '" + sLog + "' -o '" + Path("out") + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string sPage = kvsatest::ReadFile(Path("out/General_Statistics.html"));
    long long nFailed = 0;
    for (const auto& [k, v] : st)
        if (k.rfind("status ", 0) == 0 && std::stoi(k.substr(7)) >= 400) nFailed += v;
    char szMB[32];
    std::snprintf(szMB, sizeof szMB, "%.2f&nbsp;MB", static_cast<double>(st["sent_bytes"]) / 1048576.0);
    EXPECT_EQ(GeneralValue(sPage, "Total Hits"), std::to_string(st["records"]));
    EXPECT_EQ(GeneralValue(sPage, "Cached Requests"), std::to_string(st["status 304"]));
    EXPECT_EQ(GeneralValue(sPage, "Failed Requests"), std::to_string(nFailed));
    EXPECT_EQ(GeneralValue(sPage, "Total Bandwidth"), szMB);
}

// A day whose only status is 404: the error reports are written, the
// reports of other error classes and of absent data are not.
TEST_F(KvsaReportRun, OnlyNotFoundPeriodExportsOnlyTheErrorReportsWithData) {
    std::vector<kvsatest::LogHit> hits(30);
    for (int i = 0; i < 30; ++i) {
        hits[i].time = CKTime(2024, 3, 1, 10, i, 0);
        hits[i].status = 404;
        hits[i].path = "/missing" + std::to_string(i % 3) + ".html";
    }
    kvsatest::WriteFile(Path("404.log"), kvsatest::CombinedLog(hits));
    kvsatest::RunResult r = Run("-q -f '" + Path("404.log") + "' -o '" + Path("out") + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(fs::exists(Path("out/Top_Errors.html")));
    EXPECT_TRUE(fs::exists(Path("out/Top_Errors.xml")));
    const std::string sMenu = kvsatest::ReadFile(Path("out/menu.js"));
    for (const char* p : {"Server Errors", "Other Client Errors", "Stolen", "Servers"})
        EXPECT_EQ(sMenu.find(p), std::string::npos) << p;
}

TEST_F(KvsaReportRun, FilteredRunCountsOnlyWhatPasses) {
    const std::string sLog = Path("access.log");
    std::map<std::string, long long> st = GenLog(sLog, 1000, 1);
    kvsatest::WriteFile(Path("hit.ml"), "<hitsfilter>\n<data>\ntype=1\nstrarray=\"404\" \n</data>\n</hitsfilter>\n");
    kvsatest::RunResult r = Run("-q -f '" + sLog + "' -o '" + Path("out") + "' --hitfilter='" + Path("hit.ml") + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string sPage = kvsatest::ReadFile(Path("out/General_Statistics.html"));
    EXPECT_EQ(GeneralValue(sPage, "Total Hits"), std::to_string(st["status 404"]));
    EXPECT_EQ(GeneralValue(sPage, "Cached Requests"), "0");
}

// The example filter file the README shows loads and leaves out the assets.
TEST_F(KvsaReportRun, ShippedExampleHitFilterLoads) {
    const std::string sLog = Path("access.log");
    GenLog(sLog, 1000, 1);
    kvsatest::RunResult r = Run("-q -f '" + sLog + "' -o '" + Path("out") + "' --hitfilter='" + KVSA_SOURCE_DIR +
                                "/examples/no-assets.hitfilter.ml'");
    ASSERT_EQ(r.status, 0) << r.out;
    const long long nHits = std::stoll(GeneralValue(kvsatest::ReadFile(Path("out/General_Statistics.html")), "Total Hits"));
    EXPECT_GT(nHits, 500);
    EXPECT_LT(nHits, 1000);
}

TEST_F(KvsaReportRun, FailuresEndWithoutTheSuccessLine) {
    const std::string sLog = Path("access.log");
    GenLog(sLog, 200, 1);
    kvsatest::RunResult r = Run("-f '" + sLog + "' -o '" + Path("out") + "' -t NoSuchTemplate");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("failed in loading template"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(kSuccess), std::string::npos);

    // An output folder that cannot be written (a file in its place).
    kvsatest::WriteFile(Path("file"), "x");
    r = Run("-f '" + sLog + "' -o '" + Path("file/out") + "'");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.out.find(kSuccess), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ERROR!"), std::string::npos) << r.out;
}

TEST_F(KvsaReportRun, FullDiskFailsTheReport) {
    const std::string sLog = Path("access.log");
    GenLog(sLog, 2000, 2);
    fs::create_directories(Path("small"));
    if (geteuid() != 0 || ::mount("tmpfs", Path("small").c_str(), "tmpfs", 0, "size=96k") != 0)
        GTEST_SKIP() << "no small tmpfs can be mounted here: full-disk run not tested";
    kvsatest::RunResult r =
        Run("-f '" + sLog + "' -d '" + Path("db") + "' -o '" + Path("small/out") + "' --dailyreport");
    ::umount2(Path("small").c_str(), MNT_DETACH);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.out.find(kSuccess), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ERROR! failed in generating report set"), std::string::npos) << r.out;
}

// The real honeynet log (worms, scanners, binary requests) and crafted
// lines with markup in URLs, referrers and tracked keys: analysed,
// reported, and every page opened in Chromium without running any of it.
TEST_F(KvsaReportRun, HostileLogIsReportedInertly) {
    const std::string sShared = kvsatest::SharedTestDataDir();
    const std::string sReal = sShared + "/apache-combined-honeynet-2004";
    if (sShared.empty() || !fs::exists(sReal)) GTEST_SKIP() << "real log set absent: " << sReal;
    std::vector<kvsatest::LogHit> hits(4);
    const char* const aPaths[] = {"/x\"><script>window.kvsaInjected=1</script>", "/<svg onload=window.kvsaInjected=2>",
                                  "/img<img src=x onerror=window.kvsaInjected=3>.gif", "/a\"b.zip"};
    for (int i = 0; i < 4; ++i) {
        hits[i].time = CKTime(2004, 10, 11, 12, 0, i);
        hits[i].path = aPaths[i];
        hits[i].referrer = "javascript:window.kvsaInjected=4";
        hits[i].agent = "<script>window.kvsaInjected=5</script>";
    }
    kvsatest::WriteFile(Path("crafted.log"), kvsatest::CombinedLog(hits));
    kvsatest::RunResult r = Run("-q --logfile1='" + sReal + "/*' --logfile2='" + Path("crafted.log") + "' -o '" +
                                Path("out") + "' --trackfile1='/a\"b.zip' --trackfile2='/<svg onload=x>'");
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_TRUE(fs::exists(Path("out/index.html")));
    // Every record of the real set and the crafted lines is counted.
    EXPECT_EQ(GeneralValue(kvsatest::ReadFile(Path("out/General_Statistics.html")), "Total Hits"), "38491");
    if (Browser().empty()) GTEST_SKIP() << "chromium is not installed: pages not opened in a browser";
    const std::string sCmd = "python3 '" + std::string(KVSA_SOURCE_DIR) + "/tests/app/report_in_browser_test.py" +
                             "' '" + Path("out") + "' --hostile > '" + Path("browser.txt") + "' 2>&1";
    const int st = std::system(sCmd.c_str());
    EXPECT_EQ(WEXITSTATUS(st), 0) << kvsatest::ReadFile(Path("browser.txt"));
}

}  // namespace
