// Per-post records of the account statistics (CStatisticData): a pair of
// counters, and a post with its texts, counts and addresses. Nothing in a run
// builds them; they are read from and written to no file.
#pragma once

#include <string>

#include "base/KHashMap.h"

// Two counters, both 0 at first.
struct CBaseData {
    unsigned int m_dwCount0 = 0;
    unsigned int m_dwCount1 = 0;
};

// The address record of a post: a plain record that owns nothing.
struct CIPData {};

// One post: the two counters, three texts, a count per text and a record
// per address.
struct CPostData : CBaseData {
    std::string m_sText0;
    std::string m_sText1;
    std::string m_sText2;
    khash_map<std::string, unsigned int> m_mapCount;
    khash_map<std::string, CIPData> m_mapIP;
};
