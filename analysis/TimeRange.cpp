/*
 * Turns a numbered time range mode into a start and an end time, and keeps that mode in step with
 * its name, its range check and its saved form. A mode enters an object through mfn_v_SetMode or
 * mfn_b_Load, and both pass it through CheckedMode. A caller then asks mfn_e_GetReference which
 * moment the mode counts from, and hands that moment to mfn_v_GetLimitTime. Nothing here checks
 * that the moment passed in matches the reference, so the caller has to pair the two calls
 * correctly.
 */
#include "analysis/TimeRange.h"

#include "app/EventLogManager.h"
#include "base/Globals.h"
#include "config/ConfigFileManager.h"

namespace {

constexpr const char* kUnit = "TimeRange";

// Indexed directly by mode value, so the order must follow ETimeRangeMode from 0 to 41. Mode -1
// has no entry, because it cannot be an index. With a larger size but no added text, the new
// entries would be null pointers, which must not be turned into a std::string.
const char* const gs_apcszTimeRangeName[42] = {
    "All of log",
    "Last full hour",
    "Last 12 hours",
    "Today",
    "Yesterday",
    "Last 24 hours",
    "This week",
    "Last week",
    "Last 7 days",
    "This month",
    "Last month",
    "Last 30 days",
    "This quarter",
    "Last quarter",
    "Last 90 days",
    "Last 6 months",
    "This year",
    "Last year",
    "Last day of log",
    "Last 24 hours of log",
    "Last week of log",
    "Last 7 days of log",
    "Last month of log",
    "Last 30 days of log",
    "Last quarter of log",
    "Last 90 days of log",
    "Last 6 months of log",
    "Last year of log",
    "First day of log",
    "First 24 hours of log",
    "First week of log",
    "First 7 days of log",
    "First month of log",
    "First 30 days of log",
    "First quarter of log",
    "First 90 days of log",
    "First 6 months of log",
    "First year of log",
    "Last 15 minutes of log",
    "Last hour of log",
    "First 15 minutes of log",
    "First hour of log",
};

// An unknown mode is never silently kept: with it no record would fall
// inside the bounds while the read positions still advance.
int CheckedMode(int iMode, int iLine) {
    if (fn_b_IsValidTimeRangeMode(iMode)) return iMode;
    const std::string sMsg = fn_s_Format("unknown time range mode %d, the whole log is analysed", iMode);
    fn_v_LogWarning(kUnit, iLine, sMsg);
    return emTRMAllOfLog;
}

CKTime DayStart(const CKTime& t) { return CKTime(t.GetYear(), t.GetMonth(), t.GetDay(), 0, 0, 0, 0); }
CKTime DayEnd(const CKTime& t) { return CKTime(t.GetYear(), t.GetMonth(), t.GetDay(), 23, 59, 59, 0); }
CKTime MonthStart(int iYear, int iMonth) { return CKTime(iYear, iMonth, 1, 0, 0, 0, 0); }
// First second of the month after (iYear, iMonth).
CKTime NextMonthStart(int iYear, int iMonth) {
    // December is handled apart because month 13 does not exist: (2023, 12) gives 1 January 2024.
    return iMonth == 12 ? MonthStart(iYear + 1, 1) : MonthStart(iYear, iMonth + 1);
}

const CKTimeSpan kDay(86400L);
const CKTimeSpan kHour(3600L);

// Sunday 00:00:00 to Saturday 23:59:59 of t's week.
void WeekOf(const CKTime& t, CKTime& tStart, CKTime& tEnd) {
    const int iWeekday = t.GetDayOfWeek();
    // Weekdays count from 1 for Sunday to 7 for Saturday. For Wednesday 20 March 2024 the number
    // is 4, so the start goes back 3 days to the 17th and the end goes forward 3 days to the 23rd.
    tStart = DayStart(t) - CKTimeSpan(static_cast<long>(iWeekday - 1) * 86400L);
    tEnd = DayEnd(t) + CKTimeSpan(static_cast<long>(7 - iWeekday) * 86400L);
}

// First day, 00:00:00, of the month six months before t's month.
CKTime SixMonthsBeforeStart(const CKTime& t) {
    const int iMonth = t.GetMonth();
    const int iYear = t.GetYear();
    // Months 1 to 6 reach back into the previous year: March 2024 gives 1 September 2023, while
    // August 2024 gives 1 February 2024.
    return iMonth <= 6 ? MonthStart(iYear - 1, iMonth + 6) : MonthStart(iYear, iMonth - 6);
}

}  // namespace

// Relies on the enum having no gaps. A mode added after emTRMFirstHourOfLog is rejected until this
// upper bound moves, and the bound in the name lookup has to move with it.
bool fn_b_IsValidTimeRangeMode(int iMode) { return iMode >= emTRMSpecified && iMode <= emTRMFirstHourOfLog; }

std::string fn_s_GetProdefinedTimeRangeName(ETimeRangeMode eMode) {
    const int i = static_cast<int>(eMode);
    if (i == emTRMSpecified) return "Specified time range";
    // Must come before the table access, since eMode may be a cast from any integer.
    if (i < 0 || i > emTRMFirstHourOfLog) return "";
    return gs_apcszTimeRangeName[i];
}

bool fn_b_IsLeapYear(int iYear) {
    if (iYear % 4 != 0) return false;
    const int r = iYear % 400;
    // A year divisible by 4 fails only when it is a century not divisible by 400: 1900 leaves 300
    // and is no leap year, 2000 leaves 0 and is one.
    return r != 100 && r != 200 && r != 300;
}

void CTimeRange::mfn_v_Reset() {
    m_iMode = emTRMAllOfLog;
    m_tmMinTime = CKTime();
    m_tmMaxTime = CKTime();
}

void CTimeRange::mfn_v_SetMode(int iMode) { m_iMode = CheckedMode(iMode, __LINE__); }

bool CTimeRange::mfn_b_Load(CConfigNode* pNode) {
    // Read into a local first, so a null node or a missing mode leaves the object unchanged.
    int iMode = 0;
    if (!pNode || !pNode->mfn_b_GetValue("mode", iMode)) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    m_iMode = CheckedMode(iMode, __LINE__);
    if (!pNode->mfn_b_GetValue("mintime", m_tmMinTime)) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    if (!pNode->mfn_b_GetValue("maxtime", m_tmMaxTime)) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    return true;
}

bool CTimeRange::mfn_b_Save(CConfigNode* pNode) const {
    // Stops at the first failed write, and keys added before it stay in the node. The times are
    // written for every mode, because mfn_b_Load requires them even where the mode does not use
    // them.
    if (!pNode || !pNode->mfn_b_AddValue("mode", m_iMode) || !pNode->mfn_b_AddValue("mintime", m_tmMinTime) ||
        !pNode->mfn_b_AddValue("maxtime", m_tmMaxTime)) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    return true;
}

ETimeRangeReference CTimeRange::mfn_e_GetReference() const {
    // The 15-minute and one-hour log modes are numbered after both blocks (38 to 41), so each has
    // to be named beside its block's range test.
    if ((m_iMode >= emTRMFirstDayOfLog && m_iMode <= emTRMFirstYearOfLog) || m_iMode == emTRMFirst15MinutesOfLog ||
        m_iMode == emTRMFirstHourOfLog)
        return emTRRFirstRecord;
    if ((m_iMode >= emTRMLastDayOfLog && m_iMode <= emTRMLastYearOfLog) || m_iMode == emTRMLast15MinutesOfLog ||
        m_iMode == emTRMLastHourOfLog)
        return emTRRLastRecord;
    return emTRRCurrentTime;
}

void CTimeRange::mfn_v_GetLimitTime(const CKTime& tRef, CKTime& tStart, CKTime& tEnd) const {
    // T is a reference, not a copy. The caller must not pass the same object as tRef and tStart,
    // because several cases write tStart and then read T again for tEnd.
    const CKTime& T = tRef;
    switch (m_iMode) {
        case emTRMSpecified:
            tStart = m_tmMinTime;
            tEnd = m_tmMaxTime;
            break;
        // Modes sharing a case use the same arithmetic and differ only in the reference time the
        // caller supplies.
        case emTRMLastFullHour:
        case emTRMLastHourOfLog:
            tStart = T - kHour;
            tEnd = T;
            break;
        case emTRMLast12Hours:
            tStart = T - CKTimeSpan(12L * 3600L);
            tEnd = T;
            break;
        case emTRMToday:
        case emTRMLastDayOfLog:
        case emTRMFirstDayOfLog:
            tStart = DayStart(T);
            tEnd = DayEnd(T);
            break;
        case emTRMYesterday: {
            // Stepping back a day before cutting to day bounds lets the calendar settle month and
            // year changes: 1 January gives 31 December of the year before.
            const CKTime tYesterday = T - kDay;
            tStart = DayStart(tYesterday);
            tEnd = DayEnd(tYesterday);
            break;
        }
        case emTRMLast24Hours:
        case emTRMLast24HoursOfLog:
            tStart = T - CKTimeSpan(24L * 3600L);
            tEnd = T;
            break;
        case emTRMThisWeek:
        case emTRMLastWeekOfLog:
        case emTRMFirstWeekOfLog: WeekOf(T, tStart, tEnd); break;
        case emTRMLastWeek: WeekOf(T - CKTimeSpan(7L * 86400L), tStart, tEnd); break;
        case emTRMLast7Days:
        case emTRMLast7DaysOfLog:
            tStart = DayStart(T) - CKTimeSpan(7L * 86400L);
            tEnd = DayEnd(T);
            break;
        case emTRMThisMonth:
        case emTRMLastMonthOfLog:
            tStart = MonthStart(T.GetYear(), T.GetMonth());
            tEnd = DayEnd(T);
            break;
        case emTRMLastMonth: {
            const CKTime tThisMonth = MonthStart(T.GetYear(), T.GetMonth());
            // One second before this month's start is the last second of the previous month,
            // whatever its length. The start is then taken from tEnd, so January 2024 gives 1 to
            // 31 December 2023.
            tEnd = tThisMonth - CKTimeSpan(1L);
            tStart = MonthStart(tEnd.GetYear(), tEnd.GetMonth());
            break;
        }
        case emTRMLast30Days:
        case emTRMLast30DaysOfLog:
            tStart = DayStart(T) - CKTimeSpan(30L * 86400L);
            tEnd = DayEnd(T);
            break;
        case emTRMThisQuarter:
        case emTRMLastQuarterOfLog:
        case emTRMFirstQuarterOfLog: fn_v_GetThisQuarterTimeRange(T, tStart, tEnd); break;
        case emTRMLastQuarter: fn_v_GetLastQuarterTimeRange(T, tStart, tEnd); break;
        case emTRMLast90Days:
        case emTRMLast90DaysOfLog:
            tStart = DayStart(T) - CKTimeSpan(90L * 86400L);
            tEnd = DayEnd(T);
            break;
        case emTRMLast6Months:
        case emTRMLast6MonthsOfLog:
            tStart = SixMonthsBeforeStart(T);
            tEnd = DayEnd(T);
            break;
        case emTRMThisYear:
        case emTRMLastYearOfLog:
            tStart = MonthStart(T.GetYear(), 1);
            tEnd = DayEnd(T);
            break;
        case emTRMLastYear: {
            const int iYear = T.GetYear() - 1;
            tStart = MonthStart(iYear, 1);
            tEnd = CKTime(iYear, 12, 31, 23, 59, 59, 0);
            break;
        }
        case emTRMFirst24HoursOfLog:
            tStart = T;
            tEnd = T + CKTimeSpan(24L * 3600L);
            break;
        case emTRMFirst7DaysOfLog:
            tStart = DayStart(T);
            tEnd = tStart + CKTimeSpan(7L * 86400L);
            break;
        case emTRMFirstMonthOfLog:
            tStart = DayStart(T);
            // T is the first record here, so the range runs on to the month's last second instead
            // of stopping at the end of T's day.
            tEnd = NextMonthStart(T.GetYear(), T.GetMonth()) - CKTimeSpan(1L);
            break;
        case emTRMFirst30DaysOfLog:
            tStart = DayStart(T);
            tEnd = tStart + CKTimeSpan(30L * 86400L);
            break;
        case emTRMFirst90DaysOfLog:
            tStart = DayStart(T);
            tEnd = tStart + CKTimeSpan(90L * 86400L);
            break;
        case emTRMFirst6MonthsOfLog: {
            const int iYear = T.GetYear();
            const int iMonth = T.GetMonth();
            tStart = MonthStart(iYear, iMonth);
            // Mirrors SixMonthsBeforeStart going forward: September 2023 gives 1 March 2024, and
            // one second less ends the range on 29 February 2024 at 23:59:59.
            const CKTime tAfter = iMonth <= 6 ? MonthStart(iYear, iMonth + 6) : MonthStart(iYear + 1, iMonth - 6);
            tEnd = tAfter - CKTimeSpan(1L);
            break;
        }
        case emTRMFirstYearOfLog: {
            const int iYear = T.GetYear();
            tStart = MonthStart(iYear, 1);
            tEnd = CKTime(iYear, 12, 31, 23, 59, 59, 0);
            break;
        }
        case emTRMLast15MinutesOfLog:
            tStart = T - CKTimeSpan(15L * 60L);
            tEnd = T;
            break;
        case emTRMFirst15MinutesOfLog:
            tStart = T;
            tEnd = T + CKTimeSpan(15L * 60L);
            break;
        case emTRMFirstHourOfLog:
            tStart = T;
            tEnd = T + kHour;
            break;
        // The caller must give tStart and tEnd usable values beforehand, as nothing is written to
        // them here.
        default:  // mode 0 and unknown modes: no limit
            break;
    }
}
