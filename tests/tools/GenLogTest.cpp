// kvsa-genlog: the plain form keeps its bytes, the options parse, and every
// form reads back through the log reader with the tallies the generator
// printed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "GenLog.h"
#include "loginput/HTTPLogFileReader.h"
#include "tests/testutil/TestUtil.h"

namespace {

bool Parse(std::vector<std::string> asArgs, SGenLogOptions& opt, std::string& sError) {
    asArgs.insert(asArgs.begin(), "kvsa-genlog");
    std::vector<char*> apArgs;
    for (std::string& s : asArgs) apArgs.push_back(s.data());
    return fn_b_ParseGenLogArgs(static_cast<int>(apArgs.size()), apArgs.data(), opt, sError);
}

// Generates into a file and returns its bytes.
std::string Generate(const SGenLogOptions& opt, const std::string& sPath, SGenLogStats& stats) {
    FILE* f = std::fopen(sPath.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    EXPECT_TRUE(fn_b_GenerateLog(opt, f, stats));
    std::fclose(f);
    return kvsatest::ReadFile(sPath);
}

uint64_t Fnv1a(const std::string& s) {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : s) h = (h ^ c) * 0x100000001b3ULL;
    return h;
}

TEST(GenLog, PlainFormKeepsTheBytesOfTheFirstVersion) {
    // Hashes of what the first version of the tool wrote for these arguments.
    struct {
        std::vector<std::string> asArgs;
        uint64_t u64Hash;
    } aCases[] = {
        {{"2000", "x.log"}, 0xd2ac5354e259059fULL},
        {{"2000", "x.log", "7"}, 0x747f2ce3f035ecc6ULL},
        // The span, pool and W3C forms as they were before the realistic mix.
        {{"--days", "3", "--visitors", "40", "2000", "x.log", "9"}, 0x6de9161733275351ULL},
        {{"--w3c", "--days", "2", "2000", "x.log"}, 0xd47d3447708a0cc1ULL},
        {{"--w3c", "--visitors", "7", "2000", "x.log", "3"}, 0x193913d5d47c08dfULL},
        {{"--mix", "plain", "2000", "x.log"}, 0xd2ac5354e259059fULL},
    };
    kvsatest::TempDir dir;
    for (const auto& c : aCases) {
        SGenLogOptions opt;
        std::string sError;
        ASSERT_TRUE(Parse(c.asArgs, opt, sError)) << sError;
        SGenLogStats stats;
        std::string sBytes = Generate(opt, dir.file("x.log"), stats);
        EXPECT_EQ(Fnv1a(sBytes), c.u64Hash) << c.asArgs.size();
        EXPECT_EQ(stats.nRecords, 2000);
        EXPECT_EQ(stats.nBytes, static_cast<long long>(sBytes.size()));
    }
}

TEST(GenLog, ParsesOptionsAndRejectsBadOnes) {
    SGenLogOptions opt;
    std::string sError;
    ASSERT_TRUE(Parse({"--days", "3", "--visitors=40", "--w3c", "--stats=s.txt", "10", "o.log", "5"}, opt, sError));
    EXPECT_EQ(opt.nDays, 3);
    EXPECT_EQ(opt.nVisitors, 40);
    EXPECT_TRUE(opt.bW3C);
    EXPECT_TRUE(opt.bStats);
    EXPECT_EQ(opt.sStatsFile, "s.txt");
    EXPECT_EQ(opt.nLines, 10);
    EXPECT_EQ(opt.sOutput, "o.log");
    EXPECT_EQ(opt.u64Seed, 5u);
    EXPECT_FALSE(opt.bRealistic);
    ASSERT_TRUE(Parse({"--mix=realistic", "10", "o.log"}, opt, sError)) << sError;
    EXPECT_TRUE(opt.bRealistic);
    EXPECT_EQ(opt.tStart, 1709251200);  // 2024-03-01 unless --start says otherwise
    for (const auto& [pcszDay, tDay] : {std::pair{"2024-04-01", 1711929600L}, std::pair{"2000-02-29", 951782400L},
                                        std::pair{"1999-12-31", 946598400L}}) {
        SGenLogOptions optDay;
        ASSERT_TRUE(Parse({"--start", pcszDay, "10", "o.log"}, optDay, sError)) << pcszDay << ": " << sError;
        EXPECT_EQ(optDay.tStart, tDay) << pcszDay;
    }

    const std::vector<std::vector<std::string>> aBad = {
        {"10"},
        {"10", "o.log", "1", "extra"},
        {"--days", "0", "10", "o.log"},
        {"--days", "x", "10", "o.log"},
        {"10", "o.log", "--visitors"},
        {"--w3c=1", "10", "o.log"},
        {"--stats=", "10", "o.log"},
        {"--fast", "10", "o.log"},
        {"--start=2023-02-29", "10", "o.log"},
        {"--start=2024-4-01", "10", "o.log"},
        {"--start=1995-12-31", "10", "o.log"},
        {"--start", "2024-04-01x", "10", "o.log"},
        {"10", "o.log", "--start"},
    };
    for (const auto& asArgs : aBad) {
        SGenLogOptions optBad;
        EXPECT_FALSE(Parse(asArgs, optBad, sError)) << asArgs[0];
        EXPECT_FALSE(sError.empty());
    }
}

// Every form reads back through the reader: as many records as written, the
// status tallies and response bytes the generator counted, the span of days
// and no more addresses than the visitor pool holds.
TEST(GenLog, FormsReadBackWithTheirTallies) {
    struct {
        std::vector<std::string> asArgs;
        int iFormat;
        int nDays;
        size_t nMaxHosts;
    } aCases[] = {
        {{"3000", "g.log"}, emLFFApache, 1, 3000},
        {{"--days", "3", "--visitors", "25", "3000", "g.log"}, emLFFApache, 3, 25},
        {{"--w3c", "--days", "2", "3000", "g.log"}, emLFFW3C, 2, 3000},
        {{"--mix", "realistic", "--days", "4", "--visitors", "500", "3000", "g.log"}, emLFFApache, 4, 800},
        {{"--mix", "realistic", "--w3c", "--days", "2", "3000", "g.log"}, emLFFW3C, 2, 3000},
    };
    kvsatest::TempDir dir;
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.asArgs[0]);
        SGenLogOptions opt;
        std::string sError;
        ASSERT_TRUE(Parse(c.asArgs, opt, sError)) << sError;
        SGenLogStats stats;
        Generate(opt, dir.file("g.log"), stats);

        CHTTPLogFileReader reader;
        reader.mfn_b_Init(sLogFormatSettings(), {dir.file("g.log")});
        long long nRecords = 0, nSent = 0;
        int64_t tFirst = 0, tLast = 0;
        std::map<int, long long> mapStatus;
        std::set<std::string> setHosts;
        while (reader.mfn_b_ReadNormalizedRecord()) {
            const CKField& r = reader.mfn_x_GetRecord();
            if (nRecords++ == 0) {
                EXPECT_EQ(reader.mfn_e_GetFormat(), c.iFormat);
                tFirst = r.mfn_i64_GetValue(emLFFTCLFTime);
            }
            tLast = r.mfn_i64_GetValue(emLFFTCLFTime);
            ++mapStatus[std::atoi(r.mfn_pcsz_GetText(emLFFTHTTPStatus))];
            nSent += r.mfn_i64_GetValue(emLFFTSCBytes);
            setHosts.insert(r.mfn_pcsz_GetText(emLFFTRemoteHost));
        }
        EXPECT_EQ(nRecords, stats.nRecords);
        EXPECT_EQ(mapStatus, stats.mapStatus);
        EXPECT_EQ(nSent, stats.nSentBytes);
        EXPECT_LE(setHosts.size(), c.nMaxHosts);
        const int64_t kStart = 1709251200;  // 2024-03-01 00:00:00
        EXPECT_LT(tFirst - kStart, 86400);
        EXPECT_EQ((tLast - kStart) / 86400, c.nDays - 1);
    }
}

// The realistic mix looks like a site: many pages and their files, robots on
// about one line in eight that crawl paths people do not ask for, missing
// files, query strings that name many distinct pages, search referrers with
// phrases, a long tail of referring sites and visitors who come back. A
// second run gives the same bytes.
TEST(GenLog, RealisticMixLooksLikeASite) {
    kvsatest::TempDir dir;
    SGenLogOptions opt;
    std::string sError;
    ASSERT_TRUE(Parse({"--mix", "realistic", "--days", "2", "20000", "r.log"}, opt, sError)) << sError;
    SGenLogStats stats;
    std::string sBytes = Generate(opt, dir.file("r.log"), stats);
    SGenLogStats statsAgain;
    EXPECT_EQ(Generate(opt, dir.file("r2.log"), statsAgain), sBytes);

    std::set<std::string> setPages, setFiles, setHosts, setQueries, setSites, setHumanPaths, setRobotPaths;
    long long nRobot = 0, nSearch = 0, nInside = 0, nLines = 0;
    std::map<std::string, int> mapHostLines;
    for (size_t nPos = 0; nPos < sBytes.size();) {
        size_t nEnd = sBytes.find('\n', nPos);
        std::string sLine = sBytes.substr(nPos, nEnd - nPos);
        nPos = nEnd + 1;
        ++nLines;
        std::string sHost = sLine.substr(0, sLine.find(' '));
        ++mapHostLines[sHost];
        size_t nPath = sLine.find("\"GET ");
        if (nPath == std::string::npos) nPath = sLine.find("\"POST ");
        ASSERT_NE(nPath, std::string::npos) << sLine;
        nPath = sLine.find(' ', nPath) + 1;
        std::string sPath = sLine.substr(nPath, sLine.find_first_of(" ?", nPath) - nPath);
        (sPath.ends_with(".html") ? setPages : setFiles).insert(sPath);
        // The agent is the last quoted field; paths and referrers hold words such as "robots" too.
        const std::string sAgent = sLine.substr(sLine.rfind('"', sLine.size() - 2));
        const bool bRobot = sAgent.find("bot") != std::string::npos || sAgent.find("spider") != std::string::npos;
        nRobot += bRobot;
        const std::string sTarget = sLine.substr(nPath, sLine.find(' ', nPath) - nPath);
        (bRobot ? setRobotPaths : setHumanPaths).insert(sTarget);
        if (sTarget.find('?') != std::string::npos) setQueries.insert(sTarget);
        const size_t nRefEnd = sLine.rfind('"', sLine.size() - 2) - 2;  // the referrer is quoted before the agent
        const size_t nRef = sLine.rfind('"', nRefEnd - 1) + 1;
        const std::string sReferrer = sLine.substr(nRef, nRefEnd - nRef);
        if (sReferrer.starts_with("https://") && !sReferrer.starts_with("https://www.example.com/"))
            setSites.insert(sReferrer);
        if (sLine.find("search?q=") != std::string::npos || sLine.find("?q=") != std::string::npos) ++nSearch;
        if (sLine.find("\"https://www.example.com/") != std::string::npos) ++nInside;
    }
    EXPECT_EQ(nLines, 20000);
    EXPECT_GT(setPages.size(), 1000u);
    EXPECT_GT(setFiles.size(), 500u);
    EXPECT_TRUE(setFiles.count("/robots.txt"));
    EXPECT_NEAR(static_cast<double>(nRobot) / nLines, 0.12, 0.02);
    EXPECT_GT(stats.mapStatus[404], 50);
    EXPECT_GT(stats.mapStatus[304], 1000);
    EXPECT_GT(nSearch, 100);  // the first page of many visits
    EXPECT_GT(nInside, nLines / 2);  // files and next pages name the page they come from
    EXPECT_GT(setQueries.size(), 2000u);  // catalogue items, the site's search, campaign tags
    EXPECT_GT(setSites.size(), 500u);  // search phrases and the long tail of linking pages
    size_t nRobotOnly = 0;
    for (const std::string& s : setRobotPaths) nRobotOnly += !setHumanPaths.count(s);
    EXPECT_GT(nRobotOnly, setRobotPaths.size() * 4 / 5);  // robots crawl what people seldom ask for
    int nReturning = 0;
    for (const auto& [sHost, n] : mapHostLines) nReturning += n > 40;
    EXPECT_GT(nReturning, 20);
}

}  // namespace
