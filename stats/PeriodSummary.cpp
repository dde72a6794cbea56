// The summaries of a summed report period: visits-per-visitor histogram,
// activity summary and the tracked-file list.
#include <algorithm>
#include <cstring>
#include <vector>

#include "stats/WebReportData.h"
#include "store/LogDataManager.h"

// Lower bounds of the visit ranges; the closing 0 stops the loop that walks them. Counts below 10
// get a bucket each, then come 10 to 15, 16 to 25, 26 to 49, 50 to 99, 100 to 199 and 200 to 399,
// and 400 or more share the last bucket.
const int g_aNumberOfVisitLimit[8] = {10, 16, 26, 50, 100, 200, 400, 0};

// Tallies visitors by exact visit count first and then folds the tally into buckets, so the
// visitor map is walked once. With no visitors it returns before the assign, and
// m_vecNumberOfVisit keeps what it held.
void CWebReportData::mfn_v_GenerateNumberOfVisitData() {
    if (m_mapUniqueVisitor.IsEmpty()) return;
    const int nTop = g_aNumberOfVisitLimit[6];
    // One slot for each value from 0 to nTop, so 401 has to change along with the 400 in the limit
    // table.
    int64_t aCount[401] = {};
    static_assert(sizeof(aCount) / sizeof(aCount[0]) == 401);
    m_vecNumberOfVisit.assign(kNumberOfVisitBuckets, 0);
    for (auto* p = m_mapUniqueVisitor.mfn_p_GetFirstAssoc(); p; p = m_mapUniqueVisitor.mfn_p_GetNextAssoc(p)) {
        const int v = p->value.m_iValue;
        if (v < 0) continue;
        // A visitor with 1000 visits lands in aCount[400]; one with 0 lands in aCount[0], which no
        // bucket takes up.
        ++aCount[std::min(v, nTop)];
    }
    for (int i = 1; i < g_aNumberOfVisitLimit[0]; ++i) m_vecNumberOfVisit[static_cast<size_t>(i - 1)] = aCount[i];
    // Buckets 0 to 8 hold the counts 1 to 9, so the first range, 10 to 15, goes to bucket 9.
    size_t nBucket = static_cast<size_t>(g_aNumberOfVisitLimit[0] - 1);
    for (int k = 0; g_aNumberOfVisitLimit[k + 1] != 0; ++k, ++nBucket) {
        for (int v = g_aNumberOfVisitLimit[k]; v < g_aNumberOfVisitLimit[k + 1]; ++v)
            m_vecNumberOfVisit[nBucket] += aCount[v];
    }
    m_vecNumberOfVisit[kNumberOfVisitBuckets - 1] += aCount[nTop];
}

void CWebReportData::mfn_v_GenerateActivitySummaryData() {
    // Days.
    m_i64MostActiveDayHits = 0;
    // Index 0 means no date chosen yet: the first accepted date then fills all four fields
    // whatever its hits, so the least-active hits need no start value.
    m_iMostActiveDayIdx = 0;
    m_iLeastActiveDayIdx = 0;
    int64_t nWeekdayDays = 0;
    int64_t nWeekendDays = 0;
    // The busiest and the quietest date, each with its own visits and
    // bandwidth. Dates level on hits give the earliest of them: the table's
    // walk order follows how the period was filled (which thread summed
    // which days), and the same days must give the same page.
    for (const auto& [iDay, t] : m_mapDayData) {
        if (iDay <= 19949999) continue;
        const int64_t h = t.m_i64Hits;
        const int64_t v = t.m_i64Visits;
        const int64_t b = t.m_i64ServerBytes + t.m_i64ClientBytes;
        if (m_iMostActiveDayIdx == 0 || h > m_i64MostActiveDayHits ||
            (h == m_i64MostActiveDayHits && iDay < m_iMostActiveDayIdx)) {
            m_iMostActiveDayIdx = iDay;
            m_i64MostActiveDayHits = h;
            m_i64MostActiveDayVisits = v;
            m_i64MostActiveDayBandwidth = b;
        }
        if (m_iLeastActiveDayIdx == 0 || h < m_i64LeastActiveDayHits ||
            (h == m_i64LeastActiveDayHits && iDay < m_iLeastActiveDayIdx)) {
            m_iLeastActiveDayIdx = iDay;
            m_i64LeastActiveDayHits = h;
            m_i64LeastActiveDayVisits = v;
            m_i64LeastActiveDayBandwidth = b;
        }
        // The key is a decimal yyyymmdd: 20010203 splits into 2001, 2 and 3.
        const CKTime date(iDay / 10000, iDay / 100 % 100, iDay % 100, 0, 0, 0);
        const int w = date.GetDayOfWeek();  // 1 Sunday .. 7 Saturday
        if (w == 1 || w == 7)
            ++nWeekendDays;
        else
            ++nWeekdayDays;
    }

    const int64_t nSpan = m_tmLast.GetTime() - m_tmFirst.GetTime();

    // Weekdays.
    bool aCovered[kDayOfWeekCount] = {};
    if (nSpan >= 7 * 86400) {
        std::fill(std::begin(aCovered), std::end(aCovered), true);
    } else {
        // Steps by 24 hours while still before m_tmLast: Friday 00:00 to Monday 00:00 marks
        // Friday, Saturday and Sunday. Without the marks, a weekday outside the period would win
        // as least active with its zero hits.
        CKTime t = m_tmFirst;
        for (int i = 0; i < 7 && t < m_tmLast; ++i, t = t + 86400) aCovered[t.GetDayOfWeek() - 1] = true;
    }
    int64_t nMost = 0;
    int64_t nLeast = 0;
    const size_t nWeek = std::min(m_vecDayOfWeekData.size(), kDayOfWeekCount);
    for (size_t i = 0; i < nWeek; ++i) {
        const int64_t h = m_vecDayOfWeekData[i].m_i64Hits;
        const int64_t v = m_vecDayOfWeekData[i].m_i64Visits;
        // Strictly greater, so the lowest index wins a tie; if no weekday has hits, the index
        // keeps its value from before the call.
        if (h > nMost) {
            nMost = h;
            m_iMostActiveDayOfWeek = static_cast<int>(i);
        }
        // A negative index means none chosen yet, so the field has to be negative on entry for the
        // search to start.
        if (aCovered[i] && (m_iLeastActiveDayOfWeek < 0 || h < nLeast)) {
            nLeast = h;
            m_iLeastActiveDayOfWeek = static_cast<int>(i);
        }
        if (i == 0 || i == 6) {
            // The average fields gather totals first, by adding, so they have to be zero on entry.
            m_i64WeekendAvgVisits += v;
            m_i64WeekendAvgHits += h;
        } else {
            m_i64WeekdayAvgVisits += v;
            m_i64WeekdayAvgHits += h;
        }
    }
    // The divisor is the number of dates in m_mapDayData, not the length of the span: 100 hits
    // over 3 recorded weekdays give 33, the fraction dropped.
    if (nWeekdayDays != 0) {
        m_i64WeekdayAvgVisits /= nWeekdayDays;
        m_i64WeekdayAvgHits /= nWeekdayDays;
    }
    if (nWeekendDays != 0) {
        m_i64WeekendAvgVisits /= nWeekendDays;
        m_i64WeekendAvgHits /= nWeekendDays;
    }

    // Hours.
    bool aHour[24] = {};
    if (nSpan >= 24 * 3600) {
        std::fill(std::begin(aHour), std::end(aHour), true);
    } else {
        // The same marking by hour: 22:00 to 01:00 marks 22, 23 and 0.
        CKTime t = m_tmFirst;
        for (int i = 0; i < 24 && t < m_tmLast; ++i, t = t + 3600) aHour[t.GetHour()] = true;
    }
    nMost = 0;
    nLeast = 0;
    const size_t nHours = std::min<size_t>(m_vecHourData.size(), 24);
    for (size_t i = 0; i < nHours; ++i) {
        const int64_t h = m_vecHourData[i].m_i64Hits;
        if (h > nMost) {
            nMost = h;
            m_iMostActiveHour = static_cast<int>(i);
        }
        if (aHour[i] && (m_iLeastActiveHour < 0 || h < nLeast)) {
            nLeast = h;
            m_iLeastActiveHour = static_cast<int>(i);
        }
    }
}

void CWebReportData::mfn_v_RefreshTrackedFileArray() {
    m_vecTrackedFile.clear();
    m_vecTrackedFile.reserve(m_mapTrackedFile.GetCount());
    for (auto* p = m_mapTrackedFile.mfn_p_GetFirstAssoc(); p; p = m_mapTrackedFile.mfn_p_GetNextAssoc(p)) {
        if (p->value.m_i64Hits <= 0) continue;
        CTrackedFileNameItem item;
        item.m_strFileName = p->key.c_str();
        // Points at the value inside m_mapTrackedFile, so the array must be rebuilt before use
        // once entries leave the map.
        item.m_pData = &p->value;
        m_vecTrackedFile.push_back(std::move(item));
    }
    std::sort(m_vecTrackedFile.begin(), m_vecTrackedFile.end(), CDescendingTrackedFileNameItemSortByFileName());
}

void CWebReportData::mfn_v_AppySysOptionToReferrerData() {
    const CWebLogOption& opt = CLogDataManager::X().mfn_x_GetWebLogOption();
    const bool bShowSE = opt.m_bShowSEInReferrer;
    const bool bIgnoreInternal = opt.m_bIgnoreInternalReferrer;
    // Type -2 is hidden when internal referrers are ignored, types from 0 up when
    // m_bShowSEInReferrer is off; other negative types always stay.
    auto hidden = [&](const CReferrerSiteStatData& site) {
        return (bIgnoreInternal && site.m_iSiteType == -2) || (!bShowSE && site.m_iSiteType >= 0);
    };
    // The split writes into its text; a key longer than the buffer is cut
    // at its end, so its site part (which comes first) is still found.
    std::vector<char> buf(kReferrerWorkBufferSize);
    // URLs go first because hidden() reads their site's m_iSiteType, which must not have been
    // reset yet. A URL whose site is not in m_mapReferrerSite keeps its counts.
    for (auto* p = m_mapReferrerURL.mfn_p_GetFirstAssoc(); p; p = m_mapReferrerURL.mfn_p_GetNextAssoc(p)) {
        const char* pszKey = p->key.c_str();
        const size_t n = std::min(std::strlen(pszKey), buf.size() - 1);
        std::memcpy(buf.data(), pszKey, n);
        buf[n] = '\0';
        CRefererItemData item;
        if (!fn_b_ParseRefererURL(buf.data(), item) || !item.m_pszSite) continue;
        CReferrerSiteStatData* pSite = nullptr;
        if (m_mapReferrerSite.Lookup(item.m_pszSite, pSite) && hidden(*pSite)) p->value.mfn_v_Reset();
    }
    for (auto& e : m_mapReferrerSite)
        if (hidden(e.value)) e.value.mfn_v_Reset();
}
