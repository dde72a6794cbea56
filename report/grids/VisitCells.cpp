/*
 * Turns counter blocks into the cells of the visit grids. A caller takes the period's bases once,
 * brings each row into block form, either from a record or as a remainder made with the clamping
 * helpers, and has the cells written from a column list. The same list must go to the function
 * that adds the heads and to the one that fills the cells, because a column's place in the list is
 * what links the two. Nothing is kept between calls; all state is in the grid and the blocks
 * passed in.
 */
#include "report/grids/VisitCells.h"

#include <algorithm>

#include "base/Format.h"
#include "report/GridGenerator.h"
#include "report/grids/GridShares.h"
#include "stats/DailyStatData.h"
#include "stats/RefererStatData.h"

SVisitBases fn_x_GetVisitBases(const CWebDailyStatData& t) {
    SVisitBases b;
    b.i64Hits = t.m_i64Hits;
    b.i64Visits = t.m_i64Visits;
    b.i64PageViews = t.m_i64PageViews;
    b.i64Bandwidth = fn_i64_PeriodBandwidth(t);
    return b;
}

// Adding the record to a fresh block leaves the matching of fields, and the widening, to the
// block's own operator.
CReferrerStatSumData fn_x_GetVisitCounters(const CReferrerStatData& r) {
    CReferrerStatSumData c;
    c += r;
    return c;
}

// For example, 100 - 60 - 30 gives 10, while 100 - 60 - 50 would be -10 and gives 0.
int64_t fn_i64_ClampedDiff(int64_t a, int64_t b, int64_t c) {
    const int64_t d = a - b - c;
    return d > 0 ? d : 0;
}

// Sets only the two bounce counters; the rest of the block is left alone. With 3 single of 10
// counted it stores 3 and 7; with 12 of 10 the single count is cut to 10 and the other becomes 0,
// never negative.
void fn_v_SetBounceCounts(CReferrerStatSumData& c, int64_t i64Single, int64_t i64Counted) {
    // Both counters are cleared even if visits were counted: 0 single of 10 stores 0 and 0, not 0
    // and 10. The rate is 0 either way.
    if (i64Counted < 1 || i64Single < 1) {
        c.m_i64SinglePageVisits = 0;
        c.m_i64MultiPageVisits = 0;
        return;
    }
    c.m_i64SinglePageVisits = std::min(i64Single, i64Counted);
    c.m_i64MultiPageVisits = i64Counted - c.m_i64SinglePageVisits;
}

// The key column comes first, so the entries of cols follow it in list order, which is the order
// fn_v_SetVisitCells writes them in.
void fn_v_AddVisitColumns(CGridGenerator& grid, const char* pcszKeyHead, std::span<const SVisitColumn> cols) {
    grid.mfn_v_AddCol(pcszKeyHead, "", "left", false, true);
    for (const SVisitColumn& col : cols) {
        if (col.eStyle == emVCSRatio)
            grid.mfn_v_AddCol(col.pcszHead, "", "right", true, false);
        else
            grid.mfn_v_AddCol(col.pcszHead, "", "", true, true);
    }
}

namespace {

int64_t PerVisitDivisor(int64_t i64Visits) { return i64Visits < 1 ? 1 : i64Visits; }

// The base is the sum of the two bounce counters, not m_i64Visits: 3 single and 7 longer visits
// give 3 of 10, whatever the visit counter says. The early return also covers a block where both
// are 0.
double BounceRate(const CReferrerStatSumData& c) {
    if (c.m_i64SinglePageVisits < 1) return 0.0;
    return fn_d_Share(c.m_i64SinglePageVisits, c.m_i64SinglePageVisits + c.m_i64MultiPageVisits);
}

}  // namespace

// Walks the column list and the grid columns in step, so one function serves data rows and summary
// rows alike.
void fn_v_SetVisitCells(CGridGenerator& grid, int nRow, const CReferrerStatSumData& c,
                        std::span<const SVisitColumn> cols, const SVisitBases& bases, int nFirstCol) {
    int nCol = nFirstCol;
    for (const SVisitColumn& col : cols) {
        switch (col.eCell) {
            case emVCHits: grid.mfn_v_SetNumber(nRow, nCol, c.m_i64Hits); break;
            case emVCHitsShare: grid.mfn_v_SetPercent(nRow, nCol, fn_d_Share(c.m_i64Hits, bases.i64Hits)); break;
            case emVCVisits: grid.mfn_v_SetNumber(nRow, nCol, c.m_i64Visits); break;
            case emVCVisitsShare: grid.mfn_v_SetPercent(nRow, nCol, fn_d_Share(c.m_i64Visits, bases.i64Visits)); break;
            case emVCPageViews: grid.mfn_v_SetNumber(nRow, nCol, c.m_i64PageViews); break;
            case emVCPageViewsShare:
                grid.mfn_v_SetPercent(nRow, nCol, fn_d_Share(c.m_i64PageViews, bases.i64PageViews));
                break;
            case emVCBandwidth: grid.mfn_v_SetBandWidth(nRow, nCol, c.m_i64Bandwidth); break;
            case emVCBandwidthShare:
                grid.mfn_v_SetPercent(nRow, nCol, fn_d_BandwidthShare(c.m_i64Bandwidth, bases.i64Bandwidth));
                break;
            case emVCPageViewsPerVisit:
                // Converted to double before dividing, so 7 page views in 2 visits give 3.5 and
                // not 3. Without visits the divisor is 1 and the cell shows the page views
                // themselves.
                grid.mfn_v_SetValue(nRow, nCol,
                                    fn_s_FormatFloatingPoint(static_cast<double>(c.m_i64PageViews) /
                                                             static_cast<double>(PerVisitDivisor(c.m_i64Visits))));
                break;
            case emVCBandwidthPerVisit:
                grid.mfn_v_SetBandWidth(nRow, nCol, c.m_i64Bandwidth / PerVisitDivisor(c.m_i64Visits));
                break;
            case emVCStayPerVisit:
                // Without visits this shows 0 and does not divide by 1 as the two cells above do,
                // which would show the whole stay as one visit. With visits, 125 seconds over 2
                // visits give 62.
                grid.mfn_v_SetValue(nRow, nCol,
                                    fn_s_FormatHour(c.m_i64Visits < 1 ? 0 : c.m_i64StayLength / c.m_i64Visits));
                break;
            case emVCBounceRate: grid.mfn_v_SetPercent(nRow, nCol, BounceRate(c)); break;
        }
        // The breaks above leave only the switch, so the column moves on once per list entry
        // whichever cell was written.
        ++nCol;
    }
}
