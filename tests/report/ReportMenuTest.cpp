// Menus of a report set: "menu.js" (checked by node), the period folders of
// the whole-range set, and the static no-script menu block by block.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "report/ReportGenerator.h"
#include "report/ReportOption.h"
#include "stats/WebReportData.h"
#include "store/StatDataManager.h"
#include "tests/report/ReportRunFixture.h"

using kvsatest::ReportRun;

namespace {

// node --check over a script file; "" when it passes, else its output.
std::string NodeCheck(const std::string& sPath, bool& bSkipped) {
    bSkipped = std::system("command -v node >/dev/null 2>&1") != 0;
    if (bSkipped) return "";
    const std::string sOut = sPath + ".check";
    const int rc = std::system(("node --check '" + sPath + "' >'" + sOut + "' 2>&1").c_str());
    return rc == 0 ? "" : kvsatest::ReadFile(sOut);
}

}  // namespace

TEST(ReportMenu, MenuScriptParsesAndListsOnlyTheEnabledPeriodKinds) {
    ReportRun r;
    r.m_profile.m_DestinationOption.m_bDaily = true;
    r.m_profile.m_DestinationOption.m_bYearly = true;
    r.AddDay(2024, 3, 4, 5, true, [](CExDayStatData& d) {
        auto& t = d.m_mapTrackedFile["/dl/\"x\".zip"];
        t.m_i64Hits = 1;
        t.m_dwFlags |= kStatFlagSave;
    });
    r.AddDay(2024, 3, 5, 5);
    // An earlier run's month set is recorded, but monthly sets are off now.
    r.m_pStore->m_mapReportSetFolder[202402] = r.Out("month/202402/");
    ASSERT_TRUE(r.Run());

    const std::string js = kvsatest::ReadFile(r.Out("menu.js"));
    bool bSkipped = false;
    EXPECT_EQ(NodeCheck(r.Out("menu.js"), bSkipped), "") << js;
    if (bSkipped) std::printf("node is not installed: menu.js syntax not checked\n");
    EXPECT_EQ(js.rfind("rightframe = \"basefrm\"\nAutoClose = 1\n", 0), 0u);
    EXPECT_NE(js.find("p100 = insFld(foldersTree, gFld(\"Daily\",\"\"))\n"), std::string::npos);
    // Day labels follow the date order setting.
    const size_t nDay = js.find("insDoc(p100, gLnk(\"R\", \"Mon, ");
    EXPECT_EQ(js.find("\"daily/20240304/index.html\"))\n", nDay), js.find('\n', nDay) - 29) << js;
    EXPECT_NE(js.find("insDoc(p103, gLnk(\"R\", \"2024\", \"year/2024/index.html\"))\n"), std::string::npos);
    EXPECT_EQ(js.find("p101"), std::string::npos);
    EXPECT_EQ(js.find("p102"), std::string::npos);
    // The tracked file's entry: its text escaped for HTML, then for the string.
    EXPECT_NE(js.find("track000.html#"), std::string::npos);
    EXPECT_EQ(js.find("\"x\""), std::string::npos);

    // A period set's menu has its own frame name and no period folders.
    const std::string jsDay = kvsatest::ReadFile(r.Out("daily/20240305/menu.js"));
    EXPECT_EQ(jsDay.rfind("rightframe = \"basefrm2\"\n", 0), 0u);
    EXPECT_EQ(jsDay.find("p100"), std::string::npos);
    EXPECT_EQ(NodeCheck(r.Out("daily/20240305/menu.js"), bSkipped), "");

    // The static menu of the index page holds the same period lists: the day
    // header takes the middle picture, the year header the last one.
    const std::string idx = kvsatest::ReadFile(r.Out("index.html"));
    EXPECT_NE(idx.find("<img src=\"ftv2mnode.gif\" border=\"0\" height=\"22\" width=\"16\"></td>\n<td valign=\"top\">"
                       "<img src=\"ftv2folderopen.gif\" border=\"0\"></td>\n<td nowrap=\"nowrap\" valign=\"middle\" "
                       "width=\"100%\">Daily</td>"),
              std::string::npos)
        << idx;
    EXPECT_NE(idx.find("ftv2mlastnode.gif\" valign=\"top\"><img src=\"ftv2mlastnode.gif\" border=\"0\" height=\"22\" "
                       "width=\"16\"></td>\n<td valign=\"top\"><img src=\"ftv2folderopen.gif\" border=\"0\"></td>\n"
                       "<td nowrap=\"nowrap\" valign=\"middle\" width=\"100%\">Yearly</td>"),
              std::string::npos);
}

TEST(ReportMenu, StaticMenuBlocksAreExact) {
    ReportRun r;
    // One category with two groups: mode 0 gives each group its own page.
    CReportOption& root = r.m_profile.m_ReportOption;
    CReportOption cat = *root.mfn_p_GetChildReportOption(1);  // Activity Statistics
    while (cat.mfn_i_GetChildReportsCount() > 2) {
        CReportOption copy;
        copy = cat;
        cat.mfn_v_RemoveAllChildReport();
        for (int i = 0; i < 2; ++i) cat.mfn_p_AddChildReport(*copy.mfn_p_GetChildReportOption(i));
    }
    root.mfn_v_RemoveAllChildReport();
    root.mfn_p_AddChildReport(cat);
    r.AddDay(2024, 3, 4, 5);
    ASSERT_TRUE(r.Run());

    const CReportOption& c = *root.mfn_p_GetChildReportOption(0);
    const std::string g1 = c.mfn_p_GetChildReportOption(0)->mfn_s_GetReportFileName();
    const std::string g2 = c.mfn_p_GetChildReportOption(1)->mfn_s_GetReportFileName();
    ASSERT_FALSE(g1.empty());
    const std::string want =
        "        <div id=\"domRoot\">\n<div style=\"display: block;\">\n<table border=\"0\" cellpadding=\"0\" "
        "cellspacing=\"0\" width=\"100%\">\n<tbody>\n<tr>\n<td valign=\"top\"><a><img src=\"ftv2folderopen.gif\" "
        "height=\"0\" width=\"0\"></a></td>\n<td nowrap=\"nowrap\" valign=\"middle\" width=\"100%\"></td>\n</tr>\n"
        "</tbody>\n</table>\n</div>\n"
        "          <div style=\"display: block;\">\n<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" "
        "width=\"100%\">\n<tbody>\n<tr>\n<td background=\"ftv2mfirstnode.gif\" valign=\"top\"><img "
        "src=\"ftv2mfirstnode.gif\" border=\"0\" height=\"22\" width=\"16\"></td>\n<td valign=\"top\"><a href=\"" +
        g1 +
        "\" target=\"basefrm\"><img src=\"ftv2folderopen.gif\" border=\"0\"></a></td>\n<td nowrap=\"nowrap\" "
        "valign=\"middle\" width=\"100%\"><a href=\"" +
        g1 +
        "\" target=\"basefrm\">Activity Statistics</a></td>\n"
        "</tr>\n</tbody>\n</table>\n</div>\n";
    auto blockD = [](const std::string& pic, const std::string& page, const std::string& text) {
        return "          <div style=\"display: block;\"><table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" "
               "width=\"100%\">\n<tbody>\n<tr>\n<td background=\"ftv2vertline.gif\" valign=\"top\"><img "
               "src=\"ftv2vertline.gif\" height=\"22\" width=\"16\"></td>\n<td valign=\"top\"><img src=\"" +
               pic + "\" height=\"22\" width=\"16\"></td>\n<td valign=\"top\"><a href=\"" + page +
               "\" target=\"basefrm\" ><img src=\"ftv2doc.gif\" border=\"0\"></a></td>\n<td nowrap=\"nowrap\" "
               "valign=\"middle\" width=\"100%\"><a href=\"" +
               page + "\" target=\"basefrm\">" + text + "</a></td>\n</tr>\n</tbody>\n</table>\n</div>\n";
    };
    const std::string sMenu = r.m_pGen->mfn_s_GenerateNoScriptMenu(false);
    EXPECT_EQ(sMenu, want + blockD("ftv2node.gif", g1, "Summary") + blockD("ftv2lastnode.gif", g2, "Daily") + "</div>");

    // Mode 1: children open the category page at their anchors (block E).
    r.m_profile.m_iPageBreakMode = 1;
    r.Reopen();
    r.AddDay(2024, 3, 4, 5);
    ASSERT_TRUE(r.Run());
    const std::string sMenu1 = r.m_pGen->mfn_s_GenerateNoScriptMenu(false);
    const std::string sCatPage = c.mfn_s_GetReportFileName();
    EXPECT_NE(sMenu1.find("<a href=\"" + sCatPage + "#" + c.mfn_p_GetChildReportOption(1)->mfn_s_GetReportLinkUpName() +
                          "\" target=\"basefrm\" ><img src=\"ftv2doc.gif\""),
              std::string::npos)
        << sMenu1;
    const std::string js = kvsatest::ReadFile(r.Out("menu.js"));
    EXPECT_NE(js.find("p0 = insFld(foldersTree, gFld(\"Activity Statistics\",\"" + sCatPage + "\"))\n"),
              std::string::npos)
        << js;
}
