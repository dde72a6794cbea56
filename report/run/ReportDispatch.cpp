// The dispatch table, the data-presence pass and the dispatcher.
#include "report/ReportDispatch.h"

#include <exception>
#include <unordered_map>
#include <vector>

#include "app/EventLogManager.h"
#include "app/ProgressCallbackData.h"
#include "base/CharsetUtil.h"
#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "report/ReportGenerator.h"
#include "report/ReportOption.h"
#include "report/ReportPresence.h"
#include "report/grids/GridRows.h"
#include "report/pages/PageRows.h"
#include "store/StatDataManager.h"

namespace {
// Joins the row lists of the page files into one table indexed by report identifier, and walks the
// report tree with it. The presence pass asks each row's check whether the data holds anything and
// stores the answer on the report; the dispatcher runs the builders of the reports to export. Both
// recurse through groups, act on reports without children and find rows through mfn_p_FindRow. An
// exception from a builder is caught here and marks the current set as failed.
constexpr const char* kUnit = "ReportGenerator";

// Identifiers the framework knows without a builder: the address-type
// reports have a rule and no page of their own; the rest are catalogue
// entries no tree holds as reports.
constexpr SReportDispatchRow gs_aFrameworkRows[] = {
    {emRIDTopIPTypePie, nullptr, 0, fn_b_HasAddressTypes},
    {emRIDTopIPTypeGrid, nullptr, 0, fn_b_HasAddressTypes},
};

// byID holds positions in rows, not pointers, so it stays right when the vector grows or the table
// is moved.
struct CDispatchTable {
    std::vector<SReportDispatchRow> rows;
    std::unordered_map<int, size_t> byID;
};

// Built on the first call and kept for the whole program, so the address of its rows is stable;
// fn_p_FindDispatchRow recognises the table by it.
const CDispatchTable& Table() {
    static const CDispatchTable table = [] {
        CDispatchTable t;
        const CReportDispatchRows aLists[] = {
            gs_aFrameworkRows,
            fn_x_GetGeneralStatisticsRows(),
            fn_x_GetSummaryRows(),
            fn_x_GetDailyChartRows(),
            fn_x_GetActivityRows(),
            fn_x_GetMonthChartRows(),
            fn_x_GetWeekHourChartRows(),
            fn_x_GetVisitorRows(),
            fn_x_GetUserAndAttackRows(),
            fn_x_GetVisitDistributionRows(),
            fn_x_GetRegionRows(),
            fn_x_GetFileRows(),
            fn_x_GetVisitPathRows(),
            fn_x_GetSearchEngineRows(),
            fn_x_GetFailingFileRows(),
            fn_x_GetTrackedFileRows(),
            fn_x_GetAdvertisementRows(),
            fn_x_GetStolenObjectRows(),
            fn_x_GetAddressClassRows(),
            fn_x_GetTopChartRows(),
            fn_x_GetDailyItemChartRows(),
            fn_x_GetTopGridRows(),
            fn_x_GetReferrerGridRows(),
        };
        for (const CReportDispatchRows& list : aLists)
            for (const SReportDispatchRow& row : list) t.rows.push_back(row);
        // emplace leaves an existing entry alone, so for a duplicate identifier the first row
        // wins, as in the linear search, and the later one is only logged.
        for (size_t i = 0; i < t.rows.size(); ++i)
            if (!t.byID.emplace(t.rows[i].iReportID, i).second)
                KVSA_DEBUG_ERROR(fn_s_Format("report id %d listed twice", t.rows[i].iReportID));
        return t;
    }();
    return table;
}

bool IsSpiderSeriesReport(int iID) {
    return iID == emRIDTopSpidersBar || iID == emRIDDailySpiderActivity || iID == emRIDTopSpidersGrid;
}
}  // namespace

CReportDispatchRows fn_x_GetReportDispatchTable() { return Table().rows; }

// The full table is looked up by hash, another list row by row. Since only the start address is
// compared, a span that begins at the table's first row must cover the whole table. Returns null
// for an unknown identifier.
const SReportDispatchRow* fn_p_FindDispatchRow(CReportDispatchRows rows, int iReportID) {
    if (rows.data() == Table().rows.data()) {
        auto it = Table().byID.find(iReportID);
        return it == Table().byID.end() ? nullptr : &rows[it->second];
    }
    for (const SReportDispatchRow& row : rows)
        if (row.iReportID == iReportID) return &row;
    return nullptr;
}

int fn_i_GetChartTypeByReportType(int eReportType) {
    // Relies on the chart types following the report types in the same order, one value lower.
    // Other report types give -1, which callers must handle.
    if (eReportType >= emRTPie && eReportType <= emRTHorzBar) return eReportType - 1;
    KVSA_DEBUG_ERROR_HERE();
    return -1;
}

void CReportGenerator::mfn_v_RefreshNeedExportReportFlags(CReportOption& node, CWebReportData& data) {
    // A group's own flag is not set here. Children whose export flag is off are skipped and keep
    // the flag they had.
    if (node.mfn_i_GetChildReportsCount() > 0) {
        for (int i = 0; i < node.mfn_i_GetChildReportsCount(); ++i) {
            CReportOption* p = node.mfn_p_GetChildReportOption(i);
            if (p && p->mfn_b_GetExportFlag()) mfn_v_RefreshNeedExportReportFlags(*p, data);
        }
        return;
    }
    const int iID = node.mfn_e_GetReportID();
    const SReportDispatchRow* pRow = mfn_p_FindRow(iID);
    if (!pRow) {
        // No builder for this report (yet): nothing to export.
        node.mfn_v_SetNeedExportFlag(false);
        return;
    }
    // A row without a check has no say, so the report's flag stays as it was.
    if (!pRow->pfnHasData) return;
    const bool bHas = pRow->pfnHasData(*this, data);
    node.mfn_v_SetNeedExportFlag(bHas);
    // These reports overwrite the shared flag, so a later one without data clears it again. The
    // two reports below can only raise it.
    if (IsSpiderSeriesReport(iID)) m_bHaveSpiderData = bHas;
    if ((iID == emRIDTopSpiderIP || iID == emRIDTopPagesWhichAreNeverAccessedBySpider) && bHas)
        m_bHaveSpiderData = true;
    // With no site URL in the project the flag is left untouched, whatever the check found.
    if ((iID == emRIDTopStolenObjectBar || iID == emRIDTopStolenObjectGrid) &&
        !mfn_x_GetProject().mfn_s_GetSiteURL().empty())
        m_bHaveStolenObjectData = bHas;
}

bool CReportGenerator::mfn_b_RunBuilder(const SReportDispatchRow& row, CReportOption& rpt, CKFile& file, int iArg) {
    // A row with a presence rule but no page counts as success.
    if (!row.pfnBuilder) return true;
    try {
        return row.pfnBuilder(*this, rpt, file, iArg);
    } catch (const std::exception& e) {
        KVSA_DEBUG_ERROR_MSG("Exception is catched in genrating report function");
        std::string sSet = m_sCurReportSetMsg.empty() ? "Whole range - " : m_sCurReportSetMsg;
        // Cuts the three-character separator off the end: "Whole range - " becomes "Whole range".
        // A set message must therefore end in such a separator.
        sSet.resize(sSet.size() - 3);
        mfn_v_FailSet(fn_s_Format("report %d (%s) of set %s skipped: %s", row.iReportID, rpt.mfn_s_GetEngName().c_str(),
                                  sSet.c_str(), e.what()));
        return false;
    }
}

bool CReportGenerator::mfn_b_DispatchReport(CReportOption& node, CProgressCallbackData& progress, CKFile& file) {
    // Cancelling also returns true, so a parent does not take it for a failure; the remaining
    // reports then return here at once.
    if (!node.mfn_b_IsExport() || progress.mfn_b_IsCanceled()) return true;
    if (node.mfn_i_GetChildReportsCount() > 0) {
        for (int i = 0; i < node.mfn_i_GetChildReportsCount(); ++i) {
            CReportOption* p = node.mfn_p_GetChildReportOption(i);
            if (p && !mfn_b_DispatchReport(*p, progress, file)) {
                KVSA_DEBUG_ERROR_HERE();
                return false;
            }
        }
        return true;
    }
    progress.mfn_v_SetPos(m_nCurReportIdx);
    progress.mfn_v_SetStatusText("Generating Report - " + m_sCurReportSetMsg +
                                 CCharsetUtil::mfn_s_GetAnsiStrFromUTF8Str(node.mfn_s_GetName()));
    const SReportDispatchRow* pRow = mfn_p_FindRow(node.mfn_e_GetReportID());
    // The builder's result is dropped on purpose of the loop above: one failed report must not
    // stop its siblings.
    if (pRow)
        mfn_b_RunBuilder(*pRow, node, file, pRow->iArg);
    else
        KVSA_DEBUG_ERROR(fn_s_Format("report id %d has no builder", static_cast<int>(node.mfn_e_GetReportID())));
    // Counts reports that failed or had no row too, so the progress position keeps moving.
    ++m_nCurReportIdx;
    return true;
}

// Builds a group's reports for one tracked file. iFile must be a valid index into
// m_vecTrackedFile; it goes to the builders in place of the row's own iArg.
void CReportGenerator::mfn_v_DispatchTrackedFile(CReportOption& group, CKFile& page, int iFile) {
    const std::string sName = m_pReportData->m_vecTrackedFile[static_cast<size_t>(iFile)].m_strFileName;
    for (int i = 0; i < group.mfn_i_GetChildReportsCount(); ++i) {
        CReportOption* p = group.mfn_p_GetChildReportOption(i);
        if (!p || !p->mfn_b_IsExport()) continue;
        // Must come before the builder runs, since the node is what carries the file name to it.
        p->mfn_v_SetTrackedFileName(sName.c_str());
        const SReportDispatchRow* pRow = mfn_p_FindRow(p->mfn_e_GetReportID());
        // Unlike in mfn_b_DispatchReport, the first failure ends the group, while a report without
        // a row is passed over.
        if (pRow && !mfn_b_RunBuilder(*pRow, *p, page, iFile)) {
            KVSA_DEBUG_ERROR_HERE();
            break;
        }
    }
}
