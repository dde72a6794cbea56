// Hit and visit filter evaluation: the tree walks and the conditions.
//
// A hit condition is tested on the record about to be counted and on the
// block it would be counted into; the kinds that need a classification
// (country, domain, spider, stolen object, file type) find or make the
// record's entries in that block and cache the result there, so the
// statistics steps and later records reuse it. A visit condition is tested
// on a visitor's buffer when its visit is over.
#include <cstring>

#include "analysis/FilterNode.h"
#include "analysis/GeneralBrowserName.h"
#include "analysis/HitKey.h"
#include "analysis/LogFileAnalyzer.h"
#include "app/EventLogManager.h"
#include "classify/IPAddr.h"
#include "classify/IPInfo.h"
#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "store/LogDataManager.h"

namespace {

constexpr const char* kUnit = "LogFileAnalyzer";
// Extensions longer than this belong to no file type.
constexpr size_t kMaxExtension = 255;

const CWebLogOption& Options() { return CLogDataManager::X().mfn_x_GetWebLogOption(); }

// Whether a pattern of the condition matches the text; an absent text is
// tested as the empty text, case-sensitive and whole.
bool AnyPattern(const CFilterItem& item, const char* pcszText, bool bCase, bool bContains) {
    if (!pcszText) {
        pcszText = "";
        bCase = true;
        bContains = false;
    }
    // The patterns are alternatives, so the first match decides. An empty list gives false, and a
    // condition with m_bNot then holds for every text.
    for (const CFileNameSearchString& p : item.m_aSearchStrings)
        if (p.mfn_b_IsSimilarFileName(pcszText, bCase, bContains)) return true;
    return false;
}

bool AnyPattern(const CFilterItem& item, const CKField* pRecord, ELogFileFieldType e, bool bCase, bool bContains) {
    return AnyPattern(item, pRecord->mfn_pcsz_GetText(e), bCase, bContains);
}

// File-type group of a requested file by its lower-cased extension, as
// CWebLogOption::mfn_i_GetFileType gives it for the lower-cased name.
int FileTypeOfLowerCased(const char* pcszFile) {
    // The name is tried as it stands first. The copy further down is made only when an extension
    // was found and has a capital in it, so a name already in lower case costs one lookup.
    const CWebLogOption& opt = Options();
    const char* pcszExt = nullptr;
    const int t = opt.mfn_i_GetFileType(pcszFile, pcszExt);
    if (!pcszExt) return t;
    const char* p = pcszExt;
    while (*p && !(*p >= 'A' && *p <= 'Z')) ++p;
    if (!*p) return t;  // already lower case
    const size_t nExt = std::strlen(pcszExt);
    // Must stay ahead of the copy: szExt has room for the dot, 255 characters and the closing
    // zero, 257 bytes in all.
    if (nExt > kMaxExtension) return CBaseWebFileStatData::kFileTypeUnknown;
    char szExt[kMaxExtension + 2];
    szExt[0] = '.';
    // Runs to nExt inclusive so that the closing zero is copied too. An extension "JPG" becomes
    // ".jpg", and that short name alone is looked up again instead of the whole path.
    for (size_t i = 0; i <= nExt; ++i) {
        const char c = pcszExt[i];
        szExt[1 + i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return opt.mfn_i_GetFileType(szExt, pcszExt);
}

// Whether file type t is flagged in a file-type list (entry 0 the unknown
// type, entry t + 1 the type t).
bool IsTypeFlagged(const kvector<uint32_t>& flags, int t) {
    // The test for t >= -1 comes first because a lower value would turn into a huge index in the
    // cast. Type 2 reads entry 3, so the list needs at least four entries; a shorter list counts
    // as not flagged.
    return t >= -1 && static_cast<size_t>(t + 1) < flags.size() && flags[static_cast<size_t>(t + 1)] != 0;
}

// The one visitor of a buffer with an open path node, or null.
const CClientHostStatData* SingleVisitorOnPath(const CDayStatData& visitor) {
    if (visitor.m_mapClientHost.GetCount() != 1) return nullptr;
    const CClientHostStatData& v = visitor.m_mapClientHost.mfn_p_GetFirstAssoc()->value;
    return v.m_pPathNode ? &v : nullptr;
}

}  // namespace

// On false sOut keeps its old content, so the result must be tested before the name is used. The
// name is copied out because names ends with the call.
bool fn_b_GetGeneralBrowserNameFromAgentStr(const char* pcszAgent, std::string& sOut) {
    if (!pcszAgent) return false;
    CAgentNames names;
    if (!fn_b_NameMozillaBrowserByVersion(pcszAgent, names)) return false;
    sOut.assign(names.mfn_sv_Get(emAKBrowser));
    return true;
}

// ---- trees ----

bool CLogFileAnalyzer::mfn_b_IsAccordHitFilterNode(CDayStatData& block, CKField* pRecord, int iAdIdx,
                                                   CFilterNode* pNode) {
    // A missing node accepts the hit, so an incomplete tree lets records through instead of
    // dropping them.
    if (!pNode) {
        KVSA_DEBUG_ERROR_HERE();
        return true;
    }
    // Comparing with m_bNot negates the result when the flag is set: a condition that matches with
    // m_bNot true gives true != true, which is false.
    const bool bHolds =
        mfn_b_IsAccordHitsFilter(pNode->m_FilterItem, pRecord, iAdIdx, block) != pNode->m_FilterItem.m_bNot;
    // A node stands for (condition and And-subtree) or Or-subtree. With A, its And node B and its
    // Or node C, a record that meets A and C but not B still passes through C. Branches that are
    // not needed are not walked, so their conditions make no entries in the block.
    if (bHolds && (!pNode->m_pAndNode || mfn_b_IsAccordHitFilterNode(block, pRecord, iAdIdx, pNode->m_pAndNode)))
        return true;
    return pNode->m_pOrNode && mfn_b_IsAccordHitFilterNode(block, pRecord, iAdIdx, pNode->m_pOrNode);
}

// Same walk as for hits, on a visitor's buffer. JudgeVisitorBuffer merges the buffer into the live
// day only when this returns true, and flushes the lane's work before it asks.
bool CLogFileAnalyzer::mfn_b_IsAccordVisitsFilterNode(CDayStatData& visitor, CFilterNode* pNode) {
    if (!pNode) {
        KVSA_DEBUG_ERROR_HERE();
        return true;
    }
    const bool bHolds = mfn_b_IsAccordVisitsFilter(pNode->m_FilterItem, visitor) != pNode->m_FilterItem.m_bNot;
    if (bHolds && (!pNode->m_pAndNode || mfn_b_IsAccordVisitsFilterNode(visitor, pNode->m_pAndNode))) return true;
    return pNode->m_pOrNode && mfn_b_IsAccordVisitsFilterNode(visitor, pNode->m_pOrNode);
}

// The inverse of the tree walk: true means the record is to be left out. Without a profile or a
// hit filter nothing is excluded. The block is not const because testing a condition can add
// entries to it.
bool CLogFileAnalyzer::mfn_b_IsHitsExclude(CDayStatData& block, CKField* pRecord, int iAdIdx) {
    if (!m_pProfile || !m_pProfile->m_pHitsFilter) return false;
    return !mfn_b_IsAccordHitFilterNode(block, pRecord, iAdIdx, m_pProfile->m_pHitsFilter);
}

bool CLogFileAnalyzer::mfn_b_IsVisitsExclude(CDayStatData& visitor) {
    if (!m_pProfile || !m_pProfile->m_pVisitorFilter) return false;
    return !mfn_b_IsAccordVisitsFilterNode(visitor, m_pProfile->m_pVisitorFilter);
}

// ---- hit conditions ----

bool CLogFileAnalyzer::mfn_b_IsAccordHitsFilter(CFilterItem& item, CKField* pRecord, int iAdIdx, CDayStatData& block) {
    // For the text kinds the last two arguments are case-sensitive and match-anywhere. A status or
    // method must match whole, while a query string or referrer matches on a part of it in either
    // case.
    switch (item.m_eType) {
        case emFTRequestedFile: return AnyPattern(item, pRecord, emLFFTFileName, true, false);
        case emFTReturnCode: return AnyPattern(item, pRecord, emLFFTHTTPStatus, true, false);
        case emFTURLParameter: return AnyPattern(item, pRecord, emLFFTQueryString, false, true);
        case emFTReferrer: return AnyPattern(item, pRecord, emLFFTReferrer, false, true);
        case emFTHTTPMethod: return AnyPattern(item, pRecord, emLFFTMethod, true, false);
        case emFTAuthUser: return AnyPattern(item, pRecord, emLFFTRemoteUserName, true, false);
        case emFTVirtualDomain: return AnyPattern(item, pRecord, emLFFTCSHostName, true, true);
        case emFTOS: return AnyPattern(item, pRecord, emLFFTUserAgent, true, true);
        case emFTAgent: return AnyPattern(item, pRecord, emLFFTUserAgent, false, true);
        case emFTCookie: return AnyPattern(item, pRecord, emLFFTCookie, false, true);
        // Bit 0 belongs to day value 1, hence the subtraction: a record whose GetDayOfWeek is 3
        // tests bit 2, which is set in m_iFlags 4.
        case emFTDayOfWeek: return ((item.m_iFlags >> (m_tmRecord.GetDayOfWeek() - 1)) & 1) != 0;
        // Bit h belongs to hour h without an offset: a record from 13:20 tests bit 13, value 8192.
        case emFTTime: return ((item.m_iFlags >> m_tmRecord.GetHour()) & 1) != 0;
        case emFTAdvertising:
            // Here m_aIdx lists the accepted advertisement indexes. fn_v_FindAdIndexIn gives -1
            // for a record without one; the sign is tested before the cast, which would make
            // 4294967295 of it.
            for (uint32_t dwIdx : item.m_aIdx)
                if (iAdIdx >= 0 && dwIdx == static_cast<uint32_t>(iAdIdx)) return true;
            return false;
        case emFTClientIP: {
            CIPAddr addr;
            const char* pcszHost = pRecord->mfn_pcsz_GetText(emLFFTRemoteHost);
            // A remote host that does not parse as an address is in no range, so the condition
            // fails, and a negated one holds.
            if (!pcszHost || !fn_b_Ascii2Addr(pcszHost, addr)) return false;
            const CIPRange& r = item.m_IPRange;
            return addr.mfn_i_GetFamily() == r.m_Start.mfn_i_GetFamily() && !(addr < r.m_Start) && !(addr > r.m_End);
        }
        case emFTClientCountry: {
            // Unlike the advertisement case, m_aIdx is a table of flags here, with the country
            // number as the position. A negative number or one past the end is not accepted.
            const int iCountry = CLogDataManager::X().mfn_x_GetIPInfo().mfn_e_GetCountryID(HostRange(pRecord, block));
            return iCountry >= 0 && static_cast<size_t>(iCountry) < item.m_aIdx.size() &&
                   item.m_aIdx[static_cast<size_t>(iCountry)] != 0;
        }
        case emFTClientDomain: {
            // No patterns means no restriction, whereas AnyPattern would give false for an empty
            // list. Returning here also leaves the block without a new host entry.
            if (item.m_aSearchStrings.empty()) return true;
            const char* pcszDomain =
                CLogDataManager::X().mfn_x_GetIPInfo().mfn_psz_GetDomainName(HostRange(pRecord, block));
            return pcszDomain ? AnyPattern(item, pcszDomain, false, true) : AnyPattern(item, "", true, false);
        }
        case emFTBrowser: {
            if (item.m_aSearchStrings.empty() && item.m_NameSet.empty()) return false;
            const char* pcszAgent = pRecord->mfn_pcsz_GetText(emLFFTUserAgent);
            // The patterns are tried on the raw agent text first; the browser name is worked out
            // only when they fail and the condition has a name set.
            if (AnyPattern(item, pcszAgent, true, true)) return true;
            // m_strBrowserName is a reused buffer that keeps an earlier record's name when naming
            // fails. The order of the tests keeps that old name from being looked up.
            return !item.m_NameSet.empty() && fn_b_GetGeneralBrowserNameFromAgentStr(pcszAgent, m_strBrowserName) &&
                   item.m_NameSet.count(m_strBrowserName) != 0;
        }
        case emFTSpider: return IsSpiderHit(item, pRecord, block);
        case emFTStolenObject: return IsStolenObjectHit(item, pRecord, block);
        case emFTFileType: return IsFileTypeHit(item, pRecord, block);
        // A kind that cannot be judged on a single hit holds, so it does not block the rest of its
        // And chain. With m_bNot set it fails instead.
        default: return true;  // visit kinds and unknown kinds
    }
}

// Finds or makes the host's entry in the block and keeps the range pointer there, so later
// conditions and records of that host skip the lookup. A lookup that gave null is repeated next
// time. The entry is made before the record is counted and is not taken out if the filter then
// rejects the record.
const CIPRangeData* CLogFileAnalyzer::HostRange(CKField* pRecord, CDayStatData& block) {
    const char* pcszHost = pRecord->mfn_pcsz_GetText(emLFFTRemoteHost);
    if (!pcszHost) pcszHost = "";
    CClientHostStatData& host = block.m_mapClientHost[pcszHost];
    if (!host.m_pIPRange) host.m_pIPRange = CLogDataManager::X().mfn_x_GetIPInfo().mfn_p_GetIPRangeData(pcszHost);
    return host.m_pIPRange;
}

bool CLogFileAnalyzer::IsSpiderHit(const CFilterItem& item, CKField* pRecord, CDayStatData& block) {
    const char* pcszAgent = pRecord->mfn_pcsz_GetText(emLFFTUserAgent);
    if (!pcszAgent) return false;
    CWebBaseStatData& agent = block.m_mapAgent[pcszAgent];
    // No hits and no flags marks an agent not yet classified. StatAgent makes the same test, so
    // whichever of the two meets the agent first does the work.
    if (agent.m_i64Hits == 0 && agent.m_dwFlags == 0) agent.m_dwFlags = mfn_dw_GetAgentFlags(pcszAgent);
    if (item.mfn_b_IsAllSpiders()) return (agent.m_dwFlags & kAgentFlagSpider) != 0;
    // An agent marked as no spider fails before its text is searched, even when a pattern would
    // match it.
    if (item.m_aSearchStrings.empty() || (agent.m_dwFlags & kAgentFlagNoSpider)) return false;
    return AnyPattern(item, pcszAgent, true, true);
}

// A file of a flagged type that is no page, requested with a referrer from
// another site (hot-linking). Without the site's addresses no hit is one, as
// the analysis counts none.
bool CLogFileAnalyzer::IsStolenObjectHit(const CFilterItem& item, CKField* pRecord, CDayStatData& block) {
    if (!m_bCountStolenObjects) return false;
    const CWebLogOption& opt = Options();
    // Entry t + 1 belongs to type t, so the list must have one entry more than there are file
    // types. With another length its positions would not fit the current types.
    if (item.m_aDwArray.size() != opt.m_vecFileType.size() + 1) return false;
    const char* pcszFile = pRecord->mfn_pcsz_GetText(emLFFTFileName);
    const char* pcszReferrer = pRecord->mfn_pcsz_GetText(emLFFTReferrer);
    if (!pcszFile || !pcszReferrer || !*pcszReferrer) return false;
    EnsureHitBuffers();

    CReferrerURLStatData& url = block.m_mapReferrerURL[pcszReferrer];
    int iSiteType = CReferrerSiteStatData::kNotClassified;
    // A URL entry already linked to its site gives the type without any parsing. This method does
    // not set the link; until it is set, the referrer is split again for each record, but the type
    // is kept on the site entry.
    if (url.m_pSite) {
        iSiteType = url.m_pSite->m_iSiteType;
    } else {
        // The record's referrer is counted later as it is: split a copy.
        char* pszCopy = m_bufHitKey;
        fn_n_JoinKey(pszCopy, kURLBufferSize, pcszReferrer, '\0', nullptr);
        for (char* p = pszCopy; *p; ++p)
            if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
        CRefererItemData parts;
        fn_b_ParseRefererURL(pszCopy, parts);
        CReferrerSiteStatData& site = block.m_mapReferrerSite[parts.m_pszSite];
        if (site.m_iSiteType == CReferrerSiteStatData::kNotClassified && m_pProject) {
            for (const std::string& sURL : m_pProject->m_ProjectInfo.m_vecURL) {
                site.mfn_v_CheckIsInternalSite(sURL, parts.m_pszSite);
                if (site.m_iSiteType == CReferrerSiteStatData::kInternalSite) break;
            }
        }
        // Only the number is carried on: the file key built below overwrites m_bufHitKey, in which
        // the referrer was split.
        iSiteType = site.m_iSiteType;
    }
    // A site still not classified fails here just like an internal one.
    if (iSiteType != CReferrerSiteStatData::kOtherSite) return false;

    const char* pcszQuery = pRecord->mfn_pcsz_GetText(emLFFTQueryString);
    const bool bQuery = pcszQuery && !opt.m_AnalyzeOption.m_bIgnoreParameter;
    // The same key that PrepareFileKey builds, path with query unless parameters are ignored, so
    // the type is stored on the entry StatFile will count.
    fn_n_JoinKey(m_bufHitKey, kURLBufferSize, pcszFile, '?', bQuery ? pcszQuery : nullptr);
    CWebFileStatData& file = block.m_mapFile[static_cast<const char*>(m_bufHitKey)];
    if (file.m_iFileType == CBaseWebFileStatData::kFileTypeUnclassified)
        file.m_iFileType = FileTypeOfLowerCased(pcszFile);
    // Type 0 is a page, as StatFile treats it, and is refused even if its entry in the list is
    // set.
    return file.m_iFileType != 0 && IsTypeFlagged(item.m_aDwArray, file.m_iFileType);
}

bool CLogFileAnalyzer::IsFileTypeHit(const CFilterItem& item, CKField* pRecord, CDayStatData& block) {
    const char* pcszFile = pRecord->mfn_pcsz_GetText(emLFFTFileName);
    if (!pcszFile || !*pcszFile) return false;
    CWebFileStatData& file = block.m_mapFile[pcszFile];
    // Kept as a signed int because file types can be negative; compared as unsigned, -1 would look
    // like a very large type.
    const int nTypes = static_cast<int>(Options().m_vecFileType.size());
    // A stored type outside the current range, above or below, is worked out again, which covers
    // entries just made.
    if (file.m_iFileType < CBaseWebFileStatData::kFileTypeUnknown || file.m_iFileType >= nTypes)
        file.m_iFileType = FileTypeOfLowerCased(pcszFile);
    if (file.m_iFileType < CBaseWebFileStatData::kFileTypeUnknown) return false;
    return IsTypeFlagged(item.m_aDwArray, file.m_iFileType);
}

// ---- visit conditions ----

bool CLogFileAnalyzer::mfn_b_IsAccordVisitsFilter(CFilterItem& item, CDayStatData& visitor) {
    switch (item.m_eType) {
        case emFTEntryPage: {
            // The children of the tree's root are the pages a path starts with. With none or
            // several of them there is no single entry page, and the condition fails.
            if (visitor.m_PathTree.m_ChildMap.GetCount() != 1) return false;
            return AnyPattern(item, visitor.m_PathTree.m_ChildMap.mfn_p_GetFirstAssoc()->key.c_str(), true, false);
        }
        case emFTExitPage: {
            const CClientHostStatData* v = SingleVisitorOnPath(visitor);
            return v && AnyPattern(item, v->m_pPathNode->m_PageName.c_str(), true, false);
        }
        case emFTAccessedFile: {
            for (const auto& a : visitor.m_mapFile) {
                if (AnyPattern(item, a.key.c_str(), true, false)) return true;
                // For "/a/b/index.html" as a home page the last slash is at position 4, so n is 5
                // and "/a/b/" is tested as well. Entries that are no alias are tested by their own
                // key alone.
                if (!a.value.m_pAliasOf) continue;
                // A home page stands for its directory too ("/a/b/").
                const char* pcszKey = a.key.c_str();
                const char* pSlash = std::strrchr(pcszKey, '/');
                if (!pSlash) continue;
                EnsureHitBuffers();
                char* pszDir = m_bufHitKey;
                const size_t n = static_cast<size_t>(pSlash - pcszKey) + 1;
                // The closing zero goes to position n, so n must stay below the buffer size. A
                // longer directory is passed over and the next file is tried.
                if (n >= kURLBufferSize) continue;
                std::memcpy(pszDir, pcszKey, n);
                pszDir[n] = '\0';
                if (AnyPattern(item, pszDir, true, false)) return true;
            }
            return false;
        }
        case emFTVisitReferrer:
            for (const auto& a : visitor.m_mapReferrerURL)
                if (AnyPattern(item, a.key.c_str(), true, false)) return true;
            return false;
        case emFTAccessedFileType:
            for (const auto& a : visitor.m_mapFile) {
                const int t = a.value.m_iFileType;
                // A type with no place in the list is reported and skipped; the visit's other
                // files can still meet the condition.
                if (t < -1 || static_cast<size_t>(t + 1) >= item.m_aDwArray.size()) {
                    KVSA_DEBUG_ERROR_HERE();
                    continue;
                }
                if (item.m_aDwArray[static_cast<size_t>(t + 1)] != 0) return true;
            }
            return false;
        case emFTVisitDepth: {
            if (item.m_aDwArray.empty()) {
                KVSA_DEBUG_ERROR_HERE();
                return false;
            }
            const CClientHostStatData* v = SingleVisitorOnPath(visitor);
            // Without exactly one visitor on a path there is no depth, so even the "less than"
            // comparison fails.
            if (!v) return false;
            const int d = v->m_pPathNode->m_iDepth;
            const int n = static_cast<int>(item.m_aDwArray[0]);
            // m_iFlags selects the comparison. With 3 as the wanted depth and flag 1, a visit of
            // depth 4 holds and one of depth 3 does not.
            switch (item.m_iFlags) {
                case 0: return d == n;
                case 1: return d > n;
                case -1: return d < n;
                default: KVSA_DEBUG_ERROR_HERE(); return false;
            }
        }
        case emFTVisitSearchPhrase:
            // Referrer entries without a linked search phrase are passed over, so a visit that
            // brought no phrase fails even against a pattern that matches the empty text.
            for (const auto& a : visitor.m_mapReferrerURL)
                if (a.value.m_pSearchPhrase && AnyPattern(item, a.value.m_pSearchPhrase->key.c_str(), true, false))
                    return true;
            return false;
        default: return true;  // hit kinds and unknown kinds
    }
}
