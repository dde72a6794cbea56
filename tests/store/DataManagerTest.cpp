// The data manager and the program data file: the start-up's fallbacks
// (missing file, damaged file, backup copy), the root keys and version
// migrations, owner-only files, and the project list operations.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/FileUtil.h"
#include "base/Globals.h"
#include "config/ConfigFileManager.h"
#include "config/DatFileVersion.h"
#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "config/SysIDGenerator.h"
#include "store/LogDataManager.h"
#include "tests/testutil/TestUtil.h"

namespace {

using kvsatest::ReadFile;
using kvsatest::ScopedValue;
using kvsatest::TempDir;
using kvsatest::WriteFile;

unsigned int ModeOf(const std::string& path) {
    // A failed stat gives a value that no mode masked with 07777 can equal, so a missing file
    // fails the comparison.
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0xFFFFFFFFu;
}

// Replaces the first occurrence only. A text that lacks the searched part fails the test, so a
// change in the saved format cannot turn a damaged or outdated sample into an intact one
// unnoticed.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const size_t pos = text.find(from);
    EXPECT_NE(pos, std::string::npos) << from;
    if (pos != std::string::npos) text.replace(pos, from.size(), to);
    return text;
}

// The manager is one shared object, so each test starts with it reset and pointed at a fresh
// temporary folder, and leaves it reset for the next. The data directory is handed over with its
// closing slash.
class DataManager : public ::testing::Test {
protected:
    void SetUp() override {
        ldm().mfn_v_Reset();
        ldm().mfn_v_SetDataDir(m_dir.path() + "/");
    }
    void TearDown() override {
        // Runs while the temporary folder still exists, because the members are destroyed after
        // TearDown.
        ldm().mfn_v_Reset();
        ldm().mfn_v_SetDataDir("");
    }

    static CLogDataManager& ldm() { return CLogDataManager::X(); }
    std::string path(const char* name = "kvsa.ml") const { return m_dir.file(name); }

    // Adds a project with one profile.
    CProjectData* AddProject(const char* name) {
        // The manager holds this very object and not a copy, so tests can go on editing it through
        // the returned pointer and the changes are saved.
        CProjectData* p = new CProjectData;
        p->m_ProjectInfo.m_strName = name;
        p->m_strDataFolder = m_dir.file(name);
        p->mfn_v_AddGeneralProfile(nullptr, true);
        ldm().mfn_b_AddProject(p);
        return p;
    }

    std::vector<std::string> ProjectNames() const {
        std::vector<std::string> v;
        for (int i = 0; i < ldm().mfn_i_GetProjectCount(); ++i)
            v.push_back(ldm().mfn_p_GetProjectByIndex(i)->m_ProjectInfo.m_strName);
        return v;
    }

    // A saved file with the given projects, as text.
    std::string SavedText(std::vector<const char*> names) {
        // The first reset keeps earlier projects out of the text, the last one leaves the manager
        // empty, so that whatever a test finds later came from its own load.
        ldm().mfn_v_Reset();
        for (const char* n : names) AddProject(n);
        EXPECT_TRUE(ldm().mfn_b_Save(path("made.ml").c_str()));
        ldm().mfn_v_Reset();
        return ReadFile(path("made.ml"));
    }

    TempDir m_dir;
    // Loading a file writes the debug mode and the version read into globals. The scoped values
    // put the old ones back after each test, and the start value false is what puts "debugmode=0"
    // into the saved samples.
    ScopedValue<bool> m_debug{g_bDebugMode, false};
    ScopedValue<bool> m_quiet{g_bQuiteMode, true};
    ScopedValue<unsigned int> m_ver{g_dwReadDatFileVer, 0};
};

TEST_F(DataManager, MissingFileIsWrittenWithTheDefaultsOwnerOnly) {
    // Sits in memory when the file turns out to be missing, and must not find its way into the new
    // one.
    AddProject("left over");
    EXPECT_EQ(ldm().mfn_e_LoadDataFile(path()), emDFSCreated);
    EXPECT_EQ(ldm().mfn_i_GetProjectCount(), 0) << "the defaults, not what memory held";
    const std::string text = ReadFile(path());
    // 263681 is 0x40601, the current version. rfind with position 0 tests only the start of the
    // text, so the version has to be the first line.
    EXPECT_EQ(text.rfind("\tver=263681\n", 0), 0u) << text.substr(0, 40);
    EXPECT_NE(text.find("\n\tdebugmode=0\n"), std::string::npos);
    EXPECT_NE(text.find("<option>"), std::string::npos);
    EXPECT_NE(text.find("<sysid>"), std::string::npos);
    EXPECT_EQ(text.find("<project>"), std::string::npos);
    EXPECT_EQ(ModeOf(path()), 0600u);

    // The file it wrote is the one the next start loads.
    EXPECT_EQ(ldm().mfn_e_LoadDataFile(path()), emDFSLoaded);
    EXPECT_EQ(g_dwReadDatFileVer, kdwCurDatFileVer);
    EXPECT_EQ(ReadFile(path()), text) << "loading never rewrites the file";
    // Ids handed out before the first save stay below the stored counter.
    unsigned int dwMaxEngineID = 0;
    for (const CSearchEngineData& e : ldm().mfn_x_GetWebLogOption().m_vecSearchEngine)
        dwMaxEngineID = std::max(dwMaxEngineID, e.mfn_id_GetID());
    EXPECT_GT(CSysIDGenerator::mfn_id_GetIDCounter(), dwMaxEngineID);
}

TEST_F(DataManager, DamagedFileFallsBackToTheCopyThenToTheDefaults) {
    const std::string good = SavedText({"Shop"});
    // Each case gives the text of the main file and of the copy, the source the load should report
    // and the number of projects then in memory. "no option" renames both tags of the section, so
    // the text stays well formed and merely lacks it.
    struct Case {
        const char* what;
        std::string main;
        std::string backup;  // "" for none
        EDataFileSource want;
        int projects;
    } cases[] = {
        {"cut short", good.substr(0, good.size() / 2), good, emDFSBackup, 1},
        {"garbage", std::string("\x01\x02<<>>\xff\n", 8), good, emDFSBackup, 1},
        {"no option", Replace(Replace(good, "<option>", "<xoption>"), "</option>", "</xoption>"), good, emDFSBackup, 1},
        {"both damaged", good.substr(0, 100), "<project>\n", emDFSDefaults, 0},
        {"no copy", good.substr(0, 100), "", emDFSDefaults, 0},
    };
    for (const Case& c : cases) {
        // A folder for each case, so that no copy of an earlier round can serve as fallback.
        TempDir dir;
        const std::string p = dir.file("kvsa.ml");
        WriteFile(p, c.main);
        if (!c.backup.empty()) WriteFile(p + ".bk", c.backup);
        kvsatest::CapturedRunLog log(false);
        EXPECT_EQ(ldm().mfn_e_LoadDataFile(p), c.want) << c.what;
        // The manager is not reset between rounds, so the 0 after "both damaged" also shows that
        // the project loaded in the round before is gone.
        EXPECT_EQ(ldm().mfn_i_GetProjectCount(), c.projects) << c.what;
        // Outside debug mode too, the log says which file failed.
        EXPECT_NE(log.Text().find("ERROR! failed in loading " + p + ", trying " + p + ".bk"), std::string::npos)
            << c.what << "\n"
            << log.Text();
        // The second message appears only when the copy could not be loaded either, be it damaged
        // or absent.
        if (c.want == emDFSDefaults) {
            EXPECT_NE(log.Text().find("failed in loading " + p + ".bk, using the default settings"), std::string::npos)
                << c.what;
        }
        EXPECT_EQ(ReadFile(p), c.main) << "a damaged file is left for the user: " << c.what;
    }
}

TEST_F(DataManager, RootKeysAndVersionMigrations) {
    const std::string good = SavedText({"Shop"});
    struct Case {
        const char* what;
        std::string text;
        unsigned int ver;
        bool debug;
        const char* copy;  // versioned copy written beside it, or nullptr
    } cases[] = {
        {"current, debug on", Replace(good, "debugmode=0", "debugmode=1"), 0x40601, true, nullptr},
        {"0x40600", Replace(good, "ver=263681", "ver=263680"), 0x40600, false, "kvsa.ml.4.0.6.0.bk"},
        {"no ver", Replace(good, "\tver=263681\n", ""), 0x10000, false, "kvsa.ml.1.0.0.0.bk"},
        {"0x1000C ignores debugmode", Replace(Replace(good, "ver=263681", "ver=65548"), "debugmode=0", "debugmode=1"),
         0x1000C, false, "kvsa.ml.1.0.0.12.bk"},
        {"0x30400", Replace(good, "ver=263681", "ver=197632"), 0x30400, false, "kvsa.ml.3.0.4.0.bk"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string p = dir.file("kvsa.ml");
        WriteFile(p, c.text);
        // Starts from the opposite of the expected value, so the load itself has to set it. For
        // 0x1000C that means switching debug mode off although the file says 1.
        g_bDebugMode = !c.debug;
        ldm().mfn_x_GetWebLogOption().m_AnalyzeOption.m_dCPUPercent = 0.5;
        ASSERT_TRUE(ldm().mfn_b_Load(p.c_str())) << c.what;
        EXPECT_EQ(g_dwReadDatFileVer, c.ver) << c.what;
        EXPECT_EQ(g_bDebugMode, c.debug) << c.what;
        g_bDebugMode = false;
        EXPECT_EQ(ldm().mfn_i_GetProjectCount(), 1) << c.what;
        std::vector<std::string> names;
        fn_b_FindFiles(dir.path() + "/*", names);
        // Counts the whole folder: the data file, plus the versioned copy where one is due, and
        // nothing else.
        EXPECT_EQ(names.size(), c.copy ? 2u : 1u) << c.what;
        if (c.copy) {
            // The copy holds the file as it was before the migration, byte for byte.
            EXPECT_EQ(ReadFile(dir.file(c.copy)), c.text) << c.what;
            EXPECT_EQ(ModeOf(dir.file(c.copy)), 0600u) << c.what;
        }
    }
    // Data of 0x10005 or older runs at the full CPU share.
    TempDir dir;
    const std::string p = dir.file("kvsa.ml");
    // 65541 is 0x10005, the last version whose stored CPU share is overridden; 65542 further down
    // is 0x10006, the first whose value is kept.
    std::string old = Replace(good, "ver=263681", "ver=65541");
    old = Replace(old, "cpupercent=1.000000", "cpupercent=0.500000");
    WriteFile(p, old);
    ASSERT_TRUE(ldm().mfn_b_Load(p.c_str()));
    // The file says 0.5, so the 1.0 can only come from the migration.
    EXPECT_EQ(ldm().mfn_x_GetWebLogOption().m_AnalyzeOption.m_dCPUPercent, 1.0);
    WriteFile(p, Replace(old, "ver=65541", "ver=65542"));
    ASSERT_TRUE(ldm().mfn_b_Load(p.c_str()));
    EXPECT_EQ(ldm().mfn_x_GetWebLogOption().m_AnalyzeOption.m_dCPUPercent, 0.5);
}

TEST_F(DataManager, LoadFailures) {
    const std::string good = SavedText({"b", "A", "a"});
    const std::string p = path();

    WriteFile(p, good);
    ASSERT_TRUE(ldm().mfn_b_Load(p.c_str()));
    const std::vector<std::string> names = ProjectNames();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[2], "b") << "case is ignored: A and a come first";

    // A bad third project: the first two stay, the options are not read.
    std::string bad = good;
    // Finds the third "<project>": each search starts one character after the hit before it.
    const size_t third = bad.find("<project>", bad.find("<project>", bad.find("<project>") + 1) + 1);
    // Only the tail from the third project on is changed, since Replace takes the first match and
    // would otherwise hit the first project.
    bad = bad.substr(0, third) +
          Replace(Replace(bad.substr(third), "<cookieoption>", "<xcookie>"), "</cookieoption>", "</xcookie>");
    // A changed option after the bad project. If the load went on past the failure, 45 would show
    // up below instead of the default 30.
    bad = Replace(bad, "sessionlength=30", "sessionlength=45");
    WriteFile(p, bad);
    EXPECT_FALSE(ldm().mfn_b_Load(p.c_str()));
    EXPECT_EQ(ldm().mfn_i_GetProjectCount(), 2);
    EXPECT_EQ(ldm().mfn_x_GetWebLogOption().m_dwSessionLength, 30u);

    for (const char* section : {"option", "sysid"}) {
        // Both tags are renamed, so the section is missing from an otherwise well-formed file. The
        // load needs both sections and fails without either.
        std::string text = Replace(Replace(good, std::string("<") + section + ">", "<gone>"),
                                   std::string("</") + section + ">", "</gone>");
        WriteFile(p, text);
        EXPECT_FALSE(ldm().mfn_b_Load(p.c_str())) << section;
    }
    // mfn_b_Load only reports a missing file; writing the defaults is left to mfn_e_LoadDataFile.
    EXPECT_FALSE(ldm().mfn_b_Load(path("missing.ml").c_str()));
}

TEST_F(DataManager, SaveReplacesSafelyAndKeepsMemory) {
    CProjectData* shop = AddProject("Shop");
    // Changed after the project was added, to show that the save takes the current state.
    shop->m_LogFileCfgData.m_vecServerLogCfg.resize(1);
    ldm().mfn_x_GetWebLogOption().m_dwSessionLength = 45;
    // Taken before the save, to be compared with the counter that the load restores.
    const unsigned int dwNextID = CSysIDGenerator::mfn_id_GetIDCounter();
    WriteFile(path(), "old");
    // Gives the old file wider rights on purpose: overwriting it in place would keep 0644.
    chmod(path().c_str(), 0644);
    ASSERT_TRUE(ldm().mfn_b_Save(path().c_str()));
    EXPECT_EQ(ModeOf(path()), 0600u) << "credentials are owner-only, also over a wider old file";

    ASSERT_TRUE(ldm().mfn_b_Load(path().c_str()));
    ASSERT_EQ(ldm().mfn_i_GetProjectCount(), 1);
    const CProjectData* back = ldm().mfn_p_GetProjectByIndex(0);
    EXPECT_EQ(back->m_ProjectInfo.m_strName, "Shop");
    EXPECT_EQ(back->mfn_i_GetProfileCount(), 1);
    EXPECT_EQ(back->m_LogFileCfgData.m_vecServerLogCfg.size(), 1u);
    EXPECT_EQ(ldm().mfn_x_GetWebLogOption().m_dwSessionLength, 45u);
    EXPECT_EQ(CSysIDGenerator::mfn_id_GetIDCounter(), dwNextID) << "the id counter comes back";

    // A save that cannot be made leaves the old file and what memory holds.
    const std::string before = ReadFile(path());
    // The folder does not exist, so no file can be created there.
    EXPECT_FALSE(ldm().mfn_b_Save(path("no/such/folder/kvsa.ml").c_str()));
    EXPECT_EQ(ldm().mfn_i_GetProjectCount(), 1);
    EXPECT_EQ(ReadFile(path()), before);
}

TEST_F(DataManager, ProjectListOperations) {
    CProjectData* a = AddProject("Project 2");
    CProjectData* b = AddProject("project 3");
    EXPECT_NE(a->mfn_id_GetID(), b->mfn_id_GetID());
    EXPECT_EQ(ldm().mfn_p_GetProjectByID(b->mfn_id_GetID()), b);
    // An id that none of the two projects has; the lookup answers with null instead of failing.
    EXPECT_EQ(ldm().mfn_p_GetProjectByID(0xFFFFFFF0u), nullptr);
    EXPECT_EQ(ldm().mfn_p_GetProjectByIndex(-1), nullptr);
    // Two projects take the indexes 0 and 1, so 2 is the first one past the end.
    EXPECT_EQ(ldm().mfn_p_GetProjectByIndex(2), nullptr);
    // The number after the highest in use. "project 3" counts although it is written in lower
    // case.
    EXPECT_EQ(ldm().mfn_s_NewProjectName(), "Project 4");

    // A copy gets its own name, id, folders and profile ids.
    const std::string profileFolder = a->m_vecProfiles[0]->m_strDataFolder;
    CProjectData* c = ldm().mfn_p_CopyProject(a);
    ASSERT_EQ(ldm().mfn_i_GetProjectCount(), 3);
    EXPECT_EQ(c->m_ProjectInfo.m_strName, "Copy of Project 2");
    // Spaces in the name become underscores in the folder, which lies beside that of the original.
    EXPECT_EQ(c->m_strDataFolder, m_dir.file("Copy_of_Project_2"));
    EXPECT_TRUE(fn_b_IsDir(c->m_strDataFolder));
    EXPECT_NE(c->mfn_id_GetID(), a->mfn_id_GetID());
    ASSERT_EQ(c->mfn_i_GetProfileCount(), 1);
    EXPECT_NE(c->m_vecProfiles[0]->mfn_id_GetID(), 0u);
    EXPECT_EQ(c->m_vecProfiles[0]->m_strDataFolder, c->m_strDataFolder + "/General_Profile");

    // Deleting a project removes its store files; strangers change nothing.
    WriteFile(profileFolder + "/main.dat", "x");
    // Lives on the stack and was never added. The manager has to look for the pointer in its list
    // before it deletes anything, as freeing this object would corrupt memory.
    CProjectData stranger;
    ldm().mfn_v_DeleteProject(&stranger);
    ldm().mfn_v_DeleteProject(nullptr);
    ldm().mfn_v_DeleteProjectByID(0xFFFFFFF0u);
    EXPECT_EQ(ldm().mfn_i_GetProjectCount(), 3);
    // Also copied before the deletion; after the next call a must not be used.
    const std::string projectFolder = a->m_strDataFolder;
    ldm().mfn_v_DeleteProjectByID(a->mfn_id_GetID());
    // The remaining projects keep their order.
    EXPECT_EQ(ProjectNames(), (std::vector<std::string>{"project 3", "Copy of Project 2"}));
    EXPECT_FALSE(fn_b_IsFileExist(profileFolder.c_str()));
    EXPECT_FALSE(fn_b_IsFileExist(projectFolder.c_str()));

    // Profiles through the manager, and clearing every store.
    CProfileData* copy = ldm().mfn_p_CopyProfile(b, b->m_vecProfiles[0]);
    ASSERT_NE(copy, nullptr);
    WriteFile(copy->m_strDataFolder + "/main.dat", "x");
    // Clears the stored data of the profiles and leaves the profiles themselves in the project, so
    // b still has two of them.
    ldm().mfn_v_ClearAllDB();
    EXPECT_FALSE(fn_b_IsFileExist(copy->m_strDataFolder.c_str()));
    EXPECT_EQ(b->mfn_i_GetProfileCount(), 2);
    // Frees the second profile, after which copy must not be used.
    ldm().mfn_v_DeleteProfile(b, copy);
    EXPECT_EQ(b->mfn_i_GetProfileCount(), 1);
}

TEST_F(DataManager, DefaultReportFoldersUseTheDataDirectory) {
    CProjectData project;
    project.mfn_v_AddGeneralProfile("/srv/db", false);
    // The report folder comes from the data directory and not from the "/srv/db" passed in. The
    // %projectname% part is kept as text at this point.
    EXPECT_EQ(project.m_vecProfiles[0]->m_DestinationOption.m_strExportFolder,
              m_dir.path() + "/Reports/%projectname%/");
}

}  // namespace
