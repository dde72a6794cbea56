/*
 * Writes a small location database to a temporary file and loads it into the global data manager,
 * so page tests meet visitors in known places. The constructor lays out the bytes, builds the
 * country maps and loads the file; the destructor releases the data from that same shared manager.
 * While it is loaded, fn_v_PlaceVisitors links each client host to its range and derives the
 * period's tables from those links.
 */
#include "tests/report/LocationTestDb.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ProgressCallbackData.h"
#include "classify/IPInfo.h"
#include "classify/KavroCountry.h"
#include "stats/WebReportData.h"
#include "store/LogDataManager.h"

namespace reportfixture {

namespace {

constexpr uint32_t kNone = CIPInfo::kNoString;

uint32_t IP(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return a << 24 | b << 16 | c << 8 | d; }

void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string DbBytes() {
    // Strings: 0 California, 1 San Jose, 2 Texas, 3 Austin, 4 Guangdong,
    // 5 Shenzhen, 6 Bayern, 7 Munich, 8 googlebot.com.
    const std::vector<std::string> strings = {"California", "San Jose",         "Texas",
                                              "Austin",     "\xb9\xe3\xb6\xab", "\xc9\xee\xdb\xda",
                                              "Bayern",     "Munich",           "googlebot.com"};
    // Each row is a country number, then indexes into strings for state and city; {225, 2, 3}
    // gives Texas and Austin.
    const std::vector<CCityData> cities = {{225, 0, 1}, {225, 2, 3}, {44, 4, 5}, {81, 6, 7}, {74, kNone, kNone}};
    // Rows ascend by start address without overlap. The third field indexes cities and the fifth
    // strings, so 66.249.66.x leads to row 3, Bayern and Munich, and to string 8.
    const std::vector<CIPRangeData> ranges = {
        {IP(10, 1, 2, 0), IP(10, 1, 2, 127), 3, kNone, kNone},
        {IP(10, 1, 2, 128), IP(10, 1, 2, 255), 4, kNone, kNone},
        {IP(66, 249, 66, 0), IP(66, 249, 66, 255), 3, kNone, 8},
        {IP(192, 0, 2, 0), IP(192, 0, 2, 255), 0, kNone, kNone},
        {IP(198, 51, 100, 0), IP(198, 51, 100, 255), 1, kNone, kNone},
        {IP(203, 0, 113, 0), IP(203, 0, 113, 255), 2, kNone, kNone},
    };
    std::string s;
    Put32(s, CIPInfo::kMagic);
    Put32(s, CIPInfo::kVersion);
    Put32(s, static_cast<uint32_t>(ranges.size()));
    for (const CIPRangeData& r : ranges)
        for (uint32_t v : {r.m_dwStart, r.m_dwEnd, r.m_dwCity, r.m_dwProvider, r.m_dwDomain}) Put32(s, v);
    Put32(s, static_cast<uint32_t>(cities.size()));
    for (const CCityData& c : cities)
        for (uint32_t v : {c.m_dwCountry, c.m_dwState, c.m_dwCity}) Put32(s, v);
    Put32(s, static_cast<uint32_t>(strings.size()));
    for (const std::string& str : strings) {
        // Strings carry a length and no terminator: "Texas" takes 4 + 5 bytes.
        Put32(s, static_cast<uint32_t>(str.size()));
        s += str;
    }
    return s;
}

}  // namespace

CLocationTestDb::CLocationTestDb() {
    const std::string path = dir.file("raruvo.ex");
    kvsatest::WriteFile(path, DbBytes());
    // The country and region maps, as the program's start of analysis
    // builds them beside the database.
    CCountryMaps::X().mfn_v_BuildAll();
    CUnixProgressCallbackData quiet;
    EXPECT_TRUE(g_pDataManager->mfn_b_LoadIPInfo(path.c_str(), quiet));
}

CLocationTestDb::~CLocationTestDb() { g_pDataManager->mfn_v_ReleaseIPInfoData(); }

void fn_v_PlaceVisitors(CWebReportData& period) {
    const CIPInfo& ip = g_pDataManager->mfn_x_GetIPInfo();
    // Must run before the two calls below, which work from these links.
    for (auto& a : period.m_mapClientHost) a.value.m_pIPRange = ip.mfn_p_GetIPRangeData(a.key.c_str());
    period.mfn_v_GenerateIPMap();
    period.mfn_v_GenerateRegionMap();
}

}  // namespace reportfixture
