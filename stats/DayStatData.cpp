/*
 * Resets, sizes, copies and sums the figures of one day. The constructor leaves a day empty
 * through mfn_v_Reset, and mfn_v_Init must then give the vectors their lengths, because a merge
 * adds two vectors only when their sizes agree. Merging goes through mfn_v_AddParts, where a bit
 * mask picks the steps and operator+= asks for all of them. The flag walks share two table lists,
 * so clearing and infecting reach the same tables. Reset, assignment and addition each name the
 * members by hand, so a new member has to be entered in all three.
 */
#include "stats/DayStatData.h"

#include "app/EventLogManager.h"
#include "base/Globals.h"
#include "config/ProjectData.h"
#include "store/LogDataManager.h"

namespace {
// Debug-mode log lines of day merges name this unit.
const char* const kUnit = "PeriodStatData";

// Every entry of src added into dst's entry of the same key (inserted when
// missing) with the record's own operator+=.
template <class M>
void AddMap(M& dst, const M& src) {
    // Only dst can gain entries during the walk, so src must be a different table. A key found in
    // src alone ends up with a new dst entry that has received src's value.
    for (auto* p = src.mfn_p_GetFirstAssoc(); p; p = src.mfn_p_GetNextAssoc(p))
        dst.mfn_p_GetAssocLike(*p)->value += p->value;
}

// Element i of src added to element i of dst when both have the same size;
// otherwise nothing is added (debug-mode line).
template <class T>
void AddVector(kvector<T>& dst, const kvector<T>& src, int iLine) {
    // A day that was reset but not initialised has empty vectors, so adding 24 hour records to its
    // 0 leaves it at 0. Two empty vectors count as equal and pass through the loop without effect.
    if (dst.size() != src.size()) {
        fn_v_DebugErrorMessage(kUnit, iLine, "invalid parameter");
        return;
    }
    for (size_t i = 0; i < dst.size(); ++i) dst[i] += src[i];
}

template <class M>
void ClearFlags(M& map) {
    for (auto& e : map) e.value.mfn_v_ClearFlags();
}
template <class M>
void InfectFlags(M& map) {
    for (auto& e : map) e.value.mfn_v_InfectFlags();
}

// The tables cleared and infected together, in walk order.
template <class F>
void ForEachFlaggedMap(CDayStatData& d, F f) {
    // A table with flag words has to be listed here or in ForEachServerMap, otherwise neither the
    // clear walk nor the infect walk reaches it. The visit-length table is in neither list because
    // its values are plain counts.
    f(d.m_mapClientHost);
    f(d.m_mapRemoteHost);
    f(d.m_mapUser);
    f(d.m_mapFile);
    f(d.m_mapDirectory);
    f(d.m_mapFileExt);
    f(d.m_mapAgent);
    f(d.m_mapHTTPError);
    f(d.m_mapWin32Error);
    f(d.m_mapFileReferrer);
    f(d.m_mapReferrerURL);
    f(d.m_mapReferrerSite);
    f(d.m_mapTrackedFile);
}
template <class F>
void ForEachServerMap(CDayStatData& d, F f) {
    // Kept apart from the list above because both flag walks visit the search engines between the
    // two groups.
    f(d.m_mapServerName);
    f(d.m_mapSiteName);
    f(d.m_mapIPPort);
    f(d.m_mapComputerName);
    f(d.m_mapHostName);
}
}  // namespace

// Virtual dispatch inside a constructor stops at this class, and the qualified name makes that
// plain: a derived class has to reset its own members.
CDayStatData::CDayStatData() { CDayStatData::mfn_v_Reset(); }

CDayStatData::CDayStatData(const CDayStatData& o) { *this = o; }

CDayStatData::~CDayStatData() = default;

void CDayStatData::mfn_v_Reset() {
    m_tmFirst = CKTime();
    m_tmLast = CKTime();
    m_bHasData = false;
    m_iReserved = -1;
    m_dwReferrerFlags = 0;
    m_TotalData.mfn_v_Reset();
    m_mapComputerName.RemoveAll();
    m_mapHostName.RemoveAll();
    m_mapIPPort.RemoveAll();
    m_mapServerName.RemoveAll();
    m_mapSiteName.RemoveAll();
    m_mapClientHost.RemoveAll();
    m_mapRemoteHost.RemoveAll();
    m_mapUser.RemoveAll();
    m_mapFile.RemoveAll();
    m_mapDirectory.RemoveAll();
    m_mapFileExt.RemoveAll();
    m_mapAgent.RemoveAll();
    m_mapHTTPError.RemoveAll();
    m_mapWin32Error.RemoveAll();
    m_mapFileReferrer.RemoveAll();
    m_mapReferrerURL.RemoveAll();
    m_mapReferrerSite.RemoveAll();
    m_mapTrackedFile.RemoveAll();
    m_mapStayLength.RemoveAll();
    // The vectors lose their elements here instead of being zeroed. Until mfn_v_Init runs again
    // there is no hour record to credit, and CreditStayTo skips the hour when its index is beyond
    // the vector.
    m_vecFileType.clear();
    m_vecSearchEngine.clear();
    m_vecServerAttack.clear();
    m_vecAdvertising.clear();
    m_vecHourData.clear();
    m_PathTree.mfn_v_Reset();
    m_AddressSet.mfn_v_Reset();
    m_vecCarriedEnd.clear();
}

void CDayStatData::mfn_v_Init(const CProjectData& project, const CProfileData& /*profile*/) {
    const CWebLogOption& opt = CLogDataManager::X().mfn_x_GetWebLogOption();
    // The extra element makes room for file type -1, since mfn_v_GenerateSumData indexes by type +
    // 1. With 3 configured types there are 4 elements: type -1 goes to element 0 and type 2 to
    // element 3.
    m_vecFileType.resize(opt.m_vecFileType.size() + 1);
    m_vecSearchEngine.resize(opt.m_vecSearchEngine.size());
    m_vecAdvertising.resize(project.m_vecAdvertisingDefinition.size());
    // One element per hour, indexed directly by GetHour(), 0 to 23.
    m_vecHourData.resize(24);
}

void CDayStatData::mfn_v_ClearTableFlags() {
    ForEachFlaggedMap(*this, [](auto& m) { ClearFlags(m); });
    for (CSearchEngineStatData& e : m_vecSearchEngine) e.mfn_v_ClearFlags();
    ForEachServerMap(*this, [](auto& m) { ClearFlags(m); });
}

void CDayStatData::mfn_v_InfectTableFlags() {
    ForEachFlaggedMap(*this, [](auto& m) { InfectFlags(m); });
    for (CSearchEngineStatData& e : m_vecSearchEngine) e.mfn_v_InfectFlags();
    ForEachServerMap(*this, [](auto& m) { InfectFlags(m); });
}

CDayStatData& CDayStatData::operator=(const CDayStatData& o) {
    if (this == &o) return *this;
    m_tmFirst = o.m_tmFirst;
    m_tmLast = o.m_tmLast;
    m_bHasData = o.m_bHasData;
    m_iReserved = o.m_iReserved;
    m_dwReferrerFlags = o.m_dwReferrerFlags;
    m_TotalData = o.m_TotalData;
    m_mapComputerName = o.m_mapComputerName;
    m_mapHostName = o.m_mapHostName;
    m_mapIPPort = o.m_mapIPPort;
    m_mapServerName = o.m_mapServerName;
    m_mapSiteName = o.m_mapSiteName;
    m_mapClientHost = o.m_mapClientHost;
    m_mapRemoteHost = o.m_mapRemoteHost;
    m_mapUser = o.m_mapUser;
    m_mapFile = o.m_mapFile;
    m_mapDirectory = o.m_mapDirectory;
    m_mapFileExt = o.m_mapFileExt;
    m_mapAgent = o.m_mapAgent;
    m_mapHTTPError = o.m_mapHTTPError;
    m_mapWin32Error = o.m_mapWin32Error;
    m_mapFileReferrer = o.m_mapFileReferrer;
    m_mapReferrerURL = o.m_mapReferrerURL;
    m_mapReferrerSite = o.m_mapReferrerSite;
    m_mapTrackedFile = o.m_mapTrackedFile;
    m_mapStayLength = o.m_mapStayLength;
    m_vecFileType = o.m_vecFileType;
    m_vecSearchEngine = o.m_vecSearchEngine;
    m_vecServerAttack = o.m_vecServerAttack;
    m_vecAdvertising = o.m_vecAdvertising;
    m_vecHourData = o.m_vecHourData;
    m_PathTree = o.m_PathTree;
    m_AddressSet = o.m_AddressSet;
    m_vecCarriedEnd = o.m_vecCarriedEnd;
    return *this;
}

CDayStatData& CDayStatData::operator+=(const CDayStatData& o) {
    mfn_v_AddParts(o, kAddAllParts);
    return *this;
}

// The vector steps' debug lines name fixed line numbers, the same whichever
// caller adds.
void CDayStatData::mfn_v_AddParts(const CDayStatData& o, uint32_t dwParts) {
    if (dwParts & kAddTotals) {
        // With data on both sides the span becomes the union: 08:00-12:00 plus 10:00-15:00 gives
        // 08:00-15:00.
        if (m_bHasData && o.m_bHasData) {
            if (o.m_tmFirst < m_tmFirst) m_tmFirst = o.m_tmFirst;
            if (o.m_tmLast > m_tmLast) m_tmLast = o.m_tmLast;
        } else if (o.m_bHasData) {
            // A day without data has times of 0 after a reset, and a comparison would keep that 0
            // as the first time. The span of o is therefore taken over whole. When o has no data,
            // the span stays as it is.
            m_tmFirst = o.m_tmFirst;
            m_tmLast = o.m_tmLast;
            m_bHasData = true;
        }
        // Referrer kinds and totals are added even when o is not marked as having data.
        m_dwReferrerFlags |= o.m_dwReferrerFlags;
        m_TotalData += o.m_TotalData;
    }
    if (dwParts & kAddClientHost) {
        AddMap(m_mapClientHost, o.m_mapClientHost);
        // Carried visit ends have no bit of their own and travel with the visitor table. The
        // address set likewise goes with the remote hosts below.
        m_vecCarriedEnd.insert(m_vecCarriedEnd.end(), o.m_vecCarriedEnd.begin(), o.m_vecCarriedEnd.end());
    }
    if (dwParts & kAddRemoteHost) {
        AddMap(m_mapRemoteHost, o.m_mapRemoteHost);
        m_AddressSet.mfn_v_Unite(o.m_AddressSet);
    }
    if (dwParts & kAddUser) AddMap(m_mapUser, o.m_mapUser);
    if (dwParts & kAddFile) AddMap(m_mapFile, o.m_mapFile);
    if (dwParts & kAddDirectory) AddMap(m_mapDirectory, o.m_mapDirectory);
    if (dwParts & kAddFileExt) AddMap(m_mapFileExt, o.m_mapFileExt);
    if (dwParts & kAddAgent) AddMap(m_mapAgent, o.m_mapAgent);
    if (dwParts & kAddHTTPError) AddMap(m_mapHTTPError, o.m_mapHTTPError);
    if (dwParts & kAddWin32Error) AddMap(m_mapWin32Error, o.m_mapWin32Error);
    if (dwParts & kAddFileReferrer) AddMap(m_mapFileReferrer, o.m_mapFileReferrer);
    if (dwParts & kAddReferrerURL) AddMap(m_mapReferrerURL, o.m_mapReferrerURL);
    if (dwParts & kAddReferrerSite) AddMap(m_mapReferrerSite, o.m_mapReferrerSite);
    if (dwParts & kAddTrackedFile) AddMap(m_mapTrackedFile, o.m_mapTrackedFile);
    if (dwParts & kAddStayLength) {
        // These unsigned counts may have wrapped below zero in TakeBackStay. Plain addition
        // restores them: 4294967295 + 1 gives 0.
        for (auto* p = o.m_mapStayLength.mfn_p_GetFirstAssoc(); p; p = o.m_mapStayLength.mfn_p_GetNextAssoc(p))
            m_mapStayLength[p->key] += p->value;
    }
    // Each vector is checked by itself, so a size mismatch in one skips that vector and the later
    // steps still run.
    if (dwParts & kAddFileType) AddVector(m_vecFileType, o.m_vecFileType, 191);
    if (dwParts & kAddSearchEngine) AddVector(m_vecSearchEngine, o.m_vecSearchEngine, 192);
    // Attack lists are joined end to end, not added by index, so their lengths may differ.
    if (dwParts & kAddServerAttack) mfn_v_AddServerAttackData(o);
    if (dwParts & kAddAdvertising) AddVector(m_vecAdvertising, o.m_vecAdvertising, 194);
    if (dwParts & kAddHour) AddVector(m_vecHourData, o.m_vecHourData, 195);
    if (dwParts & kAddPathTree) m_PathTree += o.m_PathTree;
    if (dwParts & kAddIPPort) AddMap(m_mapIPPort, o.m_mapIPPort);
    if (dwParts & kAddSiteName) AddMap(m_mapSiteName, o.m_mapSiteName);
    if (dwParts & kAddServerName) AddMap(m_mapServerName, o.m_mapServerName);
    if (dwParts & kAddComputerName) AddMap(m_mapComputerName, o.m_mapComputerName);
    if (dwParts & kAddHostName) AddMap(m_mapHostName, o.m_mapHostName);
}

// Keeps each list's order: the list whose first attack began strictly
// earlier comes first; on equal first times o's list leads.
void CDayStatData::mfn_v_AddServerAttackData(const CDayStatData& o) {
    // This has to come first, because front() on an empty list is undefined.
    if (o.m_vecServerAttack.empty()) return;
    // Only the first entries are compared, and the lists are not interleaved. Attacks at 08:00 and
    // 20:00 joined with one at 10:00 stay in the order 08:00, 20:00, 10:00.
    if (m_vecServerAttack.empty() || m_vecServerAttack.front().m_tmFirst < o.m_vecServerAttack.front().m_tmFirst) {
        m_vecServerAttack.insert(m_vecServerAttack.end(), o.m_vecServerAttack.begin(), o.m_vecServerAttack.end());
        return;
    }
    m_vecServerAttack.insert(m_vecServerAttack.begin(), o.m_vecServerAttack.begin(), o.m_vecServerAttack.end());
}
