// Whether a profile's database folder outlives the run, section "database".
#pragma once

class CConfigNode;

class CDatabaseOption {
public:
    void mfn_v_Reset() { *this = CDatabaseOption(); }
    // "mode", required.
    bool mfn_b_Load(CConfigNode* pNode);
    bool mfn_b_Save(CConfigNode* pNode) const;

    // 0: the folder lasts from run to run; 1: a temporary database, removed
    // before the analysis when it exists and again after the report.
    int m_iMode = 0;  // "mode"
};
