// Report 1, "Summary": when the period was busy. Every value comes from the
// activity summary fields of the period, filled by the run once per report
// set (CWebReportData::mfn_v_GenerateActivitySummaryData).
#include <algorithm>
#include <cstdint>
#include <string>

#include "app/EventLogManager.h"
#include "base/CharsetUtil.h"
#include "base/Format.h"
#include "base/KTime.h"
#include "report/ReportGenerator.h"
#include "report/ReportID.h"
#include "report/ReportPresence.h"
#include "report/pages/PageRows.h"
#include "report/pages/SummaryTable.h"
#include "stats/WebReportData.h"

namespace {

constexpr const char* kUnit = "ReportGenerator";
// Shown where the period gives no weekday, hour or date to name (a period
// of one moment has no quietest weekday or hour; no day from 1995 on).
constexpr const char* kNone = "N/A";

unsigned long Count(int64_t i64) { return static_cast<unsigned long>(std::max<int64_t>(0, i64)); }

std::string WeekdayText(int i) {
    const std::string s = fn_s_GetWeekName(i, false);
    return s.empty() ? kNone : s;
}

std::string HourText(int iHour) {
    if (iHour < 0 || iHour > 23) return kNone;
    return fn_s_Format("%02d:00 - %02d:59", iHour, iHour);
}

// A day index YYYYMMDD as a long date in the configured date order.
std::string DateText(int iDayIdx) {
    if (iDayIdx <= 0) return kNone;
    const auto d = static_cast<uint32_t>(iDayIdx);
    const CKTime t(static_cast<int>(d / 10000), static_cast<int>(d % 10000 / 100), static_cast<int>(d % 100), 0, 0, 0,
                   0);
    return CCharsetUtil::mfn_s_GetUTF8StrFromAnsiStr(fn_s_FormatDate(t, 2));
}

bool GenerateActivitySummary(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int /*iArg*/) {
    if (!gen.m_pReportData) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    const CWebReportData& s = *gen.m_pReportData;
    CSummaryTableWriter table(gen, rpt, file);
    if (!table.mfn_b_Begin()) return false;

    table.mfn_v_Section("Summary of Activity", false);
    table.mfn_v_Value("Average Number of Visits per Day on Weekdays",
                      fn_s_FormatNumber(Count(s.m_i64WeekdayAvgVisits)));
    table.mfn_v_Value("Average Number of Hits per Day on Weekdays", fn_s_FormatNumber(Count(s.m_i64WeekdayAvgHits)));
    table.mfn_v_Value("Average Number of Visits per Weekend", fn_s_FormatNumber(Count(s.m_i64WeekendAvgVisits)));
    table.mfn_v_Value("Average Number of Hits per Weekend", fn_s_FormatNumber(Count(s.m_i64WeekendAvgHits)));
    table.mfn_v_Value("Most Active Day of the Week", WeekdayText(s.m_iMostActiveDayOfWeek));
    table.mfn_v_Value("Least Active Day of the Week", WeekdayText(s.m_iLeastActiveDayOfWeek));
    table.mfn_v_Value("Most Active Date", DateText(s.m_iMostActiveDayIdx));
    table.mfn_v_Value("Number of Hits on Most Active Date", fn_s_FormatNumber(Count(s.m_i64MostActiveDayHits)));
    table.mfn_v_Value("Number of Visits on Most Active Date", fn_s_FormatNumber(Count(s.m_i64MostActiveDayVisits)));
    table.mfn_v_Value("BandWidth on Most Active Date", fn_s_FormatSize(Count(s.m_i64MostActiveDayBandwidth)));
    table.mfn_v_Value("Least Active Date", DateText(s.m_iLeastActiveDayIdx));
    table.mfn_v_Value("Number of Hits on Least Active Date", fn_s_FormatNumber(Count(s.m_i64LeastActiveDayHits)));
    table.mfn_v_Value("Number of Visits on Least Active Date", fn_s_FormatNumber(Count(s.m_i64LeastActiveDayVisits)));
    table.mfn_v_Value("BandWidth on Least Active Date", fn_s_FormatSize(Count(s.m_i64LeastActiveDayBandwidth)));
    table.mfn_v_Value("Most Active Hour of the Day", HourText(s.m_iMostActiveHour));
    table.mfn_v_Value("Least Active Hour of the Day", HourText(s.m_iLeastActiveHour));
    return table.mfn_b_End();
}

constexpr SReportDispatchRow kRows[] = {
    {emRIDSummary, GenerateActivitySummary, 0, fn_b_HasAlways},
};

}  // namespace

CReportDispatchRows fn_x_GetSummaryRows() { return kRows; }
