// The visit grids over position-indexed vectors: countries (55) and search
// engines (106).
#include <algorithm>
#include <string>

#include "app/EventLogManager.h"
#include "base/CharsetUtil.h"
#include "classify/KavroCountry.h"
#include "config/WebLogOption.h"
#include "report/GridGenerator.h"
#include "report/LanguageManager.h"
#include "report/ReportGenerator.h"
#include "report/ReportID.h"
#include "report/ReportOption.h"
#include "report/SortFieldTable.h"
#include "report/grids/ReferrerGrids.h"
#include "report/grids/VisitCells.h"
#include "stats/WebReportData.h"
#include "store/LogDataManager.h"

namespace {

constexpr const char* kUnit = "ReportGenerator";

// Only this visit grid shows hits, so the counters behind its rows and its Total must have
// m_i64Hits filled.
constexpr SVisitColumn kCountryCols[] = {
    {"Hits", emVCHits, emVCSCount},
    {"% of Total &nbsp;Hits", emVCHitsShare, emVCSRatio},
    {"Visits", emVCVisits, emVCSCount},
    {"% of Total &nbsp;Visits", emVCVisitsShare, emVCSRatio},
    {"Bandwidth", emVCBandwidth, emVCSCount},
    {"% of Total &nbsp;Bandwidth", emVCBandwidthShare, emVCSRatio},
    {"Pageview&nbsp; per Visit", emVCPageViewsPerVisit, emVCSRatio},
    {"Stay Length per Visit", emVCStayPerVisit, emVCSRatio},
    {"Bounce Rate", emVCBounceRate, emVCSRatio},
};

constexpr SVisitColumn kEngineCols[] = {
    {"Visits", emVCVisits, emVCSCount},
    {"% of Total &nbsp;Visits", emVCVisitsShare, emVCSRatio},
    {"PageViews", emVCPageViews, emVCSRatio},
    {"% of Total &nbsp;Pageviews", emVCPageViewsShare, emVCSRatio},
    {"Bandwidth", emVCBandwidth, emVCSCount},
    {"% of Total &nbsp;Bandwidth", emVCBandwidthShare, emVCSRatio},
    {"Stay Length per Visit", emVCStayPerVisit, emVCSRatio},
    {"Bounce Rate", emVCBounceRate, emVCSRatio},
};

// The positions whose measure (the base field of eSort) is not 0, larger
// measure first, equal measures by position.
template <class T>
kvector<int> RankPositions(const kvector<T>& vec, ERptSortFieldType eSort) {
    // Positions are sorted instead of records because the position identifies the entry: EntryName
    // needs it to find the name, and the vector itself stays unchanged.
    kvector<int> vecIdx;
    CBaseSortFields::mfn_b_Visit(CBaseSortFields::mfn_e_RankingField(eSort), [&](auto cmp) {
        // A zero record to compare with. The comparison puts larger values first, so a measure of
        // 5 goes before the zero record but not the reverse, and the entry is kept; a measure of 0
        // gives false both ways and is dropped.
        const CWebBaseStatData empty{};
        for (size_t i = 0; i < vec.size(); ++i)
            if (cmp(&vec[i], &empty) != cmp(&empty, &vec[i])) vecIdx.push_back(static_cast<int>(i));
        // std::sort does not keep the order of equal elements, so the position decides ties and
        // the result is repeatable. Measures 0, 7, 3, 7 give the positions 1, 3, 2.
        std::sort(vecIdx.begin(), vecIdx.end(), [&](int a, int b) {
            const T* pa = &vec[static_cast<size_t>(a)];
            const T* pb = &vec[static_cast<size_t>(b)];
            if (cmp(pa, pb)) return true;
            if (cmp(pb, pa)) return false;
            return a < b;
        });
    });
    return vecIdx;
}

// The name of position p of the report's list; false when the list has none.
bool EntryName(int iReportID, int p, std::string& sName) {
    if (iReportID == emRIDMostActiveCountriesGrid) {
        // This range check also guards the index into g_apcszCountryName below.
        if (p < 0 || p >= kCountryCount) return false;
        const auto& names = CCountryMaps::X().m_mapCountryID2Name;
        const auto it = names.find(p);
        // The pseudo countries past the named range keep their table name.
        const char* pcszName = it != names.end() ? it->second.c_str() : g_apcszCountryName[p];
        // A null table name becomes an empty string and still counts as found. Names are converted
        // to UTF-8 here for both lists.
        sName = CCharsetUtil::mfn_s_GetUTF8StrFromAnsiStr(pcszName ? pcszName : "");
        return true;
    }
    // Engine statistics are matched to the configured engines by index alone, so the order of this
    // list must agree with that of the statistics vector. A position past the end of the list has
    // no name.
    const kvector<CSearchEngineData>& engines = g_pDataManager->mfn_x_GetWebLogOption().m_vecSearchEngine;
    if (p < 0 || static_cast<size_t>(p) >= engines.size()) return false;
    sName = CCharsetUtil::mfn_s_GetUTF8StrFromAnsiStr(engines[static_cast<size_t>(p)].m_strName);
    return true;
}

// The Total of the countries: the period itself, its bounces over its
// entries.
CReferrerStatSumData PeriodCounters(const CWebDailyStatData& t) {
    // Copies the period into the counter type the cell writer takes, so the Total goes through the
    // same formatting as the data rows. Hits are included because the country columns show them.
    CReferrerStatSumData c;
    c.m_i64Hits = t.m_i64Hits;
    c.m_i64Visits = t.m_i64Visits;
    c.m_i64PageViews = t.m_i64PageViews;
    c.m_i64Bandwidth = t.m_i64ServerBytes + t.m_i64ClientBytes;
    c.m_i64StayLength = t.m_i64StayLength;
    fn_v_SetBounceCounts(c, t.m_i64Bounces, t.m_i64Entries);
    return c;
}

}  // namespace

// Differs from the keyed version in having no early return for an empty ranking: with n = 0 the
// loop is skipped and the summary rows are still written.
template <class T>
bool fn_b_GenerateReferrerVectorItemTopGridReport(CReportOption& rpt, CKFile& file, kvector<T>& vec,
                                                  CReportGenerator* pGen) {
    const int iID = rpt.mfn_e_GetReportID();
    const bool bCountries = iID == emRIDMostActiveCountriesGrid;
    // Rejects ids of the keyed reports, and tests pGen before its members. Nothing has been
    // changed in the grid at this point.
    if ((!bCountries && iID != emRIDTopSearchEnginesGrid) || !pGen || !pGen->m_pReportData || !pGen->m_pGridGenerator) {
        KVSA_DEBUG_ERROR_MSG(fn_s_Format("no visit grid over a vector for report %d", iID));
        return false;
    }
    CGridGenerator& grid = *pGen->m_pGridGenerator;
    const CWebDailyStatData& t = pGen->m_pReportData->m_TotalData;
    const std::span<const SVisitColumn> cols = bCountries ? std::span<const SVisitColumn>(kCountryCols) : kEngineCols;

    grid.mfn_v_Reset();
    grid.mfn_v_SetReportOption(&rpt);
    grid.mfn_v_AddCol("", "", "", true, true);
    fn_v_AddVisitColumns(grid, bCountries ? "Country/Region" : "Search Engine", cols);

    // Ranks every non-zero position whatever the item count is; the cut to the wanted number of
    // rows follows.
    const kvector<int> vecIdx = RankPositions(vec, rpt.mfn_e_GetSortFieldType());
    // The item count is raised to at least 0 before the cast, so -1 gives no rows instead of a
    // huge unsigned limit.
    const int n =
        static_cast<int>(std::min<size_t>(static_cast<size_t>(std::max(rpt.mfn_i_GetItemCount(), 0)), vecIdx.size()));
    const SVisitBases bases = fn_x_GetVisitBases(t);
    // Two rows are reserved after the data, at n and n + 1. With nothing ranked these are rows 0
    // and 1.
    grid.mfn_v_InitData(n, 2);
    CReferrerStatSumData sub;
    std::string sName;
    for (int r = 0; r < n; ++r) {
        const int p = vecIdx[static_cast<size_t>(r)];
        const CReferrerStatSumData c = fn_x_GetVisitCounters(vec[static_cast<size_t>(p)]);
        grid.mfn_v_SetNumber(r, 0, r + 1);
        // Added before the name lookup, so an entry without a name still counts in the Subtotal.
        // Its row keeps the number already set, while the name and measure cells are skipped.
        sub += c;
        if (!EntryName(iID, p, sName)) {
            KVSA_DEBUG_ERROR_MSG(fn_s_Format("no name for position %d", p));
            continue;
        }
        grid.mfn_v_SetText(r, 1, sName);
        fn_v_SetVisitCells(grid, r, c, cols, bases);
    }
    const CLanguageManager& lang = CLanguageManager::mfn_x_GetInstance();
    grid.mfn_v_SetValue(n, 0, "");
    grid.mfn_v_SetValue(n, 1, lang.mfn_s_Query("Field", "Subtotal"));
    // Shares here are of the period, like those of the data rows, so the Subtotal shows how much
    // of the period the listed entries cover.
    fn_v_SetVisitCells(grid, n, sub, cols, bases);
    grid.mfn_v_SetValue(n + 1, 0, "");
    grid.mfn_v_SetValue(n + 1, 1, lang.mfn_s_Query("Field", "Total"));
    // Both branches give the same counter type, so one call serves both reports. If engines
    // brought 20 of 200 period visits, their Total shows a 10% visit share, while the country
    // Total is measured against itself.
    fn_v_SetVisitCells(grid, n + 1, bCountries ? PeriodCounters(t) : t.m_sumSearchEngine, cols, bases);
    grid.mfn_b_GenerateGrid(file);
    return true;
}

// fn_b_GenerateReferrerGridReport calls the template for these two record types from another
// source file, where only the declaration is visible; without these lines it would not link.
template bool fn_b_GenerateReferrerVectorItemTopGridReport<CRegionData>(CReportOption&, CKFile&, kvector<CRegionData>&,
                                                                        CReportGenerator*);
template bool fn_b_GenerateReferrerVectorItemTopGridReport<CSearchEngineStatData>(CReportOption&, CKFile&,
                                                                                  kvector<CSearchEngineStatData>&,
                                                                                  CReportGenerator*);
