// Stands in for the report run's own definitions while they are not in the
// library: the generator as a holder of the period, the store and the
// writers that builders read. Its frame calls write nothing; tests give the
// grid writer their own frame writer. Built only without the real ones (see
// tests/report/CMakeLists.txt).
#include "base/KTime.h"
#include "report/ChartGenerator.h"
#include "report/GridGenerator.h"
#include "report/ReportGenerator.h"

CReportGenerator::CReportGenerator() = default;

CReportGenerator::~CReportGenerator() {
    delete m_pGridGenerator;
    delete m_pChartGenerator;
}

void CReportGenerator::mfn_v_SetGridGenerator(CGridGenerator* p) {
    if (p == m_pGridGenerator) return;
    delete m_pGridGenerator;
    m_pGridGenerator = p;
    if (p) p->mfn_v_SetReportGenerator(this);
}

bool CReportGenerator::mfn_b_BeginGrid(CReportOption&, CKFile&) { return true; }
bool CReportGenerator::mfn_b_EndGrid(CReportOption&, CKFile&) { return true; }
bool CReportGenerator::mfn_b_NewChart(CReportOption&, CKFile&) { return true; }
bool CReportGenerator::mfn_b_EndChart(CReportOption&, CKFile&) { return true; }
void CReportGenerator::mfn_v_AddRptFile(const std::string&) {}
void CReportGenerator::mfn_v_OnFileWriteFailed(const std::string&) {}
std::string CReportGenerator::mfn_s_GetProfileName() const { return {}; }
std::string CReportGenerator::mfn_s_GetProjectName() const { return {}; }
int CReportGenerator::mfn_i_GetPageBreakMode() const { return 0; }
std::string CReportGenerator::mfn_s_GetReportTitle() const { return {}; }
std::string CReportGenerator::mfn_s_GetDefaultCategoryFileName() const { return {}; }
CKTime CReportGenerator::mfn_t_GetFirstRecordTime() const { return {}; }
CKTime CReportGenerator::mfn_t_GetLastRecordTime() const { return {}; }
std::string CReportGenerator::mfn_s_GenerateNoScriptMenu(bool) { return {}; }
