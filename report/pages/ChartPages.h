// The builders of the time-axis charts of the report period (each a
// PFN_ReportBuilder; iArg is the measure, EReportDataType in
// report/pages/MeasureCharts.h):
// - fn_b_GenerateDailyChartReport: one point per calendar day of the
//   period (report/grids/ChartDays.h), a day without totals left at 0.
// - fn_b_GenerateMonthlyChartReport: one point per calendar month from the
//   first to the last record (at most 10000), labelled "Jan" to "Dec"; a
//   month without totals has an empty label and 0; a column chart up to 12
//   months, a line chart beyond.
// - fn_b_GenerateWeeklyChartReport / fn_b_GenerateHourlyChartReport: 7
//   columns "Sun" to "Sat" / 24 columns "0" to "23" of the period's weekday /
//   hour totals, for hits, visits, bandwidth (sent plus received) or page
//   views; another measure writes no chart and gives false (debug line).
// All return true once the chart went to the chart writer, and false (debug
// line) without a chart writer or period.
#pragma once

class CKFile;
class CReportGenerator;
class CReportOption;

bool fn_b_GenerateDailyChartReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int iArg);
bool fn_b_GenerateMonthlyChartReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int iArg);
bool fn_b_GenerateWeeklyChartReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int iArg);
bool fn_b_GenerateHourlyChartReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int iArg);
