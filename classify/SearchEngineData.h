// One search engine: a display name and its host entries.
#pragma once

#include <string>

#include "base/IDObj.h"
#include "base/KVector.h"
#include "classify/SearchEngineSpecialData.h"

class CConfigNode;

class CSearchEngineData : public CIDObj {
public:
    CSearchEngineData() = default;
    ~CSearchEngineData() override = default;
    CSearchEngineData(const CSearchEngineData&) = default;
    CSearchEngineData& operator=(const CSearchEngineData&) = default;

    // "name", then every host-entry child node in file order (the host
    // entries are emptied first); false at a missing name or a failing entry.
    bool mfn_b_Load(CConfigNode* pNode);
    // "name", then one child node per host entry.
    bool mfn_b_Save(CConfigNode* pNode) const;

    bool operator==(const CSearchEngineData& o) const {
        return m_strName == o.m_strName && m_vecSpecial == o.m_vecSpecial;
    }

    std::string m_strName;
    kvector<CSearchEngineSpecialData> m_vecSpecial;
};

// Name order of the engine list: true when a's name is smaller ignoring the
// case of ASCII letters.
bool fn_i_CompareSearchEngineData(const CSearchEngineData& a, const CSearchEngineData& b);
