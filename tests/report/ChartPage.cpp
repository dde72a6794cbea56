/*
 * Runs a report's chart builder against a fixture period and reads the resulting chart file back
 * into plain fields. Run looks up the dispatch row, builds a report option from the identifier's
 * English name and calls the builder with a page file; Chart passes the file it left to the regex
 * parser. The parser leaves entities such as &amp; as they stand, so expected labels must be
 * written escaped.
 */
#include "tests/report/ChartPage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <regex>

#include "base/KFile.h"

namespace reportfixture {

SChartData fn_x_ParseChart(const std::string& sXml) {
    SChartData d;
    std::smatch m;
    if (std::regex_search(sXml, m, std::regex("<chart_type>([^<]*)</chart_type>"))) d.sType = m[1];
    d.bLegend = sXml.find("<legend layout='hide'/>") == std::string::npos;
    if (std::regex_search(sXml, m, std::regex("suffix_[hv]=' ([^']*)'"))) d.sUnit = m[1];
    if (std::regex_search(sXml, m, std::regex("decimals='([0-9]+)'"))) d.nDecimals = std::stoi(m[1]);
    const size_t nData = sXml.find("<chart_data>");
    if (nData == std::string::npos) return d;
    static const std::regex reRow("<row>\n([\\s\\S]*?)</row>\n");
    // The \1 makes the closing tag match the opening one. The <null /> corner of the header row
    // matches neither name, so it adds no label.
    static const std::regex reCell("<(string|number)>([^<]*)</\\1>");
    bool bFirst = true;
    for (std::sregex_iterator it(sXml.begin() + static_cast<std::ptrdiff_t>(nData), sXml.end(), reRow), end; it != end;
         ++it, bFirst = false) {
        // The cell iterator keeps pointing into this string, so it must be a named copy that lives
        // through the inner loop.
        const std::string sRow = (*it)[1];
        std::vector<std::pair<std::string, std::string>> cells;
        for (std::sregex_iterator c(sRow.begin(), sRow.end(), reCell); c != end; ++c)
            cells.emplace_back((*c)[1], (*c)[2]);
        if (bFirst) {
            for (const auto& c : cells) d.aLabels.push_back(c.second);
            continue;
        }
        auto& series = d.aSeries.emplace_back();
        for (const auto& c : cells) {
            if (c.first == "string")
                series.first = c.second;
            else
                series.second.push_back(std::stod(c.second));
        }
    }
    return d;
}

int fn_i_XmlLint(const std::string& sPath) {
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0) return -1;
    return std::system(("xmllint --noout '" + sPath + "' 2>/dev/null").c_str()) == 0 ? 1 : 0;
}

CChartPage::CChartPage(EReportFixtureLog e, bool bSiteURL) : CBuilderPage(e, bSiteURL) {
    pChart = new CFlashChartGenerator;
    gen.mfn_v_SetChartGenerator(pChart);
    pChart->mfn_v_SetReportGenerator(&frame);
    gen.m_sCurReportPath = dir.path() + "/";
}

std::string CChartPage::Run(CReportDispatchRows rows, int iReportID, const SChartOptions& o, bool* pbResult) {
    const SReportDispatchRow* pRow = fn_p_FindDispatchRow(rows, iReportID);
    // EXPECT_TRUE records the failure but does not return, so the next line must leave before pRow
    // is used.
    EXPECT_TRUE(pRow && pRow->pfnBuilder) << "no builder for report " << iReportID;
    if (!pRow || !pRow->pfnBuilder) return {};
    const EReportID eID = static_cast<EReportID>(iReportID);
    const std::string sName = CReportOption::mfn_s_GetReportIDEngName(eID);
    CReportOption rpt(sName, sName, eID, true);
    rpt.mfn_v_SetItemCount(o.nItems);
    rpt.mfn_v_SetSortFieldType(o.eSort);
    if (o.eType != emRTNone) rpt.mfn_v_SetReportType(o.eType);
    const std::string sChart = dir.file(rpt.mfn_s_GetReportChartFileName());
    // A chart left by an earlier run for the same report would make the stat below report a file
    // that this builder never wrote.
    std::remove(sChart.c_str());
    bool bResult = false;
    {
        CKFile file;
        EXPECT_TRUE(file.mfn_b_Open(dir.file("page.html"), "wb"));
        bResult = pRow->pfnBuilder(gen, rpt, file, pRow->iArg);
    }
    if (pbResult) *pbResult = bResult;
    struct stat st {};
    return stat(sChart.c_str(), &st) == 0 ? sChart : std::string();
}

SChartData CChartPage::Chart(CReportDispatchRows rows, int iReportID, const SChartOptions& o) {
    const std::string sPath = Run(rows, iReportID, o);
    return sPath.empty() ? SChartData{} : fn_x_ParseChart(kvsatest::ReadFile(sPath));
}

}  // namespace reportfixture
