// "Top File Type Access" (93): the period's requests per file type, one row
// per type with its hits and bandwidth and their shares of the period's,
// then a Subtotal over the shown rows and a Total over every position of
// the file-type vector.
//
// Position 0 holds the requests of no listed type and, like a position past
// the current list (types removed from the options since the analysis),
// shows "Unknown File Type"; position k names list entry k - 1, converted
// to UTF-8 and escaped. Ranked by the node's sort field (0 hits, 2
// bandwidth, 3 page views, anything else visits), only types that carry
// something under it, equal ones by position. Unlike the keyed top grids
// the table is written also when no row is shown (head, Subtotal of zeros,
// Total). A share whose base is below 1 is 0.
#pragma once

#include "base/KVector.h"
#include "stats/BaseStatData.h"

class CKFile;
class CReportGenerator;
class CReportOption;

// Writes the table of vec (the period's file-type vector) for rpt through
// the generator's grid writer; true once the table is written, false (debug
// line) for a generator without a period or a grid writer.
bool fn_b_GenerateVectorItemTopGridReport(CReportOption& rpt, CKFile& file, kvector<CWebBaseStatData>& vec,
                                          CReportGenerator* pGen);

// The builder of 93 (a PFN_ReportBuilder; iArg unused) over the period's
// file-type vector.
bool fn_b_GenerateFileTypeTopGridReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int iArg);
