// Reverse-DNS options. The program-wide option set holds one with its
// defaults and resets it; it is never stored in the program data file and
// nothing else reads it. Its load and save exist for completeness.
#pragma once

class CConfigNode;

class CDNSOptionData {
public:
    void mfn_v_Reset() { *this = CDNSOptionData(); }
    // The six keys in field order, each required.
    bool mfn_b_Load(CConfigNode* pNode);
    bool mfn_b_Save(CConfigNode* pNode) const;

    unsigned int m_dwCacheExpiredDays = 15;  // "cacheexpireddays"
    unsigned int m_dwQueryLength = 10000;  // "querylength"
    unsigned int m_dwQueryTimeout = 1000;  // "querytimeout"
    unsigned int m_dwQueryThreadCount = 50;  // "querythreadcount"
    bool m_bEnableCache = true;  // "enablecache"
    bool m_bIgnoreLastOctetOfIP = false;  // "ignorlastoctetofip"
};
