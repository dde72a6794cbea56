/*
 * Checks the path helpers that make paths absolute, derive folders, and join or split names. Most
 * cases are plain strings in tables, but some depend on the process itself: HOME, the working
 * folder and the location of the running binary. Output strings start as "stale" where a helper
 * fills them, so one left unwritten shows up.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "base/PathUtil.h"
#include "tests/testutil/TestUtil.h"

TEST(PathUtil, AbsPathRules) {
    // The trailing slash is deliberate input: "~/logs" must still come out with a single slash.
    setenv("HOME", "/home/me/", 1);
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"logs/a.log", "/home/u/logs/a.log"},
        {"./a", "/home/u/a"},
        {"../x", "/home/x"},
        {"../../../x", "/x"},
        {"..//x", "/home/x"},
        {".hidden", ".hidden"},
        {"..", ".."},
        {"../", "../"},
        {"", ""},
        {"/var/log", "/var/log"},
        {"c:x", "c:x"},
        {"~/logs", "/home/me/logs"},
    };
    // Climbing past the root stops there, so "../../../x" gives "/x". Relative forms such as
    // ".hidden", ".." and "../" come back unchanged, as does "c:x".
    for (const auto& c : cases) EXPECT_EQ(fn_s_GetAbsPathIn(c.in, "/home/u/"), c.out) << c.in;
    EXPECT_EQ(fn_s_GetAbsPath(nullptr), "");
}

TEST(PathUtil, AbsPathUsesWorkingFolder) {
    kvsatest::TempDir dir;
    char old[PATH_MAX];
    ASSERT_NE(getcwd(old, sizeof(old)), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    char cwd[PATH_MAX];
    // Asked again after chdir because getcwd gives the resolved path, which differs from
    // dir.path() if that runs through a symbolic link.
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    const std::string got = fn_s_GetAbsPath("sub/a.log");
    ASSERT_EQ(chdir(old), 0);
    EXPECT_EQ(got, std::string(cwd) + "/sub/a.log");
}

TEST(PathUtil, Folders) {
    EXPECT_EQ(fn_s_GetDataDir("/opt/app"), "/opt/app/data/");
    EXPECT_EQ(fn_s_GetDataDir("/opt/app/"), "/opt/app/data/");
    // An empty folder stays relative and must not turn into "/data/".
    EXPECT_EQ(fn_s_GetDataDir(""), "data/");

    const struct {
        const char* in;
        const char* out;
    } dirs[] = {{"/opt/app/kvsa", "/opt/app"}, {"/opt/app/", "/opt"}, {"/kvsa", ""}, {"kvsa", ""}};
    // A trailing slash does not count as an empty last part, so "/opt/app/" gives "/opt". A parent
    // that is the root comes out as "", not "/".
    for (const auto& c : dirs) {
        std::string out = "stale";
        fn_v_GetDirFromPath(c.in, out);
        EXPECT_EQ(out, c.out) << c.in;
    }
    EXPECT_EQ(fn_s_GetParentDir("/a/b"), "/a");
    EXPECT_EQ(fn_s_GetParentDir("/a"), "");
    EXPECT_EQ(fn_s_GetParentDir("a"), "");

    // The test binary lies in the build tree; its folder ends in '/'.
    char exe[PATH_MAX];
    // readlink adds no terminator, so one byte is held back for the NUL written below.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    ASSERT_GT(n, 0);
    exe[n] = '\0';
    std::string expected;
    fn_v_GetDirFromPath(exe, expected);
    EXPECT_EQ(fn_s_GetAppDir(), expected + "/");
}

TEST(PathUtil, PathPieces) {
    EXPECT_EQ(fn_s_CombineDirFile("a", "b", '/'), "a/b");
    EXPECT_EQ(fn_s_CombineDirFile("a/", "/b", '/'), "a/b");
    EXPECT_EQ(fn_s_CombineDirFile("a/", "b", '/'), "a/b");
    EXPECT_EQ(fn_s_CombineDirFile("a", "/b", '/'), "a/b");
    EXPECT_EQ(fn_s_CombineDirFile("a", "", '/'), "a/");
    EXPECT_EQ(fn_s_CombineDirFile("a/", "", '/'), "a/");
    EXPECT_EQ(fn_s_CombineDirFile("", "b", '/'), "b");

    const struct {
        const char* path;
        const char* dir;
        const char* name;
    } splits[] = {
        {"a//b", "a//", "b"}, {"a/b/", "a/b/", ""}, {"name", "", "name"}, {"/x", "/", "x"}, {"c:x", "c:", "x"}};
    // The separator stays with the folder, so folder plus name always gives the input again. A
    // colon also ends the folder part, even with '/' as separator.
    for (const auto& c : splits) {
        std::string dir = "stale", name = "stale";
        fn_v_SplitPath2DirFileName(c.path, dir, name, '/');
        EXPECT_EQ(dir, c.dir) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
    }

    // Null means no extension, and a dot in a folder name does not count; "name." has an extension
    // that is empty, hence "" and not null.
    EXPECT_EQ(fn_psz_GetExtFromFileName("dir.x/file"), nullptr);
    EXPECT_STREQ(fn_psz_GetExtFromFileName("a.tar.gz"), "gz");
    EXPECT_STREQ(fn_psz_GetExtFromFileName("name."), "");
    EXPECT_EQ(fn_psz_GetExtFromFileName("name"), nullptr);

    EXPECT_STREQ(fn_cp_cfPathFindFileName("/a/b.log"), "b.log");
    // A trailing slash stays with the last part, unlike the split above, which gives an empty
    // name.
    EXPECT_STREQ(fn_cp_cfPathFindFileName("a/b/"), "b/");
    EXPECT_STREQ(fn_cp_cfPathFindFileName("plain"), "plain");
    EXPECT_STREQ(fn_pch_cfPathFindFileName("c:x", '/'), "x");

    EXPECT_EQ(fn_s_TranslateStrToJaveMenuStr("a\\b\\c"), "a/b/c");
}
