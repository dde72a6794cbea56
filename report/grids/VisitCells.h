// The cells of the visit grids (referring sites and URLs, search phrases,
// countries, search engines): what the visits an entry brought did on the
// site. Every row of these tables, data, Subtotal, Total and "No Referrer"
// alike, is one counter block (CReferrerStatSumData: hits, visits, page
// views, bytes, one-page visits, longer visits, stay seconds) written under
// the report's column list against the period's bases.
//
// Zero rules: a share whose base is below 1 is 0 (shown "0.00%"), a
// bandwidth share is 0 below one byte, a per-visit value divides by 1 when
// the visits are below 1 (stay: 0 seconds), a bounce rate is 0 without
// one-page visits. Counter cells show a negative (inconsistent) value as 0.
#pragma once

#include <cstdint>
#include <span>

#include "stats/BaseStatData.h"

class CGridGenerator;
class CReferrerStatData;
class CWebDailyStatData;

// What a column of a visit grid shows of a counter block.
enum EVisitCell {
    emVCHits,
    emVCHitsShare,  // of the period's hits
    emVCVisits,
    emVCVisitsShare,  // of the period's visits
    emVCPageViews,
    emVCPageViewsShare,  // of the period's page views
    emVCBandwidth,
    emVCBandwidthShare,  // of the period's bytes sent and received
    emVCPageViewsPerVisit,
    emVCBandwidthPerVisit,  // integer quotient, as a byte size
    emVCStayPerVisit,  // integer quotient, as "m:ss"
    emVCBounceRate,  // one-page visits / all the block's counted visits
};

// How a column is added: a count (default alignment, no wrapping) or a
// ratio-like column ("right", cells unwrapped, head may wrap).
enum EVisitColStyle { emVCSCount, emVCSRatio };

struct SVisitColumn {
    const char* pcszHead;  // English head (translated by the grid)
    EVisitCell eCell;
    EVisitColStyle eStyle;
};

// The bases of the shares: the period's hits, visits, page views, bytes.
struct SVisitBases {
    int64_t i64Hits = 0;
    int64_t i64Visits = 0;
    int64_t i64PageViews = 0;
    int64_t i64Bandwidth = 0;
};
SVisitBases fn_x_GetVisitBases(const CWebDailyStatData& t);

// A record's counters in block form (the 32-bit visit counts widened).
CReferrerStatSumData fn_x_GetVisitCounters(const CReferrerStatData& r);

// a - b - c, or 0 when that is negative (differences of period totals and
// table sums that inconsistent data could drive below zero).
int64_t fn_i64_ClampedDiff(int64_t a, int64_t b, int64_t c = 0);

// The block of a remainder whose one-page visits are i64Single out of
// i64Counted counted visits; both clamped so that the rate stays in 0..1
// (nothing counted gives rate 0).
void fn_v_SetBounceCounts(CReferrerStatSumData& c, int64_t i64Single, int64_t i64Counted);

// Adds the key column and then one column per entry of cols, after the
// row-number column the caller added.
void fn_v_AddVisitColumns(CGridGenerator& grid, const char* pcszKeyHead, std::span<const SVisitColumn> cols);

// Columns nFirstCol onward of row nRow from the block c (2: right after
// the key column).
void fn_v_SetVisitCells(CGridGenerator& grid, int nRow, const CReferrerStatSumData& c,
                        std::span<const SVisitColumn> cols, const SVisitBases& bases, int nFirstCol = 2);
