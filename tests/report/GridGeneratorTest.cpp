/*
 * Builds small tables with CGridGenerator and compares the HTML they produce. A fixture connects
 * the generator to a fake frame writer, which puts plain markers where the page templates would
 * go, so the expected text holds only the generator's own output. Columns are added first, then
 * rows are sized or appended and cells set by row and column. Rendering leaves the table as it is,
 * so a test can render, change a row and render again. Texts are escaped as they are set, which
 * lets some tests read the stored cells without writing a page.
 */
#include <gtest/gtest.h>

#include <regex>

#include "report/GridGenerator.h"
#include "tests/report/FakeFrameWriter.h"
#include "tests/testutil/TestUtil.h"

namespace {

// Each row kind gets a class name of its own, so the class in the output tells which kind the
// generator chose.
class Grid : public ::testing::Test {
protected:
    Grid() : rpt("Top Pages", "Top Pages", emRIDDailyURLAccess, true) {
        grid.mfn_v_SetReportGenerator(&frame);
        grid.mfn_v_SetColHeadClass("t");
        grid.mfn_v_SetOddRowClass("o");
        grid.mfn_v_SetEvenRowClass("e");
        grid.mfn_v_SetSummaryRowClass("sum");
        grid.mfn_v_SetSolidRowClass("s");
        grid.mfn_v_SetWeekEndRowClass("w");
        // The row classes set above survive the reset, as the expected pages show. The report
        // option is set after it.
        grid.mfn_v_Reset();
        grid.mfn_v_SetReportOption(&rpt);
    }

    // What mfn_b_GenerateGrid writes into a fresh page file.
    std::string Render() {
        const std::string sPath = dir.file("page.html");
        {
            // The inner scope closes the file before it is read back; otherwise buffered output
            // could be absent from the text.
            CKFile file;
            EXPECT_TRUE(file.mfn_b_Open(sPath, "wb"));
            EXPECT_TRUE(grid.mfn_b_GenerateGrid(file));
        }
        return kvsatest::ReadFile(sPath);
    }

    // The class of every data row, in order.
    std::string RowClasses() {
        const std::string html = Render();
        static const std::regex re("<tr class=\"([^\"]*)\">");
        std::string out;
        // The first match is the row of column heads, which has a class as well and is left out.
        bool bHead = true;
        for (std::sregex_iterator it(html.begin(), html.end(), re), end; it != end; ++it) {
            if (!bHead) out += (*it)[1].str() + " ";
            bHead = false;
        }
        return out;
    }

    // The smallest table for tests about rows: the columns carry no key and matter only as
    // positions 0 and 1.
    void TwoCols() {
        grid.mfn_v_AddCol("", "", "", true, true);
        grid.mfn_v_AddCol("Hits", "", "", true, true);
    }

    kvsatest::TempDir dir;
    CFakeFrameWriter frame;
    CReportOption rpt;
    CGridGenerator grid;
};

}  // namespace

TEST_F(Grid, SmallTableExactHtml) {
    grid.mfn_v_AddCol("", "", "", true, true);  // row numbers
    // "left" aligns the data cells of this column. With an empty alignment, column 0 is centred
    // and later ones go right; heads are centred in every case.
    grid.mfn_v_AddCol("Pages", "", "left", true, false);  // key column
    grid.mfn_v_AddCol("Hits", "", "", false, true);
    // Three data rows, 0 to 2, followed by two summary rows, 3 and 4. Row 5 below is one past the
    // end and gets appended.
    grid.mfn_v_InitData(3, 2);
    grid.mfn_v_SetNumber(0, 0, 1);
    grid.mfn_v_SetText(0, 1, "<script>alert(1)</script>");
    grid.mfn_v_SetNumber(0, 2, 12);
    // With a single text the path serves as both link target and label, and is escaped in each
    // place.
    grid.mfn_v_SetURL(1, 1, "/a\"b&c");
    grid.mfn_v_SetURL(2, 1, "x'y", "javascript:alert(1)");  // no link for a script target
    // 1536 / 1024 = 1.50 KB.
    grid.mfn_v_SetBandWidth(2, 2, 1536);
    grid.mfn_b_SetRowType(2, emGRTWeekend);
    grid.mfn_v_SetValue(3, 1, "Subtotal");
    grid.mfn_v_SetPercent(3, 2, 0.25);
    grid.mfn_v_SetValue(4, 1, "Total");
    grid.mfn_v_SetValue(5, 1, "after");  // appended: a normal row again

    const std::string want =
        "[table Top Pages]\n"
        "<tr class=\"t\">\n"
        "<td width=\"0%\" nowrap><p align=\"center\">&nbsp;&nbsp;</p></td>\n"
        "<td width=\"100%\"><p align=\"center\">&nbsp;Pages&nbsp;</p></td>\n"
        "<td width=\"0%\" nowrap><p align=\"center\">&nbsp;Hits&nbsp;</p></td>\n"
        "</tr>\n"
        "<tr class=\"e\">\n"
        "<td><p align=\"center\">&nbsp;1&nbsp;</p></td>\n"
        "<td nowrap><p align=\"left\">&nbsp;&lt;script&gt;alert(1)&lt;/script&gt;&nbsp;</p></td>\n"
        "<td><p align=\"right\">&nbsp;12&nbsp;</p></td>\n"
        "</tr>\n"
        "<tr class=\"o\">\n"
        "<td><p align=\"center\">&nbsp;&nbsp;</p></td>\n"
        "<td nowrap><p align=\"left\">&nbsp;<a target=_blank "
        "href=\"/a&quot;b&amp;c\">/a&quot;b&amp;c</a>&nbsp;</p></td>\n"
        "<td><p align=\"right\">&nbsp;&nbsp;</p></td>\n"
        "</tr>\n"
        "<tr class=\"w\">\n"
        "<td><p align=\"center\">&nbsp;&nbsp;</p></td>\n"
        "<td nowrap><p align=\"left\">&nbsp;x&#39;y&nbsp;</p></td>\n"
        "<td><p align=\"right\">&nbsp;1.50&nbsp;KB&nbsp;</p></td>\n"
        "</tr>\n"
        "<tr class=\"sum\">\n"
        "<td><p align=\"center\">&nbsp;&nbsp;</p></td>\n"
        "<td nowrap><p align=\"left\">&nbsp;Subtotal&nbsp;</p></td>\n"
        "<td><p align=\"right\">&nbsp;25.00%&nbsp;</p></td>\n"
        "</tr>\n"
        "<tr class=\"sum\">\n"
        "<td><p align=\"center\">&nbsp;&nbsp;</p></td>\n"
        "<td nowrap><p align=\"left\">&nbsp;Total&nbsp;</p></td>\n"
        "<td><p align=\"right\">&nbsp;&nbsp;</p></td>\n"
        "</tr>\n"
        "<tr class=\"e\">\n"
        "<td><p align=\"center\">&nbsp;&nbsp;</p></td>\n"
        "<td nowrap><p align=\"left\">&nbsp;after&nbsp;</p></td>\n"
        "<td><p align=\"right\">&nbsp;&nbsp;</p></td>\n"
        "</tr>\n"
        "[/table]\n";
    EXPECT_EQ(Render(), want);
}

TEST_F(Grid, HostileTextsInLinksAndTitles) {
    TwoCols();
    // No InitData here: each call names the row just past the end and so appends it, which is how
    // three rows come about.
    grid.mfn_v_SetURLAndTitle(0, 1, "<b>x</b>", "http://h/p?a=\"><script>", "T\"<i>");
    grid.mfn_v_SetFileAndTitle(1, 1, "/f<x>", "'t'");
    grid.mfn_v_SetURL(2, 1, "JavaScript:alert(1)");
    const auto& rows = grid.mfn_a_GetRows();
    ASSERT_EQ(rows.size(), 3u);
    // The target is treated differently from the label: its quote becomes &quot;, but its angle
    // brackets become spaces. The title stands before the link, outside of it.
    EXPECT_EQ(rows[0][1],
              "T&quot;&lt;i&gt;&nbsp;<br>\n&nbsp;<a target=_blank href=\"http://h/p?a=&quot;  script "
              "\">&lt;b&gt;x&lt;/b&gt;</a>");
    EXPECT_EQ(rows[1][1], "&#39;t&#39;&nbsp;<br>\n&nbsp;/f&lt;x&gt;&nbsp;");
    // The check for script targets ignores case, so this one too stays plain text without a link.
    EXPECT_EQ(rows[2][1], "JavaScript:alert(1)");
}

// In the sequences expected here a normal row is odd right after an even row and even after
// anything else. So a weekend or solid row starts the stripes again: "e w e o" and "e o e o s e".
TEST_F(Grid, RowKindsDriveTheStripes) {
    TwoCols();
    grid.mfn_v_InitData(3, 0);
    grid.mfn_b_SetRowType(1, emGRTOdd);
    EXPECT_EQ(RowClasses(), "e o e ");
    grid.mfn_b_SetRowType(1, emGRTWeekend);
    grid.mfn_v_AddACustomRow(emGRTNormal);
    EXPECT_EQ(RowClasses(), "e w e o ");
    grid.mfn_b_SetRowType(1, static_cast<EGridRowType>(9));  // unknown: a normal row
    // A solid row takes markup: the <b> reaches the page unescaped, in one cell across both
    // columns. Callers have to escape any data they put into it.
    grid.mfn_v_AddASolidRow("<b>Solid</b>");
    grid.mfn_v_AddACustomRow(emGRTNormal);
    EXPECT_EQ(RowClasses(), "e o e o s e ");
    EXPECT_NE(Render().find(
                  "<tr class=\"s\">\n<td colspan=\"2\"><p align=\"center\">&nbsp;<b>Solid</b>&nbsp;</p></td>\n</tr>\n"),
              std::string::npos);
}

// A cell call may append exactly one row, the one right after the last. Further out, or below 0,
// it is ignored, so no gap can arise.
TEST_F(Grid, IndexesOutsideTheTableChangeNothing) {
    TwoCols();
    grid.mfn_v_InitData(1, 0);
    grid.mfn_v_SetValue(2, 0, "gap");  // beyond the end
    grid.mfn_v_SetValue(-1, 0, "neg");
    grid.mfn_v_SetValue(0, 2, "col");  // no such column
    // The result is true even though row 5 does not exist; it does not tell whether a row was
    // changed.
    EXPECT_TRUE(grid.mfn_b_SetRowType(5, emGRTSummary));
    EXPECT_EQ(grid.mfn_i_GetRowCount(), 1);
    // Row and column are judged apart: row 1 is next in line and is added, while column 5 does not
    // exist, so both cells stay empty.
    grid.mfn_v_SetValue(1, 5, "x");  // appends the row, sets no cell
    ASSERT_EQ(grid.mfn_i_GetRowCount(), 2);
    EXPECT_EQ(grid.mfn_a_GetRows()[1], (kvector<std::string>{"", ""}));

    // Shrinking keeps the texts of the rows that stay.
    grid.mfn_v_SetValue(0, 1, "kept");
    // Zero data rows and one summary row: row 0 stays but is now the summary row. Its type is
    // assigned anew while its text is not cleared, so a reused table still shows old cells until
    // they are set again.
    grid.mfn_v_InitData(0, 1);
    EXPECT_EQ(grid.mfn_a_GetRows()[0][1], "kept");
    EXPECT_EQ(grid.mfn_a_GetRows()[0].m_eType, emGRTSummary);
}

// Both columns are added with the same arguments, yet the second one gets the full width and the
// number column 0%.
TEST_F(Grid, TableWithoutRowsWritesFrameAndHeadsOnly) {
    TwoCols();
    EXPECT_EQ(Render(),
              "[table Top Pages]\n<tr class=\"t\">\n"
              "<td width=\"0%\" nowrap><p align=\"center\">&nbsp;&nbsp;</p></td>\n"
              "<td width=\"100%\" nowrap><p align=\"center\">&nbsp;Hits&nbsp;</p></td>\n</tr>\n[/table]\n");
}
