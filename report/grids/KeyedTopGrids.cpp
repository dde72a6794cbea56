/*
 * Describes the keyed top grids as data and lets one column class serve them.
 * fn_p_FindKeyedTopGrid gives the definition for a report id; CKeyedTopGridColumns is built from
 * it and the period data, and its overrides write headings, entry rows, Subtotal and Total. The
 * definition's column layout steers both mfn_v_AddColumns and SetCounterCells, and its key kind
 * steers the key cell. Two sets of figures are kept: m_Sum, which fills the Total row and is the
 * base of the search and spider shares, and m_Period, the base of the other shares.
 */
#include "report/grids/KeyedTopGrids.h"

#include <utility>

#include "base/Format.h"
#include "base/HtmlEscape.h"
#include "report/grids/GridShares.h"

namespace {

// The last but one value of a row, pSum, picks the sum behind the Total row; nullptr makes that
// row show the period's own figures. The searches and spiders layouts divide by this sum, so a row
// using them needs one, or its shares would be of the whole period. The last value is
// bSummaryVisitsNA, which only the emKGCShares layout reads.
constexpr SKeyedTopGrid kGrids[] = {
    {emRIDTopDirectoryAccessGrid, "Directory", emKGCShares, emKGKDirectoryLink, &CWebReportData::m_mapDirectory,
     nullptr, true},
    {emRIDTopFileExtensionAccessGrid, "File Extension", emKGCBandwidth, emKGKText, &CWebReportData::m_mapFileExt,
     nullptr, false},
    {emRIDTopSearchKeywordsGrid, "Search Keyword", emKGCSearches, emKGKText, &CWebReportData::m_mapSearchKeyword,
     &CWebDailyStatData::m_sumSearchKeyword, false},
    {emRIDTopBrowsersGrid, "Browser", emKGCPageviews, emKGKText, &CWebReportData::m_mapBrowser, nullptr, false},
    {emRIDTopPlatformsGrid, "OS", emKGCShares, emKGKText, &CWebReportData::m_mapOS, nullptr, false},
    {emRIDTopSpidersGrid, "Spider", emKGCSpiders, emKGKText, &CWebReportData::m_mapSpider,
     &CWebDailyStatData::m_sumSpider, false},
    {emRIDTopDomainNamesGrid, "Domains", emKGCShares, emKGKTextOrUnknown, &CWebReportData::m_mapDomain,
     &CWebDailyStatData::m_sumDomain, false},
    {emRIDTopLevelDomainGrid, "Domains", emKGCDomains, emKGKTextOrUnknown, &CWebReportData::m_mapTopDomain, nullptr,
     false},
    {emRIDTopISPGrid, "ISP", emKGCShares, emKGKTextOrUnknown, &CWebReportData::m_mapISP, &CWebDailyStatData::m_sumISP,
     false},
    {emRIDTopServersGrid, "Servers", emKGCPageviews, emKGKText, &CWebReportData::m_mapServerName,
     &CWebDailyStatData::m_sumServerName, false},
    {emRIDTopSitesGrid, "Sites", emKGCPageviews, emKGKText, &CWebReportData::m_mapSiteName,
     &CWebDailyStatData::m_sumSiteName, false},
    {emRIDTopIPPortGrid, "IP:Port", emKGCPageviews, emKGKText, &CWebReportData::m_mapIPPort,
     &CWebDailyStatData::m_sumIPPort, false},
    {emRIDTopComputersGrid, "Computer", emKGCPageviews, emKGKText, &CWebReportData::m_mapComputerName,
     &CWebDailyStatData::m_sumComputerName, false},
    {emRIDTopHostGrid, "Host", emKGCPageviews, emKGKText, &CWebReportData::m_mapHostName,
     &CWebDailyStatData::m_sumHostName, false},
};

// Column kinds of the top grids.
void AddKeyCol(CGridGenerator& grid, const char* pcszHead, bool bNoWrap) {
    grid.mfn_v_AddCol(pcszHead, "", "left", bNoWrap, true);
}
void AddMeasureCol(CGridGenerator& grid, const char* pcszHead) { grid.mfn_v_AddCol(pcszHead, "", "", true, true); }
void AddPercentCol(CGridGenerator& grid, const char* pcszHead) {
    grid.mfn_v_AddCol(pcszHead, "", "right", true, false);
}

// Converts a record to the sum type, so that entry rows, Subtotal and Total can share one
// SetCounterCells.
CWebBaseStatSumData Counters(const CWebBaseStatData& r) {
    CWebBaseStatSumData c;
    c += r;
    return c;
}

}  // namespace

// The result points into the constant table, so it stays valid for the whole run; null means the
// table has no row for the id.
const SKeyedTopGrid* fn_p_FindKeyedTopGrid(int iReportID) {
    for (const SKeyedTopGrid& g : kGrids)
        if (g.eReportID == iReportID) return &g;
    return nullptr;
}

CKeyedTopGridColumns::CKeyedTopGridColumns(const SKeyedTopGrid& def, const CWebReportData& data, std::string sSiteURL)
    : m_Def(def), m_sSiteURL(std::move(sSiteURL)) {
    const CWebDailyStatData& t = data.m_TotalData;
    m_Period.m_i64Hits = t.m_i64Hits;
    m_Period.m_i64Visits = t.m_i64Visits;
    m_Period.m_i64PageViews = t.m_i64PageViews;
    m_Period.m_i64Bandwidth = fn_i64_PeriodBandwidth(t);
    // m_Period must be complete before this line, since it is the fallback. With a domain sum of
    // 900 hits in a period of 1,000, the Total row shows 900 and 90%; without a pSum it would show
    // 1,000 and 100%.
    m_Sum = def.pSum ? t.*def.pSum : m_Period;
    // Only the domains layout asks m_TLD for descriptions, so the other grids skip its set-up.
    if (def.eCols == emKGCDomains) m_TLD.mfn_v_Init();
}

void CKeyedTopGridColumns::mfn_v_AddColumns(CGridGenerator& grid) const {
    AddKeyCol(grid, m_Def.pcszKeyHead, m_Def.eCols == emKGCDomains);
    // The order of these calls fixes the cell numbers that SetCounterCells uses: the key is column
    // 1 and the rest count on from 2. A layout must be changed in both switches together.
    switch (m_Def.eCols) {
        case emKGCShares:
            AddMeasureCol(grid, "Hits");
            AddPercentCol(grid, "% of Total &nbsp;Hits");
            AddMeasureCol(grid, "Visits");
            AddPercentCol(grid, "% of Total &nbsp;Visits");
            AddMeasureCol(grid, "Bandwidth");
            AddPercentCol(grid, "% of Total &nbsp;Bandwidth");
            break;
        case emKGCPageviews:
            AddMeasureCol(grid, "Hits");
            AddPercentCol(grid, "% of Total &nbsp;Hits");
            AddMeasureCol(grid, "Visits");
            AddMeasureCol(grid, "Pageviews");
            AddMeasureCol(grid, "Bandwidth");
            AddPercentCol(grid, "% of Total &nbsp;Bandwidth");
            break;
        case emKGCBandwidth:
            AddMeasureCol(grid, "Hits");
            AddPercentCol(grid, "% of Total &nbsp;Hits");
            AddMeasureCol(grid, "Bandwidth");
            AddPercentCol(grid, "% of Total &nbsp;Bandwidth");
            break;
        case emKGCSearches:
            AddMeasureCol(grid, "Searches");
            AddPercentCol(grid, "% of Total");
            break;
        case emKGCSpiders:
            AddMeasureCol(grid, "Hits");
            AddPercentCol(grid, "% of Total");
            AddMeasureCol(grid, "Visits");
            break;
        case emKGCDomains:
            // Takes column 2, which moves the counters of this layout to 3, 4 and 5.
            grid.mfn_v_AddCol("Description", "", "left", true, true);
            AddMeasureCol(grid, "Hits");
            AddMeasureCol(grid, "Visits");
            AddMeasureCol(grid, "Bandwidth");
            break;
    }
}

void CKeyedTopGridColumns::mfn_v_SetDataRow(CGridGenerator& grid, int nRow, const std::string& sKey,
                                            const CWebBaseStatData& rec) const {
    switch (m_Def.eKey) {
        case emKGKDirectoryLink: grid.mfn_v_SetURL(nRow, 1, sKey, fn_s_SiteLinkTarget(m_sSiteURL, sKey)); break;
        case emKGKTextOrUnknown:
            if (sKey.empty()) {
                grid.mfn_v_SetValue(nRow, 1, CLanguageManager::mfn_x_GetInstance().mfn_s_Query("Field", "Unknown"));
                break;
            }
            [[fallthrough]];
        case emKGKText: grid.mfn_v_SetValue(nRow, 1, fn_s_ReFormatRefererURL(sKey)); break;
    }
    if (m_Def.eCols == emKGCDomains) grid.mfn_v_SetText(nRow, 2, m_TLD.mfn_s_GetToplevelDomainDesc(sKey));
    SetCounterCells(grid, nRow, Counters(rec), false);
}

void CKeyedTopGridColumns::mfn_v_SetSubtotalRow(CGridGenerator& grid, int nRow, const CWebBaseStatData& sub) const {
    SetCounterCells(grid, nRow, Counters(sub), true);
}

void CKeyedTopGridColumns::mfn_v_SetTotalRow(CGridGenerator& grid, int nRow) const {
    SetCounterCells(grid, nRow, m_Sum, true);
}

// bSummary is true for the Subtotal and Total rows and matters only in the layout that can
// withhold their visits.
void CKeyedTopGridColumns::SetCounterCells(CGridGenerator& grid, int nRow, const CWebBaseStatSumData& c,
                                           bool bSummary) const {
    // Hits and their share of the period at nCol, nCol + 1.
    const auto setHits = [&](int nCol) {
        grid.mfn_v_SetNumber(nRow, nCol, c.m_i64Hits);
        grid.mfn_v_SetPercent(nRow, nCol + 1, fn_d_Share(c.m_i64Hits, m_Period.m_i64Hits));
    };
    // Bandwidth and its share of the period's at nCol, nCol + 1.
    const auto setBandwidth = [&](int nCol) {
        grid.mfn_v_SetBandWidth(nRow, nCol, c.m_i64Bandwidth);
        grid.mfn_v_SetPercent(nRow, nCol + 1, fn_d_BandwidthShare(c.m_i64Bandwidth, m_Period.m_i64Bandwidth));
    };
    switch (m_Def.eCols) {
        case emKGCShares:
            setHits(2);
            // In kGrids only the directory grid sets this flag; its entry rows still show their
            // visits and share.
            if (bSummary && m_Def.bSummaryVisitsNA) {
                grid.mfn_v_SetValue(nRow, 4, "N/A");
                grid.mfn_v_SetValue(nRow, 5, "N/A");
            } else {
                grid.mfn_v_SetNumber(nRow, 4, c.m_i64Visits);
                grid.mfn_v_SetPercent(nRow, 5, fn_d_Share(c.m_i64Visits, m_Period.m_i64Visits));
            }
            setBandwidth(6);
            break;
        case emKGCPageviews:
            setHits(2);
            // Visits have no share here, which leaves column 5 for page views and keeps bandwidth
            // at 6, as in the shares layout.
            grid.mfn_v_SetNumber(nRow, 4, c.m_i64Visits);
            grid.mfn_v_SetNumber(nRow, 5, c.m_i64PageViews);
            setBandwidth(6);
            break;
        case emKGCBandwidth:
            setHits(2);
            setBandwidth(4);
            break;
        case emKGCSearches:
            grid.mfn_v_SetNumber(nRow, 2, c.m_i64Visits);
            // The Searches column counts visits, and its base is the keyword sum rather than the
            // period's visits: 30 searches out of a sum of 120 give 0.25, and the Total row comes
            // to 1 unless the sum is below 1.
            grid.mfn_v_SetPercent(nRow, 3, fn_d_Share(c.m_i64Visits, m_Sum.m_i64Visits));
            break;
        case emKGCSpiders:
            grid.mfn_v_SetNumber(nRow, 2, c.m_i64Hits);
            // Here too the base is the grid's own sum: 50 of 200 spider hits give 0.25 even if the
            // period has 10,000 hits.
            grid.mfn_v_SetPercent(nRow, 3, fn_d_Share(c.m_i64Hits, m_Sum.m_i64Hits));
            grid.mfn_v_SetNumber(nRow, 4, c.m_i64Visits);
            break;
        case emKGCDomains:
            // Starts at 3 because column 2 holds the description, which mfn_v_SetDataRow writes
            // for entry rows; this layout has no shares.
            grid.mfn_v_SetNumber(nRow, 3, c.m_i64Hits);
            grid.mfn_v_SetNumber(nRow, 4, c.m_i64Visits);
            grid.mfn_v_SetBandWidth(nRow, 5, c.m_i64Bandwidth);
            break;
    }
}
