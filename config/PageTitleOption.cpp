#include "config/PageTitleOption.h"

#include "config/ConfigDebug.h"
#include "config/ConfigFileManager.h"

namespace {
constexpr const char* kUnit = "GetPageTitleOption";
}

bool CGetPageTitleOption::mfn_b_Load(CConfigNode* pNode) {
    KVSA_CFG_STEP(pNode, kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_GetValue("cachetitle", m_bCacheTitle), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_GetValue("cachedays", m_dwCacheDays), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_GetValue("cachecount", m_dwCacheCount), kUnit);
    return true;
}

bool CGetPageTitleOption::mfn_b_Save(CConfigNode* pNode) const {
    KVSA_CFG_STEP(pNode, kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_AddValue("cachetitle", m_bCacheTitle), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_AddValue("cachedays", m_dwCacheDays), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_AddValue("cachecount", m_dwCacheCount), kUnit);
    return true;
}
