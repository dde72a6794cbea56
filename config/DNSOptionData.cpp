#include "config/DNSOptionData.h"

#include "config/ConfigDebug.h"
#include "config/ConfigFileManager.h"

namespace {
constexpr const char* kUnit = "DNSOptionData";
}

bool CDNSOptionData::mfn_b_Load(CConfigNode* pNode) {
    KVSA_CFG_STEP(pNode, kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_GetValue("cacheexpireddays", m_dwCacheExpiredDays), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_GetValue("querylength", m_dwQueryLength), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_GetValue("querytimeout", m_dwQueryTimeout), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_GetValue("querythreadcount", m_dwQueryThreadCount), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_GetValue("enablecache", m_bEnableCache), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_GetValue("ignorlastoctetofip", m_bIgnoreLastOctetOfIP), kUnit);
    return true;
}

bool CDNSOptionData::mfn_b_Save(CConfigNode* pNode) const {
    KVSA_CFG_STEP(pNode, kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_AddValue("cacheexpireddays", m_dwCacheExpiredDays), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_AddValue("querylength", m_dwQueryLength), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_AddValue("querytimeout", m_dwQueryTimeout), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_AddValue("querythreadcount", m_dwQueryThreadCount), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_AddValue("enablecache", m_bEnableCache), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_AddValue("ignorlastoctetofip", m_bIgnoreLastOctetOfIP), kUnit);
    return true;
}
