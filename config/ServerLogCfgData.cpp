/*
 * Stores one log source as three plain entries followed by four child sections, and leaves the
 * content of the account and cache sections to the records that own them. All sections are written
 * and required whatever the type is, so a local source carries FTP and HTTP sections too.
 */
#include "config/ServerLogCfgData.h"

#include "app/EventLogManager.h"
#include "config/ConfigFileManager.h"

namespace {
constexpr const char* kUnit = "ServerLogCfgData";
}

bool CServerLogCfgData::mfn_b_Load(CConfigNode* pNode) {
    KVSA_STEP(pNode);
    KVSA_STEP(pNode->mfn_b_GetValue("name", m_strName));
    KVSA_STEP(pNode->mfn_b_GetValue("type", m_iType));
    KVSA_STEP(pNode->mfn_b_GetArray("file", m_vecFiles));
    // A missing section arrives as a null node, which the nested load rejects in its first step.
    KVSA_STEP(m_FTPServerInfo.mfn_b_Load(pNode->mfn_p_GetChildNode("ftp")));
    KVSA_STEP(m_HttpServerInfo.mfn_b_Load(pNode->mfn_p_GetChildNode("http")));
    KVSA_STEP(pNode->mfn_b_IsNodeExist("odbc"));
    KVSA_STEP(m_DownloadCacheInfo.mfn_b_Load(pNode->mfn_p_GetChildNode("downloadcache")));
    return true;
}

bool CServerLogCfgData::mfn_b_Save(CConfigNode* pNode) const {
    KVSA_STEP(pNode);
    KVSA_STEP(pNode->mfn_b_AddValue("name", m_strName));
    KVSA_STEP(pNode->mfn_b_AddValue("type", m_iType));
    KVSA_STEP(pNode->mfn_b_AddArray("file", m_vecFiles));

    CConfigNode* pChild = pNode->mfn_p_AddChildNode("ftp");
    KVSA_STEP(m_FTPServerInfo.mfn_b_Save(pChild));
    // pChild needs no test here: the nested save above has already failed on a null node.
    KVSA_STEP(pChild->mfn_b_EndSaveChildNode());

    pChild = pNode->mfn_p_AddChildNode("http");
    KVSA_STEP(m_HttpServerInfo.mfn_b_Save(pChild));
    KVSA_STEP(pChild->mfn_b_EndSaveChildNode());

    pChild = pNode->mfn_p_AddChildNode("odbc");
    // No record writes into this section, so the null test made elsewhere by a nested save has to
    // stand here.
    KVSA_STEP(pChild && pChild->mfn_b_EndSaveChildNode());

    pChild = pNode->mfn_p_AddChildNode("downloadcache");
    KVSA_STEP(m_DownloadCacheInfo.mfn_b_Save(pChild));
    KVSA_STEP(pChild->mfn_b_EndSaveChildNode());
    return true;
}
