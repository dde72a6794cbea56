// The shares and bases of the report tables, guarded so that no page ever
// shows nan or inf: a share whose base is below 1 is 0, and a bandwidth
// share is 0 for less than one byte.
#pragma once

#include <cstdint>

class CWebDailyStatData;

// num / den in double precision; 0 when den is below 1.
double fn_d_Share(int64_t i64Num, int64_t i64Den);
// 0 when the bandwidth is below 1, else its share of the period's.
double fn_d_BandwidthShare(int64_t i64Bandwidth, int64_t i64PeriodBandwidth);
// The bandwidth of a totals block: bytes sent plus bytes received.
int64_t fn_i64_PeriodBandwidth(const CWebDailyStatData& t);
