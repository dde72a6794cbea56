// The HTML table writer of the report pages. A table is described column by
// column, filled cell by cell through typed setters and written in one call
// into the open page file, between the template's table header and footer
// fragments (written by the report run through CReportFrameWriter).
//
// One writer serves a whole report run: the row classes and the frame
// writer stay, everything else belongs to the table being built and goes at
// mfn_v_Reset. Failures (indexes outside the table) write a debug-mode line
// and change nothing; none stops the report.
//
// Cell texts are finished HTML. The typed setters build them from raw
// values and escape what they take from log data; mfn_v_SetText escapes a
// plain text; mfn_v_SetValue stores its text unchanged, so callers pass it
// only HTML they built themselves.
#pragma once

#include <cstdint>
#include <string>

#include "base/KVector.h"

class CKFile;
class CReportFrameWriter;
class CReportOption;

// Kind of a row: its CSS class and its effect on the odd/even stripes. Any
// other value is written as a normal row.
enum EGridRowType : int32_t {
    emGRTNormal = 0,  // odd or even class by the stripes; advances them
    emGRTSolid = 1,  // one centred text over the full width; restarts
    emGRTOdd = 2,  // odd class; restarts the stripes
    emGRTSummary = 3,  // "Subtotal", "Total" and the like; restarts
    emGRTWeekend = 4,  // weekend class; advances the stripes
};

class CGridCol {
public:
    virtual ~CGridCol() = default;

    std::string m_sHead;  // head text, already in the report language
    std::string m_sWidth;  // width attribute of the head cell ("100%")
    std::string m_sAlign = "right";  // align of the data cells
    bool m_bNoWrap = true;  // data cells carry nowrap
    bool m_bHeadNoWrap = true;  // head cell carries nowrap
};

// The cell texts of one row in column order, and its kind.
class CGridRow : public kvector<std::string> {
public:
    CGridRow() = default;
    explicit CGridRow(size_t nCells, EGridRowType eType = emGRTNormal) : kvector<std::string>(nCells), m_eType(eType) {}
    CGridRow(const CGridRow&) = default;
    CGridRow& operator=(const CGridRow&) = default;
    virtual ~CGridRow() = default;

    EGridRowType m_eType = emGRTNormal;
};

class CGridGenerator {
public:
    CGridGenerator() = default;
    virtual ~CGridGenerator() = default;
    CGridGenerator(const CGridGenerator&) = delete;
    CGridGenerator& operator=(const CGridGenerator&) = delete;

    // The frame writer (the report run; not owned). Without one, a table is
    // written without its header and footer fragments.
    void mfn_v_SetReportGenerator(CReportFrameWriter* p) { m_pReportGenerator = p; }
    CReportFrameWriter* mfn_p_GetReportGenerator() const { return m_pReportGenerator; }
    void mfn_v_SetColHeadClass(const std::string& s) { m_sColHeadClass = s; }
    void mfn_v_SetOddRowClass(const std::string& s) { m_sOddRowClass = s; }
    void mfn_v_SetEvenRowClass(const std::string& s) { m_sEvenRowClass = s; }
    void mfn_v_SetSummaryRowClass(const std::string& s) { m_sSummaryRowClass = s; }
    void mfn_v_SetSolidRowClass(const std::string& s) { m_sSolidRowClass = s; }
    void mfn_v_SetWeekEndRowClass(const std::string& s) { m_sWeekendRowClass = s; }

    // Removes every column and row; both row counts 0.
    void mfn_v_Reset();
    // Removes every column, keeps the rows.
    void mfn_v_ResetColHead() { m_Cols.clear(); }
    // The report node of the table (not owned), passed to the frame calls.
    void mfn_v_SetReportOption(CReportOption* p) { m_pReportOption = p; }

    // Appends a column. The head is an English word shown through section
    // "Field" of the report language ("" stays empty). An empty width is
    // "100%" for the second column and "0%" otherwise; an empty alignment is
    // "center" (wrapping) for a first column with an empty head, else
    // "right".
    void mfn_v_AddCol(const std::string& sHead, const std::string& sWidth, const std::string& sAlign, bool bNoWrap,
                      bool bHeadNoWrap);
    // Makes the table hold nDataRows rows of kind 0 followed by nExtraRows
    // summary rows, each with one cell per column (texts already set stay).
    void mfn_v_InitData(int nDataRows, int nExtraRows);

    // Cell setters. A row index equal to the row count appends a row; any
    // other index outside the table, or a column outside the row, changes
    // nothing (debug line).
    void mfn_v_SetValue(int nRow, int nCol, std::string sHtml);
    // The text HTML-escaped.
    void mfn_v_SetText(int nRow, int nCol, const std::string& sText);
    void mfn_v_SetNumber(int nRow, int nCol, long lCount);
    void mfn_v_SetBandWidth(int nRow, int nCol, long lBytes);
    void mfn_v_SetPercent(int nRow, int nCol, double dRatio);
    void mfn_v_SetFloat(int nRow, int nCol, double dValue);
    // A link opening in a new window. A target that could run script (not
    // http, https, ftp or a site path) is shown as its text without a link.
    void mfn_v_SetURL(int nRow, int nCol, const std::string& sText, const std::string& sURL);
    void mfn_v_SetURL(int nRow, int nCol, const std::string& sURL);
    // The page title, a line break and the link.
    void mfn_v_SetURLAndTitle(int nRow, int nCol, const std::string& sText, const std::string& sURL,
                              const std::string& sTitle);
    // The page title, a line break and the file path (no link).
    void mfn_v_SetFileAndTitle(int nRow, int nCol, const std::string& sFile, const std::string& sTitle);

    // Sets the kind of a row; a row outside the table changes nothing. True.
    bool mfn_b_SetRowType(int nRow, EGridRowType eType);
    // Appends a row of that kind with empty cells.
    void mfn_v_AddACustomRow(EGridRowType eType);
    // Appends a solid row whose first cell holds the HTML text (a table
    // without columns gets a row with that one cell).
    void mfn_v_AddASolidRow(std::string sHtml);

    // Writes the table header fragment, the column heads, the rows and the
    // footer fragment into the page file. A table with fewer rows than the
    // extra-row count writes no rows (debug line). True; write errors are
    // not detected.
    bool mfn_b_GenerateGrid(CKFile& file);

    // Read access for the report builders and tests.
    int mfn_i_GetRowCount() const { return static_cast<int>(m_Rows.size()); }
    int mfn_i_GetColCount() const { return static_cast<int>(m_Cols.size()); }
    const kvector<CGridRow>& mfn_a_GetRows() const { return m_Rows; }
    const kvector<CGridCol>& mfn_a_GetCols() const { return m_Cols; }

private:
    bool mfn_b_GenerateColHead(std::string& out) const;
    bool mfn_b_GenerateDataGrid(std::string& out) const;

    CReportFrameWriter* m_pReportGenerator = nullptr;
    CReportOption* m_pReportOption = nullptr;
    int m_nDataRows = 0;
    int m_nExtraRows = 0;
    std::string m_sColHeadClass;
    std::string m_sOddRowClass;
    std::string m_sEvenRowClass;
    std::string m_sSummaryRowClass;
    std::string m_sSolidRowClass;
    std::string m_sWeekendRowClass;
    kvector<CGridCol> m_Cols;
    kvector<CGridRow> m_Rows;
};
