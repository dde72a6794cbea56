/*
 * Fills the lookup maps from the fixed tables; a lookup before mfn_v_BuildAll finds them empty,
 * and each builder can be run again because it clears its map first.
 */
#include "classify/KavroCountry.h"

// Region 0 has no list and is skipped; a country in no list gets no entry.
void CCountryMaps::mfn_v_BuildCCountry2RegionIDMap() {
    m_mapCountry2Region.clear();
    for (int i = 1; i < kRegionCount; ++i)
        for (const int32_t* p = g_apRegionCountryData[i]; p && *p; ++p) m_mapCountry2Region[*p] = 1000 + i;
}

void CCountryMaps::mfn_v_BuildCCountryID2NameMap() {
    m_mapCountryID2Name.clear();
    for (int i = 0; i <= emCIDEurope; ++i) m_mapCountryID2Name[i] = g_apcszCountryName[i];
}

// The table lists 224 as "GB", so "UK" is added as a second key.
void CCountryMaps::mfn_v_BuildCoutryA2ToIDMap() {
    m_mapCountryA2ToID.clear();
    for (int i = 0; i <= emCIDEurope; ++i) m_mapCountryA2ToID[g_apcszCountryA2Name[i]] = i;
    m_mapCountryA2ToID["UK"] = emCIDUnitedKingdom;
}

void CCountryMaps::mfn_v_BuildChinaProvinceEngName2ChsMap() {
    m_mapChinaProvinceEng2Chs.clear();
    for (int i = 0; g_apcszChinaStateName[i][0]; ++i)
        m_mapChinaProvinceEng2Chs[g_apcszChinaStateName[i][1]] = g_apcszChinaStateName[i][0];
}

void CCountryMaps::mfn_v_BuildAll() {
    mfn_v_BuildCCountry2RegionIDMap();
    mfn_v_BuildCCountryID2NameMap();
    mfn_v_BuildCoutryA2ToIDMap();
    mfn_v_BuildChinaProvinceEngName2ChsMap();
}

CCountryMaps& CCountryMaps::X() {
    static CCountryMaps s_Maps;
    return s_Maps;
}
