#include "config/DatabaseOption.h"

#include "config/ConfigDebug.h"
#include "config/ConfigFileManager.h"

namespace {
constexpr const char* kUnit = "DatabaseOption";
}

bool CDatabaseOption::mfn_b_Load(CConfigNode* pNode) {
    KVSA_CFG_STEP(pNode && pNode->mfn_b_GetValue("mode", m_iMode), kUnit);
    return true;
}

bool CDatabaseOption::mfn_b_Save(CConfigNode* pNode) const {
    KVSA_CFG_STEP(pNode && pNode->mfn_b_AddValue("mode", m_iMode), kUnit);
    return true;
}
