// What the region and address-class pages share: the ranking of their
// places (regions, cities, networks) by the node's measure and the counter
// blocks of their Total rows.
//
// Ranking: the places were collected with visits of at least 1; the first
// nTop are ordered by the measure, larger first, equal measures by the
// caller's key order, so the same data always gives the same page. The rest
// follow in no order (top-n selection, not a full sort).
#pragma once

#include <cstddef>
#include <vector>

#include "report/SortHelpers.h"
#include "report/grids/ItemChartParts.h"
#include "stats/BaseStatData.h"

class CWebDailyStatData;

template <class Item, class KeyLess>
void fn_v_RankPlaces(std::vector<Item>& vec, size_t nTop, EItemChartMeasure e, KeyLess keyLess) {
    auto cmp = [&](const Item& a, const Item& b) {
        const int64_t va = fn_i64_GetItemChartValue(*a.pData, e);
        const int64_t vb = fn_i64_GetItemChartValue(*b.pData, e);
        return va != vb ? va > vb : keyLess(a, b);
    };
    kvsa_detail::SortRankingPrefix(vec, nTop, cmp);
}

// The period as one counter block: hits, visits, page views, bytes sent and
// received, stay, and its bounces out of its entries as the block's one-page
// visits (rate 0 without bounces).
CReferrerStatSumData fn_x_GetPeriodVisitBlock(const CWebDailyStatData& t);
