// The visit grids over keyed tables (referring sites, referring URLs, search
// phrases), the dispatch builder of all five visit grids and their rows.
#include "report/grids/ReferrerGrids.h"

#include <algorithm>

#include "app/EventLogManager.h"
#include "base/Format.h"
#include "config/WebLogOption.h"
#include "report/GridGenerator.h"
#include "report/LanguageManager.h"
#include "report/ReportGenerator.h"
#include "report/ReportPresence.h"
#include "report/grids/GridRows.h"
#include "report/grids/MapTopGrid.h"
#include "report/grids/VisitCells.h"
#include "stats/WebReportData.h"
#include "store/LogDataManager.h"

namespace {

constexpr const char* kUnit = "ReportGenerator";

// Columns after the key, in display order. The same span goes to fn_v_AddVisitColumns for the
// heads and to fn_v_SetVisitCells for the cells, so adding or moving an entry here changes both
// together.
constexpr SVisitColumn kReferrerCols[] = {
    {"Visits", emVCVisits, emVCSCount},
    {"% of Total &nbsp;Visits", emVCVisitsShare, emVCSRatio},
    {"Pageviews", emVCPageViews, emVCSRatio},
    {"% of Total &nbsp;Pageviews", emVCPageViewsShare, emVCSRatio},
    {"Bandwidth", emVCBandwidth, emVCSCount},
    {"% of Total &nbsp;Bandwidth", emVCBandwidthShare, emVCSRatio},
    {"Stay Length per Visit", emVCStayPerVisit, emVCSRatio},
    {"Bounce Rate", emVCBounceRate, emVCSRatio},
};

// Phrases show averages per visit where the referrer grids show shares of the period.
constexpr SVisitColumn kPhraseCols[] = {
    {"Visits", emVCVisits, emVCSCount},
    {"Pageviews", emVCPageViews, emVCSCount},
    {"Pageview&nbsp; per Visit", emVCPageViewsPerVisit, emVCSRatio},
    {"Bandwidth", emVCBandwidth, emVCSCount},
    {"Bandwidth&nbsp; &nbsp;per Visit", emVCBandwidthPerVisit, emVCSRatio},
    {"Stay Length per Visit", emVCStayPerVisit, emVCSRatio},
    {"Bounce Rate", emVCBounceRate, emVCSRatio},
};

// The visits that came without a referrer the report lists: the period
// minus the referring sites minus (unless they count as referrers) the
// search engines. Each difference is clamped at 0.
CReferrerStatSumData NoReferrerCounters(const CWebDailyStatData& t) {
    const CReferrerStatSumData& d = t.m_sumReferrerSite;
    const CReferrerStatSumData& g = t.m_sumSearchEngine;
    // When search engines count as referrers they are not subtracted a second time. With 100
    // period visits, 30 from sites and 20 from engines, the row shows 50 with the option off and
    // 70 with it on.
    const bool bEnginesAreReferrers = g_pDataManager->mfn_x_GetWebLogOption().m_bShowSEInReferrer;
    // Stands in for the engine sum when nothing is to be subtracted. It is a named local because
    // gOut refers to it until the end of the function.
    const CReferrerStatSumData none;
    const CReferrerStatSumData& gOut = bEnginesAreReferrers ? none : g;
    CReferrerStatSumData c;
    // The sums need not fit inside the period: 10 visits less 8 and 5 give 0, not -3. Hits are not
    // filled in, since no column of kReferrerCols shows them.
    c.m_i64Visits = fn_i64_ClampedDiff(t.m_i64Visits, d.m_i64Visits, gOut.m_i64Visits);
    c.m_i64PageViews = fn_i64_ClampedDiff(t.m_i64PageViews, d.m_i64PageViews, gOut.m_i64PageViews);
    // Period bandwidth is kept per direction, so both directions are added before the referrer
    // sums come off.
    c.m_i64Bandwidth =
        fn_i64_ClampedDiff(t.m_i64ServerBytes + t.m_i64ClientBytes, d.m_i64Bandwidth, gOut.m_i64Bandwidth);
    c.m_i64StayLength = fn_i64_ClampedDiff(t.m_i64StayLength, d.m_i64StayLength, gOut.m_i64StayLength);
    // Bounces of the rest over the entries of the rest.
    const int64_t i64Single = fn_i64_ClampedDiff(t.m_i64Bounces, d.m_i64SinglePageVisits, gOut.m_i64SinglePageVisits);
    // The entries of a sum are its single-page plus its multi-page visits. With 50 period entries,
    // 10 + 15 from sites and 5 + 5 from engines, 15 are left as the base of the bounce rate.
    const int64_t i64Counted = fn_i64_ClampedDiff(t.m_i64Entries, d.m_i64SinglePageVisits + d.m_i64MultiPageVisits,
                                                  gOut.m_i64SinglePageVisits + gOut.m_i64MultiPageVisits);
    fn_v_SetBounceCounts(c, i64Single, i64Counted);
    return c;
}

}  // namespace

// Follows the steps of fn_b_GenerateMapItemTopGridReport but writes its own summary rows. Each
// record is first turned into a CReferrerStatSumData, so one cell writer serves all three record
// types as well as the summary rows.
template <class T>
bool fn_b_GenerateReferrerMapItemTopGridReport(CReportOption& rpt, CKFile& file, kfixed_stringmap<T, T&>& map,
                                               CReportGenerator* pGen) {
    const int iID = rpt.mfn_e_GetReportID();
    const bool bReferrers = iID == emRIDTopReferringSitesGrid || iID == emRIDTopReferringURLGrid;
    // pGen is tested before its members are read, and the whole check comes before the grid is
    // touched, so a false return leaves the grid as it was.
    if ((!bReferrers && iID != emRIDTopSearchPhrasesGrid) || !pGen || !pGen->m_pReportData || !pGen->m_pGridGenerator) {
        KVSA_DEBUG_ERROR_MSG(fn_s_Format("no visit grid over a table for report %d", iID));
        return false;
    }
    CGridGenerator& grid = *pGen->m_pGridGenerator;
    const CWebDailyStatData& t = pGen->m_pReportData->m_TotalData;
    // The two arrays have different lengths (8 and 7) and so different types; the explicit span on
    // one branch gives the conditional a common type. Both arrays are static, so the span stays
    // valid.
    const std::span<const SVisitColumn> cols = bReferrers ? std::span<const SVisitColumn>(kReferrerCols) : kPhraseCols;

    grid.mfn_v_Reset();
    grid.mfn_v_SetReportOption(&rpt);
    // Column 0 has no head and takes the row numbers, which puts the key in column 1. It has to be
    // added before the others.
    grid.mfn_v_AddCol("", "", "", true, true);
    fn_v_AddVisitColumns(grid, bReferrers ? "URL" : "Search Phrase", cols);

    // A negative item count becomes 0 here; cast to size_t below, it would otherwise turn into a
    // huge limit.
    const int nWanted = std::max(rpt.mfn_i_GetItemCount(), 0);
    kvector<typename kfixed_stringmap<T, T&>::CAssoc*> vecIdx;
    if (nWanted > 0)
        kvsa_detail::RankTopGridNodes(map, vecIdx, static_cast<size_t>(nWanted), rpt.mfn_e_GetSortFieldType());
    // An item count of 10 gives 4 rows when 4 entries rank and 10 rows when 25 do.
    const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(nWanted), vecIdx.size()));
    if (n < 1) {
        kvsa_detail::fn_v_LogZeroItems(__LINE__);
        return true;
    }

    // The bases come from the period and not from the shown rows, so shares in data rows and
    // summary rows have the same denominators and can be compared.
    const SVisitBases bases = fn_x_GetVisitBases(t);
    // The second argument is the number of summary rows and must match the loop that fills them.
    // With n = 5 the data is in rows 0 to 4, Subtotal in 5, Total in 6 and, for referrers, No
    // Referrer in 7.
    grid.mfn_v_InitData(n, bReferrers ? 3 : 2);
    CReferrerStatSumData sub;
    for (int r = 0; r < n; ++r) {
        const auto* p = vecIdx[static_cast<size_t>(r)];
        const CReferrerStatSumData c = fn_x_GetVisitCounters(p->value);
        // Counters are added up, not finished cells, so the ratios of the Subtotal are weighted.
        // One visit with 1 page view and 3 visits with 9 make 10 page views over 4 visits, 2.5 per
        // visit, not the mean of 1 and 3.
        sub += c;
        grid.mfn_v_SetNumber(r, 0, r + 1);
        if (bReferrers)
            grid.mfn_v_SetURL(r, 1, p->key.c_str(), p->key.c_str());
        else
            grid.mfn_v_SetValue(r, 1, fn_s_ReFormatRefererURL(p->key.c_str()));
        fn_v_SetVisitCells(grid, r, c, cols, bases);
    }
    const CLanguageManager& lang = CLanguageManager::mfn_x_GetInstance();
    const char* const aszLabels[] = {"Subtotal", "Total", "No Referrer"};
    // Entries run parallel to aszLabels. Sites and URLs share the referring-site sum as their
    // Total. For phrases the third entry only fills the array, as the loop stops after two.
    const CReferrerStatSumData aSummary[] = {sub, bReferrers ? t.m_sumReferrerSite : t.m_sumSearchPhrase,
                                             bReferrers ? NoReferrerCounters(t) : sub};
    for (int k = 0; k < (bReferrers ? 3 : 2); ++k) {
        grid.mfn_v_SetValue(n + k, 0, "");
        grid.mfn_v_SetValue(n + k, 1, lang.mfn_s_Query("Field", aszLabels[k]));
        fn_v_SetVisitCells(grid, n + k, aSummary[k], cols, bases);
    }
    grid.mfn_b_GenerateGrid(file);
    return true;
}

// The template body is in this file only, so every record type used elsewhere needs an
// instantiation here; a new one without it fails at link time.
template bool fn_b_GenerateReferrerMapItemTopGridReport<CReferrerSiteStatData>(CReportOption&, CKFile&,
                                                                               CReferrerSiteMap&, CReportGenerator*);
template bool fn_b_GenerateReferrerMapItemTopGridReport<CReferrerURLStatData>(CReportOption&, CKFile&, CReferrerURLMap&,
                                                                              CReportGenerator*);
template bool fn_b_GenerateReferrerMapItemTopGridReport<CReferrerStatData>(CReportOption&, CKFile&, CReferrerStatMap&,
                                                                           CReportGenerator*);

bool fn_b_GenerateReferrerGridReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int /*iArg*/) {
    // Tested here although the templates test it too, because the period is dereferenced below
    // before any of them is called. The grid writer is left to their check.
    if (!gen.m_pReportData) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    CWebReportData& data = *gen.m_pReportData;
    // This is the only place that ties a report id to its table. The templates check only that the
    // id belongs to their group, so a wrong pairing here would show one table under another
    // report's heads.
    switch (rpt.mfn_e_GetReportID()) {
        case emRIDTopReferringSitesGrid:
            return fn_b_GenerateReferrerMapItemTopGridReport(rpt, file, data.m_mapReferrerSite, &gen);
        case emRIDTopReferringURLGrid:
            return fn_b_GenerateReferrerMapItemTopGridReport(rpt, file, data.m_mapReferrerURL, &gen);
        case emRIDTopSearchPhrasesGrid:
            return fn_b_GenerateReferrerMapItemTopGridReport(rpt, file, data.m_mapSearchPhrase, &gen);
        // The vector template is defined and instantiated in ReferrerVectorGrid.cpp; this call is
        // resolved by the linker.
        case emRIDMostActiveCountriesGrid:
            return fn_b_GenerateReferrerVectorItemTopGridReport(rpt, file, data.m_vecRegion, &gen);
        case emRIDTopSearchEnginesGrid:
            return fn_b_GenerateReferrerVectorItemTopGridReport(rpt, file, data.m_vecSearchEngine, &gen);
        default:
            KVSA_DEBUG_ERROR_MSG(fn_s_Format("no visit grid for report %d", static_cast<int>(rpt.mfn_e_GetReportID())));
            return false;
    }
}

namespace {
// Each row joins a report id, the builder, its unused argument and the matching presence function.
// An id added here also needs a case in fn_b_GenerateReferrerGridReport, or the builder returns
// false for it.
constexpr SReportDispatchRow kRows[] = {
    {emRIDMostActiveCountriesGrid, fn_b_GenerateReferrerGridReport, 0, fn_b_HasCountries},
    {emRIDTopReferringSitesGrid, fn_b_GenerateReferrerGridReport, 0, fn_b_HasReferrers},
    {emRIDTopReferringURLGrid, fn_b_GenerateReferrerGridReport, 0, fn_b_HasReferrers},
    {emRIDTopSearchEnginesGrid, fn_b_GenerateReferrerGridReport, 0, fn_b_HasSearchEngines},
    {emRIDTopSearchPhrasesGrid, fn_b_GenerateReferrerGridReport, 0, fn_b_HasSearchPhrases},
};
}  // namespace

CReportDispatchRows fn_x_GetReferrerGridRows() { return kRows; }
