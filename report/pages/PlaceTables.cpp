/*
 * Copies the period's totals into the counter type that places use, so a Total row can be filled
 * by the same cell code as a Subtotal.
 */
#include "report/pages/PlaceTables.h"

#include "report/grids/GridShares.h"
#include "report/grids/VisitCells.h"
#include "stats/DailyStatData.h"

CReferrerStatSumData fn_x_GetPeriodVisitBlock(const CWebDailyStatData& t) {
    CReferrerStatSumData c;
    c.m_i64Hits = t.m_i64Hits;
    c.m_i64Visits = t.m_i64Visits;
    c.m_i64PageViews = t.m_i64PageViews;
    c.m_i64Bandwidth = fn_i64_PeriodBandwidth(t);
    c.m_i64StayLength = t.m_i64StayLength;
    fn_v_SetBounceCounts(c, t.m_i64Bounces, t.m_i64Entries);
    return c;
}
