/*
 * Builds the grid of tracked files from the period's table of them. The builder at the end checks
 * its inputs, gathers the site address and the row limit, and hands a columns object to the common
 * map grid template. That template works through the columns interface, whose overrides here add
 * the heads and fill the data, Subtotal and Total rows. All three kinds of row go through one
 * helper, so their counters and shares stay in the same columns and are measured against the same
 * period totals.
 */
#include "report/grids/TrackedFileTopGrid.h"

#include <algorithm>

#include "app/EventLogManager.h"
#include "base/HtmlEscape.h"
#include "config/AnalyzeOption.h"
#include "config/ProjectData.h"
#include "config/WebLogOption.h"
#include "report/ReportGenerator.h"
#include "report/grids/GridShares.h"
#include "store/LogDataManager.h"
#include "store/StatDataManager.h"

namespace {
constexpr const char* kUnit = "ReportGenerator";
}  // namespace

// Keeps a reference to the period, not a copy, so the period must outlive this object. A negative
// limit is raised to 0: -5 becomes 0, while 10 stays 10.
CTrackedFileTopGridColumns::CTrackedFileTopGridColumns(const CWebReportData& data, std::string sSiteURL,
                                                       int iTrackFileLimit)
    : m_Data(data), m_sSiteURL(std::move(sSiteURL)), m_iLimit(std::max(iTrackFileLimit, 0)) {}

// The cell setters below number these columns 1 to 7, so one column must already be in the grid
// when this runs. Adding, removing or moving a column here means renumbering the cells in
// SetCounters.
void CTrackedFileTopGridColumns::mfn_v_AddColumns(CGridGenerator& grid) const {
    grid.mfn_v_AddCol("File", "", "left", false, true);
    grid.mfn_v_AddCol("Hits", "", "", true, true);
    grid.mfn_v_AddCol("% of Total &nbsp;Hits", "", "right", true, false);
    grid.mfn_v_AddCol("Visits", "", "", true, true);
    grid.mfn_v_AddCol("% of Total &nbsp;Visits", "", "right", true, false);
    grid.mfn_v_AddCol("Bandwidth", "", "", true, true);
    grid.mfn_v_AddCol("% of Total &nbsp;Bandwidth", "", "right", true, false);
}

// Writes columns 2 to 7 and leaves column 1 alone. Each share follows its counter and is taken of
// the whole period: 50 hits on a file in a period of 200 hits is a quarter, even if the tracked
// files together had only 80.
void CTrackedFileTopGridColumns::SetCounters(CGridGenerator& grid, int nRow, int64_t i64Hits, int64_t i64Visits,
                                             int64_t i64Bandwidth) const {
    const CWebDailyStatData& t = m_Data.m_TotalData;
    grid.mfn_v_SetNumber(nRow, 2, i64Hits);
    grid.mfn_v_SetPercent(nRow, 3, fn_d_Share(i64Hits, t.m_i64Hits));
    grid.mfn_v_SetNumber(nRow, 4, i64Visits);
    grid.mfn_v_SetPercent(nRow, 5, fn_d_Share(i64Visits, t.m_i64Visits));
    grid.mfn_v_SetBandWidth(nRow, 6, i64Bandwidth);
    grid.mfn_v_SetPercent(nRow, 7, fn_d_BandwidthShare(i64Bandwidth, fn_i64_PeriodBandwidth(t)));
}

// The key is used twice, as the text shown and, combined with the site address, as the target of
// the link.
void CTrackedFileTopGridColumns::mfn_v_SetDataRow(CGridGenerator& grid, int nRow, const std::string& sKey,
                                                  const CTrackedFilesStatData& rec) const {
    grid.mfn_v_SetURL(nRow, 1, sKey, fn_s_SiteLinkTarget(m_sSiteURL, sKey));
    SetCounters(grid, nRow, rec.m_i64Hits, rec.m_i64Visits, rec.m_i64Bandwidth);
}

// Only counters are written here; the file column of this row is not touched.
void CTrackedFileTopGridColumns::mfn_v_SetSubtotalRow(CGridGenerator& grid, int nRow,
                                                      const CTrackedFilesStatData& sub) const {
    SetCounters(grid, nRow, sub.m_i64Hits, sub.m_i64Visits, sub.m_i64Bandwidth);
}

// Reads the stored sum instead of adding up rows, so neither the row limit nor the item count
// changes this row.
void CTrackedFileTopGridColumns::mfn_v_SetTotalRow(CGridGenerator& grid, int nRow) const {
    const CWebBaseStatSumData& s = m_Data.m_TotalData.m_sumTrackedFile;
    SetCounters(grid, nRow, s.m_i64Hits, s.m_i64Visits, s.m_i64Bandwidth);
}

// Ties the pieces together for the dispatcher. The period and the grid writer are required, while
// a missing project merely leaves the site address empty.
bool fn_b_GenerateTrackedFileTopGridReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int /*iArg*/) {
    if (!gen.m_pReportData || !gen.m_pGridGenerator) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    std::string sSite;
    if (gen.m_pStatDataManager && gen.m_pStatDataManager->m_pProject)
        sSite = gen.m_pStatDataManager->m_pProject->mfn_s_GetSiteURL();
    // The limit is a program-wide option, not a setting of the report node, and is read anew for
    // each report built.
    const int iLimit = g_pDataManager->mfn_x_GetWebLogOption().m_AnalyzeOption.m_iTrackFileLimit;
    const CTrackedFileTopGridColumns cols(*gen.m_pReportData, sSite, iLimit);
    return fn_b_GenerateMapItemTopGridReport(rpt, file, gen.m_pReportData->m_mapTrackedFile, *gen.m_pGridGenerator,
                                             cols);
}
