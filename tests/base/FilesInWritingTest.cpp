// The table of files being written that a signal handler removes.
#include <gtest/gtest.h>
#include <limits.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/FilesInWriting.h"
#include "base/KFile.h"
#include "tests/testutil/TestUtil.h"

namespace fs = std::filesystem;

TEST(FilesInWriting, SlotsAreTakenUntilGivenBackAndTooLongPathsAreNotMarked) {
    EXPECT_EQ(fn_i_MarkFileInWriting(nullptr), -1);
    EXPECT_EQ(fn_i_MarkFileInWriting(std::string(PATH_MAX, 'x').c_str()), -1);
    std::vector<int> slots;
    for (int i = 0; i < 1000; ++i) {
        const int iSlot = fn_i_MarkFileInWriting(("/tmp/page" + std::to_string(i)).c_str());
        if (iSlot < 0) break;
        fn_v_FileInWritingOpened(iSlot);
        slots.push_back(iSlot);
    }
    // Full: a further path is written unmarked; one given back is free again.
    ASSERT_GE(slots.size(), 16u);
    ASSERT_LT(slots.size(), 1000u);
    EXPECT_EQ(fn_i_MarkFileInWriting("/tmp/more"), -1);
    fn_v_UnmarkFileInWriting(slots.back());
    EXPECT_EQ(fn_i_MarkFileInWriting("/tmp/more"), slots.back());
    // A file holding a slot gives it back when it is closed.
    kvsatest::TempDir dir;
    CKFile file;
    ASSERT_TRUE(file.mfn_b_Open(dir.file("a.html"), "wb"));
    file.mfn_v_SetInWritingSlot(slots.back());
    file.mfn_v_Close();
    EXPECT_EQ(fn_i_MarkFileInWriting("/tmp/again"), slots.back());
    for (int iSlot : slots) fn_v_UnmarkFileInWriting(iSlot);
    fn_v_UnmarkFileInWriting(-1);
    fn_v_UnmarkFileInWriting(1 << 20);
}

// In a child process: the removal ends the process's writing for good.
TEST(FilesInWritingDeathTest, RemovalUnlinksOnlyTheMarkedFiles) {
    kvsatest::TempDir dir;
    const std::string sMarked = dir.file("marked.html"), sDone = dir.file("done.html");
    // Marked but never told open (the thread the signal interrupted): removed
    // after the remover's wait.
    const std::string sOpening = dir.file("opening.html");
    EXPECT_EXIT(
        {
            kvsatest::WriteFile(sMarked, "<html>half");
            kvsatest::WriteFile(sDone, "<html></html>");
            kvsatest::WriteFile(sOpening, "");
            fn_i_MarkFileInWriting(sOpening.c_str());
            fn_v_FileInWritingOpened(fn_i_MarkFileInWriting(sMarked.c_str()));
            const int iDone = fn_i_MarkFileInWriting(sDone.c_str());
            fn_v_FileInWritingOpened(iDone);
            fn_v_UnmarkFileInWriting(iDone);
            fn_v_RemoveFilesInWriting();
            std::_Exit(!fs::exists(sMarked) && !fs::exists(sOpening) && fs::exists(sDone) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
