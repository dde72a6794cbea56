// Conversion of one column's text into a CKField slot, and the in-place
// parsers of request lines, dates and times that it uses. Every parser reads
// a NUL-terminated text and never looks past its terminating zero byte; none
// allocates.
#pragma once

#include <cstdint>

#include "loginput/LogField.h"

// The C library's atoi rules (leading white space, a sign, digits) in 64 bits;
// values beyond the 64-bit range saturate instead of wrapping.
int64_t fn_i64_ParseInteger(const char* pcsz);

// "hh:mm:ss" (any single byte between the parts) to seconds since midnight.
// A part that does not begin with a digit counts as 5000; an hour above 24 or
// a minute or second above 60 gives 0.
int64_t fn_i64_ParseTimeOfDay(const char* pcsz);

// A date in the given order ("2009-03-15" with order 1, "15/Mar/2009" with 3,
// "03/15/09" with 4 or -1) to the seconds of its 00:00:00; 0 when the month is
// outside 1 to 12, the day outside 1 to 31 or the year above 9999. Two-digit years: 0-70 are
// 2000-2070, 71-99 are 1971-1999.
int64_t fn_i64_ParseDate(const char* pcsz, ELogDateFormat eOrder);

// The day of the last date text converted, so that the lines of one day
// convert their date once: while the date part of a text (its bytes up to the
// time of day) and the date order repeat, only the time of day is added.
// Filled by the parsers below; one cache per column kind (CLF time, date).
struct SLogDayCache {
    char aKey[11] = {};
    int iOrder = -100;  // no entry yet
    bool bValid = false;  // the cached date passed the month, day and year tests
    int64_t i64Day = 0;  // seconds of the day's 00:00:00
};

// As fn_i64_ParseDate and fn_i64_ParseCLFTime, with the day taken from and
// stored in the cache for the common shapes ("yyyy-mm-dd" in order 1,
// "dd/Mon/yyyy:hh:mm:ss" in order 3); other shapes are parsed in full.
int64_t fn_i64_ParseDate(const char* pcsz, ELogDateFormat eOrder, SLogDayCache& rCache);
int64_t fn_i64_ParseCLFTime(const char* pcsz, ELogDateFormat eOrder, SLogDayCache& rCache);

// A CLF time "[10/Oct/2000:13:55:36 -0700]" (leading "[" optional) to the
// seconds of its wall-clock date and time; what follows the seconds (the zone)
// is ignored. 0 unless year <= 2099, month 1-12, day 1-31, hour <= 24 and
// minute and second <= 60.
int64_t fn_i64_ParseCLFTime(const char* pcsz, ELogDateFormat eOrder);

// Seconds of a date (month 1-12, day 1-31, year at most 9999) on the naive
// calendar, plus a number of seconds into that day.
int64_t fn_i64_CivilToSeconds(int iYear, int iMonth, int iDay, int64_t iSecondOfDay);

// Cuts a request line "GET /a/b.html?x=1 HTTP/1.1" in place (zero bytes over
// the separators) into Method, FileName, QueryString and RequestProtocol. The
// parts that are empty stay absent.
void fn_v_ParseRequestLine(char* psz, CKField& rField);
// Cuts a URL "/a/b.html?x=1" in place into FileName and QueryString.
void fn_v_ParseRequestURL(char* psz, CKField& rField);

// The non-text value kinds of fn_v_SetItemValue.
void fn_v_SetNonTextItemValue(CKField& rField, ELogFileFieldType eType, char* psz, ELogDateFormat eOrder);

// Stores one column's text in its slot by the value kind of the field type.
// Types outside 0 to 30 (-1: a skipped column), the text "-" and an empty
// text are ignored. Text slots point at psz, which must outlive the record.
// Inline: it runs for every column of every line.
inline void fn_v_SetItemValue(CKField& rField, ELogFileFieldType eType, char* psz, ELogDateFormat eOrder) {
    if (static_cast<unsigned>(eType) >= static_cast<unsigned>(kLogFieldSlotCount)) return;
    if (!psz[0] || (psz[0] == '-' && !psz[1])) return;
    if (g_aVarType[eType] != emVTString) {
        fn_v_SetNonTextItemValue(rField, eType, psz, eOrder);
        return;
    }
    rField.m_aValue[eType].m_pch = psz;
    if (eType == emLFFTFirstLineofRequest)
        fn_v_ParseRequestLine(psz, rField);
    else if (eType == emLFFTRequestURL)
        fn_v_ParseRequestURL(psz, rField);
}
