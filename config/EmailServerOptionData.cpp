/*
 * Loads and saves the mail settings as one of two key sets, chosen by m_iType. The type has to be
 * known before anything else is read, and the fields of the kind not chosen are left untouched by
 * a load.
 */
#include "config/EmailServerOptionData.h"

#include "app/EventLogManager.h"
#include "config/ConfigFileManager.h"

namespace {
constexpr const char* kUnit = "EmailOptionData";
}

bool CEmailServerOptionData::mfn_b_Load(CConfigNode* pNode) {
    KVSA_STEP(pNode);
    // The save writes no type for SMTP, so a missing key is the normal sign of SMTP data. Setting
    // 0 here also clears a MAPI type left from before the load.
    if (!pNode->mfn_b_GetValue("type", m_iType)) m_iType = 0;
    if (mfn_b_IsSMTP()) {
        KVSA_STEP(pNode->mfn_b_GetValue("server", m_strServer));
        KVSA_STEP(pNode->mfn_b_GetValue("mailfrom", m_strMailFrom));
        KVSA_STEP(pNode->mfn_b_GetValue("replyto", m_strReplyTo));
        KVSA_STEP(pNode->mfn_b_GetValue("account", m_strAccount));
        KVSA_STEP(pNode->mfn_b_GetValue("password", m_strPassword));
        KVSA_STEP(pNode->mfn_b_GetValue("requireauth", m_bRequireAuth));
        KVSA_STEP(pNode->mfn_b_GetValue("securepin", m_bSecurePin));
    } else {
        // This spelling is part of the stored form and matches the save.
        KVSA_STEP(pNode->mfn_b_GetValue("mapipassoword", m_strMAPIPassword));
        KVSA_STEP(pNode->mfn_b_GetValue("mapiprofile", m_strMAPIProfile));
    }
    return true;
}

bool CEmailServerOptionData::mfn_b_Save(CConfigNode* pNode) const {
    KVSA_STEP(pNode);
    if (mfn_b_IsSMTP()) {
        KVSA_STEP(pNode->mfn_b_AddComment("SMTP server info"));
        KVSA_STEP(pNode->mfn_b_AddValue("server", m_strServer));
        KVSA_STEP(pNode->mfn_b_AddValue("mailfrom", m_strMailFrom));
        KVSA_STEP(pNode->mfn_b_AddValue("replyto", m_strReplyTo));
        KVSA_STEP(pNode->mfn_b_AddValue("account", m_strAccount));
        // The key is written although its value is empty, because the load requires it to be
        // present.
        KVSA_STEP(pNode->mfn_b_AddValue("password", ""));
        KVSA_STEP(pNode->mfn_b_AddValue("requireauth", m_bRequireAuth));
        KVSA_STEP(pNode->mfn_b_AddValue("securepin", m_bSecurePin));
    } else {
        // Without this line the data would be read back as SMTP and fail on the missing server
        // keys.
        KVSA_STEP(pNode->mfn_b_AddValue("type", m_iType));
        KVSA_STEP(pNode->mfn_b_AddValue("mapipassoword", ""));
        KVSA_STEP(pNode->mfn_b_AddValue("mapiprofile", m_strMAPIProfile));
    }
    return true;
}
