// CFileNameSearchParser: turns a search text typed by a user (a path whose
// last component holds one or more patterns) into a directory and a list of
// patterns. Folder separators are kept as '\' internally: parsing replaces
// every '/' by '\'.
#pragma once

#include <string>
#include <vector>

#include "loginput/FileNameSearchString.h"

class CFileNameSearchParser {
public:
    CFileNameSearchParser() = default;

    // The text to parse; parsing leaves in it the part after the directory.
    void mfn_v_SetSearchString(const std::string& s) { m_strSearchString = s; }
    const std::string& mfn_s_GetSearchString() const { return m_strSearchString; }

    // Empties vec, normalises the text, takes the directory off (cut at the
    // last '\' of the whole text) and appends one pattern per piece of the
    // rest: pieces are separated by blanks, ',' or ';', may be double-quoted,
    // and empty ones are dropped. The patterns' wildcard flags stay false;
    // callers run mfn_v_AnalyseString. Always returns 0.
    int mfn_i_ParseSearchString(std::vector<CFileNameSearchString>& vec);

    // Trims blanks and turns every '/' into '\'.
    void mfn_v_NormalizeSearchString();
    // Empties the directory; when the text holds a '\', the directory becomes
    // the text before the last '\' and the text the part after it.
    void mfn_v_ParseDir();
    // The directory, '\' as separator ("" until parsed or when there is none).
    std::string mfn_s_GetDirName() const { return m_strDir; }

private:
    std::string m_strSearchString;
    std::string m_strDir;
};
