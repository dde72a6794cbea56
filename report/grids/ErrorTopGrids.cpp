/*
 * Fills the status-code and Windows-error grids through the shared map-grid frame. The builder
 * turns the report id into a key heading and a table choice, then hands the frame the matching map
 * and a column object. The one flag bWindows selects the map, the base of the shares and the
 * message lookup, so the three must stay in step: a map paired with the other base would give
 * meaningless percentages.
 */
#include "report/grids/ErrorTopGrids.h"

#include "app/EventLogManager.h"
#include "base/CharsetUtil.h"
#include "base/Format.h"
#include "base/HtmlEscape.h"
#include "base/HttpStatusText.h"
#include "report/ReportGenerator.h"
#include "report/grids/GridShares.h"

namespace {
constexpr const char* kUnit = "ReportGenerator";
}  // namespace

// Keeps the heading pointer, not a copy of the text, so the text must outlive the object; the
// builder passes string literals.
CErrorTopGridColumns::CErrorTopGridColumns(const char* pcszKeyHead, bool bWindows, const CWebReportData& data)
    : m_pcszKeyHead(pcszKeyHead),
      m_bWindows(bWindows),
      m_i64Base(bWindows ? data.m_TotalData.m_i64Win32Errors : data.m_TotalData.m_i64HTTPErrors) {}

void CErrorTopGridColumns::mfn_v_AddColumns(CGridGenerator& grid) const {
    grid.mfn_v_AddCol(m_pcszKeyHead, "", "left", false, true);
    grid.mfn_v_AddCol("Hits", "", "", true, true);
    grid.mfn_v_AddCol("% of Total", "", "right", true, false);
}

void CErrorTopGridColumns::mfn_v_SetDataRow(CGridGenerator& grid, int nRow, const std::string& sKey,
                                            const CErrorStatData& rec) const {
    // The message is looked up with the raw code; both parts are escaped.
    const std::string sMsg =
        m_bWindows ? CCharsetUtil::mfn_s_GetUTF8StrFromAnsiStr(fn_s_GetWin32ErrMsg(sKey)) : fn_s_GetHTTPErrMsg(sKey);
    grid.mfn_v_SetValue(nRow, 1, fn_s_ReFormatRefererURL(sKey) + " " + fn_s_HtmlEscape(sMsg));
    grid.mfn_v_SetNumber(nRow, 2, rec.m_i64Hits);
    grid.mfn_v_SetPercent(nRow, 3, fn_d_Share(rec.m_i64Hits, m_i64Base));
}

void CErrorTopGridColumns::mfn_v_SetSubtotalRow(CGridGenerator& grid, int nRow, const CErrorStatData& sub) const {
    grid.mfn_v_SetNumber(nRow, 2, sub.m_i64Hits);
    // With 80 failed requests in the period and shown rows of 30 and 20 hits, the Subtotal is 50
    // and its share 50 / 80 = 0.625.
    grid.mfn_v_SetPercent(nRow, 3, fn_d_Share(sub.m_i64Hits, m_i64Base));
}

void CErrorTopGridColumns::mfn_v_SetTotalRow(CGridGenerator& grid, int nRow) const {
    grid.mfn_v_SetNumber(nRow, 2, m_i64Base);
    // Dividing the base by itself gives 1, or 0 for a period without failures, as fn_d_Share
    // returns 0 for a base below 1.
    grid.mfn_v_SetPercent(nRow, 3, fn_d_Share(m_i64Base, m_i64Base));
}

bool fn_b_GenerateErrorTopGridReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int /*iArg*/) {
    const char* pcszHead = nullptr;
    bool bWindows = false;
    switch (rpt.mfn_e_GetReportID()) {
        case emRIDTopErrorsGrid: pcszHead = "Error"; break;
        case emRIDTopStatusCodes219: pcszHead = "HTTP Status Code"; break;
        case emRIDWindowsErrorsGrid126:
            pcszHead = "Windows Error";
            bWindows = true;
            break;
        default:
            // An id outside the three cases ends here, before the period or the writer is looked
            // at.
            KVSA_DEBUG_ERROR_MSG(
                fn_s_Format("no status-code grid for report %d", static_cast<int>(rpt.mfn_e_GetReportID())));
            return false;
    }
    if (!gen.m_pReportData || !gen.m_pGridGenerator) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    CWebReportData& data = *gen.m_pReportData;
    const CErrorTopGridColumns cols(pcszHead, bWindows, data);
    return fn_b_GenerateMapItemTopGridReport(rpt, file, bWindows ? data.m_mapWin32Error : data.m_mapHTTPError,
                                             *gen.m_pGridGenerator, cols);
}
