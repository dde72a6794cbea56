// Settling the visitors of a day at a day switch or flush, and carrying the
// visits still open to the next live day through "live.dat":
//   per open visitor: the id (string form), the visitor record with its
//   visit-open byte, page list and referrer key; closed by the empty string.
// The file has no version word. Written at the end of a run or at a flush,
// it also carries the rest of each open visit's state, so that a run going
// on in the same day counts the visit as one run would:
//   int32 0 (the end of the list to a reader of the first form), the marker
//   text, int32 day index the visits are open in; then per open visitor the
//   id, the visitor record and its state (see WriteVisitState); closed by
//   the empty string.
// A new day (midnight, or a later run starting on another day) takes only
// what the first form holds: the visit counts its pages' visits and its
// search credit again there.
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/EventLogManager.h"
#include "base/FileUtil.h"
#include "base/Globals.h"
#include "base/KException.h"
#include "base/MapArchive.h"
#include "stats/ExDayStatData.h"
#include "store/LogDataManager.h"

namespace {
const char* const kUnit = "ExDayStatData";
// Follows the int32 0 that starts the form with the visit state.
const char* const kVisitStateMarker = "kvsa open visits 3";
// The same form without the visitor's last visit depth, as earlier runs
// wrote it: read, never written.
const char* const kVisitStateMarkerNoDepth = "kvsa open visits 2";

// Kinds of records a visited-item set holds by address, as stored.
enum EVisitedKind : int { kVisitedFile = 0, kVisitedDirectory = 1, kVisitedTrackedFile = 2, kVisitedStolenObject = 3 };

}  // namespace

// Where the records an open visit points at are found again by key: built
// once per save, only for what some open visitor needs.
struct CVisitStateIndex {
    std::unordered_map<const void*, std::pair<int, const char*>> items;
    std::unordered_map<const CReferrerStatData*, std::pair<int, const char*>> phrases;
    std::unordered_map<const CReferrerSiteStatData*, const char*> sites;
};

// The state of an open visit as read, applied once its visitor is relinked.
struct CVisitState {
    CKTime tSettledFrom, tLastPageView;
    int iPathDepth = 0;
    bool bDepth = false;  // the form holds iPathDepth
    std::string sSite, sURLPhrase, sPhrase;
    int iSiteType = CReferrerSiteStatData::kNotClassified, iEngineEntry = 0, iPhraseEngine = -1;
    std::vector<std::pair<int, std::string>> items;
    std::vector<int> ads;
};

namespace {
void ReadVisitState(CKArchive& ar, CVisitState& st) {
    ar >> st.tSettledFrom >> st.tLastPageView >> st.sSite >> st.iSiteType >> st.iEngineEntry >> st.sURLPhrase >>
        st.iPhraseEngine >> st.sPhrase;
    const int nItems = fn_i_ReadArchiveCount(ar, 4 + 5);
    st.items.resize(static_cast<size_t>(nItems));
    for (auto& it : st.items) ar >> it.first >> it.second;
    const int nAds = fn_i_ReadArchiveCount(ar, 4);
    st.ads.resize(static_cast<size_t>(nAds));
    for (int& i : st.ads) ar >> i;
    if (st.bDepth) ar >> st.iPathDepth;
}

void EmptyReferrer(CReferrerStatData& r) {
    r.m_i64Hits = r.m_i64Visits = r.m_i64Bandwidth = r.m_i64PageViews = 0;
    r.m_dwSinglePageVisits = r.m_dwMultiPageVisits = 0;
    r.m_i64StayLength = 0;
}

// A visitor with hits in this day, or one carried in from "live.dat" whose
// visit is still open (no hit yet today, but a last access).
bool IsLiveVisitor(const CClientHostStatData& v) { return v.m_i64Hits > 0 || v.m_tmLastAccess.GetTime() != 0; }

void CloseCarried(CClientHostStatData& v) {
    // The visit's depth outlives its path node: the day's depth table counts
    // the closed visit by it.
    if (v.m_pPathNode) v.m_iPathDepth = v.m_pPathNode->m_iDepth;
    // What the visitor's next visit, which finds this one ended, takes as
    // the depth of the visit before it (as the next hit would in one run).
    v.m_iLastVisitDepth = v.m_pPathNode ? v.m_pPathNode->m_iDepth : 0;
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
    // Open visits as deep as a path goes, on a page whose key is needed:
    // the keys come from one walk of the file table after the visitors'.
    std::vector<std::pair<CClientHostStatData*, const CWebFileStatData*>> deep;
    // The visitors lie scattered in the arena: a node some ahead of the one
    // handled is asked for, so that the walk does not wait for each.
    constexpr int kAhead = 8;
    auto ahead = m_mapClientHost.begin();
    const auto end = m_mapClientHost.end();
    for (int i = 0; i < kAhead && ahead != end; ++i) ++ahead;
    for (auto& e : m_mapClientHost) {
        if (ahead != end) {
            CClientHostMap::mfn_v_PrefetchNode(&*ahead);
            ++ahead;
        }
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
                // A visit past the deepest path level is on another page
                // than its path's last one: that page follows the path, so
                // that the visit goes on (and ends) there.
                if (v.m_pCurPage && !v.m_vecPageFile.empty() &&
                    static_cast<int64_t>(v.m_vecPageFile.size()) >= static_cast<int64_t>(iMaxDepth))
                    deep.emplace_back(&v, v.m_pCurPage);
                else if (static_cast<int64_t>(v.m_vecPageFile.size()) > static_cast<int64_t>(iMaxDepth) + 1)
                    KVSA_DEBUG_ERROR_HERE();
            }
            if (v.m_pReferrerURL)
                v.m_strReferrerKey = v.m_pReferrerURL->key;
            else
                v.m_strReferrerKey.mfn_v_Empty();
        }
        // The part up to the last hit counts in this day; an open visit goes
        // on from its last hit.
        const CKTime tFrom = v.m_tmVisitStart;
        v.m_tmSettledFrom = CKTime();
        if (CreditStay(v) > 0) {
            v.m_tmSettledFrom = tFrom;
            v.m_tmVisitStart = v.m_tmLastAccess;
        }
    }
    if (deep.empty()) return;
    // A page of no file record of this day adds nothing.
    std::unordered_map<const CWebFileStatData*, const CFixedStrMapKeyString*> keys;
    for (const auto& d : deep) keys.emplace(d.second, nullptr);
    size_t nLeft = keys.size();
    for (auto& f : m_mapFile) {
        auto it = keys.find(&f.value);
        if (it == keys.end() || it->second) continue;
        it->second = &f.key;
        if (--nLeft == 0) break;
    }
    for (const auto& [pVisitor, pPage] : deep) {
        kvector<CFixedStrMapKeyString>& pages = pVisitor->m_vecPageFile;
        const CFixedStrMapKeyString* pCur = keys[pPage];
        if (pCur && std::strcmp(pages.back().c_str(), pCur->c_str()) != 0) pages.push_back(*pCur);
        if (static_cast<int64_t>(pages.size()) > static_cast<int64_t>(iMaxDepth) + 1) KVSA_DEBUG_ERROR_HERE();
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
        // A part taken back when the run went on in the same day is
        // credited again (nothing otherwise: the visit starts at its last
        // hit).
        CreditStay(v);
        CloseCarried(v);
    }
}

int64_t CExDayStatData::mfn_i64_SettleVisitsOfDayBefore(const CKTime& t) {
    const int64_t nSession = static_cast<int64_t>(CLogDataManager::X().mfn_x_GetWebLogOption().m_dwSessionLength) * 60;
    mfn_v_CloseIdleCarriedVisits(t);
    int64_t i64OpenUntil = 0;
    for (auto& e : m_mapClientHost) {
        CClientHostStatData& v = e.value;
        // Only a visit still on the page it came with ends in the day before;
        // one that went on to a page here ends here.
        if (v.m_i64Hits <= 0 || !v.mfn_b_OnCarriedPage() || e.key.mfn_b_IsEmpty()) continue;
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
    // The visits that ended on the page they came with, whatever hits the
    // page has here: their exits, and their ends on the visitor's row
    // (what the networks, departments and countries count bounces by).
    std::unordered_map<const CClientHostStatData*, const char*> visitorKey;
    for (const CCarriedEnd& c : m_vecCarriedEnd) visitorKey.emplace(c.m_pVisitor, nullptr);
    if (!visitorKey.empty())
        for (auto& e : m_mapClientHost)
            if (auto it = visitorKey.find(&e.value); it != visitorKey.end()) it->second = e.key.c_str();
    for (const CCarriedEnd& c : m_vecCarriedEnd) {
        const char* pcszVisitor = visitorKey[c.m_pVisitor];
        CClientHostStatData* pBeforeVisitor = nullptr;
        if (pcszVisitor && *pcszVisitor && dayBefore.m_mapClientHost.Lookup(pcszVisitor, pBeforeVisitor)) {
            CClientHostStatData& v = *c.m_pVisitor;
            unsigned int& nHere = c.m_bBounce ? v.m_dwSinglePageVisits : v.m_dwMultiPageVisits;
            if (nHere > 0) {
                --nHere;
                ++(c.m_bBounce ? pBeforeVisitor->m_dwSinglePageVisits : pBeforeVisitor->m_dwMultiPageVisits);
                // Ended there: the day before counts its visitor in the
                // visit depths by this visit, as a visit ended in its day.
                pBeforeVisitor->m_dwFlags &= ~kStatFlagVisitOpen;
            }
        }
        CWebFileStatData* pHere = nullptr;
        CWebFileStatData* pBefore = nullptr;
        if (!m_mapFile.Lookup(c.m_strPage.c_str(), pHere) || pHere->m_dwExits == 0 ||
            (c.m_bBounce && pHere->m_dwBounces == 0) || !dayBefore.m_mapFile.Lookup(c.m_strPage.c_str(), pBefore))
            continue;
        --pHere->m_dwExits;
        ++pBefore->m_dwExits;
        if (c.m_bBounce) {
            --pHere->m_dwBounces;
            ++pBefore->m_dwBounces;
        }
    }
    m_vecCarriedEnd.clear();
    // Anything else on a page without a hit here came from a carried visit
    // too (a visitor block's, say).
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

void CExDayStatData::WriteLiveVisitors(CKArchive& ar, int iStateDay) {
    auto isOpen = [](const CClientHostMap::CAssoc& e) {
        return IsLiveVisitor(e.value) && !e.key.mfn_b_IsEmpty() && (e.value.m_dwFlags & kStatFlagVisitOpen) != 0;
    };
    CVisitStateIndex index;
    if (iStateDay != 0) {
        ar << 0 << std::string(kVisitStateMarker) << iStateDay;
        BuildVisitStateIndex(index);
    }
    for (auto& e : m_mapClientHost) {
        CClientHostStatData& v = e.value;
        if (!isOpen(e)) continue;
        v.m_dwFlags |= kStatFlagSave;
        WriteString(ar, e.key);
        ar << v;
        if (iStateDay != 0) WriteVisitState(ar, v, index);
    }
    ar << std::string();
}

void CExDayStatData::BuildVisitStateIndex(CVisitStateIndex& index) const {
    bool bPhrases = false, bSites = false;
    // The records the open visits have visited: only those are indexed (a
    // day's file table is far larger than what its open visits point at).
    std::unordered_set<const void*> visited;
    for (auto& e : m_mapClientHost) {
        const CClientHostStatData& v = e.value;
        if ((v.m_dwFlags & kStatFlagVisitOpen) == 0) continue;
        v.m_mapVisitedItem.mfn_v_ForEachKey([&visited](const void* pKey, unsigned int) { visited.insert(pKey); });
        bPhrases = bPhrases || v.m_pSearchPhrase;
        bSites = bSites || (v.m_pReferrerURL && v.m_pReferrerURL->value.m_pSite);
    }
    if (!visited.empty()) {
        auto add = [&](const auto& map, int iKind) {
            for (auto& e : map)
                if (visited.count(&e.value)) index.items.emplace(&e.value, std::make_pair(iKind, e.key.c_str()));
        };
        add(m_mapFile, kVisitedFile);
        add(m_mapDirectory, kVisitedDirectory);
        add(m_mapTrackedFile, kVisitedTrackedFile);
        add(m_mapFileReferrer, kVisitedStolenObject);
    }
    if (bPhrases)
        for (size_t i = 0; i < m_vecSearchEngine.size(); ++i)
            for (auto& p : m_vecSearchEngine[i].m_mapSearchPhrase)
                index.phrases.emplace(&p.value, std::make_pair(static_cast<int>(i), p.key.c_str()));
    if (bSites)
        for (auto& e : m_mapReferrerSite) index.sites.emplace(&e.value, e.key.c_str());
}

// State of an open visit: CKTime settled-from, CKTime last page time; the
// visit referrer's site (text, int32 type, int32 engine entry) and the
// referrer's phrase (text); the visitor's phrase (int32 engine, -1 none;
// text); int32 count and that many visited items (int32 kind, text key),
// in order; int32 count and that many advertisement indexes, in order;
// int32 depth of the visitor's last visit ended (what the visit-depth table
// counts it by when the open visit ends without a page). The form of marker
// "kvsa open visits 2" ends before that depth.
// Items of the set that cannot be named (attack entries, tracked queries and
// parameters) are left out: they count again after the cut.
void CExDayStatData::WriteVisitState(CKArchive& ar, const CClientHostStatData& v, const CVisitStateIndex& index) const {
    ar << v.m_tmSettledFrom << v.m_tmLastPageView;
    const CReferrerURLStatData* pURL = v.m_pReferrerURL ? &v.m_pReferrerURL->value : nullptr;
    const char* pcszSite = "";
    if (pURL && pURL->m_pSite) {
        auto it = index.sites.find(pURL->m_pSite);
        if (it != index.sites.end()) pcszSite = it->second;
    }
    const bool bSite = *pcszSite != '\0';
    ar << std::string(pcszSite) << (bSite ? pURL->m_pSite->m_iSiteType : CReferrerSiteStatData::kNotClassified)
       << (bSite ? pURL->m_pSite->m_iEngineEntry : 0)
       << std::string(bSite && pURL->m_pSearchPhrase ? pURL->m_pSearchPhrase->key.c_str() : "");
    int iPhraseEngine = -1;
    const char* pcszPhrase = "";
    if (v.m_pSearchPhrase) {
        auto it = index.phrases.find(v.m_pSearchPhrase);
        if (it != index.phrases.end()) {
            iPhraseEngine = it->second.first;
            pcszPhrase = it->second.second;
        }
    }
    ar << iPhraseEngine << std::string(pcszPhrase);
    std::vector<std::pair<int, const char*>> items;
    std::vector<int> ads;
    const uintptr_t nAdKeys = 2u * m_vecAdvertising.size() + 2u;
    v.m_mapVisitedItem.mfn_v_ForEachKey([&](const void* pKey, unsigned int) {
        const auto k = reinterpret_cast<uintptr_t>(pKey);
        if (k < nAdKeys) {
            if (k >= 2 && k % 2 == 0) ads.push_back(static_cast<int>((k - 2) / 2));
            return;
        }
        auto it = index.items.find(pKey);
        if (it != index.items.end()) items.push_back(it->second);
    });
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : std::strcmp(a.second, b.second) < 0;
    });
    std::sort(ads.begin(), ads.end());
    ar << static_cast<int>(items.size());
    for (const auto& it : items) ar << it.first << std::string(it.second);
    ar << static_cast<int>(ads.size());
    for (int i : ads) ar << i;
    ar << v.m_iPathDepth;
}

void CExDayStatData::ApplyVisitState(CClientHostStatData& v, const CVisitState& st, bool bItems) {
    v.m_tmLastPageView = st.tLastPageView;
    if (st.bDepth) {
        // The visitor's hits are in the stored part of this day, which left
        // it out of the depths while its visit was open: it counts there
        // by this visit's end, with the depth of its last visit ended when
        // this one has no page.
        v.m_iPathDepth = st.iPathDepth;
        v.m_dwFlags |= kStatFlagVisitorOfDay | kStatFlagDepthSet;
    }
    if (v.m_pReferrerURL && !st.sSite.empty()) {
        CReferrerURLStatData& url = v.m_pReferrerURL->value;
        if (!url.m_pSite) {
            CReferrerSiteStatData& site = m_mapReferrerSite[st.sSite.c_str()];
            if (site.m_i64Hits == 0 && site.m_iSiteType == CReferrerSiteStatData::kNotClassified) {
                site.m_iSiteType = st.iSiteType;
                site.m_iEngineEntry = st.iEngineEntry;
            }
            url.m_pSite = &site;
        }
        const int iType = url.m_pSite->m_iSiteType;
        if (iType >= 0) m_dwReferrerFlags |= 4u;
        if (!url.m_pSearchPhrase && !st.sURLPhrase.empty() && iType >= 0 &&
            static_cast<size_t>(iType) < m_vecSearchEngine.size())
            url.m_pSearchPhrase = m_vecSearchEngine[static_cast<size_t>(iType)].m_mapSearchPhrase.GetAssoc(st.sURLPhrase.c_str());
    }
    if (st.iPhraseEngine >= 0 && static_cast<size_t>(st.iPhraseEngine) < m_vecSearchEngine.size())
        v.m_pSearchPhrase =
            &m_vecSearchEngine[static_cast<size_t>(st.iPhraseEngine)].m_mapSearchPhrase.GetAssoc(st.sPhrase.c_str())->value;
    // With the referrer and phrase linked: the part credited when the file
    // was written is counted again from the visit's start.
    TakeBackStay(v, st.tSettledFrom);
    if (!bItems) return;
    for (const auto& it : st.items) {
        const char* pcszKey = it.second.c_str();
        void* pKey = nullptr;
        switch (it.first) {
            case kVisitedFile: pKey = &m_mapFile[pcszKey]; break;
            case kVisitedDirectory: pKey = &m_mapDirectory[pcszKey]; break;
            case kVisitedTrackedFile: pKey = &m_mapTrackedFile[pcszKey]; break;
            case kVisitedStolenObject: pKey = &m_mapFileReferrer[pcszKey]; break;
            default: continue;
        }
        v.m_mapVisitedItem.mfn_b_Insert(pKey);
    }
    for (int i : st.ads)
        if (i >= 0 && static_cast<size_t>(i) < m_vecAdvertising.size()) v.m_mapVisitedItem.mfn_b_Insert(fn_p_AdvertVisitKey(i));
}

bool CExDayStatData::mfn_b_SaveLiveVisitorData(const std::string& sPath, int iStateDay) {
    CKFile file;
    if (!file.mfn_b_OpenSafeWrite(sPath, kStatFileMode)) {
        const std::string sMsg = fn_s_Format("failed in creating %s", sPath.c_str());
        LogError(sMsg, __LINE__);
        throw CKLoggedException(sMsg);
    }
    CKArchive ar(&file, CKArchive::store);
    WriteLiveVisitors(ar, iStateDay);
    ar.Close();
    if (!file.mfn_b_CommitSafeWrite()) throw CKException(fn_s_Format("failed in writing %s", sPath.c_str()));
    return true;
}

std::string CExDayStatData::mfn_s_SaveLiveVisitorData(const std::string& sName, int iStateDay) {
    CKFile file;
    if (!file.mfn_b_OpenMemoryWrite(sName)) {
        const std::string sMsg = fn_s_Format("failed in creating %s", sName.c_str());
        LogError(sMsg, __LINE__);
        throw CKLoggedException(sMsg);
    }
    CKArchive ar(&file, CKArchive::store);
    WriteLiveVisitors(ar, iStateDay);
    ar.Close();
    return file.mfn_s_CloseMemoryWrite();
}

bool CExDayStatData::mfn_b_LoadLiveVisitorData(const std::string& sPath, int iDay) {
    if (!fn_b_IsFileExist(sPath.c_str())) return true;
    CKFile file;
    if (!file.mfn_b_Open(sPath, "rb")) {
        LogError(fn_s_Format("failed in opening %s", sPath.c_str()), __LINE__);
        return false;
    }
    return ReadLiveVisitors(file, iDay);
}

bool CExDayStatData::mfn_b_LoadLiveVisitorBytes(const std::string& sBytes, const std::string& sName, int iDay) {
    CKFile file;
    if (!file.mfn_b_OpenMemoryRead(sBytes, sName)) {
        LogError(fn_s_Format("failed in opening %s", sName.c_str()), __LINE__);
        return false;
    }
    return ReadLiveVisitors(file, iDay);
}

bool CExDayStatData::ReadLiveVisitors(CKFile& file, int iDay) {
    const int iMaxDepth = CLogDataManager::X().mfn_x_GetWebLogOption().m_AnalyzeOption.m_iMaxPathDepth;
    CKArchive ar(&file, CKArchive::load);
    try {
        char szId[CKArchive::kMaxStringWord + 8];
        CClientHostStatData rec;
        CVisitState st;
        // The form with the visit state starts with a length word of 0 (the
        // first form's end); its state is taken only by the day it is open in.
        bool bState = false, bTakeState = false;
        int nWord = ar.ReadStringWord();
        if (nWord == 0) {
            if (ar.mfn_i64_GetBytesLeft() == 0) return true;
            std::string sMarker;
            ar >> sMarker;
            if (sMarker != kVisitStateMarker && sMarker != kVisitStateMarkerNoDepth)
                return true;  // a first-form end with bytes after it
            st.bDepth = sMarker == kVisitStateMarker;
            int iStateDay = 0;
            ar >> iStateDay;
            bState = true;
            bTakeState = iDay == kLiveStateToClose || (iDay != 0 && iDay == iStateDay);
            nWord = -1;
        }
        auto nextId = [&]() {
            if (nWord < 0) return fn_i_ReadArchiveKey(ar, szId);
            // The first id's length word is read already.
            const int n = nWord;
            nWord = -1;
            if (n == 0) return 0;
            ar.Read(szId, static_cast<unsigned int>(n));
            szId[n] = '\0';
            return static_cast<int>(strnlen(szId, static_cast<size_t>(n)));
        };
        while (nextId() > 0) {
            // Read apart first: a visitor cut off by damage never enters the day.
            ar >> rec;
            if (bState) ReadVisitState(ar, st);
            CClientHostStatData& v = m_mapClientHost[szId];
            v = rec;
            // Nothing counts in the new day until the visitor's next hit.
            v.CWebBaseStatData::mfn_v_Reset();
            v.m_i64StayLength = 0;
            // Located now: a visit that ends here without another hit counts
            // its end in the visitor tables all the same.
            if (!v.m_strClientHost.mfn_b_IsEmpty())
                v.m_pIPRange = CLogDataManager::X().mfn_x_GetIPInfo().mfn_p_GetIPRangeData(v.m_strClientHost.c_str());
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
            if (bTakeState) ApplyVisitState(v, st, iDay != kLiveStateToClose);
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
