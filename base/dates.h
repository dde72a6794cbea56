// Dates of HTTP headers ("Last-Modified") in the three forms HTTP/1.1 allows.
// Results are seconds since 1970 as mktime gives them for the broken-down
// time in the host's time zone (daylight flag 0), or -1.
#pragma once

// Tries RFC 1123 ("Sun, 06 Nov 1994 08:49:37 GMT"), RFC 1036 ("Sunday,
// 06-Nov-94 08:49:37 GMT", two-digit years counted from 1900) and asctime
// ("Sun Nov  6 08:49:37 1994") in this order. A form counts only when every
// one of its fields was read and its month is one of "Jan" to "Dec" (case
// counts); -1 when no form matches.
long http_dateparse(const char* pcszDate);
long rfc1123_parse(const char* pcszDate);
long rfc1036_parse(const char* pcszDate);
long asctime_parse(const char* pcszDate);

// "Sun, 06 Nov 1994 08:49:37 GMT" for the seconds (UTC), in a buffer of
// malloc the caller frees with free; null when the time cannot be broken down.
char* rfc1123_date(long lTime);
