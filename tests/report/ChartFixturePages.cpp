// Writes a small report folder for the browser test of the General
// template: pages whose charts the chart writer made (pie, short and long
// lines, column, bar with long labels, three series, dated and month axes,
// series and bars named by long paths that share their beginning, no categories,
// hostile labels, a damaged and a missing chart file, a chart whose script
// is missing), the template's files, a menu.js with folders, an index and a
// left page.
//
//   kvsa-chart-fixtures <empty folder>
//
// Exit status 0 when every file was written.
#include <cstdio>
#include <string>
#include <vector>

#include "base/FileUtil.h"
#include "base/HtmlEscape.h"
#include "base/KFile.h"
#include "report/FlashChartGenerator.h"
#include "report/PageMacro.h"
#include "report/ReportFrameWriter.h"
#include "report/ReportOption.h"
#include "report/ReportTemplate.h"

namespace {

// Opens with "wb", so a file already there is replaced and the bytes go out unchanged; main relies
// on this to overwrite the damaged chart. True only if every byte was written.
bool WriteText(const std::string& sPath, const std::string& sText) {
    CKFile f;
    if (!f.mfn_b_Open(sPath, "wb")) return false;
    return f.Write(sText.data(), static_cast<unsigned>(sText.size())) == sText.size();
}

// A static menu in the shape the report run writes, for the pages'
// noscript and noframes parts: every tree picture it names must exist.
std::string NoScriptMenu() {
    std::string s =
        "<div id=\"domRoot\"><table><tr><td><img src=\"ftv2folderopen.gif\" height=\"0\" "
        "width=\"0\"></td></tr></table>\n";
    const char* const apcszNodes[] = {"ftv2mfirstnode.gif", "ftv2mnode.gif", "ftv2mlastnode.gif"};
    for (const char* pcszNode : apcszNodes) {
        s += std::string("<table><tr><td background=\"") + pcszNode + "\"><img src=\"" + pcszNode +
             "\"></td><td><a href=\"pie.html\" target=\"basefrm\"><img src=\"ftv2folderopen.gif\"></a></td>"
             "<td><a href=\"pie.html\" target=\"basefrm\">Category</a></td></tr></table>\n";
    }
    const char* const apcszDocs[] = {"ftv2node.gif", "ftv2lastnode.gif"};
    for (const char* pcszDoc : apcszDocs) {
        s += std::string(
                 "<table><tr><td background=\"ftv2vertline.gif\"><img src=\"ftv2vertline.gif\"></td>"
                 "<td><img src=\"") +
             pcszDoc +
             "\"></td><td><a href=\"line7.html#Fixture_Line_7\" target=\"basefrm\"><img src=\"ftv2doc.gif\"></a></td>"
             "<td><img src=\"ftv2blank.gif\"></td><td><a href=\"line7.html#Fixture_Line_7\" "
             "target=\"basefrm\">Page</a></td></tr></table>\n";
    }
    return s + "</div>";
}

// Plays the report run in two roles. As macro context it supplies the fixed names, dates and modes
// for the template text that fn_b_ParseHtmlStr expands; as frame writer it is handed to the chart
// generator. It keeps only a reference to the template, which must outlive it.
class CFixtureRun : public CPageMacroContext, public CReportFrameWriter {
public:
    explicit CFixtureRun(const CReportTemplate& tpl) : m_tpl(tpl) {}

    std::string mfn_s_GetProfileName() const override { return "General Profile"; }
    // Contains angle brackets and an ampersand, so the pages show whether the project name is
    // escaped where a macro puts it.
    std::string mfn_s_GetProjectName() const override { return "fixture <site> & co"; }
    int mfn_i_GetPageBreakMode() const override { return 0; }
    std::string mfn_s_GetReportTitle() const override { return ""; }
    int mfn_i_GetCurPeriodIdx() const override { return 0; }
    std::string mfn_s_GetDefaultCategoryFileName() const override { return "pie.html"; }
    CKTime mfn_t_GetFirstRecordTime() const override { return CKTime(2024, 3, 1, 0, 0, 0, 0); }
    CKTime mfn_t_GetLastRecordTime() const override { return CKTime(2024, 3, 31, 23, 59, 59, 0); }
    std::string mfn_s_GenerateNoScriptMenu(bool) override { return NoScriptMenu(); }
    std::string mfn_s_GetCharset() const override { return "UTF-8"; }

    bool mfn_b_BeginGrid(CReportOption&, CKFile&) override { return true; }
    bool mfn_b_EndGrid(CReportOption&, CKFile&) override { return true; }
    bool mfn_b_NewChart(CReportOption& rpt, CKFile& file) override {
        return Put(rpt, m_tpl.m_ChartStyle.m_sHtmlContent, file);
    }
    bool mfn_b_EndChart(CReportOption&, CKFile&) override { return true; }
    void mfn_v_AddRptFile(const std::string& sPath) override { m_aFiles.push_back(sPath); }
    // The callback returns nothing, so the failure is kept in a flag that main checks after each
    // page; nothing resets it.
    void mfn_v_OnFileWriteFailed(const std::string&, int) override { m_bFailed = true; }

    // The fragment expanded for the node, written into the file.
    bool Put(const CReportOption& rpt, const std::string& sFragment, CKFile& file) {
        std::string s;
        fn_b_ParseHtmlStr(*this, rpt, sFragment, s);
        return file.Write(s.data(), static_cast<unsigned>(s.size())) == s.size();
    }

    const CReportTemplate& m_tpl;
    std::vector<std::string> m_aFiles;
    bool m_bFailed = false;
};

// One chart and the page it goes on. Entries for the same page must stand next to each other in
// the list, since main compares a page name only with the last one collected. pcszEngName must be
// unique, as the chart's file names come from it. The defaults let short entries stop after
// aSeries.
struct SFixture {
    const char* pcszPage;
    const char* pcszEngName;
    int nType;
    std::vector<std::string> aCategories;
    std::vector<std::string> aSeries;
    std::string sUnit = "Hits";
    bool bLegend = true;
    int nDecimals = 0;
};

std::vector<std::string> Numbered(const char* pcszPrefix, int n) {
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) out.push_back(pcszPrefix + std::to_string(i));
    return out;
}

// A value that varies by category and series and is never all zero.
double Value(size_t nCategory, size_t nSeries) {
    // Fixed arithmetic gives the same charts on each run. Category 2 of series 1 gives (74 + 53) %
    // 97 = 30, then 30 + 3 + 10 = 43; the smallest possible value is 3.
    return static_cast<double>(((nCategory * 37 + nSeries * 53) % 97) + 3 + 10 * nSeries);
}

bool WriteChart(const std::string& sDir, CFlashChartGenerator& chart, const SFixture& fx, CReportOption& rpt,
                CKFile& page) {
    // One generator serves all the charts, so the previous chart's settings are cleared before
    // this one's are made.
    chart.mfn_v_Reset();
    chart.mfn_v_SetReportOption(&rpt);
    chart.mfn_v_SetYUnitName(fx.sUnit);
    chart.mfn_v_ShowLegend(fx.bLegend);
    chart.mfn_v_SetDecimals(fx.nDecimals);
    chart.mfn_v_SetType(fx.nType);
    // The count goes in before the names and values, which are addressed by index. For the fixture
    // without categories it is 0, both index loops are skipped and the series stays without
    // values.
    chart.mfn_v_SetXCount(static_cast<int>(fx.aCategories.size()));
    for (size_t i = 0; i < fx.aCategories.size(); ++i)
        chart.mfn_b_SetXCoordinateName(static_cast<int>(i), fx.aCategories[i]);
    for (size_t s = 0; s < fx.aSeries.size(); ++s) {
        const int nSeries = chart.mfn_i_AddSeries(fx.aSeries[s]);
        for (size_t i = 0; i < fx.aCategories.size(); ++i)
            chart.mfn_b_SetSeriesValue(nSeries, static_cast<int>(i), Value(i, s));
    }
    return chart.mfn_b_GenerateChart(sDir + "/", page);
}

// One page holding the charts of every fixture named for it, in order.
bool WriteChartPage(const std::string& sDir, CFixtureRun& run, CFlashChartGenerator& chart,
                    const std::vector<SFixture>& fixtures, const std::string& sPage) {
    CKFile page;
    if (!page.mfn_b_Open(sDir + "/" + sPage, "wb")) return false;
    bool bFirst = true;
    CReportOption head("Page", "Page", static_cast<EReportID>(62), true);
    for (const SFixture& fx : fixtures) {
        if (fx.pcszPage != sPage) continue;
        CReportOption rpt(fx.pcszEngName, fx.pcszEngName, static_cast<EReportID>(62), true);
        // The header is written once, just before the first chart of the page, and is expanded
        // with head rather than the chart's own option; so is the footer.
        if (bFirst && !run.Put(head, run.m_tpl.m_PageStyle.m_sHeaderContent, page)) return false;
        bFirst = false;
        if (!WriteChart(sDir, chart, fx, rpt, page)) return false;
    }
    return run.Put(head, run.m_tpl.m_PageStyle.m_sFooterContent, page);
}

std::string JsText(const std::string& s) { return fn_s_JsStringEscape(s); }

// menu.js as the report run writes it: display names JS-escaped, the
// tracked-file text HTML-escaped first.
std::string MenuScript() {
    // Each folder variable (p0, p2, p100) is assigned from insFld before an insDoc line uses it,
    // since the browser runs the script from top to bottom.
    std::string s =
        "rightframe = \"basefrm\"\nAutoClose = 1\nUSETEXTLINKS = 1\nSTARTALLOPEN = 0\nICONPATH = ''\n"
        "foldersTree = gFld(\"<p>Table of Contents</p>\")\n";
    s += "p0 = insFld(foldersTree, gFld(\"Charts\",\"pie.html\"))\n";
    const char* const apcszPages[] = {"pie.html",    "line7.html", "line60.html",
                                      "column.html", "bar.html",   "series3.html"};
    for (const char* pcszPage : apcszPages)
        s += std::string("insDoc(p0, gLnk(\"R\", \"") + pcszPage + "\", \"" + pcszPage + "\"))\n";
    // JsText only keeps the name intact inside the JavaScript string; its markup reaches the menu
    // code as it is. The number set in window.kvsaInjected tells the source if it ever runs: 1 for
    // this name, 2 for the script link, 3 for a chart category.
    s += "p2 = insFld(foldersTree, gFld(\"" + JsText("Odd <img src=x onerror=\"window.kvsaInjected=1\"> & names") +
         "\",\"hostile.html\"))\n";
    // The path is HTML-escaped and then JS-escaped: the JavaScript string is the outer layer and
    // is undone first.
    s += "insDoc(p2, gLnk(\"R\", \"" + JsText(fn_s_HtmlEscape("/a&b <x>.html")) +
         "\", \"hostile.html#Fixture_Hostile\"))\n";
    s += "insDoc(p2, gLnk(\"R\", \"script link\", \"javascript:window.kvsaInjected=2\"))\n";
    s += "p100 = insFld(foldersTree, gFld(\"Daily\",\"\"))\n";
    s += "insDoc(p100, gLnk(\"R\", \"2024-03-01\", \"column.html\"))\n";
    return s;
}

}  // namespace

// Works in a fixed order: load the template, copy its files, write the pages, spoil three of the
// charts, then write the index, left page and menu. Spoiling must follow the pages, because it
// changes files made along with them. A wrong argument count ends with 2, a later failure with 1.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kvsa-chart-fixtures <folder>\n");
        return 2;
    }
    const std::string sDir = argv[1];
    CReportTemplateManager& mgr = CReportTemplateManager::mfn_x_GetInstance();
    // A failed load and an unknown name both end as a null pTpl, so one check covers them.
    CReportTemplate* pTpl = mgr.mfn_b_LoadReportTemplate(std::string(KVSA_RUNTIME_DIR) + "/Template")
                                ? mgr.mfn_p_GetReportTemplateByName("General")
                                : nullptr;
    if (!pTpl) {
        std::fprintf(stderr, "no General template under %s\n", KVSA_RUNTIME_DIR);
        return 1;
    }
    for (const std::string& sFile : pTpl->m_aCopyFiles) {
        if (!fn_b_CopyFile(pTpl->mfn_s_GetFullPathFromFileName(sFile), sDir + "/" + sFile, false)) {
            std::fprintf(stderr, "cannot copy %s\n", sFile.c_str());
            return 1;
        }
    }

    // chart gets a pointer to run. Being declared after it, chart is destroyed first.
    CFixtureRun run(*pTpl);
    CFlashChartGenerator chart;
    chart.mfn_v_SetReportGenerator(&run);
    const std::vector<std::string> aBrowsers = {"Firefox", "Chrome", "Safari", "Opera", "Edge"};
    std::vector<std::string> aLong;
    for (int i = 1; i <= 10; ++i)
        aLong.push_back("/a/rather/long/path/of/the/site/number-" + std::to_string(i) +
                        "/index.html?page=" + std::to_string(i));
    // Daily series of pages that share a long beginning, over four dated days.
    std::vector<std::string> aPosts;
    // aPosts serves twice: as six series names on dates.html and as six bar labels on posts.html.
    for (int i = 1; i <= 6; ++i)
        aPosts.push_back("/blog/2024/03/parsing-logs-with-awk-part-" + std::to_string(i) + ".html");
    const std::vector<std::string> aDays = {"2015/05/17", "2015/05/18", "2015/05/19", "2015/05/20"};
    const std::vector<std::string> aMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The damaged, missing and xmlonly entries are written like the others and altered further
    // down. The hostile entry includes a byte, \xe9, that is not valid UTF-8 where it stands,
    // although mfn_s_GetCharset answers UTF-8.
    const std::vector<SFixture> fixtures = {
        {"pie.html", "Fixture Pie", emCTPie, aBrowsers, {"Hits"}},
        {"line7.html", "Fixture Line 7", emCTLine, Numbered("Day ", 7), {"Visits"}, "Visits", false},
        {"line60.html", "Fixture Line 60", emCTLine, Numbered("D", 60), {"Hits"}, "Hits", false},
        {"column.html", "Fixture Column", emCTColumn, Numbered("H", 24), {"Hits"}, "Hits", false},
        {"bar.html", "Fixture Bar", emCTBar, aLong, {"Hits"}, "Hits", false},
        {"series3.html",
         "Fixture Series 3",
         emCTLine,
         Numbered("Day ", 12),
         {"Hits", "Visits", "Page Views"},
         "Hits",
         true,
         2},
        {"empty.html", "Fixture Empty", emCTLine, {}, {"Hits"}},
        {"hostile.html",
         "Fixture Hostile",
         emCTColumn,
         {"<img src=x onerror=\"window.kvsaInjected=3\">", "a & b \"q\" 's'", "caf\xe9 latin-1", "</script><b>x</b>"},
         {"<b>bold</b> & \"series\""},
         "Hits <i>&amp;</i>",
         true},
        {"damaged.html", "Fixture Damaged", emCTPie, aBrowsers, {"Hits"}},
        {"missing.html", "Fixture Missing", emCTPie, aBrowsers, {"Hits"}},
        {"xmlonly.html", "Fixture Xml Only", emCTColumn, Numbered("M", 12), {"Hits"}, "Hits", false},
        {"dates.html", "Fixture Dates", emCTLine, aDays, aPosts, "Pageviews", true},
        {"months.html", "Fixture Months", emCTLine, aMonths, {"Visits"}, "Visits", false},
        {"posts.html", "Fixture Posts", emCTBar, aPosts, {"Hits"}, "Hits", false},
        {"several.html", "Fixture Several Pie", emCTPie, aBrowsers, {"Hits"}},
        {"several.html", "Fixture Several Bar", emCTBar, Numbered("Page ", 4), {"Hits"}, "Hits", false},
        {"several.html", "Fixture Several Line", emCTLine, Numbered("Day ", 31), {"Hits", "Visits"}},
    };
    std::vector<std::string> aPages;
    for (const SFixture& fx : fixtures) {
        if (aPages.empty() || aPages.back() != fx.pcszPage) aPages.push_back(fx.pcszPage);
    }
    for (const std::string& sPage : aPages) {
        if (!WriteChartPage(sDir, run, chart, fixtures, sPage) || run.m_bFailed) {
            std::fprintf(stderr, "cannot write %s\n", sPage.c_str());
            return 1;
        }
    }
    // The damaged chart: its XML cut in the middle, in both files.
    const std::string sDamaged = sDir + "/Fixture_Damaged.xml";
    CKFile in;
    // At most 4096 bytes are read; the string is then cut to the count really read, and after that
    // to half, which leaves the XML unfinished.
    std::string sXml(4096, '\0');
    if (!in.mfn_b_Open(sDamaged, "rb")) return 1;
    sXml.resize(in.Read(sXml.data(), static_cast<unsigned>(sXml.size())));
    // Closed before WriteText opens the same path for writing.
    in.mfn_v_Close();
    sXml.resize(sXml.size() / 2);
    // The XML and the script built from it get the same cut text, so both ways of loading the
    // chart meet the damage. substr(3) leaves the first three bytes out of the script and throws
    // if fewer than three remain.
    if (!WriteText(sDamaged, sXml) ||
        !WriteText(sDamaged + ".js", fn_s_BuildChartScript("Fixture_Damaged.xml", sXml.substr(3))))
        return 1;
    // The missing chart, and a chart that only a server can give.
    if (std::remove((sDir + "/Fixture_Missing.xml").c_str()) != 0 ||
        std::remove((sDir + "/Fixture_Missing.xml.js").c_str()) != 0 ||
        std::remove((sDir + "/Fixture_Xml_Only.xml.js").c_str()) != 0)
        return 1;

    CReportOption root("Root", "Root", static_cast<EReportID>(10001), true);
    CKFile index, left;
    // The chain stops at the first failure, so nothing is put into a file that did not open.
    if (!index.mfn_b_Open(sDir + "/index.html", "wb") || !run.Put(root, pTpl->m_sIndexFileContent, index) ||
        !left.mfn_b_Open(sDir + "/" + pTpl->m_sLeftMenuPage, "wb") ||
        !run.Put(root, pTpl->m_sLeftMenuPageContent, left) || !WriteText(sDir + "/menu.js", MenuScript()))
        return 1;
    // Counts the paths reported through mfn_v_AddRptFile; the files removed above are not taken
    // off.
    std::printf("%zu chart files\n", run.m_aFiles.size());
    return 0;
}
