// Per-hit statistics of one record: status and Win32 errors, files with
// directories, extensions, aliases and tracked files, agents,
// advertisements and servers (referrers: AnalyzerReferrerStep.cpp). Each
// step writes into the block and leaves the current-item members set.
//
// Keys that are composed (file key with its query, error key with its
// sub-status, tracked-file key, server address with its port) are built in
// fixed buffers and cut on a whole UTF-8 character when they do not fit.
#include <algorithm>
#include <cstring>

#include "analysis/HitKey.h"
#include "analysis/LogFileAnalyzer.h"
#include "analysis/PageTitlePicker.h"
#include "analysis/VisitLane.h"
#include "analysis/VisitSteps.h"
#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "stats/ExDayStatData.h"
#include "store/LogDataManager.h"

CPageTitlePicker* g_pPageTitlePicker = nullptr;

namespace {

const CWebLogOption& Options() { return CLogDataManager::X().mfn_x_GetWebLogOption(); }

inline const char* Text(const CKField* pRecord, ELogFileFieldType e) { return pRecord->mfn_pcsz_GetText(e); }
inline int64_t Value(const CKField* pRecord, ELogFileFieldType e) { return pRecord->mfn_i64_GetValue(e); }

inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether sNeedle (not empty) occurs in pcszText, ASCII letters compared
// without case: the same as searching the lower-cased text for the
// lower-cased needle, without copying the text.
bool ContainsNoCase(const char* pcszText, const std::string& sNeedle) {
    const char chFirst = LowerAscii(sNeedle[0]);
    const size_t nNeedle = sNeedle.size();
    for (const char* p = pcszText; *p; ++p) {
        if (LowerAscii(*p) != chFirst) continue;
        size_t j = 1;
        while (j < nNeedle && p[j] && LowerAscii(p[j]) == LowerAscii(sNeedle[j])) ++j;
        if (j == nNeedle) return true;
        if (!p[j]) return false;  // the rest of the text is shorter than the needle
    }
    return false;
}

inline bool HasCapital(const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

inline void CountHit(CWebBaseStatData& r, int64_t i64Bytes) {
    ++r.m_i64Hits;
    r.m_i64Bandwidth += i64Bytes;
}

// An error entry, its failing file and that file's referrer, one hit each.
void CountError(CErrorStatData& error, const CKField* pRecord) {
    ++error.m_i64Hits;
    const char* pcszPath = Text(pRecord, emLFFTFileName);
    CFileReferrerStataData& file = error.m_mapFile[pcszPath ? pcszPath : ""];
    ++file.m_i64Hits;
    const char* pcszReferrer = Text(pRecord, emLFFTReferrer);
    ++file.m_mapReferrer[pcszReferrer ? pcszReferrer : ""].m_i64Hits;
}

// Orders an advertisement item against a path and query (byte order, path
// first): <0, 0, >0.
int CompareAdItem(const CAdSortItem& item, const char* pcszPath, const char* pcszQuery) {
    const int i = item.m_strPath.compare(pcszPath);
    return i != 0 ? i : item.m_strQuery.compare(pcszQuery);
}

}  // namespace

void CLogFileAnalyzer::EnsureHitBuffers() {
    auto ensure = [](CBuffer& buf, size_t nSize) {
        if (buf.mfn_i_GetBufferSize() >= static_cast<int>(nSize)) return;
        buf.mfn_v_SetBufferSize(static_cast<int>(nSize));
        char* p = buf;
        p[0] = '\0';
        p[nSize - 1] = '\0';
    };
    ensure(m_bufURL, kURLBufferSize);
    ensure(m_bufHitKey, kURLBufferSize);
    ensure(m_bufPhrase, kPhraseBufferSize);
    ensure(m_bufPhraseWork, kPhraseBufferSize);
}

// ---- status ----

void CLogFileAnalyzer::mfn_v_StatHTTPStatusData(const CKField* pRecord, CDayStatData& block) {
    const char* pcszStatus = Text(pRecord, emLFFTHTTPStatus);
    if (!pcszStatus) return;
    if (pcszStatus[0] == '3' && pcszStatus[1] == '0' && pcszStatus[2] == '4' && pcszStatus[3] == '\0')
        ++block.m_TotalData.m_i64CachedRequests;
    if (pcszStatus[0] != '4' && pcszStatus[0] != '5') return;
    m_bIsError = true;
    ++block.m_TotalData.m_i64HTTPErrors;
    const char* pcszKey = pcszStatus;
    const char* pcszSub = Text(pRecord, emLFFTSubStatus);
    if (pcszSub && *pcszSub) {
        EnsureHitBuffers();
        fn_n_JoinKey(m_bufHitKey, kURLBufferSize, pcszStatus, '.', pcszSub);
        pcszKey = m_bufHitKey;
    }
    CountError(block.m_mapHTTPError[pcszKey], pRecord);
}

void CLogFileAnalyzer::mfn_v_StatWin32StatusData(const CKField* pRecord, CDayStatData& block) {
    const char* pcszStatus = Text(pRecord, emLFFTWin32Status);
    if (!pcszStatus || !*pcszStatus || (pcszStatus[0] == '0' && pcszStatus[1] == '\0')) return;
    CountError(block.m_mapWin32Error[pcszStatus], pRecord);
}

// ---- files ----

bool CLogFileAnalyzer::PrepareFileKey(const CKField* pRecord) {
    m_bFileKeyReady = false;
    const char* pcszPath = Text(pRecord, emLFFTFileName);
    if (!pcszPath || !*pcszPath) return false;
    EnsureHitBuffers();
    const char* pcszQuery = Text(pRecord, emLFFTQueryString);
    const CKFieldPrepared& pre = pRecord->m_Prepared;
    if (pre.m_bDone && pre.m_bFileKey) {
        // Lengths and hash came with the record: only the copy is left.
        char* pszURL = m_bufURL;
        m_bFileKeyHasQuery = pre.m_bFileKeyHasQuery;
        m_nFileKey = pre.m_nFileKey;
        std::memcpy(pszURL, pcszPath, pre.m_nPath);
        if (m_bFileKeyHasQuery) {
            pszURL[pre.m_nPath] = '?';
            std::memcpy(pszURL + pre.m_nPath + 1, pcszQuery, m_nFileKey - pre.m_nPath - 1);
        }
        pszURL[m_nFileKey] = '\0';
        m_dwFileKeyHash = pre.m_dwFileKeyHash;
        m_bFileKeyReady = true;
        return true;
    }
    m_bFileKeyHasQuery = !Options().m_AnalyzeOption.m_bIgnoreParameter && pcszQuery;
    char* pszURL = m_bufURL;
    m_nFileKey = fn_n_JoinKey(pszURL, kURLBufferSize, pcszPath, '?', m_bFileKeyHasQuery ? pcszQuery : nullptr);
    m_dwFileKeyHash = fn_dw_HashFixedStrMapText(pszURL, m_nFileKey);
    m_bFileKeyReady = true;
    return true;
}

void CLogFileAnalyzer::mfn_v_StatFileData(CKField* pRecord, CDayStatData& block) { StatFile<false>(pRecord, block); }

template <bool kLane>
void CLogFileAnalyzer::StatFile(CKField* pRecord, CDayStatData& block) {
    char* pszPath = pRecord->m_aValue[emLFFTFileName].m_pch;
    if (!pszPath || !*pszPath) return;
    if (!m_bFileKeyReady) PrepareFileKey(pRecord);
    m_bFileKeyReady = false;
    const bool bKeyHasQuery = m_bFileKeyHasQuery;
    char* pszURL = m_bufURL;
    const size_t nKey = m_nFileKey;

    CWebFileMap::CAssoc* pAssoc = block.m_mapFile.mfn_p_GetAssocHashed(pszURL, nKey, m_dwFileKeyHash);
    CWebFileStatData& file = pAssoc->value;
    m_pCurFile = &file;
    if (file.m_pAliasOf) {
        // A home-page name met before: count on its directory's entry.
        const size_t nPos = static_cast<size_t>(file.m_iDefaultPagePos);
        if (nPos < nKey) {
            pszPath[nPos] = '\0';
            pszURL[nPos] = '\0';
        }
        m_pCurFile = file.m_pAliasOf;
    } else if (file.m_i64Hits == 0) {
        ClassifyNewFile(pRecord, block, file, !bKeyHasQuery && pszPath[nKey] == '\0');
    }

    CWebFileStatData& cur = *m_pCurFile;
    // With a lane, the lane counts the file's visit side into its shadow.
    if constexpr (kLane) {
        if (!cur.m_pLaneShadow) m_pLane->mfn_r_Shadows().mfn_r_NewForFile(cur);
        m_pCurFileShadow = cur.m_pLaneShadow;
    }
    // An alias's directory key is the record's path, cut in place.
    m_bCurFileKeyHashed = &cur == &file;
    m_pcszCurFileKey = m_bCurFileKeyHashed ? pAssoc->key.c_str() : pszPath;
    const int64_t i64Bytes = Value(pRecord, emLFFTBytes);
    const int64_t i64TimeTaken = Value(pRecord, emLFFTTimeTaken);
    ++cur.m_i64Hits;
    if (cur.m_iFileType == 0) m_iIsPage = 1;
    cur.m_i64Bandwidth += Value(pRecord, emLFFTSCBytes);
    if (cur.m_pFileExt) CountHit(*cur.m_pFileExt, i64Bytes);
    if (cur.m_pDirectory) CountHit(*cur.m_pDirectory, i64Bytes);
    cur.m_i64TimeTaken += i64TimeTaken;
    block.m_TotalData.m_i64TimeTaken += i64TimeTaken;
    if (m_iIsPage) block.m_TotalData.m_i64PageTimeTaken += i64TimeTaken;

    if (!m_bIsError) StatTrackedFile(pRecord, block);
    // The URL buffer still holds the whole file key unless a home-page alias
    // cut it to its directory. With a lane the visitor is the lane's to ask
    // for.
    if constexpr (!kLane) mfn_v_PrefetchVisitEntries(m_pRecordVisitor, block, m_pCurFile == &file);
}

template void CLogFileAnalyzer::StatFile<false>(CKField*, CDayStatData&);
template void CLogFileAnalyzer::StatFile<true>(CKField*, CDayStatData&);

// bKeyIsPath: the file's key is the whole path (no query, not cut), the
// only case in which a home-page name may stand for its directory.
void CLogFileAnalyzer::ClassifyNewFile(CKField* pRecord, CDayStatData& block, CWebFileStatData& file, bool bKeyIsPath) {
    char* pszPath = pRecord->m_aValue[emLFFTFileName].m_pch;
    file.m_iAttackIndex = mfn_i_GetServerAttackIndex(pszPath);
    if (!m_FileItem.mfn_b_ParseFileURL(pszPath)) return;
    file.m_pDirectory = &block.m_mapDirectory[m_FileItem.m_strDirectory.c_str()];
    const char* pcszExt = nullptr;
    file.m_iFileType = Options().mfn_i_GetFileType(m_FileItem.m_pcszFileName, pcszExt);
    if (pcszExt) file.m_pFileExt = &block.m_mapFileExt[pcszExt];

    if (bKeyIsPath && m_pProject && file.m_iFileType == 0) {
        for (const std::string& sHome : m_pProject->m_ProjectInfo.m_vecHomePage) {
            if (std::strcmp(sHome.c_str(), m_FileItem.m_pcszFileName) != 0) continue;
            const size_t nPos = static_cast<size_t>(m_FileItem.m_pcszFileName - pszPath);
            pszPath[nPos] = '\0';
            file.m_iDefaultPagePos = static_cast<int>(nPos);
            CWebFileStatData& alias = block.m_mapFile[pszPath];
            // Written only when it changes: an entry met before may be read
            // by the visitor side's lane at the same time.
            if (alias.m_iFileType != 0) alias.m_iFileType = 0;
            if (&alias == &file) break;
            file.m_pAliasOf = &alias;
            static_cast<char*>(m_bufURL)[nPos] = '\0';
            m_pCurFile = &alias;
            // A directory entry made here is classified like any new entry:
            // same directory as its home page, no extension.
            if (alias.m_i64Hits == 0 && !alias.m_pDirectory) {
                alias.m_iAttackIndex = mfn_i_GetServerAttackIndex(pszPath);
                alias.m_pDirectory = file.m_pDirectory;
            }
            break;
        }
    }
    if (m_pProfile && m_pProfile->m_bGetPageTitle && m_pCurFile->m_iFileType == 0 && !m_bIsError) OfferPageTitle();
}

void CLogFileAnalyzer::OfferPageTitle() {
    if (!g_pPageTitlePicker || !m_pProject) return;
    g_pPageTitlePicker->mfn_v_AddPageURL(m_pProject->mfn_s_GetSiteURL() + static_cast<const char*>(m_bufURL));
}

int CLogFileAnalyzer::mfn_i_GetServerAttackIndex(const char* pcszPath) {
    if (!pcszPath) return -1;
    const kvector<CAgentSpecialData>& defs = Options().m_aAgentData[emALTServerAttack];
    // The path lower-cased once, so that a pattern without capitals is a
    // plain substring search; one that does not fit is searched as it is.
    EnsureHitBuffers();
    char* pszLower = m_bufHitKey;
    const size_t nPath = strnlen(pcszPath, kURLBufferSize);
    const bool bLowered = nPath < kURLBufferSize;
    if (bLowered) {
        for (size_t i = 0; i < nPath; ++i) pszLower[i] = LowerAscii(pcszPath[i]);
        pszLower[nPath] = '\0';
    }
    for (size_t i = 0; i < defs.size(); ++i) {
        for (const std::string& s : defs[i].m_vecIncStr) {
            // An empty pattern would mark every request as an attack.
            if (s.empty()) continue;
            const bool bFound =
                bLowered && !HasCapital(s) ? std::strstr(pszLower, s.c_str()) != nullptr : ContainsNoCase(pcszPath, s);
            if (bFound) return static_cast<int>(i);
        }
    }
    return -1;
}

// The profile's tracked files, tried in order; the first that matches and
// has (or may make) an entry counts. The block holds at most
// "trackfilelimit" tracked entries: a request for a new one past the limit
// makes none and is no tracked request.
void CLogFileAnalyzer::StatTrackedFile(CKField* pRecord, CDayStatData& block) {
    if (!m_pProfile || m_pProfile->m_vecTrackedFile.empty()) return;
    const CAnalyzeOption& ao = Options().m_AnalyzeOption;
    const bool bCase = !ao.m_bConvertFileNameToLowCase;
    const char* pcszURL = m_bufURL;
    const char* pcszQuery = Text(pRecord, emLFFTQueryString);
    CTrackedFileMap& map = block.m_mapTrackedFile;
    for (const CTrackedFileItem& t : m_pProfile->m_vecTrackedFile) {
        if (!t.m_FileName.mfn_b_IsSimilarFileName(pcszURL, bCase, false)) continue;
        const bool bParam = !t.m_Param.mfn_s_GetSearchString().empty();
        if (bParam && !t.m_Param.mfn_b_IsSimilarFileName(pcszQuery ? pcszQuery : "", pcszQuery ? bCase : true, false))
            continue;
        const char* pcszKey = pcszURL;
        if (bParam && ao.m_bIgnoreParameter) {
            fn_n_JoinKey(m_bufHitKey, kURLBufferSize, pcszURL, '?', pcszQuery ? pcszQuery : "");
            pcszKey = m_bufHitKey;
        }
        CTrackedFileMap::CAssoc* pAssoc = map.mfn_p_Lookup(pcszKey);
        if (!pAssoc) {
            if (static_cast<int64_t>(map.GetCount()) >= ao.m_iTrackFileLimit) continue;
            pAssoc = map.GetAssoc(pcszKey);
        }
        CTrackedFilesStatData& tracked = pAssoc->value;
        const bool bFirstHit = tracked.m_i64Hits == 0;
        const int64_t i64Bytes = Value(pRecord, emLFFTBytes);
        CountHit(tracked, i64Bytes);
        m_pCurTrackedFile = &tracked;
        const char* pcszReferrer = Text(pRecord, emLFFTReferrer);
        if (pcszReferrer && *pcszReferrer) {
            CWebBaseStatData& ref = tracked.m_mapFileReferrer[pcszReferrer];
            CountHit(ref, i64Bytes);
            m_pCurTrackedFileReferrer = &ref;
        }
        if (bFirstHit && m_pProfile->m_bGetPageTitle && m_iIsPage) OfferPageTitle();
        return;
    }
}

// ---- agents ----

void CLogFileAnalyzer::mfn_v_StatAgentData(CKField* pRecord, CDayStatData& block) { StatAgent<false>(pRecord, block); }

template <bool kLane>
void CLogFileAnalyzer::StatAgent(CKField* pRecord, CDayStatData& block) {
    const char* pcszAgent = Text(pRecord, emLFFTUserAgent);
    if (!pcszAgent) return;
    // A visitor's records nearly always carry the agent of its last one: the
    // visitor's link, or with a lane its slot's.
    CBaseStatMap::CAssoc** ppLast = nullptr;
    if constexpr (kLane)
        ppLast = m_pLaneSlot ? &m_pLaneSlot->m_pAgent : nullptr;
    else
        ppLast = m_pRecordVisitor ? &m_pRecordVisitor->m_pLastAgent : nullptr;
    CBaseStatMap::CAssoc* pAssoc = ppLast ? *ppLast : nullptr;
    const CKFieldPrepared& pre = pRecord->m_Prepared;
    if (!pAssoc || !fn_b_IsKeyText(pAssoc->key, pcszAgent, pre.m_bDone ? pre.m_nAgent : CKFieldPrepared::kUnknownLength)) {
        pAssoc = block.m_mapAgent.GetAssoc(pcszAgent);
        if (ppLast) *ppLast = pAssoc;
    }
    CWebBaseStatData& agent = pAssoc->value;
    m_pCurAgent = &agent;
    if (agent.m_i64Hits == 0 && agent.m_dwFlags == 0) agent.m_dwFlags = mfn_dw_GetAgentFlags(pcszAgent);
    ++agent.m_i64Hits;
    agent.m_i64Bandwidth += Value(pRecord, emLFFTBytes);
    agent.m_i64PageViews += m_iIsPage;
}

template void CLogFileAnalyzer::StatAgent<false>(CKField*, CDayStatData&);
template void CLogFileAnalyzer::StatAgent<true>(CKField*, CDayStatData&);

unsigned int CLogFileAnalyzer::mfn_dw_GetAgentFlags(const char* pcszAgent) {
    constexpr size_t kMax = CExDayStatData::kMaxAgentScanLength;
    if (!pcszAgent) pcszAgent = "";
    const size_t nLen = strnlen(pcszAgent, kMax + 1);
    const std::string_view svKey(pcszAgent, std::min(nLen, kMax));
    unsigned int dwFlags = 0;
    if (m_AgentCache.mfn_b_Lookup(svKey, dwFlags)) return dwFlags;

    CLogDataManager& dm = CLogDataManager::X();
    if (!dm.mfn_x_GetAgentSearchTree().mfn_b_IsBuildTree()) dm.mfn_v_BuildAgentSearchTree();
    // The trie is tried at every position of the text, so the walk is
    // quadratic in its length: hostile agents are named by their prefix.
    char szCapped[kMax + 1];
    const char* pcszScan = pcszAgent;
    if (nLen > kMax) {
        std::memcpy(szCapped, pcszAgent, kMax);
        szCapped[kMax] = '\0';
        pcszScan = szCapped;
    }
    dm.mfn_v_ParseAgentStr(pcszScan, m_AgentNames);
    if (m_AgentNames.mfn_b_Has(emAKSpider)) {
        const auto it = m_mapSpiderName2Idx.find(std::string(m_AgentNames.mfn_sv_Get(emAKSpider)));
        dwFlags = fn_dw_SpiderAgentFlags(it == m_mapSpiderName2Idx.end() ? -1 : it->second);
    } else {
        dwFlags = kAgentFlagNoSpider;
    }
    m_AgentCache.mfn_v_Add(svKey, dwFlags);
    return dwFlags;
}

// ---- advertisements ----

void fn_v_FindAdIndexIn(const kvector<CAnalyzerAdItem>& aItems, const CKField* pRecord, int& iIdx, bool& bView) {
    iIdx = -1;
    const char* pcszPath = Text(pRecord, emLFFTFileName);
    if (aItems.empty() || !pcszPath) return;
    const char* pcszQuery = Text(pRecord, emLFFTQueryString);
    if (!pcszQuery) pcszQuery = "";
    const auto it = std::lower_bound(aItems.begin(), aItems.end(), 0, [&](const CAnalyzerAdItem& item, int) {
        return CompareAdItem(item, pcszPath, pcszQuery) < 0;
    });
    if (it == aItems.end() || CompareAdItem(*it, pcszPath, pcszQuery) != 0) return;
    iIdx = it->m_iIndex;
    bView = it->m_bView;
}

void CLogFileAnalyzer::mfn_v_FindAdIndex(const CKField* pRecord, int& iIdx, bool& bView) {
    fn_v_FindAdIndexIn(m_vecAdSortItem, pRecord, iIdx, bView);
}

template <class TState>
void CVisitSteps::Advert(TState& s, CKField*, CDayStatData& block) {
    if (s.m_iAdIdx < 0 || static_cast<size_t>(s.m_iAdIdx) >= block.m_vecAdvertising.size()) return;
    CAdvertisingStatData& ad = block.m_vecAdvertising[static_cast<size_t>(s.m_iAdIdx)];
    ++(s.m_bIsView ? ad.m_View : ad.m_Click).m_i64Hits;
}

void CLogFileAnalyzer::mfn_v_StatAdvertData(CKField* pRecord, CDayStatData& block) {
    CVisitSteps::Advert(*this, pRecord, block);
}

// ---- servers ----

template <class TState>
void CVisitSteps::Server(TState& s, CKField* pRecord, CDayStatData& block) {
    const int64_t i64Bytes = Value(pRecord, emLFFTBytes);
    // Nearly every record names the same server, site and host as the one
    // before: each table's last entry is tried first. Inline at each table:
    // most records name one of them at least, and a call there cost about a
    // tenth of the step's instructions.
    auto count = [&](CBaseStatMap& map, const char* pcszKey, CBaseStatMap::CNote& note) __attribute__((always_inline)) {
        if (!pcszKey) return;
        CWebBaseStatData& r = map.mfn_p_GetAssocNoted(pcszKey, note)->value;
        ++r.m_i64Hits;
        if (s.m_bIsNewVisit) ++r.m_i64Visits;
        r.m_i64Bandwidth += i64Bytes;
        r.m_i64PageViews += s.m_iIsPage;
    };
    count(block.m_mapServerName, Text(pRecord, emLFFTLoadBalanceServerName), s.m_aServerNote[0]);
    count(block.m_mapSiteName, Text(pRecord, emLFFTSiteName), s.m_aServerNote[1]);
    if (const char* pcszIP = Text(pRecord, emLFFTServerIP)) {
        const char* pcszPort = Text(pRecord, emLFFTServerPort);
        if (pcszPort) {
            char* pszKey = s.ServerKeyBuffer();
            fn_n_JoinKey(pszKey, CLogFileAnalyzer::kURLBufferSize, pcszIP, ':', pcszPort);
            count(block.m_mapIPPort, pszKey, s.m_aServerNote[2]);
        } else {
            count(block.m_mapIPPort, pcszIP, s.m_aServerNote[2]);
        }
    }
    count(block.m_mapHostName, Text(pRecord, emLFFTCSHostName), s.m_aServerNote[3]);
    count(block.m_mapComputerName, Text(pRecord, emLFFTServerName), s.m_aServerNote[4]);
}

template void CVisitSteps::Advert(CLogFileAnalyzer&, CKField*, CDayStatData&);
template void CVisitSteps::Advert(CVisitLaneWorker&, CKField*, CDayStatData&);
template void CVisitSteps::Server(CLogFileAnalyzer&, CKField*, CDayStatData&);
template void CVisitSteps::Server(CVisitLaneWorker&, CKField*, CDayStatData&);

void CLogFileAnalyzer::mfn_v_StatServerData(CKField* pRecord, CDayStatData& block) {
    CVisitSteps::Server(*this, pRecord, block);
}
