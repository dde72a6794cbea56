// Top-N charts of a keyed table or a position-indexed vector of the period:
// one series named after the measure, one point per ranked entry (at most
// the node's item count, see ItemChartParts.h), labelled with the entry's
// key or name and valued with its measure, unscaled. The chart type follows
// the node's report type (pie, line, column, bar; any other a line chart).
//
// A keyed chart hides the legend (the writer still shows it for a pie), a
// vector chart shows it; every measure but bandwidth is also the unit of
// the values. Nothing to show writes the chart with its series and no
// points. Both return true once the chart went to the chart writer; false
// (debug line) without a chart writer or period.
#pragma once

#include <cstddef>
#include <string>

#include "app/EventLogManager.h"
#include "report/ChartGenerator.h"
#include "report/LanguageManager.h"
#include "report/ReportDispatch.h"
#include "report/ReportGenerator.h"
#include "report/ReportOption.h"
#include "report/grids/ItemChartParts.h"

namespace kvsa_detail {

// Reset, node, unit, legend and the one series; returns its position.
int fn_i_BeginTopChart(CChartGenerator& chart, CReportOption& rpt, const SItemChartMeasure& m, bool bLegend);
bool fn_b_CanWriteItemChart(const CReportGenerator* pGen);

}  // namespace kvsa_detail

template <class T, class ARG>
bool fn_b_GenerateMapItemTopChartReport(CReportOption& rpt, CKFile& file, kfixed_stringmap<T, ARG>& map,
                                        CReportGenerator* pGen) {
    if (!kvsa_detail::fn_b_CanWriteItemChart(pGen)) return false;
    CChartGenerator& chart = *pGen->m_pChartGenerator;
    const SItemChartMeasure m = fn_x_GetItemChartMeasure(rpt);
    const int iSeries = kvsa_detail::fn_i_BeginTopChart(chart, rpt, m, false);
    chart.mfn_v_SetType(fn_i_GetChartTypeByReportType(rpt.mfn_e_GetReportType()));

    const size_t nWanted = static_cast<size_t>(fn_i_GetItemChartLimit(rpt));
    kvector<typename kfixed_stringmap<T, ARG>::CAssoc*> vecIdx;
    if (nWanted > 0) fn_v_RankItemChartNodes(map, vecIdx, nWanted, m.eMeasure);
    const int n = static_cast<int>(std::min(nWanted, vecIdx.size()));
    chart.mfn_v_SetXCount(n);
    const int iID = rpt.mfn_e_GetReportID();
    for (int i = 0; i < n; ++i) {
        const auto* p = vecIdx[static_cast<size_t>(i)];
        chart.mfn_b_SetXCoordinateName(i, fn_s_GetMapItemChartLabel(iID, p->key.c_str(), true));
        chart.mfn_b_SetSeriesValue(iSeries, i, static_cast<double>(fn_i64_GetItemChartValue(p->value, m.eMeasure)));
    }
    chart.mfn_b_GenerateChart(pGen->mfn_s_GetCurReportPath(), file);
    return true;
}

template <class T>
bool fn_b_GenerateVectorItemTopChartReport(CReportOption& rpt, CKFile& file, kvector<T>& vec, CReportGenerator* pGen) {
    if (!kvsa_detail::fn_b_CanWriteItemChart(pGen)) return false;
    CChartGenerator& chart = *pGen->m_pChartGenerator;
    const SItemChartMeasure m = fn_x_GetItemChartMeasure(rpt);
    const int iSeries = kvsa_detail::fn_i_BeginTopChart(chart, rpt, m, true);
    chart.mfn_v_SetType(fn_i_GetChartTypeByReportType(rpt.mfn_e_GetReportType()));

    const size_t nWanted = static_cast<size_t>(fn_i_GetItemChartLimit(rpt));
    kvector<int> vecIdx;
    if (nWanted > 0) fn_v_RankItemChartPositions(vec, vecIdx, nWanted, m.eMeasure);
    const int n = static_cast<int>(std::min(nWanted, vecIdx.size()));
    chart.mfn_v_SetXCount(n);
    const int iID = rpt.mfn_e_GetReportID();
    std::string sName;
    for (int i = 0; i < n; ++i) {
        const int iPos = vecIdx[static_cast<size_t>(i)];
        // An entry without a name keeps an empty point.
        if (!fn_b_GetVectorItemName(iID, iPos, sName)) continue;
        chart.mfn_b_SetXCoordinateName(i, sName);
        chart.mfn_b_SetSeriesValue(
            iSeries, i, static_cast<double>(fn_i64_GetItemChartValue(vec[static_cast<size_t>(iPos)], m.eMeasure)));
    }
    chart.mfn_b_GenerateChart(pGen->mfn_s_GetCurReportPath(), file);
    return true;
}
