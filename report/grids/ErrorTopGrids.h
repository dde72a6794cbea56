// The top grids over the status-code tables: "Top Errors" (125) and "Top
// Status Codes" (219) over the HTTP status errors (codes beginning with 4
// or 5, "404.2" with an IIS sub-status), "Windows Errors" (126) over the
// Windows status errors.
//
// Columns after the row number: the code with its message ("404.2 File or
// directory not found: ..."; Windows codes have no message on this
// platform), "Hits" and "% of Total". Shares, the Subtotal's included, are
// of the period's failed requests (the Windows errors for 126), so the
// Total row shows that count and 100.00%. The tables rank by hits whatever
// the node's sort field (ErrorRanking.h).
#pragma once

#include "report/grids/MapTopGrid.h"
#include "stats/WebReportData.h"

class CErrorTopGridColumns : public CTopGridColumns<CErrorStatData> {
public:
    // bWindows: the Windows-error table (126) rather than the HTTP one.
    CErrorTopGridColumns(const char* pcszKeyHead, bool bWindows, const CWebReportData& data);

    void mfn_v_AddColumns(CGridGenerator& grid) const override;
    void mfn_v_SetDataRow(CGridGenerator& grid, int nRow, const std::string& sKey,
                          const CErrorStatData& rec) const override;
    void mfn_v_SetSubtotalRow(CGridGenerator& grid, int nRow, const CErrorStatData& sub) const override;
    void mfn_v_SetTotalRow(CGridGenerator& grid, int nRow) const override;

private:
    const char* m_pcszKeyHead;
    bool m_bWindows;
    int64_t m_i64Base;  // failed requests (Windows errors) of the period
};

class CKFile;
class CReportGenerator;
class CReportOption;

// The builder of 125, 126 and 219 (a PFN_ReportBuilder; iArg unused). False,
// with a debug line, for another id or a generator without a period or a
// grid writer; true otherwise, also when nothing is shown.
bool fn_b_GenerateErrorTopGridReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int iArg);
