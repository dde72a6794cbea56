/*
 * Checks how times are written as display stamps and HTTP dates, and how the three HTTP date forms
 * are parsed back into seconds. Parsers report a text they cannot match as -1.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "base/ExTimeFormat.h"
#include "base/FormatSettings.h"
#include "base/dates.h"

namespace {

// The month counts from 0, so 10 means November. mktime reads the fields in the host's zone, and
// tm_isdst 0 marks them as standard time.
long LocalMktime(int y, int mon, int d, int h, int mi, int s) {
    tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mon;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    t.tm_isdst = 0;
    return static_cast<long>(mktime(&t));
}

}  // namespace

TEST(TimeText, StampFollowsTheDateOrder) {
    const CKTime t(2009, 3, 5, 14, 7, 9);
    // The date order is a global setting, so the old one is kept and put back at the end;
    // otherwise later tests would inherit it.
    const int iOld = fn_i_GetDateFormat();
    fn_v_SetDateFormat(3);
    EXPECT_EQ(fn_s_FormatTimeEx(t), "Thu, 05 Mar 2009 14:07:09");
    fn_v_SetDateFormat(4);
    EXPECT_EQ(fn_s_FormatTimeEx(t), "Thu, Mar 05 2009 14:07:09");
    fn_v_SetDateFormat(1);
    EXPECT_EQ(fn_s_FormatTimeEx(t), "Thu, 2009 Mar 05 14:07:09");
    fn_v_SetDateFormat(iOld);
}

TEST(HttpDate, TheThreeFormsGiveTheSameMoment) {
    const long expected = LocalMktime(1994, 10, 6, 8, 49, 37);
    // -1 is also the parsers' answer for no match, so such an expected value would let failed
    // parses pass.
    ASSERT_NE(expected, -1);
    EXPECT_EQ(http_dateparse("Sun, 06 Nov 1994 08:49:37 GMT"), expected);
    EXPECT_EQ(http_dateparse("Sunday, 06-Nov-94 08:49:37 GMT"), expected);
    EXPECT_EQ(http_dateparse("Sun Nov  6 08:49:37 1994"), expected);
    EXPECT_EQ(rfc1123_parse("Sun Nov  6 08:49:37 1994"), -1);
    EXPECT_EQ(asctime_parse("Sun, 06 Nov 1994 08:49:37 GMT"), -1);
    EXPECT_EQ(rfc1036_parse("Wednesday, 09-Nov-94 08:49:37 GMT"), LocalMktime(1994, 10, 9, 8, 49, 37));
}

TEST(HttpDate, IncompleteOrUnknownFormsDoNotMatch) {
    for (const char* text : {
             "Sun, 06 NOV 1994 08:49:37 GMT",  // month names are case-sensitive
             "Sun, 06 Foo 1994 08:49:37 GMT",
             "Sun, 06 Nov 1994",  // fields missing
             "Sun Nov  6 08:49:37",
             "",
             "garbage",
         })
        EXPECT_EQ(http_dateparse(text), -1) << text;
    EXPECT_EQ(http_dateparse(nullptr), -1);
}

TEST(HttpDate, Rfc1123Writing) {
    char* p = rfc1123_date(784111777);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "Sun, 06 Nov 1994 08:49:37 GMT");
    // The returned text is allocated for the caller, who has to free it.
    free(p);
}
