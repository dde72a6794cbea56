// What the top-N and daily charts over keyed tables and vectors share: the
// measure a report plots, how many entries it may show, the names of keyed
// entries and vector positions, the ranking of a vector and the lookup of
// one day of an entry without inserting it.
//
// Measure: the node's sort field 0 hits, 1 visits, 2 bandwidth, 3 page
// views; any other field plots visits (debug line). The status-code charts
// (123, 124, 217, 218) always plot hits: their records count hits only.
//
// Rankings keep the entries whose measure is not 0, larger first, equal
// measures by key (maps) or by position (vectors), so the same data always
// gives the same chart.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/KVector.h"
#include "report/grids/MapTopGrid.h"
#include "stats/BaseStatData.h"
#include "stats/WebReportData.h"

class CReportOption;

enum EItemChartMeasure {
    emICMHits,
    emICMVisits,
    emICMBandwidth,
    emICMPageViews,
};

struct SItemChartMeasure {
    EItemChartMeasure eMeasure;
    const char* pcszName;  // English name, section "Field"
};

// The measure of the node (see above).
SItemChartMeasure fn_x_GetItemChartMeasure(const CReportOption& rpt);
int64_t fn_i64_GetItemChartValue(const CWebBaseStatData& r, EItemChartMeasure e);
// The measure a ranking of records by sort field e reads: the base field of
// e (report/SortFieldTable.h), visits for a field of no base field; no line.
EItemChartMeasure fn_e_GetItemChartMeasureOf(ERptSortFieldType e);

// The most entries the node may show: its item count (below 0 counts as 0),
// for the tracked-file charts (134, 135) also at most "trackfilelimit"
// (likewise 0 when negative).
int fn_i_GetItemChartLimit(const CReportOption& rpt);

// Point label (bTopChart) or series name of a keyed entry: status text after
// the code for 123/124, the department converted to UTF-8 for 203/204; an
// empty key of a top chart is "Unknown" for the domain, top-level-domain and
// provider charts and "" (debug line) elsewhere; an empty series name stays
// empty.
std::string fn_s_GetMapItemChartLabel(int iReportID, const std::string& sKey, bool bTopChart);

// The name of position iPos of the country (53, 54), file-type (91-93) or
// search-engine (104, 105) vector. False (debug line) for a country or
// engine without a name; file types outside the list are "Unknown File
// Type", as is position 0 (requests of no listed type).
bool fn_b_GetVectorItemName(int iReportID, int iPos, std::string& sName);

// The counters of day iDay in a day map; null when the day has none. The
// map is not changed.
inline const CWebBaseStatData* fn_p_FindChartDay(const CDailyBaseMap& days, int iDay) {
    const auto it = days.find(iDay);
    return it == days.end() ? nullptr : &it->second;
}

// The day map of a key; null when the key has none. The table is not
// changed, not even the order of its chains: pages written side by side
// look up the same tables.
inline const CDailyBaseMap* fn_p_FindChartKeyDays(const CKeyedDailyMap& table, const char* pcszKey) {
    const CKeyedDailyMap::CAssoc* p = table.mfn_p_FindInPlace(pcszKey);
    return p ? &p->value : nullptr;
}

// Ranks the nodes of a keyed table by measure e; the first nTop in order.
template <class T, class ARG>
void fn_v_RankItemChartNodes(kfixed_stringmap<T, ARG>& map, kvector<typename kfixed_stringmap<T, ARG>::CAssoc*>& vec,
                             size_t nTop, EItemChartMeasure e) {
    static constexpr ERptSortFieldType kField[] = {emRSFTHits, emRSFTVisits, emRSFTBandwidth, emRSFTPageviews};
    kvsa_detail::RankTopGridNodes(map, vec, nTop, kField[e]);
}

// Replaces vecIdx with the positions of vec whose measure is not 0; the
// first nTop are the largest in order (ties by position).
template <class T>
void fn_v_RankItemChartPositions(const kvector<T>& vec, kvector<int>& vecIdx, size_t nTop, EItemChartMeasure e) {
    vecIdx.clear();
    for (size_t i = 0; i < vec.size(); ++i)
        if (fn_i64_GetItemChartValue(vec[i], e) != 0) vecIdx.push_back(static_cast<int>(i));
    auto cmp = [&](int a, int b) {
        const int64_t va = fn_i64_GetItemChartValue(vec[static_cast<size_t>(a)], e);
        const int64_t vb = fn_i64_GetItemChartValue(vec[static_cast<size_t>(b)], e);
        return va != vb ? va > vb : a < b;
    };
    kvsa_detail::SortRankingPrefix(vecIdx, nTop, cmp);
}
