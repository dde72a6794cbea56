/*
 * Checks a calendar that stores wall-clock time as seconds since 1970 and converts it without
 * asking the host's time zone. The tests go from seconds to calendar fields and back, then build
 * on that with spans, numeric day, week, month and year indexes, date texts and quarters. Most
 * results are compared as text through one helper, so a wrong field shows up readably. Tests that
 * depend on the zone set TZ through a scoped object, because that setting is shared by the whole
 * process.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "base/KTime.h"

namespace {

// "YYYY-MM-DD HH:MM:SS" of a time, through one broken-down copy.
std::string Text(const CKTime& t) {
    tm b;
    t.GetLocalTm(&b);
    char s[80];
    // tm counts years from 1900 and months from 0, so tm_year 109 with tm_mon 2 prints as 2009-03.
    snprintf(s, sizeof s, "%04d-%02d-%02d %02d:%02d:%02d", b.tm_year + 1900, b.tm_mon + 1, b.tm_mday, b.tm_hour,
             b.tm_min, b.tm_sec);
    return s;
}

// Sets TZ for the life of the object and restores the previous value.
class ScopedTZ {
public:
    explicit ScopedTZ(const char* tz) {
        const char* old = getenv("TZ");
        m_had = old != nullptr;
        // The value is copied because the pointer from getenv may no longer hold it once setenv
        // has run.
        if (m_had) m_old = old;
        setenv("TZ", tz, 1);
        // The C library picks up the new zone for its local-time functions here; changing the
        // variable alone need not reach them.
        tzset();
    }
    ~ScopedTZ() {
        if (m_had) {
            setenv("TZ", m_old.c_str(), 1);
        } else {
            // A variable that was absent is removed again, since an empty TZ is not the same
            // setting as none.
            unsetenv("TZ");
        }
        tzset();
    }

private:
    bool m_had = false;
    std::string m_old;
};

}  // namespace

TEST(TimeCalendar, KnownSecondsBothWays) {
    struct Case {
        int y, mo, d, h, mi, s;
        long secs;
        int wday;  // GetDayOfWeek, 1 = Sunday
    } cases[] = {
        {1970, 1, 1, 0, 0, 1, 1, 5},
        {2009, 3, 8, 2, 30, 0, 1236479400, 1},
        {2000, 2, 29, 23, 59, 59, 951868799, 3},
        {2038, 1, 19, 3, 14, 8, 2147483648L, 3},
        {2099, 12, 31, 23, 59, 59, 4102444799L, 5},
        {2100, 3, 1, 0, 0, 0, 4107542400L, 2},
    };
    // The late rows guard two limits: 2147483648 is the first second that no longer fits a signed
    // 32-bit value, and 2100 is not a leap year. From 2100-01-01 (4102444800) to March 1 there are
    // 31 + 28 = 59 days, or 5097600 seconds, which gives 4107542400.
    for (const auto& c : cases) {
        CKTime t(c.y, c.mo, c.d, c.h, c.mi, c.s);
        EXPECT_EQ(t.GetTime(), c.secs) << c.y << "-" << c.mo << "-" << c.d;
        EXPECT_EQ(t.GetYear(), c.y);
        EXPECT_EQ(t.GetMonth(), c.mo);
        EXPECT_EQ(t.GetDay(), c.d);
        EXPECT_EQ(t.GetHour(), c.h);
        EXPECT_EQ(t.GetMinute(), c.mi);
        EXPECT_EQ(t.GetSecond(), c.s);
        EXPECT_EQ(t.GetDayOfWeek(), c.wday) << c.secs;
    }
}

TEST(TimeCalendar, AgreesWithTheCLibraryUtcConversion) {
    // A stride that is not a whole number of days walks through every hour,
    // weekday and month position up to the end of 2099.
    for (long s = 0; s < 4102444800L; s += 86400L * 3 + 3671) {
        // Each step moves on by 3 days, 1 hour, 1 minute and 11 seconds, so about 15,600 samples
        // cover the whole span.
        tm ref;
        const time_t tt = s;
        gmtime_r(&tt, &ref);
        // The result points to storage that later conversions reuse, so its fields are compared
        // before the CKTime getters run; after that only ref is used.
        const tm* got = kgmtime(&s);
        ASSERT_EQ(got->tm_year, ref.tm_year) << s;
        ASSERT_EQ(got->tm_yday, ref.tm_yday) << s;
        ASSERT_EQ(got->tm_mon, ref.tm_mon) << s;
        ASSERT_EQ(got->tm_mday, ref.tm_mday) << s;
        ASSERT_EQ(got->tm_wday, ref.tm_wday) << s;
        ASSERT_EQ(got->tm_hour * 3600 + got->tm_min * 60 + got->tm_sec, s % 86400) << s;
        ASSERT_EQ(got->tm_isdst, 0);
        ASSERT_EQ(mkgmtime(&ref), s);
        // The getters that skip the calendar walk give its fields.
        const CKTime t(s);
        ASSERT_EQ(t.GetHour(), ref.tm_hour) << s;
        ASSERT_EQ(t.GetMinute(), ref.tm_min) << s;
        ASSERT_EQ(t.GetSecond(), ref.tm_sec) << s;
        // tm_wday starts at 0 for Sunday while GetDayOfWeek starts at 1, hence the added one.
        ASSERT_EQ(t.GetDayOfWeek(), ref.tm_wday + 1) << s;
    }
}

TEST(TimeCalendar, TimeOfDayOutsideTheBrokenDownRangeIsClamped) {
    // As kgmtime: before 1970 is its first second, after 9999 its last.
    const long last = 253402300799L;
    // Without the clamp, -1 would read as 23:59:59 of the day before the epoch and last + 1 as
    // midnight; both must stay on the boundary second. The largest long also checks that the
    // getters do not overflow.
    for (long s : {-1L, -86400L * 3 - 3671, last, last + 1, last + 86400L * 5 + 7, 0x7fffffffffffffffL}) {
        const CKTime t(s);
        // Copied by value, because the getters called next may reuse the storage behind the
        // pointer.
        const tm got = *kgmtime(&s);
        EXPECT_EQ(t.GetHour(), got.tm_hour) << s;
        EXPECT_EQ(t.GetMinute(), got.tm_min) << s;
        EXPECT_EQ(t.GetSecond(), got.tm_sec) << s;
        EXPECT_EQ(t.GetDayOfWeek(), got.tm_wday + 1) << s;
    }
}

TEST(TimeCalendar, UnsetAndCarriedValues) {
    // Zero seconds doubles as the unset value, so the epoch itself cannot be told from a time that
    // was never set.
    EXPECT_FALSE(CKTime(1970, 1, 1, 0, 0, 0).IsValid());
    EXPECT_EQ(CKTime(1970, 1, 1, 0, 0, 0).GetTime(), 0);
    // Fields out of range carry into the next larger one: day 32 of December becomes January 1,
    // day 0 is the last day of the month before, and second -1 steps back over the year boundary.
    EXPECT_EQ(CKTime(2009, 12, 32, 0, 0, 0), CKTime(2010, 1, 1, 0, 0, 0));
    EXPECT_EQ(Text(CKTime(2009, 3, 0, 0, 0, 0)), "2009-02-28 00:00:00");
    EXPECT_EQ(Text(CKTime(2009, 13, 1, 24, 0, 0)), "2010-01-02 00:00:00");
    EXPECT_EQ(Text(CKTime(2009, 1, 1, 0, 0, -1)), "2008-12-31 23:59:59");
    // Weekday and day of year stay zero here; the result must follow from year, month, day and
    // clock fields alone.
    tm b{};
    b.tm_year = 109;
    b.tm_mon = 2;
    b.tm_mday = 15;
    EXPECT_EQ(CKTime(&b), CKTime(2009, 3, 15, 0, 0, 0));
}

TEST(TimeCalendar, OutOfDomainSecondsReturnAtOnce) {
    // Times before 1970 read as the epoch, times past year 9999 as its last
    // second, instead of walking the calendar for ages.
    for (long s : {-1L, -86400L * 365, LONG_MIN}) {
        EXPECT_EQ(Text(CKTime(s)), "1970-01-01 00:00:00") << s;
    }
    EXPECT_EQ(Text(CKTime(LONG_MAX)), "9999-12-31 23:59:59");
    // The day index is built from the clamped date and has no upper limit of its own, although
    // fn_e_GetDayIdxType accepts days only up to 2099.
    EXPECT_EQ(CKTime(LONG_MAX).GetDayIdx(), 99991231);
}

TEST(TimeCalendar, WallClockTextIgnoresTheHostZone) {
    // A conversion through mktime in this zone would have to move 02:30 to another hour. Getting
    // it back unchanged shows that neither building nor printing consults TZ.
    ScopedTZ tz("EST5EDT,M3.2.0,M11.1.0");
    // 02:30 on the day clocks spring forward does not exist in that zone.
    EXPECT_EQ(Text(CKTime(2009, 3, 8, 2, 30, 0)), "2009-03-08 02:30:00");
}

TEST(TimeCalendar, CurrentTimeIsLocalWallClock) {
    {
        ScopedTZ tz("UTC0");
        // The current time is UTC plus the zone's offset, so under UTC it equals time(). Two
        // seconds of slack allow for the clock ticking between the two calls.
        EXPECT_LE(std::labs(CKTime::GetCurTime().GetTime() - time(nullptr)), 2);
    }
    {
        ScopedTZ tz("XST-3");  // three hours east of UTC, no daylight rule
        EXPECT_LE(std::labs(CKTime::GetCurTime().GetTime() - time(nullptr) - 3 * 3600), 2);
    }
}

TEST(TimeCalendar, BrokenDownCopySurvivesTheNextCall) {
    tm own;
    CKTime a(2001, 2, 3, 4, 5, 6);
    EXPECT_EQ(a.GetLocalTm(&own), &own);
    // Converts another date through the shared storage; own must still hold 2001-02-03 afterwards.
    CKTime(2010, 1, 1, 0, 0, 0).GetYear();
    EXPECT_EQ(own.tm_year, 101);
    EXPECT_EQ(own.tm_mday, 3);
    // Compares addresses, not fields: GetGmtTm hands out the storage of kgmtime itself, so a
    // caller that needs to keep the fields must take a copy.
    EXPECT_EQ(a.GetGmtTm(), kgmtime(&static_cast<long&>(a)));
}

TEST(TimeArithmetic, SpansAndComparisons) {
    CKTime t(2009, 3, 15, 12, 0, 0);
    EXPECT_EQ(Text(t + CKTimeSpan(1, 12, 0, 0)), "2009-03-17 00:00:00");
    EXPECT_EQ(Text(t - CKTimeSpan(86400)), "2009-03-14 12:00:00");
    EXPECT_EQ(Text(t + 60), "2009-03-15 12:01:00");
    CKTime u = t;
    u += CKTimeSpan(3600);
    EXPECT_EQ((u - t).GetTimeSpan(), 3600);
    EXPECT_EQ((t - u).GetTimeSpan(), -3600);
    // u stood one hour after t, so taking off two hours leaves it one hour before.
    u -= CKTimeSpan(7200);
    EXPECT_LT(u, t);
    EXPECT_TRUE(t > 0 && t != 0 && CKTime() == 0);
    EXPECT_GE(t, t);
    // Sums past 2^31 seconds stay exact.
    EXPECT_EQ(Text(CKTime(2038, 1, 19, 0, 0, 0) + CKTimeSpan(1, 3, 14, 8)), "2038-01-20 03:14:08");
}

TEST(TimeSpan, Parts) {
    struct Case {
        long secs;
        int days, hours, mins, s;
        long totalHours, totalMins;
    } cases[] = {
        {90061, 1, 1, 1, 1, 25, 1501},
        {-90, 0, 0, -1, -30, 0, -1},
        {-90061, -1, -1, -1, -1, -25, -1501},
        {59, 0, 0, 0, 59, 0, 0},
    };
    // Each part is the remainder after the larger units, while the totals divide the whole span.
    // 90061 is 86400 + 3600 + 60 + 1, one of each part, yet 25 total hours and 1501 total minutes.
    // Division cuts towards zero, so -90 gives -1 minute and -30 seconds, with 0 hours.
    for (const auto& c : cases) {
        CKTimeSpan sp(c.secs);
        EXPECT_EQ(sp.GetDays(), c.days) << c.secs;
        EXPECT_EQ(sp.GetHours(), c.hours) << c.secs;
        EXPECT_EQ(sp.GetMinutes(), c.mins) << c.secs;
        EXPECT_EQ(sp.GetSeconds(), c.s) << c.secs;
        EXPECT_EQ(sp.GetTotalHours(), c.totalHours) << c.secs;
        EXPECT_EQ(sp.GetTotalMinutes(), c.totalMins) << c.secs;
        EXPECT_EQ(sp.GetTotalSeconds(), c.secs);
    }
    EXPECT_EQ(CKTimeSpan(1, 1, 1, 1).GetTimeSpan(), 90061);
    EXPECT_EQ(CKTimeSpan(0, 0, 0, -90).GetMinutes(), -1);
    // Built from parts beyond 2^31 seconds without overflow.
    EXPECT_EQ(CKTimeSpan(30000, 0, 0, 0).GetTimeSpan(), 30000L * 86400);
    // 30000 days are 2592000000 seconds, more than a signed 32-bit value can hold.
    EXPECT_EQ(CKTimeSpan(30000, 0, 0, 0).GetDays(), 30000);
    EXPECT_EQ((CKTimeSpan(10) - CKTimeSpan(25)).GetTimeSpan(), -15);
    EXPECT_TRUE(CKTimeSpan(-1) < 0 && CKTimeSpan(5) == 5 && CKTimeSpan(5) > CKTimeSpan(4));
}

TEST(PeriodIndex, ProducedIndexes) {
    struct Case {
        int y, m, d;
        int day, week, month;
    } cases[] = {
        {2009, 3, 15, 20090315, 200931, 200903},
        {2012, 1, 1, 20120101, 201221, 201201},  // a Sunday begins week 21
        {2012, 12, 31, 20121231, 201273, 201212},
        {2011, 1, 1, 20110101, 201072, 201101},  // a Saturday: last week of 2010
        {2009, 1, 1, 20090101, 200872, 200901},  // began on 2008-12-28
        {2009, 1, 4, 20090104, 200921, 200901},
        {2009, 1, 3, 20090103, 200872, 200901},
        {1970, 1, 1, 19700101, 196972, 197001},  // before the epoch's first Sunday
    };
    // A week index is the year followed by 20 plus the week's number, which keeps it apart from
    // months 01 to 12. Week 21 begins on the year's first Sunday, and earlier days belong to the
    // last week of the year before. For 2009-03-15 the first Sunday is January 4, ten weeks
    // earlier, so the index ends in 21 + 10 = 31.
    for (const auto& c : cases) {
        CKTime t(c.y, c.m, c.d, 12, 0, 0);
        EXPECT_EQ(t.GetDayIdx(), c.day);
        EXPECT_EQ(t.GetWeekIdx(), c.week) << c.day;
        EXPECT_EQ(t.GetMonthIdx(), c.month);
        EXPECT_EQ(t.GetYearIdx(), c.y);
    }
    EXPECT_EQ(CKTime().GetWeekIdx(), 196972);
}

TEST(PeriodIndex, EveryDayLiesInTheRangeOfEachOfItsIndexes) {
    // Starts in 1991 because the year index 1990 is rejected, so a day in 1990 would fail the
    // range lookup below.
    for (CKTime day(1991, 1, 1, 0, 0, 0); day.GetYear() < 2100; day += CKTimeSpan(86400)) {
        const CKTime noon = day + CKTimeSpan(12 * 3600);
        for (int idx : {noon.GetDayIdx(), noon.GetWeekIdx(), noon.GetMonthIdx(), noon.GetYearIdx()}) {
            CKTime first, last;
            ASSERT_TRUE(fn_b_GetTimeRangeByDayIdx(idx, first, last)) << idx;
            ASSERT_LE(first, day) << idx;
            // Noon is used as the probe so that a range ending at the start of the day would be
            // caught.
            ASSERT_GT(last, noon) << idx;
        }
        CKTime wFirst, wLast;
        fn_b_GetTimeRangeByDayIdx(noon.GetWeekIdx(), wFirst, wLast);
        ASSERT_EQ(fn_e_GetDayIdxType(noon.GetWeekIdx()), emDITWeek);
        ASSERT_EQ(wFirst.GetDayOfWeek(), 1) << noon.GetWeekIdx();
        // Ranges include their last second: 7 * 86400 - 1 = 604799.
        ASSERT_EQ((wLast - wFirst).GetTimeSpan(), 604799);
    }
}

TEST(PeriodIndex, Kinds) {
    struct Case {
        int idx;
        EDayIdxType kind;
    } cases[] = {
        {0, emDITNone},        {1990, emDITNone},     {1991, emDITYear},     {2099, emDITYear},    {200912, emDITMonth},
        {200901, emDITMonth},  {200900, emDITNone},   {200913, emDITNone},   {200919, emDITNone},  {200920, emDITWeek},
        {200974, emDITWeek},   {200975, emDITNone},   {199001, emDITMonth},  {198912, emDITNone},  {210001, emDITNone},
        {20090231, emDITDay},  {20090100, emDITNone}, {20091301, emDITNone}, {19900101, emDITDay}, {20991231, emDITDay},
        {21000101, emDITNone}, {-5, emDITNone},       {2100, emDITNone},
    };
    // The number of digits picks the kind: four for a year, six for a month or week, eight for a
    // day. The day check is coarse, taking 20090231 because month and day lie in their general
    // ranges. The lower limits differ too: 1990 fails as a year, yet 199001 passes as a month.
    for (const auto& c : cases) EXPECT_EQ(fn_e_GetDayIdxType(c.idx), c.kind) << c.idx;
}

TEST(PeriodIndex, TimeRanges) {
    struct Case {
        int idx;
        const char* first;
        const char* last;
    } cases[] = {
        {2009, "2009-01-01 00:00:00", "2009-12-31 23:59:59"},
        {200912, "2009-12-01 00:00:00", "2009-12-31 23:59:59"},
        {200902, "2009-02-01 00:00:00", "2009-02-28 23:59:59"},
        {200802, "2008-02-01 00:00:00", "2008-02-29 23:59:59"},
        {20090315, "2009-03-15 00:00:00", "2009-03-15 23:59:59"},
        {20090231, "2009-03-03 00:00:00", "2009-03-03 23:59:59"},  // carried by the calendar
        {200921, "2009-01-04 00:00:00", "2009-01-10 23:59:59"},
        {200872, "2008-12-28 00:00:00", "2009-01-03 23:59:59"},
        {201221, "2012-01-01 00:00:00", "2012-01-07 23:59:59"},
        {201273, "2012-12-30 00:00:00", "2013-01-05 23:59:59"},
        {200920, "2008-12-28 00:00:00", "2009-01-03 23:59:59"},  // the week before week 21
    };
    // Weeks count on from the first Sunday. In 2008 that is January 6 as week 21, so 200872 lies
    // 51 weeks later and begins on December 28, running into the new year.
    for (const auto& c : cases) {
        CKTime first, last;
        ASSERT_TRUE(fn_b_GetTimeRangeByDayIdx(c.idx, first, last)) << c.idx;
        EXPECT_EQ(Text(first), c.first) << c.idx;
        EXPECT_EQ(Text(last), c.last) << c.idx;
    }
    for (int bad : {0, 1990, 200913, 200975, 20091301, 21000101}) {
        // Distinct starting values show that a rejected index leaves both outputs untouched.
        CKTime first(7L), last(8L);
        EXPECT_FALSE(fn_b_GetTimeRangeByDayIdx(bad, first, last)) << bad;
        EXPECT_EQ(first.GetTime(), 7);
        EXPECT_EQ(last.GetTime(), 8);
    }
}

TEST(DateCheck, DayIndexes) {
    struct Case {
        int idx;
        bool valid;
    } cases[] = {
        {20000229, true},  {20200229, true},  {20080229, true}, {20090229, false}, {21000229, false},
        {19000229, false}, {19891231, false}, {19900101, true}, {20210101, true},  {20991231, true},
        {21000101, false}, {20090431, false}, {20090430, true}, {20091232, false}, {20091200, false},
        {20091301, false}, {20090001, false}, {0, false},       {2009, false},     {-20090101, false},
    };
    // Unlike fn_e_GetDayIdxType, this check knows month lengths and leap years, so 20090431 fails.
    // The index is split by its decimal digits for the second call: 20080229 becomes 2008, 2 and
    // 29.
    for (const auto& c : cases) {
        EXPECT_EQ(fn_b_IsValidDayIdx(c.idx), c.valid) << c.idx;
        EXPECT_EQ(fn_b_IsValidDate(c.idx / 10000, c.idx % 10000 / 100, c.idx % 100), c.valid && c.idx != 0) << c.idx;
    }
}

TEST(DateCheck, DateTexts) {
    struct Case {
        const char* text;
        const char* day;  // nullptr: rejected
    } cases[] = {
        {"20080229", "2008-02-29 00:00:00"},
        {"20090229", nullptr},
        {"19500101", "1950-01-01 00:00:00"},
        {"19491231", nullptr},
        {"20991231", "2099-12-31 00:00:00"},
        {"21000101", nullptr},
        {"20090431", nullptr},
        {"20090430", "2009-04-30 00:00:00"},
        {"20091301", nullptr},
        {"20090100", nullptr},
        {"2009031", nullptr},
        {"200903150", nullptr},
        {"2009123x", nullptr},
        {"+2009123", nullptr},
        {" 2009123", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        CKTime t(5L);
        EXPECT_EQ(fn_b_GetTimeFromDateStr(c.text, t), c.day != nullptr) << c.text;
        // Plain string order works here because the year leads the text. Dates before 1970 are
        // left out, as their negative seconds would print as the epoch.
        if (c.day != nullptr && std::string(c.text) >= "1970") {
            EXPECT_EQ(Text(t), c.day) << c.text;
        } else if (c.day == nullptr) {
            // A rejected text must leave the caller's time as it was.
            EXPECT_EQ(t.GetTime(), 5) << c.text;
        }
    }
}

TEST(Quarter, ThisAndLast) {
    struct Case {
        int month;
        const char *thisFirst, *thisLast, *lastFirst, *lastLast;
    } cases[] = {
        {2, "2009-01-01 00:00:00", "2009-03-31 23:59:59", "2008-10-01 00:00:00", "2008-12-31 23:59:59"},
        {5, "2009-04-01 00:00:00", "2009-06-30 23:59:59", "2009-01-01 00:00:00", "2009-03-31 23:59:59"},
        {9, "2009-07-01 00:00:00", "2009-09-30 23:59:59", "2009-04-01 00:00:00", "2009-06-30 23:59:59"},
        {12, "2009-10-01 00:00:00", "2009-12-31 23:59:59", "2009-07-01 00:00:00", "2009-09-30 23:59:59"},
    };
    // Both ends of a quarter are inclusive. The February row crosses a year: the quarter before
    // January to March 2009 is October to December 2008.
    for (const auto& c : cases) {
        const CKTime t(2009, c.month, 15, 8, 0, 0);
        CKTime first, last;
        fn_v_GetThisQuarterTimeRange(t, first, last);
        EXPECT_EQ(Text(first), c.thisFirst) << c.month;
        EXPECT_EQ(Text(last), c.thisLast) << c.month;
        fn_v_GetLastQuarterTimeRange(t, first, last);
        EXPECT_EQ(Text(first), c.lastFirst) << c.month;
        EXPECT_EQ(Text(last), c.lastLast) << c.month;
    }
}
