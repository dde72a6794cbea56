/*
 * Converts between seconds and calendar fields with integer arithmetic, and builds the period
 * indexes and their time ranges on top. kgmtime breaks seconds down into a per-thread record that
 * the date accessors read at once; mkgmtime goes the other way and carries fields that are too
 * large. Month and quarter ranges lean on that carry: they take the start of the next period and
 * step back one second.
 */
#include "base/KTime.h"

#include <algorithm>

#include "app/EventLogManager.h"
#include "base/Globals.h"

namespace {
constexpr const char* kUnit = "KTime";

// Days per month, common year then leap year.
const int _nytab[2][12] = {
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

constexpr int64_t kSecsPerDay = 86400;
// Any 400 consecutive Gregorian years hold exactly this many days.
constexpr int64_t kDaysPer400Years = 146097;
// 9999-12-31 23:59:59, the last second kgmtime breaks down.
constexpr int64_t kMaxBrokenDownTime = 253402300799;

// Centuries are leap only when divisible by 400: 2000 is, 1900 is not.
bool IsLeapYear(int64_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

// One per thread: report sets are written side by side.
thread_local tm br_time;

// Seconds of a calendar day at 00:00:00 (month 1-12), -1 becoming 0.
CKTime DayStart(int y, int m, int d) { return CKTime(y, m, d, 0, 0, 0); }

}  // namespace

const int g_aiDaysTab[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

tm* kgmtime(const long* plTime) {
    int64_t s = *plTime;
    // Clamping keeps the remainders below non-negative and the year walk bounded.
    if (s < 0) s = 0;
    if (s > kMaxBrokenDownTime) s = kMaxBrokenDownTime;
    int64_t days = s / kSecsPerDay;
    const int64_t r = s % kSecsPerDay;
    br_time.tm_sec = static_cast<int>(r % 60);
    br_time.tm_hour = static_cast<int>(r / 3600);
    br_time.tm_min = static_cast<int>((r % 3600) / 60);
    br_time.tm_wday = static_cast<int>((days + 4) % 7);  // 1970-01-01 was a Thursday

    // The leap pattern repeats every 400 years, so whole blocks are skipped before the walk. For
    // 2009-03-15 days is 14318; the walk takes off 14245 for 1970-2008 and leaves 73, the tm_yday.
    int64_t year = 1970 + 400 * (days / kDaysPer400Years);
    days %= kDaysPer400Years;
    for (;;) {
        const int64_t len = IsLeapYear(year) ? 366 : 365;
        if (days < len) break;
        days -= len;
        ++year;
    }
    br_time.tm_yday = static_cast<int>(days);
    br_time.tm_year = static_cast<int>(year - 1900);

    const int* months = _nytab[IsLeapYear(year) ? 1 : 0];
    int mon = 0;
    // From 73, January's 31 and February's 28 leave 14, hence mon 2 and mday 15. The bound of 11
    // keeps the index inside the table.
    while (mon < 11 && days >= months[mon]) {
        days -= months[mon];
        ++mon;
    }
    br_time.tm_mon = mon;
    br_time.tm_mday = static_cast<int>(days) + 1;
    br_time.tm_isdst = 0;
    return &br_time;
}

long mkgmtime(const tm* ptm) {
    static const int m_to_d[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const int16_t tmMon = static_cast<int16_t>(ptm->tm_mon);
    const int16_t tmYear = static_cast<int16_t>(ptm->tm_year);
    int64_t year = tmYear + 1900 + tmMon / 12;
    int64_t mon = tmMon % 12;
    // Division and remainder truncate toward zero, so a tm_mon of -1 in 2009 arrives here as year
    // 2009, mon -1 and becomes December 2008.
    if (mon < 0) {
        year -= 1;
        mon += 12;
    }
    // m_to_d holds common-year offsets; a leap day of this year counts only from March on, so
    // January and February use the previous year.
    const int64_t y = mon < 2 ? year - 1 : year;
    // 719050 is 365 * 1970. For 2009-03-15: 59 + 733285 - 719050 + 14 + 10 + 1 - 1 = 14318 days.
    const int64_t days = m_to_d[mon] + 365 * year - 719050 + (static_cast<int64_t>(ptm->tm_mday) - 1) + (y - 1968) / 4 +
                         (y - 1600) / 400 - (y - 1900) / 100;
    return ((days * 24 + ptm->tm_hour) * 60 + ptm->tm_min) * 60 + ptm->tm_sec;
}

CKTime::CKTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST) {
    tm t{};
    t.tm_year = nYear - 1900;
    t.tm_mon = nMonth - 1;
    t.tm_mday = nDay;
    t.tm_hour = nHour;
    t.tm_min = nMin;
    t.tm_sec = nSec;
    t.tm_isdst = nDST;
    m_time = FromTm(&t);
}

// localtime_r applies the host's zone, and the fields are then packed as if they were UTC, so
// GetHour() shows the local hour. A failed conversion gives the unset time 0.
CKTime CKTime::GetCurTime() {
    const time_t now = time(nullptr);
    tm local{};
    if (localtime_r(&now, &local) == nullptr) return CKTime();
    return CKTime(&local);
}

int CKTime::GetYear() const { return kgmtime(&m_time)->tm_year + 1900; }
int CKTime::GetMonth() const { return kgmtime(&m_time)->tm_mon + 1; }
int CKTime::GetDay() const { return kgmtime(&m_time)->tm_mday; }
// The time of day and weekday need no calendar walk: they are kgmtime's
// fields from the same clamped seconds. The visit ends of a day switch ask
// for the hour of every visit closed.
namespace {
// Must use the same limits as kgmtime, or the hour and the date of an out-of-range time would
// disagree.
int64_t BrokenDownSeconds(long l) { return std::clamp<int64_t>(l, 0, kMaxBrokenDownTime); }
}  // namespace
int CKTime::GetHour() const { return static_cast<int>(BrokenDownSeconds(m_time) % kSecsPerDay / 3600); }
int CKTime::GetMinute() const { return static_cast<int>(BrokenDownSeconds(m_time) % 3600 / 60); }
int CKTime::GetSecond() const { return static_cast<int>(BrokenDownSeconds(m_time) % 60); }
int CKTime::GetDayOfWeek() const { return static_cast<int>((BrokenDownSeconds(m_time) / kSecsPerDay + 4) % 7) + 1; }

tm* CKTime::GetLocalTm(tm* ptm) const {
    tm* p = kgmtime(&m_time);
    if (ptm == nullptr) return p;
    *ptm = *p;
    return ptm;
}

tm* CKTime::GetGmtTm(tm* ptm) const { return GetLocalTm(ptm); }

int CKTime::GetDayIdx() const {
    const tm* p = kgmtime(&m_time);
    return (p->tm_year + 1900) * 10000 + (p->tm_mon + 1) * 100 + p->tm_mday;
}

int CKTime::GetWeekIdx() const {
    const tm* p = kgmtime(&m_time);
    const int year = p->tm_year + 1900;
    const int yday = p->tm_yday;
    const int wday = p->tm_wday;
    if (yday < wday) {
        // The week began on a Sunday of the previous December: number it in
        // that year. Computed here rather than through a time of that Sunday,
        // which for the first days of 1970 would lie before the epoch.
        const int prevLen = IsLeapYear(year - 1) ? 366 : 365;
        // Thursday 2009-01-01 has yday 0 and wday 4: (366 + 0 - 4) / 7 = 51 gives 200872.
        return (year - 1) * 100 + 21 + (prevLen + yday - wday) / 7;
    }
    // yday - wday is the day of the year of the week's Sunday. For Sunday 2009-03-15 it is 73, and
    // 73 / 7 = 10 gives 200931, the eleventh week.
    return year * 100 + 21 + (yday - wday) / 7;
}

int CKTime::GetMonthIdx() const {
    const tm* p = kgmtime(&m_time);
    return (p->tm_year + 1900) * 100 + p->tm_mon + 1;
}

int CKTime::GetYearIdx() const { return kgmtime(&m_time)->tm_year + 1900; }

// The magnitude picks the layout first: up to 2099 a year, above 299999 a day, and between them a
// year with a two-digit suffix that tells month from week.
EDayIdxType fn_e_GetDayIdxType(int iIdx) {
    if (iIdx <= 2099) return iIdx > 1990 ? emDITYear : emDITNone;
    if (iIdx > 299999) {
        const int year = iIdx / 10000;
        const int month = (iIdx % 10000) / 100;
        const int day = iIdx % 100;
        if (year >= 1990 && year <= 2099 && month >= 1 && month <= 12 && day >= 1 && day <= 31) return emDITDay;
        return emDITNone;
    }
    const int year = iIdx / 100;
    const int s = iIdx % 100;
    if (year < 1990 || year > 2099) return emDITNone;
    if (s >= 1 && s <= 12) return emDITMonth;
    if (s >= 20 && s <= 74) return emDITWeek;
    return emDITNone;
}

bool fn_b_GetTimeRangeByDayIdx(int iIdx, CKTime& tFirst, CKTime& tLast) {
    switch (fn_e_GetDayIdxType(iIdx)) {
        case emDITYear:
            tFirst = DayStart(iIdx, 1, 1);
            tLast = CKTime(iIdx, 12, 31, 23, 59, 59);
            return true;
        case emDITDay: {
            const int y = iIdx / 10000, m = (iIdx % 10000) / 100, d = iIdx % 100;
            tFirst = DayStart(y, m, d);
            tLast = CKTime(y, m, d, 23, 59, 59);
            return true;
        }
        case emDITMonth: {
            const int y = iIdx / 100, m = iIdx % 100;
            tFirst = DayStart(y, m, 1);
            // Month 13 carries into January of the next year.
            tLast = DayStart(y, m + 1, 1) - CKTimeSpan(1);
            return true;
        }
        case emDITWeek: {
            // Suffix 20 is the week before the first Sunday, the same days as the
            // previous year's last week.
            const int y = iIdx / 100, n = iIdx % 100 - 20;
            const CKTime jan1 = DayStart(y, 1, 1);
            const int w = jan1.GetDayOfWeek() - 1;  // 0 = Sunday
            // For 200921, n is 1 and 2009-01-01 is a Thursday (w = 4), so the week starts 3 days
            // later, on 4 January. For 200920 the offset is -4 days, 28 December 2008.
            const long offsetDays = static_cast<long>(n - 1) * 7 + (w == 0 ? 0 : 7 - w);
            tFirst = jan1 + CKTimeSpan(offsetDays * 86400);
            tLast = tFirst + CKTimeSpan(604799);
            return true;
        }
        case emDITNone: break;
    }
    KVSA_DEBUG_ERROR_HERE();
    return false;
}

bool fn_b_IsValidDate(int iYear, int iMonth, int iDay) {
    if (iYear < 1990 || iYear > 2099) return false;
    if (iMonth < 1 || iMonth > 12) return false;
    if (iDay < 1 || iDay > g_aiDaysTab[iMonth - 1]) return false;
    if (iMonth == 2 && iDay == 29) {
        const int r400 = iYear % 400;
        if (iYear % 4 != 0 || r400 == 100 || r400 == 200 || r400 == 300) return false;
    }
    return true;
}

bool fn_b_IsValidDayIdx(int iIdx) {
    if (iIdx == 0) return false;
    return fn_b_IsValidDate(iIdx / 10000, (iIdx % 10000) / 100, iIdx % 100);
}

bool fn_b_GetTimeFromDateStr(const std::string& s, CKTime& t) {
    if (s.size() != 8) return false;
    for (char c : s) {
        // With digits alone, stoi below cannot throw, and signs or spaces that it would accept are
        // refused.
        if (c < '0' || c > '9') return false;
    }
    const int year = std::stoi(s.substr(0, 4));
    const int month = std::stoi(s.substr(4, 2));
    const int day = std::stoi(s.substr(6, 2));
    if (year < 1950 || year > 2099 || month < 1 || month > 12 || day < 1) return false;
    int len = _nytab[IsLeapYear(year) ? 1 : 0][month - 1];
    if (day > len) return false;
    t = DayStart(year, month, day);
    return true;
}

void fn_v_GetThisQuarterTimeRange(CKTime t, CKTime& tFirst, CKTime& tLast) {
    const int year = t.GetYear();
    // Rounds the month down to its quarter's first: August gives (8 - 1) / 3 * 3 + 1 = 7. From
    // October on, first + 3 is 13 and carries into the next January.
    const int first = (t.GetMonth() - 1) / 3 * 3 + 1;
    tFirst = DayStart(year, first, 1);
    tLast = DayStart(year, first + 3, 1) - CKTimeSpan(1);
}

void fn_v_GetLastQuarterTimeRange(CKTime t, CKTime& tFirst, CKTime& tLast) {
    const int year = t.GetYear();
    const int first = (t.GetMonth() - 1) / 3 * 3 + 1;
    // Stepping back from this quarter's start crosses the year by itself: for February 2009 tLast
    // is 2008-12-31 23:59:59, from which October 2008 follows as the first month.
    tLast = DayStart(year, first, 1) - CKTimeSpan(1);
    const int lastYear = tLast.GetYear();
    const int lastFirst = (tLast.GetMonth() - 1) / 3 * 3 + 1;
    tFirst = DayStart(lastYear, lastFirst, 1);
}
