// Which measure the reports over the status-code tables rank by.
//
// Status and Windows-error records count requests only: their visits,
// bandwidth and page views stay 0. Ranked by any other measure such a table
// would have no entry at all, so every report over these tables (top and
// daily charts, top grids) ranks by hits, whatever sort field its node
// stored (report 219 has no default field of its own).
#pragma once

#include "report/ReportID.h"
#include "report/SortFieldTable.h"

// True for the reports over the status-code and Windows-error tables:
// 123-126 and 217-219.
inline bool fn_b_IsStatusCodeReport(int iReportID) {
    return (iReportID >= emRIDTopErrorsPie && iReportID <= emRIDWindowsErrorsGrid126) ||
           (iReportID >= emRIDTopStatusCodes217 && iReportID <= emRIDTopStatusCodes219);
}

// The sort field a report ranks by: hits for the status-code reports, the
// stored field for every other report.
inline ERptSortFieldType fn_e_GetRankingSortField(int iReportID, ERptSortFieldType eStored) {
    return fn_b_IsStatusCodeReport(iReportID) ? CStatusCodeSortFields::mfn_e_RankingField(eStored) : eStored;
}
