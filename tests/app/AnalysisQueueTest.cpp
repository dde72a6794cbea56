// The analysis queue and the operations around it that a command-line run
// does not call: schedule runs with their targets and commands, single
// profile items, the pause between profiles, saving the data file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/AnalyzerApp.h"
#include "app/CommandLine.h"
#include "config/ScheduleData.h"
#include "tests/analysis/AnalyzerFixture.h"

using namespace kvsatest;
namespace fs = std::filesystem;

namespace {

// Progress that counts its cancel tests and cancels from the n-th on.
class CountingProgress : public RecordingProgress {
public:
    // Counts before it compares: with cancelAt at 3 the answers are false, false, true, and true
    // from then on.
    bool mfn_b_IsCanceled() override { return ++asked >= cancelAt; }
    int asked = 0;
    // About a thousand million, far above the number of tests a run here makes, so nothing is
    // cancelled until a test lowers it.
    int cancelAt = 1 << 30;
};

class AnalysisQueue : public ::testing::Test {
protected:
    // A project owned by the data manager, with one log and two profiles.
    CProjectData* AddProject(const std::string& name) {
        auto* p = new CProjectData;
        p->m_ProjectInfo.m_strName = name;
        const std::string log = dir.file(name + ".log");
        // All 30 records fall on 1 March 2024, which is why Analysed() looks for 20240301.dat.
        WriteFile(log, CombinedLog(SpreadHits(30, CKTime(2024, 3, 1, 0, 0, 0), 1, 5)));
        CServerLogCfgData source;
        source.m_strName = "Server1";
        EXPECT_TRUE(fn_b_ParseLogFileStr(log, source));
        p->m_LogFileCfgData.m_vecServerLogCfg.push_back(source);
        // The profile folders carry the project's name, with "-a" for m_vecProfiles[0] and "-b"
        // for m_vecProfiles[1]. The tests tell by these folders which profiles ran.
        p->mfn_v_AddGeneralProfile(dir.file(name + "-a").c_str(), false);
        p->mfn_v_AddGeneralProfile(dir.file(name + "-b").c_str(), false);
        CLogDataManager::X().mfn_b_AddProject(p);
        added.push_back(p);
        return p;
    }
    bool Analysed(const std::string& folder) const { return fs::exists(dir.file(folder + "/20240301.dat")); }

    // The data manager outlives each test. A project left in it would be picked up by
    // AnalyseAllTakesEveryProject, with its log in a folder of an earlier test.
    void TearDown() override {
        for (CProjectData* p : added) CLogDataManager::X().mfn_v_DeleteProject(p);
    }

    TempDir dir;
    CAnalyzerApp app;
    CountingProgress progress;
    // Must stay declared after progress: members are destroyed in reverse order, so the static
    // pointer is put back before the object it points to goes away.
    ScopedValue<CProgressCallbackData*> useProgress{CAnalyzerApp::m_pProgressCallback, &progress};
    std::vector<CProjectData*> added;
};

}  // namespace

TEST_F(AnalysisQueue, ScheduleRunsItsTargetsByIdBetweenItsCommands) {
    CProjectData* p1 = AddProject("one");
    CProjectData* p2 = AddProject("two");
    CScheduleItem item;
    item.m_dwDelayBetweenProfiles = 5;
    CAnalyseItem whole;
    // A site item takes all profiles of its project, so one-a and one-b both run. The single item
    // below names one profile, and two-a stays untouched.
    whole.m_bIsSite = true;
    whole.m_dwSiteID = p1->mfn_id_GetID();
    CAnalyseItem single;
    single.m_dwSiteID = p2->mfn_id_GetID();
    single.m_dwProfileID = p2->m_vecProfiles[1]->mfn_id_GetID();
    CAnalyseItem unknown;
    // An id that belongs to no project is passed over: the schedule still returns true and its
    // other targets run.
    unknown.m_dwSiteID = 0xFFFFFF;
    item.m_vecAnalyseItem = {whole, single, unknown};
    CCommandItem pre, post;
    pre.m_strApp = "pre-app";
    post.m_strApp = "post-app";
    item.m_vecPreProcessingCommand.push_back(pre);
    item.m_vecPostProcessingCommand.push_back(post);

    CapturedRunLog log(false);
    EXPECT_TRUE(app.mfn_b_RunScheduleItem(item));
    EXPECT_TRUE(Analysed("one-a"));
    EXPECT_TRUE(Analysed("one-b"));
    EXPECT_FALSE(Analysed("two-a"));
    EXPECT_TRUE(Analysed("two-b"));
    // The item's delay of 5 applies to its own run only and is back at zero afterwards, so a later
    // queue does not inherit it.
    EXPECT_EQ(app.m_nProfileDelay, 0u);
    EXPECT_TRUE(app.m_aTaskItems.empty());
    const std::string text = log.Text();
    const size_t nPre = text.find("Running command item = pre-app");
    const size_t nPost = text.find("Running command item = post-app");
    ASSERT_NE(nPre, std::string::npos) << text;
    ASSERT_NE(nPost, std::string::npos) << text;
    EXPECT_LT(nPre, nPost);
}

TEST_F(AnalysisQueue, AnalyseAllTakesEveryProject) {
    AddProject("one");
    AddProject("two");
    CScheduleItem item;
    // The flag alone selects the projects; the item's target list stays empty.
    item.m_bAnalyseAll = true;
    EXPECT_TRUE(app.mfn_b_RunScheduleItem(item));
    for (const char* f : {"one-a", "one-b", "two-a", "two-b"}) EXPECT_TRUE(Analysed(f)) << f;
}

TEST_F(AnalysisQueue, QueueStartsTheLimiterWithTheConfiguredShare) {
    CProjectData* p = AddProject("one");
    ScopedValue<double> share{CLogDataManager::X().mfn_x_GetWebLogOption().m_AnalyzeOption.m_dCPUPercent, 0.25};
    app.m_aTaskItems = {CAnalyzeTaskItem{0, p, p->m_vecProfiles[0]}};
    EXPECT_TRUE(app.mfn_b_RunQueue());
    EXPECT_DOUBLE_EQ(CAnalyzerApp::m_ConsoleProgressCallback.mfn_d_GetCPUShare(), 0.25);
    // The console progress is a static object and ScopedValue restores only the option, so the
    // full share is set again by hand for the tests that follow.
    CAnalyzerApp::m_ConsoleProgressCallback.mfn_v_SetCPUShare(1.0);
}

TEST_F(AnalysisQueue, FailedProfileStopsTheQueueAndFailsTheRun) {
    CProjectData* p = AddProject("one");
    CProjectData* q = AddProject("two");
    // A directory with content stands where the day file belongs, and another at the same name
    // with ".bad". Neither a file nor a renamed directory can replace them, so saving this
    // profile's day fails.
    fs::create_directories(dir.file("one-a/20240301.dat/x"));
    fs::create_directories(dir.file("one-a/20240301.dat.bad/x"));
    // The null profile stands for all profiles of the project. The failure in one-a must therefore
    // stop both the next profile of the same item and the item after it.
    app.m_aTaskItems = {CAnalyzeTaskItem{0, p, nullptr}, CAnalyzeTaskItem{1, q, q->m_vecProfiles[0]}};
    CapturedRunLog log(false);
    EXPECT_FALSE(app.mfn_b_RunQueue());
    EXPECT_FALSE(Analysed("one-b"));
    EXPECT_FALSE(Analysed("two-a"));
    // Written where it is thrown, not a second time where the queue stops.
    const std::string sLine = "ERROR! failed in saving the statistics";
    const std::string sLog = log.Text();
    const size_t nAt = sLog.find(sLine);
    ASSERT_NE(nAt, std::string::npos) << sLog;
    // Searching again from one past the first match finds a second copy of the line if there is
    // one.
    EXPECT_EQ(sLog.find(sLine, nAt + 1), std::string::npos) << sLog;
    EXPECT_TRUE(app.m_aTaskItems.empty());
}

TEST_F(AnalysisQueue, SingleProfileItemAndStartAnalyze) {
    CProjectData* p = AddProject("one");
    app.mfn_v_StartAnalyze();  // an empty queue does nothing
    EXPECT_FALSE(Analysed("one-a"));
    app.m_aTaskItems = {CAnalyzeTaskItem{1, p, p->m_vecProfiles[1]}};
    app.mfn_v_StartAnalyze();
    app.mfn_v_EndAnalyze(true);
    EXPECT_FALSE(Analysed("one-a"));
    EXPECT_TRUE(Analysed("one-b"));
}

// The pause asks once per unit of delay, so a delay of 10 gives 10 tests.
TEST_F(AnalysisQueue, DelayAsksTheCancelTestAtMost3600Times) {
    app.m_nProfileDelay = 10;
    app.mfn_v_DelayBetweenProfiles(progress);
    EXPECT_EQ(progress.asked, 10);
    progress.asked = 0;
    app.m_nProfileDelay = 100000;
    app.mfn_v_DelayBetweenProfiles(progress);
    // The limit is written back to the member: 100000 becomes 3600 and stays so for the next call.
    EXPECT_EQ(app.m_nProfileDelay, 3600u);
    EXPECT_EQ(progress.asked, 3600);
    progress.asked = 0;
    progress.cancelAt = 3;
    // The delay is still 3600 here, but the third test answers true and ends the pause at once.
    app.mfn_v_DelayBetweenProfiles(progress);
    EXPECT_EQ(progress.asked, 3);
}

TEST_F(AnalysisQueue, SaveDataWritesThePrivateDataFile) {
    app.m_sDataFilePath = dir.file("kvsa.ml");
    EXPECT_TRUE(app.mfn_b_SaveData(false));
    struct stat st;
    ASSERT_EQ(stat(app.m_sDataFilePath.c_str(), &st), 0);
    // The mask keeps the permission bits and drops the file type; 0600 lets only the owner read
    // and write.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    app.mfn_v_InitRandomNumberSystem();
    // The options must be registered before the command line is parsed, or logfile would not be a
    // known name.
    ASSERT_TRUE(fn_b_InitAnyOption(g_AnyOption));
    const char* argv[] = {"kvsa", "--logfile=/tmp/x.log"};
    app.mfn_v_ParseCommandLine(2, const_cast<char**>(argv));
    ASSERT_NE(g_AnyOption.getValue("logfile"), nullptr);
    EXPECT_STREQ(g_AnyOption.getValue("logfile"), "/tmp/x.log");
}
