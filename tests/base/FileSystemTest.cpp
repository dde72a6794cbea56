/*
 * Checks the file, folder and path helpers against real files: lookups, folder creation, listing
 * by pattern, copying, removal of store files, fresh folder names and opening without following
 * links. A test makes its own temporary folder, builds the entries it needs there, calls a helper,
 * then looks at both the result and what is left on disk, since a refusal must also leave existing
 * data alone. Some tests change state of the whole process (working folder, umask, file-size
 * limit, signal handler, program folder) and put it back before they end, so that later tests are
 * not affected.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/FileUtil.h"
#include "base/PathUtil.h"
#include "tests/testutil/TestUtil.h"

using kvsatest::ReadFile;
using kvsatest::TempDir;
using kvsatest::WriteFile;

namespace {

// lstat looks at the link itself, so a symbolic link counts as existing even when its target is
// gone.
bool Exists(const std::string& p) {
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

// A folder listing comes in no fixed order, so whole lists can be compared only after sorting; the
// argument is a copy and the caller's list keeps its order.
std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Runs fn in the given working folder and comes back.
template <typename Fn>
void InFolder(const std::string& dir, Fn fn) {
    // A failed ASSERT leaves only the function it stands in. One inside fn therefore returns here
    // and the old folder is still restored, while a failed chdir means fn is not run at all.
    char old[PATH_MAX];
    ASSERT_NE(getcwd(old, sizeof(old)), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    fn();
    ASSERT_EQ(chdir(old), 0);
}

std::string Pattern(size_t n) {
    std::string s(n, '\0');
    // Bytes run 0, 131, 6 (262 & 0xff) and so on. The k / 7 term stretches the repeat from 256 to
    // 1792 bytes, which does not divide a megabyte, so a block copied from or to the wrong
    // megabyte shows up as a difference.
    for (size_t k = 0; k < n; ++k) s[k] = static_cast<char>((k * 131 + k / 7) & 0xff);
    return s;
}

}  // namespace

TEST(FileSystem, FileFacts) {
    TempDir dir;
    WriteFile(dir.file("a"), "12345");
    EXPECT_TRUE(fn_b_IsFileExist(dir.file("a").c_str()));
    EXPECT_FALSE(fn_b_IsFileExist(dir.file("none").c_str()));
    EXPECT_EQ(fn_i64_GetFileSize(dir.file("a").c_str()), 5);
    // -1 keeps a missing file apart from an empty one, whose size is 0; the file time below uses 0
    // for missing.
    EXPECT_EQ(fn_i64_GetFileSize(dir.file("none").c_str()), -1);
    EXPECT_GT(fn_x_GetFileTime(dir.file("a").c_str()).GetTime(), 0);
    EXPECT_EQ(fn_x_GetFileTime(dir.file("none").c_str()).GetTime(), 0);

    EXPECT_TRUE(fn_b_IsDir(dir.path()));
    EXPECT_TRUE(fn_b_IsDir(dir.path() + "/"));
    EXPECT_TRUE(fn_b_IsDir("/"));
    EXPECT_FALSE(fn_b_IsDir(dir.file("a")));
    EXPECT_FALSE(fn_b_IsDir(""));
}

TEST(FileSystem, CheckDirectoryIsTrueOnlyForAFolder) {
    TempDir dir;
    // The whole missing chain x, x/y, x/y/z is created, not just the last folder.
    EXPECT_TRUE(fn_b_CheckDirectory(dir.file("x/y/z/").c_str()));
    EXPECT_TRUE(fn_b_IsDir(dir.file("x/y/z")));
    EXPECT_TRUE(fn_b_CheckDirectory(dir.file("x/y").c_str()));  // already there
    // An empty path succeeds here, although fn_b_IsDir("") is false: there is nothing to create.
    EXPECT_TRUE(fn_b_CheckDirectory(""));

    WriteFile(dir.file("plain"), "x");
    // A plain file in the way is a failure both as the last part of the path and in the middle of
    // it, and its content must survive.
    EXPECT_FALSE(fn_b_CheckDirectory(dir.file("plain").c_str()));
    EXPECT_FALSE(fn_b_CheckDirectory(dir.file("plain/sub").c_str()));
    EXPECT_EQ(ReadFile(dir.file("plain")), "x");

    std::vector<std::string> created;
    // This overload returns 0 or -1 and lists the folders it had to make, outermost first. The
    // intermediate one is listed with its trailing slash, the last one as the caller spelled it.
    EXPECT_EQ(CheckDirectory(dir.file("n1/n2").c_str(), created), 0);
    EXPECT_EQ(created, (std::vector<std::string>{dir.file("n1/"), dir.file("n1/n2")}));
    EXPECT_EQ(CheckDirectory(dir.file("plain").c_str(), created), -1);
}

TEST(FileSystem, FindFilesListsMatchingEntriesOfOneFolder) {
    TempDir dir;
    for (const char* f : {"a.log", "b.log", ".hidden.log", "c.txt", "a.log.1"}) WriteFile(dir.file(f), "x");
    ASSERT_EQ(mkdir(dir.file("d.log").c_str(), 0700), 0);
    WriteFile(dir.file("d.log/inner.log"), "x");

    // The leftover entry shows that the list is replaced, not appended to.
    std::vector<std::string> out{"stale"};
    ASSERT_TRUE(fn_b_FindFiles(dir.file("*.log"), out));
    // The folder d.log matches like a file does, but its inner.log is not listed, and *.log does
    // not pick up .hidden.log.
    EXPECT_EQ(Sorted(out), (std::vector<std::string>{dir.file("a.log"), dir.file("b.log"), dir.file("d.log")}));

    // Patterns are separated by a blank and share the folder given with the first one, so c.txt is
    // looked for beside a.*.
    ASSERT_TRUE(fn_b_FindFiles(dir.file("a.* c.txt"), out));
    EXPECT_EQ(Sorted(out), (std::vector<std::string>{dir.file("a.log"), dir.file("a.log.1"), dir.file("c.txt")}));

    ASSERT_TRUE(fn_b_FindFiles(dir.file("*"), out));
    EXPECT_EQ(out.size(), 5u);  // no dot names, nothing from inside d.log
    ASSERT_TRUE(fn_b_FindFiles(dir.file("*.LOG"), out));
    EXPECT_TRUE(out.empty());  // case-sensitive

    // A relative folder resolves against the program folder.
    const std::string saved = g_sAppDir;
    // The program folder is a global. The checks up to the restore are EXPECT, not ASSERT, so a
    // failure cannot skip putting it back.
    g_sAppDir = dir.path() + "/";
    EXPECT_TRUE(fn_b_FindFiles("b.log", out));
    EXPECT_EQ(out, (std::vector<std::string>{dir.file("b.log")}));
    EXPECT_TRUE(fn_b_FindFiles("d.log/*.log", out));
    EXPECT_EQ(out, (std::vector<std::string>{dir.file("d.log/inner.log")}));
    g_sAppDir = saved;

    // A folder that cannot be listed gives false and still empties the list; a readable folder
    // without a match, as with *.LOG above, gives true.
    EXPECT_FALSE(fn_b_FindFiles(dir.file("missing/*.log"), out));
    EXPECT_TRUE(out.empty());
}

TEST(FileSystem, CopyFileCopiesAndRefuses) {
    TempDir dir;
    const std::string data = Pattern(2 * 1048576 + 12345);  // crosses the copy buffer twice
    WriteFile(dir.file("src"), data);

    // Missing parent folders of the destination are created. The last argument set to true means
    // an existing destination is refused, as the next case shows.
    ASSERT_TRUE(fn_b_CopyFile(dir.file("src"), dir.file("new/sub/dst"), true));
    EXPECT_EQ(ReadFile(dir.file("new/sub/dst")), data);

    WriteFile(dir.file("old"), "keep");
    EXPECT_FALSE(fn_b_CopyFile(dir.file("src"), dir.file("old"), true));
    EXPECT_EQ(ReadFile(dir.file("old")), "keep");
    EXPECT_TRUE(fn_b_CopyFile(dir.file("src"), dir.file("old"), false));
    EXPECT_EQ(ReadFile(dir.file("old")), data);

    EXPECT_FALSE(fn_b_CopyFile(dir.file("missing"), dir.file("m"), false));
    // A source that cannot be opened must not leave an empty destination behind.
    EXPECT_FALSE(Exists(dir.file("m")));

    // Onto itself (also through another spelling of the path): refused, the
    // source survives.
    EXPECT_FALSE(fn_b_CopyFile(dir.file("src"), dir.path() + "/./src", false));
    // Opening the destination for writing before noticing that both paths name one file would have
    // emptied the source.
    EXPECT_EQ(ReadFile(dir.file("src")), data);
}

// A destination with the source's bytes is left untouched (its time
// stays); any other one is written as by a copy.
TEST(FileSystem, CopyFileUnlessSameKeepsOnlyAnEqualCopy) {
    TempDir dir;
    const std::string data = Pattern(70000);  // more than one compared chunk
    WriteFile(dir.file("src"), data);
    std::string sChanged = data;
    // Flipping one bit of the last byte keeps the size equal, so only a comparison that reads to
    // the end finds the change.
    sChanged[69999] ^= 1;
    const struct {
        const char* pcszCase;
        std::optional<std::string> before;  // nothing: no destination
        bool bKept;
    } cases[] = {
        {"missing", std::nullopt, false},
        {"equal", data, true},
        {"same size, last byte differs", sChanged, false},
        {"shorter", data.substr(0, 100), false},
        {"empty", std::string(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pcszCase);
        const std::string sDst = dir.file("dst");
        // Clears the destination of the previous case; the failure when there is none does not
        // matter.
        std::remove(sDst.c_str());
        if (c.before) {
            WriteFile(sDst, *c.before);
            // Access and modification time are set far in the past, so that a rewrite, which
            // stamps the present time, can be told from a file left alone.
            const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, sDst.c_str(), old, 0), 0);
        }
        ASSERT_TRUE(fn_b_CopyFileUnlessSame(dir.file("src"), sDst));
        EXPECT_EQ(ReadFile(sDst), data);
        struct stat st;
        ASSERT_EQ(stat(sDst.c_str(), &st), 0);
        // The content is equal to the source in either outcome, so the modification time is the
        // only sign of whether the file was kept.
        EXPECT_EQ(st.st_mtim.tv_sec == 1000000000, c.bKept);
    }
    // Onto itself it is refused, as by the copy.
    EXPECT_FALSE(fn_b_CopyFileUnlessSame(dir.file("src"), dir.path() + "/./src"));
    EXPECT_EQ(ReadFile(dir.file("src")), data);
}

TEST(FileSystem, CopyFileRemovesPartialCopyOnFailure) {
    TempDir dir;
    // A read that fails mid-way: a folder opens but cannot be read.
    ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0700), 0);
    EXPECT_FALSE(fn_b_CopyFile(dir.file("folder"), dir.file("from-folder"), false));
    EXPECT_FALSE(Exists(dir.file("from-folder")));

    // A write that fails after the first megabyte: the file-size limit.
    WriteFile(dir.file("big"), Pattern(3 * 1048576));
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    // Only the soft limit is lowered, which lets the process raise it again. At 1048676 bytes the
    // first megabyte fits and the next one does not.
    small.rlim_cur = 1048576 + 100;
    // SIGXFSZ ends the process by default; ignored, the write beyond the limit fails with an error
    // that the copy has to handle.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ok = fn_b_CopyFile(dir.file("big"), dir.file("cut"), false);
    // Limit and handler go back before any check, so no failing check can leave them changed.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(Exists(dir.file("cut")));

    // A destination that is not a plain file is never removed.
    EXPECT_FALSE(fn_b_CopyFile(dir.file("big"), "/dev/full", false));
    // Writes to /dev/full fail with "no space left", so the copy goes through its failure path
    // with a device as destination.
    EXPECT_TRUE(Exists("/dev/full"));
}

TEST(FileSystem, RemoveDirDeletesOnlyStoreFiles) {
    TempDir dir;
    const std::string store = dir.file("store");
    ASSERT_EQ(mkdir(store.c_str(), 0700), 0);
    // Store files are known by name alone: fixed names, valid eight-digit days, and some of these
    // with .pending added.
    const char* ours[] = {
        "main.dat",    "live.dat",       "tmp.dat",      "ip.dat",       "openday.dat",          "sums.dat",
        "journal.dat", "unreported.dat", "20090315.dat", "19991231.dat", "20090314.dat.pending", "openday.dat.pending"};
    // Near misses that must stay: seven or nine digits, month 13, the year 3009, an extra suffix,
    // or .pending after a name that is not a store file's.
    const char* theirs[] = {"notes.txt",     "data.dat",         "2019-notes.dat", "1.dat",
                            "200903150.dat", "2009031.dat",      "20091301.dat",   "30090315.dat",
                            "main.dat.bak",  "20090313.dat.bad", "notes.pending",  ".pending"};
    for (const char* f : ours) WriteFile(store + "/" + f, "x");
    for (const char* f : theirs) WriteFile(store + "/" + f, "user");
    // A folder and a link with day-file names: never entered, never followed.
    ASSERT_EQ(mkdir((store + "/20090316.dat").c_str(), 0700), 0);
    WriteFile(store + "/20090316.dat/main.dat", "inner");
    WriteFile(dir.file("outside.dat"), "outside");
    ASSERT_EQ(symlink(dir.file("outside.dat").c_str(), (store + "/20090317.dat").c_str()), 0);

    // The result is true although foreign entries keep the folder itself from being removed.
    EXPECT_TRUE(fn_b_RemoveDir(store));
    for (const char* f : ours) EXPECT_FALSE(Exists(store + "/" + f)) << f;
    for (const char* f : theirs) EXPECT_EQ(ReadFile(store + "/" + f), "user") << f;
    EXPECT_EQ(ReadFile(store + "/20090316.dat/main.dat"), "inner");
    EXPECT_TRUE(Exists(store + "/20090317.dat"));
    EXPECT_EQ(ReadFile(dir.file("outside.dat")), "outside");
    EXPECT_TRUE(fn_b_IsDir(store));  // not empty, so it stays

    // A folder holding only store files goes away.
    const std::string only = dir.file("only");
    ASSERT_EQ(mkdir(only.c_str(), 0700), 0);
    WriteFile(only + "/main.dat", "x");
    WriteFile(only + "/20100101.dat", "x");
    EXPECT_TRUE(fn_b_RemoveDir(only + "/"));
    EXPECT_FALSE(Exists(only));

    // A linked folder is refused; what it points to is untouched.
    const std::string real = dir.file("real");
    ASSERT_EQ(mkdir(real.c_str(), 0700), 0);
    WriteFile(real + "/main.dat", "x");
    ASSERT_EQ(symlink(real.c_str(), dir.file("link").c_str()), 0);
    EXPECT_FALSE(fn_b_RemoveDir(dir.file("link")));
    EXPECT_TRUE(Exists(real + "/main.dat"));

    EXPECT_FALSE(fn_b_RemoveDir(""));
    EXPECT_FALSE(fn_b_RemoveDir(dir.file("missing")));
}

TEST(FileSystem, NewSubDirNameCreatesAFreshFolderInsideParent) {
    TempDir dir;
    const std::string parent = dir.file("P");
    ASSERT_EQ(mkdir(parent.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((parent + "/my_site").c_str(), 0700), 0);
    // The blank becomes an underscore and my_site is taken, so 1 is added. The call also creates
    // the folder, which is why the same request next yields my_site2.
    EXPECT_EQ(fn_s_NewSubDirName(parent, "my site"), parent + "/my_site1");
    EXPECT_TRUE(fn_b_IsDir(parent + "/my_site1"));
    EXPECT_EQ(fn_s_NewSubDirName(parent + "/", "my site"), parent + "/my_site2");

    // A plain file of the name is taken too.
    WriteFile(parent + "/x", "file");
    EXPECT_EQ(fn_s_NewSubDirName(parent, "x"), parent + "/x1");
    EXPECT_EQ(ReadFile(parent + "/x"), "file");

    // Names that would step out of the parent or name it stay inside it.
    for (const char* name : {"", ".", "..", "../../etc", "a/b"}) {
        const std::string got = fn_s_NewSubDirName(parent, name);
        EXPECT_EQ(fn_s_GetParentDir(got.c_str()), parent) << name;
        EXPECT_TRUE(fn_b_IsDir(got)) << name;
        // Drops the parent and its slash, leaving just the new folder's own name.
        const std::string last = got.substr(parent.size() + 1);
        EXPECT_NE(last, ".");
        EXPECT_NE(last, "..");
    }
    // A missing parent is created.
    EXPECT_EQ(fn_s_NewSubDirName(dir.file("Q/R"), "s"), dir.file("Q/R/s"));
    EXPECT_TRUE(fn_b_IsDir(dir.file("Q/R/s")));
}

TEST(FileSystem, TmpFolderIsPrivateAndLinksAreNotFollowed) {
    TempDir dir;
    // The helper returns a path relative to the working folder, so the test moves there first; the
    // folder tmp it creates is used again below.
    InFolder(dir.path(), [&] {
        // With a zero mask nothing is taken from the requested mode, so the 0700 checked below
        // must come from the helper and not from the caller's umask.
        const mode_t oldMask = umask(0);
        EXPECT_EQ(fn_s_GetTmpDir(), "./tmp");
        umask(oldMask);
        struct stat st;
        ASSERT_EQ(stat("./tmp", &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        // With 0 the given folder is ignored in favour of the temporary one; with 1 it is used as
        // it stands.
        EXPECT_EQ(fn_s_GetDownloadDir(0, "/elsewhere"), "./tmp");
        EXPECT_EQ(fn_s_GetDownloadDir(1, "/elsewhere"), "/elsewhere");
    });

    WriteFile(dir.file("target"), "secret");
    ASSERT_EQ(symlink(dir.file("target").c_str(), dir.file("tmp/a.log").c_str()), 0);
    // Following the link with "wb" would empty the target, so the open itself has to fail.
    EXPECT_EQ(fn_p_OpenFileNoFollow(dir.file("tmp/a.log"), "wb"), nullptr);
    EXPECT_EQ(fn_p_OpenFileNoFollow(dir.file("tmp/a.log"), "rb"), nullptr);
    EXPECT_EQ(ReadFile(dir.file("target")), "secret");

    FILE* f = fn_p_OpenFileNoFollow(dir.file("tmp/b.log"), "wb");
    ASSERT_NE(f, nullptr);
    fputs("data", f);
    fclose(f);
    f = fn_p_OpenFileNoFollow(dir.file("tmp/b.log"), "ab");
    ASSERT_NE(f, nullptr);
    fputs("+more", f);
    fclose(f);
    EXPECT_EQ(ReadFile(dir.file("tmp/b.log")), "data+more");
    // The file exists and is no link; the mode is what is refused here.
    EXPECT_EQ(fn_p_OpenFileNoFollow(dir.file("tmp/b.log"), "r+"), nullptr);
}
