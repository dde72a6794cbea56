// The shipped excerpt of a real log analysed by the built kvsa, and a few of
// its pages compared with stored expected output: the general statistics, a
// top grid, the daily table and one chart. A change in counting, ranking or
// formatting shows up here as a page difference.
//
// The expected files live in tests/data/report/golden/. After an intended
// change, write them again and review the difference:
//     KVSA_UPDATE_GOLDEN=1 ctest --test-dir build -R GoldenReport
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "tests/app/KvsaRunFixture.h"
#include "tests/testutil/TestUtil.h"

namespace {

const char* const kGoldenDir = KVSA_TEST_DATA_DIR "/report/golden";
const char* const kExcerpt = KVSA_TEST_DATA_DIR "/report/semicomplete_2015_excerpt.log";
// The pages compared: general statistics, a top grid, the daily table (with
// its charts' boxes) and the chart data of daily visits.
const char* const kPages[] = {"General_Statistics.html", "Pages.html", "Daily.html", "Daily_Visits.xml"};

// The page without what differs from run to run: the generation time and
// the charts' cache-busting ids.
std::string Normalised(const std::string& sPage) {
    static const std::regex kGenerated("Generated [^<]*"), kId("\\?id=[0-9]+");
    return std::regex_replace(std::regex_replace(sPage, kGenerated, "Generated"), kId, "?id=");
}

class GoldenReport : public kvsatest::KvsaRun {};

TEST_F(GoldenReport, RealExcerptGivesTheStoredPages) {
    // Times and number grouping must not depend on the machine.
    const kvsatest::RunResult r =
        Run(std::string("-q -f '") + kExcerpt + "' -d '" + Path("db") + "' -o '" + Path("out") +
                "' --table=20 --siteurl=http://semicomplete.com,http://www.semicomplete.com",
            "TZ=UTC LC_ALL=C");
    ASSERT_EQ(r.status, 0) << r.out;
    const bool bUpdate = std::getenv("KVSA_UPDATE_GOLDEN") != nullptr;
    for (const char* pcszPage : kPages) {
        const std::string sOut = Path("out") + "/" + pcszPage;
        ASSERT_TRUE(std::filesystem::exists(sOut)) << pcszPage << " not written";
        const std::string sGot = Normalised(kvsatest::ReadFile(sOut));
        const std::string sGolden = std::string(kGoldenDir) + "/" + pcszPage;
        if (bUpdate) {
            kvsatest::WriteFile(sGolden, sGot);
            continue;
        }
        ASSERT_TRUE(std::filesystem::exists(sGolden))
            << sGolden << " missing; write it with KVSA_UPDATE_GOLDEN=1 ctest --test-dir build -R GoldenReport";
        EXPECT_EQ(sGot, kvsatest::ReadFile(sGolden))
            << pcszPage
            << " differs; after an intended change: KVSA_UPDATE_GOLDEN=1 ctest --test-dir build -R GoldenReport";
    }
}

}  // namespace
