/*
 * Brings the bucket counts of one day object's tables up to those of another without copying
 * records. RaiseTo steps a single table up, and the two public functions are lists of members
 * handed to it. The full list calls the derived one, so a table belongs in just one of them.
 */
#include "store/DayTableSizes.h"

#include "stats/WebReportData.h"

namespace {

// Grows by repeated steps, reading the size again after each. Were the steps 10, 20 and 40, a dst
// at 10 with src at 40 would take two calls. A dst already level or larger is left alone, so
// nothing shrinks.
template <class M>
void RaiseTo(M& dst, const M& src) {
    while (dst.GetHashTableSize() < src.GetHashTableSize()) {
        const unsigned int nBefore = dst.GetHashTableSize();
        dst.mfn_v_AutoAdjustHashSize();
        // Without this exit, a table that can grow no further would loop forever.
        if (dst.GetHashTableSize() == nBefore) return;  // top of the ladder
    }
}

}  // namespace

// Names the member once for both sides, so a table cannot be raised from a different one. The
// calling function must name its parameters dst and src.
#define KVSA_RAISE(m) RaiseTo(dst.m, src.m)

void fn_v_RaiseDerivedTableSizes(CWebReportData& dst, const CWebReportData& src) {
    KVSA_RAISE(m_mapSearchKeyword);
    KVSA_RAISE(m_mapSearchPhrase);
    KVSA_RAISE(m_mapOS);
    KVSA_RAISE(m_mapSpider);
    KVSA_RAISE(m_mapBrowser);
    KVSA_RAISE(m_mapTopDomain);
    KVSA_RAISE(m_mapDomain);
    KVSA_RAISE(m_mapISP);
    KVSA_RAISE(m_mapDept);
    KVSA_RAISE(m_mapClassCNet);
    KVSA_RAISE(m_mapClassBNet);
    KVSA_RAISE(m_mapClassANet);
    KVSA_RAISE(m_mapUniqueVisitor);
}

void fn_v_RaiseTableSizes(CWebReportData& dst, const CWebReportData& src) {
    // The day and the visit-filter buffers.
    KVSA_RAISE(m_mapComputerName);
    KVSA_RAISE(m_mapHostName);
    KVSA_RAISE(m_mapIPPort);
    KVSA_RAISE(m_mapServerName);
    KVSA_RAISE(m_mapSiteName);
    KVSA_RAISE(m_mapClientHost);
    KVSA_RAISE(m_mapRemoteHost);
    KVSA_RAISE(m_mapUser);
    KVSA_RAISE(m_mapFile);
    KVSA_RAISE(m_mapDirectory);
    KVSA_RAISE(m_mapFileExt);
    KVSA_RAISE(m_mapAgent);
    KVSA_RAISE(m_mapHTTPError);
    KVSA_RAISE(m_mapWin32Error);
    KVSA_RAISE(m_mapFileReferrer);
    KVSA_RAISE(m_mapReferrerURL);
    KVSA_RAISE(m_mapReferrerSite);
    KVSA_RAISE(m_mapTrackedFile);
    KVSA_RAISE(m_mapStayLength);
    // Only the map directly under the path root is raised; child maps of deeper nodes are not
    // visited.
    KVSA_RAISE(m_PathTree.m_ChildMap);
    KVSA_RAISE(m_mapVisitorDayData);
    fn_v_RaiseDerivedTableSizes(dst, src);
    // The per-day tables a stored day adds to when it is merged in.
    KVSA_RAISE(m_mapDailyServerName);
    KVSA_RAISE(m_mapDailySiteName);
    KVSA_RAISE(m_mapDailyIPPort);
    KVSA_RAISE(m_mapDailyComputerName);
    KVSA_RAISE(m_mapDailyHostName);
    KVSA_RAISE(m_mapDailyFile);
    KVSA_RAISE(m_mapDailyDirectory);
    KVSA_RAISE(m_mapDailyFileExt);
    KVSA_RAISE(m_mapDailyHTTPError);
    KVSA_RAISE(m_mapDailyReferrerURL);
    KVSA_RAISE(m_mapDailyReferrerSite);
    KVSA_RAISE(m_mapDailyTrackedFile);
    KVSA_RAISE(m_mapDailySearchKeyword);
    KVSA_RAISE(m_mapDailySearchPhrase);
    KVSA_RAISE(m_mapDailyOS);
    KVSA_RAISE(m_mapDailySpider);
    KVSA_RAISE(m_mapDailyBrowser);
    KVSA_RAISE(m_mapDailyDept);
}

#undef KVSA_RAISE
