// Mail server settings of the program-wide option set, section "email": an
// SMTP server or a MAPI profile. Stored only; nothing in a run sends mail.
//
// The two passwords are held in memory only: a load takes the text the key
// holds, a save writes the key with an empty value, so no mail password is
// ever written to the data file.
#pragma once

#include <string>

class CConfigNode;

class CEmailServerOptionData {
public:
    void mfn_v_Reset() { *this = CEmailServerOptionData(); }
    // "type" is optional (missing means SMTP). SMTP: "server", "mailfrom",
    // "replyto", "account", "password", "requireauth", "securepin", each
    // required. Other kinds (MAPI): "mapipassoword", "mapiprofile", each
    // required. The keys of the other kind are not read.
    bool mfn_b_Load(CConfigNode* pNode);
    // SMTP: the comment "SMTP server info" and the seven SMTP keys, no
    // "type". MAPI: "type", "mapipassoword", "mapiprofile". Passwords empty.
    bool mfn_b_Save(CConfigNode* pNode) const;

    bool mfn_b_IsSMTP() const { return m_iType == 0; }

    int m_iType = 0;  // 0 SMTP, any other value MAPI
    std::string m_strServer;
    std::string m_strMailFrom;
    std::string m_strReplyTo;
    std::string m_strAccount;
    std::string m_strPassword;  // in memory only
    bool m_bRequireAuth = false;
    bool m_bSecurePin = false;
    std::string m_strMAPIPassword;  // in memory only
    std::string m_strMAPIProfile;
};
