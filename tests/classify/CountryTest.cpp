/*
 * Checks the country, region and province tables, the maps built from them and the descriptions of
 * domain suffixes. The tables are plain arrays indexed by country id, with null or 0 marking the
 * end. CCountryMaps turns them into lookups by code, id and region, and is empty until
 * mfn_v_BuildAll has run. CTopLevelDomainDescription takes such maps and needs them filled before
 * its own mfn_v_Init, so the order is build the maps, init, then look up.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "classify/KavroCountry.h"
#include "classify/TopLevelDomainDescription.h"

TEST(CountryTables, ShapeAndKeyRows) {
    EXPECT_STREQ(g_apcszCountryName[0], "Unknown");
    EXPECT_STREQ(g_apcszCountryA2Name[0], "--");
    EXPECT_STREQ(g_apcszCountryName[emCIDChina], "China");
    EXPECT_STREQ(g_apcszCountryName[emCIDUnitedKingdom], "United Kingdom");
    EXPECT_STREQ(g_apcszCountryA2Name[emCIDUnitedKingdom], "GB");
    EXPECT_STREQ(g_apcszCountryName[emCIDUnitedStates], "United States");
    EXPECT_STREQ(g_apcszCountryA3Name[emCIDUnitedStates], "USA");
    EXPECT_STREQ(g_apcszCountryName[239], "Zaire");
    EXPECT_STREQ(g_apcszCountryA2Name[241], "EU");
    EXPECT_STREQ(g_apcszCountryName[242], "Asia/Pacific Region");
    // The last country is 242, and the null entry after it ends the three parallel tables at the
    // same index.
    EXPECT_EQ(g_apcszCountryName[243], nullptr);
    EXPECT_EQ(g_apcszCountryA2Name[243], nullptr);
    EXPECT_EQ(g_apcszCountryA3Name[243], nullptr);
    // kCountryCount must stop before the null entries, because strlen cannot take a null pointer.
    for (int i = 0; i < kCountryCount; ++i) {
        EXPECT_EQ(std::strlen(g_apcszCountryA2Name[i]), 2u) << i;
        EXPECT_EQ(std::strlen(g_apcszCountryA3Name[i]), 3u) << i;
    }

    std::set<int> members;
    size_t total = 0;
    EXPECT_EQ(g_apRegionCountryData[0], nullptr);
    // Region 0 has no list, so the loop starts at 1. A 0 ends each list, which works because id 0
    // is the "Unknown" country and belongs to no region. The total and the number of distinct ids
    // are both 191, so no country is listed twice or in two regions.
    for (int r = 1; r < kRegionCount; ++r)
        for (const int32_t* p = g_apRegionCountryData[r]; *p; ++p, ++total) members.insert(*p);
    EXPECT_EQ(total, 191u);
    EXPECT_EQ(members.size(), 191u);
    EXPECT_STREQ(g_apcszRegionName[8], "Oceania");

    EXPECT_STREQ(g_apcszChinaStateName[0][1], "Beijing");
    // The name is given as raw bytes, so the comparison does not depend on the encoding of this
    // source file.
    EXPECT_STREQ(g_apcszChinaStateName[0][0], "\xb1\xb1\xbe\xa9");
    EXPECT_STREQ(g_apcszChinaStateName[30][1], "Ningxia");
    EXPECT_EQ(g_apcszChinaStateName[31][0], nullptr);
}

TEST(CountryMaps, Lookups) {
    CCountryMaps m;
    m.mfn_v_BuildAll();
    struct Code {
        const char* code;
        int id;
    } codes[] = {{"UK", 224}, {"GB", 224}, {"EU", 241}, {"--", 0}, {"US", 225}, {"CN", 44}};
    for (const auto& c : codes) {
        // Checked first because at() throws for a missing key.
        ASSERT_EQ(m.m_mapCountryA2ToID.count(c.code), 1u) << c.code;
        EXPECT_EQ(m.m_mapCountryA2ToID.at(c.code), c.id) << c.code;
    }
    EXPECT_EQ(m.m_mapCountryA2ToID.count("AP"), 0u);
    // Ids 0 to 241 give 242 codes and the extra "UK" makes 243. Id 242 with its code "AP" is in
    // the tables but left out of the maps.
    EXPECT_EQ(m.m_mapCountryA2ToID.size(), 243u);  // 0..241 and "UK"
    EXPECT_EQ(m.m_mapCountryID2Name.size(), 242u);
    EXPECT_EQ(m.m_mapCountryID2Name.count(242), 0u);
    EXPECT_EQ(m.m_mapCountryID2Name.at(241), "Europe");

    struct Region {
        int country;
        int region;
    } regions[] = {{225, emRIDNorthAmerica}, {139, emRIDCentralAmerica}, {30, emRIDSouthAmerica},
                   {44, emRIDAsia},          {224, emRIDWestEurope},     {178, emRIDEastEurope},
                   {13, emRIDOceania},       {235, emRIDOceania},        {240, emRIDAfrica}};
    for (const auto& r : regions) EXPECT_EQ(m.m_mapCountry2Region.at(r.country), r.region) << r.country;
    // A country without a region has no entry at all, so callers must be ready for a failed lookup
    // and not expect a region 0.
    for (int none : {97, 126, 105, 185, 85, 174, 0, 241}) EXPECT_EQ(m.m_mapCountry2Region.count(none), 0u) << none;
    EXPECT_EQ(m.m_mapCountry2Region.size(), 191u);

    EXPECT_EQ(m.m_mapChinaProvinceEng2Chs.size(), 31u);
    EXPECT_EQ(m.m_mapChinaProvinceEng2Chs.at("Beijing"), "\xb1\xb1\xbe\xa9");
}

TEST(DomainDescription, Suffixes) {
    CCountryMaps maps;
    maps.mfn_v_BuildAll();
    CTopLevelDomainDescription d(&maps);
    EXPECT_EQ(d.mfn_s_GetToplevelDomainDesc("com"), "");  // description map not built yet
    d.mfn_v_Init();
    // A second call must do no harm; the results below are the same as after one call.
    d.mfn_v_Init();

    // The last label decides. A two-letter label is looked up both as a country and as a kind:
    // "co" is both and gives "Colombia - Commercial", while "go" is no country code and gives just
    // "Government". A kind before the country is added only if it is known and is the sole other
    // label, so "co.uk" gets both parts but "ac.uk" and "x.co.uk" get the country alone. Letter
    // case does not matter.
    struct Case {
        const char* suffix;
        const char* desc;
    } cases[] = {
        {"com", "Commercial"},
        {"org", "Organization"},
        {"int", "International"},
        {"arpa", "ARPANET"},
        {"a.b.org", "Organization"},
        {"co.uk", "United Kingdom - Commercial"},
        {"CO.UK", "United Kingdom - Commercial"},
        {"gb", "United Kingdom"},
        {"net.cn", "China - Network"},
        {"edu.au", "Australia - Educational"},
        {"co", "Colombia - Commercial"},
        {"ne", "Niger - Network"},
        {"ed", "Educational"},
        {"go", "Government"},
        {"or", "Organization"},
        {"eu", "Europe"},
        {"ap", "Unknown"},
        {"ac.uk", "United Kingdom"},
        {"x.co.uk", "United Kingdom"},
        {".uk", "United Kingdom"},
        {"xx", "Unknown"},
        {"example", "Unknown"},
        {"", "Unknown"},
    };
    for (const auto& c : cases) EXPECT_EQ(d.mfn_s_GetToplevelDomainDesc(c.suffix), c.desc) << c.suffix;

    // With maps that were not built, even "com" has no description after the init. The result is
    // empty and not "Unknown", as it is before mfn_v_Init.
    CCountryMaps empty;
    CTopLevelDomainDescription noMaps(&empty);
    noMaps.mfn_v_Init();
    EXPECT_EQ(noMaps.mfn_s_GetToplevelDomainDesc("com"), "");
}
