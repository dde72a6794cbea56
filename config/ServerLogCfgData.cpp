#include "config/ServerLogCfgData.h"

#include "config/ConfigDebug.h"
#include "config/ConfigFileManager.h"

namespace {
constexpr const char* kUnit = "ServerLogCfgData";
}

bool CServerLogCfgData::mfn_b_Load(CConfigNode* pNode) {
    KVSA_CFG_STEP(pNode, kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_GetValue("name", m_strName), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_GetValue("type", m_iType), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_GetArray("file", m_vecFiles), kUnit);
    KVSA_CFG_STEP(m_FTPServerInfo.mfn_b_Load(pNode->mfn_p_GetChildNode("ftp")), kUnit);
    KVSA_CFG_STEP(m_HttpServerInfo.mfn_b_Load(pNode->mfn_p_GetChildNode("http")), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_IsNodeExist("odbc"), kUnit);
    KVSA_CFG_STEP(m_DownloadCacheInfo.mfn_b_Load(pNode->mfn_p_GetChildNode("downloadcache")), kUnit);
    return true;
}

bool CServerLogCfgData::mfn_b_Save(CConfigNode* pNode) const {
    KVSA_CFG_STEP(pNode, kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_AddValue("name", m_strName), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_AddValue("type", m_iType), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_AddArray("file", m_vecFiles), kUnit);

    CConfigNode* pChild = pNode->mfn_p_AddChildNode("ftp");
    KVSA_CFG_STEP(m_FTPServerInfo.mfn_b_Save(pChild), kUnit);
    KVSA_CFG_STEP(pChild->mfn_b_EndSaveChildNode(), kUnit);

    pChild = pNode->mfn_p_AddChildNode("http");
    KVSA_CFG_STEP(m_HttpServerInfo.mfn_b_Save(pChild), kUnit);
    KVSA_CFG_STEP(pChild->mfn_b_EndSaveChildNode(), kUnit);

    pChild = pNode->mfn_p_AddChildNode("odbc");
    KVSA_CFG_STEP(pChild && pChild->mfn_b_EndSaveChildNode(), kUnit);

    pChild = pNode->mfn_p_AddChildNode("downloadcache");
    KVSA_CFG_STEP(m_DownloadCacheInfo.mfn_b_Save(pChild), kUnit);
    KVSA_CFG_STEP(pChild->mfn_b_EndSaveChildNode(), kUnit);
    return true;
}
