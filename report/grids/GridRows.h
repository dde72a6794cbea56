// The dispatch rows of the reports written by the generic builders: top
// grids, visit (referrer) grids, top-N charts and daily charts over the keyed
// tables and vectors of the period data. One list per file of this folder;
// report/ReportDispatch.cpp concatenates them (see report/ReportDispatch.h).
#pragma once

#include "report/ReportDispatch.h"

CReportDispatchRows fn_x_GetTopChartRows();  // map and vector top-N charts
CReportDispatchRows fn_x_GetDailyItemChartRows();  // map and vector daily charts
CReportDispatchRows fn_x_GetTopGridRows();  // map and vector top grids
CReportDispatchRows fn_x_GetReferrerGridRows();  // referrer map and vector grids (visits)
