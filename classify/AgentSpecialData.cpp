/*
 * Copies, loads and saves agent definitions and gives the case-blind name order for their lists.
 * The lower-case patterns are derived data: neither copying nor loading refreshes them, so
 * mfn_v_GenerateLowerIncStr has to run again afterwards where they are needed.
 */
#include "classify/AgentSpecialData.h"

#include <cctype>

#include "app/EventLogManager.h"
#include "config/ConfigFileManager.h"

namespace {
constexpr const char* kUnit = "AgentSpecialData";
}  // namespace

CAgentSpecialData::CAgentSpecialData(const CAgentSpecialData& o)
    : CIDObj(o), m_strName(o.m_strName), m_strLinkText(o.m_strLinkText), m_vecIncStr(o.m_vecIncStr) {}

// The target keeps its old lower-case list, which may then belong to other patterns, while a
// copy-constructed object starts with an empty one.
CAgentSpecialData& CAgentSpecialData::operator=(const CAgentSpecialData& o) {
    if (this != &o) {
        CIDObj::operator=(o);
        m_strName = o.m_strName;
        m_strLinkText = o.m_strLinkText;
        m_vecIncStr = o.m_vecIncStr;
    }
    return *this;
}

void CAgentSpecialData::mfn_v_GenerateLowerIncStr() {
    m_vecLowerIncStr = m_vecIncStr;
    // tolower is undefined for negative values other than EOF, so each char passes through
    // unsigned char first.
    for (std::string& s : m_vecLowerIncStr)
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

int fn_i_CompareNoCase(const std::string& a, const std::string& b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        int ca = std::tolower(static_cast<unsigned char>(a[i]));
        int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca - cb;
    }
    // With equal beginnings the shorter name comes first: "Opera" against "opera mini" gives -1.
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool fn_i_CompareAgentSpecialData(const CAgentSpecialData& a, const CAgentSpecialData& b) {
    // Names differing only in case count as equal here, though operator== tells them apart.
    return fn_i_CompareNoCase(a.m_strName, b.m_strName) < 0;
}

bool CAgentSpecialData::mfn_b_Load(CConfigNode* pNode) {
    if (!pNode->mfn_b_GetValue("name", m_strName)) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    // If the patterns are missing, the name has already been replaced.
    if (!pNode->mfn_b_GetArray("idstring", m_vecIncStr)) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    return true;
}

bool CAgentSpecialData::mfn_b_Save(CConfigNode* pNode) const {
    // The object id is not written, so a saved definition does not carry it.
    if (!pNode->mfn_b_AddValue("name", m_strName) || !pNode->mfn_b_AddArray("idstring", m_vecIncStr)) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    return true;
}
