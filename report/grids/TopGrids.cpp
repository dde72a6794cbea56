// The top grids and their dispatch rows.
#include <string>

#include "app/EventLogManager.h"
#include "base/Format.h"
#include "config/ProjectData.h"
#include "report/ReportGenerator.h"
#include "report/ReportPresence.h"
#include "report/grids/DeptTopGrid.h"
#include "report/grids/ErrorTopGrids.h"
#include "report/grids/FileTypeTopGrid.h"
#include "report/grids/GridRows.h"
#include "report/grids/KeyedTopGrids.h"
#include "report/grids/TrackedFileTopGrid.h"
#include "store/StatDataManager.h"

namespace {

constexpr const char* kUnit = "ReportGenerator";

// An empty string stands for a run without a statistics manager or project. That is no error for
// the keyed grids: the table is still built, just without a site address for its columns.
std::string SiteURL(const CReportGenerator& gen) {
    if (!gen.m_pStatDataManager || !gen.m_pStatDataManager->m_pProject) return {};
    return gen.m_pStatDataManager->m_pProject->mfn_s_GetSiteURL();
}

// The keyed rows at the top share one builder, which tells them apart by the report ID of the
// node. A new row of that kind therefore also needs an entry that fn_p_FindKeyedTopGrid can find,
// or its builder only logs and returns false. The error, file type, department and tracked file
// grids have builders of their own.
constexpr SReportDispatchRow kRows[] = {
    {emRIDTopDirectoryAccessGrid, fn_b_GenerateKeyedTopGridReport, 0, fn_b_HasDirectories},
    {emRIDTopFileExtensionAccessGrid, fn_b_GenerateKeyedTopGridReport, 0, fn_b_HasFileExtensions},
    {emRIDTopSearchKeywordsGrid, fn_b_GenerateKeyedTopGridReport, 0, fn_b_HasSearchKeywords},
    {emRIDTopBrowsersGrid, fn_b_GenerateKeyedTopGridReport, 0, fn_b_HasBrowsers},
    {emRIDTopPlatformsGrid, fn_b_GenerateKeyedTopGridReport, 0, fn_b_HasPlatforms},
    {emRIDTopSpidersGrid, fn_b_GenerateKeyedTopGridReport, 0, fn_b_HasSpiders},
    {emRIDTopDomainNamesGrid, fn_b_GenerateKeyedTopGridReport, 0, fn_b_HasDomainNames},
    {emRIDTopLevelDomainGrid, fn_b_GenerateKeyedTopGridReport, 0, fn_b_HasTopLevelDomains},
    {emRIDTopISPGrid, fn_b_GenerateKeyedTopGridReport, 0, fn_b_HasISPs},
    {emRIDTopServersGrid, fn_b_GenerateKeyedTopGridReport, 0, fn_b_HasServers},
    {emRIDTopSitesGrid, fn_b_GenerateKeyedTopGridReport, 0, fn_b_HasSites},
    {emRIDTopIPPortGrid, fn_b_GenerateKeyedTopGridReport, 0, fn_b_HasIPPorts},
    {emRIDTopComputersGrid, fn_b_GenerateKeyedTopGridReport, 0, fn_b_HasComputers},
    {emRIDTopHostGrid, fn_b_GenerateKeyedTopGridReport, 0, fn_b_HasHosts},
    {emRIDTopErrorsGrid, fn_b_GenerateErrorTopGridReport, 0, fn_b_HasErrorStatus},
    {emRIDTopStatusCodes219, fn_b_GenerateErrorTopGridReport, 0, fn_b_HasStatusCodes},
    {emRIDWindowsErrorsGrid126, fn_b_GenerateErrorTopGridReport, 0, fn_b_HasWindowsErrors},
    {emRIDTopFileTypeAccessGrid, fn_b_GenerateFileTypeTopGridReport, 0, fn_b_HasFileKinds},
    {emRIDTopDeptGrid, fn_b_GenerateDeptTopGridReport, 0, fn_b_HasDepartments},
    {emRIDTopTrackedFilesAccessGrid, fn_b_GenerateTrackedFileTopGridReport, 0, fn_b_HasTrackedFiles},
};

}  // namespace

// Builds whichever keyed grid the node asks for: the report ID selects a description, the
// description selects the table and the columns, and the common map grid template writes the rows.
// Each failure is logged and returns false before anything is passed to that template.
bool fn_b_GenerateKeyedTopGridReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int /*iArg*/) {
    // The lookup uses the ID in the node, not the dispatch row, so the two must agree for the
    // right table to be shown.
    const SKeyedTopGrid* pSpec = fn_p_FindKeyedTopGrid(rpt.mfn_e_GetReportID());
    if (!pSpec) {
        KVSA_DEBUG_ERROR_MSG(fn_s_Format("no keyed top grid for report %d", static_cast<int>(rpt.mfn_e_GetReportID())));
        return false;
    }
    // Both pointers are dereferenced below, so here a missing one ends the report, unlike a
    // missing project, which only empties the site address.
    if (!gen.m_pReportData || !gen.m_pGridGenerator) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    CWebReportData& data = *gen.m_pReportData;
    // The columns object is a local that is handed on by reference and lives until the grid call
    // has returned.
    const CKeyedTopGridColumns cols(*pSpec, data, SiteURL(gen));
    // The arrow binds tighter than the member-pointer operator, so this reads pTable from the
    // description and then applies it to the period. Since pTable has a single type, every table
    // described this way must be the same kind of map with the same record type.
    return fn_b_GenerateMapItemTopGridReport(rpt, file, data.*pSpec->pTable, *gen.m_pGridGenerator, cols);
}

CReportDispatchRows fn_x_GetTopGridRows() { return kRows; }
