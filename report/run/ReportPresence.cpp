// The data-presence rules of the dispatch table.
#include "report/ReportPresence.h"

#include <cstring>

#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "config/WebLogOption.h"
#include "report/ReportGenerator.h"
#include "stats/WebReportData.h"
#include "store/LogDataManager.h"

namespace {
// Hits of file kind k (-2 all files .. 5 flash); the per-kind totals hold
// kind k at position k + 1. A missing position has no hits.
bool KindHasHits(const CWebReportData& data, int iKind) {
    const size_t nPos = static_cast<size_t>(iKind + 1);
    // The size test comes first, so a list too short for the kind is not read past its end: flash,
    // kind 5, needs position 6 and thus seven entries.
    return nPos < data.m_vecFileType.size() && data.m_vecFileType[nPos].m_i64Hits > 0;
}

// The predicate receives the whole entry, key and value, and the walk stops at the first match. An
// empty map gives false.
template <class Map, class Pred>
bool AnyEntry(const Map& map, Pred pred) {
    for (const auto& a : map)
        if (pred(a)) return true;
    return false;
}

// A status code of three or more characters that begins with sPrefix
// (and, with pcszNot, does not begin with that).
bool HasStatus(const CWebReportData& data, const char* pcszPrefix, const char* pcszNot = nullptr) {
    return AnyEntry(data.m_mapHTTPError, [&](const auto& a) {
        const char* k = a.key.c_str();
        // Only the start of the key is compared. With prefix "4" and pcszNot "404", "403" matches
        // and "404" does not; a key of one or two characters is never counted.
        return std::strlen(k) > 2 && std::strncmp(k, pcszPrefix, std::strlen(pcszPrefix)) == 0 &&
               !(pcszNot && std::strncmp(k, pcszNot, std::strlen(pcszNot)) == 0);
    });
}

bool CountryHasRegions(const CWebReportData& data, size_t nCountry) {
    // A country position beyond the list counts as having no regions instead of being read.
    return data.m_vecRegion.size() > nCountry && !data.m_vecRegion[nCountry].m_mapChild.IsEmpty();
}
}  // namespace

// One macro writes every rule's signature, so all of them keep the same type and can stand in one
// table. A change to the parameters belongs here and in the header's declarations.
#define RULE(name) bool name(const CReportGenerator& gen, const CWebReportData& data)
// Works as a statement of its own or before a comma: in "return UNUSED_GEN, x" the cast is
// evaluated and dropped, and x is returned.
#define UNUSED_GEN (void)gen

RULE(fn_b_HasAlways) { return UNUSED_GEN, (void)data, true; }
RULE(fn_b_HasHits) { return UNUSED_GEN, data.m_TotalData.m_i64Hits > 0; }
RULE(fn_b_HasDays) { return UNUSED_GEN, !data.m_mapDayData.empty(); }
RULE(fn_b_HasVisitLength) { return UNUSED_GEN, !data.m_mapStayLength.IsEmpty(); }
RULE(fn_b_HasPages) { return UNUSED_GEN, KindHasHits(data, 0); }
// Both conditions must hold: page hits without a single bounce give false, and so do bounces
// without page hits.
RULE(fn_b_HasPagesAndBounces) { return UNUSED_GEN, KindHasHits(data, 0) && data.m_TotalData.m_i64Bounces > 0; }
RULE(fn_b_HasPageTimeTaken) { return UNUSED_GEN, data.m_TotalData.m_i64PageTimeTaken > 0; }
RULE(fn_b_HasFileTimeTaken) { return UNUSED_GEN, data.m_TotalData.m_i64TimeTaken > 0; }
RULE(fn_b_HasStayLength) { return UNUSED_GEN, data.m_TotalData.m_i64StayLength > 0; }
RULE(fn_b_HasPagesAndStayLength) { return UNUSED_GEN, data.m_TotalData.m_i64StayLength > 0 && KindHasHits(data, 0); }
RULE(fn_b_HasVisitors) { return UNUSED_GEN, !data.m_mapClientHost.IsEmpty(); }
RULE(fn_b_HasVisitorBandwidth) {
    // The bytes of both directions are added, so traffic in one of them is enough, provided at
    // least one visitor host is stored.
    return UNUSED_GEN,
           !data.m_mapClientHost.IsEmpty() && data.m_TotalData.m_i64ServerBytes + data.m_TotalData.m_i64ClientBytes > 0;
}
RULE(fn_b_HasSpiderVisitor) {
    // One host marked as a spider is enough; the walk ends there.
    return UNUSED_GEN, AnyEntry(data.m_mapClientHost, [](const auto& a) { return a.value.m_bSpider; });
}
RULE(fn_b_HasAuthUsers) { return UNUSED_GEN, !data.m_mapUser.IsEmpty(); }
// Depends on a profile setting and not on the data, so it can be true for a set without any hits.
RULE(fn_b_HasUniqueVisitorStat) { return (void)data, gen.mfn_x_GetProfile().m_bUniqueVisitorStat; }
RULE(fn_b_HasCountries) {
    UNUSED_GEN;
    // Starts at 1, so hits held only in entry 0 do not make this true.
    for (size_t i = 1; i < data.m_vecRegion.size(); ++i)
        if (data.m_vecRegion[i].m_i64Hits > 0) return true;
    return false;
}
// The number is a position in m_vecRegion, as is the one in the next rule. Both must change if the
// order of that list does.
RULE(fn_b_HasUSStates) { return UNUSED_GEN, CountryHasRegions(data, 225); }
RULE(fn_b_HasChinaProvinces) { return UNUSED_GEN, CountryHasRegions(data, 44); }
RULE(fn_b_HasCities) {
    UNUSED_GEN;
    // Looks two levels down, from country to region to the region's own children, and stops at the
    // first region that has any. Countries with regions but nothing below them do not count.
    for (const CRegionData& country : data.m_vecRegion)
        if (AnyEntry(country.m_mapChild, [](const auto& a) { return !a.value.m_mapChild.IsEmpty(); })) return true;
    return false;
}
RULE(fn_b_HasURLs) { return UNUSED_GEN, !data.m_mapFile.IsEmpty(); }
RULE(fn_b_HasDownloads) { return UNUSED_GEN, KindHasHits(data, 1); }
RULE(fn_b_HasImages) { return UNUSED_GEN, KindHasHits(data, 2); }
RULE(fn_b_HasVideos) { return UNUSED_GEN, KindHasHits(data, 3); }
RULE(fn_b_HasAudios) { return UNUSED_GEN, KindHasHits(data, 4); }
RULE(fn_b_HasFlashes) { return UNUSED_GEN, data.m_vecFileType.size() > 6 && KindHasHits(data, 5); }
RULE(fn_b_HasPagesNeverSpidered) {
    // Some spider must have been seen at all; otherwise every page would lack the flag and count
    // as never spidered. After that, one file of type 0 without the flag is enough.
    return UNUSED_GEN, !data.m_mapSpider.IsEmpty() && AnyEntry(data.m_mapFile, [](const auto& a) {
               return a.value.m_iFileType == 0 && !(a.value.m_dwFileFlags & CWebFileStatData::kFileFlagSpider);
           });
}
RULE(fn_b_HasSearchedFiles) {
    return UNUSED_GEN, AnyEntry(data.m_mapFile, [](const auto& a) { return a.value.m_dwSearched > 0; });
}
RULE(fn_b_HasDirectories) { return UNUSED_GEN, !data.m_mapDirectory.IsEmpty(); }
RULE(fn_b_HasFileKinds) {
    UNUSED_GEN;
    // Looks at every position of the list, including position 0, which none of the single-kind
    // rules above reads.
    for (const CWebBaseStatData& k : data.m_vecFileType)
        if (k.m_i64Hits > 0) return true;
    return false;
}
RULE(fn_b_HasFileExtensions) { return UNUSED_GEN, !data.m_mapFileExt.IsEmpty(); }
RULE(fn_b_HasVisitPaths) { return UNUSED_GEN, !data.m_PathTree.m_ChildMap.IsEmpty(); }
RULE(fn_b_HasReferrers) {
    UNUSED_GEN;
    if (data.m_mapReferrerSite.IsEmpty()) return false;
    // The options come from the global data manager, not from gen, so it must be set before this
    // rule runs with referrer data.
    const CWebLogOption& opt = g_pDataManager->mfn_x_GetWebLogOption();
    const unsigned int f = data.m_dwReferrerFlags;
    // Bit 1 is enough alone, while bits 2 and 4 each count only with their option on. Flags of 5
    // give true whatever the options are; flags of 4 give false while m_bShowSEInReferrer is off.
    return (f & 1u) || ((f & 4u) && opt.m_bShowSEInReferrer) || ((f & 2u) && opt.m_bIgnoreInternalReferrer);
}
RULE(fn_b_HasSearchEngines) {
    UNUSED_GEN;
    // The visits are tested, not the size of the list, so entries that had no visits do not bring
    // up the report.
    for (const CSearchEngineStatData& e : data.m_vecSearchEngine)
        if (e.m_i64Visits > 0) return true;
    return false;
}
RULE(fn_b_HasSearchPhrases) { return UNUSED_GEN, !data.m_mapSearchPhrase.IsEmpty(); }
RULE(fn_b_HasSearchKeywords) { return UNUSED_GEN, !data.m_mapSearchKeyword.IsEmpty(); }
RULE(fn_b_HasBrowsers) { return UNUSED_GEN, !data.m_mapBrowser.IsEmpty(); }
RULE(fn_b_HasPlatforms) { return UNUSED_GEN, !data.m_mapOS.IsEmpty(); }
RULE(fn_b_HasSpiders) { return UNUSED_GEN, !data.m_mapSpider.IsEmpty(); }
RULE(fn_b_HasErrorStatus) {
    return UNUSED_GEN, AnyEntry(data.m_mapHTTPError, [](const auto& a) {
               // An empty key yields the terminating zero here and matches neither digit. Unlike
               // HasStatus, this sets no minimum length.
               const char c = a.key.c_str()[0];
               return c == '4' || c == '5';
           });
}
RULE(fn_b_HasStatusCodes) { return UNUSED_GEN, !data.m_mapHTTPError.IsEmpty(); }
RULE(fn_b_HasWindowsErrors) { return UNUSED_GEN, !data.m_mapWin32Error.IsEmpty(); }
RULE(fn_b_Has404Errors) { return UNUSED_GEN, HasStatus(data, "404"); }
// Leaves out what fn_b_Has404Errors covers, so a set whose only client errors are 404 gives true
// there and false here.
RULE(fn_b_HasOtherClientErrors) { return UNUSED_GEN, HasStatus(data, "4", "404"); }
RULE(fn_b_HasServerErrors) { return UNUSED_GEN, HasStatus(data, "5"); }
RULE(fn_b_HasTrackedFiles) { return UNUSED_GEN, !data.m_mapTrackedFile.IsEmpty(); }
RULE(fn_b_HasAdvertisements) { return UNUSED_GEN, !data.m_vecAdvertising.empty(); }
RULE(fn_b_HasStolenObjects) {
    // Without a site URL in the project this is false, however many file referrers were recorded.
    return !gen.mfn_x_GetProject().mfn_s_GetSiteURL().empty() && !data.m_mapFileReferrer.IsEmpty();
}
RULE(fn_b_HasClassCNetworks) { return UNUSED_GEN, data.m_mapClassCNet.GetCount() > 0; }
RULE(fn_b_HasServerAttacks) { return UNUSED_GEN, !data.m_vecServerAttack.empty(); }
// Hits from either address family are enough; the two need not both occur.
RULE(fn_b_HasAddressTypes) { return UNUSED_GEN, data.m_IPv4Data.m_i64Hits > 0 || data.m_IPv6Data.m_i64Hits > 0; }
RULE(fn_b_HasDomainNames) { return UNUSED_GEN, !data.m_mapDomain.IsEmpty(); }
RULE(fn_b_HasTopLevelDomains) { return UNUSED_GEN, !data.m_mapTopDomain.IsEmpty(); }
RULE(fn_b_HasISPs) { return UNUSED_GEN, !data.m_mapISP.IsEmpty(); }
// Needs at least two server names, unlike the neighbouring rules: a log from a single server gives
// false.
RULE(fn_b_HasServers) { return UNUSED_GEN, data.m_mapServerName.GetCount() > 1; }
RULE(fn_b_HasSites) { return UNUSED_GEN, !data.m_mapSiteName.IsEmpty(); }
RULE(fn_b_HasIPPorts) { return UNUSED_GEN, !data.m_mapIPPort.IsEmpty(); }
RULE(fn_b_HasComputers) { return UNUSED_GEN, !data.m_mapComputerName.IsEmpty(); }
RULE(fn_b_HasHosts) { return UNUSED_GEN, !data.m_mapHostName.IsEmpty(); }
RULE(fn_b_HasDepartments) { return UNUSED_GEN, !data.m_mapDept.IsEmpty(); }
