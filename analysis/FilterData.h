// CFilterData: a named flat list of filter conditions with a mode. It is a
// stored record type of the configuration format that no profile, file or
// run uses today; it loads, saves, compares and prepares its conditions.
#pragma once

#include <string>

#include "analysis/FilterItem.h"
#include "base/KVector.h"

class CConfigNode;

class CFilterData {
public:
    // Name empty, mode 0, both flags false, no conditions.
    void mfn_v_Reset();

    // Empties the list, reads "name" and "mode" (both required: debug error
    // line and false), then every child "item" in order; a failing item
    // fails the load with the items before it kept.
    bool mfn_b_Load(CConfigNode* pNode);
    // "name", "mode", then one child "item" per condition.
    bool mfn_b_Save(CConfigNode* pNode) const;

    void mfn_v_InitTmpData(const sFilterContext& ctx);
    // Differs when the modes or the counts differ, or any pair of conditions
    // in order differs.
    bool mfn_b_IsBigDiff(const CFilterData& o) const;
    // Some condition is a hit kind 0..19 other than 4.
    bool mfn_b_IsHitsFilter() const;
    // Some condition is a visit kind.
    bool mfn_b_IsVisitorFilter() const;
    // Two line breaks, "\r\n\r\n".
    std::string mfn_s_GetSummaryStr() const { return "\r\n\r\n"; }

    std::string m_strName;
    int m_iMode = 0;
    bool m_bFlag1 = false;
    bool m_bFlag2 = false;
    kvector<CFilterItem> m_aItems;
};
