#include "classify/FileType.h"

#include "classify/ClassifyDebug.h"
#include "config/ConfigFileManager.h"

bool CFileType::mfn_b_Load(CConfigNode* pNode) {
    if (!pNode->mfn_b_GetValue("name", m_strName) || !pNode->mfn_b_GetArray("extension", m_vecExt)) {
        KVSA_CLASSIFY_DEBUG_ERR("FileType");
        return false;
    }
    return true;
}

bool CFileType::mfn_b_Save(CConfigNode* pNode) const {
    if (!pNode->mfn_b_AddValue("name", m_strName) || !pNode->mfn_b_AddArray("extension", m_vecExt)) {
        KVSA_CLASSIFY_DEBUG_ERR("FileType");
        return false;
    }
    return true;
}
