// "Top Tracked Files Access" (136): the tracked files of the period with
// the most hits (visits, bandwidth by the sort field), each a link to the
// file on the site, with hits, visits and bandwidth and their shares of the
// period's totals. The rows stop at the item count and at the program
// option "trackfilelimit" (0 or below: no table). The Total row is the
// period's tracked-files sum, counted before the stored days were trimmed,
// so it can exceed the rows; its shares are the tracked files' part of the
// whole period, not 100%.
#pragma once

#include <string>

#include "report/grids/MapTopGrid.h"
#include "stats/WebReportData.h"

class CTrackedFileTopGridColumns : public CTopGridColumns<CTrackedFilesStatData> {
public:
    // sSiteURL: the project's site address; "" gives site-relative links.
    CTrackedFileTopGridColumns(const CWebReportData& data, std::string sSiteURL, int iTrackFileLimit);

    void mfn_v_AddColumns(CGridGenerator& grid) const override;
    void mfn_v_SetDataRow(CGridGenerator& grid, int nRow, const std::string& sKey,
                          const CTrackedFilesStatData& rec) const override;
    void mfn_v_SetSubtotalRow(CGridGenerator& grid, int nRow, const CTrackedFilesStatData& sub) const override;
    void mfn_v_SetTotalRow(CGridGenerator& grid, int nRow) const override;
    int mfn_i_GetRowLimit() const override { return m_iLimit; }

private:
    void SetCounters(CGridGenerator& grid, int nRow, int64_t i64Hits, int64_t i64Visits, int64_t i64Bandwidth) const;

    const CWebReportData& m_Data;
    std::string m_sSiteURL;
    int m_iLimit;
};

class CKFile;
class CReportGenerator;
class CReportOption;

// The builder of 136 (a PFN_ReportBuilder; iArg unused). False, with a debug
// line, for a generator without a period or a grid writer.
bool fn_b_GenerateTrackedFileTopGridReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int iArg);
