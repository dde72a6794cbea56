/*
 * Lays out and fills a department ranking for the shared map-grid frame. The builder makes a
 * column object from the period's data and passes it, with the department map, to the frame, which
 * gets headings and cells through the CTopGridColumns overrides. The period figures are copied
 * when the object is built, so data rows, Subtotal and Total are all measured against the same two
 * bases.
 */
#include "report/grids/DeptTopGrid.h"

#include "app/EventLogManager.h"
#include "base/CharsetUtil.h"
#include "base/Format.h"
#include "report/ReportGenerator.h"
#include "report/grids/GridShares.h"

namespace {
constexpr const char* kUnit = "ReportGenerator";
}  // namespace

CDeptTopGridColumns::CDeptTopGridColumns(const CWebReportData& data)
    : m_i64PeriodHits(data.m_TotalData.m_i64Hits),
      m_i64PeriodBandwidth(fn_i64_PeriodBandwidth(data.m_TotalData)),
      m_Sum(data.m_TotalData.m_sumDept) {}

// These seven columns are addressed as 1 to 7 by the cell setters below, so a column added,
// dropped or moved here needs the same change in the numbers there.
void CDeptTopGridColumns::mfn_v_AddColumns(CGridGenerator& grid) const {
    grid.mfn_v_AddCol("Dept.", "", "left", false, true);
    grid.mfn_v_AddCol("Hits", "", "", true, true);
    grid.mfn_v_AddCol("% of Total &nbsp;Hits", "", "right", true, false);
    grid.mfn_v_AddCol("Visits", "", "", true, true);
    grid.mfn_v_AddCol("Pageviews", "", "", true, true);
    grid.mfn_v_AddCol("Bandwidth", "", "", true, true);
    grid.mfn_v_AddCol("% of Total &nbsp;Bandwidth", "", "right", true, false);
}

void CDeptTopGridColumns::mfn_v_SetDataRow(CGridGenerator& grid, int nRow, const std::string& sKey,
                                           const CReferrerStatData& rec) const {
    grid.mfn_v_SetValue(nRow, 1, fn_s_ReFormatRefererURL(CCharsetUtil::mfn_s_GetUTF8StrFromAnsiStr(sKey)));
    SetCounterCells(grid, nRow, rec.m_i64Hits, rec.m_i64Visits, rec.m_i64PageViews, rec.m_i64Bandwidth);
}

void CDeptTopGridColumns::mfn_v_SetSubtotalRow(CGridGenerator& grid, int nRow, const CReferrerStatData& sub) const {
    SetCounterCells(grid, nRow, sub.m_i64Hits, sub.m_i64Visits, sub.m_i64PageViews, sub.m_i64Bandwidth);
}

void CDeptTopGridColumns::mfn_v_SetTotalRow(CGridGenerator& grid, int nRow) const {
    // The figures are the period's department sum, not a sum over the shown rows: with 300
    // department hits out of 1,200 period hits, column 3 gets 0.25, not 1.
    SetCounterCells(grid, nRow, m_Sum.m_i64Hits, m_Sum.m_i64Visits, m_Sum.m_i64PageViews, m_Sum.m_i64Bandwidth);
}

void CDeptTopGridColumns::SetCounterCells(CGridGenerator& grid, int nRow, int64_t i64Hits, int64_t i64Visits,
                                          int64_t i64PageViews, int64_t i64Bandwidth) const {
    grid.mfn_v_SetNumber(nRow, 2, i64Hits);
    grid.mfn_v_SetPercent(nRow, 3, fn_d_Share(i64Hits, m_i64PeriodHits));
    grid.mfn_v_SetNumber(nRow, 4, i64Visits);
    grid.mfn_v_SetNumber(nRow, 5, i64PageViews);
    grid.mfn_v_SetBandWidth(nRow, 6, i64Bandwidth);
    grid.mfn_v_SetPercent(nRow, 7, fn_d_BandwidthShare(i64Bandwidth, m_i64PeriodBandwidth));
}

bool fn_b_GenerateDeptTopGridReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int /*iArg*/) {
    // Tested before anything is written, so a failure leaves the file as it was.
    if (!gen.m_pReportData || !gen.m_pGridGenerator) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    CWebReportData& data = *gen.m_pReportData;
    const CDeptTopGridColumns cols(data);
    return fn_b_GenerateMapItemTopGridReport(rpt, file, data.m_mapDept, *gen.m_pGridGenerator, cols);
}
