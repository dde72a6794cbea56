// A run killed at any moment of its saves loses and double-counts nothing:
// the built kvsa analyses a generated log of several days with the memory
// guard set so low that it flushes three times, is killed (SIGKILL) at its
// k-th file step (KVSA_TEST_KILL_AT) and run again to the end; every day file,
// as kvsa-dumpday shows it, must equal that of a run never interrupted. Also:
// one run per data folder, and a disk that fills during a save.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "base/KException.h"
#include "store/StatDataManager.h"
#include "tests/app/KvsaRunFixture.h"
#include "tests/testutil/TestUtil.h"

namespace fs = std::filesystem;

namespace {

const std::string kBin = KVSA_RUNTIME_DIR;
// Record floor 10,000 and a memory figure of 4 bytes: the guard flushes at
// every 10,000th record.
const char* const kGuard = "KVSA_TEST_MEMORY_GUARD=10000:4";

// Exit status of a finished run, or -signal when it was killed.
struct Outcome {
    int status = 0;
    std::string out;
    bool Killed() const { return status == -SIGKILL; }
};

class KillRun : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"kvsa", "kvsa-dumpday", "kvsa-genlog"})
            ASSERT_TRUE(fs::exists(kBin + "/" + name)) << name;
        fs::copy_file(kBin + "/kvsa", m_dir.file("kvsa"));
        // The run writes its report after the analysis: it needs the texts and
        // the template beside the program.
        for (const char* pcszDir : {"language", "Template"})
            fs::copy(kBin + "/" + pcszDir, m_dir.file(pcszDir), fs::copy_options::recursive);
        m_sLog = m_dir.file("access.log");
        MakeLog(m_sLog, 35000);
    }

    void MakeLog(const std::string& sPath, int nLines) {
        const std::string cmd = "'" + kBin + "/kvsa-genlog' --days 4 --visitors 400 " + std::to_string(nLines) + " '" +
                                sPath + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        // A log written a moment ago counts as one still being written.
        fs::last_write_time(sPath, fs::last_write_time(sPath) - std::chrono::seconds(100));
    }

    // Starts the copy of kvsa on the log into sDb with extra environment
    // entries; its output goes to sOut.
    pid_t Start(const std::string& sDb, std::vector<std::string> env, const std::string& sOut,
                const std::string& sLog = "") {
        env.push_back(kGuard);
        std::fflush(nullptr);  // no buffered output of the test goes into the child
        const pid_t pid = fork();
        if (pid == 0) {
            for (char** p = environ; *p; ++p) env.push_back(*p);
            std::vector<char*> envp;
            for (auto& s : env) envp.push_back(s.data());
            envp.push_back(nullptr);
            std::string sBin = m_dir.file("kvsa"), sF = "-f", sL = sLog.empty() ? m_sLog : sLog, sD = "-d",
                        sDbArg = sDb, sO = "-o", sOutArg = ReportFolder(sDb), sDaily = "--dailyreport";
            char* argv[] = {sBin.data(), sF.data(),      sL.data(),     sD.data(), sDbArg.data(),
                            sO.data(),   sOutArg.data(), sDaily.data(), nullptr};
            if (!freopen(sOut.c_str(), "w", stdout) || dup2(fileno(stdout), 2) < 0) _exit(99);
            if (chdir(m_dir.path().c_str()) != 0) _exit(99);
            execve(sBin.c_str(), argv, envp.data());
            _exit(98);
        }
        return pid;
    }

    static Outcome Wait(pid_t pid, const std::string& sOut) {
        int st = 0;
        waitpid(pid, &st, 0);
        Outcome o;
        o.status = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? -WTERMSIG(st) : -1000;
        o.out = kvsatest::ReadFile(sOut);
        return o;
    }

    // Runs to the end, or kills the run after iDelayMs when that is not
    // negative.
    Outcome Run(const std::string& sDb, std::vector<std::string> env, int iDelayMs = -1, const std::string& sLog = "") {
        const std::string sOut = m_dir.file("out.txt");
        const pid_t pid = Start(sDb, std::move(env), sOut, sLog);
        if (iDelayMs >= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(iDelayMs));
            kill(pid, SIGKILL);
        }
        return Wait(pid, sOut);
    }

    // Kills a run (at the step or moment env and iDelayMs say), runs again to
    // the end and compares with the uninterrupted run. False once the first
    // run got to its end unkilled.
    bool KillAndResume(const std::string& sDb, const std::string& sRef, const std::vector<std::string>& env,
                       int iDelayMs, const std::string& sWhat) {
        fs::remove_all(sDb);
        fs::remove_all(ReportFolder(sDb));
        const Outcome first = Run(sDb, env, iDelayMs);
        if (!first.Killed()) {
            EXPECT_EQ(first.status, 0) << sWhat << "\n" << first.out;
            return false;
        }
        const Outcome again = Run(sDb, {});
        EXPECT_EQ(again.status, 0) << sWhat << "\n" << again.out;
        EXPECT_EQ(DumpDays(sDb), sRef) << sWhat;
        EXPECT_TRUE(Leftovers(sDb).empty()) << sWhat;
        EXPECT_TRUE(Pages(ReportFolder(sDb)) == m_sRefPages) << sWhat << ": the report pages differ";
        return true;
    }

    // The report folder of a run into sDb: beside the program, never on the
    // small file system a disk-full test puts the data folder on.
    std::string ReportFolder(const std::string& sDb) const {
        return m_dir.file(fs::path(sDb).filename().string() + ".report");
    }

    static std::string Pages(const std::string& sFolder) { return kvsatest::ReportFolderText(sFolder); }
    static std::string DumpDays(const std::string& sDb) { return kvsatest::DumpDayFiles(sDb, kBin); }

    // The names left in the folder that belong to no save point.
    static std::vector<std::string> Leftovers(const std::string& sDb) {
        std::vector<std::string> v;
        for (auto& e : fs::directory_iterator(sDb)) {
            const std::string n = e.path().filename().string();
            if (n.find(".pending") != std::string::npos || n.find(".tmp-") != std::string::npos || n == "journal.dat")
                v.push_back(n);
        }
        return v;
    }

    std::string Reference() {
        const std::string sRef = m_dir.file("ref");
        const Outcome o = Run(sRef, {});
        EXPECT_EQ(o.status, 0) << o.out;
        m_sRefPages = Pages(ReportFolder(sRef));
        return DumpDays(sRef);
    }

    // Kills the run at every file step, then at a few moments, with the
    // extra environment sEnv (empty for none) for the killed run.
    void SweepKillPoints(const std::string& sEnv);

    kvsatest::TempDir m_dir;
    std::string m_sLog;
    std::string m_sRefPages;  // the uninterrupted run's report, as Pages gives it
};

}  // namespace

namespace {
void KillRun::SweepKillPoints(const std::string& sEnv) {
    const std::string sRef = Reference();
    ASSERT_NE(sRef.find("== 20240304.dat"), std::string::npos) << sRef;
    ASSERT_NE(m_sRefPages.find("== daily/"), std::string::npos) << "the reference run wrote its day sets";
    const std::string sDb = m_dir.file("db");
#if defined(__SANITIZE_ADDRESS__)
    const int iStep = 7;  // a sample: the sanitizer build is many times slower
#else
    const int iStep = 1;
#endif
    auto env = [&sEnv](std::vector<std::string> v) {
        if (!sEnv.empty()) v.push_back(sEnv);
        return v;
    };
    int nKillPoints = 0;
    for (int k = 1; k < 1000; k += iStep) {
        if (!KillAndResume(sDb, sRef, env({"KVSA_TEST_KILL_AT=" + std::to_string(k)}), -1,
                           "kill at step " + std::to_string(k)))
            break;
        ++nKillPoints;
        if (HasFailure()) break;
    }
    // Three flushes, three day switches and the final save.
    EXPECT_GE(nKillPoints * iStep, 30);
    std::printf("kill points covered: %d\n", nKillPoints);

    // Kills at a moment instead of a step.
    for (int iMs : {40, 90, 150}) {
        KillAndResume(sDb, sRef, env({}), iMs, "kill after " + std::to_string(iMs) + " ms");
    }
}
}  // namespace

// The run's last save point made at once, before the report (a floor above
// its file count).
TEST_F(KillRun, EveryKillPointResumesToTheUninterruptedTotals) {
    SweepKillPoints("KVSA_TEST_SYNC_BESIDE_FILES=1000000");
}

// The run's last save point synced beside its report (as a run syncs it by
// default): a kill before the save point is made, while the report reads
// the pending files, resumes as a kill before that save does.
TEST_F(KillRun, EveryKillPointOfASaveSyncedBesideTheReportResumes) { SweepKillPoints(""); }

TEST_F(KillRun, ASecondRunOnTheFolderStopsWhileTheFirstHoldsIt) {
    const std::string sDb = m_dir.file("db");
    {
        // Another run, as far as the folder can tell.
        CStatDataManager other;
        other.mfn_v_LockFolder(sDb);
        const Outcome o = Run(sDb, {});
        EXPECT_EQ(o.status, 1) << o.out;
        EXPECT_NE(o.out.find("ERROR! the data folder " + sDb + " is in use by another run"), std::string::npos)
            << o.out;
        EXPECT_FALSE(fs::exists(sDb + "/main.dat"));
        EXPECT_THROW(CStatDataManager().mfn_v_LockFolder(sDb), CKException);
    }
    // Released: the folder is free again, for a run as for a store.
    const Outcome o = Run(sDb, {});
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_TRUE(fs::exists(sDb + "/main.dat"));
}

// Whether process pid holds a flock (the folder lock) right now.
bool HoldsFlock(pid_t pid) {
    std::ifstream locks("/proc/locks");
    std::string line;
    const std::string sPid = " " + std::to_string(pid) + " ";
    while (std::getline(locks, line))
        if (line.find("FLOCK") != std::string::npos && line.find(sPid) != std::string::npos) return true;
    return false;
}

TEST_F(KillRun, TwoRunsOnOneFolderOneWorksTheOtherSaysWhy) {
    const std::string sDb = m_dir.file("db");
    // A run killed at its first step leaves its lock behind it: the next run
    // is not blocked.
    ASSERT_TRUE(Run(sDb, {"KVSA_TEST_KILL_AT=1"}).Killed());
    // The first run is stopped while it holds the folder, the second starts.
    const std::string sOutA = m_dir.file("a.txt");
    const pid_t pidA = Start(sDb, {}, sOutA);
    bool bHeld = false;
    for (int i = 0; i < 20000 && !bHeld; ++i) {
        bHeld = HoldsFlock(pidA);
        if (bHeld)
            kill(pidA, SIGSTOP);
        else
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    ASSERT_TRUE(bHeld) << "the first run never held the folder";
    const Outcome b = Run(sDb + "/", {});
    kill(pidA, SIGCONT);
    const Outcome a = Wait(pidA, sOutA);
    EXPECT_EQ(b.status, 1) << b.out;
    EXPECT_NE(b.out.find("ERROR! the data folder " + sDb + " is in use by another run"), std::string::npos) << b.out;
    EXPECT_EQ(a.status, 0) << a.out;
    EXPECT_EQ(DumpDays(sDb), Reference());
}

TEST_F(KillRun, DiskFullDuringASaveKeepsTheLastCompleteSavePoint) {
    const std::string sMnt = m_dir.file("small");
    fs::create_directories(sMnt);
    if (mount("tmpfs", sMnt.c_str(), "tmpfs", 0, "size=4m") != 0)
        GTEST_SKIP() << "no small tmpfs can be mounted here (needs root): disk-full case not run";
    struct Unmount {
        std::string s;
        ~Unmount() { umount2(s.c_str(), MNT_DETACH); }
    } unmount{sMnt};
    const std::string sDb = sMnt + "/db";

    // A first run makes a save point over the first part of the log; the
    // log then grows to the whole of it.
    const std::string sGrowing = m_dir.file("growing.log");
    const std::string sWhole = kvsatest::ReadFile(m_sLog);
    size_t nCut = 0;
    for (int i = 0; i < 8000; ++i) nCut = sWhole.find('\n', nCut) + 1;
    // Each version of the log a different while back, so that the grown
    // one shows as changed.
    auto writeLog = [&](const std::string& sText, int iAgo) {
        kvsatest::WriteFile(sGrowing, sText);
        fs::last_write_time(sGrowing, fs::last_write_time(sGrowing) - std::chrono::seconds(iAgo));
    };
    writeLog(sWhole.substr(0, nCut), 200);
    Outcome o = Run(sDb, {}, -1, sGrowing);
    ASSERT_EQ(o.status, 0) << o.out;
    const std::string sSaved = DumpDays(sDb);
    const std::string sMain = kvsatest::ReadFile(sDb + "/main.dat");

    // Fill the disk but a few kilobytes, then analyse the whole log.
    struct statvfs vfs;
    ASSERT_EQ(statvfs(sMnt.c_str(), &vfs), 0);
    const long long nFree = static_cast<long long>(vfs.f_bavail) * vfs.f_frsize;
    {
        std::ofstream fill(sMnt + "/filler", std::ios::binary);
        const std::string block(4096, 'x');
        for (long long n = 0; n + 16384 < nFree; n += 4096) fill.write(block.data(), block.size());
    }
    writeLog(sWhole, 100);
    o = Run(sDb, {}, -1, sGrowing);
    EXPECT_EQ(o.status, 1) << o.out;
    EXPECT_NE(o.out.find("ERROR! "), std::string::npos) << o.out;
    EXPECT_NE(o.out.find(": No space left on device\n"), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("Done."), std::string::npos) << o.out;
    // The save point that could not be made left none of its files.
    EXPECT_TRUE(Leftovers(sDb).empty()) << o.out;
    EXPECT_EQ(DumpDays(sDb), sSaved);
    EXPECT_EQ(kvsatest::ReadFile(sDb + "/main.dat"), sMain);

    // With room again the run goes to the end, as if nothing had happened.
    fs::remove(sMnt + "/filler");
    o = Run(sDb, {}, -1, sGrowing);
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_TRUE(Leftovers(sDb).empty());
    // The same two runs on a disk with room.
    const std::string sRefDb = m_dir.file("ref");
    writeLog(sWhole.substr(0, nCut), 200);
    ASSERT_EQ(Run(sRefDb, {}, -1, sGrowing).status, 0);
    writeLog(sWhole, 100);
    ASSERT_EQ(Run(sRefDb, {}, -1, sGrowing).status, 0);
    EXPECT_EQ(DumpDays(sDb), DumpDays(sRefDb));
}
