// CTimeRange: the span of log time a profile counts. Mode 0 is the whole log,
// 1..41 are predefined spans relative to a reference time (the current time,
// or the log's first or last record, see mfn_e_GetReference), -1 is the
// specified span mintime..maxtime. mfn_v_GetLimitTime turns a mode and a
// reference time into two inclusive bounds.
//
// Every mode a range holds is one of those above: a mode read from a file or
// given by a caller outside -1..41 becomes 0 with a run-log warning, so an
// unknown mode analyses the whole log instead of skipping every record.
#pragma once

#include <string>

#include "base/KTime.h"

class CConfigNode;

enum ETimeRangeMode {
    emTRMSpecified = -1,
    emTRMAllOfLog = 0,
    emTRMLastFullHour = 1,
    emTRMLast12Hours = 2,
    emTRMToday = 3,
    emTRMYesterday = 4,
    emTRMLast24Hours = 5,
    emTRMThisWeek = 6,
    emTRMLastWeek = 7,
    emTRMLast7Days = 8,
    emTRMThisMonth = 9,
    emTRMLastMonth = 10,
    emTRMLast30Days = 11,
    emTRMThisQuarter = 12,
    emTRMLastQuarter = 13,
    emTRMLast90Days = 14,
    emTRMLast6Months = 15,
    emTRMThisYear = 16,
    emTRMLastYear = 17,
    emTRMLastDayOfLog = 18,
    emTRMLast24HoursOfLog = 19,
    emTRMLastWeekOfLog = 20,
    emTRMLast7DaysOfLog = 21,
    emTRMLastMonthOfLog = 22,
    emTRMLast30DaysOfLog = 23,
    emTRMLastQuarterOfLog = 24,
    emTRMLast90DaysOfLog = 25,
    emTRMLast6MonthsOfLog = 26,
    emTRMLastYearOfLog = 27,
    emTRMFirstDayOfLog = 28,
    emTRMFirst24HoursOfLog = 29,
    emTRMFirstWeekOfLog = 30,
    emTRMFirst7DaysOfLog = 31,
    emTRMFirstMonthOfLog = 32,
    emTRMFirst30DaysOfLog = 33,
    emTRMFirstQuarterOfLog = 34,
    emTRMFirst90DaysOfLog = 35,
    emTRMFirst6MonthsOfLog = 36,
    emTRMFirstYearOfLog = 37,
    emTRMLast15MinutesOfLog = 38,
    emTRMLastHourOfLog = 39,
    emTRMFirst15MinutesOfLog = 40,
    emTRMFirstHourOfLog = 41,
};

// Which time a mode's bounds are computed from.
enum ETimeRangeReference {
    emTRRCurrentTime = 0,  // modes 0..17, -1
    emTRRFirstRecord = 1,  // modes 28..37, 40, 41
    emTRRLastRecord = 2,  // modes 18..27, 38, 39
};

// True for -1..41.
bool fn_b_IsValidTimeRangeMode(int iMode);
// The English name of a mode ("All of log" ... "Specified time range"); ""
// for a value outside -1..41.
std::string fn_s_GetProdefinedTimeRangeName(ETimeRangeMode eMode);
// Gregorian leap year.
bool fn_b_IsLeapYear(int iYear);

class CTimeRange {
public:
    CTimeRange() = default;
    CTimeRange(const CTimeRange&) = default;
    CTimeRange& operator=(const CTimeRange&) = default;

    // Mode 0, both times 0.
    void mfn_v_Reset();

    int mfn_i_GetMode() const { return m_iMode; }
    // A mode outside -1..41 is stored as 0 after a run-log warning.
    void mfn_v_SetMode(int iMode);
    const CKTime& mfn_tm_GetMinTime() const { return m_tmMinTime; }
    const CKTime& mfn_tm_GetMaxTime() const { return m_tmMaxTime; }
    void mfn_v_SetMinTime(const CKTime& t) { m_tmMinTime = t; }
    void mfn_v_SetMaxTime(const CKTime& t) { m_tmMaxTime = t; }

    // Keys "mode", "mintime", "maxtime" (times as seconds), all required: at
    // the first missing key a debug error line and false (the keys read
    // before it are kept). An unknown mode loads as 0 with a warning.
    bool mfn_b_Load(CConfigNode* pNode);
    // Writes the three keys in that order; false after a debug error line
    // when a write fails.
    bool mfn_b_Save(CConfigNode* pNode) const;

    // The time the bounds of the current mode are relative to.
    ETimeRangeReference mfn_e_GetReference() const;
    // Inclusive bounds of the range for the reference time tRef. Mode 0 (and
    // any mode outside -1..41) leaves tStart and tEnd as they were.
    void mfn_v_GetLimitTime(const CKTime& tRef, CKTime& tStart, CKTime& tEnd) const;

    bool operator==(const CTimeRange& o) const {
        return m_iMode == o.m_iMode && m_tmMinTime == o.m_tmMinTime && m_tmMaxTime == o.m_tmMaxTime;
    }
    bool operator!=(const CTimeRange& o) const { return !(*this == o); }

private:
    int m_iMode = 0;
    CKTime m_tmMinTime;
    CKTime m_tmMaxTime;
};
