/*
 * Moves one extension group to and from a config node, name first, stopping at the first key that
 * fails; a failed load may therefore leave the name already replaced.
 */
#include "classify/FileType.h"

#include "app/EventLogManager.h"
#include "config/ConfigFileManager.h"

namespace {
constexpr const char* kUnit = "FileType";
}  // namespace

bool CFileType::mfn_b_Load(CConfigNode* pNode) {
    if (!pNode->mfn_b_GetValue("name", m_strName) || !pNode->mfn_b_GetArray("extension", m_vecExt)) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    return true;
}

bool CFileType::mfn_b_Save(CConfigNode* pNode) const {
    if (!pNode->mfn_b_AddValue("name", m_strName) || !pNode->mfn_b_AddArray("extension", m_vecExt)) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    return true;
}
