// "Top Dept." (205): the intranet departments (the names the options give
// to address ranges) whose visitors were most active in the period, ranked
// by the node's sort field (visits by default), through the keyed top-grid
// frame (MapTopGrid.h).
//
// Columns after the key: Hits, % of Total Hits, Visits, Pageviews,
// Bandwidth, % of Total Bandwidth. Names are converted from the local code
// page to UTF-8, then escaped. Every share, the Total row's included, is of
// the period's hits and bandwidth (all visitors, inside the intranet or
// not), so the Total shows the departments' part of all traffic. The Total
// row is the period's department sum, which counts also entries the stored
// days have since trimmed.
#pragma once

#include "report/grids/MapTopGrid.h"
#include "stats/WebReportData.h"

class CDeptTopGridColumns : public CTopGridColumns<CReferrerStatData> {
public:
    explicit CDeptTopGridColumns(const CWebReportData& data);

    void mfn_v_AddColumns(CGridGenerator& grid) const override;
    void mfn_v_SetDataRow(CGridGenerator& grid, int nRow, const std::string& sKey,
                          const CReferrerStatData& rec) const override;
    void mfn_v_SetSubtotalRow(CGridGenerator& grid, int nRow, const CReferrerStatData& sub) const override;
    void mfn_v_SetTotalRow(CGridGenerator& grid, int nRow) const override;

private:
    void SetCounterCells(CGridGenerator& grid, int nRow, int64_t i64Hits, int64_t i64Visits, int64_t i64PageViews,
                         int64_t i64Bandwidth) const;

    int64_t m_i64PeriodHits;
    int64_t m_i64PeriodBandwidth;  // bytes sent plus bytes received
    CReferrerStatSumData m_Sum;  // the period's department sum
};

class CKFile;
class CReportGenerator;
class CReportOption;

// The builder of 205 (a PFN_ReportBuilder; iArg unused). False, with a
// debug line, for a generator without a period or a grid writer; true
// otherwise, also when nothing is shown (no table then).
bool fn_b_GenerateDeptTopGridReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int iArg);
