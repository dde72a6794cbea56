/*
 * Turns a report period into the points of a daily chart: the constructor widens the period to
 * whole days and stores one day index per point, and the axis setter later recomputes each date
 * from the same first day, so labels and indexes agree point by point.
 */
#include "report/grids/ChartDays.h"

#include "base/CharsetUtil.h"
#include "base/Format.h"
#include "report/ChartGenerator.h"
#include "stats/WebReportData.h"

namespace {
CKTime DayAt(const CKTime& tmFirstDay, int j) { return tmFirstDay + CKTimeSpan(j, 0, 0, 0); }
}  // namespace

CChartDays::CChartDays(const CWebReportData& data) {
    const CKTime& b = data.m_tmFirst;
    const CKTime& e = data.m_tmLast;
    m_tmFirstDay = CKTime(b.GetYear(), b.GetMonth(), b.GetDay(), 0, 0, 0, 0);
    const CKTime tmLastMoment(e.GetYear(), e.GetMonth(), e.GetDay(), 23, 59, 59, 0);
    // From 00:00:00 on the 1st to 23:59:59 on the 2nd is one full day plus a remainder; GetDays
    // gives 1, and adding 1 gives two points.
    const long nDays = (tmLastMoment - m_tmFirstDay).GetDays() + 1;
    const int nPoints = nDays > 0 ? static_cast<int>(nDays) : 0;
    m_vecDayIdx.reserve(static_cast<size_t>(nPoints));
    for (int j = 0; j < nPoints; ++j) m_vecDayIdx.push_back(DayAt(m_tmFirstDay, j).GetDayIdx());
}

void CChartDays::mfn_v_SetXAxis(CChartGenerator& chart) const {
    const int nDays = mfn_i_GetCount();
    chart.mfn_v_SetXCount(nDays);
    chart.mfn_v_SetType(nDays <= 1 ? emCTColumn : emCTLine);
    for (int j = 0; j < nDays; ++j)
        chart.mfn_b_SetXCoordinateName(
            j, CCharsetUtil::mfn_s_GetUTF8StrFromAnsiStr(fn_s_FormatDate(DayAt(m_tmFirstDay, j), 0)));
}
