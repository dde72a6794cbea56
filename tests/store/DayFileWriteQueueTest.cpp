// The queue of pending day files the close worker writes: every file added
// is whole under its name once the owner waits, in the order added, with its
// fsync left to the save point; a file it could not write is gone and the
// wait says so.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/KException.h"
#include "store/DayCloseWorker.h"
#include "store/DayFileWriteQueue.h"
#include "tests/testutil/TestUtil.h"

namespace {

std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(DayFileWriteQueue, FilesAddedAreWholeAtTheWaitAndLeftToTheSavePointsSync) {
    kvsatest::TempDir dir;
    CDayCloseWorker worker(".pending");
    CDayFileWriteQueue queue(worker);
    // More files than the queue holds before its owner would wait, and one
    // written twice (the second bytes win).
    std::vector<std::string> paths, expected;
    for (int i = 0; i < 20; ++i) {
        paths.push_back(dir.file("202401" + std::to_string(10 + i) + ".dat.pending"));
        expected.push_back(std::string(1000 + 977 * i, static_cast<char>('a' + i)));
    }
    paths.push_back(paths[3]);
    expected.push_back("again");
    for (size_t i = 0; i < paths.size(); ++i) {
        std::string bytes = expected[i];
        ASSERT_TRUE(queue.mfn_b_Add(paths[i], bytes));
        EXPECT_TRUE(bytes.empty()) << "the bytes are taken";
        EXPECT_TRUE(queue.mfn_b_Holds(paths[i]));
    }
    EXPECT_FALSE(queue.mfn_b_Holds(dir.file("20240101.dat.pending")));
    EXPECT_TRUE(queue.mfn_b_WaitAll());
    EXPECT_EQ(queue.mfn_n_Queued(), 0u);
    for (size_t i = 0; i < 20; ++i) {
        EXPECT_FALSE(queue.mfn_b_Holds(paths[i]));
        EXPECT_EQ(kvsatest::ReadFile(paths[i]), i == 3 ? "again" : expected[i]) << paths[i];
    }
    EXPECT_EQ(Names(dir.path()).size(), 20u) << "no temporary files";
    std::vector<std::string> unsynced;
    worker.mfn_v_TakeUnsyncedNames(unsynced);
    EXPECT_EQ(unsynced, paths);
}

TEST(DayFileWriteQueue, AFileThatCannotBeMadeOrWrittenIsReportedAndLeavesNothing) {
    kvsatest::TempDir dir;
    CDayCloseWorker worker(".pending");
    CDayFileWriteQueue queue(worker);
    // A file that cannot be created fails on the worker as a write does:
    // the wait says so, and the next file is taken only after it.
    std::string bytes = "day";
    const std::string missing = dir.file("no/such/20240101.dat.pending");
    bool bMade = true;
    const std::string made = kvsatest::CaptureStdout([&] {
        ASSERT_TRUE(queue.mfn_b_Add(missing, bytes));
        EXPECT_TRUE(queue.mfn_b_Holds(missing));
        bMade = queue.mfn_b_WaitAll();
    });
    EXPECT_FALSE(bMade);
    EXPECT_NE(made.find("ERROR! failed in creating " + missing), std::string::npos) << made;
    EXPECT_TRUE(Names(dir.path()).empty());

    // A write past the file size limit fails on the worker.
    const std::string path = dir.file("20240102.dat.pending");
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit lim = old;
    lim.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &lim);
    bool bOk = true;
    const std::string out = kvsatest::CaptureStdout([&] {
        std::string big(5000, 'x');
        ASSERT_TRUE(queue.mfn_b_Add(path, big));
        bOk = queue.mfn_b_WaitAll();
    });
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(bOk);
    EXPECT_NE(out.find("ERROR! failed in writing " + path + ": File too large"), std::string::npos) << out;
    EXPECT_TRUE(Names(dir.path()).empty());
    // The failure is reported once; the queue goes on.
    std::string next = "next";
    ASSERT_TRUE(queue.mfn_b_Add(path, next));
    EXPECT_TRUE(queue.mfn_b_WaitAll());
    EXPECT_EQ(kvsatest::ReadFile(path), "next");
}

}  // namespace
