/*
 * Carries the id counter over from run to run: a saved 7 is, once loaded, the next id handed out.
 */
#include "config/SysIDGenerator.h"

#include "app/EventLogManager.h"
#include "config/ConfigFileManager.h"

namespace {
constexpr const char* kUnit = "SysIDGenerator";
}

uint32_t CSysIDGenerator::m_nIDCounter = 0;

CSysIDGenerator& CSysIDGenerator::mfn_x_GetInstance() {
    static CSysIDGenerator s_Instance;
    return s_Instance;
}

bool CSysIDGenerator::mfn_b_Load(CConfigNode* pNode) {
    // Read into a local first, so a failed read cannot disturb the counter.
    unsigned int dwValue = 0;
    KVSA_STEP(pNode && pNode->mfn_b_GetValue("idcount", dwValue));
    m_nIDCounter = dwValue;
    return true;
}

bool CSysIDGenerator::mfn_b_Save(CConfigNode* pNode) const {
    KVSA_STEP(pNode && pNode->mfn_b_AddValue("idcount", static_cast<unsigned int>(m_nIDCounter)));
    return true;
}
