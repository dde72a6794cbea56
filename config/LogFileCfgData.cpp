#include "config/LogFileCfgData.h"

#include "config/ConfigDebug.h"
#include "config/ConfigFileManager.h"

bool CLogFormatCfg::mfn_b_Load(CConfigNode* pNode) {
    constexpr const char* kUnit = "LogFileCfgData";
    KVSA_CFG_STEP(pNode, kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_GetValue("fileformat", m_iFileFormat), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_GetValue("dateformat", m_iDateFormat), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_GetValue("customlogformat", m_strCustomLogFormat), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_GetValue("asjusttimespan", m_AdjustTimeSpan), kUnit);
    return true;
}

bool CLogFormatCfg::mfn_b_Save(CConfigNode* pNode) const {
    constexpr const char* kUnit = "LogFileCfgData";
    KVSA_CFG_STEP(pNode, kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_AddValue("fileformat", m_iFileFormat), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_AddValue("dateformat", m_iDateFormat), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_AddValue("customlogformat", m_strCustomLogFormat), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_AddValue("asjusttimespan", m_AdjustTimeSpan), kUnit);
    return true;
}

bool CLogFileCfgData::mfn_b_Load(CConfigNode* pNode) {
    constexpr const char* kUnit = "LogFileCfgData";
    mfn_v_Reset();
    KVSA_CFG_STEP(pNode, kUnit);
    KVSA_CFG_STEP(m_LogFormatCfg.mfn_b_Load(pNode->mfn_p_GetChildNode("format")), kUnit);
    for (CConfigNode* pChild = pNode->mfn_p_GetChildNode("serverlogcfg"); pChild;
         pChild = pNode->mfn_p_GetChildNode("serverlogcfg", pChild)) {
        CServerLogCfgData source;
        KVSA_CFG_STEP(source.mfn_b_Load(pChild), kUnit);
        m_vecServerLogCfg.push_back(std::move(source));
    }
    return true;
}

bool CLogFileCfgData::mfn_b_Save(CConfigNode* pNode) const {
    constexpr const char* kUnit = "LogFileCfgData";
    KVSA_CFG_STEP(pNode, kUnit);
    CConfigNode* pChild = pNode->mfn_p_AddChildNode("format");
    KVSA_CFG_STEP(m_LogFormatCfg.mfn_b_Save(pChild), kUnit);
    KVSA_CFG_STEP(pChild->mfn_b_EndSaveChildNode(), kUnit);
    for (const CServerLogCfgData& source : m_vecServerLogCfg) {
        pChild = pNode->mfn_p_AddChildNode("serverlogcfg");
        KVSA_CFG_STEP(source.mfn_b_Save(pChild), kUnit);
        KVSA_CFG_STEP(pChild->mfn_b_EndSaveChildNode(), kUnit);
    }
    return true;
}
