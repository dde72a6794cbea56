// Report 0, "General Statistics": the period in four sections (hits, page
// views, visits, bandwidth) of totals, their split into normal, spider and
// stolen-object traffic, per-day, per-visit and per-hit averages.
#include <algorithm>
#include <cstdint>
#include <string>

#include "app/EventLogManager.h"
#include "base/Format.h"
#include "config/ProfileData.h"
#include "report/ReportGenerator.h"
#include "report/ReportID.h"
#include "report/ReportPresence.h"
#include "report/grids/GridShares.h"
#include "report/pages/PageRows.h"
#include "report/pages/SummaryTable.h"
#include "stats/WebReportData.h"
#include "store/StatDataManager.h"

namespace {

constexpr const char* kUnit = "ReportGenerator";
// Unique visitors shown as a lower bound once the period's visitor table was
// dropped for growing past this many entries.
constexpr unsigned long kUniqueVisitorLimit = 30000000;

// Totals less their parts; a difference below 0 (parts counted under other
// rules than the total) shows as 0.
unsigned long Rest(int64_t i64Total, int64_t i64PartA, int64_t i64PartB) {
    return static_cast<unsigned long>(std::max<int64_t>(0, i64Total - i64PartA - i64PartB));
}
unsigned long Count(int64_t i64) { return static_cast<unsigned long>(std::max<int64_t>(0, i64)); }

// num / den with two decimals; num itself when den is 0.
std::string PerVisit(int64_t i64Num, int64_t i64Den) {
    const double d =
        i64Den > 0 ? static_cast<double>(i64Num) / static_cast<double>(i64Den) : static_cast<double>(i64Num);
    return fn_s_Format("%0.2f", d);
}
// Truncated num / den; num itself when den is not above 0.
int64_t DivOrSelf(int64_t i64Num, int64_t i64Den) { return i64Den > 0 ? i64Num / i64Den : i64Num; }

bool GenerateGeneralStatistics(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int /*iArg*/) {
    if (!gen.m_pReportData) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    const CWebReportData& data = *gen.m_pReportData;
    const CWebDailyStatData& t = data.m_TotalData;
    CSummaryTableWriter table(gen, rpt, file);
    if (!table.mfn_b_Begin()) return false;

    const int64_t D = fn_i64_GetPeriodDayCount(data.m_tmFirst.GetTime(), data.m_tmLast.GetTime());
    const int64_t i64Bandwidth = fn_i64_PeriodBandwidth(t);
    const CWebBaseStatSumData& spider = t.m_sumSpider;
    const CWebBaseStatSumData& stolen = t.m_sumFileReferrer;

    table.mfn_v_Section("Hits");
    table.mfn_v_Value("Total Hits", fn_s_FormatNumber(Count(t.m_i64Hits)));
    table.mfn_v_Value("Normal Hits", fn_s_FormatNumber(Rest(t.m_i64Hits, spider.m_i64Hits, stolen.m_i64Hits)));
    table.mfn_v_Value("Spider Hits", fn_s_FormatNumber(Count(spider.m_i64Hits)));
    table.mfn_v_Value("Stolen Object Hits", fn_s_FormatNumber(Count(stolen.m_i64Hits)));
    table.mfn_v_Value("Average Hits per Day", fn_s_FormatNumber(Count(t.m_i64Hits / D)));
    table.mfn_v_Value("Average Hits per Visit", PerVisit(t.m_i64Hits, t.m_i64Visits));
    table.mfn_v_Value("Cached Requests", fn_s_FormatNumber(Count(t.m_i64CachedRequests)));
    table.mfn_v_Value("Failed Requests", fn_s_FormatNumber(Count(t.m_i64HTTPErrors)));

    // The page files are the first file-type group (entry 1; entry 0 holds
    // the files without a type). Without configured groups there are none.
    const int64_t i64UniquePages = data.m_vecFileType.size() > 1 ? data.m_vecFileType[1].m_i64Visits : 0;
    table.mfn_v_Section("Page Views");
    table.mfn_v_Value("Total Page Views", fn_s_FormatNumber(Count(t.m_i64PageViews)));
    table.mfn_v_Value("Average Page Views per Day", fn_s_FormatNumber(Count(t.m_i64PageViews / D)));
    table.mfn_v_Value("Average Page Views per Visit", PerVisit(t.m_i64PageViews, t.m_i64Visits));
    table.mfn_v_Value("Unique Page Views", fn_s_FormatNumber(Count(i64UniquePages)));

    table.mfn_v_Section("Visits");
    table.mfn_v_Value("Total Visits", fn_s_FormatNumber(Count(t.m_i64Visits)));
    table.mfn_v_Value("Normal Visits",
                      fn_s_FormatNumber(Rest(t.m_i64Visits, spider.m_i64Visits, t.m_i64StolenObjectVisits)));
    table.mfn_v_Value("Spider Visits", fn_s_FormatNumber(Count(spider.m_i64Visits)));
    table.mfn_v_Value("Stolen Object Visits", fn_s_FormatNumber(Count(t.m_i64StolenObjectVisits)));
    table.mfn_v_Value("Average Visits per Day", fn_s_FormatNumber(Count(t.m_i64Visits / D)));
    const CStatDataManager* pStore = gen.m_pStatDataManager;
    if (pStore && pStore->m_pProfile && pStore->m_pProfile->m_bUniqueVisitorStat) {
        table.mfn_v_Value("Total Unique Visitors", pStore->m_bUniqueVisitorExact
                                                       ? fn_s_FormatNumber(Count(t.m_i64UniqueVisitors))
                                                       : "&gt;" + fn_s_FormatNumber(kUniqueVisitorLimit));
    }
    table.mfn_v_Value("Total Visitor Stay Length", fn_s_FormatHour(t.m_i64StayLength));
    table.mfn_v_Value("Average Visitor Stay Length",
                      fn_s_FormatHour(t.m_i64Visits > 0 ? t.m_i64StayLength / t.m_i64Visits : 0));

    table.mfn_v_Section("Bandwidth");
    table.mfn_v_Value("Total Bandwidth", fn_s_FormatSize(Count(i64Bandwidth)));
    table.mfn_v_Value("Normal Bandwidth",
                      fn_s_FormatSize(Rest(i64Bandwidth, stolen.m_i64Bandwidth, spider.m_i64Bandwidth)));
    table.mfn_v_Value("Spider Bandwidth", fn_s_FormatSize(Count(spider.m_i64Bandwidth)));
    table.mfn_v_Value("Stolen Object Bandwidth", fn_s_FormatSize(Count(stolen.m_i64Bandwidth)));
    table.mfn_v_Value("Average Bandwidth per Day", fn_s_FormatSize(Count(i64Bandwidth / D)));
    table.mfn_v_Value("Average Bandwidth per Hit", fn_s_FormatSize(Count(DivOrSelf(i64Bandwidth, t.m_i64Hits))));
    table.mfn_v_Value("Average Bandwidth per Visit", fn_s_FormatSize(Count(DivOrSelf(i64Bandwidth, t.m_i64Visits))));
    return table.mfn_b_End();
}

constexpr SReportDispatchRow kRows[] = {
    {emRIDGeneralStatistics, GenerateGeneralStatistics, 0, fn_b_HasAlways},
};

}  // namespace

CReportDispatchRows fn_x_GetGeneralStatisticsRows() { return kRows; }
