// How a project tells its visitors apart, section "cookieoption".
#pragma once

#include <string>

class CConfigNode;

class CCookieOption {
public:
    void mfn_v_Reset() { *this = CCookieOption(); }
    // "visitoridmode", "identtext", each required.
    bool mfn_b_Load(CConfigNode* pNode);
    bool mfn_b_Save(CConfigNode* pNode) const;

    // 1: the value of the cookie named by the ident text; 2: the whole
    // cookie text; 0 and any other value: the client address.
    int m_iVisitorIDMode = 0;  // "visitoridmode"
    std::string m_strIdentText;  // "identtext": the cookie name of mode 1
};
