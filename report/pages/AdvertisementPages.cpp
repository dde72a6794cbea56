// The advertisement reports: the views and clicks the analysis counted for
// each advertisement the project defines, ranked by views (sort field 13) or
// by clicks (14); no other sort field is accepted (debug line, false,
// nothing written).
//
// Tables (143 "Advertising Views and Clicks", 145 "Advertising Views", 147
// "Advertising Clicks"): every advertisement takes part in the ranking, also
// one without views and clicks; equal ones keep the order of the
// definitions. The n = min(item count, advertisements) best rows are
// followed by a Subtotal over them and a Total over every advertisement.
// Shares and click rates read "N/A" when their base is below 1. Nothing to
// show (no advertisement, an item count below 1) writes no table.
//
// Charts (144 views, 146 clicks): one series named after the measure, one
// point per shown advertisement; nothing to show writes the chart without
// points.
//
// Names come from the project's definitions, converted to UTF-8 and escaped.
// A ranked position without a definition (the definitions changed after the
// days were analysed) keeps only its row number, or an empty chart point;
// its counts still go into the Subtotal and the Total.
#include <algorithm>
#include <string>

#include "app/EventLogManager.h"
#include "base/CharsetUtil.h"
#include "base/KVector.h"
#include "config/ProjectData.h"
#include "report/ChartGenerator.h"
#include "report/GridGenerator.h"
#include "report/LanguageManager.h"
#include "report/ReportGenerator.h"
#include "report/ReportPresence.h"
#include "report/SortFieldTable.h"
#include "report/SortHelpers.h"
#include "report/grids/MapTopGrid.h"
#include "report/pages/PageRows.h"
#include "report/pages/PageWriters.h"
#include "stats/WebReportData.h"
#include "store/StatDataManager.h"

namespace {

constexpr const char* kUnit = "ReportGenerator";

std::string FieldText(const char* pcszEnglish) {
    return CLanguageManager::mfn_x_GetInstance().mfn_s_Query("Field", pcszEnglish);
}

// The measure of the sort field: false for a field the reports do not take.
bool RankByClicks(ERptSortFieldType eSort, bool& bClicks) {
    if (!CAdvertSortFields::mfn_b_Has(eSort)) return false;
    bClicks = eSort == emRSFTAdvertClick;
    return true;
}

// cmp (over records) first, then the position in the vector (the order of
// the definitions).
template <class Cmp>
struct CTieByPosition {
    bool operator()(const CAdvertSortItem& a, const CAdvertSortItem& b) const {
        if (Cmp()(a.m_pData, b.m_pData)) return true;
        if (Cmp()(b.m_pData, a.m_pData)) return false;
        return a.m_Payload1 < b.m_Payload1;
    }
};

kvector<int> RankAdverts(kvector<CAdvertisingStatData>& vec, bool bClicks) {
    kvector<int> vecIdx;
    CAdvertSortFields::mfn_b_Visit(bClicks ? emRSFTAdvertClick : emRSFTAdvertView, [&](auto cmp) {
        fn_v_SortAdvertDataVectorIdxArray(vec, vecIdx, CTieByPosition<decltype(cmp)>());
    });
    return vecIdx;
}

// The display name of position iPos; false when the project defines none.
bool AdvertName(const CReportGenerator& gen, int iPos, std::string& sName) {
    const CProjectData* pProject = gen.m_pStatDataManager ? gen.m_pStatDataManager->m_pProject : nullptr;
    if (!pProject || iPos < 0 || static_cast<size_t>(iPos) >= pProject->m_vecAdvertisingDefinition.size()) return false;
    sName = CCharsetUtil::mfn_s_GetUTF8StrFromAnsiStr(
        pProject->m_vecAdvertisingDefinition[static_cast<size_t>(iPos)].m_strName);
    return true;
}

int ShownCount(const CReportOption& rpt, size_t nRanked) {
    return static_cast<int>(std::min<size_t>(static_cast<size_t>(std::max(rpt.mfn_i_GetItemCount(), 0)), nRanked));
}

// num / den, or "N/A" when den is below 1.
void SetRatioOrNA(CGridGenerator& grid, int nRow, int nCol, int64_t i64Num, int64_t i64Den) {
    if (i64Den < 1)
        grid.mfn_v_SetValue(nRow, nCol, "N/A");
    else
        grid.mfn_v_SetPercent(nRow, nCol, static_cast<double>(i64Num) / static_cast<double>(i64Den));
}

// One of the three tables: its columns and the value cells of a row.
class CAdvertTable {
public:
    CAdvertTable(int iReportID, const CAdvertisingStatData& total) : m_iReportID(iReportID), m_Total(total) {}

    static bool IsTable(int iReportID) {
        return iReportID == emRIDAdvertisingViewsAndClicks || iReportID == emRIDAdvertisingViewsGrid ||
               iReportID == emRIDAdvertisingClicksGrid;
    }

    void AddColumns(CGridGenerator& grid) const {
        grid.mfn_v_AddCol("Advertising", "", "left", false, true);
        switch (m_iReportID) {
            case emRIDAdvertisingViewsAndClicks:
                for (const char* pcszHead : {"Views", "Clicks", "Click Rate"})
                    grid.mfn_v_AddCol(pcszHead, "", "", true, true);
                break;
            case emRIDAdvertisingViewsGrid:
                grid.mfn_v_AddCol("Views", "", "", true, true);
                grid.mfn_v_AddCol("% of&nbsp;<br>&nbsp;Total Views", "", "right", true, false);
                grid.mfn_v_AddCol("Visits", "", "", true, true);
                break;
            default:
                grid.mfn_v_AddCol("Clicks", "", "", true, true);
                grid.mfn_v_AddCol("% of&nbsp;<br>&nbsp;Total Clicks", "", "right", true, false);
                grid.mfn_v_AddCol("Visits", "", "", true, true);
                break;
        }
    }

    // Columns 2 onward from rec (a row, the Subtotal or the period total).
    void SetCells(CGridGenerator& grid, int nRow, const CAdvertisingStatData& rec) const {
        const int64_t v = rec.m_View.m_i64Hits;
        const int64_t c = rec.m_Click.m_i64Hits;
        switch (m_iReportID) {
            case emRIDAdvertisingViewsAndClicks:
                grid.mfn_v_SetNumber(nRow, 2, v);
                grid.mfn_v_SetNumber(nRow, 3, c);
                SetRatioOrNA(grid, nRow, 4, c, v);
                break;
            case emRIDAdvertisingViewsGrid:
                grid.mfn_v_SetNumber(nRow, 2, v);
                SetRatioOrNA(grid, nRow, 3, v, m_Total.m_View.m_i64Hits);
                grid.mfn_v_SetNumber(nRow, 4, rec.m_View.m_i64Visits);
                break;
            default:
                grid.mfn_v_SetNumber(nRow, 2, c);
                SetRatioOrNA(grid, nRow, 3, c, m_Total.m_Click.m_i64Hits);
                grid.mfn_v_SetNumber(nRow, 4, rec.m_Click.m_i64Visits);
                break;
        }
    }

private:
    int m_iReportID;
    const CAdvertisingStatData& m_Total;
};

bool fn_b_GenerateAdvertTopGridReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int /*iArg*/) {
    const int iReportID = rpt.mfn_e_GetReportID();
    bool bClicks = false;
    if (!CAdvertTable::IsTable(iReportID) || !RankByClicks(rpt.mfn_e_GetSortFieldType(), bClicks)) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    CGridGenerator* pGrid = fn_p_StartPageGrid(gen, rpt, kUnit, __LINE__);
    if (!pGrid) return false;
    CGridGenerator& grid = *pGrid;
    kvector<CAdvertisingStatData>& vecStat = gen.m_pReportData->m_vecAdvertising;

    CAdvertisingStatData total;
    for (const CAdvertisingStatData& a : vecStat) total += a;
    const CAdvertTable table(iReportID, total);
    const kvector<int> vecIdx = RankAdverts(vecStat, bClicks);
    const int n = ShownCount(rpt, vecIdx.size());
    if (n < 1) {
        kvsa_detail::fn_v_LogZeroItems(__LINE__);
        return true;
    }

    grid.mfn_v_AddCol("", "", "", true, true);
    table.AddColumns(grid);
    grid.mfn_v_InitData(n, 2);
    CAdvertisingStatData sub;
    std::string sName;
    for (int i = 0; i < n; ++i) {
        const int iPos = vecIdx[static_cast<size_t>(i)];
        const CAdvertisingStatData& rec = vecStat[static_cast<size_t>(iPos)];
        grid.mfn_v_SetNumber(i, 0, i + 1);
        sub += rec;
        if (!AdvertName(gen, iPos, sName)) {
            KVSA_DEBUG_ERROR_MSG(fn_s_Format("no definition of advertisement %d", iPos));
            continue;
        }
        grid.mfn_v_SetText(i, 1, sName);
        table.SetCells(grid, i, rec);
    }
    grid.mfn_v_SetValue(n, 0, "");
    grid.mfn_v_SetValue(n, 1, FieldText("Subtotal"));
    table.SetCells(grid, n, sub);
    grid.mfn_v_SetValue(n + 1, 0, "");
    grid.mfn_v_SetValue(n + 1, 1, FieldText("Total"));
    table.SetCells(grid, n + 1, total);
    grid.mfn_b_GenerateGrid(file);
    return true;
}

bool fn_b_GenerateAdvertTopCharteport(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int /*iArg*/) {
    const int iReportID = rpt.mfn_e_GetReportID();
    bool bClicks = false;
    if ((iReportID != emRIDAdvertisingViewsBar && iReportID != emRIDAdvertisingClicksBar) ||
        !RankByClicks(rpt.mfn_e_GetSortFieldType(), bClicks)) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    CChartGenerator* pChart = fn_p_StartPageChart(gen, rpt, kUnit, __LINE__);
    if (!pChart) return false;
    CChartGenerator& chart = *pChart;
    const std::string sSeries = FieldText(bClicks ? "Clicks" : "Views");
    const int iSeries = chart.mfn_i_AddSeries(sSeries);
    chart.mfn_v_SetYUnitName(sSeries);
    chart.mfn_v_SetType(fn_i_GetChartTypeByReportType(rpt.mfn_e_GetReportType()));

    kvector<CAdvertisingStatData>& vecStat = gen.m_pReportData->m_vecAdvertising;
    const kvector<int> vecIdx = RankAdverts(vecStat, bClicks);
    const int n = ShownCount(rpt, vecIdx.size());
    chart.mfn_v_SetXCount(n);
    std::string sName;
    for (int i = 0; i < n; ++i) {
        const int iPos = vecIdx[static_cast<size_t>(i)];
        if (!AdvertName(gen, iPos, sName)) {
            KVSA_DEBUG_ERROR_MSG(fn_s_Format("no definition of advertisement %d", iPos));
            continue;
        }
        const CAdvertisingStatData& rec = vecStat[static_cast<size_t>(iPos)];
        chart.mfn_b_SetXCoordinateName(i, sName);
        chart.mfn_b_SetSeriesValue(iSeries, i,
                                   static_cast<double>(bClicks ? rec.m_Click.m_i64Hits : rec.m_View.m_i64Hits));
    }
    chart.mfn_b_GenerateChart(gen.mfn_s_GetCurReportPath(), file);
    return true;
}

constexpr SReportDispatchRow kRows[] = {
    {emRIDAdvertisingViewsAndClicks, fn_b_GenerateAdvertTopGridReport, 0, fn_b_HasAdvertisements},
    {emRIDAdvertisingViewsBar, fn_b_GenerateAdvertTopCharteport, 0, fn_b_HasAdvertisements},
    {emRIDAdvertisingViewsGrid, fn_b_GenerateAdvertTopGridReport, 0, fn_b_HasAdvertisements},
    {emRIDAdvertisingClicksBar, fn_b_GenerateAdvertTopCharteport, 0, fn_b_HasAdvertisements},
    {emRIDAdvertisingClicksGrid, fn_b_GenerateAdvertTopGridReport, 0, fn_b_HasAdvertisements},
};

}  // namespace

CReportDispatchRows fn_x_GetAdvertisementRows() { return kRows; }
