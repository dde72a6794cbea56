/*
 * Moves the two visitor-identification settings between memory and a config node under matching
 * key names. A null node or the first failing key ends the call with false, and fields read before
 * it keep their new values.
 */
#include "config/CookieOption.h"

#include "app/EventLogManager.h"
#include "config/ConfigFileManager.h"

namespace {
constexpr const char* kUnit = "CookieOption";
}

bool CCookieOption::mfn_b_Load(CConfigNode* pNode) {
    KVSA_STEP(pNode);
    KVSA_STEP(pNode->mfn_b_GetValue("visitoridmode", m_iVisitorIDMode));
    KVSA_STEP(pNode->mfn_b_GetValue("identtext", m_strIdentText));
    return true;
}

bool CCookieOption::mfn_b_Save(CConfigNode* pNode) const {
    KVSA_STEP(pNode);
    KVSA_STEP(pNode->mfn_b_AddValue("visitoridmode", m_iVisitorIDMode));
    KVSA_STEP(pNode->mfn_b_AddValue("identtext", m_strIdentText));
    return true;
}
