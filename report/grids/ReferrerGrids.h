// The visit grids: tables that rank where visits came from (referring sites
// and URLs, search phrases, countries, search engines) and show what those
// visits did on the site (report/grids/VisitCells.h).
//
// Keyed tables (fn_b_GenerateReferrerMapItemTopGridReport):
//   102 "Top Referring Sites", 103 "Top Referring URL": the key as a link to
//       itself; after the Subtotal and the Total (the referring-site sum) a
//       "No Referrer" row: the period minus the referring sites minus, with
//       "showseinreferrer" off, the search engines (differences clamped at 0);
//   110 "Top Search Phrases": the key as plain text; Total = the phrase sum.
//   Nothing ranked (or an item count below 1): nothing is written, debug line
//   "zero items".
// Vectors by position (fn_b_GenerateReferrerVectorItemTopGridReport):
//   55 "Most Active Countries" (names from the country table): the Total is
//       the period itself (100.00% where the period has a base);
//   106 "Top Search Engines" (names from the engine list): the Total is the
//       engine sum as a share of the period.
//   The table is written even when nothing is ranked (heads, a zero
//   Subtotal, the Total).
//
// Ranking by the node's sort field: 0 hits, 2 bandwidth, 3 page views, any
// other value visits; entries with 0 under the measure are left out; ties
// by key (tables) or by position (vectors), so the same data gives the same
// page. The rows show the smaller of the item count and the ranked entries;
// the Subtotal adds up the shown rows.
//
// The tables are only read. The builders return true, and false (debug
// line, nothing written) for a report id they do not serve or a generator
// without period or grid writer.
#pragma once

#include "base/FixedStringMap.h"
#include "base/KVector.h"

class CKFile;
class CReportGenerator;
class CReportOption;

template <class T>
bool fn_b_GenerateReferrerMapItemTopGridReport(CReportOption& rpt, CKFile& file, kfixed_stringmap<T, T&>& map,
                                               CReportGenerator* pGen);
template <class T>
bool fn_b_GenerateReferrerVectorItemTopGridReport(CReportOption& rpt, CKFile& file, kvector<T>& vec,
                                                  CReportGenerator* pGen);

// The dispatch builder of the five reports (PFN_ReportBuilder; iArg unused):
// the node's report id picks the period's table.
bool fn_b_GenerateReferrerGridReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int iArg);
