/*
 * Stores the page-title cache switch and its two limits, reading and writing them under the same
 * three keys. A load overwrites fields one by one and stops with false at the first missing key,
 * so a caller that wants the defaults for the rest has to reset first.
 */
#include "config/PageTitleOption.h"

#include "app/EventLogManager.h"
#include "config/ConfigFileManager.h"

namespace {
constexpr const char* kUnit = "GetPageTitleOption";
}

bool CGetPageTitleOption::mfn_b_Load(CConfigNode* pNode) {
    KVSA_STEP(pNode);
    KVSA_STEP(pNode->mfn_b_GetValue("cachetitle", m_bCacheTitle));
    KVSA_STEP(pNode->mfn_b_GetValue("cachedays", m_dwCacheDays));
    KVSA_STEP(pNode->mfn_b_GetValue("cachecount", m_dwCacheCount));
    return true;
}

bool CGetPageTitleOption::mfn_b_Save(CConfigNode* pNode) const {
    KVSA_STEP(pNode);
    KVSA_STEP(pNode->mfn_b_AddValue("cachetitle", m_bCacheTitle));
    KVSA_STEP(pNode->mfn_b_AddValue("cachedays", m_dwCacheDays));
    KVSA_STEP(pNode->mfn_b_AddValue("cachecount", m_dwCacheCount));
    return true;
}
