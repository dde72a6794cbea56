// One host entry of a search engine: the host text that identifies the
// referring host, the query parameters that carry the phrase and its charset.
#pragma once

#include <string>

#include "base/KVector.h"

class CConfigNode;

class CSearchEngineSpecialData {
public:
    // Keys "urlid", "defcodepageid", "codepageheader", "phraseheader"
    // (string list), each required; false at the first missing one.
    bool mfn_b_Load(CConfigNode* pNode);
    bool mfn_b_Save(CConfigNode* pNode) const;

    bool operator==(const CSearchEngineSpecialData& o) const = default;

    // Matched at a word start of the lower-cased referrer host.
    std::string m_strURLID;
    // Query-parameter prefixes (normally with their '='), e.g. "q=".
    kvector<std::string> m_vecPhraseHeader;
    // Charset of the phrase when the query names none: "en_us", "utf8", ...
    std::string m_strDefCodePageID = "en_us";
    // Query-parameter prefix naming the phrase's charset ("ie="); may be empty.
    std::string m_strCodePageHeader;
};
