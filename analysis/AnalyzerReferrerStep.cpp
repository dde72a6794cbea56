// The referrer step of one record: referring URLs and sites (internal,
// search engine or another site), search phrases, the visit's referrer and
// stolen objects.
//
// A referring URL is classified once per block: its first hit splits the
// referrer, finds or makes the site and links URL, site and phrase; later
// hits follow the links. Search phrases become report rows and chart
// labels, so a decoded phrase is always valid UTF-8 without control
// characters, whatever bytes the referrer held.
#include <cstring>
#include <exception>
#include <string>
#include <utility>

#include "analysis/HitKey.h"
#include "analysis/LogFileAnalyzer.h"
#include "analysis/VisitLane.h"
#include "analysis/VisitSteps.h"
#include "app/EventLogManager.h"
#include "base/CharsetUtil.h"
#include "config/ProjectData.h"
#include "store/LogDataManager.h"

namespace {

constexpr const char* kUnit = "LogFileAnalyzer";
// Longest code-page name taken from a referrer; longer runs name no code
// page the conversion knows.
constexpr size_t kMaxCodePageName = 63;

inline bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
inline unsigned char HexValue(char c) {
    if (c <= '9') return static_cast<unsigned char>(c - '0');
    if (c <= 'F') return static_cast<unsigned char>(c - 'A' + 10);
    return static_cast<unsigned char>(c - 'a' + 10);
}
inline bool IsCodePageChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}
inline bool IsCont(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the well-formed UTF-8 character at p (n bytes left), 0 when the
// bytes there are no such character (stray or overlong forms, surrogates,
// code points above U+10FFFF, a sequence cut short).
size_t WellFormedLen(const unsigned char* p, size_t n) {
    const unsigned char c = p[0];
    if (c >= 0xC2 && c <= 0xDF) return n >= 2 && IsCont(p[1]) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (n < 3 || !IsCont(p[1]) || !IsCont(p[2])) return 0;
        if (c == 0xE0 && p[1] < 0xA0) return 0;
        if (c == 0xED && p[1] > 0x9F) return 0;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (n < 4 || !IsCont(p[1]) || !IsCont(p[2]) || !IsCont(p[3])) return 0;
        if (c == 0xF0 && p[1] < 0x90) return 0;
        if (c == 0xF4 && p[1] > 0x8F) return 0;
        return 4;
    }
    return 0;
}

// The n bytes of pIn as a phrase key in pOut (at most nMax bytes, then a
// NUL): every byte that starts no well-formed character becomes U+FFFD,
// C0 control characters are dropped, ASCII letters are lower-cased (no
// locale involved). A character that does not fit ends the phrase. Returns
// the bytes written.
size_t CleanPhrase(const char* pIn, size_t n, char* pOut, size_t nMax) {
    static const char kReplacement[] = "\xEF\xBF\xBD";
    const auto* p = reinterpret_cast<const unsigned char*>(pIn);
    size_t o = 0;
    for (size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            if (c < 0x20) continue;
            if (o + 1 > nMax) break;
            pOut[o++] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
            continue;
        }
        size_t nChar = WellFormedLen(p + i, n - i);
        const char* pChar = pIn + i;
        if (nChar == 0) {
            pChar = kReplacement;
            i += 1;
            nChar = 3;
        } else {
            i += nChar;
        }
        if (o + nChar > nMax) break;
        std::memcpy(pOut + o, pChar, nChar);
        o += nChar;
    }
    pOut[o] = '\0';
    return o;
}

// Where the value of the first phrase parameter begins: the first of the
// parameters with an occurrence right after '&' or '?' in the path; null
// when none has one.
const char* FindPhraseValue(const char* pcszPath, const kvector<std::string>& vecHeader) {
    for (const std::string& sHeader : vecHeader) {
        if (sHeader.empty()) continue;  // would match after every separator
        for (const char* p = std::strstr(pcszPath, sHeader.c_str()); p; p = std::strstr(p + 1, sHeader.c_str())) {
            if (p > pcszPath && (p[-1] == '&' || p[-1] == '?')) return p + sHeader.size();
        }
    }
    return nullptr;
}

// Decodes the phrase value at v, up to the next '&' or the end, into pOut
// (at most nMax bytes, then a NUL): '+' is a blank (a run gives one, written
// only before a following character), "%XX" and "\xXX" with two hex digits
// give their byte (a decoded '+' a blank), anything else is copied. Returns
// the bytes written.
size_t DecodePhraseValue(const char* v, char* pOut, size_t nMax) {
    size_t o = 0;
    bool bSpace = false;
    auto put = [&](char c) {
        if (bSpace && o < nMax) pOut[o++] = ' ';
        bSpace = false;
        if (o < nMax) pOut[o++] = c;
    };
    while (*v && *v != '&' && o < nMax) {
        const char c = *v;
        if (c == '+') {
            bSpace = true;
            ++v;
        } else if (c == '%' && IsHexDigit(v[1]) && IsHexDigit(v[2])) {
            const char b = static_cast<char>(HexValue(v[1]) << 4 | HexValue(v[2]));
            put(b == '+' ? ' ' : b);
            v += 3;
        } else if (c == '\\' && v[1] == 'x' && IsHexDigit(v[2]) && IsHexDigit(v[3])) {
            const char b = static_cast<char>(HexValue(v[2]) << 4 | HexValue(v[3]));
            put(b == '+' ? ' ' : b);
            v += 4;
        } else {
            put(c);
            ++v;
        }
    }
    pOut[o] = '\0';
    return o;
}

}  // namespace

void CLogFileAnalyzer::mfn_v_StatReferrerData(CKField* pRecord, CDayStatData& block) {
    StatReferrerItems<false>(pRecord, block);
    CVisitSteps::ReferrerVisit(*this, pRecord, block);
}

template <bool kLane>
void CLogFileAnalyzer::StatReferrerItems(CKField* pRecord, CDayStatData& block) {
    m_bExternalReferrer = false;
    char* pszReferrer = pRecord->m_aValue[emLFFTReferrer].m_pch;
    if (!pszReferrer || !*pszReferrer) return;
    // A visitor's records often repeat its last referrer (the page that
    // holds the images and style sheets requested next). With a lane, the
    // hit side remembers it in the visitor's slot.
    CReferrerURLMap::CAssoc** ppLast = nullptr;
    if constexpr (kLane)
        ppLast = m_pLaneSlot ? &m_pLaneSlot->m_pReferrerURL : nullptr;
    else
        ppLast = m_pCurVisitor ? &m_pCurVisitor->m_pLastReferrerURL : nullptr;
    CReferrerURLMap::CAssoc* pURLAssoc = ppLast ? *ppLast : nullptr;
    const CKFieldPrepared& pre = pRecord->m_Prepared;
    const uint16_t nLen = pre.m_bDone ? pre.m_nReferrer : CKFieldPrepared::kUnknownLength;
    if (nLen != CKFieldPrepared::kUnknownLength) {
        // Measured and hashed ahead: an entry of another hash is another key.
        if (!pURLAssoc || pURLAssoc->nHashValue != pre.m_dwReferrerHash || !fn_b_IsKeyText(pURLAssoc->key, pszReferrer, nLen))
            pURLAssoc = block.m_mapReferrerURL.mfn_p_GetAssocHashed(pszReferrer, nLen, pre.m_dwReferrerHash);
    } else if (!pURLAssoc || !fn_b_IsKeyText(pURLAssoc->key, pszReferrer, nLen)) {
        pURLAssoc = block.m_mapReferrerURL.GetAssoc(pszReferrer);
    }
    if (ppLast) *ppLast = pURLAssoc;
    CReferrerURLStatData& url = pURLAssoc->value;
    m_pCurReferrerURLAssoc = pURLAssoc;
    m_nCurReferrerKey = pURLAssoc->key.mfn_n_GetLength();
    m_pCurReferrerURL = &url;

    if (url.m_pSite) {
        m_pCurReferrerSite = url.m_pSite;
        if (url.m_pSearchPhrase) m_pCurSearchPhrase = &url.m_pSearchPhrase->value;
    } else {
        CRefererItemData item;
        fn_b_ParseRefererURL(pszReferrer, item);
        for (char* p = item.m_pszSite; *p; ++p)
            if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
        CReferrerSiteStatData& site = block.m_mapReferrerSite[item.m_pszSite];
        m_pCurReferrerSite = &site;
        if (site.m_i64Hits == 0) ClassifyReferrerSite(site, item.m_pszSite, block);
        url.m_pSite = &site;
        if (site.m_iSiteType >= 0) {
            EnsureHitBuffers();
            char* pszPhrase = m_bufPhrase;
            if (static_cast<size_t>(site.m_iSiteType) < block.m_vecSearchEngine.size() &&
                mfn_b_GetSEPhrase(&site, item.m_pszPath, pszPhrase)) {
                CSearchEngineStatData& engine = block.m_vecSearchEngine[static_cast<size_t>(site.m_iSiteType)];
                m_pCurSearchEngine = &engine;
                url.m_pSearchPhrase = engine.m_mapSearchPhrase.GetAssoc(pszPhrase);
                m_pCurSearchPhrase = &url.m_pSearchPhrase->value;
            }
            block.m_dwReferrerFlags |= 4u;
        } else if (site.m_iSiteType == CReferrerSiteStatData::kOtherSite) {
            block.m_dwReferrerFlags |= 1u;
        }
    }
    CReferrerSiteStatData& site = *m_pCurReferrerSite;

    if (m_pCurSearchPhrase) {
        if (site.m_iSiteType >= 0 && static_cast<size_t>(site.m_iSiteType) < block.m_vecSearchEngine.size())
            m_pCurSearchEngine = &block.m_vecSearchEngine[static_cast<size_t>(site.m_iSiteType)];
        if (m_pCurFile) {
            const char* pcszPhrase = url.m_pSearchPhrase ? url.m_pSearchPhrase->key.c_str() : "";
            ++m_pCurFile->m_dwSearched;
            ++m_pCurFile->m_mapSearchPhrase[pcszPhrase].m_i64Hits;
        }
    }
    m_bExternalReferrer = site.m_iSiteType != CReferrerSiteStatData::kInternalSite;

    // A file that is no page, requested from another site: the URL buffer
    // holds the current file's key, and its stolen-object entry is found
    // once per day. Without the site's addresses every referrer, the site's
    // own pages too, looks like another site's: nothing counts as stolen.
    if (m_bCountStolenObjects && m_pCurFile && !CurFileIsPage() && m_bExternalReferrer) {
        CFileReferrerStataData*& pObject = m_pCurFile->m_pStolenObject;
        if (!pObject) pObject = &block.m_mapFileReferrer[static_cast<const char*>(m_bufURL)];
        m_pCurStolenObject = pObject;
    }
}

template void CLogFileAnalyzer::StatReferrerItems<false>(CKField*, CDayStatData&);
template void CLogFileAnalyzer::StatReferrerItems<true>(CKField*, CDayStatData&);

template <class TState>
void CVisitSteps::ReferrerVisit(TState& s, CKField* pRecord, CDayStatData&) {
    CReferrerURLMap::CAssoc* pURLAssoc = s.m_pCurReferrerURLAssoc;
    if (!pURLAssoc) return;
    // With a lane, the hit side reads the URL and phrase entries for its
    // records: their visits are added later (see CLaneShadows), and the
    // visitor's pending counts go to its old links before they change.
    CClientHostStatData* pVisitor = s.m_pCurVisitor;
    if (s.m_pCurSearchPhrase && pVisitor && pVisitor->m_pSearchPhrase != s.m_pCurSearchPhrase) {
        s.SettleVisitCounts(*pVisitor);
        pVisitor->m_pSearchPhrase = s.m_pCurSearchPhrase;
        s.AddVisit(*s.m_pCurSearchPhrase);
    }
    if (s.m_bExternalReferrer && pVisitor) {
        if (!pVisitor->m_pReferrerURL) s.AddVisit(pURLAssoc->value);
        if (pVisitor->m_pReferrerURL != pURLAssoc) s.SettleVisitCounts(*pVisitor);
        pVisitor->m_pReferrerURL = pURLAssoc;
    }
    // The object's and the pair's counters are added with the batch (the
    // URL entry's key is the whole referrer: the record's text was split
    // by the first half).
    if (s.m_pCurStolenObject)
        s.m_pCurStolenHit = &s.m_StolenObjectBatch.mfn_r_Queue(
            *s.m_pCurStolenObject, *pURLAssoc, pRecord->mfn_i64_GetValue(emLFFTBytes), s.m_nCurReferrerKey);
}

template void CVisitSteps::ReferrerVisit(CLogFileAnalyzer&, CKField*, CDayStatData&);
template void CVisitSteps::ReferrerVisit(CVisitLaneWorker&, CKField*, CDayStatData&);

void CLogFileAnalyzer::ClassifyReferrerSite(CReferrerSiteStatData& site, const char* pcszSite, CDayStatData& block) {
    bool bInternal = false;
    if (m_pProject && !m_pProject->m_ProjectInfo.m_vecURL.empty()) {
        for (const std::string& sURL : m_pProject->m_ProjectInfo.m_vecURL) {
            site.mfn_v_CheckIsInternalSite(sURL, pcszSite);
            if (site.m_iSiteType == CReferrerSiteStatData::kInternalSite) {
                bInternal = true;
                block.m_dwReferrerFlags |= 2u;
                break;
            }
        }
    } else {
        bInternal = site.m_iSiteType == CReferrerSiteStatData::kInternalSite;
    }
    if (!bInternal) site.m_iSiteType = mfn_i_GetSearchEngineIndex(pcszSite, site.m_iEngineEntry);
}

int CLogFileAnalyzer::mfn_i_GetSearchEngineIndex(const char* pcszSite, int& iEntry) {
    try {
        int iEngine = -1;
        CLogDataManager::X().mfn_v_ParseSearchEngineStr(pcszSite, iEngine, iEntry);
        return iEngine;
    } catch (const std::exception&) {
        KVSA_DEBUG_NOTICE(std::string("URL: ") + (pcszSite ? pcszSite : ""));
        KVSA_DEBUG_ERROR_MSG("Exception is catched in GetSearchEngineIndex");
        return -1;
    }
}

bool CLogFileAnalyzer::mfn_b_GetSEPhrase(const CReferrerSiteStatData* pSite, const char* pcszPath, char* pszPhrase) {
    pszPhrase[0] = '\0';
    if (!pcszPath || !pSite) return false;
    EnsureHitBuffers();
    const kvector<CSearchEngineData>& engines = CLogDataManager::X().mfn_x_GetWebLogOption().m_vecSearchEngine;
    const int iEngine = pSite->m_iSiteType;
    const int iEntry = pSite->m_iEngineEntry;
    if (iEngine < 0 || static_cast<size_t>(iEngine) >= engines.size() || iEntry < 0 ||
        static_cast<size_t>(iEntry) >= engines[static_cast<size_t>(iEngine)].m_vecSpecial.size()) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    const CSearchEngineSpecialData& entry =
        engines[static_cast<size_t>(iEngine)].m_vecSpecial[static_cast<size_t>(iEntry)];

    // Code page: the entry's default; "=UTF-8" in a query without a
    // code-page parameter means UTF-8; a code-page parameter names it.
    char szCodePage[kMaxCodePageName + 1];
    const std::string& sDefault = entry.m_strDefCodePageID;
    const char* pcszCodePage = sDefault.c_str();
    if (entry.m_strCodePageHeader.empty()) {
        if (sDefault != "utf8" && std::strstr(pcszPath, "=UTF-8")) pcszCodePage = "utf8";
    } else if (const char* p = std::strstr(pcszPath, entry.m_strCodePageHeader.c_str())) {
        p += entry.m_strCodePageHeader.size();
        size_t n = 0;
        while (n < kMaxCodePageName && IsCodePageChar(p[n])) {
            szCodePage[n] = p[n];
            ++n;
        }
        szCodePage[n] = '\0';
        pcszCodePage = szCodePage;
    }

    const char* v = FindPhraseValue(pcszPath, entry.m_vecPhraseHeader);
    if (!v) return false;
    if (std::strncmp(v, "cache:", 6) == 0) {
        // A cached-page query: the phrase follows the first '+'.
        const char* p = v + 6;
        while (*p && *p != '&' && *p != '+') ++p;
        if (*p != '+') return false;
        v = p + 1;
    } else if (*v == '+') {
        ++v;
    }

    // Room for the phrase and its two closing NULs.
    const size_t nMax = kPhraseBufferSize - 2;
    const size_t nDecoded = DecodePhraseValue(v, pszPhrase, nMax);
    if (nDecoded == 0) return false;
    const std::string* pCharset = PhraseCharsetOf(pcszCodePage);
    if (!pCharset) {
        KVSA_DEBUG_ERROR_HERE();
        pszPhrase[0] = '\0';
        return false;
    }
    const int nConverted = CCharsetUtil::mfn_i_ConvertCharsetToUTF8(pszPhrase, nDecoded, pszPhrase,
                                                                    static_cast<unsigned>(nMax + 1), *pCharset);
    if (nConverted <= 0) {
        KVSA_DEBUG_ERROR_HERE();
        pszPhrase[0] = '\0';
        return false;
    }
    char* pszWork = m_bufPhraseWork;
    const size_t nClean = CleanPhrase(pszPhrase, static_cast<size_t>(nConverted), pszWork, nMax);
    std::memcpy(pszPhrase, pszWork, nClean);
    pszPhrase[nClean] = '\0';
    pszPhrase[nClean + 1] = '\0';
    return nClean > 0;
}

// The character set of a phrase's code page, from the two remembered ones
// or looked up (and remembered); null when the code page has no mapping.
const std::string* CLogFileAnalyzer::PhraseCharsetOf(const char* pcszCodePage) {
    for (const CPhraseCodePage& c : m_aPhraseCodePage)
        if (c.m_bSet && c.m_strName == pcszCodePage) return &c.m_strCharset;
    std::string sCharset;
    if (!CCharsetUtil::mfn_b_GetCharsetOfLocalName(pcszCodePage, sCharset)) return nullptr;
    CPhraseCodePage& slot = m_aPhraseCodePage[m_nPhraseCodePageNext];
    m_nPhraseCodePageNext ^= 1u;
    slot.m_bSet = false;
    slot.m_strName = pcszCodePage;
    slot.m_strCharset = std::move(sCharset);
    slot.m_bSet = true;
    return &slot.m_strCharset;
}
