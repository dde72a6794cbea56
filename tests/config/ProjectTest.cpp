// Projects: the stored form, the profile order after loading, the site
// address, the default profile's folders, and the profile list operations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/FileUtil.h"
#include "base/PathUtil.h"
#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "tests/config/SectionFile.h"

namespace {

using kvsatest::DropSection;
using kvsatest::RoundTrip;
using kvsatest::ScopedDatVer;
using kvsatest::SectionFile;
using kvsatest::TempDir;

// A fixed root makes the expected report folders the same on each machine. It ends with a slash,
// and "Reports/" follows directly in the expected paths.
std::string TestDataDir() { return "/kvsa-data/"; }

// Installs a data directory for the default report folders for one scope.
struct ScopedDataDir {
    // The initialiser installs the test directory and keeps the source that was set before, both
    // in one step. The destructor puts that one back, also when a test leaves early through a
    // failed ASSERT.
    PFN_GetDataDir old = fn_p_SetDataDirSource(&TestDataDir);
    ~ScopedDataDir() { fn_p_SetDataDirSource(old); }
};

// The profile is made with new, and Sample passes the pointer straight to mfn_b_AddProfile without
// keeping it.
CProfileData* Profile(const char* name) {
    CProfileData* p = new CProfileData;
    p->m_strName = name;
    p->mfn_v_InitWebLogReportOptionData();
    return p;
}

// Builds a project with at least one entry in each stored list. The profiles are added in the
// order given and stay so, which lets the tests tell the order in memory from the order after
// loading.
CProjectData Sample(const char* siteName, std::vector<const char*> profiles) {
    CProjectData pr;
    pr.mfn_v_SetID(9);
    pr.m_strDataFolder = "/var/lib/kvsa/site";
    pr.m_ProjectInfo.m_strName = siteName;
    pr.m_ProjectInfo.m_vecURL = {"www.example.com", "example.com"};
    pr.m_ProjectInfo.m_vecHomePage = {"/index.html"};
    pr.m_LogFileCfgData.m_LogFormatCfg.m_strCustomLogFormat = "%h %t";
    pr.m_LogFileCfgData.m_vecServerLogCfg.resize(1);
    pr.m_CookieOption.m_iVisitorIDMode = 1;
    pr.m_CookieOption.m_strIdentText = "sid";
    CAdvertisingDefinition ad;
    ad.m_strName = "Banner";
    ad.m_strFileName = "/ads/b.gif";
    ad.m_strClickString = "/click?b";
    pr.m_vecAdvertisingDefinition.push_back(ad);
    for (const char* name : profiles) pr.mfn_b_AddProfile(Profile(name));
    return pr;
}

// Gives the names in list order, so one comparison checks both the content and the order.
std::vector<std::string> Names(const CProjectData& pr) {
    std::vector<std::string> v;
    for (const CProfileData* p : pr.m_vecProfiles) v.push_back(p->m_strName);
    return v;
}

std::string Saved(const CProjectData& pr) {
    SectionFile f;
    bool ok = false;
    std::string text = f.Save(
        "project", [&](CConfigNode* n) { return pr.mfn_b_Save(n); }, &ok);
    EXPECT_TRUE(ok);
    return text;
}

// Loads as data of the current version. The tests pass the same project in several times, so a
// load also has to deal with what an earlier one left behind.
bool LoadText(const std::string& text, CProjectData& out) {
    SectionFile f;
    ScopedDatVer ver(kdwCurDatFileVer);
    return out.mfn_b_Load(f.Parse(text, "project"));
}

// Loading sorts the profiles by name: "beta", "Alpha", "gamma" come back as "Alpha", "beta",
// "gamma". A position in the list is therefore no lasting way to refer to a profile; its ID or
// name is.
TEST(Project, RoundTripSortsProfilesByName) {
    const CProjectData src = Sample("Shop", {"beta", "Alpha", "gamma"});
    CProjectData out;
    ASSERT_TRUE(RoundTrip(src, out, "project"));
    EXPECT_EQ(out.mfn_id_GetID(), 9u);
    EXPECT_EQ(out.m_strDataFolder, "/var/lib/kvsa/site");
    EXPECT_EQ(out.m_ProjectInfo.m_vecURL, src.m_ProjectInfo.m_vecURL);
    EXPECT_EQ(out.m_ProjectInfo.m_vecHomePage, src.m_ProjectInfo.m_vecHomePage);
    EXPECT_EQ(out.m_LogFileCfgData.m_LogFormatCfg.m_strCustomLogFormat, "%h %t");
    EXPECT_EQ(out.m_LogFileCfgData.m_vecServerLogCfg.size(), 1u);
    EXPECT_EQ(out.m_CookieOption.m_strIdentText, "sid");
    EXPECT_EQ(out.m_vecAdvertisingDefinition, src.m_vecAdvertisingDefinition);
    EXPECT_EQ(Names(out), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    // The lookup by name ignores case.
    EXPECT_EQ(out.mfn_p_GetProfileByName("BETA"), out.m_vecProfiles[1]);
    // "beta" is first in the source and second after sorting, and its stored ID still finds it.
    EXPECT_EQ(out.mfn_p_GetProfileByID(src.m_vecProfiles[0]->mfn_id_GetID()), out.m_vecProfiles[1]);
    EXPECT_EQ(out.mfn_p_GetProfileByName("delta"), nullptr);

    // Only the exact name "Sample Project" keeps the file order.
    CProjectData sample;
    ASSERT_TRUE(RoundTrip(Sample("Sample Project", {"beta", "Alpha", "gamma"}), sample, "project"));
    EXPECT_EQ(Names(sample), (std::vector<std::string>{"beta", "Alpha", "gamma"}));
    CProjectData lower;
    // Here the name differs only in case, and that is enough for the profiles to be sorted.
    ASSERT_TRUE(RoundTrip(Sample("sample project", {"beta", "Alpha", "gamma"}), lower, "project"));
    EXPECT_EQ(Names(lower), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
}

TEST(Project, RequiredSectionsAndOptionalLists) {
    const std::string text = Saved(Sample("Shop", {"one"}));
    CProjectData out;
    // Profiles and advertising definitions may be missing altogether; the lists are then empty and
    // the load succeeds.
    ASSERT_TRUE(LoadText(DropSection(DropSection(text, "profile"), "advertspec"), out));
    EXPECT_TRUE(out.m_vecProfiles.empty());
    EXPECT_TRUE(out.m_vecAdvertisingDefinition.empty());
    for (const char* section : {"cookieoption", "siteinfo", "logfileoption"})
        EXPECT_FALSE(LoadText(DropSection(text, section), out)) << section;
    // A missing key inside a required section fails the whole project, not just that section.
    EXPECT_FALSE(LoadText(kvsatest::DropLine(text, "homepage"), out));
    // A profile that fails is not kept.
    EXPECT_FALSE(LoadText(DropSection(text, "timerange"), out));
    EXPECT_TRUE(out.m_vecProfiles.empty());
}

TEST(Project, SiteURL) {
    struct Case {
        std::vector<std::string> urls;
        const char* want;
    } cases[] = {
        {{"www.example.com/shop"}, "http://www.example.com/shop"},
        {{"https://example.com"}, "https://example.com"},
        {{}, ""},
        {{"a.example", "https://b.example"}, "http://a.example"},
    };
    for (const Case& c : cases) {
        CProjectData pr;
        pr.m_ProjectInfo.m_vecURL.assign(c.urls.begin(), c.urls.end());
        EXPECT_EQ(pr.mfn_s_GetSiteURL(), c.want);
    }
}

// Covers the four combinations of a given folder and the "own" flag. The flag always adds
// "%profilename%" to the report folder, but it changes the data folder only when no path is given:
// the data then goes to "General_Profile" below the project folder, otherwise to the project
// folder itself.
TEST(Project, GeneralProfileFolders) {
    // Has to be in place before a profile is added, because the default report folder is worked
    // out at that moment.
    ScopedDataDir dataDir;
    TempDir dir;
    // Only the path is made here. The check after the loop relies on the folder below it being
    // created by the call under test.
    const std::string projectFolder = dir.file("site");
    struct Case {
        const char* path;
        bool own;
        std::string folder;
        const char* reports;
    } cases[] = {
        {"/srv/db", false, "/srv/db", "/kvsa-data/Reports/%projectname%/"},
        {"/srv/db", true, "/srv/db", "/kvsa-data/Reports/%projectname%/%profilename%/"},
        {nullptr, false, projectFolder, "/kvsa-data/Reports/%projectname%/"},
        {nullptr, true, projectFolder + "/General_Profile", "/kvsa-data/Reports/%projectname%/%profilename%/"},
    };
    for (const Case& c : cases) {
        CProjectData pr;
        pr.m_strDataFolder = projectFolder;
        pr.mfn_v_AddGeneralProfile(c.path, c.own);
        ASSERT_EQ(pr.m_vecProfiles.size(), 1u);
        const CProfileData& p = *pr.m_vecProfiles[0];
        EXPECT_EQ(p.m_strName, "General Profile");
        EXPECT_EQ(p.m_strDataFolder, c.folder);
        EXPECT_EQ(p.m_DestinationOption.m_strExportFolder, c.reports);
        EXPECT_GT(p.m_ReportOption.mfn_i_GetLeafReportCount(), 0);
    }
    EXPECT_TRUE(fn_b_IsDir(projectFolder + "/General_Profile")) << "its own folder is created";

    // The folder the user names is kept in its absolute form.
    const char* home = std::getenv("HOME");
    // Skipped when HOME is unset or not an absolute path, since the expected folder is built from
    // it.
    if (home && *home == '/') {
        CProjectData pr;
        pr.mfn_v_AddGeneralProfile("~/kvsa-db", false);
        EXPECT_EQ(pr.m_vecProfiles[0]->m_strDataFolder, std::string(home) + "/kvsa-db");
    }
    CProjectData rel;
    rel.mfn_v_AddGeneralProfile("db/site", false);
    // A relative path depends on the directory the test runs in, so the expected value is computed
    // the same way. The next check makes sure that the result is absolute at all.
    EXPECT_EQ(rel.m_vecProfiles[0]->m_strDataFolder, fn_s_GetAbsPath("db/site"));
    EXPECT_EQ(rel.m_vecProfiles[0]->m_strDataFolder[0], '/');
}

// Case is ignored when looking for names already in use, and gaps are not filled: with "Profile 3"
// and "PROFILE 4" the new name is "Profile 5", not "Profile 1". Names of another form, such as
// "General Profile", do not get in the way.
TEST(Project, NewProfileName) {
    struct Case {
        std::vector<const char*> names;
        const char* want;
    } cases[] = {
        {{}, "Profile 1"},
        {{"General Profile", "profile 3"}, "Profile 4"},
        {{"Profile 3", "PROFILE 4"}, "Profile 5"},
        {{"Profile 2", "x"}, "Profile 3"},
    };
    for (const Case& c : cases) EXPECT_EQ(Sample("S", c.names).mfn_s_NewProfileName(), c.want);
}

TEST(Project, CopyAndDeleteProfiles) {
    TempDir dir;
    CProjectData pr = Sample("Shop", {"Main"});
    pr.m_strDataFolder = dir.file("site");
    CProfileData* main = pr.m_vecProfiles[0];
    main->m_strDataFolder = dir.file("main-db");
    main->m_strReportTitle = "title";
    // The copy gets a new ID, the name with "Copy of " in front, and a new folder below the
    // project folder, with the spaces of its name turned into underscores. It does not go beside
    // the original's folder "main-db".
    CProfileData* copy = pr.mfn_p_CopyProfile(main);
    ASSERT_EQ(pr.m_vecProfiles.size(), 2u);
    EXPECT_EQ(pr.m_vecProfiles[1], copy);
    EXPECT_EQ(copy->m_strName, "Copy of Main");
    EXPECT_NE(copy->mfn_id_GetID(), main->mfn_id_GetID());
    EXPECT_EQ(copy->m_strDataFolder, dir.file("site/Copy_of_Main"));
    EXPECT_TRUE(fn_b_IsDir(copy->m_strDataFolder));
    EXPECT_EQ(copy->m_strReportTitle, "");

    // Deleting removes the store's files and the folder.
    kvsatest::WriteFile(copy->m_strDataFolder + "/main.dat", "x");
    // The path is copied first, because the profile must not be used after it has been deleted.
    const std::string gone = copy->m_strDataFolder;
    pr.mfn_v_DeleteProfile(copy);
    EXPECT_EQ(Names(pr), std::vector<std::string>{"Main"});
    EXPECT_FALSE(fn_b_IsFileExist(gone.c_str()));

    // A profile that is not in the list changes nothing.
    CProfileData stranger;
    // This profile lives on the stack and must not be freed, so the call has to find the pointer
    // in the list before it does anything. A null pointer is likewise ignored.
    pr.mfn_v_DeleteProfile(&stranger);
    pr.mfn_v_DeleteProfile(nullptr);
    EXPECT_EQ(Names(pr), std::vector<std::string>{"Main"});
}

TEST(Project, AssignmentCopiesProfilesWithoutTheirIdentity) {
    const CProjectData src = Sample("Shop", {"a", "b"});
    // The project is const, but that covers only the pointers in its list; the profiles they point
    // to can still be changed.
    src.m_vecProfiles[0]->m_strDataFolder = "/db/a";
    CProjectData dst = Sample("Other", {"x"});
    dst = src;
    EXPECT_EQ(dst.mfn_id_GetID(), 9u);
    EXPECT_EQ(dst.m_ProjectInfo.m_strName, "Shop");
    ASSERT_EQ(Names(dst), (std::vector<std::string>{"a", "b"}));
    // The profiles are copied one by one, so the two projects share none. The target's earlier
    // profile "x" is gone from the list.
    EXPECT_NE(dst.m_vecProfiles[0], src.m_vecProfiles[0]);
    // The copies have ID 0 and no data folder, even where the source had one, so they can't be
    // told apart by ID yet.
    EXPECT_EQ(dst.m_vecProfiles[0]->mfn_id_GetID(), 0u);
    EXPECT_EQ(dst.m_vecProfiles[0]->m_strDataFolder, "");

    TempDir dir;
    // The new profile folders are made below this path, so it has to be set before they are
    // generated.
    dst.m_strDataFolder = dir.path();
    // These two calls finish the assignment: the first gives each copy an ID of its own, the
    // second a folder named after the profile, such as "b" below the project folder.
    dst.mfn_v_ReGenerateProfileSysID();
    dst.mfn_v_ReGenerateProfileFoler();
    EXPECT_NE(dst.m_vecProfiles[0]->mfn_id_GetID(), dst.m_vecProfiles[1]->mfn_id_GetID());
    EXPECT_EQ(dst.m_vecProfiles[1]->m_strDataFolder, dir.file("b"));
    EXPECT_TRUE(fn_b_IsDir(dir.file("b")));
}

}  // namespace
