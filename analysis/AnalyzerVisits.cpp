// Visitors, visits and users: the new-visit decision, the closing of the
// previous visit, the page path and entry page, the once-per-visit counts of
// the visited-item set, server attacks, tracked queries and users. The steps
// run on the engine (CLogFileAnalyzer) or on the lane's worker state
// (CVisitLaneWorker); see VisitSteps.h.
#include <cstring>

#include "analysis/LogFileAnalyzer.h"
#include "analysis/VisitLane.h"
#include "analysis/VisitSteps.h"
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
    CVisitSteps::PrefetchVisitSlots(*this, *pVisitor, block);
}

void CLogFileAnalyzer::CountClosedVisit(CClientHostStatData& v, CDayStatData& block) {
    block.mfn_v_RefreshClientHostBeforeAdd(v);
    v.m_pCurPage = nullptr;
    v.m_pPathNode = nullptr;
    block.CreditStay(v);
}

template <class TState>
void CVisitSteps::PrefetchVisitSlots(TState& s, const CClientHostStatData& v, const CDayStatData& block) {
    const CWebFileStatData* pFile = s.m_pPathKeyFile;
    if (!pFile) return;
    // A visit that goes on extends the visitor's path node (whose child map
    // the visitor step asks for once the node is here); a new one starts
    // from the root.
    const bool bGoesOn = !OpensVisit(v.m_tmLastAccess, s.m_tmRecord, s.m_i64SessionMinutes);
    if (v.m_pPathNode && bGoesOn)
        __builtin_prefetch(&v.m_pPathNode->m_ChildMap);
    else
        block.m_PathTree.m_ChildMap.mfn_v_PrefetchBucket(s.m_dwPathKeyHash);
    // The previous page of a visit that goes on is credited its view time.
    s.PrefetchPageStay(v, pFile, bGoesOn);
}

template <class TState>
void CVisitSteps::CloseVisit(TState& s, CClientHostStatData& v, CDayStatData& block) {
    // No visit to close: a new visitor, or one whose visit carried in from
    // "live.dat" was ended at this run's first record; that end noted the
    // depth this record would have found, which the visitor takes now.
    if (v.m_tmLastAccess.GetTime() == 0) {
        if (v.m_iLastVisitDepth >= 0) v.m_iPathDepth = v.m_iLastVisitDepth;
        return;
    }
    // Exit page, path end, bounce or multi-page visit: the day's own rule,
    // the same one that closes visits at a day's end.
    s.CountClosedVisit(v, block);
}

template <class TState>
void CVisitSteps::Visitor(TState& s, CKField* pRecord, CDayStatData& block) {
    VisitorInline(s, pRecord, block);
}

template <class TState>
inline void CVisitSteps::VisitorInline(TState& s, CKField* pRecord, CDayStatData& block) {
    if (!s.m_pszVisitorID) return;
    const char* pszHost = pRecord->mfn_pcsz_GetText(emLFFTRemoteHost);
    const int64_t nBytes = Bytes(pRecord);
    CClientHostStatData& v = s.m_pRecordVisitor ? *s.m_pRecordVisitor : block.m_mapClientHost[s.m_pszVisitorID];
    ++v.m_i64Hits;
    v.m_i64Bandwidth += nBytes;
    v.m_i64PageViews += s.m_iIsPage;
    s.m_pCurVisitor = &v;
    // Only a visit that goes on reads its path node (a new one drops it).
    const bool bNewVisit = OpensVisit(v.m_tmLastAccess, s.m_tmRecord, s.m_i64SessionMinutes);
    if (s.m_pPathKeyFile && v.m_pPathNode && !bNewVisit)
        v.m_pPathNode->m_ChildMap.mfn_v_PrefetchBucket(s.m_dwPathKeyHash);
    if (v.m_i64Hits == 1) {
        if (pszHost)
            v.m_strClientHost.mfn_v_Assign(pszHost, std::strlen(pszHost));
        else
            v.m_strClientHost.mfn_v_Empty();
        if (pszHost) v.m_pIPRange = g_pDataManager->mfn_x_GetIPInfo().mfn_p_GetIPRangeData(pszHost);
        if (s.m_pCurAgent && (s.CurAgentFlags() & kAgentFlagSpider)) {
            v.m_bSpider = true;
            v.m_iSpiderIndex = fn_i_SpiderIndexOfAgentFlags(s.CurAgentFlags());
        }
    }
    CWebBaseStatData* pAddr = nullptr;
    if (pszHost) {
        // A visitor keyed by its address always meets the same address entry.
        const bool bKeyedByAddress = s.m_pszVisitorID == pszHost;
        if (bKeyedByAddress && v.m_pAddressEntry) {
            pAddr = v.m_pAddressEntry;
        } else {
            // The record handling took the address's hash ahead when the
            // visitor had no entry of it linked.
            pAddr = s.m_bHostKeyReady
                        ? &block.m_mapRemoteHost.mfn_p_GetAssocHashed(pszHost, s.m_nHostKey, s.m_dwHostKeyHash)->value
                        : &block.m_mapRemoteHost[pszHost];
            if (bKeyedByAddress) v.m_pAddressEntry = pAddr;
        }
    }
    s.m_bHostKeyReady = false;
    if (pAddr) {
        ++pAddr->m_i64Hits;
        pAddr->m_i64Bandwidth += nBytes;
        pAddr->m_i64PageViews += s.m_iIsPage;
    }
    s.m_bIsNewVisit = bNewVisit;
    if (s.m_bIsNewVisit) {
        v.m_mapVisitedItem.RemoveAll();
        CloseVisit(s, v, block);
        ++s.VisitTotals(block).m_i64Visits;
        ++v.m_i64Visits;
        if (pAddr) ++pAddr->m_i64Visits;
        v.m_tmVisitStart = s.m_tmRecord;
        s.SettleVisitCounts(v);
        v.m_pReferrerURL = nullptr;
        v.m_pUser = nullptr;
    }
    v.m_tmLastAccess = s.m_tmRecord;
    if (s.m_pCurFile) VisitedFile(s, pRecord, block, v);
    if (s.m_pCurTrackedFile && pRecord->mfn_pcsz_GetText(emLFFTQueryString)) TrackedQuery(s, pRecord, v);
}

template <class TState>
inline void CVisitSteps::VisitedFile(TState& s, CKField* pRecord, CDayStatData& block, CClientHostStatData& v) {
    CWebFileStatData& file = *s.m_pCurFile;
    if (s.CurFileIsPage()) {
        if (!v.m_pCurPage) {
            ++s.VisitTotals(block).m_i64Entries;
            ++s.FileEntries(file);
            v.m_pCurPage = &file;
            v.m_pCurPageShadow = s.CurFileShadow();
        }
        // The path key's hash from the file step's prefetch, or taken now.
        const char* pszKey = s.PathKeyText();
        size_t nKey = s.m_nPathKey;
        const unsigned int h = s.m_pPathKeyFile == &file ? s.m_dwPathKeyHash : fn_dw_HashFixedStrMapKey(pszKey, nKey);
        if (!v.m_pPathNode) {
            v.m_pPathNode = block.m_PathTree.mfn_p_GetChild(pszKey, nKey, h);
        } else if (v.m_pCurPage != &file &&
                   v.m_pPathNode->m_iDepth < g_pDataManager->mfn_x_GetWebLogOption().m_AnalyzeOption.m_iMaxPathDepth) {
            if (CWebVisitPathItem* pChild = v.m_pPathNode->mfn_p_GetChild(pszKey, nKey, h)) v.m_pPathNode = pChild;
        }
        if (!s.m_bIsNewVisit && v.m_pCurPage && v.m_tmLastPageView >= v.m_tmVisitStart) {
            const int64_t nView = (s.m_tmRecord - v.m_tmLastPageView).GetTotalSeconds();
            if (nView > 0) s.PageStay(v) += nView;
        }
        v.m_tmLastPageView = s.m_tmRecord;
        v.m_pCurPage = &file;
        v.m_pCurPageShadow = s.CurFileShadow();
    }
    s.m_pPathKeyFile = nullptr;
    if (FirstInVisit(v, &file)) ++s.FileVisits(file);
    if (CWebBaseStatData* pDir = s.CurFileDir(); pDir && FirstInVisit(v, pDir)) ++s.EntryVisits(*pDir);
    if (s.CurAttackIndex() >= 0) ServerAttack(s, pRecord, block, v);
}

template <class TState>
void CVisitSteps::ServerAttack(TState& s, CKField* pRecord, CDayStatData& block, CClientHostStatData& v) {
    const int iAttack = s.CurAttackIndex();
    const kvector<CAgentSpecialData>& defs = g_pDataManager->mfn_x_GetWebLogOption().mfn_x_GetServerAttackArray();
    if (static_cast<size_t>(iAttack) >= defs.size()) return;
    const char* pszHost = TextOr(pRecord, emLFFTRemoteHost, "");
    void* pKey = fn_p_AttackVisitKey(iAttack);
    if (auto* pPos = v.m_mapVisitedItem.mfn_p_Lookup(pKey)) {
        const unsigned int nPos = *pPos;
        if (nPos < block.m_vecServerAttack.size()) {
            CServerAttackStatData& a = block.m_vecServerAttack[nPos];
            if (a.m_strClientHost == pszHost && (s.m_tmRecord - a.m_tmLast).GetTotalMinutes() < kAttackMergeMinutes) {
                a.m_tmLast = s.m_tmRecord;
                return;
            }
        }
    }
    CServerAttackStatData a;
    a.m_strClientHost = pszHost;
    a.m_tmFirst = a.m_tmLast = s.m_tmRecord;
    a.m_dwAttackID = defs[iAttack].mfn_id_GetID();
    block.m_vecServerAttack.push_back(a);
    v.m_mapVisitedItem[pKey] = static_cast<unsigned int>(block.m_vecServerAttack.size() - 1);
}

template <class TState>
void CVisitSteps::TrackedQuery(TState& s, CKField* pRecord, CClientHostStatData& v) {
    CTrackedFilesStatData& tracked = *s.m_pCurTrackedFile;
    char* pszQuery = pRecord->m_aValue[emLFFTQueryString].m_pch;
    const int64_t nBytes = Bytes(pRecord);
    if (tracked.m_mapQueryString.GetCount() < CTrackedFilesStatData::kMaxQueryStrings ||
        tracked.m_mapQueryString.mfn_p_Lookup(pszQuery)) {
        CWebBaseStatData& q = tracked.m_mapQueryString[pszQuery];
        ++q.m_i64Hits;
        q.m_i64Bandwidth += nBytes;
        s.m_pCurTrackedQuery = &q;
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

template <class TState>
void CVisitSteps::Visits(TState& s, CKField* pRecord, CDayStatData& block) {
    VisitsInline(s, pRecord, block);
}

template <class TState>
inline void CVisitSteps::VisitsInline(TState& s, CKField* pRecord, CDayStatData& block) {
    if (!s.m_pCurVisitor) return;
    CClientHostStatData& v = *s.m_pCurVisitor;
    const int64_t nBytes = Bytes(pRecord);
    s.CountVisitReferrers(v, nBytes);
    if (s.m_iAdIdx >= 0 && static_cast<size_t>(s.m_iAdIdx) < block.m_vecAdvertising.size() &&
        FirstInVisit(v, fn_p_AdvertVisitKey(s.m_iAdIdx))) {
        CAdvertisingStatData& ad = block.m_vecAdvertising[s.m_iAdIdx];
        ++(s.m_bIsView ? ad.m_View : ad.m_Click).m_i64Visits;
    }
    if (s.m_pCurStolenObject) {
        // The object and its pair count the visit when the batch adds the
        // record's hit.
        if (FirstInVisit(v, s.m_pCurStolenObject) && s.m_pCurStolenHit) s.m_pCurStolenHit->m_bNewInVisit = true;
        if (s.m_bIsNewVisit) ++s.VisitTotals(block).m_i64StolenObjectVisits;
    }
    if (s.m_pCurTrackedFile) {
        CTrackedFilesStatData& tracked = *s.m_pCurTrackedFile;
        if (FirstInVisit(v, &tracked)) {
            ++tracked.m_i64Visits;
            if (s.m_pCurTrackedQuery) ++s.m_pCurTrackedQuery->m_i64Visits;
        }
        if (s.m_pCurTrackedFileReferrer && FirstInVisit(v, s.m_pCurTrackedFileReferrer))
            ++s.m_pCurTrackedFileReferrer->m_i64Visits;
        if (v.m_pReferrerURL) {
            const char* pszURL = v.m_pReferrerURL->key.c_str();
            auto* pFound = tracked.m_mapFileReferrer.mfn_p_Lookup(pszURL);
            CWebBaseStatData* pFoundRec = pFound ? &pFound->value : nullptr;
            if (pFoundRec != s.m_pCurTrackedFileReferrer) {
                CWebBaseStatData& r = tracked.m_mapVisitReferrer[pszURL];
                ++r.m_i64Hits;
                r.m_i64Bandwidth += nBytes;
                if (FirstInVisit(v, &r)) ++r.m_i64Visits;
                s.m_pCurTrackedFileReferrer = &r;
            }
        }
    }
    if (s.m_pCurAgent) {
        if (s.m_bIsNewVisit) ++s.EntryVisits(*s.m_pCurAgent);
        if ((s.CurAgentFlags() & kAgentFlagSpider) && s.m_pCurFile)
            s.FileFlags(*s.m_pCurFile) |= CWebFileStatData::kFileFlagSpider;
    }
}

template <class TState>
void CVisitSteps::User(TState& s, CKField* pRecord, CDayStatData& block) {
    UserInline(s, pRecord, block);
}

template <class TState>
inline void CVisitSteps::UserInline(TState& s, CKField* pRecord, CDayStatData& block) {
    const char* pszUser = pRecord->mfn_pcsz_GetText(emLFFTRemoteUserName);
    if (!pszUser) return;
    CUserStatData& u = block.m_mapUser[pszUser];
    ++u.m_i64Hits;
    u.m_i64Bandwidth += Bytes(pRecord);
    u.m_i64PageViews += s.m_iIsPage;
    s.m_pCurUser = &u;
    // The visit's stay is credited to the user of its latest named record.
    if (s.m_pCurVisitor) s.m_pCurVisitor->m_pUser = &u;
    if (u.m_tmLastAccess.GetTime() == 0 || (s.m_tmRecord - u.m_tmLastAccess).GetTotalMinutes() > s.m_i64SessionMinutes)
        ++u.m_i64Visits;
    u.m_tmLastAccess = s.m_tmRecord;
}

#define KVSA_VISIT_STEPS_FOR(TState)                                                                         \
    template void CVisitSteps::PrefetchVisitSlots(TState&, const CClientHostStatData&, const CDayStatData&); \
    template void CVisitSteps::Visitor(TState&, CKField*, CDayStatData&);                                    \
    template void CVisitSteps::Visits(TState&, CKField*, CDayStatData&);                                     \
    template void CVisitSteps::User(TState&, CKField*, CDayStatData&);
KVSA_VISIT_STEPS_FOR(CLogFileAnalyzer)
KVSA_VISIT_STEPS_FOR(CVisitLaneWorker)
#undef KVSA_VISIT_STEPS_FOR

// The lane's record handling lives here, with the visitor, visits and user
// steps, so that they inline into it: one call per record instead of one
// per step (about a tenth of the lane's instructions).
void CVisitLaneWorker::mfn_v_Count(const CVisitWork& w, CDayStatData& block, int64_t i64DayStart) {
    CKField* pRecord = w.m_pRecord;
    const CKFieldPrepared& pre = pRecord->m_Prepared;
    m_tmRecord = pRecord->mfn_t_GetTime();
    m_i64DayStart = i64DayStart;
    m_bIsNewVisit = false;
    m_pCurVisitor = nullptr;
    m_pCurStolenHit = nullptr;
    m_bHostKeyReady = false;
    m_pszVisitorID = pre.m_pszVisitorID;
    m_pCurFile = w.m_pFile;
    m_bIsError = (w.m_bFlags & CVisitWork::kError) != 0;
    m_bIsView = (w.m_bFlags & CVisitWork::kView) != 0;
    m_iIsPage = (w.m_bFlags & CVisitWork::kPage) ? 1 : 0;
    m_iAdIdx = w.m_iAdIdx;
    m_pCurAgent = w.m_pAgent;
    m_dwCurAgentFlags = w.m_dwAgentFlags;
    m_pCurFileShadow = w.m_pFileShadow;
    // What the hit side's referrer step found.
    m_pCurReferrerURLAssoc = w.m_pReferrerURL;
    m_pCurSearchPhrase = w.m_pSearchPhrase;
    m_pCurStolenObject = w.m_pStolenObject;
    m_nCurReferrerKey = w.m_nReferrerKey;
    m_bExternalReferrer = (w.m_bFlags & CVisitWork::kExternalReferrer) != 0;

    struct CRecordVisitorScope {
        CClientHostStatData*& m_p;
        ~CRecordVisitorScope() { m_p = nullptr; }
    } visitorScope{m_pRecordVisitor};
    m_pRecordVisitor =
        m_pszVisitorID
            ? &block.m_mapClientHost.mfn_p_GetAssocHashed(m_pszVisitorID, pre.m_nVisitorID, pre.m_dwVisitorHash)->value
            : nullptr;
    CVisitSteps::PrefetchRecordEntries(*this, pRecord, m_pRecordVisitor, block);
    // What the file step asks for in a run without a lane.
    m_pPathKeyFile = nullptr;
    m_pcszPathKey = m_iIsPage ? w.m_pcszFileKey : nullptr;
    if (m_pRecordVisitor && m_pCurFile) {
        const CClientHostStatData& v = *m_pRecordVisitor;
        v.m_mapVisitedItem.mfn_v_Prefetch(m_pCurFile);
        if (CWebBaseStatData* pDir = CurFileDir()) v.m_mapVisitedItem.mfn_v_Prefetch(pDir);
        if (m_pcszPathKey) {
            if (w.m_bFlags & CVisitWork::kPathHashed) {
                m_nPathKey = w.m_nPathKey;
                m_dwPathKeyHash = w.m_dwPathKeyHash;
            } else {
                m_dwPathKeyHash = fn_dw_HashFixedStrMapKey(m_pcszPathKey, m_nPathKey);
            }
            m_pPathKeyFile = m_pCurFile;
            CVisitSteps::PrefetchVisitSlots(*this, v, block);
        }
    }
    // The visitor side of the steps, in their order. Called one by one, not
    // from a table: calls through pointers cost about a twentieth of the
    // lane's instructions.
    CVisitSteps::VisitorInline(*this, pRecord, block);
    CVisitSteps::Hour(*this, pRecord, block);
    CVisitSteps::ReferrerVisit(*this, pRecord, block);
    CVisitSteps::UserInline(*this, pRecord, block);
    CVisitSteps::Advert(*this, pRecord, block);
    CVisitSteps::VisitsInline(*this, pRecord, block);
    CVisitSteps::Server(*this, pRecord, block);
}

void CLogFileAnalyzer::mfn_v_StatVisitorData(CKField* pRecord, CDayStatData& block) {
    CVisitSteps::Visitor(*this, pRecord, block);
}
void CLogFileAnalyzer::mfn_v_StatVisitsData(CKField* pRecord, CDayStatData& block) {
    CVisitSteps::Visits(*this, pRecord, block);
}
void CLogFileAnalyzer::mfn_v_StatUserData(CKField* pRecord, CDayStatData& block) {
    CVisitSteps::User(*this, pRecord, block);
}
