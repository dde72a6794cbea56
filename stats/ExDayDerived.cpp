// The tables a day derives from its base tables right before it is written:
// departments, networks and address families, search phrases and keywords,
// agent names, domains, countries, providers, visit depths, unique visitors
// and the sums of the day totals.

#include <algorithm>
#include <cstring>
#include <string>

#include "app/EventLogManager.h"
#include "base/Globals.h"
#include "classify/IPAddr.h"
#include "classify/IntranetOption.h"
#include "config/ProfileData.h"
#include "stats/ExDayStatData.h"
#include "store/LogDataManager.h"

namespace {
const char* const kUnit = "ExDayStatData";

// A visitor's counters, visit counts and stay added to a referrer-form entry
// (a region record hides the visitor overload behind its own operator+=).
void AddVisitor(CReferrerStatData& dst, const CClientHostStatData& v) { dst += v; }

bool HasHits(const CClientHostStatData& v) { return v.m_i64Hits > 0; }
bool HasHitsAndKey(const CClientHostMap::CAssoc& a) { return a.value.m_i64Hits > 0 && !a.key.mfn_b_IsEmpty(); }
// For the tables that count single- and multi-page visits by visitor
// (departments, networks, countries) and visitors by the depth of their
// last visit: also a visitor carried in from
// "live.dat" whose visit ended here without a hit, so that its end counts
// where its visit does (rows without hits are not written; the store adds
// them to the visitor's own day).
bool CountsVisitEnd(const CClientHostStatData& v) {
    return v.m_i64Hits > 0 || v.m_dwSinglePageVisits > 0 || v.m_dwMultiPageVisits > 0;
}
bool CountsVisitEndAndKey(const CClientHostMap::CAssoc& a) { return CountsVisitEnd(a.value) && !a.key.mfn_b_IsEmpty(); }
// For the visit-depth table: besides, a visitor whose hits are in the day's
// stored part, where its visit was open and it was left out, so that its
// visit's end counts it here even when that visit had no page.
bool CountsInDepths(const CClientHostMap::CAssoc& a) {
    return (CountsVisitEnd(a.value) || (a.value.m_dwFlags & kStatFlagVisitorOfDay) != 0) && !a.key.mfn_b_IsEmpty();
}

// A location string, "" for the none index (or one the table lacks).
const char* LocationString(const CIPInfo& info, uint32_t dwIndex) {
    const char* psz = info.mfn_psz_GetString(dwIndex);
    return psz ? psz : "";
}

// Country ids outside the table count as "Unknown".
size_t CountryIndex(int64_t id) {
    return id >= 0 && id < static_cast<int64_t>(CExDayStatData::kRegionCount) ? static_cast<size_t>(id) : 0;
}

void AddRegion(kvector<CRegionData>& vec, size_t iCountry, const char* pcszState, const char* pcszCity,
               const CClientHostStatData& v) {
    CRegionData& country = vec[iCountry];
    AddVisitor(country, v);
    if (!*pcszState) return;
    CRegionData& state = country.m_mapChild[pcszState];
    AddVisitor(state, v);
    if (*pcszCity) AddVisitor(state.m_mapChild[pcszCity], v);
}

template <class Sum, class M>
void SumMap(Sum& sum, const M& map) {
    for (auto* p = map.mfn_p_GetFirstAssoc(); p; p = map.mfn_p_GetNextAssoc(p)) sum += p->value;
}
}  // namespace

void CExDayStatData::mfn_v_PreprocessData(const CProjectData& /*project*/, const CProfileData& profile,
                                          bool bFoldSites) {
    if (m_bPreprocessed) {
        KVSA_DEBUG_ERROR_MSG("derived tables already generated");
        return;
    }
    mfn_v_GenerateExData(profile, bFoldSites);
    mfn_v_GenerateSumData();
    m_bPreprocessed = true;
}

void CExDayStatData::mfn_v_FoldOpenSites() {
    if (!m_bReferrerSitesOpen) return;
    mfn_v_FoldReferrerSites(&m_TotalData.m_sumSearchEngine);
    m_bReferrerSitesOpen = false;
}

void CExDayStatData::mfn_v_GenerateExData(const CProfileData& profile, bool bFoldSites) {
    // A visit filter's blocks were folded when they were added.
    if (!profile.m_pVisitorFilter) {
        mfn_v_RefreshRefererURLData();
        if (bFoldSites)
            mfn_v_FoldReferrerSites();
        else
            m_bReferrerSitesOpen = true;
    }
    mfn_v_GenerateIntranetDeptData();
    mfn_v_GenerateIPMap();
    mfn_v_GenerateSearchPhraseMap();
    mfn_v_GenerateSearchKeywordMap();
    mfn_v_GenerateAgentsMap();
    mfn_v_GenerateTopDomainsMap();
    mfn_v_GenerateRegionMap();
    mfn_v_GenerateISPMap();
    mfn_v_GenerateDepthVisit();
    mfn_v_GenerateUniqueVisitorData(profile);
}

void CExDayStatData::mfn_v_GenerateIntranetDeptData() {
    const CIntranetOption& intranet = CLogDataManager::X().mfn_x_GetWebLogOption().m_IntranetOption;
    if (intranet.m_vecRecord.empty()) return;
    m_mapDept.RemoveAll();
    for (auto& a : m_mapClientHost) {
        CClientHostStatData& v = a.value;
        if (!CountsVisitEnd(v)) continue;
        CIPAddr addr;
        if (!fn_b_Ascii2Addr(v.m_strClientHost.c_str(), addr)) continue;
        v.m_pIntranetDept = intranet.mfn_p_GetIPRecordDataByIP(addr);
        if (v.m_pIntranetDept && !v.m_pIntranetDept->m_strDeptName.empty())
            AddVisitor(m_mapDept[v.m_pIntranetDept->m_strDeptName.c_str()], v);
    }
}

void CExDayStatData::mfn_v_GenerateIPMap() {
    m_mapClassANet.RemoveAll();
    m_mapClassBNet.RemoveAll();
    m_mapClassCNet.RemoveAll();
    for (auto& a : m_mapClientHost) {
        if (!CountsVisitEndAndKey(a)) continue;
        const CClientHostStatData& v = a.value;
        CIPAddr addr;
        if (!fn_b_Ascii2Addr(v.m_strClientHost.c_str(), addr)) continue;
        unsigned int ip = 0;
        if (addr.mfn_i_GetFamily() == CIPAddr::emFamilyIPV4) {
            m_IPv4Data += v;
            ip = addr.mfn_dw_GetIPV4();
        } else if (addr.mfn_b_IsIPV6ToIPV4TunnelAddr(ip)) {
            m_IPv6TunnelData += v;
        } else {
            m_IPv6Data += v;
            continue;
        }
        AddVisitor(m_mapClassCNet[ip & 0xFFFFFF00u], v);
        AddVisitor(m_mapClassBNet[ip & 0xFFFF0000u], v);
        AddVisitor(m_mapClassANet[ip & 0xFF000000u], v);
    }
}

void CExDayStatData::mfn_v_GenerateSearchPhraseMap() {
    m_mapSearchPhrase.RemoveAll();
    for (const CSearchEngineStatData& engine : m_vecSearchEngine)
        for (auto& p : engine.m_mapSearchPhrase) m_mapSearchPhrase[p.key.c_str()] += p.value;
}

void CExDayStatData::mfn_v_GenerateSearchKeywordMap() {
    if (m_mapSearchPhrase.IsEmpty()) return;
    m_mapSearchKeyword.RemoveAll();
    std::string sWord;
    for (auto& p : m_mapSearchPhrase) {
        const CWebBaseStatData& counters = p.value;
        // Pieces between blanks and double quotes; the separators are the
        // only bytes trimming or the skip rule could remove, so a piece
        // counts exactly when it is not empty.
        const char* s = p.key.c_str();
        while (*s) {
            const size_t n = std::strcspn(s, " \"");
            if (n > 0) {
                sWord.assign(s, n);
                m_mapSearchKeyword[sWord.c_str()] += counters;
            }
            s += n;
            if (*s) ++s;
        }
    }
}

void CExDayStatData::mfn_v_GenerateAgentsMap() {
    CLogDataManager& dm = CLogDataManager::X();
    if (!dm.mfn_x_GetAgentSearchTree().mfn_b_IsBuildTree()) dm.mfn_v_BuildAgentSearchTree();
    m_mapOS.RemoveAll();
    m_mapSpider.RemoveAll();
    m_mapBrowser.RemoveAll();
    CBaseStatMap* apTarget[kAgentKindCount] = {};
    apTarget[emAKOperatingSystem] = &m_mapOS;
    apTarget[emAKSpider] = &m_mapSpider;
    apTarget[emAKBrowser] = &m_mapBrowser;
    char szCapped[kMaxAgentScanLength + 1];
    CAgentNames names;
    std::string sName;
    for (auto& a : m_mapAgent) {
        const char* pcszAgent = a.key.c_str();
        if (a.key.mfn_n_GetLength() > kMaxAgentScanLength) {
            std::memcpy(szCapped, pcszAgent, kMaxAgentScanLength);
            szCapped[kMaxAgentScanLength] = '\0';
            pcszAgent = szCapped;
        }
        dm.mfn_v_ParseAgentStr(pcszAgent, names);
        for (int k = 0; k < kAgentKindCount; ++k) {
            if (!names.mfn_b_Has(k)) continue;
            sName.assign(names.mfn_sv_Get(k));
            (*apTarget[k])[sName.c_str()] += a.value;
        }
    }
}

void CExDayStatData::mfn_v_GenerateTopDomainsMap() {
    const CIPInfo& info = CLogDataManager::X().mfn_x_GetIPInfo();
    m_mapDomain.RemoveAll();
    m_mapTopDomain.RemoveAll();
    for (auto& a : m_mapClientHost) {
        const CClientHostStatData& v = a.value;
        if (!HasHits(v)) continue;
        const char* pcszDomain = nullptr;
        if (v.m_pIntranetDept && !v.m_pIntranetDept->m_strDomain.empty())
            pcszDomain = v.m_pIntranetDept->m_strDomain.c_str();
        else if (v.m_pIPRange && v.m_pIPRange->m_dwDomain != CIPInfo::kNoString)
            pcszDomain = info.mfn_psz_GetString(v.m_pIPRange->m_dwDomain);
        if (!pcszDomain) continue;
        m_mapDomain[pcszDomain] += v;
        if (!*pcszDomain) {
            m_mapTopDomain[""] += v;
        } else if (const char* pDot = std::strchr(pcszDomain, '.'); pDot && pDot[1]) {
            m_mapTopDomain[pDot + 1] += v;
        }
    }
}

void CExDayStatData::mfn_v_GenerateRegionMap() {
    const CIPInfo& info = CLogDataManager::X().mfn_x_GetIPInfo();
    // The records of the day's start are made new in place, not torn down
    // and built again: a small day's close would otherwise do that for every
    // country each time.
    for (CRegionData& r : m_vecRegion) r.mfn_v_Reset();
    m_vecRegion.resize(kRegionCount);
    for (auto& a : m_mapClientHost) {
        if (!CountsVisitEndAndKey(a)) continue;
        const CClientHostStatData& v = a.value;
        if (const CIPRecord* rec = v.m_pIntranetDept) {
            AddRegion(m_vecRegion, CountryIndex(rec->m_eCountry), rec->m_strState.c_str(), rec->m_strCity.c_str(), v);
        } else if (v.m_pIPRange) {
            const CCityData* city = info.mfn_p_GetCityData(v.m_pIPRange);
            if (!city) continue;
            AddRegion(m_vecRegion, CountryIndex(city->m_dwCountry), LocationString(info, city->m_dwState),
                      LocationString(info, city->m_dwCity), v);
        }
    }
}

void CExDayStatData::mfn_v_GenerateISPMap() {
    const CIPInfo& info = CLogDataManager::X().mfn_x_GetIPInfo();
    m_mapISP.RemoveAll();
    for (auto& a : m_mapClientHost) {
        if (!HasHitsAndKey(a)) continue;
        const CClientHostStatData& v = a.value;
        const char* pcszISP = nullptr;
        if (v.m_pIntranetDept && !v.m_pIntranetDept->m_strISP.empty())
            pcszISP = v.m_pIntranetDept->m_strISP.c_str();
        else if (v.m_pIPRange && v.m_pIPRange->m_dwProvider != CIPInfo::kNoString)
            pcszISP = info.mfn_psz_GetString(v.m_pIPRange->m_dwProvider);
        if (pcszISP) m_mapISP[pcszISP] += v;
    }
}

void CExDayStatData::mfn_v_GenerateDepthVisit() {
    if (m_vecVisitDepth.size() != kVisitDepthCount) m_vecVisitDepth.resize(kVisitDepthCount);
    for (auto& a : m_mapClientHost) {
        CClientHostStatData& v = a.value;
        // What the visitor's next visit would set as the depth of the visit
        // it ends: that visit's depth, none without a page; for a carried
        // visit ended already, what its end noted.
        const int iMax = static_cast<int>(kVisitDepthCount) - 1;
        auto bucket = [iMax](int d) { return d <= 0 ? 0 : (d > iMax ? iMax : d); };
        const int iNext = v.m_pPathNode                     ? bucket(v.m_pPathNode->m_iDepth)
                          : v.m_tmLastAccess.GetTime() == 0 ? bucket(std::max(v.m_iLastVisitDepth, 0))
                                                            : 0;
        v.m_iDepthCounted = v.m_iLastVisitDepth = -1;
        if (!CountsInDepths(a)) continue;
        if (v.m_dwFlags & kStatFlagVisitOpen) continue;
        const int d = v.m_pPathNode ? v.m_pPathNode->m_iDepth : v.m_iPathDepth;
        v.m_iDepthCounted = bucket(d);
        v.m_iLastVisitDepth = iNext;
        ++m_vecVisitDepth[static_cast<size_t>(v.m_iDepthCounted)];
    }
}

void CExDayStatData::mfn_v_GenerateUniqueVisitorData(const CProfileData& profile) {
    if (!profile.m_bUniqueVisitorStat) return;
    m_mapUniqueVisitor.RemoveAll();
    for (auto& a : m_mapClientHost)
        if (a.value.m_tmVisitStart >= m_tmFirst)
            m_mapUniqueVisitor[a.key.c_str()] = static_cast<int>(static_cast<uint32_t>(a.value.m_i64Visits));
    if (!m_mapUniqueVisitor.IsEmpty()) m_TotalData.m_i64UniqueVisitors = m_mapUniqueVisitor.GetCount();
}

void CExDayStatData::mfn_v_GenerateSumData() {
    CWebDailyStatData& t = m_TotalData;
    t.m_i64HTTPErrors = 0;
    for (auto& e : m_mapHTTPError) t.m_i64HTTPErrors += e.value.m_i64Hits;
    for (auto& e : m_mapWin32Error) t.m_i64Win32Errors += e.value.m_i64Hits;

    const size_t nTypes = CLogDataManager::X().mfn_x_GetWebLogOption().m_vecFileType.size() + 1;
    if (m_vecFileType.size() != nTypes) m_vecFileType.resize(nTypes);
    for (auto& f : m_mapFile) {
        if (f.value.m_pAliasOf) continue;
        t.m_sumFile += f.value;
        const int64_t i = static_cast<int64_t>(f.value.m_iFileType) + 1;
        if (i >= 0 && i < static_cast<int64_t>(m_vecFileType.size()))
            m_vecFileType[static_cast<size_t>(i)] += f.value;
        else
            KVSA_DEBUG_ERROR_MSG(f.key.c_str());
    }
    if (m_vecFileType.size() > 1) t.m_i64PageViews += m_vecFileType[1].m_i64Hits;
    if (m_vecFileType.size() > 2) t.m_i64DownloadHits += m_vecFileType[2].m_i64Hits;
    if (m_vecFileType.size() > 3) t.m_i64ImageHits += m_vecFileType[3].m_i64Hits;

    SumMap(t.m_sumDirectory, m_mapDirectory);
    SumMap(t.m_sumFileExt, m_mapFileExt);
    SumMap(t.m_sumFileReferrer, m_mapFileReferrer);
    SumMap(t.m_sumTrackedFile, m_mapTrackedFile);
    SumMap(t.m_sumOS, m_mapOS);
    SumMap(t.m_sumBrowser, m_mapBrowser);
    SumMap(t.m_sumSpider, m_mapSpider);
    SumMap(t.m_sumTopDomain, m_mapTopDomain);
    SumMap(t.m_sumDomain, m_mapDomain);
    SumMap(t.m_sumISP, m_mapISP);
    SumMap(t.m_sumDept, m_mapDept);
    SumMap(t.m_sumUser, m_mapUser);
    SumMap(t.m_sumSearchPhrase, m_mapSearchPhrase);
    SumMap(t.m_sumSearchKeyword, m_mapSearchKeyword);
    SumMap(t.m_sumServerName, m_mapServerName);
    SumMap(t.m_sumSiteName, m_mapSiteName);
    SumMap(t.m_sumIPPort, m_mapIPPort);
    SumMap(t.m_sumComputerName, m_mapComputerName);
    SumMap(t.m_sumHostName, m_mapHostName);
    for (const CWebBaseStatData& ft : m_vecFileType) t.m_sumFileType += ft;
    for (const CSearchEngineStatData& e : m_vecSearchEngine) t.m_sumSearchEngine += e;

    t.m_i64PathHits += m_PathTree.mfn_i64_GetHitsCount();
    t.m_i64SinglePathHits += m_PathTree.mfn_i64_GetSingleAccessHitsCount();
}
