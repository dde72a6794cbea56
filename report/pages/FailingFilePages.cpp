// The failing-request pages: "404 (Page Not Found) Errors" (127), "Other
// Client Errors" (130), "Server Errors" (131) and "Windows Errors" (132).
// One row per status code, requested URL and referring URL, ranked by hits;
// no Subtotal or Total row. 127 shows each row's share of the period's
// failed requests; the others show the code with its message.
//
// The URL cell is the failing URL and, on a second line, the referrer as a
// link (through the safe link helper: a target that could run script is
// shown as text). A request without a referrer shows the URL alone.
#include <algorithm>
#include <string>

#include "app/EventLogManager.h"
#include "base/CharsetUtil.h"
#include "base/Format.h"
#include "base/HtmlEscape.h"
#include "base/HttpStatusText.h"
#include "report/GridGenerator.h"
#include "report/ReportGenerator.h"
#include "report/ReportOption.h"
#include "report/ReportPresence.h"
#include "report/grids/GridShares.h"
#include "report/pages/FileReferrerPairs.h"
#include "report/pages/PageRows.h"
#include "report/pages/PageWriters.h"

namespace {

constexpr const char* kUnit = "ReportGenerator";

std::string UrlCell(const CFailingFileItem& item) {
    std::string s = fn_s_ReFormatRefererURL(item.m_Payload2->key.c_str());
    const std::string sRef = item.m_Payload3->key.c_str();
    if (!sRef.empty()) s += "&nbsp;<br>\n&nbsp;" + fn_s_HtmlLink(sRef, fn_s_ReFormatRefererURL(sRef), " target=_blank");
    return s;
}

std::string CodeCell(const CFailingFileItem& item, bool bWindows) {
    const std::string sCode = item.m_Payload1->key.c_str();
    const std::string sMsg =
        bWindows ? CCharsetUtil::mfn_s_GetUTF8StrFromAnsiStr(fn_s_GetWin32ErrMsg(sCode)) : fn_s_GetHTTPErrMsg(sCode);
    return fn_s_ReFormatRefererURL(sCode) + "<br>&nbsp;" + fn_s_HtmlEscape(sMsg);
}

bool ClassOf(int iReportID, EFailureClass& e) {
    switch (iReportID) {
        case emRIDE404PageNotFoundErrors: e = emFCNotFound; return true;
        case emRIDOtherClientErrors: e = emFCOtherClient; return true;
        case emRIDServerErrors: e = emFCServer; return true;
        case emRIDWindowsErrorsGrid132: e = emFCWindows; return true;
        default: return false;
    }
}

bool fn_b_GenerateErrFileReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int /*iArg*/) {
    EFailureClass eClass;
    if (!ClassOf(rpt.mfn_e_GetReportID(), eClass)) {
        KVSA_DEBUG_ERROR_MSG(
            fn_s_Format("no failing-file page for report %d", static_cast<int>(rpt.mfn_e_GetReportID())));
        return false;
    }
    CGridGenerator* pGrid = fn_p_StartPageGrid(gen, rpt, kUnit, __LINE__);
    if (!pGrid) return false;
    const size_t nWanted = static_cast<size_t>(std::max(rpt.mfn_i_GetItemCount(), 0));
    const kvector<CFailingFileItem> rows = fn_x_TakeTopFailingRequestRows(gen, eClass, nWanted);
    const int n = static_cast<int>(rows.size());
    if (n < 1) return true;

    CGridGenerator& grid = *pGrid;
    grid.mfn_v_AddCol("", "", "", true, true);
    const bool bNotFound = eClass == emFCNotFound;
    if (bNotFound) {
        grid.mfn_v_AddCol("Target URL/Referrer", "", "left", false, true);
        grid.mfn_v_AddCol("Hits", "", "", true, true);
        grid.mfn_v_AddCol("% of &nbsp;Total", "", "", true, true);
    } else {
        grid.mfn_v_AddCol(eClass == emFCWindows ? "Windows Error" : "Errors", "0%", "left", true, true);
        grid.mfn_v_AddCol("Target URL/Referrer", "100%", "left", false, true);
        grid.mfn_v_AddCol("Hits", "", "", true, true);
    }
    grid.mfn_v_InitData(n, 0);
    const int64_t i64Failed = gen.m_pReportData->m_TotalData.m_i64HTTPErrors;
    for (int i = 0; i < n; ++i) {
        const CFailingFileItem& item = rows[static_cast<size_t>(i)];
        const int64_t i64Hits = item.m_pData->m_i64Hits;
        grid.mfn_v_SetNumber(i, 0, i + 1);
        if (bNotFound) {
            grid.mfn_v_SetValue(i, 1, UrlCell(item));
            grid.mfn_v_SetNumber(i, 2, i64Hits);
            grid.mfn_v_SetPercent(i, 3, fn_d_Share(i64Hits, i64Failed));
        } else {
            grid.mfn_v_SetValue(i, 1, CodeCell(item, eClass == emFCWindows));
            grid.mfn_v_SetValue(i, 2, UrlCell(item));
            grid.mfn_v_SetNumber(i, 3, i64Hits);
        }
    }
    grid.mfn_b_GenerateGrid(file);
    return true;
}

constexpr SReportDispatchRow kRows[] = {
    {emRIDE404PageNotFoundErrors, fn_b_GenerateErrFileReport, 0, fn_b_Has404Errors},
    {emRIDOtherClientErrors, fn_b_GenerateErrFileReport, 0, fn_b_HasOtherClientErrors},
    {emRIDServerErrors, fn_b_GenerateErrFileReport, 0, fn_b_HasServerErrors},
    {emRIDWindowsErrorsGrid132, fn_b_GenerateErrFileReport, 0, fn_b_HasWindowsErrors},
};

}  // namespace

CReportDispatchRows fn_x_GetFailingFileRows() { return kRows; }
