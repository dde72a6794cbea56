/*
 * Checks the two ways CCFFile reads: as an archive member through a handler (mode 1), where
 * seeking goes forward by reading, and straight from a plain file (mode 0), where offsets beyond 2
 * GiB must work. The calls for length, position, seek and read are the same in both, and a read
 * after closing returns -1.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fcntl.h>

#include "loginput/CFFile.h"
#include "loginput/TarFile.h"
#include "tests/loginput/ArchiveFixtures.h"

using kvsatest::Fixture;
using kvsatest::FixtureLog;

namespace {

// Opens the log member of a tar archive at offset 0.
struct MemberFile {
    // Declared before f and so destroyed after it, because f reads through this handler.
    CTarFile tar;
    CCFFile f;
    explicit MemberFile(const std::string& archive) {
        tar.mfn_b_Init();
        EXPECT_TRUE(tar.mfn_b_OpenCompressedFile(archive));
        EXPECT_TRUE(f.mfn_b_Open(&tar, "logs/access.log"));
    }
};

}  // namespace

TEST(CCFFile, MemberSeeksForwardOnly) {
    MemberFile m(Fixture("logs.tar.gz"));
    EXPECT_EQ(m.f.mfn_dw_GetMode(), 1u);
    EXPECT_EQ(m.f.mfn_i64_GetLength(), static_cast<int64_t>(FixtureLog().size()));
    EXPECT_TRUE(m.f.mfn_b_Seek(0, 0));  // already there: nothing read
    EXPECT_EQ(m.f.mfn_i64_GetPosition(), 0);
    EXPECT_TRUE(m.f.mfn_b_Seek(1000, 0));
    // The second argument is the origin: 0 the start, 1 the current position, 2 the end. So 1000
    // and then 234 more give 1234.
    EXPECT_TRUE(m.f.mfn_b_Seek(234, 1));
    EXPECT_EQ(m.f.mfn_i64_GetPosition(), 1234);
    EXPECT_FALSE(m.f.mfn_b_Seek(100, 0));  // backwards
    EXPECT_EQ(m.f.mfn_i64_GetPosition(), 1234);
    char buf[16];
    ASSERT_EQ(m.f.mfn_n_Read(buf, 16), 16u);
    EXPECT_EQ(std::string(buf, 16), FixtureLog().substr(1234, 16));
    EXPECT_TRUE(m.f.mfn_b_Seek(-10, 2));
    // Ten bytes are left, so a request for 16 comes back short and is no error.
    EXPECT_EQ(m.f.mfn_n_Read(buf, 16), 10u);
    EXPECT_FALSE(m.f.mfn_b_Seek(FixtureLog().size() + 1, 0));  // beyond the end

    m.f.mfn_v_Close();
    EXPECT_FALSE(m.f.mfn_b_IsValid());
    EXPECT_EQ(m.f.mfn_dw_GetMode(), 1u);
    EXPECT_EQ(m.f.mfn_n_Read(buf, 16), static_cast<unsigned int>(-1));
}

TEST(CCFFile, MemberSeekPastOneChunk) {
    // A member larger than the 4 MiB seek chunk: two full chunks and a remainder.
    kvsatest::TempDir dir;
    std::string data(9 * 1024 * 1024, '\0');
    // The pattern repeats after 23 bytes, which does not divide the chunk size, so a seek that is
    // off by one chunk lands on another letter.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 23);
    kvsatest::WriteFile(dir.file("big.log"), data);
    std::string cmd =
        "cd '" + dir.path() + "' && python3 -c \"import tarfile; tarfile.open('big.tar', 'w').add('big.log')\"";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    CTarFile tar;
    tar.mfn_b_Init();
    ASSERT_TRUE(tar.mfn_b_OpenCompressedFile(dir.file("big.tar")));
    CCFFile f;
    ASSERT_TRUE(f.mfn_b_Open(&tar, "big.log"));
    // 2 * 4 MiB + 1 = 8388609, which lies inside the 9 MiB member and leaves one byte after two
    // full chunks.
    const int64_t target = 2 * int64_t(CCFFile::kSeekChunk) + 1;
    ASSERT_TRUE(f.mfn_b_Seek(target, 0));
    char c = 0;
    ASSERT_EQ(f.mfn_n_Read(&c, 1), 1u);
    EXPECT_EQ(c, data[target]);
}

TEST(CCFFile, PlainFileBeyond2GiB) {
    kvsatest::TempDir dir;
    std::string path = dir.file("sparse.log");
    const int64_t len = 3 * (int64_t(1) << 30);
    // 2147483653, too large for a signed 32-bit offset.
    const int64_t at = (int64_t(1) << 31) + 5;
    int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, "resume\n", 7, at), 7);
    ASSERT_EQ(ftruncate(fd, len), 0);
    close(fd);

    CCFFile f;
    ASSERT_TRUE(f.mfn_b_Open(path));
    EXPECT_EQ(f.mfn_dw_GetMode(), 0u);
    char buf[7];
    ASSERT_EQ(f.mfn_n_Read(buf, 3), 3u);
    EXPECT_EQ(f.mfn_i64_GetLength(), len);
    EXPECT_EQ(f.mfn_i64_GetPosition(), 3);  // the length leaves the position alone
    ASSERT_TRUE(f.mfn_b_Seek(at, 0));
    EXPECT_EQ(f.mfn_i64_GetPosition(), at);
    ASSERT_EQ(f.mfn_n_Read(buf, 7), 7u);
    EXPECT_EQ(std::string(buf, 7), "resume\n");
    f.mfn_v_Close();
    EXPECT_FALSE(f.mfn_b_IsValid());
    EXPECT_EQ(f.mfn_n_Read(buf, 1), static_cast<unsigned int>(-1));
    EXPECT_FALSE(f.mfn_b_Open(dir.file("missing.log")));
    EXPECT_FALSE(f.mfn_b_Open(nullptr, "x"));
}
