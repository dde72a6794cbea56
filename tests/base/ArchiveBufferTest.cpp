// The archive's own buffer: values that straddle a block of the buffer,
// reads and writes larger than it, texts handed out in place, and where the
// file stands when the archive lets it go.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "base/Globals.h"
#include "base/KArchive.h"
#include "base/KException.h"
#include "tests/testutil/TestUtil.h"

using kvsatest::Le32;
using kvsatest::Le64;
using kvsatest::ThrownText;

namespace {

constexpr unsigned int kBuf = CKArchive::kBufferSize;

std::string StringForm(const std::string& s) { return Le32(static_cast<uint32_t>(s.size() + 1)) + s + '\0'; }

// One pass over a long mixed stream: either writes it to ar or reads it
// back from ar and checks every value. Texts and raw blocks are sized so
// that values fall across every block edge of the buffer.
void MixedStream(CKArchive& ar, bool bWrite) {
    for (int i = 0; i < 3000; ++i) {
        const std::string sText(static_cast<size_t>((i * 37) % 4095), static_cast<char>('a' + i % 26));
        const std::string sRaw(static_cast<size_t>(i % 7 == 0 ? kBuf / 2 + i : i % 300), static_cast<char>(i));
        if (bWrite) {
            ar << i << static_cast<long>(i) * -3 << static_cast<char>(i) << sText;
            ar.Write(sRaw.data(), static_cast<unsigned int>(sRaw.size()));
            ar << (i % 2 == 0);
            continue;
        }
        int n = 0;
        long l = 0;
        char c = 0;
        std::string s;
        bool b = false;
        ar >> n >> l >> c;
        if (i % 3 == 0) {
            ar >> s;
        } else {
            const char* p = nullptr;
            ASSERT_EQ(ar.mfn_i_ReadStringInPlace(p, 8), static_cast<int>(sText.size())) << i;
            s = p;
        }
        std::string raw(sRaw.size(), '\0');
        ar.Read(raw.data(), static_cast<unsigned int>(raw.size()));
        ar >> b;
        ASSERT_EQ(n, i);
        ASSERT_EQ(l, static_cast<long>(i) * -3);
        ASSERT_EQ(c, static_cast<char>(i));
        ASSERT_EQ(s, sText) << i;
        ASSERT_EQ(raw, sRaw) << i;
        ASSERT_EQ(b, i % 2 == 0);
    }
}

std::string ExpectedMixedBytes() {
    std::string out;
    for (int i = 0; i < 3000; ++i) {
        const std::string sText(static_cast<size_t>((i * 37) % 4095), static_cast<char>('a' + i % 26));
        const std::string sRaw(static_cast<size_t>(i % 7 == 0 ? kBuf / 2 + i : i % 300), static_cast<char>(i));
        out += Le32(static_cast<uint32_t>(i)) + Le64(static_cast<long>(i) * -3) + static_cast<char>(i) +
               StringForm(sText) + sRaw + (i % 2 == 0 ? '\1' : '\0');
    }
    return out;
}

}  // namespace

TEST(ArchiveBuffer, LongMixedStreamKeepsTheByteLayout) {
    kvsatest::TempDir dir;
    const std::string path = dir.file("mixed.dat");
    {
        CKFile f;
        ASSERT_TRUE(f.mfn_b_Open(path, "wb"));
        CKArchive ar(&f, CKArchive::store);
        MixedStream(ar, true);
        ar.Close();
        f.mfn_v_Close();
    }
    const std::string bytes = kvsatest::ReadFile(path);
    ASSERT_GT(bytes.size(), 20u * kBuf);
    ASSERT_EQ(bytes, ExpectedMixedBytes());

    CKFile f;
    ASSERT_TRUE(f.mfn_b_Open(path, "rb"));
    CKArchive ar(&f, CKArchive::load);
    MixedStream(ar, false);
    EXPECT_EQ(ar.mfn_i64_GetBytesLeft(), 0);
    EXPECT_EQ(ar.mfn_i64_GetPosition(), static_cast<long long>(bytes.size()));
    char c = 0;
    kvsatest::CaptureStdout([&] { EXPECT_EQ(ThrownText([&] { ar >> c; }), "end of file"); });
}

TEST(ArchiveBuffer, StoredBytesReachTheFileAtFlushCloseOrDestruction) {
    const std::string want = Le32(7) + StringForm("abc");
    for (const char* how : {"flush", "close", "destroy"}) {
        kvsatest::TempDir dir;
        CKFile f;
        ASSERT_TRUE(f.mfn_b_Open(dir.file("a.dat"), "wb"));
        {
            CKArchive ar(&f, CKArchive::store);
            ar << 7 << std::string("abc");
            EXPECT_EQ(ar.mfn_i64_GetPosition(), static_cast<long long>(want.size())) << how;
            if (std::string(how) == "flush") ar.mfn_v_Flush();
            if (std::string(how) == "close") {
                ar.Close();
                ar << 9;  // forgotten file: nothing more is written
            }
            if (std::string(how) != "destroy") {
                f.mfn_v_Flush();
                EXPECT_EQ(kvsatest::ReadFile(dir.file("a.dat")), want) << how;
            }
        }
        f.mfn_v_Close();
        EXPECT_EQ(kvsatest::ReadFile(dir.file("a.dat")), want) << how;
    }
}

TEST(ArchiveBuffer, CloseLeavesTheFileAtTheReadPosition) {
    // The archive reads ahead; whoever reads the file next starts where the
    // archive stopped.
    const std::string bytes = Le32(1) + Le32(2) + std::string(3 * kBuf, 'z') + "tail";
    kvsatest::TempDir dir;
    kvsatest::WriteFile(dir.file("a.dat"), bytes);
    CKFile f;
    ASSERT_TRUE(f.mfn_b_Open(dir.file("a.dat"), "rb"));
    {
        CKArchive ar(&f, CKArchive::load);
        int a = 0;
        ar >> a;
        EXPECT_EQ(ar.mfn_i64_GetBytesLeft(), static_cast<long long>(bytes.size()) - 4);
        ar.Close();
    }
    int b = 0;
    ASSERT_EQ(f.Read(&b, 4), 4u);
    EXPECT_EQ(b, 2);
    {
        CKArchive ar(&f, CKArchive::load);
        std::string big(3 * kBuf, '\0');
        ar.Read(big.data(), static_cast<unsigned int>(big.size()));
        EXPECT_EQ(big, std::string(3 * kBuf, 'z'));
        char t = 0;
        ar >> t;
        EXPECT_EQ(t, 't');
    }  // destroyed without Close
    char rest[3];
    ASSERT_EQ(f.Read(rest, 3), 3u);
    EXPECT_EQ(std::string(rest, 3), "ail");
}

TEST(ArchiveBuffer, TextsInPlace) {
    struct Case {
        const char* name;
        std::string bytes;
        int len;  // -2: throws
        std::string text;
    } cases[] = {
        {"empty key", Le32(0), 0, ""},
        {"empty text", StringForm("") + Le64(0), 0, ""},
        {"embedded NUL", Le32(6) + std::string("ab\0cd\0", 6) + Le64(0), 2, "ab"},
        {"no closing NUL", Le32(3) + "xyz" + Le64(5), 3, "xyz"},
        {"longest", StringForm(std::string(4095, 'q')) + Le64(0), 4095, std::string(4095, 'q')},
        {"cut text", Le32(10) + "abc", -2, ""},
        {"what follows is missing", StringForm("ab") + "1234", -2, ""},
    };
    for (const auto& c : cases) {
        kvsatest::LoadArchiveBytes(c.bytes, [&](CKArchive& ar) {
            const char* p = nullptr;
            int n = -3;
            std::string what;
            kvsatest::CaptureStdout([&] { what = ThrownText([&] { n = ar.mfn_i_ReadStringInPlace(p, 8); }); });
            if (c.len == -2) {
                EXPECT_EQ(what, "end of file") << c.name;
                return;
            }
            EXPECT_EQ(n, c.len) << c.name;
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(std::string(p) == c.text) << c.name;
        });
    }
    // A text read in place stays valid while the bytes read ahead with it
    // are taken, also where the buffer is refilled for it.
    std::string bytes(kBuf - 6, 'f');
    bytes += StringForm("edge") + Le64(42);
    kvsatest::LoadArchiveBytes(bytes, [&](CKArchive& ar) {
        std::string skip(kBuf - 6, '\0');
        ar.Read(skip.data(), static_cast<unsigned int>(skip.size()));
        const char* p = nullptr;
        ASSERT_EQ(ar.mfn_i_ReadStringInPlace(p, 8), 4);
        long l = 0;
        ar >> l;
        EXPECT_EQ(l, 42);
        EXPECT_STREQ(p, "edge");
    });
    CKArchive none(nullptr, CKArchive::load);
    const char* p = nullptr;
    EXPECT_EQ(none.mfn_i_ReadStringInPlace(p), -1);
    EXPECT_STREQ(p, "");
}
