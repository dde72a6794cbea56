// Report value texts: numbers, sizes, shares, durations, dates and the cell
// texts made from log data. Every function returns a new string and keeps no
// state; the date order is read at every call (fn_i_GetDateFormat).
//
// Numbers are grouped by the number locale g_loc. Weekday and month names are
// always the English ones ("Sun", "Jan"): dates never depend on a process
// locale. Texts that come from log lines are escaped for HTML (& < > " ').
#pragma once

#include <ctime>
#include <locale>
#include <string>

#include "base/KTime.h"

// Number locale: a copy of the global locale at static initialisation (the
// classic one: no grouping) until the run driver sets it.
extern std::locale g_loc;

// Sets g_loc to the named locale when the system has it. Otherwise (also on
// a machine with only "C" and "C.UTF-8") installs the built-in en_US number
// form, "," every three digits and "." for decimals, and returns false.
bool fn_b_SetNumberLocale(const char* pcszName);
// True for the names of the classic locale, which groups no digits: "", "C",
// "*", "POSIX" and every "C.<codeset>" ("C.UTF-8", "C.utf8", Debian's
// default). The number locale replaces them by a grouping one.
bool fn_b_IsClassicLocaleName(const std::string& sName);

class CInitVar {
public:
    // Decimal with the grouping and sign of g_loc.
    std::string FormatNumber(long lValue) const;
    // Fixed point with nDigits decimals (2 when below 1); a value that is not
    // a finite number is shown as 0.
    std::string FormatNumber(double dValue, int nDigits) const;
};
extern CInitVar g_InitVar;

class CFormat {};

// Two decimals in g_loc.
std::string fn_s_FormatFloatingPoint(double dValue);
// Grouped count, converted to UTF-8. A count whose signed value is negative
// (a wrapped difference) is shown as 0.
std::string fn_s_FormatNumber(unsigned long nValue);
// Bytes with a unit of powers of 1024: "1023&nbsp;Bytes", "1.50&nbsp;KB";
// the unit name comes from section "Field" of the report language. Negative
// signed values are shown as 0 bytes.
std::string fn_s_FormatSize(unsigned long nBytes);
// "%5.2f%" of ratio*100 (" 5.00%", "100.00%"); "0.00%" below 0.00001 and for
// a value that is not a finite number.
std::string fn_s_FormatPercent(double dRatio);
// "m:ss" below an hour, else "h:mm:ss" with grouped hours; negative as 0.
std::string fn_s_FormatHour(long lSeconds);

// Date in the date order, style 0 to 5 (others as 0):
//   0 05/03/2009  1 05 March 2009  2 Thursday, 05 March 2009
//   3 Thu, 05 03 2009  4 Thu, 05 Mar 2009  5 05 Mar 2009  (day first shown)
std::string fn_s_FormatDate(const CKTime& t, int nStyle);
// "Mar 2009" (day or month first) or "2009 Mar".
std::string fn_s_FormatMonth(const CKTime& t);
// "Thu, 05 Mar 2009 14:07:09" / "Thu, Mar 05 2009 14:07:09" / "Thu, 2009 Mar 05 14:07:09".
std::string fn_s_FormatTime(const CKTime& t);
// Index 0 Sunday / 0 January; "" outside the range. The flag changes nothing.
std::string fn_s_GetWeekName(int i, bool bShort = true);
std::string fn_s_GetMonthName(int i, bool bShort = true);

// strftime in the C locale into a bounded buffer (4095 bytes); "" when the
// text does not fit.
std::string fn_s_StrFTime(const char* pcszFormat, const tm& tmValue);

// Cell texts from log data, each over the first 4096 bytes (cut on a whole
// UTF-8 character), HTML-escaped and well-formed UTF-8 (fn_s_HtmlEscape):
// a referrer with a blank after each of " & ' / = ? and after every 41st
// character of a run without them (from the 21st character on), so that long
// addresses wrap inside a table cell;
std::string fn_s_ReFormatRefererURL(const std::string& s);
// a page title, escaped;
std::string fn_s_ReFormatPageTitle(const std::string& s);
// a file address for a link target: '<' and '>' replaced by blanks, bytes of
// no well-formed UTF-8 character as %XX, the rest escaped.
std::string fn_s_ReFormatFileURL(const std::string& s);
