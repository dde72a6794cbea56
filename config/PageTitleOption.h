// Page-title cache options of the program-wide option set, section
// "pagetitle".
#pragma once

class CConfigNode;

class CGetPageTitleOption {
public:
    void mfn_v_Reset() { *this = CGetPageTitleOption(); }
    // "cachetitle", "cachedays", "cachecount", each required.
    bool mfn_b_Load(CConfigNode* pNode);
    bool mfn_b_Save(CConfigNode* pNode) const;

    bool m_bCacheTitle = true;  // "cachetitle"
    unsigned int m_dwCacheDays = 30;  // "cachedays": days a cached title stays valid
    unsigned int m_dwCacheCount = 1000;  // "cachecount": most cached titles
};
