// The row lists of the reports that show a file together with the page that
// referred to it: the failing requests of the error pages (one row per
// status code, requested URL and referring URL) and the stolen objects
// (one row per object and referring page).
//
// A list is collected once per report set (CReportGenerator::m_SetCache)
// and shared by the reports that show it; each report then ranks the part
// it shows with top-n selection: the first nTop items ordered, larger first,
// ties by the keys (code, file, referrer in byte order), so the same data
// always gives the same page. Items point into the period data and own
// nothing.
#pragma once

#include <cstddef>

#include "report/ReportID.h"
#include "report/WebBasePtrSortItem.h"
#include "stats/WebReportData.h"

class CReportGenerator;

// A failing request: the counters of its referrer entry, the code, URL and
// referrer nodes.
using CFailingFileItem =
    CWebBasePtrSortItem<CErrorMap::CAssoc*, CFileReferrerMap::CAssoc*, CBaseStatMap::CAssoc*, CWebBaseStatData>;
// An object and one page that referred to it: the pair's counters, the
// referrer node and the object node (the int is not used).
using CFileReferrerItem = CWebBasePtrSortItem<CBaseStatMap::CAssoc*, CFileReferrerMap::CAssoc*, int, CWebBaseStatData>;

// The failures the error pages list.
enum EFailureClass {
    emFCNotFound = 0,  // 127: status codes of 3+ characters beginning with "404"
    emFCOtherClient = 1,  // 130: ... beginning with "4", not "404"
    emFCServer = 2,  // 131: ... beginning with "5"
    emFCWindows = 3,  // 132: every Windows status code
    emFCCount = 4,
};

// The class of a code of the HTTP status table; -1 for codes of fewer than
// three characters and codes beginning with another digit.
int fn_i_GetHTTPFailureClass(const char* pcszCode);

// Every failing request of the period by class, in table order.
struct SFailingFileRows {
    kvector<CFailingFileItem> aRows[emFCCount];
};
SFailingFileRows fn_x_CollectFailingFileRows(CWebReportData& data);
// A copy of the set's rows of one class (collected at the first call of a
// set), taken under the cache lock: pages of one set may rank the shared
// list side by side.
kvector<CFailingFileItem> fn_x_GetFailingRequestRows(CReportGenerator& gen, EFailureClass e);
// Orders the first nTop rows by hits (ties by keys).
void fn_v_RankFailingFileRows(kvector<CFailingFileItem>& vec, size_t nTop);
// The first nTop of the set's rows of one class, ranked: the shared list is
// ranked in place under its cache lock (pages of one set may be written
// side by side) and its ranked part copied out.
kvector<CFailingFileItem> fn_x_TakeTopFailingRequestRows(CReportGenerator& gen, EFailureClass e, size_t nTop);

// Every (file, referrer) pair of a file table, in table order.
kvector<CFileReferrerItem> fn_x_CollectFileReferrerPairs(CFileReferrerMap& map);
// Orders the first nTop pairs by the sort field: 0 hits, 1 visits, 2
// bandwidth; any other field ranks by hits (ties by keys).
void fn_v_RankFileReferrerPairs(kvector<CFileReferrerItem>& vec, ERptSortFieldType eSort, size_t nTop);
// Both steps over a file table: vec replaced with its pairs, the first nTop
// ranked.
void fn_v_GetFileReferrerSortedVector(CFileReferrerMap& map, kvector<CFileReferrerItem>& vec, ERptSortFieldType eSort,
                                      size_t nTop = SIZE_MAX);
// A copy of the set's pairs of the stolen-object table (collected at the
// first call of a set), taken under the cache lock as the failing rows above.
kvector<CFileReferrerItem> fn_x_GetStolenObjectPairs(CReportGenerator& gen);
// The first nTop of them ranked by the sort field, as the failing rows above.
kvector<CFileReferrerItem> fn_x_TakeTopStolenObjectPairs(CReportGenerator& gen, ERptSortFieldType eSort, size_t nTop);
