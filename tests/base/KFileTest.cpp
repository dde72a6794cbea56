/*
 * Exercises CKFile on real files in temporary folders: typed reads and writes, the line reader,
 * and the ways to write a file that takes effect only on commit. The safe write tests share one
 * pattern: open, write, then commit, abandon or fail, and afterwards check the contents of the
 * target and the names left in the folder. Disk errors are real ones, produced with /dev/full or a
 * lowered file size limit. With error logging on, a failed write throws and prints; with it off,
 * the same failure is silent, and only a commit reports it through its result.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/Globals.h"
#include "base/KArchive.h"
#include "base/KException.h"
#include "base/KFile.h"
#include "tests/testutil/TestUtil.h"

using kvsatest::Hex;
using kvsatest::ThrownText;

namespace {

// The four bytes of n in memory order, the same form as the length that precedes a string in a
// file: on a little-endian machine Word(10) is 0a 00 00 00.
std::string Word(unsigned int n) { return std::string(reinterpret_cast<const char*>(&n), 4); }

// Names in a folder, for spotting leftover temporary files.
std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
    // A directory iterator promises no order, so the names are sorted to compare with fixed lists.
    std::sort(out.begin(), out.end());
    return out;
}

// Lines the line reader returns for data, read with a buffer of iSize.
std::vector<std::string> Lines(const std::string& data, int iSize) {
    kvsatest::TempDir dir;
    kvsatest::WriteFile(dir.file("t.txt"), data);
    CKFile f;
    EXPECT_TRUE(f.mfn_b_Open(dir.file("t.txt"), "rb"));
    std::vector<char> buf(static_cast<size_t>(iSize));
    std::vector<std::string> out;
    int n;
    // A result of 0 or less ends the data. Empty lines are skipped by the reader, so they cannot
    // be mistaken for the end.
    while ((n = f.mfn_i_GetLine(buf.data(), iSize)) > 0) {
        EXPECT_EQ(strlen(buf.data()), static_cast<size_t>(n));
        out.emplace_back(buf.data(), static_cast<size_t>(n));
    }
    return out;
}

// Lowers the file size limit for one scope, so that writes past it fail with
// EFBIG even for root; SIGXFSZ is ignored meanwhile.
class ScopedFileSizeLimit {
public:
    // The signal is ignored before the limit drops, because by default SIGXFSZ ends the process at
    // the first write past the limit. Only the soft limit changes; the hard limit stays, so the
    // destructor can raise the soft one again without privileges.
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit lim = m_old;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    // Both settings belong to the whole process, so they must go back before later tests write
    // files. The limit is raised first, while the signal is still ignored.
    ~ScopedFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    sighandler_t m_oldHandler;
};

}  // namespace

// Numbers return their width in bytes, while strings return the length of the text without the
// four-byte length before it. An empty string therefore returns 0 although four bytes were
// written, so 0 does not mean failure there. Values go out lowest byte first: 0x01020304 becomes
// 04 03 02 01.
TEST(KFileTyped, WriteForms) {
    struct Case {
        const char* name;
        std::function<int(CKFile&)> put;
        int result;
        const char* hex;
    } cases[] = {
        {"long", [](CKFile& f) { return f.mfn_i_Write(-2L); }, 8, "fe ff ff ff ff ff ff ff"},
        {"bool", [](CKFile& f) { return f.mfn_i_Write(true); }, 1, "01"},
        {"unsigned", [](CKFile& f) { return f.mfn_i_Write(0x01020304u); }, 4, "04 03 02 01"},
        {"int", [](CKFile& f) { return f.mfn_i_Write(-1); }, 4, "ff ff ff ff"},
        {"span", [](CKFile& f) { return f.mfn_i_Write(CKTimeSpan(-3L)); }, 8, "fd ff ff ff ff ff ff ff"},
        {"time", [](CKFile& f) { return f.mfn_i_Write(CKTime(0x0102030405060708L)); }, 8, "08 07 06 05 04 03 02 01"},
        {"string", [](CKFile& f) { return f.mfn_i_Write(std::string("abc")); }, 3, "03 00 00 00 61 62 63"},
        {"empty", [](CKFile& f) { return f.mfn_i_Write(std::string()); }, 0, "00 00 00 00"},
        {"c text", [](CKFile& f) { return f.mfn_i_Write("xy"); }, 2, "02 00 00 00 78 79"},
    };
    for (const auto& c : cases) {
        kvsatest::TempDir dir;
        CKFile f;
        ASSERT_TRUE(f.mfn_b_Open(dir.file("ip.bin"), "wb"));
        EXPECT_EQ(c.put(f), c.result) << c.name;
        // Closing sends the buffered bytes to the file, which the next line reads by its path.
        f.mfn_v_Close();
        EXPECT_EQ(Hex(kvsatest::ReadFile(dir.file("ip.bin"))), c.hex) << c.name;
    }
}

// The values carry no type marks, so the reads must follow the order and types of the writes. A
// number read returns 1 on success and 0 when bytes are missing; a string read returns the text
// length, here 4.
TEST(KFileTyped, ReadsBackAndReportsShortReads) {
    kvsatest::TempDir dir;
    CKFile f;
    ASSERT_TRUE(f.mfn_b_Open(dir.file("ip.bin"), "wb"));
    f.mfn_i_Write(-7L);
    f.mfn_i_Write(true);
    f.mfn_i_Write(4000000000u);
    f.mfn_i_Write(-9);
    f.mfn_i_Write(CKTimeSpan(60L));
    f.mfn_i_Write(CKTime(1000L));
    f.mfn_i_Write(std::string("Lyon"));
    f.Write("\x01\x02\x03", 3);
    f.mfn_v_Close();

    ASSERT_TRUE(f.mfn_b_Open(dir.file("ip.bin"), "rb"));
    long l = 0;
    bool b = false;
    unsigned int u = 0;
    int i = 0;
    CKTimeSpan span;
    CKTime t;
    std::string s;
    EXPECT_EQ(f.mfn_i_Read(l), 1);
    EXPECT_EQ(f.mfn_i_Read(b), 1);
    EXPECT_EQ(f.mfn_i_Read(u), 1);
    EXPECT_EQ(f.mfn_i_Read(i), 1);
    EXPECT_EQ(f.mfn_i_Read(span), 1);
    EXPECT_EQ(f.mfn_i_Read(t), 1);
    EXPECT_EQ(f.mfn_i_Read(s), 4);
    EXPECT_EQ(l, -7L);
    EXPECT_TRUE(b);
    EXPECT_EQ(u, 4000000000u);
    EXPECT_EQ(i, -9);
    EXPECT_EQ(span.GetTimeSpan(), 60L);
    EXPECT_EQ(t.GetTime(), 1000L);
    EXPECT_EQ(s, "Lyon");
    // After "Lyon" only the three raw bytes remain, one too few for an int.
    EXPECT_EQ(f.mfn_i_Read(i), 0) << "3 bytes left";
}

// Missing bytes give -1, but a length whose text and closing NUL would not fit the read cache
// throws. The limit lies between cache - 1, which needs exactly the cache size, and cache, which
// needs one byte more. The length 0xffffffff would wrap to 0 if 1 were added in 32 bits, so it
// must be refused as well.
TEST(KFileTyped, StringReadFailures) {
    const unsigned int cache = CKFile::kReadCacheSize;
    struct Case {
        std::string bytes;
        int result;
        bool throws;
    } cases[] = {
        {"", -1, false},  // no length
        {"\x01\x00", -1, false},  // half a length
        {Word(10) + "abc", -1, false},  // fewer bytes than the length
        {Word(cache - 1) + "abc", -1, false},  // fits the cache, data missing
        {Word(cache), 0, true},  // the text and its NUL cannot fit
        {Word(0xffffffffu) + "abc", 0, true},
    };
    for (bool debug : {false, true}) {
        kvsatest::ScopedValue<bool> mode(g_bDebugMode, debug);
        for (const auto& c : cases) {
            kvsatest::TempDir dir;
            kvsatest::WriteFile(dir.file("ip.bin"), c.bytes);
            CKFile f;
            ASSERT_TRUE(f.mfn_b_Open(dir.file("ip.bin"), "rb"));
            std::string s = "kept";
            std::string what;
            // In the throwing cases the exception leaves before the comparison, so their result of
            // 0 is not checked.
            std::string console = kvsatest::CaptureStdout(
                [&] { what = ThrownText([&] { EXPECT_EQ(f.mfn_i_Read(s), c.result) << Hex(c.bytes.substr(0, 4)); }); });
            // A failed read must leave the caller's string untouched, whichever way it fails.
            EXPECT_EQ(s, "kept");
            if (c.throws) {
                EXPECT_EQ(what.rfind("invalid string length ", 0), 0u) << what;
            } else {
                EXPECT_EQ(what, "<no exception>");
                // The message must appear exactly when debug mode is on; the -1 comes back in both
                // modes.
                EXPECT_EQ(console.find("failed in reading string") != std::string::npos, debug) << console;
            }
        }
    }
}

TEST(KFileTyped, WriteToFullDevice) {
    for (bool logErr : {true, false}) {
        CKFile f;
        ASSERT_TRUE(f.mfn_b_Open("/dev/full", "wb"));
        // Without a buffer each write reaches the device at once and fails there. With one, these
        // few bytes would be accepted and the error would show only at a later flush. The call
        // must come before the first write on the stream.
        setvbuf(f, nullptr, _IONBF, 0);
        f.mfn_v_EnableLogErr(logErr);
        for (auto put : std::vector<std::function<int()>>{[&] { return f.mfn_i_Write(5L); },
                                                          [&] { return f.mfn_i_Write(std::string("abc")); }}) {
            // Starts at -1 so that the check for a positive result below proves that put returned
            // a value.
            int result = -1;
            std::string what;
            std::string console = kvsatest::CaptureStdout([&] { what = ThrownText([&] { result = put(); }); });
            if (logErr) {
                EXPECT_EQ(what, "failed in writing /dev/full: No space left on device");
                EXPECT_EQ(console, "ERROR! failed in writing /dev/full: No space left on device\n");
            } else {
                EXPECT_EQ(what, "<no exception>");
                EXPECT_EQ(console, "");
                EXPECT_GT(result, 0) << "the full width, as on success";
            }
        }
    }
}

TEST(KFileOpen, FailedOpenKeepsPreviousName) {
    kvsatest::TempDir dir;
    kvsatest::WriteFile(dir.file("a.txt"), "x");
    CKFile f;
    EXPECT_EQ(f.mfn_s_GetFileName(), "");
    ASSERT_TRUE(f.mfn_b_Open(dir.file("a.txt"), "rb"));
    EXPECT_TRUE(f.mfn_b_IsValid());
    kvsatest::ScopedValue<bool> mode(g_bDebugMode, true);
    std::string console = kvsatest::CaptureStdout([&] { EXPECT_FALSE(f.mfn_b_Open(dir.file("missing"), "rb")); });
    // After a failed open the object holds no stream, yet it still gives the name of the last file
    // that opened. The name alone does not tell whether something is open.
    EXPECT_FALSE(f.mfn_b_IsValid());
    EXPECT_EQ(static_cast<FILE*>(f), nullptr);
    EXPECT_EQ(f.mfn_s_GetFileName(), dir.file("a.txt"));
    EXPECT_NE(console.find("failed in open file " + dir.file("missing") + " rb"), std::string::npos) << console;

    // Debug mode is still on here, so this shows that turning error logging off silences the open
    // message too.
    f.mfn_v_EnableLogErr(false);
    EXPECT_EQ(kvsatest::CaptureStdout([&] { EXPECT_FALSE(f.mfn_b_Open(dir.file("missing"), "rb")); }), "");
}

// The size counts the closing NUL, so a buffer of 4 takes three characters at a time and "abcdefg"
// comes back as "abc", "def" and "g". CR and LF both end a line, and a run of them yields no empty
// lines.
TEST(KFileLines, SplitsOnCrAndLfAndSkipsEmptyLines) {
    struct Case {
        std::string data;
        int size;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\n\r\nb\n", 100, {"a", "b"}},
        {"", 100, {}},
        {"\n\r\n", 100, {}},
        {"last line without end", 100, {"last line without end"}},
        {"abcdefg\nhi\n", 4, {"abc", "def", "g", "hi"}},  // a long line comes in pieces
        {"one\0two\n", 100, {"one"}},  // a NUL ends the data
    };
    for (const auto& c : cases) EXPECT_EQ(Lines(c.data, c.size), c.lines) << Hex(c.data);
}

TEST(KFileLines, ReadsFilesLargerThanTheCache) {
    // About 3.3 MiB: the reader refills and moves its cache several times.
    std::string data;
    std::vector<std::string> want;
    for (int i = 0; i < 300000; ++i) {
        want.push_back("line " + std::to_string(i));
        data += want.back() + (i % 3 ? "\n" : "\r\n");
    }
    EXPECT_EQ(Lines(data, 64), want);
}

TEST(KFileSafeWrite, CommitReplacesTheOldFile) {
    kvsatest::TempDir dir;
    std::string path = dir.file("main.dat");
    kvsatest::WriteFile(path, "old contents");
    // The mode is set explicitly so that the check after the commit can tell a kept mode from the
    // one a new file would get.
    chmod(path.c_str(), 0640);
    CKFile f;
    ASSERT_TRUE(f.mfn_b_OpenSafeWrite(path));
    EXPECT_EQ(f.mfn_s_GetFileName(), path);
    {
        // The block ends the archive before the commit, so that all it was given belongs to the
        // committed file.
        CKArchive ar(&f, CKArchive::store);
        ar << 0x40600 << std::string("new");
    }
    EXPECT_EQ(kvsatest::ReadFile(path), "old contents") << "untouched until the commit";
    EXPECT_TRUE(f.mfn_b_CommitSafeWrite());
    EXPECT_FALSE(f.mfn_b_IsValid());
    // 0x40600 comes first, as 00 06 04 00. The archive counts the closing NUL in a string's
    // length, so "new" is stored with length 4 and a final 00, unlike mfn_i_Write, which stores 3
    // and no NUL.
    EXPECT_EQ(Hex(kvsatest::ReadFile(path)), "00 06 04 00 04 00 00 00 6e 65 77 00");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "keeps the permissions of the replaced file";
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"main.dat"});

    // A new file, and a commit without an open safe write.
    ASSERT_TRUE(f.mfn_b_OpenSafeWrite(dir.file("ip.dat")));
    f.Write("x", 1);
    EXPECT_TRUE(f.mfn_b_CommitSafeWrite());
    EXPECT_EQ(kvsatest::ReadFile(dir.file("ip.dat")), "x");
    // The commit above ended the safe write, so a second one has nothing to commit and returns
    // false.
    EXPECT_FALSE(f.mfn_b_CommitSafeWrite());
    ASSERT_TRUE(f.mfn_b_Open(dir.file("ip.dat"), "rb"));
    EXPECT_FALSE(f.mfn_b_CommitSafeWrite()) << "a plain open is no safe write";
}

namespace {
// Commits a safe write of text to sPath; true when it went through.
bool CommitText(const std::string& sPath, const std::string& sText) {
    CKFile f;
    // With logging off a failed commit returns false instead of throwing, so the callers can test
    // a plain bool.
    f.mfn_v_EnableLogErr(false);
    if (!f.mfn_b_OpenSafeWrite(sPath)) return false;
    f.Write(sText.data(), static_cast<unsigned int>(sText.size()));
    return f.mfn_b_CommitSafeWrite();
}
}  // namespace

TEST(KFileSafeWrite, UnsyncedCommitsListOnlyTheirSuffixOnTheirThread) {
    kvsatest::TempDir dir;
    // Both lists are declared outside the blocks because the scopes add to them after
    // construction, and they are read once the scopes have ended.
    std::vector<std::string> listed;
    std::vector<std::string> inner;
    {
        CKFile::CUnsyncedCommits unsynced(listed, ".pending");
        EXPECT_TRUE(CommitText(dir.file("a.dat.pending"), "a"));
        EXPECT_TRUE(CommitText(dir.file("journal.dat"), "j"));
        {
            CKFile::CUnsyncedCommits nested(inner, ".dat");
            // This name ends in ".pending", not ".dat", so the nested scope does not list it; the
            // outer scope still does, even while the nested one is open.
            EXPECT_TRUE(CommitText(dir.file("b.dat.pending"), "b"));
        }
        // A scope covers only commits on the thread that made it, so this file is written but not
        // listed, although the scope is open meanwhile.
        std::thread other([&] { EXPECT_TRUE(CommitText(dir.file("c.dat.pending"), "c")); });
        other.join();
        // A write that fails is reported as ever and listed nowhere.
        ScopedFileSizeLimit limit(1000);
        EXPECT_FALSE(CommitText(dir.file("d.dat.pending"), std::string(2000, 'd')));
    }
    EXPECT_TRUE(CommitText(dir.file("e.dat.pending"), "e"));
    EXPECT_EQ(listed, (std::vector<std::string>{dir.file("a.dat.pending"), dir.file("b.dat.pending")}));
    EXPECT_TRUE(inner.empty());
    for (const char* n : {"a", "b", "c", "e"})
        EXPECT_EQ(kvsatest::ReadFile(dir.file(std::string(n) + ".dat.pending")), n);
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"a.dat.pending", "b.dat.pending", "c.dat.pending",
                                                           "e.dat.pending", "journal.dat"}));
}

TEST(KFileSafeWrite, SyncFilesSkipsMissingFilesAndNamesTheOneItCannotOpen) {
    kvsatest::TempDir dir;
    std::vector<std::string> names;
    for (int i = 0; i < 11; ++i) {
        names.push_back(dir.file("f" + std::to_string(i)));
        kvsatest::WriteFile(names.back(), "x");
    }
    names.push_back(dir.file("gone"));
    std::string failed = "unchanged";
    // The missing file "gone" does not make the call fail, and on success the string for the
    // failed name is not touched.
    EXPECT_TRUE(fn_b_SyncFiles(names, 8, &failed));
    EXPECT_EQ(failed, "unchanged");
    EXPECT_TRUE(fn_b_SyncFiles({}, 8, &failed));
    // A name below a plain file cannot be opened (ENOTDIR).
    names.insert(names.begin() + 9, dir.file("f0") + "/x");
    EXPECT_FALSE(fn_b_SyncFiles(names, 8, &failed));
    EXPECT_EQ(failed, dir.file("f0") + "/x");
}

TEST(KFileSafeWrite, RequestedModeWinsOverTheReplacedFile) {
    // Files holding credentials are written owner-only, whatever the old
    // file or the umask allowed.
    kvsatest::TempDir dir;
    std::string path = dir.file("kvsa.ml");
    kvsatest::WriteFile(path, "old");
    chmod(path.c_str(), 0644);
    // With the umask cleared nothing removes permission bits, so a result of 0600 can only come
    // from the requested mode. "kvsa.ml" replaces a file with mode 0644, while "new.ml" has no
    // predecessor.
    mode_t oldMask = umask(0);
    for (const char* name : {"kvsa.ml", "new.ml"}) {
        CKFile f;
        ASSERT_TRUE(f.mfn_b_OpenSafeWrite(dir.file(name), 0600));
        f.Write("x", 1);
        EXPECT_TRUE(f.mfn_b_CommitSafeWrite());
        struct stat st;
        ASSERT_EQ(stat(dir.file(name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << name;
    }
    umask(oldMask);
}

TEST(KFileSafeWrite, AbandonedWriteLeavesTheOldFile) {
    struct Case {
        const char* name;
        std::function<void(std::unique_ptr<CKFile>&, const std::string&)> abandon;
    } cases[] = {
        {"close", [](std::unique_ptr<CKFile>& f, const std::string&) { f->mfn_v_Close(); }},
        {"destroy", [](std::unique_ptr<CKFile>& f, const std::string&) { f.reset(); }},
        {"reopen",
         [](std::unique_ptr<CKFile>& f, const std::string& other) { EXPECT_TRUE(f->mfn_b_Open(other, "wb")); }},
        {"exception",
         [](std::unique_ptr<CKFile>& f, const std::string&) {
             try {
                 // The archive is declared inside the try block, so unwinding destroys it while
                 // the file still exists. Only then does the handler release the file the archive
                 // points to.
                 CKArchive ar(f.get(), CKArchive::store);
                 ar << 1;
                 throw CKException("failed in the middle");
             } catch (const CKException&) {
                 f.reset();
             }
         }},
    };
    for (const auto& c : cases) {
        kvsatest::TempDir dir;
        std::string path = dir.file("20240101.dat");
        kvsatest::WriteFile(path, "old day");
        auto f = std::make_unique<CKFile>();
        ASSERT_TRUE(f->mfn_b_OpenSafeWrite(path));
        f->Write("half", 4);
        // Flushing puts the half-written data on disk, so the cleanup has a temporary file with
        // contents to remove.
        f->mfn_v_Flush();
        EXPECT_EQ(Names(dir.path()).size(), 2u) << "the temporary file sits beside the target";
        c.abandon(f, dir.file("other.txt"));
        // Ends the object in the cases that keep it, close and reopen, before the folder is
        // inspected. Where the case has already released it, this does nothing.
        f.reset();
        EXPECT_EQ(kvsatest::ReadFile(path), "old day") << c.name;
        std::vector<std::string> names = Names(dir.path());
        // Only the reopen case creates other.txt, so it is taken out before the comparison; any
        // other extra name is a leftover.
        names.erase(std::remove(names.begin(), names.end(), "other.txt"), names.end());
        EXPECT_EQ(names, std::vector<std::string>{"20240101.dat"}) << c.name;
    }
}

TEST(KFileSafeWrite, FailedCommitThrowsAndLeavesTheOldFile) {
    for (bool logErr : {true, false}) {
        kvsatest::TempDir dir;
        std::string path = dir.file("main.dat");
        kvsatest::WriteFile(path, "old contents");
        CKFile f;
        f.mfn_v_EnableLogErr(logErr);
        ASSERT_TRUE(f.mfn_b_OpenSafeWrite(path));
        std::string what;
        // Starts as true, so false below must come from the commit. When the commit throws, the
        // variable keeps its true, which is why it is checked only with logging off.
        bool committed = true;
        std::string console = kvsatest::CaptureStdout([&] {
            ScopedFileSizeLimit limit(1000);
            // 2000 bytes fit the stdio buffer: every write succeeds, the disk
            // error shows only when the commit flushes.
            CKArchive ar(&f, CKArchive::store);
            // 500 ints of four bytes make 2000 bytes, twice the limit of 1000.
            for (int i = 0; i < 500; ++i) ar << i;
            what = ThrownText([&] { committed = f.mfn_b_CommitSafeWrite(); });
        });
        EXPECT_FALSE(f.mfn_b_IsValid());
        EXPECT_EQ(kvsatest::ReadFile(path), "old contents");
        EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"main.dat"});
        if (logErr) {
            // The message names the target path and not the temporary file that was being written.
            EXPECT_EQ(what, "failed in writing " + path + ": File too large");
            EXPECT_EQ(console, "ERROR! failed in writing " + path + ": File too large\n");
        } else {
            EXPECT_EQ(what, "<no exception>");
            EXPECT_FALSE(committed);
        }
    }
}

TEST(KFileSafeWrite, RenameFailureLeavesTheTarget) {
    kvsatest::TempDir dir;
    std::string path = dir.file("data");
    std::filesystem::create_directory(path);
    kvsatest::WriteFile(path + "/keep", "k");  // a non-empty folder cannot be replaced
    CKFile f;
    // Opening succeeds because only a temporary file beside the folder is created; the conflict
    // shows at the commit, when a file would have to take the folder's place.
    ASSERT_TRUE(f.mfn_b_OpenSafeWrite(path));
    f.Write("x", 1);
    kvsatest::CaptureStdout(
        [&] { EXPECT_EQ(ThrownText([&] { f.mfn_b_CommitSafeWrite(); }), "failed in writing " + path + ": Is a directory"); });
    EXPECT_EQ(kvsatest::ReadFile(path + "/keep"), "k");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"data"});
}

// The temporary file belongs in the target's own folder, so a missing folder is noticed at the
// open and not as late as the commit.
TEST(KFileSafeWrite, MissingFolderFailsToOpen) {
    kvsatest::TempDir dir;
    CKFile f;
    EXPECT_FALSE(f.mfn_b_OpenSafeWrite(dir.file("no/such/main.dat")));
    EXPECT_FALSE(f.mfn_b_IsValid());
}

// A write in place: the new file takes the path at once (whatever stood
// there, a link included, goes, the link's target untouched), and a write
// that is not committed, or whose commit fails, leaves no file behind.
TEST(KFileInPlaceWrite, ReplacesWhatStandsThereAndLeavesNothingUncommitted) {
    enum class EBefore { Nothing, File, Link };
    enum class EEnd { Commit, Abandon, FailedCommit };
    for (EBefore before : {EBefore::Nothing, EBefore::File, EBefore::Link}) {
        for (EEnd end : {EEnd::Commit, EEnd::Abandon, EEnd::FailedCommit}) {
            // The tens digit is the state before and the units digit the ending, so 12 means an
            // old file and a failed commit.
            SCOPED_TRACE(static_cast<int>(before) * 10 + static_cast<int>(end));
            // The link's target lives in a second folder, so the name lists of the first show only
            // what the write itself leaves.
            kvsatest::TempDir dir, other;
            const std::string path = dir.file("20240101.dat.pending");
            const std::string target = other.file("elsewhere");
            kvsatest::WriteFile(target, "keep");
            if (before == EBefore::File) kvsatest::WriteFile(path, "old day");
            if (before == EBefore::Link) std::filesystem::create_symlink(target, path);
            auto f = std::make_unique<CKFile>();
            ASSERT_TRUE(f->mfn_b_OpenNewInPlace(path, 0600));
            EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"20240101.dat.pending"}) << "no temporary file";
            if (end == EEnd::Commit) {
                f->Write("new", 3);
                EXPECT_TRUE(f->mfn_b_CommitSafeWrite());
                EXPECT_EQ(kvsatest::ReadFile(path), "new");
                struct stat st;
                // lstat looks at the path itself. stat would follow a link that was still there
                // and report its target as a regular file.
                ASSERT_EQ(lstat(path.c_str(), &st), 0);
                EXPECT_TRUE(S_ISREG(st.st_mode));
                EXPECT_EQ(st.st_mode & 07777, 0600u);
            } else if (end == EEnd::Abandon) {
                f->Write("half", 4);
                f.reset();
                // Unlike an abandoned safe write, this one does not bring back the old file: it
                // was replaced at the open, so the folder ends up empty.
                EXPECT_TRUE(Names(dir.path()).empty());
            } else {
                std::string what;
                kvsatest::CaptureStdout([&] {
                    ScopedFileSizeLimit limit(1000);
                    const std::string big(2000, 'x');
                    // The write stands outside ThrownText, so it must not throw itself; the error
                    // is expected from the commit on the next line.
                    f->Write(big.data(), static_cast<unsigned int>(big.size()));
                    what = ThrownText([&] { f->mfn_b_CommitSafeWrite(); });
                });
                EXPECT_EQ(what, "failed in writing " + path + ": File too large");
                EXPECT_TRUE(Names(dir.path()).empty());
            }
            EXPECT_EQ(kvsatest::ReadFile(target), "keep");
        }
    }
}

// A memory write gives back what a file of the same writes would hold: an
// archive's buffers handed over more than once (and a growth past them),
// a seek back that overwrites, a seek past the end whose gap reads as zero
// bytes, ftell at each point. A second write on the same object starts empty.
TEST(KFileMemoryWrite, HoldsTheBytesAFileWouldHold) {
    CKFile f;
    ASSERT_TRUE(f.mfn_b_OpenMemoryWrite("mem.dat"));
    std::string sExpect;
    {
        CKArchive ar(&f, CKArchive::store);
        // 50000 values of four bytes make 200000 bytes, and sExpect is built alongside as the
        // model of the file.
        for (unsigned int i = 0; i < 50000; ++i) {
            ar << i;
            sExpect += Word(i);
        }
        ar.Close();
    }
    FILE* fp = f;
    EXPECT_EQ(ftell(fp), static_cast<long>(sExpect.size()));
    // Overwriting bytes 4 to 11 leaves the size alone and the position at 12.
    ASSERT_EQ(fseek(fp, 4, SEEK_SET), 0);
    EXPECT_EQ(f.Write("ABCDEFGH", 8), 8u);
    sExpect.replace(4, 8, "ABCDEFGH");
    EXPECT_EQ(ftell(fp), 12);
    // The write starts at 200003, three bytes past the end, so the size becomes 200004 with three
    // zero bytes before the Z.
    ASSERT_EQ(fseek(fp, 3, SEEK_END), 0);
    EXPECT_EQ(f.Write("Z", 1), 1u);
    sExpect += std::string(3, '\0') + "Z";
    // Back into the bytes, an overwrite that runs past their end.
    ASSERT_EQ(fseek(fp, -2, SEEK_END), 0);
    // Starting two bytes before the end, the three bytes replace the last two and add one, for a
    // size of 200005.
    EXPECT_EQ(f.Write("xyz", 3), 3u);
    sExpect.replace(sExpect.size() - 2, 2, "xyz");
    // A position before the start is refused and must leave the contents as they are.
    EXPECT_EQ(fseek(fp, -1, SEEK_SET), -1);
    const std::string sGot = f.mfn_s_CloseMemoryWrite();
    EXPECT_EQ(sGot.size(), sExpect.size());
    // Compared as a bool, since EXPECT_EQ would print both long strings on a mismatch.
    EXPECT_TRUE(sGot == sExpect);

    ASSERT_TRUE(f.mfn_b_OpenMemoryWrite("again.dat"));
    EXPECT_EQ(f.Write("q", 1), 1u);
    EXPECT_EQ(f.mfn_s_CloseMemoryWrite(), "q");
    // The call before has already handed over the bytes, so closing again returns an empty string.
    EXPECT_EQ(f.mfn_s_CloseMemoryWrite(), "");
}
