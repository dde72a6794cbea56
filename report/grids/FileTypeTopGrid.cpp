/*
 * Ranks the positions of the file-type vector and writes them as a table through the generator's
 * grid writer. The builder passes the period's vector on; the writing function sets up the
 * columns, ranks, fills one row for each shown position, then Subtotal and Total, and only at the
 * end has the writer produce the grid. Names go by vector position while row numbers go by rank,
 * so the two must not be swapped.
 */
#include "report/grids/FileTypeTopGrid.h"

#include <algorithm>
#include <string>

#include "app/EventLogManager.h"
#include "report/GridGenerator.h"
#include "report/LanguageManager.h"
#include "report/ReportGenerator.h"
#include "report/ReportID.h"
#include "report/ReportOption.h"
#include "report/grids/GridShares.h"
#include "report/grids/ItemChartParts.h"
#include "stats/WebReportData.h"

namespace {

constexpr const char* kUnit = "ReportGenerator";

// Columns 2 to 5 of a row: hits and bandwidth with their shares.
void SetCounterCells(CGridGenerator& grid, int nRow, const CWebBaseStatSumData& c, const CWebDailyStatData& t) {
    grid.mfn_v_SetNumber(nRow, 2, c.m_i64Hits);
    grid.mfn_v_SetPercent(nRow, 3, fn_d_Share(c.m_i64Hits, t.m_i64Hits));
    grid.mfn_v_SetBandWidth(nRow, 4, c.m_i64Bandwidth);
    grid.mfn_v_SetPercent(nRow, 5, fn_d_BandwidthShare(c.m_i64Bandwidth, fn_i64_PeriodBandwidth(t)));
}

}  // namespace

bool fn_b_GenerateVectorItemTopGridReport(CReportOption& rpt, CKFile& file, kvector<CWebBaseStatData>& vec,
                                          CReportGenerator* pGen) {
    if (!pGen || !pGen->m_pReportData || !pGen->m_pGridGenerator) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    const CWebDailyStatData& t = pGen->m_pReportData->m_TotalData;
    CGridGenerator& grid = *pGen->m_pGridGenerator;
    grid.mfn_v_Reset();
    grid.mfn_v_SetReportOption(&rpt);
    grid.mfn_v_AddCol("", "", "", true, true);
    grid.mfn_v_AddCol("File Type", "", "left", false, true);
    grid.mfn_v_AddCol("Hits", "", "", true, true);
    grid.mfn_v_AddCol("% of Total &nbsp;Hits", "", "right", true, false);
    grid.mfn_v_AddCol("Bandwidth", "", "", true, true);
    grid.mfn_v_AddCol("% of Total &nbsp;Bandwidth", "", "right", true, false);

    // A negative item count must become 0 before the cast, as size_t would turn -1 into a huge
    // number.
    const size_t nWanted = static_cast<size_t>(std::max(rpt.mfn_i_GetItemCount(), 0));
    kvector<int> vecIdx;
    // With hits of 5, 0, 9, 5, a count of 3 and ranking by hits, vecIdx begins 2, 0, 3: position 1
    // is dropped and the tie goes to the lower position.
    fn_v_RankItemChartPositions(vec, vecIdx, nWanted, fn_e_GetItemChartMeasureOf(rpt.mfn_e_GetSortFieldType()));
    const int n = static_cast<int>(std::min(nWanted, vecIdx.size()));

    // Rows 0 to n - 1 hold the entries, row n the Subtotal and row n + 1 the Total.
    grid.mfn_v_InitData(n, 2);
    CWebBaseStatSumData sub;
    std::string sName;
    for (int r = 0; r < n; ++r) {
        const int iPos = vecIdx[static_cast<size_t>(r)];
        const CWebBaseStatData& e = vec[static_cast<size_t>(iPos)];
        grid.mfn_v_SetNumber(r, 0, r + 1);
        sub += e;
        fn_b_GetVectorItemName(emRIDTopFileTypeAccessGrid, iPos, sName);
        grid.mfn_v_SetText(r, 1, sName);
        // Adding the record to a fresh sum gives the type SetCounterCells takes, so entries and
        // summary rows share it.
        CWebBaseStatSumData c;
        c += e;
        SetCounterCells(grid, r, c, t);
    }
    const CLanguageManager& lang = CLanguageManager::mfn_x_GetInstance();
    grid.mfn_v_SetValue(n, 0, "");
    grid.mfn_v_SetValue(n, 1, lang.mfn_s_Query("Field", "Subtotal"));
    SetCounterCells(grid, n, sub, t);
    grid.mfn_v_SetValue(n + 1, 0, "");
    grid.mfn_v_SetValue(n + 1, 1, lang.mfn_s_Query("Field", "Total"));
    SetCounterCells(grid, n + 1, t.m_sumFileType, t);
    grid.mfn_b_GenerateGrid(file);
    return true;
}

bool fn_b_GenerateFileTypeTopGridReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int /*iArg*/) {
    // Needed because the call below already reads the period; a missing grid writer is caught in
    // the called function.
    if (!gen.m_pReportData) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    return fn_b_GenerateVectorItemTopGridReport(rpt, file, gen.m_pReportData->m_vecFileType, &gen);
}
