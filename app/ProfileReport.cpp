// The report step of the per-profile run: one report generator with its own
// table and chart writers over the analysed store, and the success line that
// names the report folder once every set was written.
#include "app/ProfileReport.h"

#include <ctime>

#include "analysis/LogFileAnalyzer.h"
#include "app/EventLogManager.h"
#include "app/ProgressCallbackData.h"
#include "base/Format.h"
#include "base/KException.h"
#include "config/ThreadPlan.h"
#include "report/FlashChartGenerator.h"
#include "report/GridGenerator.h"
#include "report/ReportGenerator.h"
#include "store/LogDataManager.h"

namespace {
void MakeWriters(CReportGenerator& gen) {
    gen.mfn_v_SetGridGenerator(new CGridGenerator);
    gen.mfn_v_SetChartGenerator(new CFlashChartGenerator);
}
}  // namespace

bool fn_b_WriteProfileReport(CLogFileAnalyzer& engine, CProjectData&, CProfileData&, CProgressCallbackData& progress) {
    const time_t tStart = time(nullptr);
    CReportGenerator generator;
    MakeWriters(generator);
    generator.mfn_v_SetWriterFactory(&MakeWriters);
    const CThreadPlan& plan = engine.m_StatDataManager.mfn_x_GetThreadPlan();
    generator.mfn_v_SetSetThreads(plan.mfn_n_ReportSetThreads());
    generator.mfn_v_SetPageThreads(plan.mfn_n_PageThreads());
    bool bOk = false;
    try {
        bOk = generator.mfn_b_GenerateReport(engine.m_StatDataManager, progress);
    } catch (const CKException&) {
        // The thrower has written its error line (a missing template, an
        // unsafe page name, a folder that cannot be made).
        return false;
    }
    // Each failed set has had its error line from the generator.
    if (!bOk) return false;
    // A cancelled run writes what it had time for; it is no failure, but the
    // report is not complete, so it is not announced as written.
    if (progress.mfn_b_IsCanceled()) return true;
    // The sets are written without the days of damaged or missing day files
    // (each named by its line): the run fails rather than announce them.
    if (engine.m_StatDataManager.mfn_b_FoundDamagedDayFile()) return false;
    LOGTIME("Succeeded in generating report. report location: %s, time taken: %s ",
            generator.mfn_s_GetReportRootPath().c_str(),
            fn_s_FormatHour(static_cast<long>(time(nullptr) - tStart)).c_str());
    return true;
}
