// Visit distributions: how the period's visits spread by depth (pages per
// visit, 47 chart / 48 table), how many visits each visitor made (212 / 213)
// and how long the visits stayed (51 / 52). The chart id draws the buckets
// as a bar chart of visits (or visitors), the table id lists each bucket
// with its count and share. The tables have no summary rows; a share whose
// base (period visits, unique visitors) is 0 shows 0.00%.
#include <string>
#include <vector>

#include "app/EventLogManager.h"
#include "report/ChartGenerator.h"
#include "report/GridGenerator.h"
#include "report/LanguageManager.h"
#include "report/ReportGenerator.h"
#include "report/ReportID.h"
#include "report/ReportOption.h"
#include "report/ReportPresence.h"
#include "report/grids/GridShares.h"
#include "report/pages/PageRows.h"
#include "stats/WebReportData.h"

namespace {

constexpr const char* kUnit = "ReportGenerator";

struct SColumnHead {
    const char* pcszHead;
    const char* pcszWidth;
    const char* pcszAlign;
    bool bNoWrap;
};

// One distribution: bucket labels and counts, the share base, the table
// heads.
struct SDistribution {
    std::vector<std::string> vecLabel;
    std::vector<int64_t> vecCount;
    int64_t i64Base = 0;
    SColumnHead aHead[3];
};

std::string Field(const char* pcszKey) { return CLanguageManager::mfn_x_GetInstance().mfn_s_Query("Field", pcszKey); }

void WriteChart(CReportGenerator& gen, CReportOption& rpt, CKFile& file, const SDistribution& d) {
    CChartGenerator* pChart = gen.m_pChartGenerator;
    if (!pChart) {
        KVSA_DEBUG_ERROR_HERE();
        return;
    }
    const std::string sVisits = Field("Visits");
    pChart->mfn_v_Reset();
    pChart->mfn_v_SetReportOption(&rpt);
    const int iSeries = pChart->mfn_i_AddSeries(sVisits);
    pChart->mfn_v_SetYUnitName(sVisits);
    pChart->mfn_v_SetType(emCTBar);
    pChart->mfn_v_SetXCount(static_cast<int>(d.vecCount.size()));
    for (size_t i = 0; i < d.vecCount.size(); ++i) {
        pChart->mfn_b_SetXCoordinateName(static_cast<int>(i), d.vecLabel[i]);
        pChart->mfn_b_SetSeriesValue(iSeries, static_cast<int>(i), static_cast<double>(d.vecCount[i]));
    }
    pChart->mfn_b_GenerateChart(gen.mfn_s_GetCurReportPath(), file);
}

void WriteTable(CReportGenerator& gen, CReportOption& rpt, CKFile& file, const SDistribution& d) {
    CGridGenerator* pGrid = gen.m_pGridGenerator;
    if (!pGrid) {
        KVSA_DEBUG_ERROR_HERE();
        return;
    }
    pGrid->mfn_v_Reset();
    pGrid->mfn_v_SetReportOption(&rpt);
    for (const SColumnHead& h : d.aHead) pGrid->mfn_v_AddCol(h.pcszHead, h.pcszWidth, h.pcszAlign, h.bNoWrap, true);
    const int n = static_cast<int>(d.vecCount.size());
    pGrid->mfn_v_InitData(n, 0);
    for (int i = 0; i < n; ++i) {
        pGrid->mfn_v_SetValue(i, 0, d.vecLabel[static_cast<size_t>(i)]);
        pGrid->mfn_v_SetNumber(i, 1, d.vecCount[static_cast<size_t>(i)]);
        pGrid->mfn_v_SetPercent(i, 2, fn_d_Share(d.vecCount[static_cast<size_t>(i)], d.i64Base));
    }
    pGrid->mfn_b_GenerateGrid(file);
}

// The chart for iChartID, the table for iGridID, nothing for another id.
void Write(CReportGenerator& gen, CReportOption& rpt, CKFile& file, const SDistribution& d, int iChartID, int iGridID) {
    const int iID = rpt.mfn_e_GetReportID();
    if (iID == iChartID)
        WriteChart(gen, rpt, file, d);
    else if (iID == iGridID)
        WriteTable(gen, rpt, file, d);
}

// Depth of visits: bucket d holds the visits of d pages, the last one those
// of n - 1 pages or more.
bool fn_b_GenerateByDepthOfVisitsReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int /*iArg*/) {
    if (!gen.m_pReportData) {
        KVSA_DEBUG_ERROR_HERE();
        return true;
    }
    const CWebReportData& data = *gen.m_pReportData;
    SDistribution d{{},
                    {},
                    data.m_TotalData.m_i64Visits,
                    {{"Depth of Visit", "100%", "center", false},
                     {"Visits", "0%", "right", true},
                     {"% of &nbsp;Total", "0%", "right", true}}};
    const std::string sPages = Field("pages");
    const int n = static_cast<int>(data.m_vecVisitDepth.size());
    for (int i = 0; i < n; ++i) {
        d.vecLabel.push_back(fn_s_Format(i < n - 1 ? "%d %s" : "%d+ %s", i, sPages.c_str()));
        d.vecCount.push_back(data.m_vecVisitDepth[static_cast<size_t>(i)]);
    }
    Write(gen, rpt, file, d, emRIDDepthOfVisitsBar, emRIDDepthOfVisitsGrid);
    return true;
}

// Visits per visitor: 1 to 9 visits, then the ranges of
// g_aNumberOfVisitLimit, the last one open. False, with nothing written,
// when the period has no such histogram (no unique-visitor table).
bool fn_b_GenerateByNumberOfVisitsReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int /*iArg*/) {
    if (!gen.m_pReportData || gen.m_pReportData->m_vecNumberOfVisit.size() < CWebReportData::kNumberOfVisitBuckets) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    const CWebReportData& data = *gen.m_pReportData;
    SDistribution d{{},
                    {},
                    data.m_TotalData.m_i64UniqueVisitors,
                    {{"Visits", "100%", "center", false},
                     {"Visitors", "0%", "right", true},
                     {"% of Total Visitors", "0%", "right", true}}};
    const std::string sVisits = Field("Visits");
    for (int i = 0; i < g_aNumberOfVisitLimit[0] - 1; ++i)
        d.vecLabel.push_back(fn_s_Format("%d %s", i + 1, sVisits.c_str()));
    for (int j = 0; g_aNumberOfVisitLimit[j] != 0; ++j) {
        const int iNext = g_aNumberOfVisitLimit[j + 1];
        d.vecLabel.push_back(iNext ? fn_s_Format("%d-%d %s", g_aNumberOfVisitLimit[j], iNext - 1, sVisits.c_str())
                                   : fn_s_Format("%d+ %s", g_aNumberOfVisitLimit[j], sVisits.c_str()));
    }
    d.vecLabel.resize(data.m_vecNumberOfVisit.size());  // a longer histogram keeps unlabelled buckets
    for (int64_t i64Count : data.m_vecNumberOfVisit) d.vecCount.push_back(i64Count);
    Write(gen, rpt, file, d, emRIDNumberOfVisitsBar, emRIDNumberOfVisitsGrid);
    return true;
}

// Stay length of visits in 11 buckets of whole minutes; visits of 0 seconds
// are in none, so the shares of the period's visits may add up to less
// than 100%.
bool fn_b_GenerateBySpentTimeOfVisitsReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int /*iArg*/) {
    if (!gen.m_pReportData) {
        KVSA_DEBUG_ERROR_HERE();
        return true;
    }
    CWebReportData& data = *gen.m_pReportData;
    static constexpr unsigned int kLimit[] = {1, 4, 9, 19, 29, 44, 59, 89, 119, 179};
    static constexpr const char* kLabel[] = {"1 ",     "2-4 ",   "5-9 ",    "10-19 ",   "20-29 ", "30-44 ",
                                             "45-59 ", "60-89 ", "90-119 ", "120-179 ", "180+ "};
    SDistribution d{{},
                    std::vector<int64_t>(std::size(kLabel), 0),
                    data.m_TotalData.m_i64Visits,
                    {{"Stay length", "100%", "center", false},
                     {"Visits", "0%", "right", true},
                     {"% of Total &nbsp;Visits", "", "right", true}}};
    for (auto* p = data.m_mapStayLength.mfn_p_GetFirstAssoc(); p; p = data.m_mapStayLength.mfn_p_GetNextAssoc(p)) {
        size_t b = 0;
        while (b < std::size(kLimit) && p->key >= kLimit[b]) ++b;
        d.vecCount[b] += p->value;
    }
    const std::string sMins = Field("mins");
    for (const char* pcszLabel : kLabel) d.vecLabel.push_back(pcszLabel + sMins);
    Write(gen, rpt, file, d, emRIDStayLengthOfVisitsBar, emRIDStayLengthOfVisitsGrid);
    return true;
}

constexpr SReportDispatchRow kRows[] = {
    {emRIDDepthOfVisitsBar, fn_b_GenerateByDepthOfVisitsReport, 0, fn_b_HasVisitors},
    {emRIDDepthOfVisitsGrid, fn_b_GenerateByDepthOfVisitsReport, 0, fn_b_HasVisitors},
    {emRIDStayLengthOfVisitsBar, fn_b_GenerateBySpentTimeOfVisitsReport, 0, fn_b_HasVisitors},
    {emRIDStayLengthOfVisitsGrid, fn_b_GenerateBySpentTimeOfVisitsReport, 0, fn_b_HasVisitors},
    {emRIDNumberOfVisitsBar, fn_b_GenerateByNumberOfVisitsReport, 0, fn_b_HasUniqueVisitorStat},
    {emRIDNumberOfVisitsGrid, fn_b_GenerateByNumberOfVisitsReport, 0, fn_b_HasUniqueVisitorStat},
};
}  // namespace

CReportDispatchRows fn_x_GetVisitDistributionRows() { return kRows; }
