// A report run over a store whose day files the test writes: the default
// report tree with every report on, the shipped template, and a dispatch
// table of one small builder per report id of the tree (each writes a
// table frame with the report's id), so the framework's pages, menus and
// set records can be checked without the real builders.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/ProgressCallbackData.h"
#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "report/ReportDispatch.h"
#include "report/ReportGenerator.h"
#include "stats/ExDayStatData.h"
#include "store/StatDataManager.h"
#include "tests/testutil/TestUtil.h"

namespace kvsatest {

// Writes "<p class=\"rpt\">id</p>" between the table fragments. May run on
// several threads at once (pages written side by side).
bool fn_b_TestBuilder(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int iArg);

class ReportRun {
public:
    ReportRun();
    ~ReportRun();

    // Writes the day file of y-m-d with nHits hits (one OS entry), marks it
    // touched when bTouched; fill adds to the day before it is saved.
    void AddDay(int y, int m, int d, int nHits, bool bTouched = true,
                const std::function<void(CExDayStatData&)>& fill = {});
    // A new store bound to the same folders (main.dat read again), as the
    // next run of the program would see it; no day is touched.
    void Reopen();
    // One report run with the test rows; its result.
    bool Run();
    bool Run(CProgressCallbackData& progress);

    std::string Out(const std::string& sRel = "") const { return m_dir.file("out") + "/" + sRel; }
    // The ids each set's first builder call saw, in call order.
    static std::vector<int>& BuiltSets();

    TempDir m_dir;
    CProjectData m_project;
    CProfileData m_profile;
    CStatDataManager* m_pStore = nullptr;
    CUnixProgressCallbackData m_progress;
    std::vector<SReportDispatchRow> m_vecRows;  // one per report id of the tree
    CReportGenerator* m_pGen = nullptr;  // the last run's generator
    // Worker threads for the pages of a set (the generator's page threads,
    // with grid and chart writers made for each); 0 writes them one by one.
    int m_nPageThreads = 0;

    // Replaces the builder (and rule) of one id.
    void SetRow(int iID, PFN_ReportBuilder pfn, PFN_ReportHasData pfnHas);
};

}  // namespace kvsatest
