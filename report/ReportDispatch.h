// The dispatch table of the report run: one row per report identifier with
// the builder that writes the report, the argument it takes (the measure of
// a time-axis chart, EReportDataType, or the file kind of a file report:
// -2 all files, 0 pages, 1 downloaded, 2 images, 3 video, 4 audio, 5 flash;
// 0 when unused) and the data-presence rule that says, per report set,
// whether the period's data holds anything worth a page.
//
// The rows come from per-family lists: each family of builders exposes one
// list (report/pages/PageRows.h, report/grids/GridRows.h); the program's
// table (fn_x_GetReportDispatchTable) is their concatenation plus the
// framework's own rows. An identifier without a row is never exported (no
// page, section, menu entry or error line); a row without a rule keeps the
// stored export flag; a row without a builder writes nothing.
#pragma once

#include <span>

class CKFile;
class CReportGenerator;
class CReportOption;
class CWebReportData;

// Writes one report into the open page file through the generator's grid
// and chart writers. iArg is the row's argument. The result is not used by
// the run (a builder that cannot write what it wants says so with an error
// line); an exception fails the report set, not the run.
using PFN_ReportBuilder = bool (*)(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int iArg);

// Whether the period's data holds what the report shows. The generator
// gives the profile, the project and the series flags; data is the period.
using PFN_ReportHasData = bool (*)(const CReportGenerator& gen, const CWebReportData& data);

struct SReportDispatchRow {
    int iReportID;  // EReportID
    PFN_ReportBuilder pfnBuilder;  // null: nothing is written
    int iArg;  // measure or file kind; 0 when unused
    PFN_ReportHasData pfnHasData;  // null: the stored export flag holds
};

// A family's rows (a static array's span; lives for the whole program).
using CReportDispatchRows = std::span<const SReportDispatchRow>;

// The program's table: every family's rows in a fixed order. Built once; a
// later row for an identifier already listed is ignored (debug line).
CReportDispatchRows fn_x_GetReportDispatchTable();
// The row of an identifier in rows; null when there is none.
const SReportDispatchRow* fn_p_FindDispatchRow(CReportDispatchRows rows, int iReportID);

// Chart type of a report type: pie 0, line 1, column 2, bar 3; any other
// type gives -1 (debug line).
int fn_i_GetChartTypeByReportType(int eReportType);
