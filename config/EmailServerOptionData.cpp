#include "config/EmailServerOptionData.h"

#include "config/ConfigDebug.h"
#include "config/ConfigFileManager.h"

namespace {
constexpr const char* kUnit = "EmailOptionData";
}

bool CEmailServerOptionData::mfn_b_Load(CConfigNode* pNode) {
    KVSA_CFG_STEP(pNode, kUnit);
    if (!pNode->mfn_b_GetValue("type", m_iType)) m_iType = 0;
    if (mfn_b_IsSMTP()) {
        KVSA_CFG_STEP(pNode->mfn_b_GetValue("server", m_strServer), kUnit);
        KVSA_CFG_STEP(pNode->mfn_b_GetValue("mailfrom", m_strMailFrom), kUnit);
        KVSA_CFG_STEP(pNode->mfn_b_GetValue("replyto", m_strReplyTo), kUnit);
        KVSA_CFG_STEP(pNode->mfn_b_GetValue("account", m_strAccount), kUnit);
        KVSA_CFG_STEP(pNode->mfn_b_GetValue("password", m_strPassword), kUnit);
        KVSA_CFG_STEP(pNode->mfn_b_GetValue("requireauth", m_bRequireAuth), kUnit);
        KVSA_CFG_STEP(pNode->mfn_b_GetValue("securepin", m_bSecurePin), kUnit);
    } else {
        KVSA_CFG_STEP(pNode->mfn_b_GetValue("mapipassoword", m_strMAPIPassword), kUnit);
        KVSA_CFG_STEP(pNode->mfn_b_GetValue("mapiprofile", m_strMAPIProfile), kUnit);
    }
    return true;
}

bool CEmailServerOptionData::mfn_b_Save(CConfigNode* pNode) const {
    KVSA_CFG_STEP(pNode, kUnit);
    if (mfn_b_IsSMTP()) {
        KVSA_CFG_STEP(pNode->mfn_b_AddComment("SMTP server info"), kUnit);
        KVSA_CFG_STEP(pNode->mfn_b_AddValue("server", m_strServer), kUnit);
        KVSA_CFG_STEP(pNode->mfn_b_AddValue("mailfrom", m_strMailFrom), kUnit);
        KVSA_CFG_STEP(pNode->mfn_b_AddValue("replyto", m_strReplyTo), kUnit);
        KVSA_CFG_STEP(pNode->mfn_b_AddValue("account", m_strAccount), kUnit);
        KVSA_CFG_STEP(pNode->mfn_b_AddValue("password", ""), kUnit);
        KVSA_CFG_STEP(pNode->mfn_b_AddValue("requireauth", m_bRequireAuth), kUnit);
        KVSA_CFG_STEP(pNode->mfn_b_AddValue("securepin", m_bSecurePin), kUnit);
    } else {
        KVSA_CFG_STEP(pNode->mfn_b_AddValue("type", m_iType), kUnit);
        KVSA_CFG_STEP(pNode->mfn_b_AddValue("mapipassoword", ""), kUnit);
        KVSA_CFG_STEP(pNode->mfn_b_AddValue("mapiprofile", m_strMAPIProfile), kUnit);
    }
    return true;
}
