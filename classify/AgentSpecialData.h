// One operating system, spider, browser or server attack: a display name and
// the substrings ("idstring" patterns, case-sensitive, '*' as wildcard) that
// identify it.
#pragma once

#include <string>

#include "base/IDObj.h"
#include "base/KVector.h"

class CConfigNode;

class CAgentSpecialData : public CIDObj {
public:
    CAgentSpecialData() = default;
    // Copies name, link text, patterns and the object id; the lower-case
    // list is not copied. The id is copied so that the server-attack ids,
    // which the attack statistics store, survive copies of the option lists.
    CAgentSpecialData(const CAgentSpecialData& o);
    CAgentSpecialData& operator=(const CAgentSpecialData& o);
    ~CAgentSpecialData() override = default;

    // Keys "name" then "idstring" (string list); false at the first missing
    // key. The link text and the lower-case list are left as they were.
    bool mfn_b_Load(CConfigNode* pNode);
    bool mfn_b_Save(CConfigNode* pNode) const;

    // Replaces the lower-case list with lower-cased copies of the patterns.
    void mfn_v_GenerateLowerIncStr();

    bool operator==(const CAgentSpecialData& o) const {
        return m_strName == o.m_strName && m_vecIncStr == o.m_vecIncStr;
    }

    std::string m_strName;
    // The maker's reference address; built-in rows only, never stored.
    std::string m_strLinkText;
    kvector<std::string> m_vecIncStr;
    kvector<std::string> m_vecLowerIncStr;
};

// Name order of the agent lists: true when a's name is smaller ignoring the
// case of ASCII letters.
bool fn_i_CompareAgentSpecialData(const CAgentSpecialData& a, const CAgentSpecialData& b);

// Compares two names ignoring ASCII letter case: <0, 0, >0.
int fn_i_CompareNoCase(const std::string& a, const std::string& b);
