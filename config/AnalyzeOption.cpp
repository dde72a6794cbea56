/*
 * Stores the analysis options as one key per field and reads them back, stopping with false at the
 * first step that fails. The range limits are applied on load only, after every key has been read.
 */
#include "config/AnalyzeOption.h"

#include "app/EventLogManager.h"
#include "config/ConfigFileManager.h"

namespace {
constexpr const char* kUnit = "AnalyzeOption";
}

bool CAnalyzeOption::mfn_b_Load(CConfigNode* pNode) {
    // Checked first because the following steps dereference the node.
    KVSA_STEP(pNode);
    // Stored options are found by this exact spelling, which must stay the same as in mfn_b_Save.
    KVSA_STEP(pNode->mfn_b_GetValue("converfilenametolowcase", m_bConvertFileNameToLowCase));
    KVSA_STEP(pNode->mfn_b_GetValue("ignoreparameter", m_bIgnoreParameter));
    KVSA_STEP(pNode->mfn_b_GetValue("trackfilelimit", m_iTrackFileLimit));
    KVSA_STEP(pNode->mfn_b_GetValue("maxpathdepth", m_iMaxPathDepth));
    KVSA_STEP(pNode->mfn_b_GetValue("cpupercent", m_dCPUPercent));
    KVSA_STEP(pNode->mfn_b_GetValue("datasavefactor", m_iDataSaveFactor));
    // "!(x >= min)" also catches a value that is not a number.
    if (!(m_dCPUPercent >= kMinCPUPercent)) m_dCPUPercent = kMinCPUPercent;
    if (m_dCPUPercent > kMaxCPUPercent) m_dCPUPercent = kMaxCPUPercent;
    // A factor of 0 becomes 1 and 250 becomes 100; the file limit and path depth are kept as read.
    if (m_iDataSaveFactor < kMinDataSaveFactor) m_iDataSaveFactor = kMinDataSaveFactor;
    if (m_iDataSaveFactor > kMaxDataSaveFactor) m_iDataSaveFactor = kMaxDataSaveFactor;
    return true;
}

// Values are written as they stand, so one outside its range is corrected only by the next load.
bool CAnalyzeOption::mfn_b_Save(CConfigNode* pNode) const {
    KVSA_STEP(pNode);
    KVSA_STEP(pNode->mfn_b_AddValue("converfilenametolowcase", m_bConvertFileNameToLowCase));
    KVSA_STEP(pNode->mfn_b_AddValue("ignoreparameter", m_bIgnoreParameter));
    KVSA_STEP(pNode->mfn_b_AddValue("trackfilelimit", m_iTrackFileLimit));
    KVSA_STEP(pNode->mfn_b_AddValue("maxpathdepth", m_iMaxPathDepth));
    KVSA_STEP(pNode->mfn_b_AddValue("cpupercent", m_dCPUPercent));
    KVSA_STEP(pNode->mfn_b_AddValue("datasavefactor", m_iDataSaveFactor));
    return true;
}
