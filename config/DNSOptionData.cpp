/*
 * Copies the six DNS settings to and from a config node, one key per field. Loading stops at the
 * first key that cannot be read, so the object may then hold a mix of new and previous values; it
 * does not reset itself first.
 */
#include "config/DNSOptionData.h"

#include "app/EventLogManager.h"
#include "config/ConfigFileManager.h"

namespace {
constexpr const char* kUnit = "DNSOptionData";
}

bool CDNSOptionData::mfn_b_Load(CConfigNode* pNode) {
    KVSA_STEP(pNode);
    KVSA_STEP(pNode->mfn_b_GetValue("cacheexpireddays", m_dwCacheExpiredDays));
    KVSA_STEP(pNode->mfn_b_GetValue("querylength", m_dwQueryLength));
    KVSA_STEP(pNode->mfn_b_GetValue("querytimeout", m_dwQueryTimeout));
    KVSA_STEP(pNode->mfn_b_GetValue("querythreadcount", m_dwQueryThreadCount));
    KVSA_STEP(pNode->mfn_b_GetValue("enablecache", m_bEnableCache));
    // The key is spelled this way in the save as well. Both sides must keep the same text, because
    // a key missing under this name fails the load.
    KVSA_STEP(pNode->mfn_b_GetValue("ignorlastoctetofip", m_bIgnoreLastOctetOfIP));
    return true;
}

bool CDNSOptionData::mfn_b_Save(CConfigNode* pNode) const {
    KVSA_STEP(pNode);
    KVSA_STEP(pNode->mfn_b_AddValue("cacheexpireddays", m_dwCacheExpiredDays));
    KVSA_STEP(pNode->mfn_b_AddValue("querylength", m_dwQueryLength));
    KVSA_STEP(pNode->mfn_b_AddValue("querytimeout", m_dwQueryTimeout));
    KVSA_STEP(pNode->mfn_b_AddValue("querythreadcount", m_dwQueryThreadCount));
    KVSA_STEP(pNode->mfn_b_AddValue("enablecache", m_bEnableCache));
    KVSA_STEP(pNode->mfn_b_AddValue("ignorlastoctetofip", m_bIgnoreLastOctetOfIP));
    return true;
}
