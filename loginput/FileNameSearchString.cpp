#include "loginput/FileNameSearchString.h"

#include "base/FileNamePattern.h"

void CFileNameSearchString::mfn_v_AnalyseString() {
    m_bHasWildcard = m_strSearchString.find_first_of("*?") != std::string::npos;
}

bool CFileNameSearchString::mfn_b_IsSimilarFileName(const char* pcszName, bool bCaseSensitive,
                                                    bool bContains) const {
    return fn_b_MatchFileNamePattern(m_strSearchString.data(), m_strSearchString.size(), pcszName,
                                     bCaseSensitive, bContains);
}
