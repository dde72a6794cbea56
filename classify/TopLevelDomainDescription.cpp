/*
 * Describes a host-name suffix in two independent lookups, the last label as a country and the
 * rest as a generic kind, and joins whatever was found. mfn_v_Init must have run before the first
 * lookup, since the lookup is const and does not build the description map itself.
 */
#include "classify/TopLevelDomainDescription.h"

#include <cctype>

#include "app/EventLogManager.h"
#include "classify/KavroCountry.h"

namespace {
constexpr const char* kUnit = "TopLevelDomainDescription";
}  // namespace

// Labels must be lower case because the lookup lowers its text first. The null pair stops the
// build loop, so new rows go before it.
const char* const g_aszTopLevelDomain2Desc[][2] = {
    {"edu", "Educational"}, {"ed", "Educational"},   {"mil", "Military"},    {"int", "International"},
    {"net", "Network"},     {"ne", "Network"},       {"gov", "Government"},  {"go", "Government"},
    {"govr", "Government"}, {"arpa", "ARPANET"},     {"com", "Commercial"},  {"co", "Commercial"},
    {"biz", "Commercial"},  {"org", "Organization"}, {"or", "Organization"}, {nullptr, nullptr},
};

// Only the pointer is kept, so maps passed in must outlive this object.
CTopLevelDomainDescription::CTopLevelDomainDescription(const CCountryMaps* pMaps) : m_pMaps(pMaps) {}

void CTopLevelDomainDescription::mfn_v_Init() {
    if (m_mapDesc.empty()) mfn_v_BuildTopLevelDomain2DescMap();
}

void CTopLevelDomainDescription::mfn_v_BuildTopLevelDomain2DescMap() {
    m_mapDesc.clear();
    for (int i = 0; g_aszTopLevelDomain2Desc[i][0]; ++i)
        m_mapDesc[g_aszTopLevelDomain2Desc[i][0]] = g_aszTopLevelDomain2Desc[i][1];
}

std::string CTopLevelDomainDescription::mfn_s_GetToplevelDomainDesc(const std::string& strSuffix) const {
    const CCountryMaps& maps = m_pMaps ? *m_pMaps : CCountryMaps::X();
    if (maps.m_mapCountryA2ToID.empty() || m_mapDesc.empty()) {
        KVSA_DEBUG_ERROR_HERE();
        return std::string();
    }
    size_t p = strSuffix.rfind('.');
    std::string strLast = p == std::string::npos ? strSuffix : strSuffix.substr(p + 1);
    std::string strResult;
    std::string strKind = strLast;
    // For "co.uk" the code becomes "UK" and the kind "co", giving "United Kingdom - Commercial".
    // For "com" the country step is skipped and the kind stays "com".
    if (strLast.size() == 2) {
        std::string strCode = strLast;
        // The cast matters: a negative char passed to toupper or tolower is undefined behaviour.
        for (char& c : strCode) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        auto it = maps.m_mapCountryA2ToID.find(strCode);
        if (it != maps.m_mapCountryA2ToID.end()) {
            auto itName = maps.m_mapCountryID2Name.find(it->second);
            if (itName != maps.m_mapCountryID2Name.end()) strResult = itName->second;
        }
        // Everything before the last dot is the kind, so "a.co.uk" looks up "a.co", finds nothing
        // and yields the country alone.
        if (p != std::string::npos && p != 0) strKind = strSuffix.substr(0, p);
    }
    for (char& c : strKind) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto it = m_mapDesc.find(strKind);
    if (it != m_mapDesc.end()) {
        // The separator is added only when a country name stands before it.
        if (!strResult.empty()) strResult += " - ";
        strResult += it->second;
    }
    if (strResult.empty()) strResult = "Unknown";
    return strResult;
}

bool CGetDomainFromHost::mfn_b_GetDomain(const std::string&, std::string&) const { return true; }
