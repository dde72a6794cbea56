/*
 * Adds up, stores and reloads the counters kept for referrers, referring sites, search engines and
 * users, and splits referrer URLs into site and path. Each derived type's += and stream operators
 * handle the base part first and then their own fields, so a file's field order follows the class
 * chain. The readers consult the global g_dwReadProfileDatFileVer, which has to hold the version
 * of the file being read before any of them runs; the writers always produce the newest form. The
 * site check compares addresses with their scheme, the shape in which the URL split leaves a full
 * URL's site.
 */
#include "stats/RefererStatData.h"

#include <cstring>

#include "app/EventLogManager.h"
#include "base/Globals.h"
#include "base/MapArchive.h"
#include "stats/VisitorStatData.h"

namespace {
const char* const kUnit = "RefererStatData";

// Folds only A to Z, by adding 32, so the result does not depend on the locale; bytes outside
// ASCII must match exactly.
bool EqualsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

void EraseFirstWww(std::string& s) {
    const size_t pos = s.find("www.");
    if (pos != std::string::npos) s.erase(pos, 4);
}

// Whether the site address s (with its scheme) names the referrer's site
// sRef, one "www." on either side ignored.
bool SameSite(std::string s, const std::string& sRef) {
    if (EqualsNoCase(s, sRef)) return true;
    if (s.find("www.") != std::string::npos) {
        EraseFirstWww(s);
        return EqualsNoCase(s, sRef);
    }
    std::string sCopy = sRef;
    EraseFirstWww(sCopy);
    return EqualsNoCase(s, sCopy);
}
}  // namespace

CReferrerStatData& CReferrerStatData::operator+=(const CClientHostStatData& v) {
    CWebBaseStatData::operator+=(v);
    m_dwSinglePageVisits += v.m_dwSinglePageVisits;
    m_dwMultiPageVisits += v.m_dwMultiPageVisits;
    m_i64StayLength += v.m_i64StayLength;
    return *this;
}

CReferrerStatSumData& CReferrerStatSumData::operator+=(const CReferrerStatData& r) {
    m_i64Hits += r.m_i64Hits;
    m_i64Visits += r.m_i64Visits;
    m_i64PageViews += r.m_i64PageViews;
    m_i64Bandwidth += r.m_i64Bandwidth;
    m_i64SinglePageVisits += r.m_dwSinglePageVisits;
    m_i64MultiPageVisits += r.m_dwMultiPageVisits;
    m_i64StayLength += r.m_i64StayLength;
    return *this;
}

// User data brings no single-page or multi-page counts, so those two sums stay as they are.
CReferrerStatSumData& CReferrerStatSumData::operator+=(const CUserStatData& r) {
    m_i64Hits += r.m_i64Hits;
    m_i64Visits += r.m_i64Visits;
    m_i64PageViews += r.m_i64PageViews;
    m_i64Bandwidth += r.m_i64Bandwidth;
    m_i64StayLength += r.m_i64StayLength;
    return *this;
}

CKArchive& operator<<(CKArchive& ar, const CReferrerStatData& r) {
    // One write of the form: the four int64 counters, the two uint32 visit
    // counts, the int64 stay (as CWebBaseStatData's writer does).
    static_assert(sizeof(r.m_dwSinglePageVisits) == 4 && sizeof(r.m_i64StayLength) == 8);
    const int64_t v[4] = {r.m_i64Hits, r.m_i64Visits, r.m_i64PageViews, r.m_i64Bandwidth};
    // 48 bytes: the counters at 0, the visit counts at 32 and 36, the stay at 40. operator>> reads
    // the fields in this order, so both have to change together.
    char b[sizeof v + 16];
    std::memcpy(b, v, sizeof v);
    std::memcpy(b + sizeof v, &r.m_dwSinglePageVisits, 4);
    std::memcpy(b + sizeof v + 4, &r.m_dwMultiPageVisits, 4);
    std::memcpy(b + sizeof v + 8, &r.m_i64StayLength, 8);
    ar.Write(b, sizeof b);
    return ar;
}

CKArchive& operator>>(CKArchive& ar, CReferrerStatData& r) {
    ar >> static_cast<CWebBaseStatData&>(r);
    // Files up to and including 0x10100 end after the base counters. Reading on would take the
    // next record's bytes, and the zeros clear what r held before.
    if (g_dwReadProfileDatFileVer > 0x10100) {
        ar >> r.m_dwSinglePageVisits >> r.m_dwMultiPageVisits >> r.m_i64StayLength;
    } else {
        r.m_dwSinglePageVisits = r.m_dwMultiPageVisits = 0;
        r.m_i64StayLength = 0;
    }
    return ar;
}

CReferrerSiteStatData& CReferrerSiteStatData::operator+=(const CReferrerSiteStatData& o) {
    CReferrerStatData::operator+=(o);
    // The higher type wins and brings its engine entry along, so the two stay a pair: -2 plus 3
    // gives 3, and 3 plus -2 stays 3. On equal types the entry of o is taken.
    if (!(m_iSiteType > o.m_iSiteType)) {
        m_iSiteType = o.m_iSiteType;
        m_iEngineEntry = o.m_iEngineEntry;
    }
    m_iSearchVisits += o.m_iSearchVisits;
    return *this;
}

// Overwrites m_iSiteType whatever it was. A null pszRefSite becomes an empty text, which matches
// no address with a scheme, so the site ends as kOtherSite.
void CReferrerSiteStatData::mfn_v_CheckIsInternalSite(const std::string& sSiteURL, const char* pszRefSite) {
    const std::string sRef = pszRefSite ? pszRefSite : "";
    // A site named by its host alone is the site whichever scheme the
    // referrer used: most sites are served over https now, and "example.com"
    // matching only "http://example.com" made the site's own pages its
    // largest referrer and its own images stolen ones.
    const bool bSame = sSiteURL.find("://") != std::string::npos
                           ? SameSite(sSiteURL, sRef)
                           : SameSite("http://" + sSiteURL, sRef) || SameSite("https://" + sSiteURL, sRef);
    m_iSiteType = bSame ? kInternalSite : kOtherSite;
}

// m_iEngineEntry and m_iSearchVisits are not stored; reading leaves them as they were in r.
CKArchive& operator<<(CKArchive& ar, const CReferrerSiteStatData& r) {
    return ar << static_cast<const CReferrerStatData&>(r) << r.m_iSiteType;
}

CKArchive& operator>>(CKArchive& ar, CReferrerSiteStatData& r) {
    return ar >> static_cast<CReferrerStatData&>(r) >> r.m_iSiteType;
}

CSearchEngineStatData& CSearchEngineStatData::operator=(const CSearchEngineStatData& o) {
    if (this == &o) return *this;
    CReferrerStatData::operator=(o);
    m_mapSearchPhrase = o.m_mapSearchPhrase;
    return *this;
}

CSearchEngineStatData& CSearchEngineStatData::operator+=(const CSearchEngineStatData& o) {
    CReferrerStatData::operator+=(o);
    // Phrases are matched by text; one that only o has gets a new entry here before its counts are
    // added.
    for (auto* p = o.m_mapSearchPhrase.mfn_p_GetFirstAssoc(); p; p = o.m_mapSearchPhrase.mfn_p_GetNextAssoc(p))
        m_mapSearchPhrase[p->key.c_str()] += p->value;
    return *this;
}

void CSearchEngineStatData::mfn_v_ClearFlags() {
    m_dwFlags = 0;
    for (auto& e : m_mapSearchPhrase) e.value.mfn_v_ClearFlags();
}

// Passes the phrases' flags up to the engine. It only sets bits, so it belongs after the phrases
// have been flagged, and mfn_v_ClearFlags is what takes the bits away again.
void CSearchEngineStatData::mfn_v_InfectFlags() {
    for (auto& e : m_mapSearchPhrase) m_dwFlags |= e.value.m_dwFlags;
}

CKArchive& operator<<(CKArchive& ar, const CSearchEngineStatData& r) {
    ar << static_cast<const CReferrerStatData&>(r);
    fn_v_SaveNestedStringMap(ar, r.m_mapSearchPhrase, true, true);
    return ar;
}

CKArchive& operator>>(CKArchive& ar, CSearchEngineStatData& r) {
    r.mfn_v_Reset();
    ar >> static_cast<CReferrerStatData&>(r);
    fn_v_LoadNestedStringMap(ar, r.m_mapSearchPhrase);
    return ar;
}

CKArchive& operator<<(CKArchive& ar, const CUserStatData& r) {
    return ar << static_cast<const CWebBaseStatData&>(r) << r.m_tmLastAccess << r.m_i64StayLength;
}

CKArchive& operator>>(CKArchive& ar, CUserStatData& r) {
    ar >> static_cast<CWebBaseStatData&>(r) >> r.m_tmLastAccess;
    // This limit is later than the one for referrers: a file of version 0x10101 holds the stay of
    // a referrer but not of a user.
    if (g_dwReadProfileDatFileVer > 0x10102)
        ar >> r.m_i64StayLength;
    else
        r.m_i64StayLength = 0;
    return ar;
}

bool fn_b_ParseRefererURL(char* pszURL, CRefererItemData& item) {
    item.m_pszSite = pszURL;
    item.m_pszPath = nullptr;
    if (!pszURL) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    for (char* p = pszURL; *p; ++p) {
        if (*p != '/') continue;
        // The test against pszURL keeps p[-1] inside the text when it starts with a slash; p[1] is
        // at worst the closing zero.
        if (p != pszURL && p[-1] == ':' && p[1] == '/') {
            ++p;  // the loop steps over the second slash
            continue;
        }
        *p = '\0';
        // A lone closing slash counts as no path: "example.com/" leaves m_pszPath null.
        if (p[1] != '\0') item.m_pszPath = p + 1;
        return true;
    }
    return true;
}
