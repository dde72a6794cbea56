// Readable descriptions of host-name suffixes: "co.uk" -> "United Kingdom -
// Commercial". A two-letter last label is taken as a country (through the
// country maps), the text before it as its generic kind.
#pragma once

#include <string>
#include <unordered_map>

class CCountryMaps;

// (label, description) pairs of the generic kinds, ended by a null pair.
extern const char* const g_aszTopLevelDomain2Desc[][2];

class CTopLevelDomainDescription {
public:
    // pMaps: the country maps to consult; null means the process-wide ones
    // (CCountryMaps::X()). They are read at each lookup, not copied.
    explicit CTopLevelDomainDescription(const CCountryMaps* pMaps = nullptr);
    virtual ~CTopLevelDomainDescription() = default;

    // Builds the description map when it is empty; a second call does nothing.
    void mfn_v_Init();
    // Empties the description map and inserts the generic pairs in order.
    void mfn_v_BuildTopLevelDomain2DescMap();
    // The description of a suffix (letter case ignored); "Unknown" when
    // nothing matches; "" (and a debug error line) while the country code map
    // or the description map is empty.
    std::string mfn_s_GetToplevelDomainDesc(const std::string& strSuffix) const;

private:
    const CCountryMaps* m_pMaps;
    std::unordered_map<std::string, std::string> m_mapDesc;
};

// Domain helpers without content; nothing calls them.
class CDomainManager {
public:
    CDomainManager() = default;
    ~CDomainManager() = default;
};

class CGetDomainFromHost {
public:
    // Returns true and leaves strDomain unchanged.
    bool mfn_b_GetDomain(const std::string& strHost, std::string& strDomain) const;
};
