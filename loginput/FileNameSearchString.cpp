/*
 * Tests file names against one pattern text and keeps that text in a configuration node. Matching
 * reads the text alone, so the wildcard flag has no effect on its result.
 */
#include "loginput/FileNameSearchString.h"

#include "app/EventLogManager.h"
#include "base/FileNamePattern.h"
#include "base/Globals.h"
#include "config/ConfigFileManager.h"

namespace {
constexpr const char* kUnit = "FileNameSearchParser";
}  // namespace

void CFileNameSearchString::mfn_v_AnalyseString() {
    m_bHasWildcard = m_strSearchString.find_first_of("*?") != std::string::npos;
}

bool CFileNameSearchString::mfn_b_IsSimilarFileName(const char* pcszName, bool bCaseSensitive, bool bContains) const {
    return fn_b_MatchFileNamePattern(m_strSearchString.data(), m_strSearchString.size(), pcszName, bCaseSensitive,
                                     bContains);
}

bool CFileNameSearchString::mfn_b_Load(CConfigNode* pNode) {
    // Read into a local first, so that a failed lookup leaves the current pattern untouched. A
    // null node fails the same way, with a debug error.
    std::string sText;
    if (!pNode || !pNode->mfn_b_GetValue("searchtext", sText)) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    m_strSearchString = sText;
    return true;
}

bool CFileNameSearchString::mfn_b_Save(CConfigNode* pNode) const {
    if (!pNode || !pNode->mfn_b_AddValue("searchtext", m_strSearchString)) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    return true;
}
