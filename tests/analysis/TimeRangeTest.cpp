// Time ranges: the inclusive bounds of every mode for a reference time
// (with the calendar edges: week ends, month and year turns, six-month
// arithmetic), the reference kind of each mode, names, and the stored form,
// where an unknown mode becomes the whole log instead of an empty range.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "analysis/TimeRange.h"
#include "config/ConfigFileManager.h"
#include "tests/testutil/TestUtil.h"

namespace {

using kvsatest::TempDir;
using kvsatest::WriteFile;

// Parts left out are zero, so T(2024, 7, 10) is midnight. Text() reads the value back through
// GetGmtTm, so building and printing must use the same clock or every expected bound shifts.
CKTime T(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return CKTime(y, mo, d, h, mi, s, 0); }

// The tm fields need their offsets: tm_year counts from 1900 and tm_mon from 0, so 124 and 6 print
// as 2024-07. Comparing text lets a failed bound show up as a readable date.
std::string Text(const CKTime& t) {
    tm v;
    t.GetGmtTm(&v);
    char buf[80];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", v.tm_year + 1900, v.tm_mon + 1, v.tm_mday,
                  v.tm_hour, v.tm_min, v.tm_sec);
    return buf;
}

// Modes 1 to 41 each run once against the same Wednesday, then the calendar edges follow as extra
// rows with their own reference times. A new mode needs a row here and its place in the ranges of
// ReferenceKindAndNames.
TEST(TimeRange, BoundsOfEveryMode) {
    // Wednesday 10 July 2024, 14:30:00.
    const CKTime wed = T(2024, 7, 10, 14, 30);
    // Both bounds belong to the range, so a whole day ends at 23:59:59 and not at the next
    // midnight.
    struct Case {
        int mode;
        CKTime ref;
        const char* start;
        const char* end;
    };
    // Several modes share bounds, such as 3, 18 and 28: they differ in the reference they ask for,
    // not in the arithmetic. Weeks run from Sunday to Saturday. Day counts subtract from the date
    // and keep the reference day as well: mode 14 goes 90 days back from 10 July to 11 April,
    // which covers 91 calendar days. Month counts wrap the year: mode 15 in March gives 3 - 6 =
    // -3, which is month 9 of 2023.
    const Case cases[] = {
        {1, wed, "2024-07-10 13:30:00", "2024-07-10 14:30:00"},
        {2, wed, "2024-07-10 02:30:00", "2024-07-10 14:30:00"},
        {3, wed, "2024-07-10 00:00:00", "2024-07-10 23:59:59"},
        {4, wed, "2024-07-09 00:00:00", "2024-07-09 23:59:59"},
        {5, wed, "2024-07-09 14:30:00", "2024-07-10 14:30:00"},
        {6, wed, "2024-07-07 00:00:00", "2024-07-13 23:59:59"},
        {7, wed, "2024-06-30 00:00:00", "2024-07-06 23:59:59"},
        {8, wed, "2024-07-03 00:00:00", "2024-07-10 23:59:59"},  // eight calendar days
        {9, wed, "2024-07-01 00:00:00", "2024-07-10 23:59:59"},
        {10, wed, "2024-06-01 00:00:00", "2024-06-30 23:59:59"},
        {11, wed, "2024-06-10 00:00:00", "2024-07-10 23:59:59"},
        {12, wed, "2024-07-01 00:00:00", "2024-09-30 23:59:59"},
        {13, wed, "2024-04-01 00:00:00", "2024-06-30 23:59:59"},
        {14, wed, "2024-04-11 00:00:00", "2024-07-10 23:59:59"},
        {15, wed, "2024-01-01 00:00:00", "2024-07-10 23:59:59"},
        {16, wed, "2024-01-01 00:00:00", "2024-07-10 23:59:59"},
        {17, wed, "2023-01-01 00:00:00", "2023-12-31 23:59:59"},
        {18, wed, "2024-07-10 00:00:00", "2024-07-10 23:59:59"},
        {19, wed, "2024-07-09 14:30:00", "2024-07-10 14:30:00"},
        {20, wed, "2024-07-07 00:00:00", "2024-07-13 23:59:59"},
        {21, wed, "2024-07-03 00:00:00", "2024-07-10 23:59:59"},
        {22, wed, "2024-07-01 00:00:00", "2024-07-10 23:59:59"},
        {23, wed, "2024-06-10 00:00:00", "2024-07-10 23:59:59"},
        {24, wed, "2024-07-01 00:00:00", "2024-09-30 23:59:59"},
        {25, wed, "2024-04-11 00:00:00", "2024-07-10 23:59:59"},
        {26, wed, "2024-01-01 00:00:00", "2024-07-10 23:59:59"},
        {27, wed, "2024-01-01 00:00:00", "2024-07-10 23:59:59"},
        {28, wed, "2024-07-10 00:00:00", "2024-07-10 23:59:59"},
        {29, wed, "2024-07-10 14:30:00", "2024-07-11 14:30:00"},
        {30, wed, "2024-07-07 00:00:00", "2024-07-13 23:59:59"},
        {31, wed, "2024-07-10 00:00:00", "2024-07-17 00:00:00"},  // ends exactly at midnight
        {32, wed, "2024-07-10 00:00:00", "2024-07-31 23:59:59"},
        {33, wed, "2024-07-10 00:00:00", "2024-08-09 00:00:00"},
        {34, wed, "2024-07-01 00:00:00", "2024-09-30 23:59:59"},
        {35, wed, "2024-07-10 00:00:00", "2024-10-08 00:00:00"},
        {36, wed, "2024-07-01 00:00:00", "2024-12-31 23:59:59"},
        {37, wed, "2024-01-01 00:00:00", "2024-12-31 23:59:59"},
        {38, wed, "2024-07-10 14:15:00", "2024-07-10 14:30:00"},
        {39, wed, "2024-07-10 13:30:00", "2024-07-10 14:30:00"},
        {40, wed, "2024-07-10 14:30:00", "2024-07-10 14:45:00"},
        {41, wed, "2024-07-10 14:30:00", "2024-07-10 15:30:00"},
        // week of a Sunday and of a Saturday
        {6, T(2024, 7, 7, 10), "2024-07-07 00:00:00", "2024-07-13 23:59:59"},
        {6, T(2024, 7, 13, 10), "2024-07-07 00:00:00", "2024-07-13 23:59:59"},
        // last week across the turn of the year
        {7, T(2024, 1, 3, 9), "2023-12-24 00:00:00", "2023-12-30 23:59:59"},
        // yesterday of 1 March in a leap year
        {4, T(2024, 3, 1, 8), "2024-02-29 00:00:00", "2024-02-29 23:59:59"},
        // last month and last quarter in January and February
        {10, T(2024, 1, 15), "2023-12-01 00:00:00", "2023-12-31 23:59:59"},
        {13, T(2024, 2, 10), "2023-10-01 00:00:00", "2023-12-31 23:59:59"},
        // six months back from a month of the first half year
        {15, T(2024, 3, 5, 12), "2023-09-01 00:00:00", "2024-03-05 23:59:59"},
        {26, T(2024, 12, 5, 12), "2024-06-01 00:00:00", "2024-12-05 23:59:59"},
        // six months ahead from September, month end of December
        {36, T(2024, 9, 20), "2024-09-01 00:00:00", "2025-02-28 23:59:59"},
        {32, T(2024, 12, 5), "2024-12-05 00:00:00", "2024-12-31 23:59:59"},
        {32, T(2023, 2, 5), "2023-02-05 00:00:00", "2023-02-28 23:59:59"},
    };
    for (const Case& c : cases) {
        // A new range for each row, so no mode or stored bound carries over from the row before.
        CTimeRange r;
        r.mfn_v_SetMode(c.mode);
        // The start values match no expected text, so a mode that left a bound unset would fail
        // its row.
        CKTime s(1), e(2);
        r.mfn_v_GetLimitTime(c.ref, s, e);
        EXPECT_EQ(Text(s), c.start) << "mode " << c.mode << " ref " << Text(c.ref);
        EXPECT_EQ(Text(e), c.end) << "mode " << c.mode << " ref " << Text(c.ref);
    }
}

// The two modes that calculate nothing from the reference: one returns the stored bounds, the
// other writes no bounds at all.
TEST(TimeRange, SpecifiedAndUnlimitedModes) {
    CTimeRange r;
    r.mfn_v_SetMode(emTRMSpecified);
    r.mfn_v_SetMinTime(T(2020, 5, 1));
    r.mfn_v_SetMaxTime(T(2020, 5, 2, 12));
    CKTime s, e;
    // The reference is four years after the stored range, so a result that mixed it in could not
    // pass.
    r.mfn_v_GetLimitTime(T(2024, 7, 10), s, e);
    EXPECT_EQ(s, T(2020, 5, 1));
    EXPECT_EQ(e, T(2020, 5, 2, 12));

    // Mode 0 leaves the caller's bounds as they were.
    CTimeRange all;
    // A default-constructed range already has mode 0. The two odd values make an overwritten bound
    // easy to tell.
    CKTime s0(111), e0(222);
    all.mfn_v_GetLimitTime(T(2024, 7, 10), s0, e0);
    EXPECT_EQ(s0.GetTime(), 111);
    EXPECT_EQ(e0.GetTime(), 222);
}

TEST(TimeRange, ReferenceKindAndNames) {
    // Starts at -1, the stored value of the specified range, and ends at 41, the last mode with a
    // name.
    for (int mode = -1; mode <= 41; ++mode) {
        CTimeRange r;
        r.mfn_v_SetMode(mode);
        // Whatever neither range below claims, which is -1 to 17, refers to the current time. The
        // four short modes at the end are split: 38 and 39 look back from the last record, 40 and
        // 41 look ahead from the first.
        ETimeRangeReference want = emTRRCurrentTime;
        if ((mode >= 28 && mode <= 37) || mode == 40 || mode == 41) want = emTRRFirstRecord;
        if ((mode >= 18 && mode <= 27) || mode == 38 || mode == 39) want = emTRRLastRecord;
        EXPECT_EQ(r.mfn_e_GetReference(), want) << "mode " << mode;
        EXPECT_FALSE(fn_s_GetProdefinedTimeRangeName(static_cast<ETimeRangeMode>(mode)).empty()) << mode;
    }
    EXPECT_EQ(fn_s_GetProdefinedTimeRangeName(emTRMLastFullHour), "Last full hour");
    EXPECT_EQ(fn_s_GetProdefinedTimeRangeName(emTRMFirstHourOfLog), "First hour of log");
    EXPECT_EQ(fn_s_GetProdefinedTimeRangeName(emTRMSpecified), "Specified time range");
    // 42 and -2 lie just outside the two ends of the valid modes. The name function has to answer
    // them with an empty string, since a cast can bring any integer into the enum.
    EXPECT_EQ(fn_s_GetProdefinedTimeRangeName(static_cast<ETimeRangeMode>(42)), "");
    EXPECT_EQ(fn_s_GetProdefinedTimeRangeName(static_cast<ETimeRangeMode>(-2)), "");

    // The century rule in both directions: 2000 divides by 400 and is a leap year, 1900 divides by
    // 100 but not by 400 and is not.
    EXPECT_TRUE(fn_b_IsLeapYear(2000));
    EXPECT_TRUE(fn_b_IsLeapYear(2024));
    EXPECT_FALSE(fn_b_IsLeapYear(1900));
    EXPECT_FALSE(fn_b_IsLeapYear(2023));
}

// Reads "<timerange>" + body + "</timerange>" into a range.
bool LoadRange(const std::string& body, CTimeRange& r) {
    TempDir dir;
    WriteFile(dir.file("t.ml"), "<timerange>\n" + body + "</timerange>\n");
    CConfigFileManager mgr;
    // False covers a file that cannot be read as well as a range that does not load.
    if (!mgr.mfn_b_Read(dir.file("t.ml"))) return false;
    return r.mfn_b_Load(mgr.mfn_p_GetRootNode()->mfn_p_GetChildNode("timerange"));
}

TEST(TimeRange, SaveLoadRoundTrip) {
    TempDir dir;
    CTimeRange r;
    r.mfn_v_SetMode(emTRMSpecified);
    r.mfn_v_SetMinTime(T(2021, 3, 4, 5, 6, 7));
    r.mfn_v_SetMaxTime(T(2021, 3, 9));
    {
        // The writer lives in its own block, so it is gone before the file is read back. The calls
        // nest: begin the file, add the node, save into it, end the node, end the file.
        CConfigFileManager mgr;
        ASSERT_TRUE(mgr.mfn_b_BeginSave(dir.file("t.ml")));
        CConfigNode* p = mgr.mfn_p_GetRootNode()->mfn_p_AddChildNode("timerange");
        ASSERT_TRUE(r.mfn_b_Save(p));
        p->mfn_b_EndSaveChildNode();
        ASSERT_TRUE(mgr.mfn_b_EndSave());
    }
    const std::string text = kvsatest::ReadFile(dir.file("t.ml"));
    // The newline is part of the search, so a longer number that begins with -1 would not match.
    EXPECT_NE(text.find("mode=-1\n"), std::string::npos) << text;
    EXPECT_LT(text.find("mode="), text.find("mintime="));
    EXPECT_LT(text.find("mintime="), text.find("maxtime="));
    // Times are stored as the decimal number GetTime() returns, not as a formatted date.
    EXPECT_NE(text.find("mintime=" + std::to_string(T(2021, 3, 4, 5, 6, 7).GetTime())), std::string::npos);

    CConfigFileManager mgr;
    ASSERT_TRUE(mgr.mfn_b_Read(dir.file("t.ml")));
    CTimeRange back;
    ASSERT_TRUE(back.mfn_b_Load(mgr.mfn_p_GetRootNode()->mfn_p_GetChildNode("timerange")));
    EXPECT_EQ(back, r);
    // Changing one bound must break the equality; otherwise the comparison above would prove
    // nothing about the maximum time.
    back.mfn_v_SetMaxTime(T(2021, 3, 10));
    EXPECT_NE(back, r);
    // Reset has to bring back the mode and both bounds, since the range now differs from a default
    // one in all three.
    back.mfn_v_Reset();
    EXPECT_EQ(back, CTimeRange());
}

// Each body leaves out one of the three keys. Mode 3 calculates its bounds from the reference
// alone, yet a missing mintime or maxtime still fails the load.
TEST(TimeRange, MissingKeyFailsTheLoad) {
    kvsatest::CapturedRunLog log;
    for (const char* body : {"mode=3\nmintime=0\n", "mode=3\nmaxtime=0\n", "mintime=0\nmaxtime=0\n"}) {
        CTimeRange r;
        EXPECT_FALSE(LoadRange(body, r)) << body;
    }
    EXPECT_NE(log.Text().find("TimeRange("), std::string::npos);
}

TEST(TimeRange, UnknownModeAnalysesTheWholeLog) {
    // 42 and -2 are the nearest invalid values on each side; -1 is left out because it is the
    // valid specified mode.
    for (int bad : {42, 100, -2, -1000}) {
        // One capture per value, so the message found below was logged for this value and not for
        // an earlier one.
        kvsatest::CapturedRunLog log;
        CTimeRange r;
        ASSERT_TRUE(LoadRange("mode=" + std::to_string(bad) + "\nmintime=5\nmaxtime=6\n", r)) << bad;
        EXPECT_EQ(r.mfn_i_GetMode(), emTRMAllOfLog) << bad;
        EXPECT_NE(log.Text().find("unknown time range mode " + std::to_string(bad)), std::string::npos) << log.Text();
        // No limit: the caller's bounds stay, so no record is skipped.
        CKTime s(1), e(2);
        // The stored 5 and 6 must not come back either: they would count only in the specified
        // mode.
        r.mfn_v_GetLimitTime(T(2024, 7, 10), s, e);
        EXPECT_EQ(s.GetTime(), 1);
        EXPECT_EQ(e.GetTime(), 2);

        // The setter applies the same fallback as the load, so no caller can leave a range in an
        // unknown mode.
        CTimeRange set;
        set.mfn_v_SetMode(bad);
        EXPECT_EQ(set.mfn_i_GetMode(), emTRMAllOfLog);
    }
}

}  // namespace
