/*
 * Checks how fn_b_ParseHtmlStr replaces %name% macros in page text, from the accepted syntax to
 * the escaping of values. The fixture pairs a fake run context, whose public fields feed its
 * getters, with one report node; a test sets fields and then calls Expand, which hands both to the
 * parser and returns the text. The getters read the fields at call time, so a change shows at the
 * next Expand. Two kinds of text are kept apart: language texts are expanded again and keep their
 * markup, while names and titles from the run are escaped and not scanned again.
 */
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "base/FormatSettings.h"
#include "base/KSize.h"
#include "report/PageBreakMode.h"
#include "report/PageMacro.h"
#include "report/ReportOption.h"

namespace {

class FakeRun : public CPageMacroContext {
public:
    std::string mfn_s_GetProfileName() const override { return sProfile; }
    std::string mfn_s_GetProjectName() const override { return sProject; }
    int mfn_i_GetPageBreakMode() const override { return nMode; }
    std::string mfn_s_GetReportTitle() const override { return sTitle; }
    int mfn_i_GetCurPeriodIdx() const override { return nPeriod; }
    std::string mfn_s_GetDefaultCategoryFileName() const override { return sDefaultFile; }
    CKTime mfn_t_GetFirstRecordTime() const override { return tFirst; }
    CKTime mfn_t_GetLastRecordTime() const override { return tLast; }
    // The two answers differ so that the expected text shows which argument the parser passed:
    // period index 0 asks for the sets, 20240305 does not.
    std::string mfn_s_GenerateNoScriptMenu(bool bWithPeriodSets) override {
        return bWithPeriodSets ? "<ul>menu+sets</ul>" : "<ul>menu</ul>";
    }
    // A key without an entry comes back as itself, so an untouched run prints "Report Title" for
    // %reporttitle%. Entries in texts replace the wording for one test.
    std::string mfn_s_QueryReportText(const char* pcszKey) const override {
        const auto it = texts.find(pcszKey);
        return it == texts.end() ? pcszKey : it->second;
    }
    std::string mfn_s_GetCharset() const override { return sCharset; }
    CKTime mfn_t_GetCurTime() const override { return tNow; }

    std::string sProfile = "General Profile";
    std::string sProject = "My Site";
    int nMode = emPBMPerGroup;
    // While this is empty, the report and page titles come from the language texts; once set, it
    // replaces them.
    std::string sTitle;
    int nPeriod = 0;
    std::string sDefaultFile = "General_Statistics.html";
    CKTime tFirst = CKTime(2024, 3, 5, 14, 7, 9, 0);
    CKTime tLast = CKTime(2024, 3, 6, 1, 2, 3, 0);
    CKTime tNow = CKTime(2024, 3, 7, 9, 0, 0, 0);
    std::string sCharset = "UTF-8";
    std::map<std::string, std::string> texts;
};

class PageMacro : public testing::Test {
protected:
    void SetUp() override {
        // The date format is global to the process, so the old value is kept here and put back in
        // TearDown; otherwise the format a test picks would leak into later tests.
        m_nOldDateFormat = fn_i_GetDateFormat();
        fn_v_SetDateFormat(3);  // day first
        node.mfn_v_SetChartSize(CKSize(600, 300));
    }
    void TearDown() override { fn_v_SetDateFormat(m_nOldDateFormat); }

    std::string Expand(const std::string& s) { return Expand(s, node); }
    std::string Expand(const std::string& s, const CReportOption& n) {
        // Starts non-empty so that a parser that appends to the result, or leaves it untouched for
        // empty input, fails the comparison.
        std::string out = "left over";
        EXPECT_TRUE(fn_b_ParseHtmlStr(run, n, s, out)) << s;
        return out;
    }

    FakeRun run;
    CReportOption node{"Top Referring URL", "Top Referring URL", emRIDTopReferringURLBar, true};
    int m_nOldDateFormat = 0;
};

}  // namespace

TEST_F(PageMacro, EveryMacroAndTheSyntax) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A macro is a pair of percent signs around a name, matched without regard to case. An unknown
    // or empty name gives nothing, so "100%%" becomes "100". A percent sign whose following text
    // is no name stays, and the search goes on behind it: in "50% of %reporttitle%" the first sign
    // is kept and the second opens the macro. A hyphen, a dot or a non-ASCII byte makes the whole
    // piece plain text.
    const Case cases[] = {
        {"%categorytitle%", "Top Referring URL "},
        {"%profilename%", "General Profile"},
        {"%projectname%", "My Site"},
        {"%reporttitle%", "Report Title"},
        {"%pagetitle%", "Page Title"},
        {"%timerrangesubtitle%", "Time Range Subtitle"},
        {"%timerange%", "Tue, 05 Mar 2024 14:07:09 - Wed, 06 Mar 2024 01:02:03"},
        {"%generationtime%", "Thu, 07 Mar 2024 09:00:00"},
        {"%rightframe%|%leftrame%", "basefrm|treeframe"},
        {"%noscriptmenu%", "<ul>menu+sets</ul>"},
        {"%defaultcategoryfile%", "General_Statistics.html"},
        {"%charttitle%|%sectiontitle%|%tabletitle%", "Top Referring URL|Top Referring URL|Top Referring URL"},
        {"%sectionname%", "Top_Referring_URL"},
        {"%chartwidth%x%chartheight%", "600x300"},
        {"%charset%", "charset=UTF-8"},
        {"%ReportTitle%|%REPORTTITLE%", "Report Title|Report Title"},
        // Misspellings are the names; the correct spellings are unknown.
        {"[%timerangesubtitle%][%leftframe%]", "[][]"},
        {"%%", ""},
        {"100%%", "100"},
        {"50% of %reporttitle%", "50% of Report Title"},
        {"%foo%", ""},
        {"%chart-file%", "%chart-file%"},
        {"%chart.file%", "%chart.file%"},
        {"width=100%", "width=100%"},
        {"%a\xc3\xa9%", "%a\xc3\xa9%"},
        {"<td width=\"50%\">%projectname%</td>", "<td width=\"50%\">My Site</td>"},
        {"", ""},
        // A page header fragment.
        {"<title>%projectname% - %categorytitle%</title>\n<h1>%categorytitle%</h1>\n"
         "<p class=\"timerange\">%projectname% &middot; %timerange%</p>",
         "<title>My Site - Top Referring URL </title>\n<h1>Top Referring URL </h1>\n"
         "<p class=\"timerange\">My Site &middot; Tue, 05 Mar 2024 14:07:09 - Wed, 06 Mar 2024 01:02:03</p>"},
    };
    for (const Case& c : cases) EXPECT_EQ(Expand(c.in), c.out) << c.in;
}

TEST_F(PageMacro, ValuesThatDependOnTheRun) {
    // In single-page mode the category title is the report title, without the trailing space that
    // the node's own title gets in the other two modes.
    run.nMode = emPBMSinglePage;
    EXPECT_EQ(Expand("%categorytitle%"), "Report Title");
    run.nMode = emPBMPerCategory;
    EXPECT_EQ(Expand("%categorytitle%"), "Top Referring URL ");

    run.nPeriod = 20240305;
    EXPECT_EQ(Expand("%rightframe%|%leftrame%|%noscriptmenu%"), "basefrm2|treeframe2|<ul>menu</ul>");

    // An empty charset drops the "charset=" prefix too, not just the value.
    run.sCharset = "";
    EXPECT_EQ(Expand("<meta content=\"text/html; %charset%\">"), "<meta content=\"text/html; \">");

    // A title from the command line is written as given, never expanded.
    run.sTitle = "Weekly %projectname%";
    EXPECT_EQ(Expand("%reporttitle%|%pagetitle%"), "Weekly %projectname%|Weekly %projectname% : ");
    run.nMode = emPBMSinglePage;
    EXPECT_EQ(Expand("%categorytitle%"), "Weekly %projectname%");

    fn_v_SetDateFormat(0);  // year first
    EXPECT_EQ(Expand("%generationtime%"), "Thu, 2024 Mar 07 09:00:00");

    // The id is the run's current time followed by at least one more digit. Those last digits are
    // left open, hence a pattern instead of a fixed text.
    const std::string sChart = Expand("%chartfile%");
    EXPECT_TRUE(std::regex_match(
        sChart, std::regex("Top_Referring_URL\\.xml\\?id=" + std::to_string(run.tNow.GetTime()) + "[0-9]+")))
        << sChart;
}

TEST_F(PageMacro, LanguageTextsAreExpandedWithoutEnd) {
    // A macro met again inside its own expansion gives nothing, which ends the recursion. In the
    // "Report Title" text the inner %reporttitle% vanishes and only the subtitle behind it is
    // expanded. The <b> tags stay, as language texts are not escaped.
    run.texts["Time Range Subtitle"] = "From %TimeRange% <b>for</b> %projectname%";
    run.texts["Report Title"] = "Stats: %reporttitle%%timerrangesubtitle%";
    run.texts["Page Title"] = "%pagetitle%%categorytitle%| ";
    EXPECT_EQ(Expand("%timerrangesubtitle%"),
              "From Tue, 05 Mar 2024 14:07:09 - Wed, 06 Mar 2024 01:02:03 <b>for</b> My Site");
    EXPECT_EQ(Expand("%reporttitle%"),
              "Stats: From Tue, 05 Mar 2024 14:07:09 - Wed, 06 Mar 2024 01:02:03 <b>for</b> My Site");
    EXPECT_EQ(Expand("%pagetitle%"), "Top Referring URL | ");

    // In single-page mode the category title is the report title, which here
    // names the category title again.
    run.nMode = emPBMSinglePage;
    // Both directions end after one round: the category title opens the report title, whose inner
    // %categorytitle% is already being expanded and gives nothing, leaving "T()".
    run.texts["Report Title"] = "T(%categorytitle%)";
    EXPECT_EQ(Expand("%categorytitle%"), "T()");
    EXPECT_EQ(Expand("%reporttitle%"), "T()");
}

TEST_F(PageMacro, OutsideTextIsEscaped) {
    run.sProject = "../../etc<b>";
    run.sProfile = "a/b \"x\" & 'y'";
    run.sTitle = "<script>alert(1)</script>";
    run.sDefaultFile = "x\" onload=\"evil.html";
    run.sCharset = "utf-8\"><script>";
    // Both names are empty, so the titles below can only come from the tracked file name.
    CReportOption tracked("", "", emRIDFileGroup, true);
    tracked.mfn_v_SetTrackedFileName("/dl/<img src=x onerror=alert(1)>.zip");

    EXPECT_EQ(Expand("%projectname%|%profilename%"), "../../etc&lt;b&gt;|a/b &quot;x&quot; &amp; &#39;y&#39;");
    EXPECT_EQ(Expand("%reporttitle%|%pagetitle%"),
              "&lt;script&gt;alert(1)&lt;/script&gt;|&lt;script&gt;alert(1)&lt;/script&gt; : ");
    EXPECT_EQ(Expand("%defaultcategoryfile%"), "x&quot; onload=&quot;evil.html");
    EXPECT_EQ(Expand("%charset%"), "charset=utf-8&quot;&gt;&lt;script&gt;");
    const std::string sName = "/dl/&lt;img src=x onerror=alert(1)&gt;.zip";
    EXPECT_EQ(Expand("%charttitle%|%sectiontitle%|%tabletitle%", tracked), sName + "|" + sName + "|" + sName);
    EXPECT_EQ(Expand("%categorytitle%", tracked), sName + " ");
    // Only the absence of markup characters is checked here, not the exact name, because the chart
    // file carries a varying id.
    const std::string sAll = Expand("%sectionname%|%chartfile%", tracked);
    EXPECT_EQ(sAll.find_first_of("<>\"'"), std::string::npos) << sAll;

    // Values are never scanned again: a name holding a macro stays text.
    run.sProject = "%profilename%";
    EXPECT_EQ(Expand("%projectname%"), "%profilename%");
}

TEST_F(PageMacro, ResultMayBeTheInput) {
    std::string s = "<h1>%categorytitle%</h1>%";
    // Input and result are the same string, so the parser must not clear or overwrite the result
    // while it still reads the input. The lone percent sign at the end has to survive as well.
    EXPECT_TRUE(fn_b_ParseHtmlStr(run, node, s, s));
    EXPECT_EQ(s, "<h1>Top Referring URL </h1>%");
}
