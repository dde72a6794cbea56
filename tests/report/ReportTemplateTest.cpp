/*
 * Builds report template folders on disk, loads them and checks which values and file contents end
 * up in the CReportTemplate fields. The helpers produce description text that names the fragment
 * files f1 to f9 and write those files with numbered content, so a field's value shows which file
 * it came from. Some tests load a whole folder through the shared manager, which has to be emptied
 * after each test; others set the path of a single CReportTemplate and then load its main.xml. The
 * last test needs no files, because it only turns names into paths.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "base/KException.h"
#include "report/ReportTemplate.h"
#include "tests/testutil/TestUtil.h"

using kvsatest::TempDir;
using kvsatest::WriteFile;

namespace {

// The nine fragment entries of a description, with file names f1..f9 unless
// the test gives its own lines.
std::string Fragments() {
    // The entries for f6 and f7 belong to the table style and come from TableStyle(), so a
    // description needs both strings to name all nine files. A test can add a table style of its
    // own instead.
    return "<indexfile><file><name>f1</name></file></indexfile>\n"
           "<leftmenupage><file><name>f2</name></file></leftmenupage>\n"
           "<chartstyle><html><file><name>f3</name></file></html></chartstyle>\n"
           "<pagestyle><headerfile><file><name>f4</name></file></headerfile>"
           "<footerfile><file><name>f5</name></file></footerfile></pagestyle>\n"
           "<sectionstyle><headerfile><file><name>f8</name></file></headerfile>"
           "<footerfile><file><name>f9</name></file></footerfile></sectionstyle>\n";
}

// Gives classes for the title and solid rows only. The absent weekendrow lets a test see the solid
// class take its place.
std::string TableStyle() {
    return "<tablestyle><headerfile><file><name>f6</name></file></headerfile>"
           "<footerfile><file><name>f7</name></file></footerfile>"
           "<titlerow><class>t</class></titlerow><solidrow><class>s</class></solidrow></tablestyle>\n";
}

// Writes folder/<name>/main.xml and the fragments f1..f9 ("<fragment k>").
std::string MakeTemplate(const TempDir& dir, const std::string& sName, const std::string& sMain) {
    const std::string sFolder = dir.file(sName);
    // The folder must exist before main.xml can be written into it.
    mkdir(sFolder.c_str(), 0755);
    WriteFile(sFolder + "/main.xml", sMain);
    // The number inside the content ties a field to its file: "<fragment 9>" can only come from
    // f9. All nine files are written even when sMain names none of them.
    for (int k = 1; k <= 9; ++k) WriteFile(sFolder + "/f" + std::to_string(k), "<fragment " + std::to_string(k) + ">");
    return sFolder;
}

class Templates : public ::testing::Test {
protected:
    // The manager instance outlives the fixture, so templates left in it would still be there for
    // the next test. This runs before dir is destroyed.
    void TearDown() override { mgr.mfn_v_RemoveAllReportTemplate(); }
    CReportTemplateManager& mgr = CReportTemplateManager::mfn_x_GetInstance();
    TempDir dir;
};

}  // namespace

TEST_F(Templates, ShippedTemplateLoadsWithAllItsFiles) {
    const std::string sRoot = std::string(KVSA_RUNTIME_DIR) + "/Template";
    ASSERT_TRUE(mgr.mfn_b_LoadReportTemplate(sRoot));
    // The template calls itself "General", so finding it as "GENERAL" shows that the lookup
    // ignores case.
    CReportTemplate* p = mgr.mfn_p_GetReportTemplateByName("GENERAL");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_sName, "General");
    EXPECT_EQ(p->m_sPath, sRoot + "/General");
    EXPECT_EQ(p->m_ChartStyle.m_Font.m_sName, "Verdana");
    EXPECT_EQ(p->m_ChartStyle.m_Font.m_nSize, 9);
    const CTableStyle& t = p->m_TableStyle;
    // Joining the six classes checks them in one comparison, in the order title, solid, odd, even,
    // summary, weekend.
    EXPECT_EQ(t.m_sTitleRowClass + t.m_sSolidRowClass + t.m_sOddRowClass + t.m_sEvenRowClass + t.m_sSummaryRowClass +
                  t.m_sWeekendRowClass,
              "titlerowsolidrowoddrowevenrowsummaryrowweekendrow");
    // The element type is spelled out because addresses taken through p are std::string* and those
    // through the const reference t are const std::string*, so a bare braced list could not deduce
    // one type.
    for (const std::string* s : std::initializer_list<const std::string*>{
             &p->m_sIndexFileContent, &p->m_sLeftMenuPageContent, &p->m_ChartStyle.m_sHtmlContent,
             &p->m_PageStyle.m_sHeaderContent, &p->m_PageStyle.m_sFooterContent, &t.m_sHeaderContent,
             &t.m_sFooterContent, &p->m_SectionStyle.m_sHeaderContent, &p->m_SectionStyle.m_sFooterContent})
        EXPECT_FALSE(s->empty());
    EXPECT_NE(p->m_PageStyle.m_sHeaderContent.find("href=\"style.css\""), std::string::npos);
    // Must stop the test on failure, since the next check forms begin() + 3. More than three files
    // are allowed, but the first three and their order are fixed.
    ASSERT_GE(p->m_aCopyFiles.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(p->m_aCopyFiles.begin(), p->m_aCopyFiles.begin() + 3),
              (std::vector<std::string>{"style.css", "menu-tree.js", "chart-player.js"}));
    for (const std::string& f : p->m_aCopyFiles)
        EXPECT_TRUE(kvsatest::ReadFile(p->mfn_s_GetFullPathFromFileName(f)).size() > 0) << f;
}

TEST_F(Templates, DamagedDescriptionsAreSkippedAndTheOthersLoad) {
    kvsatest::CapturedRunLog log;
    // This description sits inside a wrapping node while z_second has its nodes at the top level;
    // both forms have to load.
    MakeTemplate(dir, "a_good", "<tpl>\n<name>Good</name>\n" + Fragments() + TableStyle() + "</tpl>\n");
    // Here the name node is absent, while c_novalue has one with nothing in it. The two cases are
    // told apart by different log messages below.
    MakeTemplate(dir, "b_noname", "<file>\n</file>\n<indexfile><file><title>x</title></file></indexfile>\n");
    MakeTemplate(dir, "c_novalue", "<name></name>\n");
    MakeTemplate(dir, "d_unclosed", "<name>X</name>\n<pagestyle\n");
    MakeTemplate(dir, "e_syntax", "<name>X</name>\n</other>\n");
    mkdir(dir.file("f_nomain").c_str(), 0755);
    WriteFile(dir.file("plainfile"), "not a folder");
    MakeTemplate(dir, "z_second", "<name>Second</name>\n" + Fragments() + TableStyle());

    ASSERT_TRUE(mgr.mfn_b_LoadReportTemplate(dir.path()));
    // Stopping here on a wrong count keeps the loop below from dereferencing a null result for an
    // index past the end.
    ASSERT_EQ(mgr.mfn_i_GetReportTemplateCount(), 2);
    std::vector<std::string> names;
    for (int i = 0; i < 2; ++i) names.push_back(mgr.mfn_p_GetReportTemplateByIndex(i)->m_sName);
    // Sorted so that the check does not depend on the order in which the folders were listed.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Good", "Second"}));
    const std::string text = log.Text();
    EXPECT_NE(text.find("\"name\" node is missed"), std::string::npos) << text;
    EXPECT_NE(text.find("name value is missed"), std::string::npos) << text;
    EXPECT_NE(text.find("is skipped"), std::string::npos) << text;

    CReportTemplate* pGood = mgr.mfn_p_GetReportTemplateByName("good");
    EXPECT_EQ(pGood->m_sIndexFileContent, "<fragment 1>");
    EXPECT_EQ(pGood->m_SectionStyle.m_sFooterContent, "<fragment 9>");
    EXPECT_EQ(pGood->m_TableStyle.m_sWeekendRowClass, "s");  // no weekendrow: the solid class

    // An unknown name gives the first loaded template; a missing folder
    // cannot be listed and leaves the manager empty.
    EXPECT_EQ(mgr.mfn_p_GetReportTemplateByName("nothing"), mgr.mfn_p_GetReportTemplateByIndex(0));
    EXPECT_EQ(mgr.mfn_p_GetReportTemplateByIndex(2), nullptr);
    // The failed load also drops the two templates loaded before, so the count goes from 2 to 0.
    EXPECT_FALSE(mgr.mfn_b_LoadReportTemplate(dir.file("missing")));
    EXPECT_EQ(mgr.mfn_i_GetReportTemplateCount(), 0);
    // With no first template to fall back on, a lookup by name gives null, whereas a lookup by
    // index on the empty manager throws.
    EXPECT_EQ(mgr.mfn_p_GetReportTemplateByName("Good"), nullptr);
    EXPECT_THROW(mgr.mfn_p_GetReportTemplateByIndex(0), CKException);
}

TEST_F(Templates, DescriptionValuesAndFragments) {
    // After C++ unescaping, the file holds 1\<2 for the version, where the backslash keeps the
    // bracket from opening a tag, and img\\a.gif for the first copy file, which is read back as
    // img/a.gif.
    const std::string sFolder =
        MakeTemplate(dir, "t",
                     "# comment\n<?xml version=\"1.0\"?>\n"
                     "<name>  \"Quoted Name\"  </name>\n<name>Second sibling</name>\n"
                     "<wrap><author>a=b # not a comment</author><version>1\\<2</version></wrap>\n" +
                         Fragments() +
                         // Reached again inside a later wrapper: the last one handled wins.
                         "<wrap2><chartstyle><font><name>Arial</name><size> 12px</size></font>"
                         "<html><file><name>f3</name></file></html></chartstyle></wrap2>\n"
                         "<copyfiles><file><name>img\\\\a.gif</name></file><file><name>b.js</name></file></copyfiles>\n"
                         "<tablestyle><headerfile><file><name>f6</name></file></headerfile>"
                         "<footerfile><file><name>nothere</name></file></footerfile>"
                         "<weekendrow><class>w</class></weekendrow><oddrow><other>x</other></oddrow></tablestyle>\n");
    // The length 9 is 4 + 1 + 4 characters; without it the string would end at the zero byte and
    // the file would hold only "left". This must follow MakeTemplate, which writes f2 too.
    WriteFile(sFolder + "/f2", std::string("left\0rest", 9));

    CReportTemplate t;
    t.mfn_v_SetPath(sFolder.c_str());
    ASSERT_TRUE(t.mfn_b_Load((sFolder + "/main.xml").c_str()));
    EXPECT_EQ(t.m_sName, "Quoted Name");  // the first of two siblings, trimmed, unquoted
    EXPECT_EQ(t.m_sAuthor, "a=b # not a comment");
    EXPECT_EQ(t.m_sVersion, "1<2");
    EXPECT_EQ(t.m_ChartStyle.m_Font.m_sName, "Arial");
    // The stored text is " 12px": the leading space and the unit are ignored.
    EXPECT_EQ(t.m_ChartStyle.m_Font.m_nSize, 12);
    EXPECT_EQ(t.m_aCopyFiles, (std::vector<std::string>{"img/a.gif", "b.js"}));
    EXPECT_EQ(t.m_sLeftMenuPageContent, "left");  // ends before the zero byte
    EXPECT_EQ(t.m_TableStyle.m_sFooterContent, "");  // missing file: empty fragment
    EXPECT_EQ(t.m_TableStyle.m_sWeekendRowClass, "w");
    // The oddrow node has no class inside, and this description has no solidrow either.
    EXPECT_EQ(t.m_TableStyle.m_sOddRowClass, "");

    // A font without size keeps 9.
    WriteFile(sFolder + "/main.xml", "<name>N</name>\n" + Fragments() + TableStyle() +
                                         "<w><chartstyle><font><name>X</name></font>"
                                         "<html><file><name>f3</name></file></html></chartstyle></w>\n");
    // A new object, so the Arial 12 loaded into t cannot show through.
    CReportTemplate t2;
    t2.mfn_v_SetPath(sFolder.c_str());
    ASSERT_TRUE(t2.mfn_b_Load((sFolder + "/main.xml").c_str()));
    EXPECT_EQ(t2.m_ChartStyle.m_Font.m_sName, "X");
    EXPECT_EQ(t2.m_ChartStyle.m_Font.m_nSize, 9);

    // A header without its file node makes the fragment path the folder
    // itself, which fails the load.
    WriteFile(sFolder + "/main.xml", "<name>N</name>\n" + Fragments() + TableStyle() +
                                         "<w><pagestyle><headerfile></headerfile>"
                                         "<footerfile><file><name>f5</name></file></footerfile></pagestyle></w>\n");
    CReportTemplate t3;
    t3.mfn_v_SetPath(sFolder.c_str());
    // Fragments() already supplied a good page style, yet the later broken one fails the whole
    // load. A named file that does not exist, as in the first description, only gives an empty
    // fragment.
    EXPECT_FALSE(t3.mfn_b_Load((sFolder + "/main.xml").c_str()));
}

TEST(ReportTemplateFile, FullPathOfNamedFiles) {
    CReportTemplate t;
    t.mfn_v_SetPath("/tpl/General");
    // Names are joined to the template path with exactly one slash, so "/x.css" counts as
    // relative. A name starting with two backslashes or a drive letter is returned unchanged, and
    // an empty name stays empty instead of giving the folder.
    const std::map<std::string, std::string> cases = {
        {"", ""},
        {"a", "/tpl/General/a"},
        {"img/x.gif", "/tpl/General/img/x.gif"},
        {"/x.css", "/tpl/General/x.css"},
        {"\\\\server\\x", "\\\\server\\x"},
        {"c:/x", "c:/x"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(t.mfn_s_GetFullPathFromFileName(in), want) << in;
}
