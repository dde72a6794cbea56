// The top grid over a keyed statistics table: a row-number column, the
// report's own columns, the n entries with the largest value of the node's
// sort field (0 hits, 2 bandwidth, 3 page views, anything else visits; the
// status-code reports always hits, see ErrorRanking.h), then
// a "Subtotal" row over the shown entries and a "Total" row over the period.
//
// The frame is shared by every keyed top table; what differs per report (its
// columns, its key cell, its measure cells, its Subtotal and Total cells and
// an optional cap on the rows) comes from a CTopGridColumns<T>. A new table
// (status codes, tracked files, departments) adds a column set, nothing
// here.
//
// Nothing to show (no entry with a non-zero measure, or an item count below
// 1) writes nothing to the page and, in debug mode, the line
// "ReportGenerator(<line>) : ERROR! message: zero items". The result is true
// on every path. The table is only read (lookups are not made).
#pragma once

#include <algorithm>
#include <climits>
#include <string>

#include "app/EventLogManager.h"
#include "base/KVector.h"
#include "report/GridGenerator.h"
#include "report/LanguageManager.h"
#include "report/ReportOption.h"
#include "report/grids/ErrorRanking.h"
#include "report/grids/TopRanking.h"

class CKFile;

// The columns and cells of one top-grid report over records of type T.
// Column 0 (row numbers) and the labels in column 1 of the summary rows
// belong to the frame; everything else to the column set.
template <class T>
class CTopGridColumns {
public:
    virtual ~CTopGridColumns() = default;
    // Columns 1 onward (the key column first).
    virtual void mfn_v_AddColumns(CGridGenerator& grid) const = 0;
    // Column 1 onward of a data row.
    virtual void mfn_v_SetDataRow(CGridGenerator& grid, int nRow, const std::string& sKey, const T& rec) const = 0;
    // Column 2 onward of the Subtotal row (the shown rows added up).
    virtual void mfn_v_SetSubtotalRow(CGridGenerator& grid, int nRow, const T& sub) const = 0;
    // Column 2 onward of the Total row.
    virtual void mfn_v_SetTotalRow(CGridGenerator& grid, int nRow) const = 0;
    // The most rows the report may show besides its item count.
    virtual int mfn_i_GetRowLimit() const { return INT_MAX; }
};

namespace kvsa_detail {

template <class T, class ARG>
void RankTopGridNodes(kfixed_stringmap<T, ARG>& map, kvector<typename kfixed_stringmap<T, ARG>::CAssoc*>& vec,
                      size_t nTop, ERptSortFieldType eSort) {
    fn_b_RankTopMapNodesByField<CBaseSortFields>(map, vec, nTop, eSort);
}

// The debug line of a grid with nothing to show.
void fn_v_LogZeroItems(int iLine);

}  // namespace kvsa_detail

// Writes the top grid of map for the node rpt into file through grid.
template <class T, class ARG>
bool fn_b_GenerateMapItemTopGridReport(CReportOption& rpt, CKFile& file, kfixed_stringmap<T, ARG>& map,
                                       CGridGenerator& grid, const CTopGridColumns<T>& cols) {
    grid.mfn_v_Reset();
    grid.mfn_v_SetReportOption(&rpt);
    grid.mfn_v_AddCol("", "", "", true, true);
    cols.mfn_v_AddColumns(grid);

    const int nWanted = std::min(std::max(rpt.mfn_i_GetItemCount(), 0), cols.mfn_i_GetRowLimit());
    kvector<typename kfixed_stringmap<T, ARG>::CAssoc*> vecIdx;
    if (nWanted > 0)
        kvsa_detail::RankTopGridNodes(map, vecIdx, static_cast<size_t>(nWanted),
                                      fn_e_GetRankingSortField(rpt.mfn_e_GetReportID(), rpt.mfn_e_GetSortFieldType()));
    const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(nWanted), vecIdx.size()));
    if (n < 1) {
        kvsa_detail::fn_v_LogZeroItems(__LINE__);
        grid.mfn_v_Reset();
        return true;
    }

    grid.mfn_v_InitData(n, 2);
    T sub;
    for (int r = 0; r < n; ++r) {
        const auto* p = vecIdx[static_cast<size_t>(r)];
        grid.mfn_v_SetNumber(r, 0, r + 1);
        sub += p->value;
        cols.mfn_v_SetDataRow(grid, r, p->key.c_str(), p->value);
    }
    const CLanguageManager& lang = CLanguageManager::mfn_x_GetInstance();
    grid.mfn_v_SetValue(n, 0, "");
    grid.mfn_v_SetValue(n, 1, lang.mfn_s_Query("Field", "Subtotal"));
    cols.mfn_v_SetSubtotalRow(grid, n, sub);
    grid.mfn_v_SetValue(n + 1, 0, "");
    grid.mfn_v_SetValue(n + 1, 1, lang.mfn_s_Query("Field", "Total"));
    cols.mfn_v_SetTotalRow(grid, n + 1);
    grid.mfn_b_GenerateGrid(file);
    return true;
}
