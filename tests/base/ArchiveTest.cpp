#include <gtest/gtest.h>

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
    EXPECT_TRUE(f.mfn_b_Open(dir.file("a.dat"), "wb"));
    {
        CKArchive ar(&f, CKArchive::store);
        fn(ar);
    }
    f.mfn_v_Close();
    return kvsatest::ReadFile(dir.file("a.dat"));
}

}  // namespace

TEST(ArchiveBytes, StringForms) {
    struct Case {
        std::string text;
        std::string hex;
    } cases[] = {
        {"abc", "04 00 00 00 61 62 63 00"},
        {"", "01 00 00 00 00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Hex(Stored([&](CKArchive& ar) { ar << c.text; })), c.hex) << c.text;
    }
    EXPECT_EQ(Hex(Stored([](CKArchive& ar) { ar.WriteString(static_cast<const char*>(nullptr)); })), "00 00 00 00");
}

TEST(ArchiveBytes, ScalarForms) {
    EXPECT_EQ(Hex(Stored([](CKArchive& ar) { ar << true; })), "01");
    EXPECT_EQ(Hex(Stored([](CKArchive& ar) { ar << -2L; })), "fe ff ff ff ff ff ff ff");
}

TEST(ArchiveErrors, WriteToFullDeviceThrows) {
    CKFile f;
    ASSERT_TRUE(f.mfn_b_Open("/dev/full", "wb"));
    setvbuf(f, nullptr, _IONBF, 0);
    CKArchive ar(&f, CKArchive::store);
    try {
        ar << 1;
        FAIL() << "no exception";
    } catch (const CKException& e) {
        EXPECT_STREQ(e.what(), "failed in writing /dev/full");
    }
}
