#include "config/CookieOption.h"

#include "config/ConfigDebug.h"
#include "config/ConfigFileManager.h"

namespace {
constexpr const char* kUnit = "CookieOption";
}

bool CCookieOption::mfn_b_Load(CConfigNode* pNode) {
    KVSA_CFG_STEP(pNode, kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_GetValue("visitoridmode", m_iVisitorIDMode), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_GetValue("identtext", m_strIdentText), kUnit);
    return true;
}

bool CCookieOption::mfn_b_Save(CConfigNode* pNode) const {
    KVSA_CFG_STEP(pNode, kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_AddValue("visitoridmode", m_iVisitorIDMode), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_AddValue("identtext", m_strIdentText), kUnit);
    return true;
}
