// The X axis of a daily chart: one point per calendar day from the date of
// the period's first record to the date of its last, both included (a
// period from 23:50 one day to 00:10 the next has two days). Labels are the
// date text of style 0 in UTF-8; a chart of one day (or none) is a column
// chart, a longer one a line chart.
#pragma once

#include <string>
#include <vector>

#include "base/KTime.h"

class CChartGenerator;
class CWebReportData;

class CChartDays {
public:
    explicit CChartDays(const CWebReportData& data);

    int mfn_i_GetCount() const { return static_cast<int>(m_vecDayIdx.size()); }
    // The day index (YYYYMMDD) of point j (0 <= j < the count), worked out
    // once per point when the axis is made: a chart looks it up for every
    // series.
    int mfn_i_GetDayIdx(int j) const { return m_vecDayIdx[static_cast<size_t>(j)]; }
    // X count, chart type and the date label of every point.
    void mfn_v_SetXAxis(CChartGenerator& chart) const;

private:
    CKTime m_tmFirstDay;  // 00:00:00 of the first date
    std::vector<int> m_vecDayIdx;  // of each point, one per day of the range
};
