/*
 * Keeps one day's derived statistics in step with its base record: clearing, sizing, flag
 * handling, copying and merging all call the base class first and then treat the derived tables. A
 * record is reset, then initialised, which gives the depth and region vectors the lengths that
 * merging relies on. Merging goes through mfn_v_AddParts, where two bit masks choose the base and
 * derived steps; operator+= passes full masks. Keyed tables are merged entry by entry, vectors by
 * index.
 */
#include "stats/ExDayStatData.h"

#include "app/EventLogManager.h"
#include "base/Globals.h"

namespace {
const char* const kUnit = "ExDayStatData";

template <class M>
void AddMap(M& dst, const M& src) {
    // The lookup result is dereferenced unchecked, so it has to yield an entry even for a key dst
    // lacks. dst must not be src, since the walk runs over src while dst is changed.
    for (auto* p = src.mfn_p_GetFirstAssoc(); p; p = src.mfn_p_GetNextAssoc(p))
        dst.mfn_p_GetAssocLike(*p)->value += p->value;
}
template <class M>
void AddNetworkMap(M& dst, const M& src) {
    for (auto* p = src.mfn_p_GetFirstAssoc(); p; p = src.mfn_p_GetNextAssoc(p)) dst[p->key] += p->value;
}
// Grows or cuts v to exactly n entries; existing entries keep their values.
template <class T>
void Size(kvector<T>& v, size_t n) {
    // A vector already at length n is left alone with its old counts, so only a reset beforehand
    // gives a fresh start.
    if (v.size() != n) v.resize(n);
}

// The derived string maps, in merge order; the last two hold referrer
// records.
template <class D, class F>
void ForEachDerivedBaseMap(D& d, F f) {
    // A map listed here is covered by reset and both flag passes, but mfn_v_AddParts and operator=
    // name their maps singly and need their own line for it.
    f(d.m_mapSearchKeyword);
    f(d.m_mapOS);
    f(d.m_mapSpider);
    f(d.m_mapBrowser);
    f(d.m_mapTopDomain);
    f(d.m_mapDomain);
    f(d.m_mapISP);
}
}  // namespace

CExDayStatData::CExDayStatData(const CExDayStatData& o) : CDayStatData() { *this = o; }

CExDayStatData::~CExDayStatData() = default;

void CExDayStatData::mfn_v_Reset() {
    CDayStatData::mfn_v_Reset();
    m_mapVisitorDayData.RemoveAll();
    ForEachDerivedBaseMap(*this, [](auto& m) { m.RemoveAll(); });
    m_mapSearchPhrase.RemoveAll();
    m_mapDept.RemoveAll();
    m_mapClassCNet.RemoveAll();
    m_mapClassBNet.RemoveAll();
    m_mapClassANet.RemoveAll();
    m_mapUniqueVisitor.RemoveAll();
    m_vecVisitDepth.clear();
    m_vecRegion.clear();
    m_IPv4Data.mfn_v_Reset();
    m_IPv6Data.mfn_v_Reset();
    m_IPv6TunnelData.mfn_v_Reset();
    // Clearing this mark lets the derived tables be generated again for new content.
    m_bPreprocessed = false;
    m_bReferrerSitesOpen = false;
}

void CExDayStatData::mfn_v_Init(const CProjectData& project, const CProfileData& profile) {
    CDayStatData::mfn_v_Init(project, profile);
    Size(m_vecRegion, kRegionCount);
    Size(m_vecVisitDepth, kVisitDepthCount);
}

void CExDayStatData::mfn_v_ClearTableFlags() {
    CDayStatData::mfn_v_ClearTableFlags();
    auto clear = [](auto& m) {
        for (auto& e : m) e.value.mfn_v_ClearFlags();
    };
    ForEachDerivedBaseMap(*this, clear);
    clear(m_mapSearchPhrase);
    clear(m_mapDept);
    clear(m_mapClassCNet);
    clear(m_mapClassBNet);
    clear(m_mapClassANet);
    // Visit depths and unique visitors are left out because they hold plain numbers.
    for (CRegionData& r : m_vecRegion) r.mfn_v_ClearFlags();
}

void CExDayStatData::mfn_v_InfectTableFlags() {
    CDayStatData::mfn_v_InfectTableFlags();
    auto infect = [](auto& m) {
        for (auto& e : m) e.value.mfn_v_InfectFlags();
    };
    ForEachDerivedBaseMap(*this, infect);
    infect(m_mapSearchPhrase);
    infect(m_mapDept);
    for (CRegionData& r : m_vecRegion) r.mfn_v_InfectFlags();
}

CExDayStatData& CExDayStatData::operator+=(const CExDayStatData& o) {
    mfn_v_AddParts(o, kAddAllParts, kAddAllExParts);
    return *this;
}

void CExDayStatData::mfn_v_AddParts(const CExDayStatData& o, uint32_t dwParts, uint32_t dwExParts) {
    // The base step must come first: it adds to the unique visitor total, which the last step
    // below replaces. With days of 3 and 4 visitors sharing 2, the base gives 7 and the merged
    // table then sets 5; in reverse order the result would be 9.
    CDayStatData::mfn_v_AddParts(o, dwParts);
    if (dwExParts & kAddSearchKeyword) AddMap(m_mapSearchKeyword, o.m_mapSearchKeyword);
    if (dwExParts & kAddSearchPhrase) AddMap(m_mapSearchPhrase, o.m_mapSearchPhrase);
    if (dwExParts & kAddOS) AddMap(m_mapOS, o.m_mapOS);
    if (dwExParts & kAddSpider) AddMap(m_mapSpider, o.m_mapSpider);
    if (dwExParts & kAddBrowser) AddMap(m_mapBrowser, o.m_mapBrowser);
    if (dwExParts & kAddTopDomain) AddMap(m_mapTopDomain, o.m_mapTopDomain);
    if (dwExParts & kAddDomain) AddMap(m_mapDomain, o.m_mapDomain);
    if (dwExParts & kAddISP) AddMap(m_mapISP, o.m_mapISP);
    if (dwExParts & kAddDept) AddMap(m_mapDept, o.m_mapDept);
    if (dwExParts & kAddClassANet) AddNetworkMap(m_mapClassANet, o.m_mapClassANet);
    if (dwExParts & kAddClassBNet) AddNetworkMap(m_mapClassBNet, o.m_mapClassBNet);
    if (dwExParts & kAddClassCNet) AddNetworkMap(m_mapClassCNet, o.m_mapClassCNet);
    if (dwExParts & kAddVisitDepth) {
        // The shorter vector sets the limit, so merging 21 depths into a record that was reset but
        // not initialised adds none and logs nothing.
        for (size_t i = 0; i < m_vecVisitDepth.size() && i < o.m_vecVisitDepth.size(); ++i)
            m_vecVisitDepth[i] += o.m_vecVisitDepth[i];
    }
    if (dwExParts & kAddAddressFamilies) {
        m_IPv4Data += o.m_IPv4Data;
        m_IPv6Data += o.m_IPv6Data;
        m_IPv6TunnelData += o.m_IPv6TunnelData;
    }
    if (dwExParts & kAddRegion) {
        // The index is the country id, so unequal lengths skip the whole step; two empty vectors
        // pass silently.
        if (m_vecRegion.size() == o.m_vecRegion.size()) {
            for (size_t i = 0; i < m_vecRegion.size(); ++i) m_vecRegion[i] += o.m_vecRegion[i];
        } else {
            fn_v_DebugErrorMessage(kUnit, 113, "invalid parameter");
        }
    }
    if (dwExParts & kAddUniqueVisitor) {
        for (auto* p = o.m_mapUniqueVisitor.mfn_p_GetFirstAssoc(); p; p = o.m_mapUniqueVisitor.mfn_p_GetNextAssoc(p))
            m_mapUniqueVisitor.mfn_p_GetAssocLike(*p)->value.m_iValue += p->value.m_iValue;
        // Visitors are counted once by key. While the merged table is empty, the total from the
        // base step stands.
        if (!m_mapUniqueVisitor.IsEmpty()) m_TotalData.m_i64UniqueVisitors = m_mapUniqueVisitor.GetCount();
    }
}

CExDayStatData& CExDayStatData::operator=(const CExDayStatData& o) {
    if (this == &o) return *this;
    CDayStatData::operator=(o);
    m_mapSearchKeyword = o.m_mapSearchKeyword;
    m_mapSearchPhrase = o.m_mapSearchPhrase;
    m_mapOS = o.m_mapOS;
    m_mapSpider = o.m_mapSpider;
    m_mapBrowser = o.m_mapBrowser;
    m_mapTopDomain = o.m_mapTopDomain;
    m_mapDomain = o.m_mapDomain;
    m_mapISP = o.m_mapISP;
    m_mapDept = o.m_mapDept;
    m_mapClassCNet = o.m_mapClassCNet;
    m_mapClassBNet = o.m_mapClassBNet;
    m_mapClassANet = o.m_mapClassANet;
    m_vecVisitDepth = o.m_vecVisitDepth;
    m_IPv4Data = o.m_IPv4Data;
    m_IPv6Data = o.m_IPv6Data;
    m_IPv6TunnelData = o.m_IPv6TunnelData;
    m_vecRegion = o.m_vecRegion;
    m_mapUniqueVisitor = o.m_mapUniqueVisitor;
    // Both marks describe the tables just copied, so they travel with them; mfn_v_AddParts leaves
    // the target's marks unchanged.
    m_bPreprocessed = o.m_bPreprocessed;
    m_bReferrerSitesOpen = o.m_bReferrerSitesOpen;
    return *this;
}
