/*
 * Pins down the stored byte format and the failure behaviour of CKArchive by running it over real
 * files in temporary directories. Stored captures what a storing archive writes, Loaded feeds
 * chosen bytes to a loading one, and Word builds the four-byte length or count that many inputs
 * start with. The expected bytes are literals, so a format change that still reads back its own
 * output fails here. Error cases look at the exception text and, in places, the console line,
 * whose form depends on g_bDebugMode.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "base/Globals.h"
#include "base/KArchive.h"
#include "base/KException.h"
#include "tests/testutil/TestUtil.h"

using kvsatest::Hex;

namespace {

// Writes with fn into a fresh file and returns the file's bytes.
template <typename Fn>
std::string Stored(Fn fn) {
    kvsatest::TempDir dir;
    CKFile f;
    // EXPECT, not ASSERT: a fatal assertion needs a function returning void, and this one returns
    // the bytes.
    EXPECT_TRUE(f.mfn_b_Open(dir.file("a.dat"), "wb"));
    {
        // The archive buffers and is not closed by hand, so the inner scope makes its destructor
        // run while f is still open; only then is the file closed and read.
        CKArchive ar(&f, CKArchive::store);
        fn(ar);
    }
    f.mfn_v_Close();
    return kvsatest::ReadFile(dir.file("a.dat"));
}

// Runs fn on a loading archive over a file holding bytes.
template <typename Fn>
void Loaded(const std::string& bytes, Fn fn) {
    // Destruction runs backwards: first the archive, then the file, then the directory, so nothing
    // is removed while still in use.
    kvsatest::TempDir dir;
    kvsatest::WriteFile(dir.file("a.dat"), bytes);
    CKFile f;
    // A fatal failure returns from Loaded only: fn is skipped and the calling test goes on.
    ASSERT_TRUE(f.mfn_b_Open(dir.file("a.dat"), "rb"));
    CKArchive ar(&f, CKArchive::load);
    fn(ar);
}

// Copies the int as it lies in memory, so the literals below agree with it on a little-endian
// machine: Word(4096) is 00 10 00 00.
std::string Word(int n) { return std::string(reinterpret_cast<const char*>(&n), 4); }

using kvsatest::ThrownText;

}  // namespace

// The length word counts the text and its closing NUL, so "abc" is stored as 4 and takes 8 bytes
// in all. Text is cut to 4095 characters: 4094 still fits whole with the word 4095, while 4095 and
// 5000 characters give identical bytes.
TEST(ArchiveBytes, StringForms) {
    std::string cut = Word(4096) + std::string(4095, 'x') + '\0';
    struct Case {
        std::string text;
        std::string bytes;
    } cases[] = {
        {"abc", std::string("\x04\0\0\0abc\0", 8)},
        {"", std::string("\x01\0\0\0\0", 5)},
        {std::string(4094, 'x'), Word(4095) + std::string(4094, 'x') + '\0'},
        {std::string(4095, 'x'), cut},
        {std::string(5000, 'x'), cut},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Hex(Stored([&](CKArchive& ar) { ar << c.text; })), Hex(c.bytes)) << c.text.size();
        EXPECT_EQ(Hex(Stored([&](CKArchive& ar) { ar.WriteString(c.text.c_str()); })), Hex(c.bytes)) << c.text.size();
    }
    // A null pointer stores a zero word and no NUL, unlike "", which stores 1 and a NUL. Both read
    // back as empty text.
    EXPECT_EQ(Hex(Stored([](CKArchive& ar) { ar.WriteString(static_cast<const char*>(nullptr)); })), "00 00 00 00");
}

TEST(ArchiveBytes, StringsReadBack) {
    struct Case {
        std::string bytes;
        std::string text;
    } cases[] = {
        {std::string("\x04\0\0\0abc\0", 8), "abc"},
        {std::string("\x01\0\0\0\0", 5), ""},
        {Word(0), ""},  // null text / empty map key
        {Word(4096) + std::string(4095, 'x') + '\0', std::string(4095, 'x')},
        // Embedded NUL: the text stops there, the stream moves on by the word.
        {std::string("\x06\0\0\0ab\0cd\0", 10), "ab"},
    };
    for (const auto& c : cases) {
        // The trailing 7 shows where the reader stopped: a string that consumed one byte too many
        // or too few would spoil it. Starting from "old" proves that an empty result really
        // replaces the target.
        Loaded(c.bytes + Word(7), [&](CKArchive& ar) {
            std::string s = "old";
            int after = 0;
            ar >> s >> after;
            EXPECT_EQ(s, c.text);
            EXPECT_EQ(after, 7) << "stream position after " << Hex(c.text);
        });
    }
}

TEST(ArchiveBytes, ScalarForms) {
    struct Case {
        std::function<void(CKArchive&)> put;
        const char* hex;
    } cases[] = {
        {[](CKArchive& ar) { ar << 'A'; }, "41"},
        {[](CKArchive& ar) { ar << static_cast<unsigned char>(0xff); }, "ff"},
        {[](CKArchive& ar) { ar << static_cast<short>(-2); }, "fe ff"},
        {[](CKArchive& ar) { ar << static_cast<unsigned short>(0x1234); }, "34 12"},
        {[](CKArchive& ar) { ar << -2; }, "fe ff ff ff"},
        {[](CKArchive& ar) { ar << 0x01020304u; }, "04 03 02 01"},
        {[](CKArchive& ar) { ar << -2L; }, "fe ff ff ff ff ff ff ff"},
        {[](CKArchive& ar) { ar << 1.0f; }, "00 00 80 3f"},
        {[](CKArchive& ar) { ar << 1.0; }, "00 00 00 00 00 00 f0 3f"},
        {[](CKArchive& ar) { ar << true; }, "01"},
        {[](CKArchive& ar) { ar << false; }, "00"},
        {[](CKArchive& ar) { ar << CKTime(0x0102030405060708L); }, "08 07 06 05 04 03 02 01"},
    };
    // Values carry no type tag or padding, just their bytes with the lowest first; long and CKTime
    // take eight bytes, bool one.
    for (const auto& c : cases) EXPECT_EQ(Hex(Stored(c.put)), c.hex);
}

// Without tags in the stream, the reads must follow the order and types of the writes exactly; one
// wrong width would shift every later value.
TEST(ArchiveBytes, ScalarsRoundTrip) {
    std::string bytes = Stored([](CKArchive& ar) {
        ar << 'z' << static_cast<unsigned char>(200) << static_cast<short>(-300) << static_cast<unsigned short>(60000)
           << INT_MIN << UINT_MAX << LONG_MIN << 2.5f << -0.125 << true << CKTime(1234567890L) << std::string("k");
    });
    Loaded(bytes, [](CKArchive& ar) {
        char c = 0;
        unsigned char uc = 0;
        short sh = 0;
        unsigned short us = 0;
        int i = 0;
        unsigned int u = 0;
        long l = 0;
        float f = 0;
        double d = 0;
        bool b = false;
        CKTime t;
        std::string s;
        ar >> c >> uc >> sh >> us >> i >> u >> l >> f >> d >> b >> t >> s;
        EXPECT_EQ(c, 'z');
        EXPECT_EQ(uc, 200);
        EXPECT_EQ(sh, -300);
        EXPECT_EQ(us, 60000);
        EXPECT_EQ(i, INT_MIN);
        EXPECT_EQ(u, UINT_MAX);
        EXPECT_EQ(l, LONG_MIN);
        // 2.5 and -0.125 have exact binary forms, so comparing floating-point values for equality
        // is sound here.
        EXPECT_EQ(f, 2.5f);
        EXPECT_EQ(d, -0.125);
        EXPECT_TRUE(b);
        EXPECT_EQ(t.GetTime(), 1234567890L);
        EXPECT_EQ(s, "k");
        // One more read has to fail, which proves the reads above used up every stored byte.
        char rest;
        EXPECT_EQ(ThrownText([&] { ar >> rest; }), "end of file");
    });
}

TEST(ArchiveErrors, ShortReadThrowsEndOfFile) {
    for (bool debug : {false, true}) {
        kvsatest::ScopedValue<bool> mode(g_bDebugMode, debug);
        // Five bytes: the short takes 05 00, which leaves three for an int that needs four.
        Loaded(std::string("\x05\0abc", 5), [&](CKArchive& ar) {
            short first = 0;
            int second = 0;
            std::string what;
            // ThrownText sits inside the capture, so the exception text and the console output are
            // both kept for the checks below.
            std::string console = kvsatest::CaptureStdout([&] { what = ThrownText([&] { ar >> first >> second; }); });
            EXPECT_EQ(what, "end of file");
            EXPECT_EQ(first, 5) << "values read before stay read";
            // In debug mode the line gains a prefix in parentheses. Only the text on either side
            // is compared, so what stands between them may change freely.
            if (debug) {
                EXPECT_NE(console.find("KArchive("), std::string::npos) << console;
                EXPECT_NE(console.find(") : ERROR! end of file\n"), std::string::npos) << console;
            } else {
                EXPECT_EQ(console, "ERROR! end of file\n");
            }
        });
    }
}

TEST(ArchiveErrors, ShortStringThrowsEndOfFile) {
    // A whole length word, too few text bytes; and a cut length word.
    for (const std::string& bytes : {Word(10) + "abc", std::string("\x04\0", 2)}) {
        Loaded(bytes, [](CKArchive& ar) {
            std::string s;
            // The exact match holds only with debug mode off, which this test relies on and does
            // not set.
            EXPECT_EQ(kvsatest::CaptureStdout([&] { EXPECT_EQ(ThrownText([&] { ar >> s; }), "end of file"); }),
                      "ERROR! end of file\n");
        });
    }
}

// 4096 is the largest length word the writer produces (4095 characters and the NUL), so 4097 is
// the first one refused, and negative words are refused too.
TEST(ArchiveErrors, DamagedLengthWordThrowsBeforeReading) {
    for (int n : {4097, 100000, INT_MAX, -1, INT_MIN}) {
        // With 5000 bytes behind the word, a length of 4097 could be read in full, so the error
        // must come from the range check and not from the end of the file.
        std::string bytes = Word(n) + std::string(5000, 'y');
        std::string want = "invalid string length " + std::to_string(n) + " in ";
        Loaded(bytes, [&](CKArchive& ar) {
            std::string s = "kept";
            kvsatest::CaptureStdout([&] { EXPECT_EQ(ThrownText([&] { ar >> s; }).rfind(want, 0), 0u) << n; });
            // The check comes before the target is touched, so the caller's old text survives.
            EXPECT_EQ(s, "kept");
        });
        Loaded(bytes, [&](CKArchive& ar) {
            // One byte more than the limit of 8 passed below, for the closing NUL.
            char buf[9];
            kvsatest::CaptureStdout(
                [&] { EXPECT_EQ(ThrownText([&] { ar.ReadString(buf, 8); }).rfind(want, 0), 0u) << n; });
        });
    }
}

TEST(ArchiveErrors, WriteToFullDeviceThrows) {
    struct Case {
        const char* name;
        std::function<void(CKArchive&)> put;
    } cases[] = {
        {"int", [](CKArchive& ar) { ar << 1; }},
        {"string", [](CKArchive& ar) { ar << std::string("abc"); }},
        {"raw", [](CKArchive& ar) { ar.Write("xy", 2); }},
    };
    for (const auto& c : cases) {
        CKFile f;
        // On Linux /dev/full opens normally and fails each write with "No space left on device",
        // so the error path runs without filling a disk.
        ASSERT_TRUE(f.mfn_b_Open("/dev/full", "wb"));
        // Turns off the stream's own buffer, so a write from the archive meets the device at once
        // instead of at a later flush. setvbuf has to come after the open and before any other use
        // of the stream.
        setvbuf(f, nullptr, _IONBF, 0);
        CKArchive ar(&f, CKArchive::store);
        std::string what;
        // The archive buffers: the bytes reach the device at Close.
        std::string console = kvsatest::CaptureStdout([&] {
            what = ThrownText([&] {
                c.put(ar);
                ar.Close();
            });
        });
        EXPECT_EQ(what, "failed in writing /dev/full: No space left on device") << c.name;
        EXPECT_EQ(console, "ERROR! failed in writing /dev/full: No space left on device\n") << c.name;
    }
}

// The limit counts characters without the NUL. With 3, "abc" is taken and terminated in buf[3],
// and "def" with its NUL stays unread, so a caller that passes a short buffer must consume the
// rest before reading the next value.
TEST(ArchiveApi, FixedBufferReadStringLeavesTheRestInTheStream) {
    std::string bytes = Word(7) + std::string("abcdef\0", 7);
    Loaded(bytes, [](CKArchive& ar) {
        char buf[4];
        // The filler makes a missing terminator show up in the string comparison.
        memset(buf, '#', sizeof(buf));
        EXPECT_EQ(ar.ReadString(buf, 3), buf);
        EXPECT_STREQ(buf, "abc");
        char rest[4];
        EXPECT_EQ(ar.Read(rest, 4), 4u);
        EXPECT_EQ(std::string(rest, 4), std::string("def\0", 4));
    });
    Loaded(bytes, [](CKArchive& ar) {
        char buf[21];
        EXPECT_STREQ(ar.ReadString(buf, 20), "abcdef");
    });
}

// An archive without a file ignores operators in both directions and returns 0, false or null from
// its reading methods, without throwing. Debug mode is on because the console line checked at the
// end includes the debug prefix.
TEST(ArchiveApi, WithoutFileNothingHappens) {
    kvsatest::ScopedValue<bool> mode(g_bDebugMode, true);
    CKArchive ar(nullptr, CKArchive::load);
    EXPECT_TRUE(ar.IsLoading());
    EXPECT_FALSE(ar.IsStoring());
    int i = 9;
    ar << 5;
    ar >> i;
    EXPECT_EQ(i, 9);
    EXPECT_EQ(ar.Read(&i, 4), 0u);
    EXPECT_EQ(ar.mfn_i_ReadCount(), 0);
    std::string s = "x";
    char buf[4];
    std::string console = kvsatest::CaptureStdout([&] {
        EXPECT_FALSE(ar.ReadString(s));
        EXPECT_EQ(ar.ReadString(buf, 3), nullptr);
    });
    EXPECT_EQ(s, "x");
    EXPECT_NE(console.find("KArchive("), std::string::npos);
    EXPECT_NE(console.find(") : ERROR! \n"), std::string::npos);
}

// Close detaches the archive but does not close the file, which still belongs to the caller.
TEST(ArchiveApi, CloseForgetsTheFileButLeavesItOpen) {
    kvsatest::TempDir dir;
    CKFile f;
    ASSERT_TRUE(f.mfn_b_Open(dir.file("a.dat"), "wb"));
    {
        CKArchive ar(&f, CKArchive::store);
        EXPECT_EQ(ar.GetFile(), &f);
        ar.Close();
        EXPECT_EQ(ar.GetFile(), nullptr);
        // Dropped, since no file is attached any more; the empty file read at the end proves it.
        ar << 1;
    }
    EXPECT_TRUE(f.mfn_b_IsValid());
    f.mfn_v_Close();
    EXPECT_EQ(kvsatest::ReadFile(dir.file("a.dat")), "");
}

// A negative count is always refused. Above kCheckedCount, the count times the smallest element
// size must also fit in the bytes left: big elements of one byte fit in big bytes, but elements of
// four bytes would need four times as many. This stops a damaged count before a caller sizes
// anything by it.
TEST(ArchiveApi, CountsAreCheckedBeforeUse) {
    const int big = CKArchive::kCheckedCount + 1;
    struct Case {
        std::string bytes;
        unsigned int minBytes;
        bool ok;
    } cases[] = {
        {Word(0), 1, true},
        {Word(3), 1, true},  // small counts are not compared with the file
        {Word(-1), 1, false},
        {Word(INT_MIN), 1, false},
        {Word(big) + std::string(big, 'e'), 1, true},
        {Word(big) + std::string(big - 1, 'e'), 1, false},
        {Word(big) + std::string(big, 'e'), 4, false},  // elements of at least 4 bytes cannot fit
        {Word(INT_MAX) + "tail", 1, false},
    };
    for (const auto& c : cases) {
        Loaded(c.bytes, [&](CKArchive& ar) {
            // No accepted count is negative, so -2 still standing afterwards would mean that
            // nothing was returned.
            int n = -2;
            std::string what;
            kvsatest::CaptureStdout([&] { what = ThrownText([&] { n = ar.mfn_i_ReadCount(c.minBytes); }); });
            if (c.ok) {
                EXPECT_EQ(what, "<no exception>") << Hex(c.bytes.substr(0, 4));
                EXPECT_NE(n, -2);
            } else {
                EXPECT_EQ(what.rfind("invalid count ", 0), 0u) << Hex(c.bytes.substr(0, 4)) << " " << what;
            }
        });
    }
}
