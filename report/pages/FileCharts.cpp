// The top file chart (a bar per leading file, its period measure) and the
// daily file chart (a series per leading file, its measure on each day of
// the period). Files are ranked by the period measure of the sort field in
// both, also for the daily bounce rate, whose files are the leading files
// by period bounces.
//
// Bandwidth is plotted in KB, or in MB once the largest plotted value
// reaches 10 MB, so the axis shows readable numbers; time taken in seconds
// (the log counts milliseconds).
#include <algorithm>
#include <string>
#include <vector>

#include "app/EventLogManager.h"
#include "report/ChartGenerator.h"
#include "report/LanguageManager.h"
#include "report/ReportGenerator.h"
#include "report/ReportOption.h"
#include "report/grids/ChartDays.h"
#include "report/pages/FileRanking.h"
#include "report/pages/FileReports.h"
#include "report/pages/PageWriters.h"
#include "stats/WebReportData.h"

namespace {

constexpr const char* kUnit = "ReportGenerator";
constexpr double kMBFrom = 10485760.0;  // bytes from which bandwidth is in MB

// What a sort field plots: the series name of the top chart ("Field" key),
// the unit of the values ("" the series name, "%" as it stands, others
// "Field" keys) of the top and of the daily chart.
struct SFileChartMeasure {
    ERptSortFieldType eSort;
    const char* pcszSeries;
    const char* pcszTopUnit;
    const char* pcszDailyUnit;
};

bool FindMeasure(ERptSortFieldType e, int iKind, SFileChartMeasure& m) {
    switch (e) {
        case emRSFTHits: {
            const char* p = iKind == 0 ? "Pageviews" : "Hits";
            m = {e, p, "", p};
            return true;
        }
        case emRSFTVisits: m = {e, "Visits", "", "Visits"}; return true;
        case emRSFTBandwidth: m = {e, "Bandwidth", "KB", "KB"}; return true;
        case emRSFTEntries: m = {e, "Entries", "", "Entries"}; return true;
        case emRSFTExits: m = {e, "Exits", "", "Exits"}; return true;
        case emRSFTStayLength: m = {e, "Stay Length", "s", "s"}; return true;
        case emRSFTTimeTaken: m = {e, "Time", "s", "s"}; return true;
        case emRSFTBounces: m = {e, "Bounces", "", "%"}; return true;
        default: return false;
    }
}

// The value of a file's record (the period's or one day's); bytes unscaled.
double Value(const CBaseWebFileStatData& r, ERptSortFieldType e, bool bDaily) {
    switch (e) {
        case emRSFTHits: return static_cast<double>(r.m_i64Hits);
        case emRSFTVisits: return static_cast<double>(r.m_i64Visits);
        case emRSFTBandwidth: return static_cast<double>(r.m_i64Bandwidth);
        case emRSFTEntries: return r.m_dwEntries;
        case emRSFTExits: return r.m_dwExits;
        case emRSFTStayLength: return static_cast<double>(r.m_i64StayLength);
        case emRSFTTimeTaken: return static_cast<double>(r.m_i64TimeTaken) / 1000.0;
        case emRSFTBounces:
            if (!bDaily) return r.m_dwBounces;
            return r.m_dwEntries == 0 ? 0.0 : 100.0 * r.m_dwBounces / r.m_dwEntries;
        default: return 0.0;
    }
}

std::string Field(const char* pcszKey) { return CLanguageManager::mfn_x_GetInstance().mfn_s_Query("Field", pcszKey); }

// The unit text; bandwidth values are divided by the returned divisor.
std::string UnitOf(const SFileChartMeasure& m, bool bDaily, double dLargest, double& dDivisor) {
    dDivisor = 1.0;
    if (m.eSort == emRSFTBandwidth) {
        const bool bMB = dLargest >= kMBFrom;
        dDivisor = bMB ? 1048576.0 : 1024.0;
        return Field(bMB ? "MB" : "KB");
    }
    const char* pcsz = bDaily ? m.pcszDailyUnit : m.pcszTopUnit;
    if (!*pcsz) return Field(m.pcszSeries);
    return pcsz[0] == '%' ? std::string(pcsz) : Field(pcsz);
}

size_t ItemCount(const CReportOption& rpt) { return static_cast<size_t>(std::max(rpt.mfn_i_GetItemCount(), 0)); }

// The chart writer reset for rpt and the measure its sort field plots for the
// file kind; null (with a debug line) when either is missing.
CChartGenerator* StartFileChart(CReportGenerator& gen, CReportOption& rpt, int iKind, SFileChartMeasure& m) {
    CChartGenerator* pChart = fn_p_StartPageChart(gen, rpt, kUnit, __LINE__);
    if (!pChart) return nullptr;
    if (!FindMeasure(rpt.mfn_e_GetSortFieldType(), iKind, m)) {
        KVSA_DEBUG_ERROR_HERE();
        return nullptr;
    }
    return pChart;
}

}  // namespace

bool fn_b_GenerateFileTopChartReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int iKind) {
    SFileChartMeasure m{};
    CChartGenerator* pChart = StartFileChart(gen, rpt, iKind, m);
    if (!pChart) return false;
    CChartGenerator& chart = *pChart;
    const size_t nWanted = ItemCount(rpt);
    kvector<CWebFileMap::CAssoc*> vec;
    if (nWanted > 0) fn_v_RankFiles(gen.m_pReportData->m_mapFile, iKind, m.eSort, nWanted, vec);
    const int n = static_cast<int>(std::min(nWanted, vec.size()));
    std::vector<double> values(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        values[static_cast<size_t>(i)] = Value(vec[static_cast<size_t>(i)]->value, m.eSort, false);
    double dDivisor = 1.0;
    chart.mfn_v_SetYUnitName(UnitOf(m, false, n > 0 ? values[0] : 0.0, dDivisor));
    chart.mfn_v_SetType(emCTBar);
    const std::string sSeries = Field(m.pcszSeries);
    const int iSeries = chart.mfn_i_AddSeries(sSeries);
    chart.mfn_v_ShowLegend(false);
    chart.mfn_v_SetXCount(n);
    for (int i = 0; i < n; ++i) {
        chart.mfn_b_SetXCoordinateName(i, vec[static_cast<size_t>(i)]->key.c_str());
        chart.mfn_b_SetSeriesValue(iSeries, i, values[static_cast<size_t>(i)] / dDivisor);
    }
    chart.mfn_b_GenerateChart(gen.mfn_s_GetCurReportPath(), file);
    return true;
}

bool fn_b_GenerateFileDailyChartReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int iKind) {
    SFileChartMeasure m{};
    CChartGenerator* pChart = StartFileChart(gen, rpt, iKind, m);
    if (!pChart) return false;
    CChartGenerator& chart = *pChart;
    CWebReportData& data = *gen.m_pReportData;
    const CChartDays days(data);
    const size_t nDays = static_cast<size_t>(days.mfn_i_GetCount());
    const size_t nWanted = ItemCount(rpt);
    kvector<CWebFileMap::CAssoc*> vec;
    if (nWanted > 0) fn_v_RankFiles(data.m_mapFile, iKind, m.eSort, nWanted, vec);
    const size_t n = std::min(nWanted, vec.size());

    // Every series' values first: the bandwidth unit depends on the largest.
    std::vector<std::vector<double>> values(n, std::vector<double>(nDays, 0.0));
    double dLargest = 0.0;
    for (size_t i = 0; i < n; ++i) {
        // The period data is shared by the pages written side by side: a
        // lookup that moves no node.
        const CKeyedDailyFileMap::CAssoc* pFileDays = data.m_mapDailyFile.mfn_p_FindInPlace(vec[i]->key.c_str());
        if (!pFileDays) continue;
        const CDailyFileMap* pDays = &pFileDays->value;
        for (size_t j = 0; j < nDays; ++j) {
            const auto it = pDays->find(days.mfn_i_GetDayIdx(static_cast<int>(j)));
            if (it == pDays->end()) continue;
            values[i][j] = Value(it->second, m.eSort, true);
            dLargest = std::max(dLargest, values[i][j]);
        }
    }
    double dDivisor = 1.0;
    chart.mfn_v_SetYUnitName(UnitOf(m, true, dLargest, dDivisor));
    chart.mfn_v_ShowXName(false);
    days.mfn_v_SetXAxis(chart);
    chart.mfn_v_ShowLegend(true);
    for (size_t i = 0; i < n; ++i) {
        const int iSeries = chart.mfn_i_AddSeries(vec[i]->key.c_str());
        for (size_t j = 0; j < nDays; ++j)
            chart.mfn_b_SetSeriesValue(iSeries, static_cast<int>(j), values[i][j] / dDivisor);
    }
    chart.mfn_b_GenerateChart(gen.mfn_s_GetCurReportPath(), file);
    return true;
}
