/*
 * Converts HTTP date text to a time number and back. Each of the three parsers scans one date form
 * and passes the field count and month name to a shared conversion step, which yields -1 on a
 * mismatch; http_dateparse tries them in turn. Formatting works from UTC fields.
 */
#include "base/dates.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

const char* const short_months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Indexed by tm_wday, which counts from Sunday as 0.
const char* const rfc1123_weekdays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Month 0-11 of an exact three-letter name, -1 for any other text.
int MonthOf(const char* pcszName) {
    for (int i = 0; i < 12; ++i)
        if (strcmp(pcszName, short_months[i]) == 0) return i;
    return -1;
}

// mktime of the fields, or -1 when the form did not match.
long Convert(int nFields, int nWanted, const char* pcszMonth, tm& t) {
    // A short count means some fields were not filled, so the count is tested before any of them
    // is used.
    if (nFields != nWanted) return -1;
    int m = MonthOf(pcszMonth);
    if (m < 0) return -1;
    t.tm_mon = m;
    t.tm_isdst = 0;
    return static_cast<long>(mktime(&t));
}

}  // namespace

long rfc1123_parse(const char* pcszDate) {
    if (!pcszDate) return -1;
    char wday[4] = "", mon[4] = "";
    tm t{};
    int n = sscanf(pcszDate, "%3[A-Za-z], %2d %3s %4d %2d:%2d:%2d GMT", wday, &t.tm_mday, mon, &t.tm_year, &t.tm_hour,
                   &t.tm_min, &t.tm_sec);
    t.tm_year -= 1900;
    return Convert(n, 7, mon, t);
}

long rfc1036_parse(const char* pcszDate) {
    if (!pcszDate) return -1;
    // Sized for a full weekday name: "Wednesday" takes nine characters and the terminator.
    char wday[10] = "", mon[4] = "";
    tm t{};
    int n = sscanf(pcszDate, "%9[A-Za-z], %2d-%3s-%2d %2d:%2d:%2d GMT", wday, &t.tm_mday, mon, &t.tm_year, &t.tm_hour,
                   &t.tm_min, &t.tm_sec);
    return Convert(n, 7, mon, t);
}

long asctime_parse(const char* pcszDate) {
    if (!pcszDate) return -1;
    char wday[4] = "", mon[4] = "";
    tm t{};
    int n = sscanf(pcszDate, "%3s %3s %2d %2d:%2d:%2d %4d", wday, mon, &t.tm_mday, &t.tm_hour, &t.tm_min, &t.tm_sec,
                   &t.tm_year);
    t.tm_year -= 1900;
    return Convert(n, 7, mon, t);
}

long http_dateparse(const char* pcszDate) {
    long l = rfc1123_parse(pcszDate);
    if (l != -1) return l;
    l = rfc1036_parse(pcszDate);
    if (l != -1) return l;
    return asctime_parse(pcszDate);
}

// The caller owns the malloc'ed string and must free it; nullptr signals failure. Time 0 gives
// "Thu, 01 Jan 1970 00:00:00 GMT".
char* rfc1123_date(long lTime) {
    time_t tt = static_cast<time_t>(lTime);
    tm t{};
    if (!gmtime_r(&tt, &t)) return nullptr;
    char* p = static_cast<char*>(malloc(64));
    if (!p) return nullptr;
    snprintf(p, 64, "%3s, %02d %3s %4d %02d:%02d:%02d GMT", rfc1123_weekdays[t.tm_wday], t.tm_mday,
             short_months[t.tm_mon], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    return p;
}
