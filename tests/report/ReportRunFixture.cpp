/*
 * Sets up and drives a complete report run for the tests. The constructor fills project and
 * profile, makes one dispatch row per leaf of the default tree and opens the store; AddDay then
 * writes day files and registers them in that store, and Run passes rows and store to a new
 * generator. The builder behind the rows leaves a marker in the page and notes the current set in
 * a list shared by all fixtures.
 */
#include "tests/report/ReportRunFixture.h"

#include <mutex>

#include "base/KFile.h"
#include "report/DefaultReportTree.h"
#include "report/FlashChartGenerator.h"
#include "report/GridGenerator.h"
#include "report/ReportOption.h"
#include "report/ReportPresence.h"
#include "report/ReportTemplate.h"
#include "stats/DayFile.h"

namespace kvsatest {

namespace {
void CollectIDs(const CReportOption& node, std::vector<int>& ids) {
    if (node.mfn_i_GetChildReportsCount() == 0) ids.push_back(node.mfn_e_GetReportID());
    for (int i = 0; i < node.mfn_i_GetChildReportsCount(); ++i) CollectIDs(*node.mfn_p_GetChildReportOption(i), ids);
}
}  // namespace

// One list for the whole process, since builders are plain functions without access to the
// fixture. The constructor and each Run clear it.
std::vector<int>& ReportRun::BuiltSets() {
    static std::vector<int> v;
    return v;
}

bool fn_b_TestBuilder(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int) {
    {
        // Check and append must happen under one lock, or two pages of a set could both add its
        // id. The block ends before the file is written, so pages do not wait for each other
        // there.
        static std::mutex s_Mutex;
        std::lock_guard<std::mutex> lock(s_Mutex);
        auto& v = ReportRun::BuiltSets();
        // Only a change of set is noted: a hundred reports of 20240304 give one entry.
        if (v.empty() || v.back() != gen.m_nCurDayIdx) v.push_back(gen.m_nCurDayIdx);
    }
    const std::string s = "<p class=\"rpt\">" + std::to_string(rpt.mfn_e_GetReportID()) + "</p>\n";
    // The order of the chain is the order in the file; a short write ends it and reports failure.
    return gen.mfn_b_BeginGrid(rpt, file) && file.Write(s.data(), static_cast<unsigned>(s.size())) == s.size() &&
           gen.mfn_b_EndGrid(rpt, file);
}

ReportRun::ReportRun() {
    CReportTemplateManager::mfn_x_GetInstance().mfn_b_LoadReportTemplate(std::string(KVSA_RUNTIME_DIR) + "/Template");
    m_project.m_ProjectInfo.m_strName = "site";
    m_profile.m_strName = "General Profile";
    m_profile.m_strDataFolder = m_dir.file("db") + "/";
    m_profile.m_DestinationOption.m_strExportFolder = m_dir.file("out");
    fn_v_BuildDefaultReportTree(m_profile.m_ReportOption);
    m_profile.m_ReportOption.mfn_v_ExportAll();
    std::vector<int> ids;
    CollectIDs(m_profile.m_ReportOption, ids);
    for (int id : ids) m_vecRows.push_back({id, fn_b_TestBuilder, 0, fn_b_HasAlways});
    // Init comes after the folders have been set, because it reads main.dat from there.
    m_pStore = new CStatDataManager;
    m_pStore->mfn_v_Init(m_project, m_profile);
    BuiltSets().clear();
}

ReportRun::~ReportRun() {
    delete m_pGen;
    delete m_pStore;
}

void ReportRun::SetRow(int iID, PFN_ReportBuilder pfn, PFN_ReportHasData pfnHas) {
    for (auto& r : m_vecRows)
        if (r.iReportID == iID) {
            r.pfnBuilder = pfn;
            r.pfnHasData = pfnHas;
            return;
        }
    m_vecRows.push_back({iID, pfn, 0, pfnHas});
}

void ReportRun::AddDay(int y, int m, int d, int nHits, bool bTouched,
                       const std::function<void(CExDayStatData&)>& fill) {
    const CKTime t(y, m, d, 12, 0, 0);
    CExDayStatData day;
    day.mfn_v_Init(m_project, m_profile);
    day.m_bHasData = true;
    day.m_tmFirst = t;
    day.m_tmLast = t + 60;
    day.m_TotalData.m_i64Hits = nHits;
    auto& os = day.m_mapOS["Linux"];
    os.m_i64Hits = nHits;
    os.m_dwFlags |= kStatFlagSave;
    // Runs last before saving, so a test can also alter the entries made above.
    if (fill) fill(day);
    const std::string sPath = m_pStore->mfn_s_GetFileName(t);
    fn_v_SaveDayFile(sPath, day);
    m_pStore->m_mapDayFile[sPath] = t.GetDayIdx();
    if (bTouched) m_pStore->m_mapTouchedDay[t.GetDayIdx()] = 1;
    // A time of 0 means no record yet. Together with the next check this lets days be added in any
    // order.
    if (m_pStore->m_tmFirstRecord.GetTime() == 0 || t < m_pStore->m_tmFirstRecord) m_pStore->m_tmFirstRecord = t;
    if (t > m_pStore->m_tmLastRecord) m_pStore->m_tmLastRecord = t + 60;
}

// m_pGen still belongs to the run over the old store; call Run before using it again.
void ReportRun::Reopen() {
    delete m_pStore;
    m_pStore = new CStatDataManager;
    m_pStore->mfn_v_Init(m_project, m_profile);
}

bool ReportRun::Run() { return Run(m_progress); }

bool ReportRun::Run(CProgressCallbackData& progress) {
    delete m_pGen;
    m_pGen = new CReportGenerator;
    m_pGen->mfn_v_SetDispatchRows(m_vecRows);
    // Each page thread needs grid and chart writers of its own, which the factory makes.
    if (m_nPageThreads > 0) {
        m_pGen->mfn_v_SetWriterFactory([](CReportGenerator& gen) {
            gen.mfn_v_SetGridGenerator(new CGridGenerator);
            gen.mfn_v_SetChartGenerator(new CFlashChartGenerator);
        });
        m_pGen->mfn_v_SetPageThreads(m_nPageThreads);
    }
    BuiltSets().clear();
    return m_pGen->mfn_b_GenerateReport(*m_pStore, progress);
}

}  // namespace kvsatest
