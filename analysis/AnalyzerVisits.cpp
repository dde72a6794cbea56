// Visitors, visits and users: the new-visit decision, the closing of the
// previous visit, the page path and entry page, the once-per-visit counts of
// the visited-item set, server attacks, tracked queries and users.
#include <cstring>

#include "analysis/LaneShadows.h"
#include "analysis/LogFileAnalyzer.h"
#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "store/LogDataManager.h"

namespace {
int64_t Bytes(const CKField* p) { return p->mfn_i64_GetValue(emLFFTBytes); }

const char* TextOr(const CKField* p, ELogFileFieldType e, const char* pcszDefault) {
    const char* s = p->mfn_pcsz_GetText(e);
    return s ? s : pcszDefault;
}

// Attack entries of one visitor within this many whole minutes merge.
constexpr int64_t kAttackMergeMinutes = 31;

// Whether a record at tmRecord opens a new visit of a visitor last seen at
// tmLast (never seen: zero time): the idle gap, either way, reaches the
// session length.
bool OpensVisit(const CKTime& tmLast, const CKTime& tmRecord, int64_t nSessionMinutes) {
    const int64_t nIdle = tmLast.GetTime() == 0 ? nSessionMinutes : (tmRecord - tmLast).GetTotalMinutes();
    return nIdle >= nSessionMinutes || nIdle < -nSessionMinutes;
}
}  // namespace

CWebBaseStatData* CLogFileAnalyzer::CurFileDir() const {
    if (!m_pShadows) return m_pCurFile->m_pDirectory;
    return m_pCurFileShadow ? m_pCurFileShadow->m_pDirectory : nullptr;
}

int CLogFileAnalyzer::CurAttackIndex() const {
    if (!m_pShadows) return m_pCurFile->m_iAttackIndex;
    return m_pCurFileShadow ? m_pCurFileShadow->m_iAttackIndex : -1;
}

inline CWebDailyStatData& CLogFileAnalyzer::VisitTotals(CDayStatData& block) {
    return m_pShadows ? m_pShadows->mfn_r_Totals() : block.m_TotalData;
}

void CLogFileAnalyzer::mfn_v_PrefetchVisitEntries(const CClientHostStatData* pVisitor, const CDayStatData& block,
                                                   bool bURLIsFileKey) {
    m_pPathKeyFile = nullptr;
    const CWebFileStatData* pFile = m_pCurFile;
    if (!pVisitor || !pFile || !m_pszVisitorID) return;
    pVisitor->m_mapVisitedItem.mfn_v_Prefetch(pFile);
    if (pFile->m_pDirectory) pVisitor->m_mapVisitedItem.mfn_v_Prefetch(pFile->m_pDirectory);
    if (pFile->m_iFileType != 0 || !m_bufURL.pch()) return;
    if (bURLIsFileKey) {
        m_nPathKey = m_nFileKey;
        m_dwPathKeyHash = m_dwFileKeyHash;
    } else {
        m_dwPathKeyHash = fn_dw_HashFixedStrMapKey(m_bufURL, m_nPathKey);
    }
    m_pPathKeyFile = pFile;
    PrefetchVisitSlots(*pVisitor, block);
}

void CLogFileAnalyzer::PrefetchVisitSlots(const CClientHostStatData& v, const CDayStatData& block) {
    const CWebFileStatData* pFile = m_pPathKeyFile;
    if (!pFile) return;
    // A visit that goes on extends the visitor's path node (whose child map
    // the visitor step asks for once the node is here); a new one starts
    // from the root.
    const bool bGoesOn = !OpensVisit(v.m_tmLastAccess, m_tmRecord, m_i64SessionMinutes);
    if (v.m_pPathNode && bGoesOn)
        __builtin_prefetch(&v.m_pPathNode->m_ChildMap);
    else
        block.m_PathTree.m_ChildMap.mfn_v_PrefetchBucket(m_dwPathKeyHash);
    // The previous page of a visit that goes on is credited its view time
    // (with a lane, in its shadow).
    if (v.m_pCurPage && v.m_pCurPage != pFile && bGoesOn && !m_pShadows)
        __builtin_prefetch(&v.m_pCurPage->m_i64StayLength, 1);
}

bool CLogFileAnalyzer::FirstInVisit(CClientHostStatData& v, void* pKey) {
    return v.m_mapVisitedItem.mfn_b_Insert(pKey);
}

void CLogFileAnalyzer::CloseVisit(CClientHostStatData& v, CDayStatData& block) {
    // No visit to close: a new visitor, or one whose visit carried in from
    // "live.dat" was ended at this run's first record; that end noted the
    // depth this record would have found, which the visitor takes now.
    if (v.m_tmLastAccess.GetTime() == 0) {
        if (v.m_iLastVisitDepth >= 0) v.m_iPathDepth = v.m_iLastVisitDepth;
        return;
    }
    // Exit page, path end, bounce or multi-page visit: the day's own rule,
    // the same one that closes visits at a day's end.
    if (m_pShadows) {
        CLaneShadows::CSink sink{*m_pShadows, v};
        v.m_iPathDepth = v.m_pPathNode ? v.m_pPathNode->m_iDepth : 0;
        v.m_dwFlags |= kStatFlagDepthSet;
        block.CountClosedVisitTo(v, sink);
        v.m_pCurPage = nullptr;
        v.m_pPathNode = nullptr;
        block.CreditStayTo(v, sink);
        return;
    }
    block.mfn_v_RefreshClientHostBeforeAdd(v);
    v.m_pCurPage = nullptr;
    v.m_pPathNode = nullptr;
    block.CreditStay(v);
}

void CLogFileAnalyzer::mfn_v_StatVisitorData(CKField* pRecord, CDayStatData& block) {
    if (!m_pszVisitorID) return;
    const char* pszHost = pRecord->mfn_pcsz_GetText(emLFFTRemoteHost);
    const int64_t nBytes = Bytes(pRecord);
    CClientHostStatData& v = m_pRecordVisitor ? *m_pRecordVisitor : block.m_mapClientHost[m_pszVisitorID];
    ++v.m_i64Hits;
    v.m_i64Bandwidth += nBytes;
    v.m_i64PageViews += m_iIsPage;
    m_pCurVisitor = &v;
    // Only a visit that goes on reads its path node (a new one drops it).
    const bool bNewVisit = OpensVisit(v.m_tmLastAccess, m_tmRecord, m_i64SessionMinutes);
    if (m_pPathKeyFile && v.m_pPathNode && !bNewVisit) v.m_pPathNode->m_ChildMap.mfn_v_PrefetchBucket(m_dwPathKeyHash);
    if (v.m_i64Hits == 1) {
        if (pszHost)
            v.m_strClientHost.mfn_v_Assign(pszHost, std::strlen(pszHost));
        else
            v.m_strClientHost.mfn_v_Empty();
        if (pszHost) v.m_pIPRange = g_pDataManager->mfn_x_GetIPInfo().mfn_p_GetIPRangeData(pszHost);
        if (m_pCurAgent && (CurAgentFlags() & kAgentFlagSpider)) {
            v.m_bSpider = true;
            v.m_iSpiderIndex = fn_i_SpiderIndexOfAgentFlags(CurAgentFlags());
        }
    }
    CWebBaseStatData* pAddr = nullptr;
    if (pszHost) {
        // A visitor keyed by its address always meets the same address entry.
        const bool bKeyedByAddress = m_pszVisitorID == pszHost;
        if (bKeyedByAddress && v.m_pAddressEntry) {
            pAddr = v.m_pAddressEntry;
        } else {
            // The record handling took the address's hash ahead when the
            // visitor had no entry of it linked.
            pAddr = m_bHostKeyReady
                        ? &block.m_mapRemoteHost.mfn_p_GetAssocHashed(pszHost, m_nHostKey, m_dwHostKeyHash)->value
                        : &block.m_mapRemoteHost[pszHost];
            if (bKeyedByAddress) v.m_pAddressEntry = pAddr;
        }
    }
    m_bHostKeyReady = false;
    if (pAddr) {
        ++pAddr->m_i64Hits;
        pAddr->m_i64Bandwidth += nBytes;
        pAddr->m_i64PageViews += m_iIsPage;
    }
    m_bIsNewVisit = bNewVisit;
    if (m_bIsNewVisit) {
        v.m_mapVisitedItem.RemoveAll();
        CloseVisit(v, block);
        ++VisitTotals(block).m_i64Visits;
        ++v.m_i64Visits;
        if (pAddr) ++pAddr->m_i64Visits;
        v.m_tmVisitStart = m_tmRecord;
        if (m_pShadows) m_pShadows->mfn_v_SettleVisitCounts(v);
        v.m_pReferrerURL = nullptr;
        v.m_pUser = nullptr;
    }
    v.m_tmLastAccess = m_tmRecord;
    if (m_pCurFile) StatVisitedFile(pRecord, block, v);
    if (m_pCurTrackedFile && pRecord->mfn_pcsz_GetText(emLFFTQueryString)) StatTrackedQuery(pRecord, v);
}

void CLogFileAnalyzer::StatVisitedFile(CKField* pRecord, CDayStatData& block, CClientHostStatData& v) {
    CWebFileStatData& file = *m_pCurFile;
    CLaneShadow* pShadow = m_pCurFileShadow;
    if (CurFileIsPage()) {
        if (!v.m_pCurPage) {
            ++VisitTotals(block).m_i64Entries;
            ++(pShadow ? pShadow->m_dwEntries : file.m_dwEntries);
            v.m_pCurPage = &file;
            v.m_pCurPageShadow = pShadow;
        }
        // The path key's hash from the file step's prefetch, or taken now.
        const char* pszKey = m_pcszPathKey ? m_pcszPathKey : m_bufURL.pch() ? static_cast<const char*>(m_bufURL) : "";
        size_t nKey = m_nPathKey;
        const unsigned int h = m_pPathKeyFile == &file ? m_dwPathKeyHash : fn_dw_HashFixedStrMapKey(pszKey, nKey);
        if (!v.m_pPathNode) {
            v.m_pPathNode = block.m_PathTree.mfn_p_GetChild(pszKey, nKey, h);
        } else if (v.m_pCurPage != &file &&
                   v.m_pPathNode->m_iDepth < g_pDataManager->mfn_x_GetWebLogOption().m_AnalyzeOption.m_iMaxPathDepth) {
            if (CWebVisitPathItem* pChild = v.m_pPathNode->mfn_p_GetChild(pszKey, nKey, h)) v.m_pPathNode = pChild;
        }
        if (!m_bIsNewVisit && v.m_pCurPage && v.m_tmLastPageView >= v.m_tmVisitStart) {
            const int64_t nView = (m_tmRecord - v.m_tmLastPageView).GetTotalSeconds();
            if (nView > 0)
                (m_pShadows ? m_pShadows->mfn_r_OfPage(v).m_i64StayLength : v.m_pCurPage->m_i64StayLength) += nView;
        }
        v.m_tmLastPageView = m_tmRecord;
        v.m_pCurPage = &file;
        v.m_pCurPageShadow = pShadow;
    }
    m_pPathKeyFile = nullptr;
    if (FirstInVisit(v, &file)) ++(pShadow ? pShadow->m_i64Visits : file.m_i64Visits);
    if (CWebBaseStatData* pDir = CurFileDir(); pDir && FirstInVisit(v, pDir))
        ++(m_pShadows ? m_pShadows->mfn_r_OfEntry(*pDir).m_i64Visits : pDir->m_i64Visits);
    if (CurAttackIndex() >= 0) StatServerAttack(pRecord, block, v);
}

void CLogFileAnalyzer::StatServerAttack(CKField* pRecord, CDayStatData& block, CClientHostStatData& v) {
    const int iAttack = CurAttackIndex();
    const kvector<CAgentSpecialData>& defs = g_pDataManager->mfn_x_GetWebLogOption().mfn_x_GetServerAttackArray();
    if (static_cast<size_t>(iAttack) >= defs.size()) return;
    const char* pszHost = TextOr(pRecord, emLFFTRemoteHost, "");
    void* pKey = fn_p_AttackVisitKey(iAttack);
    if (auto* pPos = v.m_mapVisitedItem.mfn_p_Lookup(pKey)) {
        const unsigned int nPos = *pPos;
        if (nPos < block.m_vecServerAttack.size()) {
            CServerAttackStatData& a = block.m_vecServerAttack[nPos];
            if (a.m_strClientHost == pszHost && (m_tmRecord - a.m_tmLast).GetTotalMinutes() < kAttackMergeMinutes) {
                a.m_tmLast = m_tmRecord;
                return;
            }
        }
    }
    CServerAttackStatData a;
    a.m_strClientHost = pszHost;
    a.m_tmFirst = a.m_tmLast = m_tmRecord;
    a.m_dwAttackID = defs[iAttack].mfn_id_GetID();
    block.m_vecServerAttack.push_back(a);
    v.m_mapVisitedItem[pKey] = static_cast<unsigned int>(block.m_vecServerAttack.size() - 1);
}

void CLogFileAnalyzer::StatTrackedQuery(CKField* pRecord, CClientHostStatData& v) {
    CTrackedFilesStatData& tracked = *m_pCurTrackedFile;
    char* pszQuery = pRecord->m_aValue[emLFFTQueryString].m_pch;
    const int64_t nBytes = Bytes(pRecord);
    if (tracked.m_mapQueryString.GetCount() < CTrackedFilesStatData::kMaxQueryStrings ||
        tracked.m_mapQueryString.mfn_p_Lookup(pszQuery)) {
        CWebBaseStatData& q = tracked.m_mapQueryString[pszQuery];
        ++q.m_i64Hits;
        q.m_i64Bandwidth += nBytes;
        m_pCurTrackedQuery = &q;
    }
    CSplittedParameterStatData* pParam = nullptr;
    auto countName = [&](const char* pszName) {
        pParam = &tracked.m_mapParameter[pszName];
        ++pParam->m_i64Hits;
        if (FirstInVisit(v, pParam)) ++pParam->m_i64Visits;
    };
    auto countValue = [&](const char* pszValue) {
        CWebBaseStatData& val = pParam->m_mapValue[pszValue];
        ++val.m_i64Hits;
        if (FirstInVisit(v, &val)) ++val.m_i64Visits;
    };
    char* pStart = pszQuery;
    for (char* p = pszQuery;; ++p) {
        const char c = *p;
        if (c == '=') {
            *p = 0;
            countName(pStart);
            pStart = p + 1;
        } else if (c == '&' || c == 0) {
            *p = 0;
            if (pParam) {
                if (c == '&' || *pStart) countValue(pStart);
            } else if (*pStart || c == '&') {
                countName(pStart);
            }
            pParam = nullptr;
            pStart = p + 1;
            if (c == 0) break;
        }
    }
}

void CLogFileAnalyzer::mfn_v_StatVisitsData(CKField* pRecord, CDayStatData& block) {
    if (!m_pCurVisitor) return;
    CClientHostStatData& v = *m_pCurVisitor;
    const int64_t nBytes = Bytes(pRecord);
    auto count = [&](CWebBaseStatData& r) {
        ++r.m_i64Hits;
        r.m_i64Bandwidth += nBytes;
        r.m_i64PageViews += m_iIsPage;
    };
    if (m_pShadows) {
        // The lane adds them up on the visitor (see CLaneShadows).
        if (v.m_pReferrerURL || v.m_pSearchPhrase) {
            ++v.m_i64PendingHits;
            v.m_i64PendingBandwidth += nBytes;
            v.m_i64PendingPageViews += m_iIsPage;
        }
    } else {
        if (v.m_pReferrerURL) count(v.m_pReferrerURL->value);
        if (v.m_pSearchPhrase) count(*v.m_pSearchPhrase);
    }
    if (m_iAdIdx >= 0 && static_cast<size_t>(m_iAdIdx) < block.m_vecAdvertising.size() &&
        FirstInVisit(v, fn_p_AdvertVisitKey(m_iAdIdx))) {
        CAdvertisingStatData& ad = block.m_vecAdvertising[m_iAdIdx];
        ++(m_bIsView ? ad.m_View : ad.m_Click).m_i64Visits;
    }
    if (m_pCurStolenObject) {
        // The object and its pair count the visit when the batch adds the
        // record's hit.
        if (FirstInVisit(v, m_pCurStolenObject) && m_pCurStolenHit) m_pCurStolenHit->m_bNewInVisit = true;
        if (m_bIsNewVisit) ++VisitTotals(block).m_i64StolenObjectVisits;
    }
    if (m_pCurTrackedFile) {
        CTrackedFilesStatData& tracked = *m_pCurTrackedFile;
        if (FirstInVisit(v, &tracked)) {
            ++tracked.m_i64Visits;
            if (m_pCurTrackedQuery) ++m_pCurTrackedQuery->m_i64Visits;
        }
        if (m_pCurTrackedFileReferrer && FirstInVisit(v, m_pCurTrackedFileReferrer))
            ++m_pCurTrackedFileReferrer->m_i64Visits;
        if (v.m_pReferrerURL) {
            const char* pszURL = v.m_pReferrerURL->key.c_str();
            auto* pFound = tracked.m_mapFileReferrer.mfn_p_Lookup(pszURL);
            CWebBaseStatData* pFoundRec = pFound ? &pFound->value : nullptr;
            if (pFoundRec != m_pCurTrackedFileReferrer) {
                CWebBaseStatData& r = tracked.m_mapVisitReferrer[pszURL];
                ++r.m_i64Hits;
                r.m_i64Bandwidth += nBytes;
                if (FirstInVisit(v, &r)) ++r.m_i64Visits;
                m_pCurTrackedFileReferrer = &r;
            }
        }
    }
    if (m_pCurAgent) {
        if (m_bIsNewVisit) ++(m_pShadows ? m_pShadows->mfn_r_OfEntry(*m_pCurAgent).m_i64Visits : m_pCurAgent->m_i64Visits);
        if ((CurAgentFlags() & kAgentFlagSpider) && m_pCurFile)
            (m_pCurFileShadow ? m_pCurFileShadow->m_dwFileFlags : m_pCurFile->m_dwFileFlags) |=
                CWebFileStatData::kFileFlagSpider;
    }
}

void CLogFileAnalyzer::mfn_v_StatUserData(CKField* pRecord, CDayStatData& block) {
    const char* pszUser = pRecord->mfn_pcsz_GetText(emLFFTRemoteUserName);
    if (!pszUser) return;
    CUserStatData& u = block.m_mapUser[pszUser];
    ++u.m_i64Hits;
    u.m_i64Bandwidth += Bytes(pRecord);
    u.m_i64PageViews += m_iIsPage;
    m_pCurUser = &u;
    // The visit's stay is credited to the user of its latest named record.
    if (m_pCurVisitor) m_pCurVisitor->m_pUser = &u;
    if (u.m_tmLastAccess.GetTime() == 0 || (m_tmRecord - u.m_tmLastAccess).GetTotalMinutes() > m_i64SessionMinutes)
        ++u.m_i64Visits;
    u.m_tmLastAccess = m_tmRecord;
}
