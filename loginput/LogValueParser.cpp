#include "loginput/LogValueParser.h"

#include <cstring>
#include <limits>

#include "base/KTime.h"

#include "app/EventLogManager.h"
#include "base/Globals.h"

namespace {

// Value of a part that does not begin with a digit: fails every range test.
constexpr int64_t kMissing = 5000;
// Digit runs are capped here so that no arithmetic on them can overflow.
constexpr int64_t kDigitCap = 1000000000;

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A run of digits at p (consumed), or kMissing without consuming anything.
inline int64_t ReadDigits(const char*& p) {
    if (!IsDigit(*p)) return kMissing;
    int64_t v = 0;
    while (IsDigit(*p)) {
        if (v < kDigitCap) v = v * 10 + (*p - '0');
        ++p;
    }
    return v;
}

// Passes over exactly one byte, never over the terminating zero.
inline void SkipOne(const char*& p) {
    if (*p) ++p;
}

// "Jan" to "Dec" (case-sensitive) as 1 to 12, 0 for anything else. Reads
// p[1] and p[2] only when the bytes before them matched a name.
inline int MonthFromName(const char* p) {
    auto Is = [p](char b, char c) { return p[1] == b && p[2] == c; };
    switch (p[0]) {
        case 'J': return Is('a', 'n') ? 1 : Is('u', 'n') ? 6 : Is('u', 'l') ? 7 : 0;
        case 'F': return Is('e', 'b') ? 2 : 0;
        case 'M': return Is('a', 'r') ? 3 : Is('a', 'y') ? 5 : 0;
        case 'A': return Is('p', 'r') ? 4 : Is('u', 'g') ? 8 : 0;
        case 'S': return Is('e', 'p') ? 9 : 0;
        case 'O': return Is('c', 't') ? 10 : 0;
        case 'N': return Is('o', 'v') ? 11 : 0;
        case 'D': return Is('e', 'c') ? 12 : 0;
        default: return 0;
    }
}

inline int64_t ReadMonth(const char*& p) {
    if (IsDigit(*p)) return ReadDigits(p);
    int m = MonthFromName(p);
    for (int i = 0; i < 3 && *p; ++i) ++p;
    return m;
}

struct SDate {
    int64_t year = kMissing, month = 0, day = kMissing;
};

// Reads day, month and year in the given order, one byte skipped between the
// parts; stops early when the year comes last and is missing.
SDate ReadDate(const char*& p, ELogDateFormat eOrder) {
    SDate d;
    switch (eOrder) {
        case emLDFYMD:
            d.year = ReadDigits(p);
            SkipOne(p);
            d.month = ReadMonth(p);
            SkipOne(p);
            d.day = ReadDigits(p);
            break;
        case emLDFYDM:
            d.year = ReadDigits(p);
            SkipOne(p);
            d.day = ReadDigits(p);
            SkipOne(p);
            d.month = ReadMonth(p);
            break;
        case emLDFDMY:
            d.day = ReadDigits(p);
            SkipOne(p);
            d.month = ReadMonth(p);
            SkipOne(p);
            d.year = ReadDigits(p);
            break;
        default:  // month, day, year: also for -1 and 0
            d.month = ReadMonth(p);
            SkipOne(p);
            d.day = ReadDigits(p);
            SkipOne(p);
            d.year = ReadDigits(p);
            break;
    }
    if (d.year <= 99) d.year += d.year <= 70 ? 2000 : 1900;
    return d;
}

// Hour, minute and second, one byte skipped between them; false when out of
// range (hour above 24, minute or second above 60).
bool ReadTime(const char*& p, int64_t& rSeconds) {
    int64_t h = ReadDigits(p);
    SkipOne(p);
    int64_t m = ReadDigits(p);
    SkipOne(p);
    int64_t s = ReadDigits(p);
    if (h > 24 || m > 60 || s > 60) return false;
    rSeconds = h * 3600 + m * 60 + s;
    return true;
}

// A day the month has (31 February is no date, not 3 March); leap years by
// the Gregorian rule. Dates go through the day caches, so this runs once per
// distinct date text, not per line.
inline bool IsValidMonthDay(const SDate& d) {
    if (d.month < 1 || d.month > 12 || d.day < 1) return false;
    static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d.day > kDays[d.month - 1]) return false;
    if (d.month != 2 || d.day < 29) return true;
    return (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
}

// Two digits as a number, or -1. Reads p[1] only when p[0] is a digit.
inline int Digits2(const char* p) {
    if (!IsDigit(p[0]) || !IsDigit(p[1])) return -1;
    return (p[0] - '0') * 10 + (p[1] - '0');
}

// "hh:mm:ss" with exactly two digits each, any single byte between them and
// no digit after: the same result as ReadTime, with less work. False when the
// text has another shape (ReadTime decides then) or is out of range.
inline bool FastTime(const char* p, int64_t& rSeconds) {
    int h = Digits2(p);
    if (h < 0 || IsDigit(p[2]) || !p[2]) return false;
    int m = Digits2(p + 3);
    if (m < 0 || IsDigit(p[5]) || !p[5]) return false;
    int s = Digits2(p + 6);
    if (s < 0 || IsDigit(p[8])) return false;
    if (h > 24 || m > 60 || s > 60) return false;
    rSeconds = h * 3600 + m * 60 + s;
    return true;
}

}  // namespace

int64_t fn_i64_CivilToSeconds(int iYear, int iMonth, int iDay, int64_t iSecondOfDay) {
    tm t{};
    t.tm_year = iYear - 1900;
    t.tm_mon = iMonth - 1;
    t.tm_mday = iDay;
    return static_cast<int64_t>(mkgmtime(&t)) + iSecondOfDay;
}

int64_t fn_i64_ParseInteger(const char* p) {
    // Fast path: up to 18 plain digits cannot overflow.
    if (IsDigit(*p)) {
        int64_t v = 0;
        int i = 0;
        for (; i < 18 && IsDigit(p[i]); ++i) v = v * 10 + (p[i] - '0');
        if (!IsDigit(p[i])) return v;
    }
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool bNeg = false;
    if (*p == '+' || *p == '-') bNeg = *p++ == '-';
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    int64_t v = 0;
    while (IsDigit(*p)) {
        int d = *p++ - '0';
        if (v > (kMax - d) / 10) {
            v = kMax;
            while (IsDigit(*p)) ++p;
            break;
        }
        v = v * 10 + d;
    }
    return bNeg ? -v : v;
}

int64_t fn_i64_ParseTimeOfDay(const char* p) {
    int64_t s = 0;
    if (FastTime(p, s)) return s;
    return ReadTime(p, s) ? s : 0;
}

namespace {

// The shape tests of the fast paths, shared by the cached and plain parsers.
inline bool IsFastYMD(const char* p) {
    return Digits2(p) >= 0 && Digits2(p + 2) >= 0 && !IsDigit(p[4]) && p[4] && Digits2(p + 5) >= 0 && !IsDigit(p[7]) &&
           p[7] && Digits2(p + 8) >= 0 && !IsDigit(p[10]);
}

// Day of "yyyy-mm-dd" (shape tested); false when month or day is out of range.
inline bool FastYMDDay(const char* p, int64_t& rDay) {
    SDate d;
    d.year = Digits2(p) * 100 + Digits2(p + 2);
    d.month = Digits2(p + 5);
    d.day = Digits2(p + 8);
    if (!IsValidMonthDay(d)) return false;
    rDay = fn_i64_CivilToSeconds(static_cast<int>(d.year), static_cast<int>(d.month), static_cast<int>(d.day), 0);
    return true;
}

// "dd/Mon/yyyy:hh:mm:ss" after the optional "[": the month (0 when the
// shape does not fit) and the seconds of the time of day.
inline int FastDMYShape(const char* p, int64_t& rSeconds) {
    if (!(Digits2(p) >= 0 && !IsDigit(p[2]) && p[2])) return 0;
    int iMonth = MonthFromName(p + 3);
    if (iMonth && p[6] && !IsDigit(p[6]) && Digits2(p + 7) >= 0 && Digits2(p + 9) >= 0 && !IsDigit(p[11]) && p[11] &&
        FastTime(p + 12, rSeconds))
        return iMonth;
    return 0;
}

inline bool FastDMYDay(const char* p, int iMonth, int64_t& rDay) {
    SDate d;
    d.day = Digits2(p);
    d.month = iMonth;
    d.year = Digits2(p + 7) * 100 + Digits2(p + 9);
    if (!IsValidMonthDay(d) || d.year > 2099) return false;
    rDay = fn_i64_CivilToSeconds(static_cast<int>(d.year), iMonth, static_cast<int>(d.day), 0);
    return true;
}

// The day of a date text of nKey bytes at p through the cache.
template <typename FnDay>
inline bool CachedDay(const char* p, size_t nKey, ELogDateFormat eOrder, SLogDayCache& c, int64_t& rDay, FnDay fnDay) {
    if (c.iOrder != eOrder || std::memcmp(c.aKey, p, nKey) != 0) {
        std::memcpy(c.aKey, p, nKey);
        c.iOrder = eOrder;
        c.bValid = fnDay(c.i64Day);
    }
    rDay = c.i64Day;
    return c.bValid;
}

int64_t SlowDate(const char* p, ELogDateFormat eOrder) {
    SDate d = ReadDate(p, eOrder);
    // Years beyond four digits would wrap in the calendar conversion.
    if (!IsValidMonthDay(d) || d.year > 9999) return 0;
    return fn_i64_CivilToSeconds(static_cast<int>(d.year), static_cast<int>(d.month), static_cast<int>(d.day), 0);
}

int64_t SlowCLFTime(const char* p, ELogDateFormat eOrder) {
    SDate d = ReadDate(p, eOrder);
    if (d.year > 2099 || !IsValidMonthDay(d)) return 0;
    SkipOne(p);
    int64_t s = 0;
    if (!ReadTime(p, s)) return 0;
    return fn_i64_CivilToSeconds(static_cast<int>(d.year), static_cast<int>(d.month), static_cast<int>(d.day), s);
}

}  // namespace

int64_t fn_i64_ParseDate(const char* p, ELogDateFormat eOrder) {
    // Fast path: "yyyy-mm-dd" read year first (the W3C form).
    if (eOrder == emLDFYMD && IsFastYMD(p)) {
        int64_t iDay = 0;
        return FastYMDDay(p, iDay) ? iDay : 0;
    }
    return SlowDate(p, eOrder);
}

int64_t fn_i64_ParseDate(const char* p, ELogDateFormat eOrder, SLogDayCache& rCache) {
    if (eOrder == emLDFYMD && IsFastYMD(p)) {
        int64_t iDay = 0;
        return CachedDay(p, 10, eOrder, rCache, iDay, [p](int64_t& r) { return FastYMDDay(p, r); }) ? iDay : 0;
    }
    return SlowDate(p, eOrder);
}

int64_t fn_i64_ParseCLFTime(const char* p, ELogDateFormat eOrder) {
    if (*p == '[') ++p;
    // Fast path: "dd/Mon/yyyy:hh:mm:ss" read day first (the Apache form).
    int64_t s = 0;
    if (int iMonth = eOrder == emLDFDMY ? FastDMYShape(p, s) : 0) {
        int64_t iDay = 0;
        return FastDMYDay(p, iMonth, iDay) ? iDay + s : 0;
    }
    return SlowCLFTime(p, eOrder);
}

int64_t fn_i64_ParseCLFTime(const char* p, ELogDateFormat eOrder, SLogDayCache& rCache) {
    if (*p == '[') ++p;
    int64_t s = 0;
    if (int iMonth = eOrder == emLDFDMY ? FastDMYShape(p, s) : 0) {
        int64_t iDay = 0;
        return CachedDay(p, 11, eOrder, rCache, iDay, [p, iMonth](int64_t& r) { return FastDMYDay(p, iMonth, r); })
                   ? iDay + s
                   : 0;
    }
    return SlowCLFTime(p, eOrder);
}

void fn_v_ParseRequestLine(char* p, CKField& rField) {
    UKFieldValue* a = rField.m_aValue;
    a[emLFFTMethod].m_pch = p;
    p = strchrnul(p, ' ');
    if (!*p) return;
    *p++ = 0;
    // The path and its query run to the next space; the path ends at the
    // first '?' before it. Two vector scans (one bounded) instead of a
    // scan for either byte, which costs several times as much per line.
    char* pFile = p;
    p = strchrnul(p, ' ');
    char* pMark = static_cast<char*>(std::memchr(pFile, '?', static_cast<size_t>(p - pFile)));
    if ((pMark ? pMark : p) != pFile) a[emLFFTFileName].m_pch = pFile;
    if (pMark) {
        *pMark = 0;
        if (p != pMark + 1) a[emLFFTQueryString].m_pch = pMark + 1;
    }
    if (!*p) return;
    *p++ = 0;
    char* pProto = p;
    p = strchrnul(p, ' ');
    *p = 0;
    if (p != pProto) a[emLFFTRequestProtocol].m_pch = pProto;
}

void fn_v_ParseRequestURL(char* p, CKField& rField) {
    UKFieldValue* a = rField.m_aValue;
    char* pFile = p;
    while (*p && *p != ' ' && *p != '?') ++p;
    bool bQuery = *p == '?';
    if (*p) *p++ = 0;
    if (*pFile) a[emLFFTFileName].m_pch = pFile;
    if (!bQuery) return;
    char* pQuery = p;
    while (*p && *p != ' ') ++p;
    *p = 0;
    if (p != pQuery) a[emLFFTQueryString].m_pch = pQuery;
}

void fn_v_SetNonTextItemValue(CKField& rField, ELogFileFieldType eType, char* psz, ELogDateFormat eOrder) {
    UKFieldValue& v = rField.m_aValue[eType];
    switch (g_aVarType[eType]) {
        case emVTInteger: v.m_i64 = fn_i64_ParseInteger(psz); break;
        case emVTTimeOfDay: v.m_i64 = fn_i64_ParseTimeOfDay(psz); break;
        case emVTDate: v.m_i64 = fn_i64_ParseDate(psz, eOrder); break;
        case emVTCLFTime: v.m_i64 = fn_i64_ParseCLFTime(psz, eOrder); break;
        default: fn_v_DebugLine("invalid parameter"); break;
    }
}
