// Daily charts of a keyed table's or a vector's top entries: the entries
// are ranked by the measure over the whole period (see ItemChartParts.h),
// and each of the first n becomes a series with one value per calendar day
// of the period (ChartDays.h), the entry's measure on that day; a day or an
// entry without daily data reads as 0. Days are looked up, never inserted.
//
// Series are set by the position the writer gives them, so two entries of
// one name keep their own values. The legend is shown; the measure's name
// is the unit of the values (a vector chart leaves it out for bandwidth).
// Nothing to show writes the date labels and no series. Both return true
// once the chart went to the chart writer; false (debug line) without a
// chart writer or period.
#pragma once

#include <cstddef>
#include <string>

#include "report/ChartGenerator.h"
#include "report/ReportGenerator.h"
#include "report/ReportOption.h"
#include "report/grids/ChartDays.h"
#include "report/grids/ItemChartParts.h"
#include "report/grids/TopCharts.h"

namespace kvsa_detail {

// Reset, node, unit (unless bNoBandwidthUnit and the measure is bandwidth)
// and the date axis.
void fn_v_BeginDailyItemChart(CChartGenerator& chart, CReportOption& rpt, const SItemChartMeasure& m,
                              const CChartDays& days, bool bNoBandwidthUnit);
// Adds the series sName with the measure of every day of days.
void fn_v_AddDailySeries(CChartGenerator& chart, const std::string& sName, const CDailyBaseMap* pDays,
                         const CChartDays& days, EItemChartMeasure e);

}  // namespace kvsa_detail

template <class T, class ARG>
bool fn_b_GenerateMapItemDailyChartReport(CReportOption& rpt, CKFile& file, kfixed_stringmap<T, ARG>& map,
                                          CKeyedDailyMap& daily, CReportGenerator* pGen) {
    if (!kvsa_detail::fn_b_CanWriteItemChart(pGen)) return false;
    CChartGenerator& chart = *pGen->m_pChartGenerator;
    const SItemChartMeasure m = fn_x_GetItemChartMeasure(rpt);
    const CChartDays days(*pGen->m_pReportData);
    kvsa_detail::fn_v_BeginDailyItemChart(chart, rpt, m, days, false);

    const size_t nWanted = static_cast<size_t>(fn_i_GetItemChartLimit(rpt));
    kvector<typename kfixed_stringmap<T, ARG>::CAssoc*> vecIdx;
    if (nWanted > 0) fn_v_RankItemChartNodes(map, vecIdx, nWanted, m.eMeasure);
    const size_t n = std::min(nWanted, vecIdx.size());
    const int iID = rpt.mfn_e_GetReportID();
    for (size_t i = 0; i < n; ++i) {
        const char* pcszKey = vecIdx[i]->key.c_str();
        kvsa_detail::fn_v_AddDailySeries(chart, fn_s_GetMapItemChartLabel(iID, pcszKey, false),
                                         fn_p_FindChartKeyDays(daily, pcszKey), days, m.eMeasure);
    }
    chart.mfn_b_GenerateChart(pGen->mfn_s_GetCurReportPath(), file);
    return true;
}

template <class T>
bool fn_b_GenerateVectorItemDailyChartReport(CReportOption& rpt, CKFile& file, kvector<T>& vec,
                                             kvector<CDailyBaseMap>& daily, CReportGenerator* pGen) {
    if (!kvsa_detail::fn_b_CanWriteItemChart(pGen)) return false;
    CChartGenerator& chart = *pGen->m_pChartGenerator;
    const SItemChartMeasure m = fn_x_GetItemChartMeasure(rpt);
    const CChartDays days(*pGen->m_pReportData);
    kvsa_detail::fn_v_BeginDailyItemChart(chart, rpt, m, days, true);

    const size_t nWanted = static_cast<size_t>(fn_i_GetItemChartLimit(rpt));
    kvector<int> vecIdx;
    if (nWanted > 0) fn_v_RankItemChartPositions(vec, vecIdx, nWanted, m.eMeasure);
    const size_t n = std::min(nWanted, vecIdx.size());
    const int iID = rpt.mfn_e_GetReportID();
    std::string sName;
    for (size_t i = 0; i < n; ++i) {
        const int iPos = vecIdx[i];
        if (!fn_b_GetVectorItemName(iID, iPos, sName)) continue;  // no series
        const CDailyBaseMap* pDays =
            static_cast<size_t>(iPos) < daily.size() ? &daily[static_cast<size_t>(iPos)] : nullptr;
        kvsa_detail::fn_v_AddDailySeries(chart, sName, pDays, days, m.eMeasure);
    }
    chart.mfn_b_GenerateChart(pGen->mfn_s_GetCurReportPath(), file);
    return true;
}
