// The time merge of several sources: order, equal times, source names, and
// one source over a real rotated set read in file-list order.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <strings.h>
#include <vector>

#include "app/ProgressCallbackData.h"
#include "tests/loginput/SourceFixtures.h"
#include "tests/testutil/TestUtil.h"

using kvsatest::Line;
using kvsatest::Settings;
using kvsatest::Source;

namespace {

// One record to generate: its time in seconds and the tag that identifies it in the expected
// string. Within each source the seconds never go down.
struct SLine {
    int iSecond;
    const char* tag;
};

}  // namespace

TEST(Merge, RecordsArriveInTimeOrderEqualTimesFromTheFirstSource) {
    struct Case {
        const char* name;
        std::vector<std::vector<SLine>> aSources;  // sources "s0", "s1", ...
        const char* expect;  // "tag@source ..."
    };
    // In the first case s0 holds b and c at second 4 and s1 holds x at second 4. Both s0 records
    // come out before x, so a tie goes to the earlier source until it has no more records at that
    // time.
    const Case cases[] = {
        {"two sources",
         {{{1, "a"}, {4, "b"}, {4, "c"}, {9, "d"}}, {{0, "w"}, {4, "x"}, {5, "y"}}},
         "w@s1 a@s0 b@s0 c@s0 x@s1 y@s1 d@s0"},
        {"three sources, ties",
         {{{2, "a"}, {7, "b"}}, {{2, "p"}, {3, "q"}}, {{1, "x"}, {2, "y"}, {7, "z"}}},
         "x@s2 a@s0 p@s1 y@s2 q@s1 b@s0 z@s2"},
        {"one source empty", {{}, {{3, "m"}, {8, "n"}}}, "m@s1 n@s1"},
    };
    for (const Case& c : cases) {
        kvsatest::TempDir dir;
        std::vector<CServerLogCfgData> aSrc;
        // A source without lines still gets its file and its place in the list, so in the last
        // case m and n are reported from s1, not s0.
        for (size_t i = 0; i < c.aSources.size(); ++i) {
            std::string sData;
            for (const SLine& l : c.aSources[i]) sData += Line(l.iSecond, l.tag);
            const std::string sFile = dir.file("s" + std::to_string(i) + ".log");
            kvsatest::WriteFile(sFile, sData);
            aSrc.push_back(Source("s" + std::to_string(i), {sFile}));
        }
        CUnixProgressCallbackData progress;
        CHTTPLogFileManager manager;
        ASSERT_TRUE(manager.mfn_b_Init(Settings(aSrc), progress)) << c.name;
        std::string sGot;
        int64_t iPrev = 0;
        for (const auto& r : kvsatest::Drain(manager)) {
            sGot += (sGot.empty() ? "" : " ") + r.sTag + "@" + r.sSource;
            // Equal times may follow each other; only a step back in time fails.
            EXPECT_GE(r.iTime, iPrev) << c.name;
            iPrev = r.iTime;
        }
        EXPECT_EQ(sGot, c.expect) << c.name;
        // Reading again after the end must keep giving null, and the position must then have
        // reached the full length, also when one of the files is empty.
        EXPECT_EQ(manager.mfn_p_ReadNextRecord(), nullptr) << c.name;
        EXPECT_EQ(manager.mfn_i64_AnalyzePos(), manager.mfn_i64_GetTotalLength()) << c.name;
    }
}

TEST(Merge, NoSourcesGiveNoRecords) {
    CUnixProgressCallbackData progress;
    CHTTPLogFileManager manager;
    ASSERT_TRUE(manager.mfn_b_Init(CLogFileCfgData(), progress));
    EXPECT_EQ(manager.mfn_p_ReadNextRecord(), nullptr);
    // Starts with three stale states to show that the call replaces the vector's content: with no
    // sources it must come back empty.
    kvector<CLogFileReadState> aStates(3);
    EXPECT_TRUE(manager.mfn_b_GetLogFileReadState(aStates));
    EXPECT_TRUE(aStates.empty());
}

TEST(Merge, HoneynetSetAsOneSourceInFileListOrder) {
    const std::string sShared = kvsatest::SharedTestDataDir();
    if (sShared.empty()) GTEST_SKIP() << "shared real logs not present";
    const std::string sDir = sShared + "/apache-combined-honeynet-2004";

    // Expected: every file read alone, in the order of the base names
    // without regard to case (access_log, access_log.1, access_log.10, ...).
    std::vector<std::string> asNames;
    if (DIR* d = opendir(sDir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).rfind("access_log", 0) == 0) asNames.push_back(e->d_name);
        closedir(d);
    }
    ASSERT_EQ(asNames.size(), 26u);
    // readdir gives names in no fixed order. Compared as text, "access_log.10" comes right after
    // "access_log.1" and before "access_log.2".
    std::sort(asNames.begin(), asNames.end(),
              [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
    EXPECT_EQ(asNames[1], "access_log.1");
    EXPECT_EQ(asNames[2], "access_log.10");
    std::vector<int64_t> aExpected;
    for (const std::string& sName : asNames) {
        CHTTPLogFileReader reader;
        reader.mfn_b_Init(sLogFormatSettings(), {sDir + "/" + sName});
        while (reader.mfn_b_ReadNormalizedRecord())
            aExpected.push_back(reader.mfn_x_GetRecord().mfn_i64_GetValue(emLFFTCLFTime));
    }
    // Guards the final comparison, since two empty lists would also be equal.
    ASSERT_GT(aExpected.size(), 38000u);

    CUnixProgressCallbackData progress;
    CHTTPLogFileManager manager;
    // The pattern selects by the same prefix as the directory scan above.
    ASSERT_TRUE(manager.mfn_b_Init(Settings({Source("honeynet", {sDir + "/access_log*"})}), progress));
    std::vector<int64_t> aGot;
    for (const auto& r : kvsatest::Drain(manager)) {
        aGot.push_back(r.iTime);
        ASSERT_EQ(r.sSource, "honeynet");
    }
    // Neither list is sorted by time, so this holds only if a single source keeps its file order.
    EXPECT_EQ(aGot, aExpected);
}
