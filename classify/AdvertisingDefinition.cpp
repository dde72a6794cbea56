/*
 * Loads and saves the three stored texts of an advertisement, splits two of them into path and
 * query, and orders the entries of the lookup list. Loading does not split, so mfn_v_Parse must
 * run after a load, or after a change to either text, before the derived parts agree with it.
 */
#include "classify/AdvertisingDefinition.h"

#include "app/EventLogManager.h"
#include "config/ConfigFileManager.h"

namespace {
constexpr const char* kUnit = "AdvertisingDefinition";

// "/ad.gif?id=3?x" gives "/ad.gif" and "id=3?x". The source must not be one of the outputs, since
// the path is written before the query is cut.
void SplitAtQuery(const std::string& s, std::string& strPath, std::string& strQuery) {
    size_t p = s.find('?');
    if (p == std::string::npos) {
        strPath = s;
        strQuery.clear();
    } else {
        strPath = s.substr(0, p);
        strQuery = s.substr(p + 1);
    }
}

}  // namespace

void CAdvertisingDefinition::mfn_v_Parse() {
    SplitAtQuery(m_strFileName, m_strFilePath, m_strFileQuery);
    SplitAtQuery(m_strClickString, m_strClickPath, m_strClickQuery);
}

bool fn_i_CompareAdSortItem(const CAdSortItem& a, const CAdSortItem& b) {
    int c = a.m_strPath.compare(b.m_strPath);
    if (c != 0) return c < 0;
    return a.m_strQuery.compare(b.m_strQuery) < 0;
}

bool CAdvertisingDefinition::mfn_b_Load(CConfigNode* pNode) {
    // Reading stops at the first missing key, so earlier members may already be replaced when this
    // fails.
    if (!pNode->mfn_b_GetValue("name", m_strName) || !pNode->mfn_b_GetValue("filename", m_strFileName) ||
        !pNode->mfn_b_GetValue("clickstring", m_strClickString)) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    return true;
}

bool CAdvertisingDefinition::mfn_b_Save(CConfigNode* pNode) const {
    if (!pNode->mfn_b_AddValue("name", m_strName) || !pNode->mfn_b_AddValue("filename", m_strFileName) ||
        !pNode->mfn_b_AddValue("clickstring", m_strClickString)) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    return true;
}
