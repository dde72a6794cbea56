// One group of file kinds: a display name and its extensions (without the
// dot). A group's position in the option list is its file-type number.
#pragma once

#include <string>

#include "base/IDObj.h"
#include "base/KVector.h"

class CConfigNode;

class CFileType : public CIDObj {
public:
    CFileType() = default;
    ~CFileType() override = default;
    CFileType(const CFileType&) = default;
    CFileType& operator=(const CFileType&) = default;

    // Keys "name" then "extension" (string list), each required.
    bool mfn_b_Load(CConfigNode* pNode);
    bool mfn_b_Save(CConfigNode* pNode) const;

    bool operator==(const CFileType& o) const { return m_strName == o.m_strName && m_vecExt == o.m_vecExt; }

    std::string m_strName;
    kvector<std::string> m_vecExt;
};
