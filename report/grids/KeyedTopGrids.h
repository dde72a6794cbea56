// The fourteen top grids over the plain keyed tables of a period
// (CWebBaseStatData records): directories, file extensions, search keywords,
// browsers, platforms, spiders, domain names, top-level domains, providers,
// servers, sites, server addresses and ports, computers and host names.
//
// Each report is one row of a table (SKeyedTopGrid): its table, its key
// column, its column set and the base its shares are taken of. Every row,
// the Subtotal and the Total are written from four counters (hits, visits,
// page views, bandwidth) by the same rules, so a report differs from another
// only in the columns it shows:
//
//   set            columns after the key
//   emKGCShares    Hits, % Hits, Visits, % Visits, Bandwidth, % Bandwidth
//   emKGCPageviews Hits, % Hits, Visits, Pageviews, Bandwidth, % Bandwidth
//   emKGCBandwidth Hits, % Hits, Bandwidth, % Bandwidth
//   emKGCSearches  Searches (visits), % of Total (visits of the keyword sum)
//   emKGCSpiders   Hits, % of Total (hits of the spider sum), Visits
//   emKGCDomains   Description, Hits, Visits, Bandwidth (no shares)
//
// Shares are of the period totals, except where the table's own sum is the
// base (keywords, spiders). The Total row shows the table's own sum where
// the period keeps one for the table, else the period totals; a share whose
// base is below 1 is 0, a bandwidth share is 0 below 1 byte.
#pragma once

#include <string>

#include "classify/TopLevelDomainDescription.h"
#include "report/ReportID.h"
#include "report/grids/MapTopGrid.h"
#include "stats/WebReportData.h"

enum EKeyedGridCols {
    emKGCShares,
    emKGCPageviews,
    emKGCBandwidth,
    emKGCSearches,
    emKGCSpiders,
    emKGCDomains,
};

enum EKeyedGridKey {
    emKGKText,  // the key as cell text
    emKGKDirectoryLink,  // a link to site address + key
    emKGKTextOrUnknown,  // an empty key shows "Unknown"
};

struct SKeyedTopGrid {
    EReportID eReportID;
    const char* pcszKeyHead;  // English head of the key column
    EKeyedGridCols eCols;
    EKeyedGridKey eKey;
    CBaseStatMap CWebReportData::*pTable;
    // The period's sum over the table; null when the period keeps none
    // (the Total row then shows the period totals).
    CWebBaseStatSumData CWebDailyStatData::*pSum;
    // Directories: visits of the summary rows are "N/A" (a visit touching
    // several directories counts in each).
    bool bSummaryVisitsNA;
};

// The row of a report id; null for an id that is not one of the fourteen.
const SKeyedTopGrid* fn_p_FindKeyedTopGrid(int iReportID);

// The columns and cells of one of the fourteen reports over a period.
class CKeyedTopGridColumns : public CTopGridColumns<CWebBaseStatData> {
public:
    // sSiteURL: the project's site address (links of the directory grid).
    CKeyedTopGridColumns(const SKeyedTopGrid& def, const CWebReportData& data, std::string sSiteURL);

    void mfn_v_AddColumns(CGridGenerator& grid) const override;
    void mfn_v_SetDataRow(CGridGenerator& grid, int nRow, const std::string& sKey,
                          const CWebBaseStatData& rec) const override;
    void mfn_v_SetSubtotalRow(CGridGenerator& grid, int nRow, const CWebBaseStatData& sub) const override;
    void mfn_v_SetTotalRow(CGridGenerator& grid, int nRow) const override;

private:
    // Columns 2 onward from four counters (the description column left as
    // it is); bSummary: a Subtotal or Total row.
    void SetCounterCells(CGridGenerator& grid, int nRow, const CWebBaseStatSumData& c, bool bSummary) const;

    const SKeyedTopGrid& m_Def;
    CWebBaseStatSumData m_Period;  // the period totals (bandwidth: both directions)
    CWebBaseStatSumData m_Sum;  // the table's sum (the period totals without one)
    std::string m_sSiteURL;
    CTopLevelDomainDescription m_TLD;  // filled for the top-level-domain grid only
};

class CKFile;
class CReportGenerator;
class CReportOption;

// The builder of the fourteen reports (a PFN_ReportBuilder; iArg unused):
// the grid of the node's report id over the generator's period. False, with
// a debug line, for an id outside the fourteen or a generator without a
// period or a grid writer; true otherwise, also when nothing is shown.
bool fn_b_GenerateKeyedTopGridReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int iArg);
