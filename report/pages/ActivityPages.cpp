// The activity tables of a report set: the period's traffic by calendar day
// (report 12), by hour of day (42), by day of week (32) and by calendar month
// (22). Each has one row per day, hour, weekday or month of the period, then
// an Average and a Total row.
#include <cstdint>
#include <string>

#include "app/EventLogManager.h"
#include "base/CharsetUtil.h"
#include "base/Format.h"
#include "base/KTime.h"
#include "report/GridGenerator.h"
#include "report/LanguageManager.h"
#include "report/ReportGenerator.h"
#include "report/ReportID.h"
#include "report/ReportPresence.h"
#include "report/grids/GridShares.h"
#include "report/pages/PageRows.h"
#include "stats/WebReportData.h"

namespace {

constexpr const char* kUnit = "ReportGenerator";
constexpr int64_t kDaySeconds = 86400;
// The month table stops after this many months of a (damaged) long range.
constexpr int kMaxMonths = 10000;

std::string Field(const char* pcsz) { return CLanguageManager::mfn_x_GetInstance().mfn_s_Query("Field", pcsz); }

// Average visit length of a block of totals: "0:00" without visits.
std::string AverageVisitLength(const CWebDailyStatData& t) {
    return fn_s_FormatHour(t.m_i64Visits > 0 ? t.m_i64StayLength / t.m_i64Visits : 0);
}

// The grid of a builder, reset and given the node; null (debug line) when
// the run has no grid writer or no period.
CGridGenerator* StartGrid(CReportGenerator& gen, CReportOption& rpt) {
    if (!gen.m_pGridGenerator || !gen.m_pReportData) {
        KVSA_DEBUG_ERROR_HERE();
        return nullptr;
    }
    CGridGenerator* pGrid = gen.m_pGridGenerator;
    pGrid->mfn_v_Reset();
    pGrid->mfn_v_SetReportOption(&rpt);
    return pGrid;
}

// ---- Hour, weekday and month tables: label, hits, pages, visits, average
// visit length, bandwidth (sent plus received).

void AddPeriodColumns(CGridGenerator& grid, const char* pcszLabelHead) {
    grid.mfn_v_AddCol(pcszLabelHead, "100%", "center", true, true);
    grid.mfn_v_AddCol("Hits", "0%", "", true, true);
    grid.mfn_v_AddCol("Pages", "", "", true, true);
    grid.mfn_v_AddCol("Visits", "", "", true, true);
    grid.mfn_v_AddCol("Average Visit Length", "", "", true, true);
    grid.mfn_v_AddCol("Bandwidth", "", "", true, true);
}

void FillPeriodRow(CGridGenerator& grid, int nRow, const std::string& sLabel, const CWebDailyStatData& t) {
    grid.mfn_v_SetValue(nRow, 0, sLabel);
    grid.mfn_v_SetNumber(nRow, 1, t.m_i64Hits);
    grid.mfn_v_SetNumber(nRow, 2, t.m_i64PageViews);
    grid.mfn_v_SetNumber(nRow, 3, t.m_i64Visits);
    grid.mfn_v_SetValue(nRow, 4, AverageVisitLength(t));
    grid.mfn_v_SetBandWidth(nRow, 5, fn_i64_PeriodBandwidth(t));
}

// The Average row (the period divided by nDivisor, the period's own average
// visit length) and the Total row after n label rows.
void FillPeriodSummaryRows(CGridGenerator& grid, int n, const CWebDailyStatData& t, int64_t nDivisor) {
    if (nDivisor > 0) {
        grid.mfn_v_SetValue(n, 0, Field("Average"));
        grid.mfn_v_SetNumber(n, 1, t.m_i64Hits / nDivisor);
        grid.mfn_v_SetNumber(n, 2, t.m_i64PageViews / nDivisor);
        grid.mfn_v_SetNumber(n, 3, t.m_i64Visits / nDivisor);
        grid.mfn_v_SetValue(n, 4, AverageVisitLength(t));
        grid.mfn_v_SetBandWidth(n, 5, fn_i64_PeriodBandwidth(t) / nDivisor);
    }
    FillPeriodRow(grid, n + 1, Field("Total"), t);
    grid.mfn_v_SetValue(n + 1, 4, "N/A");
}

// Entry i of a totals vector; an empty block past its end.
const CWebDailyStatData& At(const kvector<CWebDailyStatData>& v, size_t i) {
    static const CWebDailyStatData kEmpty;
    return i < v.size() ? v[i] : kEmpty;
}

bool GenerateHourActivity(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int /*iArg*/) {
    CGridGenerator* pGrid = StartGrid(gen, rpt);
    if (!pGrid) return true;
    const CWebReportData& data = *gen.m_pReportData;
    AddPeriodColumns(*pGrid, "Hour");
    pGrid->mfn_v_InitData(24, 2);
    for (int h = 0; h < 24; ++h)
        FillPeriodRow(*pGrid, h, fn_s_Format("%02d:00 - %02d:59", h, h),
                      At(data.m_vecHourData, static_cast<size_t>(h)));
    FillPeriodSummaryRows(*pGrid, 24, data.m_TotalData, 24);
    pGrid->mfn_b_GenerateGrid(file);
    return true;
}

bool GenerateDayOfWeekActivity(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int /*iArg*/) {
    CGridGenerator* pGrid = StartGrid(gen, rpt);
    if (!pGrid) return true;
    const CWebReportData& data = *gen.m_pReportData;
    AddPeriodColumns(*pGrid, "Day Of Week");
    pGrid->mfn_v_InitData(7, 2);
    for (int i = 0; i < 7; ++i)
        FillPeriodRow(*pGrid, i, fn_s_GetWeekName(i, false), At(data.m_vecDayOfWeekData, static_cast<size_t>(i)));
    // Divided by 7 whatever the length of the period.
    FillPeriodSummaryRows(*pGrid, 7, data.m_TotalData, 7);
    pGrid->mfn_b_GenerateGrid(file);
    return true;
}

bool GenerateMonthActivity(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int /*iArg*/) {
    CGridGenerator* pGrid = StartGrid(gen, rpt);
    if (!pGrid) return true;
    const CWebReportData& data = *gen.m_pReportData;
    AddPeriodColumns(*pGrid, "Month");

    const int iFirstYear = data.m_tmFirst.GetYear();
    const int iFirstMonth = data.m_tmFirst.GetMonth();
    const int iLastIdx = data.m_tmLast.GetMonthIdx();
    int n = 0;
    for (int y = iFirstYear, m = iFirstMonth; y * 100 + m <= iLastIdx && n < kMaxMonths; ++n) {
        if (++m > 12) {
            m = 1;
            ++y;
        }
    }
    pGrid->mfn_v_InitData(n, 2);
    static const CWebDailyStatData kEmpty;
    for (int i = 0, y = iFirstYear, m = iFirstMonth; i < n; ++i) {
        const std::string sLabel =
            CCharsetUtil::mfn_s_GetUTF8StrFromAnsiStr(fn_s_FormatMonth(CKTime(y, m, 1, 1, 1, 1)));
        const auto it = data.m_mapMonthData.find(y * 100 + m);
        FillPeriodRow(*pGrid, i, sLabel, it != data.m_mapMonthData.end() ? it->second : kEmpty);
        if (++m > 12) {
            m = 1;
            ++y;
        }
    }
    // Averaged over the months with data; without any the row stays empty.
    FillPeriodSummaryRows(*pGrid, n, data.m_TotalData, static_cast<int64_t>(data.m_mapMonthData.size()));
    pGrid->mfn_b_GenerateGrid(file);
    return true;
}

// ---- Day table: date, hits, pages, visits, stay length, bandwidth (split
// into sent and received when the period received bytes), unique visitors,
// errors.

class CDayTable {
public:
    CDayTable(CGridGenerator& grid, const CWebDailyStatData& period)
        : m_Grid(grid), m_bSplit(period.m_i64ClientBytes > 0) {}

    void mfn_v_AddColumns() {
        m_Grid.mfn_v_AddCol("Date", "100%", "center", true, true);
        m_Grid.mfn_v_AddCol("Hits", "0%", "", true, true);
        m_Grid.mfn_v_AddCol("Pages", "", "", true, true);
        m_Grid.mfn_v_AddCol("Visits", "", "", true, true);
        m_Grid.mfn_v_AddCol("Stay Length", "", "", true, true);
        if (m_bSplit) {
            m_Grid.mfn_v_AddCol("Bandwidth&nbsp;(Sent)", "", "right", true, false);
            m_Grid.mfn_v_AddCol("Bandwidth&nbsp;(Receive)", "", "right", true, false);
        } else {
            m_Grid.mfn_v_AddCol("Bandwidth", "", "", true, true);
        }
        m_Grid.mfn_v_AddCol("Unique Visitors", "", "", true, true);
        m_Grid.mfn_v_AddCol("Errors", "", "", true, true);
    }

    // Every value cell of a row: t divided by nDivisor (1 for a plain row),
    // the unique visitors from i64Unique.
    void mfn_v_Fill(int nRow, const std::string& sLabel, const CWebDailyStatData& t, int64_t i64Unique,
                    int64_t nDivisor = 1) {
        int c = 0;
        m_Grid.mfn_v_SetValue(nRow, c++, sLabel);
        m_Grid.mfn_v_SetNumber(nRow, c++, t.m_i64Hits / nDivisor);
        m_Grid.mfn_v_SetNumber(nRow, c++, t.m_i64PageViews / nDivisor);
        m_Grid.mfn_v_SetNumber(nRow, c++, t.m_i64Visits / nDivisor);
        m_Grid.mfn_v_SetValue(nRow, c++, fn_s_FormatHour(t.m_i64StayLength / nDivisor));
        m_Grid.mfn_v_SetBandWidth(nRow, c++, t.m_i64ServerBytes / nDivisor);
        if (m_bSplit) m_Grid.mfn_v_SetBandWidth(nRow, c++, t.m_i64ClientBytes / nDivisor);
        m_UniqueCol = c;
        m_Grid.mfn_v_SetNumber(nRow, c++, i64Unique / nDivisor);
        m_Grid.mfn_v_SetNumber(nRow, c++, t.m_i64HTTPErrors / nDivisor);
    }
    int mfn_i_GetUniqueCol() const { return m_UniqueCol; }

private:
    CGridGenerator& m_Grid;
    bool m_bSplit;
    int m_UniqueCol = 0;
};

bool GenerateDailyActivity(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int /*iArg*/) {
    CGridGenerator* pGrid = StartGrid(gen, rpt);
    if (!pGrid) return true;
    const CWebReportData& data = *gen.m_pReportData;
    const CWebDailyStatData& period = data.m_TotalData;
    CDayTable table(*pGrid, period);
    table.mfn_v_AddColumns();

    const CKTime b = data.m_tmFirst;
    const CKTime e = data.m_tmLast;
    const CKTime tFirstDay(b.GetYear(), b.GetMonth(), b.GetDay(), 0, 0, 0);
    const CKTime tLastDay(e.GetYear(), e.GetMonth(), e.GetDay(), 23, 59, 59);
    const int64_t i64Rows = (tLastDay.GetTime() - tFirstDay.GetTime()) / kDaySeconds + 1;
    if (i64Rows < 1) {
        KVSA_DEBUG_ERROR_HERE();
        return true;
    }
    const int n = static_cast<int>(i64Rows);
    pGrid->mfn_v_InitData(n, 2);

    CWebDailyStatData sum;
    int64_t nDaysWithData = 0;
    static const CWebDailyStatData kEmpty;
    for (int i = 0; i < n; ++i) {
        const CKTime day(tFirstDay.GetTime() + static_cast<long>(i) * kDaySeconds);
        const std::string sLabel = CCharsetUtil::mfn_s_GetUTF8StrFromAnsiStr(fn_s_FormatDate(day, 3));
        const int iWeekday = day.GetDayOfWeek();
        if (iWeekday == 1 || iWeekday == 7) pGrid->mfn_b_SetRowType(i, emGRTWeekend);
        const auto it = data.m_mapDayData.find(day.GetDayIdx());
        if (it == data.m_mapDayData.end()) {
            table.mfn_v_Fill(i, sLabel, kEmpty, 0);
            continue;
        }
        table.mfn_v_Fill(i, sLabel, it->second, it->second.m_i64UniqueVisitors);
        sum += it->second;
        ++nDaysWithData;
    }
    // Averages over the days with data, not over the rows.
    if (nDaysWithData == 0)
        KVSA_DEBUG_ERROR_HERE();
    else
        table.mfn_v_Fill(n, Field("Average"), period, sum.m_i64UniqueVisitors, nDaysWithData);
    // Unique visitors of days do not add up to the period's.
    table.mfn_v_Fill(n + 1, Field("Total"), period, 0);
    pGrid->mfn_v_SetValue(n + 1, table.mfn_i_GetUniqueCol(), "N/A");
    pGrid->mfn_b_GenerateGrid(file);
    return true;
}

constexpr SReportDispatchRow kRows[] = {
    {emRIDDailyActivity, GenerateDailyActivity, 0, fn_b_HasDays},
    {emRIDActivityByMonth, GenerateMonthActivity, 0, fn_b_HasHits},
    {emRIDActivityByDayOfWeek, GenerateDayOfWeekActivity, 0, fn_b_HasHits},
    {emRIDActivityByHourOfDay, GenerateHourActivity, 0, fn_b_HasHits},
};

}  // namespace

CReportDispatchRows fn_x_GetActivityRows() { return kRows; }
