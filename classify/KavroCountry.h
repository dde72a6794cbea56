// Countries, world regions and Chinese provinces: the fixed tables and the
// four lookup maps built from them.
//
// ECountryID 0..242 indexes the three parallel country tables (English name,
// two-letter and three-letter code): 0 unknown, 1..240 countries, 241 Europe
// and 242 Asia/Pacific as a whole. Each table ends with a null slot.
// ERegionID is 1000 + index into g_apcszRegionName.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

enum ECountryID : int32_t {
    emCIDUnknown = 0,
    emCIDAustralia = 13,
    emCIDChina = 44,
    emCIDUnitedKingdom = 224,
    emCIDUnitedStates = 225,
    emCIDEurope = 241,
    emCIDAsiaPacific = 242,
};

enum ERegionID : int32_t {
    emRIDUnknown = 1000,
    emRIDNorthAmerica = 1001,
    emRIDCentralAmerica = 1002,
    emRIDSouthAmerica = 1003,
    emRIDAfrica = 1004,
    emRIDAsia = 1005,
    emRIDWestEurope = 1006,
    emRIDEastEurope = 1007,
    emRIDOceania = 1008,
};

constexpr int kCountryCount = 243;
constexpr int kCountryTableSlots = kCountryCount + 1;
constexpr int kRegionCount = 9;
constexpr int kChinaStateCount = 31;
constexpr int kChinaStateSlots = kChinaStateCount + 1;

extern const char* const g_apcszCountryName[kCountryTableSlots];
extern const char* const g_apcszCountryA2Name[kCountryTableSlots];
extern const char* const g_apcszCountryA3Name[kCountryTableSlots];
extern const char* const g_apcszRegionName[kRegionCount];
// Per region index: the member ECountryIDs ended by 0; null for index 0.
extern const int32_t* const g_apRegionCountryData[kRegionCount];
// (Chinese name as GB2312 text, English name) pairs, ended by a null pair.
extern const char* const g_apcszChinaStateName[kChinaStateSlots][2];

// The lookup maps of the data manager. Each builder empties its map and
// fills it from the tables; none can fail.
class CCountryMaps {
public:
    // Every member of every region list -> 1000 + region index.
    void mfn_v_BuildCCountry2RegionIDMap();
    // Identifiers 0..241 -> English name (242 has no entry).
    void mfn_v_BuildCCountryID2NameMap();
    // Two-letter codes of 0..241 -> identifier, plus "UK" -> 224.
    void mfn_v_BuildCoutryA2ToIDMap();
    // English province name -> Chinese name (GB2312).
    void mfn_v_BuildChinaProvinceEngName2ChsMap();
    // All four, in the order above.
    void mfn_v_BuildAll();

    std::unordered_map<int32_t, int32_t> m_mapCountry2Region;
    std::unordered_map<int32_t, std::string> m_mapCountryID2Name;
    std::unordered_map<std::string, int32_t> m_mapCountryA2ToID;
    std::unordered_map<std::string, std::string> m_mapChinaProvinceEng2Chs;

    // The process-wide maps (held for the data manager; empty until built).
    static CCountryMaps& X();
};
