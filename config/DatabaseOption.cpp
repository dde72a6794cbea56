/*
 * Loads and saves the single database mode. The null test comes first in each condition, so a
 * missing section fails before the pointer is used.
 */
#include "config/DatabaseOption.h"

#include "app/EventLogManager.h"
#include "config/ConfigFileManager.h"

namespace {
constexpr const char* kUnit = "DatabaseOption";
}

bool CDatabaseOption::mfn_b_Load(CConfigNode* pNode) {
    KVSA_STEP(pNode && pNode->mfn_b_GetValue("mode", m_iMode));
    return true;
}

bool CDatabaseOption::mfn_b_Save(CConfigNode* pNode) const {
    KVSA_STEP(pNode && pNode->mfn_b_AddValue("mode", m_iMode));
    return true;
}
