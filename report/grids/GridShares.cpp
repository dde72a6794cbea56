/*
 * Turns counters into fractions of 1 for percent cells, with each division guarded against a base
 * below 1.
 */
#include "report/grids/GridShares.h"

#include "stats/DailyStatData.h"

double fn_d_Share(int64_t i64Num, int64_t i64Den) {
    if (i64Den < 1) return 0.0;
    // Widened first, because 1 / 4 in integers would give 0.
    return static_cast<double>(i64Num) / static_cast<double>(i64Den);
}

double fn_d_BandwidthShare(int64_t i64Bandwidth, int64_t i64PeriodBandwidth) {
    if (i64Bandwidth < 1) return 0.0;
    return fn_d_Share(i64Bandwidth, i64PeriodBandwidth);
}

int64_t fn_i64_PeriodBandwidth(const CWebDailyStatData& t) { return t.m_i64ServerBytes + t.m_i64ClientBytes; }
