// Naive wall-clock times: signed 64-bit seconds since 1970-01-01 00:00:00 with
// no time zone anywhere; 0 means unset. A log line's date and time become
// seconds as if they were UTC and turn back the same way, so a time read from
// a log prints exactly as it was written.
//
// The calendar accessors all go through kgmtime, which keeps its result in one
// record per thread: a broken-down time is valid only until the next accessor
// call on that thread (copy it with GetLocalTm(&own) when two are needed at
// once).
//
// Period indexes number the report periods with one int:
//   day   year*10000 + month*100 + day   20090315
//   week  year*100 + 20 + n              200921 (n = 1: the week that begins on
//                                        the year's first Sunday)
//   month year*100 + month               200903
//   year  year                           2009
//   0     the whole stored range
#pragma once

#include <compare>
#include <concepts>
#include <cstdint>
#include <ctime>
#include <string>
#include <type_traits>

// Broken-down form of the seconds (tm_isdst 0, zone fields untouched) in a
// static record that every call overwrites; never null. Times before 1970 are
// read as 1970-01-01 00:00:00 and times past 9999-12-31 23:59:59 as that last
// second, so the call always returns at once.
tm* kgmtime(const long* plTime);
// Seconds of a broken-down time; reads only sec, min, hour, mday, mon and year
// (month and year as signed 16-bit values) and carries out-of-range day, hour,
// minute and second values linearly. Never signals failure.
long mkgmtime(const tm* ptm);

// Longest length of each month (February 29), for the date checks.
extern const int g_aiDaysTab[12];

class CKTimeSpan;

class CKTime {
public:
    CKTime() = default;
    CKTime(long lTime) : m_time(lTime == -1 ? 0 : lTime) {}
    CKTime(const CKTime&) = default;
    // Month 1-12. The daylight flag has no effect; a -1 result stores 0.
    CKTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST = -1);
    // mkgmtime of the record, -1 becoming 0. A template so that a literal 0
    // picks the seconds constructor, not this one.
    template <typename T>
    requires std::same_as<std::remove_cv_t<T>, tm>
    explicit CKTime(T* ptm) : m_time(FromTm(ptm)) {}

    // The host's local wall-clock time, kept as naive seconds.
    static CKTime GetCurTime();

    CKTime& operator=(const CKTime&) = default;
    CKTime& operator=(long lTime) {
        m_time = lTime;
        return *this;
    }

    long GetTime() const { return m_time; }
    operator long&() { return m_time; }
    bool IsValid() const { return m_time != 0; }

    friend bool operator==(const CKTime& a, const CKTime& b) { return a.m_time == b.m_time; }
    friend auto operator<=>(const CKTime& a, const CKTime& b) { return a.m_time <=> b.m_time; }
    // Comparisons with plain seconds (t == 0, t > lLast) without ambiguity.
    template <std::integral T>
    friend bool operator==(const CKTime& a, T b) {
        return a.m_time == static_cast<long>(b);
    }
    template <std::integral T>
    friend auto operator<=>(const CKTime& a, T b) {
        return a.m_time <=> static_cast<long>(b);
    }

    CKTime operator+(const CKTimeSpan& span) const;
    CKTime operator-(const CKTimeSpan& span) const;
    CKTime& operator+=(const CKTimeSpan& span);
    CKTime& operator-=(const CKTimeSpan& span);
    CKTimeSpan operator-(const CKTime& other) const;
    // Plain seconds added or taken away (t + 86400).
    template <std::integral T>
    CKTime operator+(T n) const {
        return Raw(m_time + static_cast<long>(n));
    }
    template <std::integral T>
    CKTime operator-(T n) const {
        return Raw(m_time - static_cast<long>(n));
    }

    int GetYear() const;
    int GetMonth() const;  // 1-12
    int GetDay() const;  // 1-31
    int GetHour() const;  // 0-23
    int GetMinute() const;  // 0-59
    int GetSecond() const;  // 0-59
    int GetDayOfWeek() const;  // 1 Sunday .. 7 Saturday

    // With null: the thread's record of kgmtime; otherwise the record is copied
    // into *ptm, which is returned. No zone is applied by either.
    tm* GetLocalTm(tm* ptm = nullptr) const;
    tm* GetGmtTm(tm* ptm = nullptr) const;

    int GetDayIdx() const;
    // Weeks begin on Sunday; the days before a year's first Sunday carry the
    // last week index of the previous year.
    int GetWeekIdx() const;
    int GetMonthIdx() const;
    int GetYearIdx() const;

private:
    static long FromTm(const tm* ptm) {
        long l = mkgmtime(ptm);
        return l == -1 ? 0 : l;
    }
    static CKTime Raw(long l) {
        CKTime t;
        t.m_time = l;
        return t;
    }

    long m_time = 0;
};

// A signed number of seconds.
class CKTimeSpan {
public:
    CKTimeSpan() = default;
    CKTimeSpan(long lSpan) : m_span(lSpan) {}
    CKTimeSpan(const CKTimeSpan&) = default;
    // ((days*24 + hours)*60 + minutes)*60 + seconds, in 64-bit arithmetic.
    CKTimeSpan(int nDays, int nHours, int nMins, int nSecs)
        : m_span(((static_cast<long>(nDays) * 24 + nHours) * 60 + nMins) * 60 + nSecs) {}

    CKTimeSpan& operator=(const CKTimeSpan&) = default;
    CKTimeSpan& operator=(long lSpan) {
        m_span = lSpan;
        return *this;
    }

    long GetTimeSpan() const { return m_span; }
    operator long&() { return m_span; }

    CKTimeSpan operator+(const CKTimeSpan& o) const { return CKTimeSpan(m_span + o.m_span); }
    CKTimeSpan operator-(const CKTimeSpan& o) const { return CKTimeSpan(m_span - o.m_span); }
    CKTimeSpan& operator+=(const CKTimeSpan& o) {
        m_span += o.m_span;
        return *this;
    }
    CKTimeSpan& operator-=(const CKTimeSpan& o) {
        m_span -= o.m_span;
        return *this;
    }

    friend bool operator==(const CKTimeSpan& a, const CKTimeSpan& b) { return a.m_span == b.m_span; }
    friend auto operator<=>(const CKTimeSpan& a, const CKTimeSpan& b) { return a.m_span <=> b.m_span; }
    template <std::integral T>
    friend bool operator==(const CKTimeSpan& a, T b) {
        return a.m_span == static_cast<long>(b);
    }
    template <std::integral T>
    friend auto operator<=>(const CKTimeSpan& a, T b) {
        return a.m_span <=> static_cast<long>(b);
    }

    // Every division truncates toward zero: a negative span has negative parts.
    int GetDays() const { return static_cast<int>(m_span / 86400); }
    int64_t GetTotalHours() const { return m_span / 3600; }
    int64_t GetTotalMinutes() const { return m_span / 60; }
    int64_t GetTotalSeconds() const { return m_span; }
    int GetHours() const { return static_cast<int>(m_span / 3600 - (m_span / 86400) * 24); }
    int GetMinutes() const { return static_cast<int>(m_span / 60 - (m_span / 3600) * 60); }
    int GetSeconds() const { return static_cast<int>(m_span % 60); }

private:
    long m_span = 0;
};

inline CKTime CKTime::operator+(const CKTimeSpan& span) const { return Raw(m_time + span.GetTimeSpan()); }
inline CKTime CKTime::operator-(const CKTimeSpan& span) const { return Raw(m_time - span.GetTimeSpan()); }
inline CKTime& CKTime::operator+=(const CKTimeSpan& span) {
    m_time += span.GetTimeSpan();
    return *this;
}
inline CKTime& CKTime::operator-=(const CKTimeSpan& span) {
    m_time -= span.GetTimeSpan();
    return *this;
}
inline CKTimeSpan CKTime::operator-(const CKTime& other) const { return CKTimeSpan(m_time - other.m_time); }

// Kind of a period index.
enum EDayIdxType {
    emDITNone = -1,
    emDITDay = 0,
    emDITMonth = 1,
    emDITWeek = 2,
    emDITYear = 3,
};

// Year indexes are 1991-2099; day, week and month indexes take years
// 1990-2099. Days are checked against 1-31 only; week suffixes 20-74.
EDayIdxType fn_e_GetDayIdxType(int iIdx);
// First and last second of the period. False (times untouched) when the index
// is not one of the kinds above.
bool fn_b_GetTimeRangeByDayIdx(int iIdx, CKTime& tFirst, CKTime& tLast);
// A real calendar day of 1990-2099 in a day index (29 February only in leap
// years).
bool fn_b_IsValidDayIdx(int iIdx);
bool fn_b_IsValidDate(int iYear, int iMonth, int iDay);
// Exactly eight digits YYYYMMDD with a real date of 1950-2099: t becomes that
// day at 00:00:00. Otherwise false and t is untouched.
bool fn_b_GetTimeFromDateStr(const std::string& s, CKTime& t);
// The calendar quarter that holds t, and the one before it.
void fn_v_GetThisQuarterTimeRange(CKTime t, CKTime& tFirst, CKTime& tLast);
void fn_v_GetLastQuarterTimeRange(CKTime t, CKTime& tFirst, CKTime& tLast);
