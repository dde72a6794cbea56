/*
 * Builds an HTML table in memory and writes it into an open page file. Columns come first, because
 * rows take their number of cells from m_Cols when they are created; the typed setters then turn
 * raw values into HTML and hand it to mfn_v_SetValue, which checks the indexes and stores it.
 * mfn_b_GenerateGrid joins heads and rows into one string and writes it between the two frame
 * calls. Stored cell text goes out without further escaping, so that has to happen before it is
 * stored.
 */
#include "report/GridGenerator.h"

#include <cstdio>
#include <utility>

#include "app/EventLogManager.h"
#include "base/Format.h"
#include "base/Globals.h"
#include "base/HtmlEscape.h"
#include "base/KFile.h"
#include "report/LanguageManager.h"
#include "report/NumberText.h"
#include "report/ReportFrameWriter.h"

namespace {

constexpr const char* kUnit = "GridGenerator";
// Room reserved when the first row of an empty table is appended by a
// setter (the tables built without mfn_v_InitData grow that way).
constexpr size_t kReserveRows = 10000;

// The link form of a cell: the address (file-URL form) inside a
// double-quoted attribute, the text in its cell form; a target that could
// run script gives the text alone.
std::string LinkHtml(const std::string& sText, const std::string& sURL) {
    std::string sVisible = fn_s_ReFormatRefererURL(sText);
    // Tests the raw target, before fn_s_ReFormatFileURL changes its form.
    if (!fn_b_IsSafeLinkTarget(sURL)) return sVisible;
    return "<a target=_blank href=\"" + fn_s_ReFormatFileURL(sURL) + "\">" + sVisible + "</a>";
}

}  // namespace

// The report node pointer stays too, so a table for another node needs mfn_v_SetReportOption
// again.
void CGridGenerator::mfn_v_Reset() {
    m_Cols.clear();
    m_Rows.clear();
    m_nDataRows = 0;
    m_nExtraRows = 0;
}

void CGridGenerator::mfn_v_AddCol(const std::string& sHead, const std::string& sWidth, const std::string& sAlign,
                                  bool bNoWrap, bool bHeadNoWrap) {
    CGridCol col;
    // Without a translation mfn_s_Query returns the English word itself, so the head is not lost.
    if (!sHead.empty()) col.m_sHead = CLanguageManager::mfn_x_GetInstance().mfn_s_Query("Field", sHead.c_str());
    col.m_bNoWrap = bNoWrap;
    col.m_bHeadNoWrap = bHeadNoWrap;
    // The new column is not yet in m_Cols, so size 1 means the second column: four columns with
    // empty widths get 0%, 100%, 0% and 0%.
    if (!sWidth.empty())
        col.m_sWidth = sWidth;
    else
        col.m_sWidth = m_Cols.size() == 1 ? "100%" : "0%";
    if (!sAlign.empty()) {
        col.m_sAlign = sAlign;
    } else if (m_Cols.empty() && sHead.empty()) {
        // The row-number column.
        col.m_sAlign = "center";
        // Overrides the bNoWrap argument, so this has to come after the assignment above.
        col.m_bNoWrap = false;
    } else {
        col.m_sAlign = "right";
    }
    m_Cols.push_back(std::move(col));
}

// Call after the columns are added, since each row is sized from m_Cols. InitData(3, 1) gives
// normal rows 0 to 2 and summary row 3; negative counts are taken as 0.
void CGridGenerator::mfn_v_InitData(int nDataRows, int nExtraRows) {
    if (nDataRows < 0) nDataRows = 0;
    if (nExtraRows < 0) nExtraRows = 0;
    m_nDataRows = nDataRows;
    m_nExtraRows = nExtraRows;
    m_Rows.resize(static_cast<size_t>(nDataRows) + static_cast<size_t>(nExtraRows));
    for (size_t i = 0; i < m_Rows.size(); ++i) {
        // Sets the kind of rows that were already there too, so an earlier mfn_b_SetRowType is
        // undone.
        m_Rows[i].m_eType = i < static_cast<size_t>(nDataRows) ? emGRTNormal : emGRTSummary;
        m_Rows[i].resize(m_Cols.size());
    }
}

// The other cell setters end here, so the index rules are kept in one place.
void CGridGenerator::mfn_v_SetValue(int nRow, int nCol, std::string sHtml) {
    if (nRow < 0 || nRow > mfn_i_GetRowCount()) {
        KVSA_DEBUG_ERROR_HERE();
        return;
    }
    // Index equal to the count means append: with 4 rows, index 4 makes the fifth. The new row is
    // a normal one and comes after any summary rows from mfn_v_InitData.
    if (nRow == mfn_i_GetRowCount()) {
        if (m_Rows.empty()) m_Rows.reserve(kReserveRows);
        m_Rows.emplace_back(m_Cols.size());
    }
    // Taken only after the append, because growing m_Rows can move its rows and leave an earlier
    // reference dangling.
    CGridRow& row = m_Rows[static_cast<size_t>(nRow)];
    // Checked against the row's own cells, which can differ from m_Cols when columns were added or
    // removed after the row was made.
    if (nCol < 0 || nCol >= static_cast<int>(row.size())) {
        KVSA_DEBUG_ERROR_HERE();
        return;
    }
    row[static_cast<size_t>(nCol)] = std::move(sHtml);
}

void CGridGenerator::mfn_v_SetText(int nRow, int nCol, const std::string& sText) {
    mfn_v_SetValue(nRow, nCol, fn_s_HtmlEscape(sText));
}

void CGridGenerator::mfn_v_SetNumber(int nRow, int nCol, long lCount) {
    mfn_v_SetValue(nRow, nCol, fn_s_FormatNumber(static_cast<unsigned long>(lCount)));
}

void CGridGenerator::mfn_v_SetBandWidth(int nRow, int nCol, long lBytes) {
    mfn_v_SetValue(nRow, nCol, fn_s_FormatSize(static_cast<unsigned long>(lBytes)));
}

void CGridGenerator::mfn_v_SetPercent(int nRow, int nCol, double dRatio) {
    mfn_v_SetValue(nRow, nCol, fn_s_FormatPercent(dRatio));
}

void CGridGenerator::mfn_v_SetFloat(int nRow, int nCol, double dValue) {
    std::string s;
    fn_v_AppendFixed(s, dValue, 2);
    mfn_v_SetValue(nRow, nCol, std::move(s));
}

void CGridGenerator::mfn_v_SetURL(int nRow, int nCol, const std::string& sText, const std::string& sURL) {
    mfn_v_SetValue(nRow, nCol, LinkHtml(sText, sURL));
}

void CGridGenerator::mfn_v_SetURL(int nRow, int nCol, const std::string& sURL) { mfn_v_SetURL(nRow, nCol, sURL, sURL); }

void CGridGenerator::mfn_v_SetURLAndTitle(int nRow, int nCol, const std::string& sText, const std::string& sURL,
                                          const std::string& sTitle) {
    // mfn_b_GenerateDataGrid puts a blank entity before and after the whole cell; the two here
    // give the inner ends of both lines the same margin.
    mfn_v_SetValue(nRow, nCol, fn_s_ReFormatPageTitle(sTitle) + "&nbsp;<br>\n&nbsp;" + LinkHtml(sText, sURL));
}

void CGridGenerator::mfn_v_SetFileAndTitle(int nRow, int nCol, const std::string& sFile, const std::string& sTitle) {
    mfn_v_SetValue(nRow, nCol,
                   fn_s_ReFormatPageTitle(sTitle) + "&nbsp;<br>\n&nbsp;" + fn_s_ReFormatRefererURL(sFile) + "&nbsp;");
}

bool CGridGenerator::mfn_b_SetRowType(int nRow, EGridRowType eType) {
    // Unlike mfn_v_SetValue, an index equal to the count is refused here: the row must exist
    // already.
    if (nRow < 0 || nRow >= mfn_i_GetRowCount()) {
        KVSA_DEBUG_ERROR_HERE();
        return true;
    }
    m_Rows[static_cast<size_t>(nRow)].m_eType = eType;
    return true;
}

void CGridGenerator::mfn_v_AddACustomRow(EGridRowType eType) { m_Rows.emplace_back(m_Cols.size(), eType); }

void CGridGenerator::mfn_v_AddASolidRow(std::string sHtml) {
    // At least one cell, so that index 0 below exists even without columns.
    m_Rows.emplace_back(m_Cols.empty() ? 1 : m_Cols.size(), emGRTSolid);
    m_Rows.back()[0] = std::move(sHtml);
}

// The width attribute is written only here; data cells carry none and follow the head row.
bool CGridGenerator::mfn_b_GenerateColHead(std::string& out) const {
    out += "<tr class=\"" + m_sColHeadClass + "\">\n";
    for (const CGridCol& col : m_Cols) {
        out += "<td width=\"" + col.m_sWidth + "\"" + (col.m_bHeadNoWrap ? " nowrap" : "") +
               "><p align=\"center\">&nbsp;" + col.m_sHead + "&nbsp;</p></td>\n";
    }
    out += "</tr>\n";
    return true;
}

bool CGridGenerator::mfn_b_GenerateDataGrid(std::string& out) const {
    if (mfn_i_GetRowCount() < m_nExtraRows) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    // Rows counted since the last restart; an even count gives the even class, so the first normal
    // row after a restart is even.
    int nStripe = 0;
    for (const CGridRow& row : m_Rows) {
        if (row.m_eType == emGRTSolid) {
            out += "<tr class=\"" + m_sSolidRowClass + "\">\n<td colspan=\"" + std::to_string(m_Cols.size()) +
                   "\"><p align=\"center\">&nbsp;" + (row.empty() ? std::string() : row[0]) +
                   "&nbsp;</p></td>\n</tr>\n";
            nStripe = 0;
            continue;
        }
        const std::string* pClass;
        switch (row.m_eType) {
            case emGRTOdd:
                pClass = &m_sOddRowClass;
                nStripe = 0;
                break;
            case emGRTSummary:
                pClass = &m_sSummaryRowClass;
                nStripe = 0;
                break;
            case emGRTWeekend:
                // Takes a turn in the stripes without showing one: normal, weekend, normal come
                // out as even, weekend, even.
                pClass = &m_sWeekendRowClass;
                ++nStripe;
                break;
            default:
                pClass = nStripe % 2 ? &m_sOddRowClass : &m_sEvenRowClass;
                ++nStripe;
                break;
        }
        // Piece by piece onto out: no text is built for a cell on its own.
        out += "<tr class=\"";
        out += *pClass;
        out += "\">\n";
        // Stops at the shorter of the two, since mfn_v_ResetColHead changes the columns but leaves
        // the rows as they are.
        for (size_t i = 0; i < row.size() && i < m_Cols.size(); ++i) {
            const CGridCol& col = m_Cols[i];
            out += col.m_bNoWrap ? "<td nowrap><p align=\"" : "<td><p align=\"";
            out += col.m_sAlign;
            out += "\">&nbsp;";
            out += row[i];
            out += "&nbsp;</p></td>\n";
        }
        out += "</tr>\n";
    }
    return true;
}

bool CGridGenerator::mfn_b_GenerateGrid(CKFile& file) {
    // The frame calls take the node by reference, so both pointers must be set; otherwise the bare
    // table is still written.
    const bool bFramed = m_pReportGenerator && m_pReportOption;
    if (!bFramed) KVSA_DEBUG_ERROR_HERE();
    // Writes to the file directly, while the table is collected in out; it therefore has to run
    // before file.Write, and mfn_b_EndGrid after it.
    if (bFramed) (void)m_pReportGenerator->mfn_b_BeginGrid(*m_pReportOption, file);
    std::string out;
    // Only an estimate to save reallocations: 100 rows of 5 columns reserve 256 + 100 * (5 * 48 +
    // 32) = 27456 bytes. Longer texts just make the string grow.
    out.reserve(256 + m_Rows.size() * (m_Cols.size() * 48 + 32));
    (void)mfn_b_GenerateColHead(out);
    (void)mfn_b_GenerateDataGrid(out);
    (void)file.Write(out.data(), static_cast<unsigned>(out.size()));
    if (bFramed) (void)m_pReportGenerator->mfn_b_EndGrid(*m_pReportOption, file);
    return true;
}
