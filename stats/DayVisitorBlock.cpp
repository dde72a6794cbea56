// Closing the visits of a visitor block before it joins the live day, and
// folding referring URLs into their sites and sites into search engines.
#include <cstring>

#include "stats/DayStatData.h"
#include "store/LogDataManager.h"

namespace {
// Counters, visit counts and stay 0; key, links and flags stay.
void EmptyReferrer(CReferrerStatData& r) {
    r.m_i64Hits = r.m_i64Visits = r.m_i64Bandwidth = r.m_i64PageViews = 0;
    r.m_dwSinglePageVisits = r.m_dwMultiPageVisits = 0;
    r.m_i64StayLength = 0;
}

bool IsBlankReferrer(const CFixedStrMapKeyString& key) {
    return key.mfn_b_IsEmpty() || std::strcmp(key.c_str(), "about:blank") == 0;
}
}  // namespace

int64_t CDayStatData::CreditStay(CClientHostStatData& v) {
    CDirectSink sink{*this};
    return CreditStayTo(v, sink);
}

void CDayStatData::TakeBackStay(CClientHostStatData& v, const CKTime& tFrom) {
    if (tFrom.GetTime() == 0) return;
    const int64_t s = (v.m_tmVisitStart - tFrom).GetTotalSeconds();
    if (s <= 0) return;
    v.m_i64StayLength -= s;
    m_TotalData.m_i64StayLength -= s;
    const int iHour = tFrom.GetHour();
    if (iHour >= 0 && static_cast<size_t>(iHour) < m_vecHourData.size()) m_vecHourData[iHour].m_i64StayLength -= s;
    // Counts wrap below zero; the stored entry the part added brings the sum
    // back (entries of 0 are not written).
    --m_mapStayLength[static_cast<unsigned int>(s / 60)];
    if (v.m_pReferrerURL) {
        v.m_pReferrerURL->value.m_i64StayLength -= s;
        if (v.m_pSearchPhrase) v.m_pSearchPhrase->m_i64StayLength -= s;
    }
    v.m_tmVisitStart = tFrom;
}

void CDayStatData::mfn_v_RefreshClientHostBeforeAdd(CClientHostStatData& v) {
    v.m_iPathDepth = v.m_pPathNode ? v.m_pPathNode->m_iDepth : 0;
    v.m_dwFlags |= kStatFlagDepthSet;
    CountClosedVisit(v);
}

void CDayStatData::mfn_v_RefreshVisitorBeforeAdd() {
    for (auto& e : m_mapClientHost) {
        CClientHostStatData& v = e.value;
        if (v.m_i64Hits <= 0) continue;
        mfn_v_RefreshClientHostBeforeAdd(v);
        CreditStay(v);
    }
    // The whole fold: the URLs' site links exist in the block alone, and a
    // block is one visit, so whether its engine referrers without a phrase
    // count for their engine is decided by that visit. The live day of a
    // visit filter is not folded again before it is saved.
    mfn_v_RefreshRefererSiteData();
}

void CDayStatData::mfn_v_RefreshRefererURLData() {
    const bool bShowSE = CLogDataManager::X().mfn_x_GetWebLogOption().m_bShowSEInReferrer;
    for (auto& e : m_mapReferrerURL) {
        CReferrerURLStatData& url = e.value;
        if (IsBlankReferrer(e.key)) {
            EmptyReferrer(url);
            continue;
        }
        // A URL without hits in this piece of the day may still hold the end
        // of a visit an earlier run left open (its single- or multi-page
        // visit and stay): that goes to its site as the rest of the visit
        // did, though the piece gives the site no search visit of its own.
        const bool bVisitEndsOnly = url.m_i64Hits == 0;
        if (bVisitEndsOnly && url.m_dwSinglePageVisits == 0 && url.m_dwMultiPageVisits == 0 && url.m_i64StayLength == 0)
            continue;
        if (url.m_pSite) {
            static_cast<CReferrerStatData&>(*url.m_pSite) += url;
            if (url.m_pSearchPhrase && !bVisitEndsOnly) {
                int& n = url.m_pSite->m_iSearchVisits;
                n += static_cast<int>(url.m_i64Visits);
                if (n < 1) n = 1;
            }
        }
        if (url.m_pSite && url.m_pSearchPhrase && !bShowSE) EmptyReferrer(url);
    }
}

void CDayStatData::mfn_v_RefreshRefererSiteData() {
    mfn_v_RefreshRefererURLData();
    mfn_v_FoldReferrerSites();
}

void CDayStatData::mfn_v_FoldReferrerSites(CReferrerStatSumData* pEngineSum) {
    const CWebLogOption& opt = CLogDataManager::X().mfn_x_GetWebLogOption();
    for (auto& e : m_mapReferrerSite) {
        CReferrerSiteStatData& site = e.value;
        if (IsBlankReferrer(e.key)) {
            EmptyReferrer(site);
            site.m_iSearchVisits = 0;
            continue;
        }
        if (opt.m_bIgnoreInternalReferrer && site.m_iSiteType == CReferrerSiteStatData::kInternalSite) {
            EmptyReferrer(site);
            continue;
        }
        const bool bEngine = site.m_iSiteType >= 0;
        // The engine index comes from the options of the run that classified
        // the site; one outside this day's list is not an engine here.
        if (bEngine && site.m_iSearchVisits > 0 && static_cast<size_t>(site.m_iSiteType) < m_vecSearchEngine.size()) {
            static_cast<CReferrerStatData&>(m_vecSearchEngine[site.m_iSiteType]) += site;
            if (pEngineSum) *pEngineSum += site;
        }
        if (opt.m_bShowSEInReferrer || !bEngine)
            m_TotalData.m_sumReferrerSite += site;
        else
            EmptyReferrer(site);
    }
}
