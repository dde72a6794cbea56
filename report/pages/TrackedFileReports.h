// The reports of one tracked file's page (a tracked file is a requested URL
// that matched one of the profile's tracked-file patterns). The tree walk
// calls each builder with the tracked file's position in the period's
// tracked-file list as iArg (report/ReportDispatch.h):
//
//   138 general statistics   two-column table of hits, visits, bandwidth
//   139 / 140 daily activity chart of the node's measure / table per day
//   141 / 142 referrers      of the file's requests / of the visits to it
//   159 top parameters       the query strings (left out at 5,000 or more)
//   160 parameter analysis   each parameter name with its values
//   161 / 162 previous / next page  pages seen just before / after the file
//   163 paths including the file   visit paths through the file
//
// Every builder writes nothing for a position outside the list (debug line)
// and returns true, so one report never ends the file's page.
#pragma once

#include <string>

class CKFile;
class CReportGenerator;
class CReportOption;
class CTrackedFileNameItem;
class CTrackedFilesStatData;

// The entry at iFile of the generator's tracked-file list, with its record;
// null (debug line of the caller's line) when there is none.
const CTrackedFileNameItem* fn_p_GetTrackedFile(CReportGenerator& gen, int iFile, int iLine);

// The project's site address ("" without a project or a site URL).
std::string fn_s_GetTrackedFileSiteURL(const CReportGenerator& gen);

bool fn_b_GenerateTrackedFileReferrerReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int iFile);
bool fn_b_GenerateTrackedFileParameterAnalysis(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int iFile);
bool fn_b_GenerateTrackedFileNeighbourPages(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int iFile);
bool fn_b_GenerateTrackedFilePaths(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int iFile);
