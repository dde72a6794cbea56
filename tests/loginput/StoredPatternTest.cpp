/*
 * Writes a file name pattern to a config file, reads it back through a second manager and checks
 * that it is equal, that it matches wildcards once analysed again, and that a failed load leaves
 * it alone.
 */
#include <gtest/gtest.h>

#include "config/ConfigFileManager.h"
#include "loginput/FileNameSearchString.h"
#include "tests/testutil/TestUtil.h"

TEST(StoredPattern, SaveLoadRoundTrip) {
    kvsatest::TempDir dir;
    std::string path = dir.file("p.ml");
    CFileNameSearchString saved("/download/setup*.exe");
    {
        CConfigFileManager mgr;
        ASSERT_TRUE(mgr.mfn_b_BeginSave(path));
        CConfigNode* node = mgr.mfn_p_GetRootNode()->mfn_p_AddChildNode("file");
        ASSERT_TRUE(saved.mfn_b_Save(node));
        node->mfn_b_EndSaveChildNode();
        // This section exists but has no pattern key, so the load at the end fails on the key and
        // not on a missing node.
        CConfigNode* empty = mgr.mfn_p_GetRootNode()->mfn_p_AddChildNode("empty");
        empty->mfn_b_EndSaveChildNode();
        ASSERT_TRUE(mgr.mfn_b_EndSave());
    }
    CConfigFileManager mgr;
    ASSERT_TRUE(mgr.mfn_b_Read(path));
    CFileNameSearchString loaded;
    ASSERT_TRUE(loaded.mfn_b_Load(mgr.mfn_p_GetRootNode()->mfn_p_GetChildNode("file")));
    EXPECT_EQ(loaded, saved);
    EXPECT_FALSE(loaded.mfn_b_HasWildcard());  // the flag is not stored
    // Loading restores just the text, so the analysis has to run before the '*' can match the "2"
    // of setup2.exe.
    loaded.mfn_v_AnalyseString();
    EXPECT_TRUE(loaded.mfn_b_IsSimilarFileName("/download/setup2.exe", true, false));

    // A section without the key fails and leaves the pattern as it was.
    kvsatest::CapturedRunLog log;
    EXPECT_FALSE(loaded.mfn_b_Load(mgr.mfn_p_GetRootNode()->mfn_p_GetChildNode("empty")));
    EXPECT_EQ(loaded.mfn_s_GetSearchString(), "/download/setup*.exe");
    EXPECT_NE(log.Text().find("FileNameSearchParser("), std::string::npos);
}
