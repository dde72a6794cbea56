// CStatisticData: per-account and per-tag tables keyed by text. Nothing in a
// run builds it; it is read from and written to no file.
#pragma once

#include <string>

#include "base/KHashMap.h"
#include "stats/AnalyzeItem.h"

// One account: its counters and its posts by key.
struct CAccountData : CBaseData {
    khash_map<std::string, CPostData> m_mapPost;
};

// One tag: its counters and its values by key.
struct CTagData : CBaseData {
    khash_map<std::string, unsigned int> m_mapValue;
};

class CStatisticData {
public:
    CStatisticData() = default;
    // Empties the tag table, then the account table with every account's
    // posts.
    virtual ~CStatisticData();

    // Drops every account (with its posts); the tags stay.
    void mfn_v_Reset();

    khash_map<std::string, CAccountData> m_mapAccount;
    khash_map<std::string, CTagData> m_mapTag;
};
