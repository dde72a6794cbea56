// Visits that go on from one run to the next on one data folder: each case
// is analysed in one run and in pieces (cut inside a day, just before and
// just after midnight, and in three runs), and the pieces must leave the
// day files and report pages of the one run. A visit that goes on past
// midnight counts its pages' visits and credits again in the new day, in
// one run and in pieces alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/analysis/AnalyzerFixture.h"
#include "tests/app/KvsaRunFixture.h"
#include "tests/testutil/TestUtil.h"

namespace fs = std::filesystem;

namespace {

using kvsatest::LogHit;

LogHit Hit(const char* pcszHost, int iDay, int h, int m, int s, const char* pcszPath, const char* pcszRef = "-") {
    LogHit r = kvsatest::Page(pcszHost, CKTime(2024, 3, iDay, h, m, s), pcszPath);
    r.referrer = pcszRef;
    return r;
}

const char* const kGoogle = "https://www.google.com/search?q=foo+bar";

struct Case {
    const char* pcszName;
    std::vector<LogHit> hits;
    // Each entry: the line counts after which a run ends (the last run
    // reads the rest).
    std::vector<std::vector<size_t>> cuts;
};

std::vector<Case> Cases() {
    std::vector<Case> v;
    // The search credit of an open visit: phrase and engine count every
    // page of the visit. A second visit from the same engine goes on past
    // midnight.
    v.push_back({"SearchCredit",
                 {Hit("9.9.9.9", 10, 9, 0, 0, "/a.html", kGoogle), Hit("9.9.9.9", 10, 9, 10, 0, "/b.html"),
                  Hit("9.9.9.9", 10, 9, 20, 0, "/c.html"), Hit("9.9.9.9", 10, 11, 0, 0, "/d.html"),
                  Hit("9.9.9.9", 10, 11, 5, 0, "/e.html"), Hit("7.7.7.7", 10, 23, 40, 0, "/a.html", kGoogle),
                  Hit("7.7.7.7", 10, 23, 50, 0, "/b.html"), Hit("7.7.7.7", 11, 0, 5, 0, "/c.html"),
                  Hit("7.7.7.7", 11, 0, 10, 0, "/d.html")},
                 {{2}, {3}, {7}, {6, 7}, {2, 8}}});
    // Once-per-visit counts and the view time of the last page before a
    // cut (the visit's last hit before the cut is an image).
    v.push_back({"VisitedItemsAndViewTime",
                 {Hit("8.8.8.8", 10, 10, 0, 0, "/a.html"), Hit("8.8.8.8", 10, 10, 5, 0, "/b.html"),
                  Hit("8.8.8.8", 10, 10, 6, 0, "/img/x.png"), Hit("8.8.8.8", 10, 10, 10, 0, "/a.html"),
                  Hit("8.8.8.8", 10, 10, 12, 0, "/img/x.png"), Hit("6.6.6.6", 10, 23, 50, 0, "/a.html"),
                  Hit("6.6.6.6", 10, 23, 55, 0, "/b.html"), Hit("6.6.6.6", 11, 0, 5, 0, "/a.html"),
                  Hit("6.6.6.6", 11, 0, 10, 0, "/c.html")},
                 {{2}, {3}, {7}, {6, 7}, {1, 3, 8}}});
    // Out-of-order seconds right after a cut: the next record is earlier
    // than the last one before it.
    v.push_back({"EarlierRecordAfterCut",
                 {Hit("5.5.5.5", 10, 10, 0, 0, "/a.html"), Hit("5.5.5.5", 10, 10, 10, 0, "/b.html"),
                  Hit("5.5.5.5", 10, 10, 9, 55, "/c.html"), Hit("5.5.5.5", 10, 10, 20, 0, "/d.html"),
                  Hit("4.4.4.4", 10, 23, 59, 50, "/a.html"), Hit("4.4.4.4", 11, 0, 0, 10, "/b.html"),
                  Hit("4.4.4.4", 10, 23, 59, 58, "/c.html"), Hit("4.4.4.4", 11, 0, 5, 0, "/d.html")},
                 {{2}, {5}, {2, 6}}});
    // A search-engine referrer without a phrase counts for its engine when
    // the day has a phrased URL of that site, wherever that comes: before or
    // after a cut, in the same or the other run. The next day has one of
    // each after midnight. Each visit goes on after the cut that follows its
    // first page (its second page from the same referrer).
    const char* const kHome = "https://www.google.com/";
    const char* const kTest = "https://www.google.com/search?q=test";
    const char* const kMore = "https://www.google.com/search?q=more";
    v.push_back({"EngineReferrerWithoutPhrase",
                 {Hit("8.8.8.8", 10, 10, 0, 0, "/a.html", kHome), Hit("8.8.8.8", 10, 10, 5, 0, "/b.html", kHome),
                  Hit("9.9.9.9", 10, 12, 0, 0, "/b.html", kTest), Hit("9.9.9.9", 10, 12, 5, 0, "/c.html", kTest),
                  Hit("3.3.3.3", 10, 23, 50, 0, "/c.html", kHome), Hit("3.3.3.3", 11, 0, 5, 0, "/a.html", kHome),
                  Hit("2.2.2.2", 11, 0, 10, 0, "/a.html", kHome), Hit("2.2.2.2", 11, 0, 15, 0, "/b.html", kHome),
                  Hit("1.1.1.1", 11, 0, 20, 0, "/b.html", kMore), Hit("1.1.1.1", 11, 0, 25, 0, "/c.html", kMore)},
                 {{1}, {3}, {5}, {7}, {1, 5}, {1, 7}, {3, 9}}});
    // A visit open at a cut that has no page (an image a session length
    // after the visitor's one-page visit): the visitor counts in the visit
    // depths by that earlier visit once the open one ends, the run after
    // going on in the day or starting the next.
    v.push_back({"VisitWithoutPageAtCut",
                 {Hit("3.3.3.3", 10, 8, 0, 0, "/a.html"), Hit("3.3.3.3", 10, 8, 40, 0, "/img/x.png"),
                  Hit("2.2.2.2", 10, 10, 0, 0, "/b.html"), Hit("1.1.1.1", 10, 23, 0, 0, "/a.html"),
                  Hit("1.1.1.1", 10, 23, 50, 0, "/img/x.png"), Hit("2.2.2.2", 11, 1, 0, 0, "/c.html")},
                 {{2}, {5}, {2, 5}, {1, 4}}});
    // Visitors whose visits ended before a cut come back after it: each
    // counts once in the day's visit depths, by its last visit, also when
    // that visit has no page (5.5.5.5 by its two-page visit then).
    v.push_back({"VisitorBackAfterCut",
                 {Hit("3.3.3.3", 10, 8, 0, 0, "/a.html"), Hit("5.5.5.5", 10, 8, 10, 0, "/a.html"),
                  Hit("5.5.5.5", 10, 8, 12, 0, "/b.html"), Hit("2.2.2.2", 10, 9, 0, 0, "/img/x.png"),
                  Hit("3.3.3.3", 10, 10, 0, 0, "/c.html"), Hit("3.3.3.3", 10, 10, 5, 0, "/d.html"),
                  Hit("5.5.5.5", 10, 10, 10, 0, "/img/x.png"), Hit("2.2.2.2", 10, 12, 0, 0, "/a.html")},
                 {{4}, {4, 6}}});
    // A referring URL with hits before any visit comes from it (a visit's
    // later request names it), cut there: the day kept whole for the next
    // run holds it all the same.
    v.push_back({"ReferrerWithoutVisitAtCut",
                 {Hit("9.9.9.9", 10, 10, 0, 0, "/a.html", "https://other.example/"),
                  Hit("9.9.9.9", 10, 10, 1, 0, "/b.html", "https://other.example/list"),
                  Hit("8.8.8.8", 10, 11, 0, 0, "/c.html", "https://other.example/list")},
                 {{2}}});
    // A visit deeper than the path levels go (22 pages) open at a cut: it
    // goes on, and ends, on its own last page, not on its path's last one.
    Case deep{"VisitPastTheDeepestPathLevel", {}, {{21}}};
    for (int i = 0; i < 22; ++i)
        deep.hits.push_back(Hit("7.7.7.7", 10, 23, i, 0, ("/p" + std::to_string(i % 21) + ".html").c_str()));
    deep.hits.push_back(Hit("2.2.2.2", 11, 2, 0, 0, "/a.html"));
    v.push_back(deep);
    // A one-page visit from another site open at a cut, which the next run
    // ends at its first record without another hit: its bounce counts for
    // its referring URL and site, as in one run.
    v.push_back({"VisitEndOnReferrerAfterCut",
                 {Hit("6.6.6.6", 10, 9, 0, 0, "/a.html", "https://other.example/list"),
                  Hit("5.5.5.5", 10, 9, 2, 0, "/b.html", "https://other.example/"),
                  Hit("5.5.5.5", 10, 9, 4, 0, "/c.html"), Hit("4.4.4.4", 10, 11, 0, 0, "/c.html")},
                 {{1}, {3}}});
    return v;
}

// The bytes of every day file of a data folder, in name order.
std::vector<std::string> DayFileBytes(const std::string& sDb) {
    std::vector<std::string> names;
    static const std::regex kDayFile("[0-9]{8}\\.dat");
    for (auto& e : fs::directory_iterator(sDb))
        if (std::regex_match(e.path().filename().string(), kDayFile)) names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> bytes;
    for (const std::string& n : names) bytes.push_back(n.substr(n.size() - 12) + ":" + kvsatest::ReadFile(n));
    return bytes;
}

class CarriedVisit : public kvsatest::KvsaRun {
protected:
    kvsatest::RunResult RunOn(const std::string& sLog, const std::string& sName) {
        return Run("-f '" + sLog + "' -d '" + Path(sName + ".db") + "' -o '" + Path(sName + ".out") +
                   "' --dailyreport --monthlyreport");
    }

    // The log of the first n lines, its time set back so that the next
    // piece never meets it within the same second.
    void WritePiece(const std::string& sLog, const std::vector<LogHit>& hits, size_t n) {
        kvsatest::WriteFile(sLog, kvsatest::CombinedLog({hits.begin(), hits.begin() + static_cast<long>(n)}));
        fs::last_write_time(sLog, fs::last_write_time(sLog) - std::chrono::seconds(100));
    }
};

TEST_F(CarriedVisit, RunsInPiecesGiveTheDayFilesAndPagesOfOneRun) {
    for (const Case& c : Cases()) {
        const std::string sOne = std::string(c.pcszName) + "-one";
        WritePiece(Path(sOne + ".log"), c.hits, c.hits.size());
        kvsatest::RunResult r = RunOn(Path(sOne + ".log"), sOne);
        ASSERT_EQ(r.status, 0) << r.out;
        const std::string sDays = kvsatest::DumpDayFiles(Path(sOne + ".db"));
        const std::string sPages = kvsatest::ReportFolderText(Path(sOne + ".out"));
        const std::vector<std::string> sBytes = DayFileBytes(Path(sOne + ".db"));
        ASSERT_NE(sDays.find("day=20240310"), std::string::npos) << sDays;
        for (size_t k = 0; k < c.cuts.size(); ++k) {
            std::string sInc = std::string(c.pcszName) + "-cut";
            for (size_t n : c.cuts[k]) sInc += "-" + std::to_string(n);
            SCOPED_TRACE(sInc);
            std::vector<size_t> ends = c.cuts[k];
            ends.push_back(c.hits.size());
            for (size_t n : ends) {
                WritePiece(Path(sInc + ".log"), c.hits, n);
                r = RunOn(Path(sInc + ".log"), sInc);
                ASSERT_EQ(r.status, 0) << r.out;
            }
            EXPECT_EQ(kvsatest::DumpDayFiles(Path(sInc + ".db")), sDays);
            EXPECT_EQ(DayFileBytes(Path(sInc + ".db")), sBytes);
            EXPECT_TRUE(kvsatest::ReportFolderText(Path(sInc + ".out")) == sPages) << "the report pages differ";
        }
    }
}

// The cells of the table row of a report page that names sLabel, tags
// left out and separated by "|"; empty when there is none.
std::string RowCells(const std::string& sPage, const std::string& sLabel) {
    const size_t nAt = sPage.find("&nbsp;" + sLabel + "&nbsp;");
    if (nAt == std::string::npos) return "";
    const size_t nStart = sPage.rfind("<tr", nAt);
    const size_t nEnd = sPage.find("</tr>", nAt);
    const std::string sRow = sPage.substr(nStart, nEnd - nStart);
    static const std::regex kCell("<td[^>]*>(.*?)</td>");
    std::string sCells;
    for (std::sregex_iterator it(sRow.begin(), sRow.end(), kCell), end; it != end; ++it)
        sCells += std::regex_replace((*it)[1].str(), std::regex("<[^>]*>|&nbsp;"), "") + "|";
    return sCells;
}

// A visit carried over midnight that ends without another hit: its end
// counts in the country, network and visit-depth tables as in the day
// totals (8.8.8.8: a bounce, then a two-page visit carried into the next
// day).
TEST_F(CarriedVisit, CarriedVisitEndingWithoutHitCountsInTheVisitorTables) {
    std::error_code ec;
    fs::create_hard_link(std::string(KVSA_RUNTIME_DIR) + "/raruvo.ex", Path("raruvo.ex"), ec);
    if (ec) fs::copy_file(std::string(KVSA_RUNTIME_DIR) + "/raruvo.ex", Path("raruvo.ex"));
    const std::vector<LogHit> hits = {Hit("8.8.8.8", 10, 20, 0, 0, "/x.html"), Hit("8.8.8.8", 10, 23, 50, 0, "/a.html"),
                                      Hit("8.8.8.8", 10, 23, 55, 0, "/b.html"), Hit("1.1.1.1", 11, 0, 10, 0, "/c.html"),
                                      Hit("1.1.1.1", 11, 1, 0, 0, "/c.html")};
    WritePiece(Path("b.log"), hits, hits.size());
    kvsatest::RunResult r = RunOn(Path("b.log"), "b");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string sCountry = RowCells(kvsatest::ReadFile(Path("b.out/By_Countries.html")), "United States");
    ASSERT_FALSE(sCountry.empty());
    EXPECT_EQ(sCountry.substr(sCountry.rfind('|', sCountry.size() - 2) + 1), "50.00%|") << sCountry;
    for (const char* pcszPage : {"Top_Class_A_IP.html", "Top_Class_B_IP.html", "Top_Class_C_IP.html"}) {
        const std::string sPage = kvsatest::ReadFile(Path(std::string("b.out/") + pcszPage));
        const std::string sNet = RowCells(sPage, "8.*").empty() ? RowCells(sPage, "8.8.*").empty()
                                                                   ? RowCells(sPage, "8.8.8.*")
                                                                   : RowCells(sPage, "8.8.*")
                                                             : RowCells(sPage, "8.*");
        ASSERT_FALSE(sNet.empty()) << pcszPage;
        EXPECT_EQ(sNet.substr(sNet.rfind('|', sNet.size() - 2) + 1), "50.00%|") << pcszPage << ": " << sNet;
    }
    // The visit ended counts its visitor by its two pages (1.1.1.1's visit
    // is still open at the end).
    const std::string sDepth = kvsatest::ReadFile(Path("b.out/Depth_of_Visits.xml"));
    static const std::regex kNumber("<number>([0-9.]+)</number>");
    std::vector<std::string> depths;
    for (std::sregex_iterator it(sDepth.begin(), sDepth.end(), kNumber), end; it != end; ++it)
        depths.push_back((*it)[1].str());
    ASSERT_GE(depths.size(), 3u) << sDepth;
    EXPECT_EQ(depths[0] + " " + depths[1] + " " + depths[2], "0.000000 0.000000 1.000000");
}

}  // namespace

namespace {

// Visits carried over midnight end in the day before when they end on the
// page they came with, whoever else asks for that page in the new day or
// whether their visitor comes back: one run stores and shows the day
// before alike wherever the log ends once those visits have ended.
// 8.8.8.8's page is asked for by 1.1.1.1 after it ended (and while
// 3.3.3.3's visit, which goes on to a page of the new day, is open);
// nobody asks for 7.7.7.7's, whose visitor comes back later.
TEST_F(CarriedVisit, CarriedVisitEndsInTheDayBeforeWhereverTheLogEnds) {
    const std::vector<LogHit> hits = {
        Hit("8.8.8.8", 10, 23, 50, 0, "/a.html"),   Hit("7.7.7.7", 10, 23, 52, 0, "/b.html"),
        Hit("3.3.3.3", 10, 23, 55, 0, "/c.html"),   Hit("8.8.8.8", 11, 0, 10, 0, "/img/1.png"),
        Hit("3.3.3.3", 11, 0, 20, 0, "/img/2.png"), Hit("3.3.3.3", 11, 0, 45, 0, "/img/2.png"),
        Hit("1.1.1.1", 11, 1, 0, 0, "/a.html"),     Hit("3.3.3.3", 11, 1, 10, 0, "/d.html"),
        Hit("2.2.2.2", 11, 3, 0, 0, "/e.html"),     Hit("7.7.7.7", 11, 4, 0, 0, "/g.html")};
    std::string sRefDump, sRefPages;
    for (const size_t n : {size_t{6}, size_t{7}, hits.size()}) {
        const std::string sName = "cut" + std::to_string(n);
        WritePiece(Path(sName + ".log"), hits, n);
        const kvsatest::RunResult r = RunOn(Path(sName + ".log"), sName);
        ASSERT_EQ(r.status, 0) << r.out;
        std::string sDump = kvsatest::DumpDayFiles(Path(sName + ".db"), KVSA_RUNTIME_DIR, false);
        sDump = sDump.substr(0, sDump.find("== 20240311.dat"));
        const std::string sDay = Path(sName + ".out/daily/20240310");
        const std::string sPages = kvsatest::ReportFolderText(sDay);
        const std::string sExits = kvsatest::ReadFile(sDay + "/Exit_Pages.html");
        for (const char* pcszPage : {"/a.html", "/b.html"})
            EXPECT_NE(sExits.find(std::string(">") + pcszPage + "</a>"), std::string::npos)
                << sName << ": no exit on " << pcszPage;
        if (sRefDump.empty()) {
            sRefDump = sDump;
            sRefPages = sPages;
            continue;
        }
        EXPECT_EQ(sDump, sRefDump) << sName;
        EXPECT_TRUE(sPages == sRefPages) << sName << ": the pages of 10 Mar differ";
    }
}

}  // namespace

namespace {

// A page's search phrases at a run's end: the day kept for the next run
// holds every phrase, also those below the report's count then (120
// phrases of /s.html with two hits each, "zz" with one); the next run's two
// hits of "zz" put it first with 3, as in one run. The stored record order
// of a day read back may differ, so the day files are compared by their
// dumps and the pages whole.
TEST_F(CarriedVisit, PhrasesBelowTheReportAtARunEndKeepTheirCounts) {
    std::vector<LogHit> hits;
    int t = 0;
    for (int i = 0; i < 120; ++i) {
        const std::string sRef = "https://www.google.com/search?q=q" + std::to_string(1000 + i);
        for (int k = 0; k < 2; ++k, t += 10)
            hits.push_back(Hit("9.9.9.9", 10, 8 + t / 3600, (t / 60) % 60, t % 60, "/s.html", sRef.c_str()));
    }
    const char* const kZz = "https://www.google.com/search?q=zz";
    hits.push_back(Hit("7.7.7.7", 10, 11, 30, 0, "/s.html", kZz));
    const size_t nCut = hits.size();
    hits.push_back(Hit("7.7.7.7", 10, 12, 0, 0, "/s.html", kZz));
    hits.push_back(Hit("7.7.7.7", 10, 12, 5, 0, "/s.html", kZz));
    std::string sDump[2], sPages[2], sSearched[2];
    for (int iRun = 0; iRun < 2; ++iRun) {
        const std::string sName = iRun == 0 ? "one" : "pieces";
        if (iRun == 1) {
            WritePiece(Path(sName + ".log"), hits, nCut);
            ASSERT_EQ(RunOn(Path(sName + ".log"), sName).status, 0);
        }
        WritePiece(Path(sName + ".log"), hits, hits.size());
        const kvsatest::RunResult r = RunOn(Path(sName + ".log"), sName);
        ASSERT_EQ(r.status, 0) << r.out;
        sDump[iRun] = kvsatest::DumpDayFiles(Path(sName + ".db"));
        sPages[iRun] = kvsatest::ReportFolderText(Path(sName + ".out"));
        sSearched[iRun] = kvsatest::ReadFile(Path(sName + ".out/Top_Searched_Files.html"));
    }
    EXPECT_EQ(RowCells(sSearched[0], "zz"), RowCells(sSearched[1], "zz"));
    EXPECT_NE(RowCells(sSearched[1], "zz"), "");
    EXPECT_EQ(sDump[1], sDump[0]);
    EXPECT_TRUE(sPages[1] == sPages[0]) << "the report pages differ";
}

}  // namespace
