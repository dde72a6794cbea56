// The built kvsa from log to report folder: the sets it writes and records,
// page-break modes, tracked files, data presence, the report totals against
// the generator's own counts, filtered runs, failures that must end with
// exit 1, and a hostile log opened in a browser.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

    // A count as the pages show it: "," every three digits (the number
    // locale of a classic or en_US environment).
    static std::string Grouped(long long n) {
        std::string s = std::to_string(n);
        for (int i = static_cast<int>(s.size()) - 3; i > (s[0] == '-' ? 1 : 0); i -= 3)
            s.insert(static_cast<size_t>(i), ",");
        return s;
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
    EXPECT_EQ(GeneralValue(sPage, "Total Hits"), Grouped(st["records"]));
    EXPECT_EQ(GeneralValue(sPage, "Cached Requests"), Grouped(st["status 304"]));
    EXPECT_EQ(GeneralValue(sPage, "Failed Requests"), Grouped(nFailed));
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

// The stay of each visit goes also to the user it is counted for: alice's
// one visit lasts 4000 seconds, bob's two visits (one closed at the day
// switch) 600 each; the address without a user adds to no user.
TEST_F(KvsaReportRun, UsersGetTheStayOfTheirVisits) {
    std::vector<kvsatest::LogHit> hits;
    auto add = [&](const char* host, const char* user, const CKTime& t) {
        kvsatest::LogHit h = kvsatest::Page(host, t, "/index.html");
        h.user = user;
        hits.push_back(h);
    };
    add("10.0.0.1", "alice", CKTime(2024, 3, 4, 10, 0, 0));
    add("10.0.0.2", "bob", CKTime(2024, 3, 4, 23, 40, 0));
    add("10.0.0.3", "-", CKTime(2024, 3, 4, 10, 10, 0));
    add("10.0.0.1", "alice", CKTime(2024, 3, 4, 10, 25, 0));
    add("10.0.0.3", "-", CKTime(2024, 3, 4, 10, 30, 0));
    add("10.0.0.1", "alice", CKTime(2024, 3, 4, 10, 50, 0));
    add("10.0.0.1", "alice", CKTime(2024, 3, 4, 11, 6, 40));
    add("10.0.0.2", "bob", CKTime(2024, 3, 4, 23, 50, 0));
    add("10.0.0.2", "bob", CKTime(2024, 3, 5, 9, 0, 0));
    add("10.0.0.2", "bob", CKTime(2024, 3, 5, 9, 10, 0));
    std::sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    kvsatest::WriteFile(Path("users.log"), kvsatest::CombinedLog(hits));
    kvsatest::RunResult r = Run("-q -f '" + Path("users.log") + "' -o '" + Path("out") + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string sPage = kvsatest::ReadFile(Path("out/By_Authenticated_Users.html"));
    // Name, hits, visits, bandwidth, stay of a row of the users' table.
    auto row = [&](const std::string& sName) {
        std::smatch m;
        const std::regex re("&nbsp;" + sName + "&nbsp;</p></td>((\\s*<td[^>]*><p[^>]*>&nbsp;[^<]*&nbsp;</p></td>){4})");
        if (!std::regex_search(sPage, m, re)) return std::string("(missing)");
        return std::regex_replace(m[1].str(), std::regex("\\s*<td[^>]*><p[^>]*>&nbsp;([^<]*)&nbsp;</p></td>"), "|$1");
    };
    EXPECT_EQ(row("alice"), "|4|1|400&nbsp;Bytes|1:06:40");
    EXPECT_EQ(row("bob"), "|4|2|400&nbsp;Bytes|20:00");
    EXPECT_EQ(row("Total"), "|8|3|800&nbsp;Bytes|1:26:40");
}

// Without the site's address the site's own pages cannot be told from other
// sites: nothing counts as stolen, and the console says why, once. With it,
// only the image referred from elsewhere is stolen.
TEST_F(KvsaReportRun, StolenObjectsNeedTheSiteAddress) {
    std::vector<kvsatest::LogHit> hits;
    auto add = [&](const char* path, const char* referrer, int minute, const char* host = "10.0.0.1") {
        kvsatest::LogHit h = kvsatest::Page(host, CKTime(2024, 3, 4, 10, minute, 0), path);
        h.referrer = referrer;
        hits.push_back(h);
    };
    add("/index.html", "-", 0);
    add("/img/logo.png", "http://www.example.com/index.html", 1);
    add("/img/logo.png", "http://www.example.com/about.html", 2);
    add("/img/logo.png", "http://thief.example.org/copy.html", 3, "10.0.0.2");
    kvsatest::WriteFile(Path("site.log"), kvsatest::CombinedLog(hits));
    const std::string sWarning =
        "WARNING! without --siteurl the site's own referrers cannot be told apart from other sites; no object is "
        "counted as stolen";

    kvsatest::RunResult r = Run("-f '" + Path("site.log") + "' -o '" + Path("out") + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    const size_t nAt = r.out.find(sWarning);
    EXPECT_NE(nAt, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(sWarning, nAt + 1), std::string::npos) << "said once";
    std::string sPage = kvsatest::ReadFile(Path("out/General_Statistics.html"));
    EXPECT_EQ(GeneralValue(sPage, "Stolen Object Hits"), "0");
    EXPECT_EQ(GeneralValue(sPage, "Stolen Object Visits"), "0");

    r = Run("-f '" + Path("site.log") + "' -d '" + Path("db") + "' -o '" + Path("out2") + "' -u http://www.example.com");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("--siteurl"), std::string::npos) << r.out;
    sPage = kvsatest::ReadFile(Path("out2/General_Statistics.html"));
    EXPECT_EQ(GeneralValue(sPage, "Stolen Object Hits"), "1");
    EXPECT_EQ(GeneralValue(sPage, "Stolen Object Visits"), "1");

    // A later run without the address adds a day with the same hits: the
    // stored day keeps its stolen hit, the new one counts none.
    for (kvsatest::LogHit& h : hits) h.time = CKTime(h.time.GetTime() + 86400);
    kvsatest::WriteFile(Path("site.log"), kvsatest::ReadFile(Path("site.log")) + kvsatest::CombinedLog(hits));
    r = Run("-q -f '" + Path("site.log") + "' -d '" + Path("db") + "' -o '" + Path("out3") + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    sPage = kvsatest::ReadFile(Path("out3/General_Statistics.html"));
    EXPECT_EQ(GeneralValue(sPage, "Total Hits"), "8");
    EXPECT_EQ(GeneralValue(sPage, "Stolen Object Hits"), "1");
}

// A program data file and a database written before the definitions of
// today's agents (tests/data/agents/README.md): the spiders stored by their
// list position keep their names, and the spiders added since are named.
TEST_F(KvsaReportRun, DatabaseOfAnOlderReleaseKeepsItsSpiderNames) {
    const std::string sData = kvsatest::DataPath("agents");
    fs::create_directories(Path("data"));
    fs::copy_file(sData + "/kvsa.ml", Path("data/kvsa.ml"));
    fs::copy(sData + "/db", Path("db"));
    kvsatest::RunResult r = Run("-q -f '" + sData + "/day2.log' -d '" + Path("db") + "' -o '" + Path("out") + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string sPage = kvsatest::ReadFile(Path("out/By_Hits.html"));
    for (const char* p : {"66.249.66.1 (Google Spider)", "65.55.1.1 (MSN Spider)", "72.30.1.1 (Yahoo Spider)",
                          "40.77.167.1 (Bing Spider)", "5.255.253.1 (Yandex Spider)", "20.191.45.1 (DuckDuckGo Spider)"})
        EXPECT_NE(sPage.find(std::string("&nbsp;") + p + "&nbsp;"), std::string::npos) << p;
    EXPECT_NE(kvsatest::ReadFile(Path("out/Top_Browsers.html")).find("&nbsp;Edge&nbsp;"), std::string::npos);
    // The file read is kept as it was, with a copy named by its version.
    EXPECT_EQ(kvsatest::ReadFile(Path("data/kvsa.ml.4.0.6.0.bk")), kvsatest::ReadFile(sData + "/kvsa.ml"));
}

TEST_F(KvsaReportRun, FilteredRunCountsOnlyWhatPasses) {
    const std::string sLog = Path("access.log");
    std::map<std::string, long long> st = GenLog(sLog, 1000, 1);
    kvsatest::WriteFile(Path("hit.ml"), "<hitsfilter>\n<data>\ntype=1\nstrarray=\"404\" \n</data>\n</hitsfilter>\n");
    kvsatest::RunResult r = Run("-q -f '" + sLog + "' -o '" + Path("out") + "' --hitfilter='" + Path("hit.ml") + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string sPage = kvsatest::ReadFile(Path("out/General_Statistics.html"));
    EXPECT_EQ(GeneralValue(sPage, "Total Hits"), Grouped(st["status 404"]));
    EXPECT_EQ(GeneralValue(sPage, "Cached Requests"), "0");
}

// The classic locale groups no digits, so under any of its names (Debian's
// default is C.UTF-8) the pages take en_US grouping, or the built-in form of
// it where en_US is not installed. A data file that recorded "C.UTF-8" as its
// default locale groups too; a "C" set there by hand is kept.
TEST_F(KvsaReportRun, NumbersAreGroupedUnderEveryClassicLocaleName) {
    const std::string sLog = Path("access.log");
    GenLog(sLog, 3000, 1);
    const std::string sDataFile = Path("data/kvsa.ml");
    auto TotalHits = [&](const std::string& sEnv) {
        fs::remove_all(Path("out"));
        const kvsatest::RunResult r = Run("-q -f '" + sLog + "' -o '" + Path("out") + "'", "env -u LANG " + sEnv);
        EXPECT_EQ(r.status, 0) << r.out;
        return GeneralValue(kvsatest::ReadFile(Path("out/General_Statistics.html")), "Total Hits");
    };
    auto SetDefLocale = [&](const std::string& sName) {
        std::string sText = kvsatest::ReadFile(sDataFile);
        sText = std::regex_replace(sText, std::regex("deflocale=\"[^\"]*\""), "deflocale=\"" + sName + "\"");
        kvsatest::WriteFile(sDataFile, sText);
    };
    for (const char* pcszEnv : {"LC_ALL=C.UTF-8", "LC_ALL=C.utf8", "LC_ALL=C", "LC_ALL=POSIX", "LANG=C.UTF-8"}) {
        fs::remove_all(Path("data"));
        EXPECT_EQ(TotalHits(pcszEnv), "3,000") << pcszEnv;
        EXPECT_NE(kvsatest::ReadFile(sDataFile).find("deflocale=\"\""), std::string::npos) << pcszEnv;
    }
    SetDefLocale("C.UTF-8");
    EXPECT_EQ(TotalHits("LC_ALL=C.UTF-8"), "3,000");
    SetDefLocale("C");
    EXPECT_EQ(TotalHits("LC_ALL=C.UTF-8"), "3000");
}

// Each head, series and unit reads as its report writes it: "Pageviews",
// and "PageViews" only in the search engines' head (the language file once
// gave one of them for both, keys matching ignoring case).
TEST_F(KvsaReportRun, RealSetHeadsReadAsWritten) {
    const std::string sShared = kvsatest::SharedTestDataDir();
    if (sShared.empty()) GTEST_SKIP() << "no shared real logs";
    const kvsatest::RunResult r =
        Run("-q -f '" + sShared + "/apache-combined-semicomplete-2015/apache_logs' -o '" + Path("out") + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    auto Head = [](const std::string& s) { return "<p align=\"center\">&nbsp;" + s + "&nbsp;</p>"; };
    const std::string sBrowsers = kvsatest::ReadFile(Path("out/Top_Browsers.html"));
    EXPECT_NE(sBrowsers.find(Head("Pageviews")), std::string::npos);
    EXPECT_EQ(sBrowsers.find("PageViews"), std::string::npos);
    const std::string sEngines = kvsatest::ReadFile(Path("out/Top_Search_Engines.html"));
    EXPECT_NE(sEngines.find(Head("PageViews")), std::string::npos);
    EXPECT_EQ(sEngines.find(Head("Pageviews")), std::string::npos);
    EXPECT_NE(kvsatest::ReadFile(Path("out/Daily_PageViews.xml")).find("suffix_h=' Pageviews'"), std::string::npos);
}

// Pages and charts are named by their reports' English names with every
// character but letters and digits made '_'; only the tracked file's reports
// encode its path. Every menu link names a written page and a section anchor
// on it.
TEST_F(KvsaReportRun, RealSetFilesFollowTheNameRuleAndTheMenuLinksThem) {
    const std::string sShared = kvsatest::SharedTestDataDir();
    if (sShared.empty()) GTEST_SKIP() << "no shared real logs";
    const kvsatest::RunResult r =
        Run("-q -k 1 -f '" + sShared + "/apache-combined-semicomplete-2015/apache_logs' -o '" + Path("out") +
            "' --trackfile1=/favicon.ico");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::set<std::string> pages = HtmlPages(Path("out"));
    for (const char* pcsz : {"Browsers___Platforms.html", "Visitor___Demographics.html", "General_Statistics.html"})
        EXPECT_TRUE(pages.count(pcsz)) << pcsz;
    static const std::regex kTemplateScript("[a-z]+(-[a-z]+)+\\.js");
    for (const auto& e : fs::directory_iterator(Path("out"))) {
        const std::string n = e.path().filename().string();
        if (n.find('-') == std::string::npos || std::regex_match(n, kTemplateScript)) continue;
        EXPECT_EQ(n.rfind("Daily_Activity_for_-2Ffavicon-2Eico.xml", 0), 0u) << n;
    }
    const std::string sMenu = kvsatest::ReadFile(Path("out/menu.js"));
    static const std::regex kLink("([A-Za-z0-9_]+\\.html)#([A-Za-z0-9_-]+)");
    int nLinks = 0;
    for (std::sregex_iterator it(sMenu.begin(), sMenu.end(), kLink), end; it != end; ++it, ++nLinks) {
        const std::string sPage = (*it)[1], sAnchor = (*it)[2];
        ASSERT_TRUE(pages.count(sPage)) << sPage;
        EXPECT_NE(kvsatest::ReadFile(Path("out/" + sPage)).find("<a name=\"" + sAnchor + "\">"), std::string::npos)
            << sPage << "#" << sAnchor;
    }
    EXPECT_GT(nLinks, 30);
    EXPECT_NE(sMenu.find("Browsers___Platforms.html#Top_Browsers"), std::string::npos);
    EXPECT_NE(sMenu.find("track000.html#-2Ffavicon-2Eico"), std::string::npos);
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
    EXPECT_EQ(GeneralValue(kvsatest::ReadFile(Path("out/General_Statistics.html")), "Total Hits"), "38,491");
    if (Browser().empty()) GTEST_SKIP() << "chromium is not installed: pages not opened in a browser";
    const std::string sCmd = "python3 '" +
                             (fs::path(KVSA_SOURCE_DIR) / "tests" / "app" / "report_in_browser_test.py").string() +
                             "' '" + Path("out") + "' --hostile > '" + Path("browser.txt") + "' 2>&1";
    const int st = std::system(sCmd.c_str());
    EXPECT_EQ(WEXITSTATUS(st), 0) << kvsatest::ReadFile(Path("browser.txt"));
}

}  // namespace
