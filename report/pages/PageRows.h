// The dispatch rows of the hand-written report pages, one list per family
// (one .cpp file per family in this folder). A family adds its builders by
// filling its own list; report/ReportDispatch.cpp concatenates the lists.
// Builders follow report/ReportDispatch.h (PFN_ReportBuilder) and the rules
// of reports.md; presence rules come from report/ReportPresence.h.
#pragma once

#include "report/ReportDispatch.h"

CReportDispatchRows fn_x_GetGeneralStatisticsRows();  // 0
CReportDispatchRows fn_x_GetSummaryRows();  // 1
CReportDispatchRows fn_x_GetDailyChartRows();  // 4, 5, 7-10, 178, 188, 198, 207
CReportDispatchRows fn_x_GetActivityRows();  // 12, 22, 32, 42
CReportDispatchRows fn_x_GetMonthChartRows();  // 13-18, 208-210
CReportDispatchRows fn_x_GetWeekHourChartRows();  // 23, 24, 27, 28, 33, 34, 37, 38
CReportDispatchRows fn_x_GetVisitorRows();  // 43, 45, 46, 49, 50, 199
CReportDispatchRows fn_x_GetUserAndAttackRows();  // 44, 156
CReportDispatchRows fn_x_GetVisitDistributionRows();  // 47, 48, 51, 52, 212, 213
CReportDispatchRows fn_x_GetRegionRows();  // 56-61
CReportDispatchRows fn_x_GetFileRows();  // 62-79, 83-90, 172-177, 189-191, 200, 201, 206, 214-216
CReportDispatchRows fn_x_GetVisitPathRows();  // 97
CReportDispatchRows fn_x_GetSearchEngineRows();  // 107, 202
CReportDispatchRows fn_x_GetFailingFileRows();  // 127, 130, 131, 132
CReportDispatchRows fn_x_GetTrackedFileRows();  // tracked-file page reports (138-142, 159-163)
CReportDispatchRows fn_x_GetAdvertisementRows();  // 143-147
CReportDispatchRows fn_x_GetStolenObjectRows();  // 148, 149
CReportDispatchRows fn_x_GetAddressClassRows();  // 150-155
