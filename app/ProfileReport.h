// The report step of one analysed profile, as a single replaceable call so
// that the analysis queue does not depend on the report framework.
#pragma once

#include <string>

class CLogFileAnalyzer;
class CProfileData;
class CProgressCallbackData;
class CProjectData;

// Writes the report sets of the profile from the engine's store (which holds
// data) and prints the success line. True on success; false after an error
// line. The default writes nothing and succeeds.
using FnRunProfileReport = bool (*)(CLogFileAnalyzer& engine, CProjectData& project, CProfileData& profile,
                                    CProgressCallbackData& progress);

// The report step the queue calls; never null. The report run installs its
// own at start-up.
extern FnRunProfileReport g_pfnRunProfileReport;

// The real report step: a CReportGenerator with a CGridGenerator and a
// CFlashChartGenerator over the engine's store; the success line when every
// set was written. Installed by the program at start-up. Sets of different
// periods are written side by side on up to 3 worker threads (fewer on a
// small machine, none when "cpupercent" or --cpu is below 100); the test
// variable KVSA_TEST_REPORT_SET_THREADS=<n> sets their number (0: none).
bool fn_b_WriteProfileReport(CLogFileAnalyzer& engine, CProjectData& project, CProfileData& profile,
                             CProgressCallbackData& progress);

bool fn_b_RunProfileReport(CLogFileAnalyzer& engine, CProjectData& project, CProfileData& profile,
                           CProgressCallbackData& progress);
