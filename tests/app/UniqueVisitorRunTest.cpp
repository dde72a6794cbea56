// Unique visitors of days that arrive in pieces (a log whose lines are not in
// day order, rotated files read in name order): each day counts each client
// address once, as when its lines come in one piece.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/analysis/AnalyzerFixture.h"
#include "tests/app/KvsaRunFixture.h"
#include "tests/testutil/TestUtil.h"

namespace fs = std::filesystem;

namespace {

// "<day> hits=<n> unique=<n>" for every day file of a data folder.
std::string DailyUniqueVisitors(const std::string& sDb) {
    static const std::regex kDay("\nday=([0-9]+)\n(?:[^\n]*\n)*?hits=([0-9]+)\n(?:[^\n]*\n)*?unique_visitors=([0-9]+)\n");
    const std::string sDump = "\n" + kvsatest::DumpDayFiles(sDb, KVSA_RUNTIME_DIR, false);
    std::string s;
    for (std::sregex_iterator it(sDump.begin(), sDump.end(), kDay), end; it != end; ++it)
        s += (*it)[1].str() + " hits=" + (*it)[2].str() + " unique=" + (*it)[3].str() + "\n";
    return s;
}

class KvsaUniqueVisitors : public kvsatest::KvsaRun {
protected:
    kvsatest::RunResult RunOn(const std::string& sLogs, const std::string& sName) {
        return Run("-f '" + sLogs + "' -d '" + Path(sName + ".db") + "' -o '" + Path(sName + ".out") + "'");
    }
};

// One file whose 10 March comes in two pieces with other days between them.
TEST_F(KvsaUniqueVisitors, DayInNonAdjacentPiecesCountsEachAddressOnce) {
    using kvsatest::Page;
    const std::vector<kvsatest::LogHit> hits = {
        Page("1.1.1.1", CKTime(2024, 3, 10, 12, 0, 0), "/a.html"),
        Page("3.3.3.3", CKTime(2024, 3, 11, 10, 0, 0), "/a.html"),
        Page("4.4.4.4", CKTime(2024, 3, 12, 10, 0, 0), "/a.html"),
        Page("5.5.5.5", CKTime(2024, 3, 9, 8, 0, 0), "/a.html"),
        Page("2.2.2.2", CKTime(2024, 3, 10, 8, 0, 0), "/a.html"),
        // Back on the 10th once more: an address of each piece again.
        Page("9.9.9.9", CKTime(2024, 3, 12, 11, 0, 0), "/a.html"),
        Page("1.1.1.1", CKTime(2024, 3, 10, 18, 0, 0), "/b.html"),
        Page("2.2.2.2", CKTime(2024, 3, 10, 19, 0, 0), "/b.html"),
    };
    kvsatest::WriteFile(Path("access.log"), kvsatest::CombinedLog(hits));
    kvsatest::RunResult r = RunOn(Path("access.log"), "one");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(DailyUniqueVisitors(Path("one.db")),
              "20240309 hits=1 unique=1\n"
              "20240310 hits=4 unique=2\n"
              "20240311 hits=1 unique=1\n"
              "20240312 hits=2 unique=2\n");
}

// A line's time as a sortable number ("dd/Mon/yyyy:hh:mm:ss" of its
// bracket), 0 when it has none.
long long LineTime(const std::string& sLine) {
    static const char* const kMonth = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const size_t i = sLine.find('[');
    if (i == std::string::npos || sLine.size() < i + 21) return 0;
    const std::string t = sLine.substr(i + 1, 20);
    const char* p = std::strstr(kMonth, t.substr(3, 3).c_str());
    if (!p || t[2] != '/' || t[6] != '/' || t[11] != ':') return 0;
    try {
        return std::stoll(t.substr(7, 4)) * 10000000000LL + ((p - kMonth) / 3 + 1) * 100000000LL +
               std::stoll(t.substr(0, 2)) * 1000000LL + std::stoll(t.substr(12, 2)) * 10000 +
               std::stoll(t.substr(15, 2)) * 100 + std::stoll(t.substr(18, 2));
    } catch (...) {
        return 0;
    }
}

// The honeynet set read as "access_log*" (name order: access_log, .1, .10,
// .11, ... so many days come in pieces) has the daily unique visitors of its
// lines read in time order.
TEST_F(KvsaUniqueVisitors, RotatedSetInNameOrderCountsLikeTimeOrder) {
    const std::string sShared = kvsatest::SharedTestDataDir();
    if (sShared.empty()) GTEST_SKIP() << "shared real logs not present";
    const std::string sDir = sShared + "/apache-combined-honeynet-2004";
    std::vector<std::pair<long long, std::string>> lines;
    for (auto& e : fs::directory_iterator(sDir)) {
        if (e.path().filename().string().rfind("access_log", 0) != 0) continue;
        const std::string sText = kvsatest::ReadFile(e.path().string());
        size_t i = 0;
        while (i < sText.size()) {
            size_t j = sText.find('\n', i);
            if (j == std::string::npos) j = sText.size() - 1;
            std::string sLine = sText.substr(i, j + 1 - i);
            lines.emplace_back(LineTime(sLine), std::move(sLine));
            i = j + 1;
        }
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string sOrdered;
    for (const auto& l : lines) sOrdered += l.second;
    kvsatest::WriteFile(Path("ordered.log"), sOrdered);

    kvsatest::RunResult r = RunOn(sDir + "/access_log*", "named");
    ASSERT_EQ(r.status, 0) << r.out;
    r = RunOn(Path("ordered.log"), "ordered");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string sOrderedDays = DailyUniqueVisitors(Path("ordered.db"));
    EXPECT_GT(std::count(sOrderedDays.begin(), sOrderedDays.end(), '\n'), 20) << sOrderedDays;
    EXPECT_EQ(DailyUniqueVisitors(Path("named.db")), sOrderedDays);
}

}  // namespace
