// Records of where visits came from and who made them:
// - CReferrerStatData: the base counters plus the visits of one page, of two
//   or more pages and their stay; value of the phrase, department and
//   address-class tables and base of the site, URL, engine and region records.
// - CReferrerSiteStatData: one referring site (lower-case scheme and host)
//   with its kind: -1000 not classified, -2 a site of the project, -1 another
//   site, 0.. the number of a configured search engine.
// - CReferrerURLStatData: one whole referrer with run-time links to its site
//   and search phrase inside the same day (not owned, not copied, not stored).
// - CSearchEngineStatData: one configured engine with the phrases that led
//   to the site.
// - CUserStatData: one authenticated user.
//
// Archive forms (after the base form of CWebBaseStatData):
// - referrer: uint32 single-page visits, uint32 multi-page visits, int64 stay;
//   read only from files above 0x10100 (older files: the three are 0);
// - site: the referrer form and int32 site type;
// - engine: the referrer form, the phrases with the save flag (phrase in the
//   string form, referrer form), closed by an empty string and a zeroed
//   referrer form;
// - user: CKTime last access, int64 stay (read only above 0x10102, else 0).
#pragma once

#include <string>

#include "base/FixedStringMap.h"
#include "base/KTime.h"
#include "stats/BaseStatData.h"

class CClientHostStatData;

class CReferrerStatData : public CWebBaseStatData {
public:
    void mfn_v_Reset() {
        CWebBaseStatData::mfn_v_Reset();
        m_dwSinglePageVisits = m_dwMultiPageVisits = 0;
        m_i64StayLength = 0;
    }
    CReferrerStatData& operator+=(const CReferrerStatData& o) {
        CWebBaseStatData::operator+=(o);
        m_dwSinglePageVisits += o.m_dwSinglePageVisits;
        m_dwMultiPageVisits += o.m_dwMultiPageVisits;
        m_i64StayLength += o.m_i64StayLength;
        return *this;
    }
    // A visitor's counters, visit counts and stay (address-class, department
    // and region tables).
    CReferrerStatData& operator+=(const CClientHostStatData& v);

    unsigned int m_dwSinglePageVisits = 0;
    unsigned int m_dwMultiPageVisits = 0;
    int64_t m_i64StayLength = 0;
};
CKArchive& operator<<(CKArchive& ar, const CReferrerStatData& r);
CKArchive& operator>>(CKArchive& ar, CReferrerStatData& r);
template <>
struct KArchiveMinBytes<CReferrerStatData> {
    static constexpr unsigned int value = 32;  // the base form of old files
};

using CSearchPhraseMap = kfixed_stringmap<CReferrerStatData, CReferrerStatData&>;

class CReferrerSiteStatData final : public CReferrerStatData {
public:
    static constexpr int kNotClassified = -1000;
    static constexpr int kInternalSite = -2;
    static constexpr int kOtherSite = -1;

    void mfn_v_Reset() {
        CReferrerStatData::mfn_v_Reset();
        m_iSiteType = kNotClassified;
        m_iEngineEntry = 0;
        m_iSearchVisits = 0;
    }
    // Counters added; the larger site type wins, and the other's type and
    // engine entry are taken unless this type is the larger.
    CReferrerSiteStatData& operator+=(const CReferrerSiteStatData& o);
    // Sets m_iSiteType to -2 when pszRefSite (scheme and host) is the project
    // site sSiteURL (a bare host counts as "http://" and as "https://" host;
    // one "www." on either side is ignored; ASCII case ignored), else to -1.
    void mfn_v_CheckIsInternalSite(const std::string& sSiteURL, const char* pszRefSite);

    int m_iSiteType = kNotClassified;
    int m_iEngineEntry = 0;
    int m_iSearchVisits = 0;
};
CKArchive& operator<<(CKArchive& ar, const CReferrerSiteStatData& r);
CKArchive& operator>>(CKArchive& ar, CReferrerSiteStatData& r);
template <>
struct KArchiveMinBytes<CReferrerSiteStatData> {
    static constexpr unsigned int value = 36;
};

class CReferrerURLStatData final : public CReferrerStatData {
public:
    CReferrerURLStatData() = default;
    // Copies the referrer part; the links stay null / as they were.
    CReferrerURLStatData(const CReferrerURLStatData& o) : CReferrerStatData(o) {}
    CReferrerURLStatData& operator=(const CReferrerURLStatData& o) {
        CReferrerStatData::operator=(o);
        return *this;
    }
    // Counters and flags 0, links null (the visit counts and stay are kept;
    // a record without hits is never stored or shown).
    void mfn_v_Reset() {
        CWebBaseStatData::mfn_v_Reset();
        m_pSite = nullptr;
        m_pSearchPhrase = nullptr;
    }

    CReferrerSiteStatData* m_pSite = nullptr;
    CSearchPhraseMap::CAssoc* m_pSearchPhrase = nullptr;
};
template <>
struct KArchiveMinBytes<CReferrerURLStatData> {
    static constexpr unsigned int value = 32;
};
using CReferrerURLMap = kfixed_stringmap<CReferrerURLStatData, CReferrerURLStatData&>;

class CSearchEngineStatData final : public CReferrerStatData {
public:
    CSearchEngineStatData() = default;
    CSearchEngineStatData(const CSearchEngineStatData& o) : CReferrerStatData() { *this = o; }
    CSearchEngineStatData& operator=(const CSearchEngineStatData& o);
    CSearchEngineStatData& operator+=(const CSearchEngineStatData& o);
    void mfn_v_Reset() {
        CReferrerStatData::mfn_v_Reset();
        m_mapSearchPhrase.RemoveAll();
    }
    void mfn_v_ClearFlags() override;
    void mfn_v_InfectFlags() override;

    CSearchPhraseMap m_mapSearchPhrase;
};
CKArchive& operator<<(CKArchive& ar, const CSearchEngineStatData& r);
CKArchive& operator>>(CKArchive& ar, CSearchEngineStatData& r);
template <>
struct KArchiveMinBytes<CSearchEngineStatData> {
    static constexpr unsigned int value = 32 + 5 + 32;
};

class CUserStatData final : public CWebBaseStatData {
public:
    void mfn_v_Reset() {
        CWebBaseStatData::mfn_v_Reset();
        m_tmLastAccess = CKTime();
        m_i64StayLength = 0;
    }
    CUserStatData& operator+=(const CUserStatData& o) {
        CWebBaseStatData::operator+=(o);
        if (o.m_tmLastAccess > m_tmLastAccess) m_tmLastAccess = o.m_tmLastAccess;
        m_i64StayLength += o.m_i64StayLength;
        return *this;
    }

    CKTime m_tmLastAccess;
    int64_t m_i64StayLength = 0;
};
CKArchive& operator<<(CKArchive& ar, const CUserStatData& r);
CKArchive& operator>>(CKArchive& ar, CUserStatData& r);
template <>
struct KArchiveMinBytes<CUserStatData> {
    static constexpr unsigned int value = 40;
};

// The parts of a referrer text split in place by fn_b_ParseRefererURL.
struct CRefererItemData {
    char* m_pszSite = nullptr;  // scheme and host (with port), NUL-ended
    char* m_pszPath = nullptr;  // after the first path slash; null when empty
};

// Splits a writable NUL-ended referrer in place: the first '/' that is not
// the "//" after a ':' becomes a NUL; the path is what follows it. Returns
// true; false only for a null text.
bool fn_b_ParseRefererURL(char* pszURL, CRefererItemData& item);
