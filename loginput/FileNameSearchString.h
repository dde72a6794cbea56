// CFileNameSearchString: one file-name pattern with '*' and '?' (matching
// rules in base/FileNamePattern.h), used for log files, FTP paths, filters
// and tracked files.
#pragma once

#include <string>

class CConfigNode;

class CFileNameSearchString {
public:
    CFileNameSearchString() = default;
    explicit CFileNameSearchString(const std::string& sPattern) : m_strSearchString(sPattern) {}
    virtual ~CFileNameSearchString() = default;
    CFileNameSearchString(const CFileNameSearchString&) = default;
    CFileNameSearchString& operator=(const CFileNameSearchString&) = default;

    const std::string& mfn_s_GetSearchString() const { return m_strSearchString; }
    // Sets the text; the wildcard flag keeps its value until mfn_v_AnalyseString.
    void mfn_v_SetSearchString(const std::string& s) { m_strSearchString = s; }
    bool mfn_b_HasWildcard() const { return m_bHasWildcard; }

    // Sets the wildcard flag to whether the pattern holds '*' or '?'.
    void mfn_v_AnalyseString();

    // Whether the NUL-terminated name matches. Case-insensitive compares
    // ASCII letters without regard to case; contains lets the pattern match
    // anywhere inside the name. Allocates nothing.
    bool mfn_b_IsSimilarFileName(const char* pcszName, bool bCaseSensitive, bool bContains) const;

    // Stored as one key, "searchtext"; the wildcard flag is not stored, so a
    // loaded pattern needs mfn_v_AnalyseString before matching. A missing key
    // fails the load and leaves the pattern as it was.
    bool mfn_b_Load(CConfigNode* pNode);
    bool mfn_b_Save(CConfigNode* pNode) const;

    // Equal when the pattern texts are equal; the wildcard flag is not compared.
    bool operator==(const CFileNameSearchString& o) const { return m_strSearchString == o.m_strSearchString; }
    bool operator!=(const CFileNameSearchString& o) const { return !(*this == o); }

private:
    std::string m_strSearchString;
    bool m_bHasWildcard = false;
};
