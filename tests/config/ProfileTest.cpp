// Profiles: the stored form with its report-tree save types and the keys
// that later releases added, tracked files, filters, and what assignment
// keeps of the target.
#include <gtest/gtest.h>

#include <string>

#include "analysis/FilterNode.h"
#include "config/ProfileData.h"
#include "tests/config/SectionFile.h"

namespace {

using kvsatest::DropLine;
using kvsatest::DropSection;
using kvsatest::RoundTrip;
using kvsatest::ScopedDatVer;
using kvsatest::SectionFile;

// Builds a condition on the requested file with a single pattern, the form used by the filters in
// these tests.
CFilterItem FileCondition(const char* pcszPattern) {
    CFilterItem it;
    it.m_eType = emFTRequestedFile;
    it.m_aStrArray.push_back(pcszPattern);
    return it;
}

// A profile with something in every stored part.
CProfileData Sample() {
    CProfileData p;
    // The stored ID has to come back on loading, while assignment and copying leave it out.
    p.mfn_v_SetID(42);
    p.m_strName = "Weekly";
    p.m_strDefaultPage = "start";
    p.m_strExtension = "htm";
    p.m_strTemplate = "Plain";
    p.m_iPageBreakMode = 2;
    p.m_strGenReport = "kept as it is";
    // This mode is stored as "mode=20", a text that the test of damaged parts looks for. Another
    // mode here breaks that test.
    p.m_TimeRange.mfn_v_SetMode(emTRMLastWeekOfLog);
    p.m_DatabaseOption.m_iMode = 1;
    p.m_DestinationOption.m_strExportFolder = "/srv/reports/";
    p.m_bGetPageTitle = true;
    p.m_bUniqueVisitorStat = true;
    p.m_strDataFolder = "/var/lib/kvsa/weekly";
    // The title and the language file are set only to show that saving leaves them out.
    p.m_strReportTitle = "not stored";
    p.m_strLanguageFile = "/not/stored.lng";
    // Fills the report tree with the built-in one. The save type 0 expected further down depends
    // on the tree being left as it is.
    p.mfn_v_InitWebLogReportOptionData();
    // The filter pointer is null before the first call, which makes the root node; the second call
    // hangs its condition below it as the AND node. The visitor filter stays null on purpose, to
    // cover the case of an absent filter.
    CProfileData::mfn_v_AddAndFilterNode(p.m_pHitsFilter, FileCondition("*.php"));
    CProfileData::mfn_v_AddAndFilterNode(p.m_pHitsFilter, FileCondition("/admin/*"));
    CTrackedFileItem item;
    fn_v_TrasferTrackFileData("/download/setup.exe?lang=*", item);
    p.m_vecTrackedFile.push_back(item);
    return p;
}

// The saved text of a profile.
std::string Saved(const CProfileData& p) {
    SectionFile f;
    bool ok = false;
    std::string text = f.Save(
        "profile", [&](CConfigNode* n) { return p.mfn_b_Save(n); }, &ok);
    // A failed save is reported here, but the text is still returned, so the calling test runs on.
    EXPECT_TRUE(ok);
    return text;
}

// Loads a profile section text as data of the given version.
bool LoadText(const std::string& text, CProfileData& out, unsigned int dwVer = kdwCurDatFileVer) {
    SectionFile f;
    // The loader checks its version-dependent keys against this value, so it has to be in place
    // before the load starts and stays until the function returns.
    ScopedDatVer ver(dwVer);
    return out.mfn_b_Load(f.Parse(text, "profile"));
}

// Saves the sample, loads it into a new profile and compares. Simple fields are checked one by
// one; the time range, the filters and the tracked files are covered together by mfn_b_IsBigDiff.
TEST(Profile, RoundTripKeepsEveryStoredPartAndNothingElse) {
    const CProfileData src = Sample();
    CProfileData out;
    std::string text;
    ASSERT_TRUE(RoundTrip(src, out, "profile", &text));
    EXPECT_EQ(out.mfn_id_GetID(), 42u);
    EXPECT_EQ(out.m_strName, "Weekly");
    EXPECT_EQ(out.m_strDefaultPage, "start");
    EXPECT_EQ(out.m_strExtension, "htm");
    EXPECT_EQ(out.m_strTemplate, "Plain");
    EXPECT_EQ(out.m_iPageBreakMode, 2);
    EXPECT_EQ(out.m_strGenReport, "kept as it is");
    EXPECT_EQ(out.m_DatabaseOption.m_iMode, 1);
    EXPECT_EQ(out.m_DestinationOption.m_strExportFolder, "/srv/reports/");
    EXPECT_TRUE(out.m_bGetPageTitle);
    EXPECT_TRUE(out.m_bUniqueVisitorStat);
    EXPECT_EQ(out.m_strDataFolder, "/var/lib/kvsa/weekly");
    EXPECT_FALSE(out.mfn_b_IsBigDiff(src)) << "time range, filters and tracked files came back";
    // Two conditions went in, so the loaded filter needs a root and one AND node.
    ASSERT_TRUE(out.m_pHitsFilter && out.m_pHitsFilter->m_pAndNode);
    // A null filter writes no section, and loading without that section leaves the pointer null.
    EXPECT_EQ(out.m_pVisitorFilter, nullptr);
    // The file holds only the pattern texts. Whether a text has a wildcard must be worked out
    // again on loading: "/download/setup.exe" has none, "lang=*" has one.
    EXPECT_TRUE(out.m_vecTrackedFile[0].m_FileName.mfn_b_HasWildcard() == false &&
                out.m_vecTrackedFile[0].m_Param.mfn_b_HasWildcard())
        << "loaded patterns are analysed";
    EXPECT_EQ(out.m_ReportOption, src.m_ReportOption);
    // The run-only fields never reach the file.
    EXPECT_EQ(text.find("not stored"), std::string::npos);
    EXPECT_EQ(text.find("visitorfilter"), std::string::npos);
    EXPECT_EQ(out.m_strReportTitle, "");
    EXPECT_EQ(out.m_strLanguageFile, "");
}

// The "savetype" key tells the loader where the tree comes from: 0 stands for the built-in tree, 1
// for the built-in tree with all reports exported, and 2 for a tree stored in the "report"
// section.
TEST(Profile, ReportTreeSaveTypes) {
    CProfileData p = Sample();
    // The built-in tree is one word; a changed tree is stored whole.
    std::string text = Saved(p);
    EXPECT_NE(text.find("savetype=0"), std::string::npos);
    EXPECT_EQ(text.find("<report>"), std::string::npos);
    // Follows the first child at each level until a report without children is reached.
    CReportOption* leaf = &p.m_ReportOption;
    while (leaf->mfn_i_GetChildReportsCount() > 0) leaf = leaf->mfn_p_GetChildReportOption(0);
    // Default plus 3 is sure to differ from the default, whatever that is. The tree then no longer
    // equals the built-in one and has to be stored whole.
    leaf->mfn_v_SetItemCount(leaf->mfn_i_GetDefItemCount() + 3);
    ASSERT_NE(p.m_ReportOption, Sample().m_ReportOption);
    text = Saved(p);
    ASSERT_NE(text.find("savetype=2"), std::string::npos);
    CProfileData out;
    ASSERT_TRUE(LoadText(text, out));
    EXPECT_EQ(out.m_ReportOption, p.m_ReportOption);

    // Save type 1 gives the built-in tree all exported, whatever "report" holds.
    CProfileData all;
    std::string one = text;
    // Only the save type changes. The "report" section with the altered leaf stays in the text, so
    // the result also shows that type 1 ignores it.
    one.replace(one.find("savetype=2"), 10, "savetype=1");
    ASSERT_TRUE(LoadText(one, all));
    // The expected tree starts from a new sample, because the one in p still has the altered item
    // count.
    CProfileData want = Sample();
    want.m_ReportOption.mfn_v_ExportAll();
    EXPECT_EQ(all.m_ReportOption, want.m_ReportOption);

    // Without "savetype" the tree must be in the file.
    CProfileData none;
    // With the key gone, the loader turns to the "report" section, which still holds the changed
    // tree. The last check removes that too, which leaves no source for the tree, and the load
    // fails.
    EXPECT_TRUE(LoadText(DropLine(text, "savetype"), none));
    EXPECT_EQ(none.m_ReportOption, p.m_ReportOption);
    EXPECT_FALSE(LoadText(DropSection(DropLine(text, "savetype"), "report"), none));
}

// Each of the three keys is tried on both sides of its gate: the version just below loads without
// the key, the gate version itself fails. The gates are 0x31302 for "pagebreakmode", 0x30401 for
// "uniquevisitorstat" and 0x10002 for "genreport".
TEST(Profile, KeysOfLaterReleasesAreReadOnlyFromTheirVersionOn) {
    const std::string text = Saved(Sample());
    // pageBreak is looked at only when the load succeeds. It is 1 even in rows that drop another
    // key: the text still says "pagebreakmode=2", but 0x30400 and 0x10001 lie below the gate
    // 0x31302, so the loader does not read it and the default 1 stays.
    struct Case {
        const char* drop;
        unsigned int ver;
        bool ok;
        int pageBreak;
    } cases[] = {
        {"pagebreakmode", 0x31301, true, 1},  // older data: one page per category
        {"pagebreakmode", 0x31302, false, 0},     {"uniquevisitorstat", 0x30400, true, 1},
        {"uniquevisitorstat", 0x30401, false, 0}, {"genreport", 0x10001, true, 1},
        {"genreport", 0x10002, false, 0},
    };
    for (const Case& c : cases) {
        CProfileData out;
        EXPECT_EQ(LoadText(DropLine(text, c.drop), out, c.ver), c.ok) << c.drop << " " << std::hex << c.ver;
        if (c.ok) {
            EXPECT_EQ(out.m_iPageBreakMode, c.pageBreak) << c.drop;
        }
    }
    // Data of 0x10001 keeps the defaults of all three.
    CProfileData old;
    // All three keys are gone at once, which is possible only below the lowest gate, 0x10002.
    ASSERT_TRUE(
        LoadText(DropLine(DropLine(DropLine(text, "genreport"), "uniquevisitorstat"), "pagebreakmode"), old, 0x10001));
    EXPECT_EQ(old.m_strGenReport, "");
    // The sample has this switched on, so false shows that the value did not come from the file.
    EXPECT_FALSE(old.m_bUniqueVisitorStat);
    EXPECT_EQ(old.m_iPageBreakMode, 1);
}

TEST(Profile, RequiredItemsAndDamagedParts) {
    const std::string text = Saved(Sample());
    // The tab before the key and the "=" after it tie the match to a whole key name. Without them
    // "name" or "id" could also hit a longer key that contains it.
    for (const char* key : {"id", "name", "defaultpage", "extension", "language", "template", "dnsreverselookup",
                            "getpagetitle", "datafolder"}) {
        CProfileData out;
        EXPECT_FALSE(LoadText(DropLine(text, std::string("\t") + key + "="), out)) << key;
    }
    for (const char* section : {"timerange", "database", "destination", "hitsfilter", "filename", "param"}) {
        CProfileData out;
        std::string damaged = text;
        // An absent filter section is no damage, as the missing "visitorfilter" in the round trip
        // shows. The filter is therefore broken from the inside, by taking out the condition of a
        // node.
        if (std::string(section) == "hitsfilter")
            damaged = DropSection(text, "data");  // a filter node without its condition
        else
            damaged = DropSection(text, section);
        EXPECT_FALSE(LoadText(damaged, out)) << section;
    }
    // A mode this release does not know loads as the whole log.
    std::string unknown = text;
    // The number 20 is the stored form of the mode that Sample sets. Old and new text are both 7
    // characters long, so nothing else in the section moves.
    const size_t pos = unknown.find("mode=20");
    ASSERT_NE(pos, std::string::npos);
    unknown.replace(pos, 7, "mode=99");
    // The capture has to exist before the load, because the message is logged while loading.
    kvsatest::CapturedRunLog log(false);
    CProfileData out;
    // An unknown mode is logged and replaced by mode 0; the load itself still succeeds.
    ASSERT_TRUE(LoadText(unknown, out));
    EXPECT_EQ(out.m_TimeRange.mfn_i_GetMode(), 0);
    EXPECT_NE(log.Text().find("unknown time range mode 99"), std::string::npos);
}

// Only the first "?" separates file and parameter, so "/q?a=1?b=2" gives "/q" and "a=1?b=2". The
// separator belongs to neither part. A text that ends with "?" and one without any both give an
// empty parameter.
TEST(TrackedFile, TextSplitsAtTheFirstQuestionMark) {
    struct Case {
        const char* text;
        const char* file;
        const char* param;
    } cases[] = {
        {"/download/setup.exe?lang=*", "/download/setup.exe", "lang=*"},
        {"/a.zip?", "/a.zip", ""},
        {"/a.zip", "/a.zip", ""},
        {"/q?a=1?b=2", "/q", "a=1?b=2"},
    };
    for (const Case& c : cases) {
        CTrackedFileItem item;
        // An old parameter is put in first, so that the rows with an empty result show it being
        // cleared and not just left alone.
        item.m_Param.mfn_v_SetSearchString("old");
        fn_v_TrasferTrackFileData(c.text, item);
        EXPECT_EQ(item.m_FileName.mfn_s_GetSearchString(), c.file) << c.text;
        EXPECT_EQ(item.m_Param.mfn_s_GetSearchString(), c.param) << c.text;
    }
    CTrackedFileItem item;
    fn_v_TrasferTrackFileData("/download/setup.exe?lang=*", item);
    // The transferred pattern is ready for matching without a further call: "lang=*" accepts
    // "lang=de".
    EXPECT_TRUE(item.m_Param.mfn_b_IsSimilarFileName("lang=de", true, false));
}

// Assignment copies the settings but leaves the target its ID, data folder and report title, since
// two profiles must not end up sharing one data store. Loading from a file, in contrast, does take
// over ID and folder.
TEST(Profile, AssignmentKeepsTheTargetsOwnFields) {
    const CProfileData src = Sample();
    CProfileData dst;
    dst.mfn_v_SetID(7);
    dst.m_strDataFolder = "/data/seven";
    dst.m_strReportTitle = "Seven";
    dst.m_strGenReport = "dropped";
    dst = src;
    EXPECT_EQ(dst.mfn_id_GetID(), 7u);
    EXPECT_EQ(dst.m_strDataFolder, "/data/seven");
    EXPECT_EQ(dst.m_strReportTitle, "Seven");
    // This field follows neither side: the source's text is not copied and the target's own is
    // dropped, which leaves it empty.
    EXPECT_EQ(dst.m_strGenReport, "");
    EXPECT_EQ(dst.m_strName, "Weekly");
    // Assignment copies the language file, although saving leaves it out.
    EXPECT_EQ(dst.m_strLanguageFile, "/not/stored.lng");
    EXPECT_EQ(dst.m_DestinationOption.m_strExportFolder, "/srv/reports/");
    EXPECT_FALSE(dst.mfn_b_IsBigDiff(src));
    // The filter is a copy of its own.
    ASSERT_NE(dst.m_pHitsFilter, src.m_pHitsFilter);
    // Changes the second condition, one level below the root, so a copy of the root alone would be
    // noticed. If the nodes were shared, src would change along with dst and no difference would
    // be found.
    dst.m_pHitsFilter->m_pAndNode->m_FilterItem.m_aStrArray[0] = "/other/*";
    EXPECT_TRUE(dst.mfn_b_IsBigDiff(src));

    // A newly built copy has no earlier values to keep, so the fields that assignment leaves alone
    // have their empty defaults: ID 0, no folder, no title.
    const CProfileData copy(src);
    EXPECT_EQ(copy.mfn_id_GetID(), 0u);
    EXPECT_EQ(copy.m_strDataFolder, "");
    EXPECT_EQ(copy.m_strReportTitle, "");
    EXPECT_FALSE(copy.mfn_b_IsBigDiff(src));
}

// Each row changes one thing in a fresh sample. Names, template, language and report tree are not
// a big difference; the time range, the filters, the tracked files and unique visitor counting
// are. A new field that affects the collected data needs a row here.
TEST(Profile, BigDifferenceIsWhatChangesTheStoredStatistics) {
    const CProfileData base = Sample();
    struct Case {
        const char* what;
        // A plain function pointer is enough because none of the lambdas captures anything.
        void (*change)(CProfileData&);
        bool big;
    } cases[] = {
        {"name", [](CProfileData& p) { p.m_strName = "Other"; }, false},
        {"template", [](CProfileData& p) { p.m_strTemplate = "Other"; }, false},
        {"language", [](CProfileData& p) { p.m_strLanguage = "Deutsch"; }, false},
        {"report tree", [](CProfileData& p) { p.m_ReportOption.mfn_v_Reset(); }, false},
        {"time range", [](CProfileData& p) { p.m_TimeRange.mfn_v_SetMode(emTRMToday); }, true},
        {"unique visitors", [](CProfileData& p) { p.m_bUniqueVisitorStat = false; }, true},
        {"tracked parameter", [](CProfileData& p) { p.m_vecTrackedFile[0].m_Param.mfn_v_SetSearchString("lang=de"); },
         true},
        {"tracked count", [](CProfileData& p) { p.m_vecTrackedFile.clear(); }, true},
        {"hit filter removed",
         [](CProfileData& p) {
             // The pointer is cleared right after the delete because the profile is compared
             // afterwards and must not reach the freed nodes.
             delete p.m_pHitsFilter;
             p.m_pHitsFilter = nullptr;
         },
         true},
        {"visit filter added",
         [](CProfileData& p) { CProfileData::mfn_v_AddAndFilterNode(p.m_pVisitorFilter, FileCondition("/")); }, true},
    };
    for (const Case& c : cases) {
        CProfileData p = Sample();
        c.change(p);
        EXPECT_EQ(p.mfn_b_IsBigDiff(base), c.big) << c.what;
        // The comparison has to give the same answer both ways round. This matters for the filter
        // rows, where the null pointer is once on the left and once on the right.
        EXPECT_EQ(base.mfn_b_IsBigDiff(p), c.big) << c.what;
    }
}

// A new condition goes to the end of the chain and not directly below the root: adding a, b and c
// gives a, then b, then c, each with a pointer back to the node before it.
TEST(Profile, AndFilterChainLinksBack) {
    // The root is passed by reference, so the first call can replace the null pointer with the new
    // node.
    CFilterNode* root = nullptr;
    for (const char* s : {"a", "b", "c"}) CProfileData::mfn_v_AddAndFilterNode(root, FileCondition(s));
    ASSERT_TRUE(root && root->m_pAndNode && root->m_pAndNode->m_pAndNode);
    EXPECT_EQ(root->m_pParentAndNode, nullptr);
    EXPECT_EQ(root->m_pAndNode->m_pParentAndNode, root);
    EXPECT_EQ(root->m_pAndNode->m_pAndNode->m_pParentAndNode, root->m_pAndNode);
    EXPECT_EQ(root->m_pAndNode->m_pAndNode->m_FilterItem.m_aStrArray[0], "c");
    delete root;
}

// Goes through the cases in turn: no folder set, a folder without "main.dat", a folder with it,
// the same folder written with a slash at the end, and a path that names the file itself.
TEST(Profile, HasDataOnlyWithMainDatInAFolder) {
    kvsatest::TempDir dir;
    CProfileData p;
    EXPECT_FALSE(p.mfn_b_IsHaveData());
    p.m_strDataFolder = dir.path();
    EXPECT_FALSE(p.mfn_b_IsHaveData());
    kvsatest::WriteFile(dir.file("main.dat"), "x");
    EXPECT_TRUE(p.mfn_b_IsHaveData());
    p.m_strDataFolder = dir.path() + "/";
    EXPECT_TRUE(p.mfn_b_IsHaveData());
    p.m_strDataFolder = dir.file("main.dat");
    EXPECT_FALSE(p.mfn_b_IsHaveData()) << "a file is no data folder";
}

}  // namespace

// A filter tree nests one section per condition; a chain of 500 goes through
// the whole save and load.
TEST(Profile, LongFilterChainRoundTrips) {
    CProfileData src = Sample();
    // Counting starts at 2 because the sample already has two conditions; 498 more make 500.
    for (int i = 2; i < 500; ++i) CProfileData::mfn_v_AddAndFilterNode(src.m_pHitsFilter, FileCondition("*.x"));
    CProfileData out;
    ASSERT_TRUE(RoundTrip(src, out, "profile"));
    int n = 0;
    // The length is counted along the AND nodes, so a chain cut short or linked elsewhere while
    // loading gives another number.
    for (const CFilterNode* p = out.m_pHitsFilter; p; p = p->m_pAndNode) ++n;
    EXPECT_EQ(n, 500);
    // Compares the conditions as well, which the count alone does not cover.
    EXPECT_FALSE(out.mfn_b_IsBigDiff(src));
}
