/*
 * Binds a report generator to a fixture period and project, runs one builder from a dispatch table
 * into a file in a temporary directory, and turns the written HTML back into cell strings. The
 * constructor hands generator, grid writer and store the addresses of sibling members, so those
 * members must live as long as the page object is used. A test changes the period or the options
 * first, calls Render, then passes the returned text to fn_x_ParseTable and compares rows through
 * fn_s_JoinCells.
 */
#include "tests/report/TopGridPage.h"

#include <gtest/gtest.h>

#include <regex>

#include "base/KFile.h"

namespace reportfixture {

CTableCells fn_x_ParseTable(const std::string& sHtml) {
    static const std::regex reRow("<tr class=\"[^\"]*\">\n([\\s\\S]*?)</tr>\n");
    static const std::regex reCell("<td[^>]*><p align=\"[a-z]*\">&nbsp;([\\s\\S]*?)&nbsp;</p></td>\n");
    CTableCells rows;
    for (std::sregex_iterator it(sHtml.begin(), sHtml.end(), reRow), end; it != end; ++it) {
        // The inner match iterators point into sRow, so the row text needs a named string that
        // outlives the loop; a temporary would leave them dangling.
        const std::string sRow = (*it)[1].str();
        std::vector<std::string>& cells = rows.emplace_back();
        for (std::sregex_iterator c(sRow.begin(), sRow.end(), reCell); c != end; ++c) cells.push_back((*c)[1].str());
    }
    return rows;
}

std::string fn_s_JoinCells(const std::vector<std::string>& cells) {
    std::string s;
    // Empty cells keep their separator: {"a", "", "b"} gives "a||b".
    for (size_t i = 0; i < cells.size(); ++i) s += (i ? "|" : "") + cells[i];
    return s;
}

CBuilderPage::CBuilderPage(EReportFixtureLog e, bool bSiteURL) : setup(bSiteURL) {
    fn_v_FillPeriod(period, setup, e);
    store.m_pProject = &setup.project;
    store.m_pProfile = &setup.profile;
    auto* pGrid = new CGridGenerator;
    gen.mfn_v_SetGridGenerator(pGrid);
    pGrid->mfn_v_SetReportGenerator(&frame);
    pGrid->mfn_v_SetColHeadClass("head");
    pGrid->mfn_v_SetOddRowClass("odd");
    pGrid->mfn_v_SetEvenRowClass("even");
    pGrid->mfn_v_SetSummaryRowClass("sum");
    pGrid->mfn_v_SetSolidRowClass("solid");
    pGrid->mfn_v_SetWeekEndRowClass("weekend");
    CTableStyle& style = tmpl.m_TableStyle;
    style.m_sSolidRowClass = "solid";
    style.m_sOddRowClass = "odd";
    style.m_sEvenRowClass = "even";
    style.m_sSummaryRowClass = "sum";
    style.m_sWeekendRowClass = "weekend";
    gen.m_pReportTemplate = &tmpl;
    gen.m_pReportData = &period;
    gen.m_pStatDataManager = &store;
}

std::string CBuilderPage::Render(CReportDispatchRows rows, int iReportID, int nItems, ERptSortFieldType eSort,
                                 bool* pbResult) {
    const SReportDispatchRow* pRow = nullptr;
    // The first row with the id wins; a later duplicate is ignored.
    for (const SReportDispatchRow& r : rows)
        if (r.iReportID == iReportID && !pRow) pRow = &r;
    EXPECT_TRUE(pRow && pRow->pfnBuilder) << "no builder for report " << iReportID;
    if (!pRow || !pRow->pfnBuilder) return {};
    CReportOption rpt("Report", "Report", static_cast<EReportID>(iReportID), true);
    rpt.mfn_v_SetItemCount(nItems);
    rpt.mfn_v_SetSortFieldType(eSort);
    const std::string sPath = dir.file("page" + std::to_string(iReportID) + ".html");
    bool bResult = false;
    {
        // The block ends the file object's life before ReadFile opens the same path.
        CKFile file;
        EXPECT_TRUE(file.mfn_b_Open(sPath, "wb"));
        bResult = pRow->pfnBuilder(gen, rpt, file, pRow->iArg);
    }
    if (pbResult) *pbResult = bResult;
    return kvsatest::ReadFile(sPath);
}

}  // namespace reportfixture
