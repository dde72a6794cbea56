// Settling the visitors of a day at a day switch or flush, and carrying the
// visits still open to the next live day through "live.dat":
//   per open visitor: the id (string form), the visitor record with its
//   visit-open byte, page list and referrer key; closed by the empty string.
// The file has no version word and no date.
#include <algorithm>

#include "app/EventLogManager.h"
#include "base/FileUtil.h"
#include "base/Globals.h"
#include "base/KException.h"
#include "base/MapArchive.h"
#include "stats/ExDayStatData.h"
#include "store/LogDataManager.h"

namespace {
const char* const kUnit = "ExDayStatData";

void EmptyReferrer(CReferrerStatData& r) {
    r.m_i64Hits = r.m_i64Visits = r.m_i64Bandwidth = r.m_i64PageViews = 0;
    r.m_dwSinglePageVisits = r.m_dwMultiPageVisits = 0;
    r.m_i64StayLength = 0;
}

// A visitor with hits in this day, or one carried in from "live.dat" whose
// visit is still open (no hit yet today, but a last access).
bool IsLiveVisitor(const CClientHostStatData& v) { return v.m_i64Hits > 0 || v.m_tmLastAccess.GetTime() != 0; }

void CloseCarried(CClientHostStatData& v) {
    v.m_dwFlags &= ~kStatFlagVisitOpen;
    v.m_vecPageFile.clear();
    v.m_strReferrerKey.mfn_v_Empty();
    v.m_pCurPage = nullptr;
    v.m_pPathNode = nullptr;
    v.m_pReferrerURL = nullptr;
    v.m_tmLastAccess = CKTime(0);
}

void LogError(const std::string& sMsg, int iLine) { fn_v_LogError(kUnit, iLine, sMsg); }
}  // namespace

void CExDayStatData::mfn_v_ProcessClientHostData(const CKTime& t, bool bCloseAll) {
    const CWebLogOption& opt = CLogDataManager::X().mfn_x_GetWebLogOption();
    const int64_t nSession = static_cast<int64_t>(opt.m_dwSessionLength) * 60;
    const int iMaxDepth = opt.m_AnalyzeOption.m_iMaxPathDepth;
    if (m_mapClientHost.IsEmpty()) return;
    for (auto& e : m_mapClientHost) {
        CClientHostStatData& v = e.value;
        if (!IsLiveVisitor(v) || e.key.mfn_b_IsEmpty()) continue;
        const int64_t nIdle = (t - v.m_tmLastAccess).GetTotalSeconds();
        if (bCloseAll || nIdle >= nSession) {
            CountClosedVisit(v);
            v.m_dwFlags &= ~kStatFlagVisitOpen;
            v.m_vecPageFile.clear();
            v.m_strReferrerKey.mfn_v_Empty();
        } else {
            v.m_dwFlags |= kStatFlagVisitOpen;
            if (v.m_pPathNode) {
                v.m_vecPageFile.clear();
                v.m_vecPageFile.reserve(static_cast<size_t>(std::max(iMaxDepth, 0)) + 1);
                v.m_pPathNode->mfn_v_BuildPageFileNameArray(v.m_vecPageFile);
                if (static_cast<int64_t>(v.m_vecPageFile.size()) > static_cast<int64_t>(iMaxDepth) + 1)
                    KVSA_DEBUG_ERROR_HERE();
            }
            if (v.m_pReferrerURL)
                v.m_strReferrerKey = v.m_pReferrerURL->key;
            else
                v.m_strReferrerKey.mfn_v_Empty();
        }
        // The part up to the last hit counts in this day; an open visit goes
        // on from its last hit.
        if (CreditStay(v) > 0) v.m_tmVisitStart = v.m_tmLastAccess;
    }
}

void CExDayStatData::mfn_v_CloseIdleCarriedVisits(const CKTime& t) {
    const int64_t nSession = static_cast<int64_t>(CLogDataManager::X().mfn_x_GetWebLogOption().m_dwSessionLength) * 60;
    for (auto& e : m_mapClientHost) {
        CClientHostStatData& v = e.value;
        if (v.m_i64Hits > 0 || v.m_tmLastAccess.GetTime() == 0) continue;
        const int64_t nIdle = (t - v.m_tmLastAccess).GetTotalSeconds();
        if (nIdle < nSession && nIdle > -nSession) continue;
        CountClosedVisit(v);
        CloseCarried(v);
    }
}

int64_t CExDayStatData::mfn_i64_SettleVisitsOfDayBefore(const CKTime& t) {
    const int64_t nSession = static_cast<int64_t>(CLogDataManager::X().mfn_x_GetWebLogOption().m_dwSessionLength) * 60;
    mfn_v_CloseIdleCarriedVisits(t);
    int64_t i64OpenUntil = 0;
    for (auto& e : m_mapClientHost) {
        CClientHostStatData& v = e.value;
        if (v.m_i64Hits <= 0 || !v.m_pCurPage || v.m_pCurPage->m_i64Hits > 0 || e.key.mfn_b_IsEmpty()) continue;
        const int64_t nIdle = (t - v.m_tmLastAccess).GetTotalSeconds();
        if (nIdle < nSession) {
            i64OpenUntil = std::max(i64OpenUntil, static_cast<int64_t>(v.m_tmLastAccess.GetTime()) + nSession);
            continue;
        }
        // What the visitor's next hit would do to the visit it ends; the
        // stay is credited once (the next visit starts anew).
        mfn_v_RefreshClientHostBeforeAdd(v);
        v.m_pCurPage = nullptr;
        v.m_pPathNode = nullptr;
        if (CreditStay(v) > 0) v.m_tmVisitStart = v.m_tmLastAccess;
    }
    return i64OpenUntil;
}

bool CExDayStatData::mfn_b_HasOpenVisit() const {
    for (auto* p = m_mapClientHost.mfn_p_GetFirstAssoc(); p; p = m_mapClientHost.mfn_p_GetNextAssoc(p))
        if (p->value.m_dwFlags & kStatFlagVisitOpen) return true;
    return false;
}

void CExDayStatData::mfn_v_MoveExitsToDayBefore(CExDayStatData& dayBefore) {
    for (auto& e : m_mapFile) {
        CWebFileStatData& f = e.value;
        if (f.m_i64Hits > 0 || (f.m_dwExits == 0 && f.m_dwBounces == 0)) continue;
        CWebFileStatData* pBefore = nullptr;
        if (!dayBefore.m_mapFile.Lookup(e.key.c_str(), pBefore)) continue;
        pBefore->m_dwExits += f.m_dwExits;
        pBefore->m_dwBounces += f.m_dwBounces;
        f.m_dwExits = 0;
        f.m_dwBounces = 0;
    }
}

void CExDayStatData::WriteLiveVisitors(CKArchive& ar) {
    for (auto& e : m_mapClientHost) {
        CClientHostStatData& v = e.value;
        if (!IsLiveVisitor(v) || e.key.mfn_b_IsEmpty() || (v.m_dwFlags & kStatFlagVisitOpen) == 0) continue;
        v.m_dwFlags |= kStatFlagSave;
        WriteString(ar, e.key);
        ar << v;
    }
    ar << std::string();
}

bool CExDayStatData::mfn_b_SaveLiveVisitorData(const std::string& sPath) {
    CKFile file;
    if (!file.mfn_b_OpenSafeWrite(sPath, kStatFileMode)) {
        const std::string sMsg = fn_s_Format("failed in creating %s", sPath.c_str());
        LogError(sMsg, __LINE__);
        throw CKException(sMsg);
    }
    CKArchive ar(&file, CKArchive::store);
    WriteLiveVisitors(ar);
    ar.Close();
    if (!file.mfn_b_CommitSafeWrite()) throw CKException(fn_s_Format("failed in writing %s", sPath.c_str()));
    return true;
}

std::string CExDayStatData::mfn_s_SaveLiveVisitorData(const std::string& sName) {
    CKFile file;
    if (!file.mfn_b_OpenMemoryWrite(sName)) {
        const std::string sMsg = fn_s_Format("failed in creating %s", sName.c_str());
        LogError(sMsg, __LINE__);
        throw CKException(sMsg);
    }
    CKArchive ar(&file, CKArchive::store);
    WriteLiveVisitors(ar);
    ar.Close();
    return file.mfn_s_CloseMemoryWrite();
}

bool CExDayStatData::mfn_b_LoadLiveVisitorData(const std::string& sPath) {
    if (!fn_b_IsFileExist(sPath.c_str())) return true;
    CKFile file;
    if (!file.mfn_b_Open(sPath, "rb")) {
        LogError(fn_s_Format("failed in opening %s", sPath.c_str()), __LINE__);
        return false;
    }
    return ReadLiveVisitors(file);
}

bool CExDayStatData::mfn_b_LoadLiveVisitorBytes(const std::string& sBytes, const std::string& sName) {
    CKFile file;
    if (!file.mfn_b_OpenMemoryRead(sBytes, sName)) {
        LogError(fn_s_Format("failed in opening %s", sName.c_str()), __LINE__);
        return false;
    }
    return ReadLiveVisitors(file);
}

bool CExDayStatData::ReadLiveVisitors(CKFile& file) {
    const int iMaxDepth = CLogDataManager::X().mfn_x_GetWebLogOption().m_AnalyzeOption.m_iMaxPathDepth;
    CKArchive ar(&file, CKArchive::load);
    try {
        char szId[CKArchive::kMaxStringWord + 8];
        CClientHostStatData rec;
        while (fn_i_ReadArchiveKey(ar, szId) > 0) {
            // Read apart first: a visitor cut off by damage never enters the day.
            ar >> rec;
            CClientHostStatData& v = m_mapClientHost[szId];
            v = rec;
            // Nothing counts in the new day until the visitor's next hit.
            v.CWebBaseStatData::mfn_v_Reset();
            v.m_i64StayLength = 0;
            if (!v.m_strReferrerKey.mfn_b_IsEmpty())
                v.m_pReferrerURL = m_mapReferrerURL.GetAssoc(v.m_strReferrerKey.c_str());
            if (!v.m_vecPageFile.empty()) {
                CWebVisitPathItem* pNode = &m_PathTree;
                const size_t n = std::min(v.m_vecPageFile.size(), static_cast<size_t>(std::max(iMaxDepth, 0)));
                for (size_t i = 0; i < n && pNode; ++i) pNode = pNode->mfn_p_GetChild(v.m_vecPageFile[i].c_str());
                v.m_pPathNode = pNode ? pNode : &m_PathTree;
                v.m_pCurPage = &m_mapFile[v.m_vecPageFile.back().c_str()];
                v.m_pCurPage->m_iFileType = 0;
            }
        }
    } catch (const CKException& e) {
        KVSA_DEBUG_ERROR_MSG("exception catched");
        KVSA_DEBUG_ERROR_MSG(e.what());
        return false;
    } catch (...) {
        KVSA_DEBUG_ERROR_MSG("exception catched");
        return false;
    }
    return true;
}

void CExDayStatData::mfn_v_ResetInternalReferrerData() {
    if (!CLogDataManager::X().mfn_x_GetWebLogOption().m_bIgnoreInternalReferrer) return;
    constexpr unsigned int kInternal = 4u;
    for (auto& e : m_mapReferrerURL)
        if (e.value.m_dwFlags & kInternal) EmptyReferrer(e.value);
    for (auto& e : m_mapReferrerSite)
        if (e.value.m_dwFlags & kInternal) EmptyReferrer(e.value);
}

void CExDayStatData::mfn_v_ResetInternalSEReferrerData() {
    if (CLogDataManager::X().mfn_x_GetWebLogOption().m_bShowSEInReferrer) return;
    for (auto& e : m_mapReferrerURL) {
        CReferrerURLStatData& u = e.value;
        if (u.m_i64Hits != 0 && u.m_pSite && u.m_pSearchPhrase) u.mfn_v_Reset();
    }
    for (auto& e : m_mapReferrerSite)
        if (e.value.m_iSiteType >= 0) e.value.mfn_v_Reset();
}
