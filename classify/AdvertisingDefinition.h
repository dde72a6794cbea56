// One advertisement of a project: recognised by the file it shows and the
// address a click on it requests, each optionally with a query after '?'.
#pragma once

#include <string>

class CConfigNode;

class CAdvertisingDefinition {
public:
    // Keys "name", "filename", "clickstring", each required; the derived
    // parts are not touched.
    bool mfn_b_Load(CConfigNode* pNode);
    bool mfn_b_Save(CConfigNode* pNode) const;

    // Splits the file name and the click string at their first '?' into path
    // and query (no '?': the whole text is the path, the query empty).
    void mfn_v_Parse();

    bool operator==(const CAdvertisingDefinition& o) const = default;

    std::string m_strName;
    std::string m_strFileName;
    std::string m_strClickString;
    std::string m_strFilePath;
    std::string m_strFileQuery;
    std::string m_strClickPath;
    std::string m_strClickQuery;
};

// An entry of the sorted advertisement lookup list: the path and query it
// is looked up by, and the index of its definition.
struct CAdSortItem {
    std::string m_strPath;
    std::string m_strQuery;
    int m_iIndex = -1;
};

// True when a's path is smaller byte-wise, or the paths are equal and a's
// query is smaller.
bool fn_i_CompareAdSortItem(const CAdSortItem& a, const CAdSortItem& b);
