// What the file reports (top file grids, top and daily file charts, the
// searched files with their phrases) share: the ranking of the period's
// file table by a sort field within one file kind, and the link of a file
// to its address on the site.
//
// Kinds: -2 every file, 0 to 5 the first to the sixth group of the
// program's file-type list. A ranked file carries something under the
// measure; the first nTop are the best in order, equal measures by path
// (byte order), so the same data always gives the same page.
#pragma once

#include <cstddef>
#include <string>

#include "report/ReportID.h"
#include "stats/DayStatData.h"

class CReportGenerator;

// Ranks files by the file field of eSort (report/SortFieldTable.h: 0 hits,
// 1 visits, 2 bandwidth, 4 entries, 5 exits, 7 stay length, 12 time taken,
// 16 files no spider requested first, 17 searched count, 19 bounces, 20
// bounce rate, any other field visits). Replaces vec with the ranked files
// of kind iKind.
void fn_v_RankFiles(CWebFileMap& map, int iKind, ERptSortFieldType eSort, size_t nTop,
                    kvector<CWebFileMap::CAssoc*>& vec);

// The site address of the run's project ("" without one).
std::string fn_s_GetReportSiteURL(const CReportGenerator& gen);

// A link opening in a new window to sURL (cut to its first 4096 bytes),
// showing the path as a wrapped cell text; the text alone when the target
// could run script.
std::string fn_s_FileLinkHtml(const std::string& sPath, const std::string& sURL);
