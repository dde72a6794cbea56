/*
 * Checks the summaries that a CWebReportData derives from its accumulated data: the histogram of
 * visits per visitor, the busiest and quietest date, weekday and hour, the list of tracked files
 * and the hiding of referrers. The tests start from a Period, whose set has been reset and
 * initialised, and fill it either by adding whole days or by writing straight into its maps and
 * hour table. The matching generate or refresh call must then run before the results are read,
 * since filling the data does not update them.
 */
#include <gtest/gtest.h>

#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "stats/WebReportData.h"
#include "store/LogDataManager.h"
#include "tests/testutil/TestUtil.h"

namespace {
// The project and profile are declared before the set, so they are constructed before it and
// destroyed after it. The constructor body resets the set first and then initialises it from both.
struct Period {
    CProjectData project;
    CProfileData profile;
    CWebReportData set;
    Period() {
        set.mfn_v_Reset();
        set.mfn_v_Init(project, profile);
    }
    // Adds a day of 2024-04-d from 08:00 to 20:00 with these totals.
    void AddDay(int d, int64_t hits, int64_t visits, int64_t serverBytes, int64_t clientBytes) {
        CExDayStatData day;
        day.mfn_v_Init(project, profile);
        day.m_bHasData = true;
        // The time span matters as well as the totals: weekdays outside the period's first and
        // last time do not compete for the quietest weekday. The day number also becomes part of
        // the date key, so d = 3 is found later as 20240403.
        day.m_tmFirst = CKTime(2024, 4, d, 8, 0, 0);
        day.m_tmLast = CKTime(2024, 4, d, 20, 0, 0);
        day.m_TotalData.m_i64Hits = hits;
        day.m_TotalData.m_i64Visits = visits;
        day.m_TotalData.m_i64ServerBytes = serverBytes;
        day.m_TotalData.m_i64ClientBytes = clientBytes;
        set += day;
    }
};
}  // namespace

TEST(PeriodSummary, VisitsPerVisitorHistogram) {
    Period p;
    p.set.mfn_v_GenerateNumberOfVisitData();
    EXPECT_TRUE(p.set.m_vecNumberOfVisit.empty());  // no unique visitors

    struct Case {
        int visits;
        int bucket;  // -1: counted nowhere
    };
    // The cases sit on the bucket edges. Counts 1 to 9 have a bucket each, at index count - 1, and
    // later buckets are ranges: 10 and 15 share index 9, 16 and 25 share 10, 26 and 49 share 11.
    // From 400 on, everything falls in the last bucket, 15. Zero and negative counts must not be
    // turned into an index.
    const Case cases[] = {{1, 0},   {9, 8},    {10, 9},   {15, 9},   {16, 10},   {25, 10}, {26, 11}, {49, 11},
                          {50, 12}, {100, 13}, {399, 14}, {400, 15}, {1000, 15}, {0, -1},  {-3, -1}};
    std::vector<int64_t> expected(16, 0);
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets a visitor key of its own (v0, v1, ...), because a repeated key would
        // overwrite the earlier count instead of adding a visitor.
        p.set.m_mapUniqueVisitor[("v" + std::to_string(n++)).c_str()] = c.visits;
        if (c.bucket >= 0) ++expected[static_cast<size_t>(c.bucket)];
    }
    p.set.mfn_v_GenerateNumberOfVisitData();
    EXPECT_EQ(std::vector<int64_t>(p.set.m_vecNumberOfVisit.begin(), p.set.m_vecNumberOfVisit.end()), expected);
}

TEST(PeriodSummary, EmptyPeriodKeepsResetValues) {
    Period p;
    p.set.mfn_v_GenerateActivitySummaryData();
    // Weekdays and hours use -1 for no result, because hour 0 is a real answer; a date index can
    // use 0, which is no valid yyyymmdd date.
    EXPECT_EQ(p.set.m_iMostActiveDayOfWeek, -1);
    EXPECT_EQ(p.set.m_iLeastActiveDayOfWeek, -1);
    EXPECT_EQ(p.set.m_iMostActiveHour, -1);
    EXPECT_EQ(p.set.m_iLeastActiveHour, -1);
    EXPECT_EQ(p.set.m_iMostActiveDayIdx, 0);
    EXPECT_EQ(p.set.m_iLeastActiveDayIdx, 0);
    EXPECT_EQ(p.set.m_i64WeekdayAvgHits, 0);
    EXPECT_EQ(p.set.m_i64WeekendAvgHits, 0);
}

TEST(PeriodSummary, BusiestAndQuietestDayAndWeekday) {
    Period p;
    // Monday to Wednesday.
    p.AddDay(1, 10, 1, 60, 40);  // most bandwidth
    p.AddDay(2, 20, 9, 5, 0);  // most visits, least bandwidth
    p.AddDay(3, 31, 2, 30, 20);  // most hits
    // With 1000 hits this entry would beat the 31 hits of 3 April if it were taken into account,
    // so the expected 20240403 shows that it is passed over.
    p.set.m_mapDayData[19941231].m_i64Hits = 1000;  // before 1995: not a date
    p.set.mfn_v_GenerateActivitySummaryData();

    // Each date carries its own visits and bandwidth, not the period's
    // largest or smallest daily values.
    EXPECT_EQ(p.set.m_iMostActiveDayIdx, 20240403);
    EXPECT_EQ(p.set.m_i64MostActiveDayHits, 31);
    EXPECT_EQ(p.set.m_i64MostActiveDayVisits, 2);
    EXPECT_EQ(p.set.m_i64MostActiveDayBandwidth, 50);  // server + client bytes
    EXPECT_EQ(p.set.m_iLeastActiveDayIdx, 20240401);
    EXPECT_EQ(p.set.m_i64LeastActiveDayHits, 10);
    EXPECT_EQ(p.set.m_i64LeastActiveDayVisits, 1);
    EXPECT_EQ(p.set.m_i64LeastActiveDayBandwidth, 100);

    EXPECT_EQ(p.set.m_iMostActiveDayOfWeek, 3);
    // Sunday has no hits but lies outside the span: Monday is the quietest.
    EXPECT_EQ(p.set.m_iLeastActiveDayOfWeek, 1);
    EXPECT_EQ(p.set.m_i64WeekdayAvgHits, 20);  // 61 / 3 truncated
    // 1 + 9 + 2 visits over three weekdays give 12 / 3 = 4.
    EXPECT_EQ(p.set.m_i64WeekdayAvgVisits, 4);
    EXPECT_EQ(p.set.m_i64WeekendAvgHits, 0);
}

TEST(PeriodSummary, BusiestDateKeepsItsOwnVisitsWhenAnotherDayHasMore) {
    Period p;
    p.AddDay(1, 100, 10, 700, 0);  // Monday
    // The quietest date by hits has the larger visits and bytes, so picking each figure by its own
    // minimum would give 10 and 700 here instead of 20 and 900. The weekday averages are (10 + 20)
    // / 2 = 15 visits and (100 + 50) / 2 = 75 hits.
    p.AddDay(2, 50, 20, 900, 0);  // Tuesday: more visits and bytes
    p.set.mfn_v_GenerateActivitySummaryData();
    EXPECT_EQ(p.set.m_iMostActiveDayIdx, 20240401);
    EXPECT_EQ(p.set.m_i64MostActiveDayVisits, 10);
    EXPECT_EQ(p.set.m_i64MostActiveDayBandwidth, 700);
    EXPECT_EQ(p.set.m_iLeastActiveDayIdx, 20240402);
    EXPECT_EQ(p.set.m_i64LeastActiveDayVisits, 20);
    EXPECT_EQ(p.set.m_i64LeastActiveDayBandwidth, 900);
    EXPECT_EQ(p.set.m_i64WeekdayAvgVisits, 15);
    EXPECT_EQ(p.set.m_i64WeekdayAvgHits, 75);
    EXPECT_EQ(p.set.m_i64WeekendAvgVisits, 0);
}

// Dates level on hits give the earliest of them, whatever order the days
// were added in (the period's table walks them in an order that follows how
// it was filled).
TEST(PeriodSummary, DatesLevelOnHitsGiveTheEarliestInAnyFillOrder) {
    for (const bool bReverse : {false, true}) {
        SCOPED_TRACE(bReverse ? "last day first" : "first day first");
        Period p;
        for (int k = 0; k < 20; ++k) {
            const int d = bReverse ? 20 - k : 1 + k;
            // The 6th and 11th tie for the most hits with 50, the 4th and 17th for the fewest with
            // 7, and the other days have 20. Visits are d and bytes 10 * d, so the figures tell
            // which date was chosen: 6 visits mean the 6th, 40 bytes the 4th.
            const int64_t h = d == 6 || d == 11 ? 50 : d == 4 || d == 17 ? 7 : 20;
            p.AddDay(d, h, d, 10 * d, 0);
        }
        p.set.mfn_v_GenerateActivitySummaryData();
        EXPECT_EQ(p.set.m_iMostActiveDayIdx, 20240406);
        EXPECT_EQ(p.set.m_i64MostActiveDayVisits, 6);
        EXPECT_EQ(p.set.m_iLeastActiveDayIdx, 20240404);
        EXPECT_EQ(p.set.m_i64LeastActiveDayBandwidth, 40);
    }
}

// A day without hits met first gives way to the next day; the quietest date
// is still the one without hits.
TEST(PeriodSummary, BusiestDateSkipsALeadingDayWithoutHits) {
    Period p;
    // Writing to the day table directly creates the entry with visits but no hits, and leaves the
    // period's first and last time alone.
    p.set.m_mapDayData[20240401].m_i64Visits = 3;
    p.set.m_mapDayData[20240402].m_i64Hits = 4;
    p.set.m_mapDayData[20240402].m_i64Visits = 1;
    p.set.mfn_v_GenerateActivitySummaryData();
    EXPECT_EQ(p.set.m_iMostActiveDayIdx, 20240402);
    EXPECT_EQ(p.set.m_i64MostActiveDayVisits, 1);
    EXPECT_EQ(p.set.m_iLeastActiveDayIdx, 20240401);
    EXPECT_EQ(p.set.m_i64LeastActiveDayVisits, 3);
}

TEST(PeriodSummary, QuietestHourOnlyAmongCoveredHours) {
    Period p;
    // The span touches hours 10, 11 and 12. The other hours have no hits either, yet they must not
    // win over hour 11 with its 2 hits.
    p.set.m_tmFirst = CKTime(2024, 4, 1, 10, 0, 0);
    p.set.m_tmLast = CKTime(2024, 4, 1, 12, 30, 0);
    p.set.m_vecHourData[10].m_i64Hits = 5;
    p.set.m_vecHourData[11].m_i64Hits = 2;
    p.set.m_vecHourData[12].m_i64Hits = 8;
    p.set.mfn_v_GenerateActivitySummaryData();
    EXPECT_EQ(p.set.m_iMostActiveHour, 12);
    EXPECT_EQ(p.set.m_iLeastActiveHour, 11);

    // A whole day covers every hour: an hour without hits is the quietest.
    p.set.mfn_v_Reset();
    // A reset set needs initialising again before reuse, in the same order as in the Period
    // constructor.
    p.set.mfn_v_Init(p.project, p.profile);
    p.set.m_tmFirst = CKTime(2024, 4, 1, 0, 0, 0);
    p.set.m_tmLast = CKTime(2024, 4, 2, 0, 0, 0);
    p.set.m_vecHourData[0].m_i64Hits = 5;
    p.set.mfn_v_GenerateActivitySummaryData();
    EXPECT_EQ(p.set.m_iMostActiveHour, 0);
    // Hours 1 to 23 all have no hits, and the earliest of them is reported.
    EXPECT_EQ(p.set.m_iLeastActiveHour, 1);
}

TEST(PeriodSummary, TrackedFilesWithHitsLargerNameFirst) {
    Period p;
    p.set.m_mapTrackedFile["a"].m_i64Hits = 1;
    p.set.m_mapTrackedFile["b"].m_i64Hits = 2;
    p.set.m_mapTrackedFile["c"];  // no hits
    p.set.m_mapTrackedFile["ab"].m_i64Hits = 1;
    // As signed chars these bytes would be negative and sort below "a"; unsigned, 0xC3 is above
    // "b" and comes first in the descending order.
    p.set.m_mapTrackedFile["\xC3\xA9"].m_i64Hits = 1;  // high bytes compare unsigned
    p.set.mfn_v_RefreshTrackedFileArray();
    std::vector<std::string> names;
    for (const CTrackedFileNameItem& it : p.set.m_vecTrackedFile) names.push_back(it.m_strFileName);
    EXPECT_EQ(names, (std::vector<std::string>{"\xC3\xA9", "b", "ab", "a"}));
    // The array entry points at the record inside the map rather than at a copy, so it is usable
    // only as long as that map entry exists.
    EXPECT_EQ(p.set.m_vecTrackedFile[1].m_pData, &p.set.m_mapTrackedFile.mfn_p_Lookup("b")->value);
}

TEST(PeriodSummary, ReferrerOptionsResetHiddenSitesAndTheirUrls) {
    CWebLogOption& opt = CLogDataManager::X().mfn_x_GetWebLogOption();
    kvsatest::ScopedValue<bool> show(opt.m_bShowSEInReferrer, false);
    kvsatest::ScopedValue<bool> internal(opt.m_bIgnoreInternalReferrer, true);
    Period p;
    auto site = [&](const char* key, int type) {
        CReferrerSiteStatData& s = p.set.m_mapReferrerSite[key];
        s.m_i64Hits = 1;
        s.m_iSiteType = type;
    };
    // With both options set as above, the internal site and the site of type 0 are to be reset
    // along with their URLs, while kOtherSite is kept.
    site("http://own.example", CReferrerSiteStatData::kInternalSite);
    site("http://engine.example", 0);
    site("http://other.example", CReferrerSiteStatData::kOtherSite);
    // A key longer than the work buffer is cut, and its site still found.
    const std::string longUrl = "http://own.example/" + std::string(CWebReportData::kReferrerWorkBufferSize, 'x');
    // The site is found from the scheme and host at the start of each URL, which is why cutting
    // the long one does no harm. unknown.example has no site record, so its URL keeps its 2 hits.
    for (const std::string& url :
         {std::string("http://own.example/a"), std::string("http://engine.example/s?q=1"),
          std::string("http://other.example/b"), std::string("http://unknown.example/c"), longUrl})
        p.set.m_mapReferrerURL[url.c_str()].m_i64Hits = 2;

    p.set.mfn_v_AppySysOptionToReferrerData();
    EXPECT_EQ(p.set.m_mapReferrerURL["http://own.example/a"].m_i64Hits, 0);
    EXPECT_EQ(p.set.m_mapReferrerURL["http://engine.example/s?q=1"].m_i64Hits, 0);
    EXPECT_EQ(p.set.m_mapReferrerURL[longUrl.c_str()].m_i64Hits, 0);
    EXPECT_EQ(p.set.m_mapReferrerURL["http://other.example/b"].m_i64Hits, 2);
    EXPECT_EQ(p.set.m_mapReferrerURL["http://unknown.example/c"].m_i64Hits, 2);
    EXPECT_EQ(p.set.m_mapReferrerSite["http://own.example"].m_i64Hits, 0);
    EXPECT_EQ(p.set.m_mapReferrerSite["http://engine.example"].m_i64Hits, 0);
    EXPECT_EQ(p.set.m_mapReferrerSite["http://other.example"].m_i64Hits, 1);
    EXPECT_EQ(p.set.m_mapReferrerURL.GetCount(), 5u);  // reset records keep their keys
}

TEST(PeriodSummary, EqualHitsGiveTheEarliestDate) {
    Period p;
    // The later date goes in first, so keeping the first one met would not be enough. With both
    // days at 5 hits, the same date is both busiest and quietest.
    p.AddDay(2, 5, 1, 0, 0);
    p.AddDay(1, 5, 1, 0, 0);
    p.set.mfn_v_GenerateActivitySummaryData();
    EXPECT_EQ(p.set.m_iMostActiveDayIdx, 20240401);
    EXPECT_EQ(p.set.m_iLeastActiveDayIdx, 20240401);
}
