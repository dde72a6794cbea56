// The tables of single visitors: "Most Recent Visits" (43), "Visitors who
// had the most hits" (45), "Top Visits" (46), "Visitors who used the most
// bandwidth" (49), "Visitors who spent the most time" (50) and "Top Spider
// IP" (199).
//
// The node's sort field picks the ranking: 0 hits, 1 visits, 2 bandwidth, 6
// time of last access, 7 stay length, 15 spiders first and then hits (only
// the spiders are shown); any other field shows no visitor. Only the shown
// visitors are ranked in order (top-n selection), ties by visitor key.
//
// A row shows the visitor key, on a second line the domain of its intranet
// range (or of its location record), its department and, for a spider, the
// spider's name; then its country (empty without a location database) and
// its counters. Percentages are of the period totals. Every report but 43
// ends with a Subtotal over the shown rows and a Total over the period (of
// the spiders for 199).
//
// The location and department lookups of the shown visitors are kept in
// their records for the rest of the set, so later tables look them up once.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "app/EventLogManager.h"
#include "base/CharsetUtil.h"
#include "base/Format.h"
#include "base/HtmlEscape.h"
#include "classify/IPAddr.h"
#include "classify/IPInfo.h"
#include "report/GridGenerator.h"
#include "report/LanguageManager.h"
#include "report/ReportGenerator.h"
#include "report/ReportOption.h"
#include "report/ReportPresence.h"
#include "report/grids/GridShares.h"
#include "report/grids/TopRanking.h"
#include "report/pages/LocationNames.h"
#include "report/pages/PageRows.h"
#include "report/pages/PageWriters.h"
#include "stats/WebReportData.h"
#include "store/LogDataManager.h"

namespace {

constexpr const char* kUnit = "ReportGenerator";

using CVisitorNode = CClientHostMap::CAssoc;

// The counters a row, the Subtotal or the Total shows.
struct SVisitorCounts {
    int64_t i64Hits = 0;
    int64_t i64Visits = 0;
    int64_t i64Bandwidth = 0;
    int64_t i64Stay = 0;
};

// Columns 3 to 5 of one report: what each shows.
enum EVisitorCell {
    emVRCNone,
    emVRCLastAccess,
    emVRCHitsN,
    emVRCHitsPct,
    emVRCVisitsN,
    emVRCVisitsPct,
    emVRCBytes,
    emVRCBytesPct,
    emVRCStay,
    emVRCStayPct
};

struct SVisitorReport {
    int iReportID;
    const char* pcszKeyHead;
    const char* apcszHead[3];
    EVisitorCell aeCell[3];
};

constexpr SVisitorReport kReports[] = {
    {emRIDMostRecentVisits,
     "Visitor",
     {"Time of Last Access", nullptr, nullptr},
     {emVRCLastAccess, emVRCNone, emVRCNone}},
    {emRIDVisitorsWhoHadTheMostHits,
     "Visitor",
     {"Hits", "% of Total Hits", "Visits"},
     {emVRCHitsN, emVRCHitsPct, emVRCVisitsN}},
    {emRIDTopVisits,
     "Visitor",
     {"Visits", "% of Total &nbsp;Visits", "Bandwidth"},
     {emVRCVisitsN, emVRCVisitsPct, emVRCBytes}},
    {emRIDVisitorsWhoUsedTheMostBandwidth,
     "Visitor",
     {"Bandwidth", "% of Total &nbsp;Bandwidth", "Visits"},
     {emVRCBytes, emVRCBytesPct, emVRCVisitsN}},
    {emRIDVisitorsWhoSpentTheMostTime,
     "Visitor",
     {"Visitor Stay Length", "% of Total &nbsp;Stay Length", "Visits"},
     {emVRCStay, emVRCStayPct, emVRCVisitsN}},
    {emRIDTopSpiderIP, "IP", {"Hits", "Visits", "Bandwidth"}, {emVRCHitsN, emVRCVisitsN, emVRCBytes}},
};

const SVisitorReport* FindReport(int iReportID) {
    for (const SVisitorReport& r : kReports)
        if (r.iReportID == iReportID) return &r;
    return nullptr;
}

bool IsPercent(EVisitorCell e) {
    return e == emVRCHitsPct || e == emVRCVisitsPct || e == emVRCBytesPct || e == emVRCStayPct;
}

// Ranks the visitors by the visitor field of the sort field; false for a
// field that ranks none. The visitor tables rank by neither page views nor
// stay per visit (the trim keeps visitors by those for other reports).
bool RankVisitors(CClientHostMap& map, kvector<CVisitorNode*>& vec, size_t nTop, ERptSortFieldType e) {
    if (e == emRSFTPageviews || e == emRSFTStayLengthPerVisit) return false;
    return fn_b_RankTopMapNodesByField<CVisitorSortFields>(map, vec, nTop, e);
}

// The visitor's location range and intranet department: the ones the
// visitor holds, else looked up and kept in the visitor for the next
// report. The visitors shown by the pages written side by side overlap, so
// the kept pointers are read and written as atomics (each lookup of a
// visitor gives the same pointer); the report reads the returned copies.
struct SVisitorPlace {
    const CIPRangeData* pRange;
    const CIPRecord* pDept;
};
SVisitorPlace LookUp(CVisitorNode& node, const CIPInfo& ip, const CIntranetOption& intranet) {
    CClientHostStatData& v = node.value;
    std::atomic_ref<const CIPRangeData*> keptRange(v.m_pIPRange);
    std::atomic_ref<const CIPRecord*> keptDept(v.m_pIntranetDept);
    SVisitorPlace place{keptRange.load(std::memory_order_relaxed), keptDept.load(std::memory_order_relaxed)};
    if (!place.pRange) {
        const char* pcszHost = v.m_strClientHost.mfn_b_IsEmpty() ? node.key.c_str() : v.m_strClientHost.c_str();
        place.pRange = ip.mfn_p_GetIPRangeData(pcszHost);
        keptRange.store(place.pRange, std::memory_order_relaxed);
    }
    if (!place.pDept) {
        CIPAddr addr;
        if (fn_b_Ascii2Addr(v.m_strClientHost.c_str(), addr)) {
            place.pDept = intranet.mfn_p_GetIPRecordDataByIP(addr);
            keptDept.store(place.pDept, std::memory_order_relaxed);
        }
    }
    return place;
}

std::string VisitorCell(const CVisitorNode& node, const SVisitorPlace& place, const CIPInfo& ip) {
    const CClientHostStatData& v = node.value;
    std::string s = fn_s_HtmlEscape(node.key.c_str());
    const CIPRecord* pDept = place.pDept;
    std::string sDomain = pDept ? pDept->m_strDomain : std::string();
    if (sDomain.empty() && place.pRange) {
        if (const char* pcsz = ip.mfn_psz_GetDomainName(place.pRange)) sDomain = pcsz;
    }
    if (!sDomain.empty()) s += "<br>\n&nbsp;" + fn_s_HtmlEscape(sDomain);
    if (pDept) s += " (" + fn_s_HtmlEscape(CCharsetUtil::mfn_s_GetUTF8StrFromAnsiStr(pDept->m_strDeptName)) + ")";
    if (v.m_bSpider) {
        const kvector<CAgentSpecialData>& spiders = g_pDataManager->mfn_x_GetWebLogOption().mfn_x_GetSpiderArray();
        const std::string sName = v.m_iSpiderIndex >= 0 && static_cast<size_t>(v.m_iSpiderIndex) < spiders.size()
                                      ? spiders[static_cast<size_t>(v.m_iSpiderIndex)].m_strName
                                      : CLanguageManager::mfn_x_GetInstance().mfn_s_Query("Field", "Unknown Spider");
        s += " (" + fn_s_HtmlEscape(sName) + ")";
    }
    return s;
}

void SetCells(CGridGenerator& grid, int nRow, const SVisitorReport& r, const SVisitorCounts& c,
              const SVisitorCounts& base, const CKTime* pLastAccess) {
    for (int k = 0; k < 3; ++k) {
        const int nCol = 3 + k;
        switch (r.aeCell[k]) {
            case emVRCNone: break;
            case emVRCLastAccess:
                if (pLastAccess)
                    grid.mfn_v_SetValue(
                        nRow, nCol,
                        fn_s_HtmlEscape(CCharsetUtil::mfn_s_GetUTF8StrFromAnsiStr(fn_s_FormatTime(*pLastAccess))));
                break;
            case emVRCHitsN: grid.mfn_v_SetNumber(nRow, nCol, c.i64Hits); break;
            case emVRCHitsPct: grid.mfn_v_SetPercent(nRow, nCol, fn_d_Share(c.i64Hits, base.i64Hits)); break;
            case emVRCVisitsN: grid.mfn_v_SetNumber(nRow, nCol, c.i64Visits); break;
            case emVRCVisitsPct: grid.mfn_v_SetPercent(nRow, nCol, fn_d_Share(c.i64Visits, base.i64Visits)); break;
            case emVRCBytes: grid.mfn_v_SetBandWidth(nRow, nCol, c.i64Bandwidth); break;
            case emVRCBytesPct:
                grid.mfn_v_SetPercent(nRow, nCol, fn_d_BandwidthShare(c.i64Bandwidth, base.i64Bandwidth));
                break;
            case emVRCStay: grid.mfn_v_SetValue(nRow, nCol, fn_s_FormatHour(c.i64Stay)); break;
            case emVRCStayPct: grid.mfn_v_SetPercent(nRow, nCol, fn_d_Share(c.i64Stay, base.i64Stay)); break;
        }
    }
}

bool fn_b_GenerateVisitorTopGridReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int /*iArg*/) {
    const SVisitorReport* pReport = FindReport(rpt.mfn_e_GetReportID());
    if (!pReport) {
        KVSA_DEBUG_ERROR("Invalid function call");
        return true;
    }
    CGridGenerator* pGrid = fn_p_StartPageGrid(gen, rpt, kUnit, __LINE__);
    if (!pGrid) return false;
    CGridGenerator& grid = *pGrid;
    const SVisitorReport& r = *pReport;
    grid.mfn_v_AddCol("", "", "", true, true);
    grid.mfn_v_AddCol(r.pcszKeyHead, "", "left", false, true);
    grid.mfn_v_AddCol("Country/Region", "", "left", true, true);
    for (int k = 0; k < 3 && r.apcszHead[k]; ++k) {
        if (IsPercent(r.aeCell[k]))
            grid.mfn_v_AddCol(r.apcszHead[k], "", "right", true, false);
        else
            grid.mfn_v_AddCol(r.apcszHead[k], "", "", true, true);
    }

    CWebReportData& data = *gen.m_pReportData;
    const size_t nWanted = static_cast<size_t>(std::max(rpt.mfn_i_GetItemCount(), 0));
    const ERptSortFieldType eSort = rpt.mfn_e_GetSortFieldType();
    kvector<CVisitorNode*> vec;
    if (nWanted > 0 && !RankVisitors(data.m_mapClientHost, vec, nWanted, eSort)) vec.clear();
    size_t n = std::min(nWanted, vec.size());
    if (eSort == emRSFTSpiderHits) {
        // Spiders rank first; only they are shown.
        size_t nSpiders = 0;
        while (nSpiders < n && vec[nSpiders]->value.m_bSpider) ++nSpiders;
        n = nSpiders;
    }

    const bool bSummary = r.iReportID != emRIDMostRecentVisits;
    const int nRows = static_cast<int>(n);
    grid.mfn_v_InitData(nRows, bSummary ? 2 : 0);
    const CWebDailyStatData& t = data.m_TotalData;
    SVisitorCounts base;
    base.i64Hits = t.m_i64Hits;
    base.i64Visits = t.m_i64Visits;
    base.i64Bandwidth = fn_i64_PeriodBandwidth(t);
    base.i64Stay = t.m_i64StayLength;

    const CIPInfo& ip = g_pDataManager->mfn_x_GetIPInfo();
    const CIntranetOption& intranet = g_pDataManager->mfn_x_GetWebLogOption().m_IntranetOption;
    SVisitorCounts sub;
    for (int i = 0; i < nRows; ++i) {
        CVisitorNode& node = *vec[static_cast<size_t>(i)];
        const CClientHostStatData& v = node.value;
        const SVisitorCounts c{v.m_i64Hits, v.m_i64Visits, v.m_i64Bandwidth, v.m_i64StayLength};
        sub.i64Hits += c.i64Hits;
        sub.i64Visits += c.i64Visits;
        sub.i64Bandwidth += c.i64Bandwidth;
        sub.i64Stay += c.i64Stay;
        grid.mfn_v_SetNumber(i, 0, i + 1);
        const SVisitorPlace place = LookUp(node, ip, intranet);
        grid.mfn_v_SetValue(i, 1, VisitorCell(node, place, ip));
        // Without a location database every visitor is unplaced: no name.
        if (place.pRange && ip.mfn_b_IsValid())
            grid.mfn_v_SetValue(i, 2, fn_s_GetLocationNameHtml(ip.mfn_e_GetCountryID(place.pRange)));
        SetCells(grid, i, r, c, base, &v.m_tmLastAccess);
    }
    if (bSummary) {
        const CLanguageManager& lang = CLanguageManager::mfn_x_GetInstance();
        grid.mfn_v_SetValue(nRows, 0, "");
        grid.mfn_v_SetValue(nRows, 1, lang.mfn_s_Query("Field", "Subtotal"));
        SetCells(grid, nRows, r, sub, base, nullptr);
        SVisitorCounts total = base;
        if (r.iReportID == emRIDTopSpiderIP)
            total = {t.m_sumSpider.m_i64Hits, t.m_sumSpider.m_i64Visits, t.m_sumSpider.m_i64Bandwidth, 0};
        grid.mfn_v_SetValue(nRows + 1, 0, "");
        grid.mfn_v_SetValue(nRows + 1, 1, lang.mfn_s_Query("Field", "Total"));
        // The Total is the whole: its shares are 100% (of a period with
        // something to share).
        SetCells(grid, nRows + 1, r, total, total, nullptr);
    }
    grid.mfn_b_GenerateGrid(file);
    return true;
}

constexpr SReportDispatchRow kRows[] = {
    {emRIDMostRecentVisits, fn_b_GenerateVisitorTopGridReport, 0, fn_b_HasHits},
    {emRIDVisitorsWhoHadTheMostHits, fn_b_GenerateVisitorTopGridReport, 0, fn_b_HasVisitors},
    {emRIDTopVisits, fn_b_GenerateVisitorTopGridReport, 0, fn_b_HasVisitors},
    {emRIDVisitorsWhoUsedTheMostBandwidth, fn_b_GenerateVisitorTopGridReport, 0, fn_b_HasVisitorBandwidth},
    {emRIDVisitorsWhoSpentTheMostTime, fn_b_GenerateVisitorTopGridReport, 0, fn_b_HasVisitors},
    {emRIDTopSpiderIP, fn_b_GenerateVisitorTopGridReport, 0, fn_b_HasSpiderVisitor},
};

}  // namespace

CReportDispatchRows fn_x_GetVisitorRows() { return kRows; }
