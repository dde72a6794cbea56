/*
 * Splits a typed search text by editing it in place; the order matters, since the directory is cut
 * at the last '\' and a typed '/' counts only once it has been converted.
 */
#include "loginput/FileNameSearchParser.h"

#include "base/FileNamePattern.h"

void CFileNameSearchParser::mfn_v_NormalizeSearchString() { fn_v_NormalizeFileNameSearchText(m_strSearchString); }

void CFileNameSearchParser::mfn_v_ParseDir() { fn_v_CutFileNameSearchDir(m_strSearchString, m_strDir); }

int CFileNameSearchParser::mfn_i_ParseSearchString(std::vector<CFileNameSearchString>& vec) {
    vec.clear();
    mfn_v_NormalizeSearchString();
    mfn_v_ParseDir();
    std::vector<std::string> pieces;
    fn_v_SplitFileNamePatterns(m_strSearchString, pieces);
    vec.reserve(pieces.size());
    for (const std::string& s : pieces) vec.emplace_back(s);
    return 0;
}
