// Password obfuscation in the stored form: known values, every byte value,
// the empty key, odd-length and capital-letter stored texts.
#include <gtest/gtest.h>

#include <string>

#include "config/PasswordScramble.h"
#include "tests/testutil/TestUtil.h"

namespace {

TEST(PasswordScramble, KnownValuesAndKeyRepetition) {
    EXPECT_EQ(fn_s_EncryptPassword("pw", "ab"), "1115");
    // The key repeats from its first byte; a longer key is used as far as needed.
    EXPECT_EQ(fn_s_EncryptPassword("pwpw", "ab"), "11151115");
    EXPECT_EQ(fn_s_EncryptPassword("pw", "abcdef"), "1115");
    EXPECT_EQ(fn_s_EncryptPassword("", "ab"), "");
    EXPECT_EQ(fn_s_DecryptPassword("1115", "ab"), "pw");
    EXPECT_EQ(fn_s_DecryptPassword("1A1F", "ab"), fn_s_DecryptPassword("1a1f", "ab"));
    // Characters that are not hex digits count as 0.
    EXPECT_EQ(fn_s_DecryptPassword("zz", "a"), "a");
}

TEST(PasswordScramble, EveryByteValueRoundTrips) {
    std::string password;
    for (int i = 0; i < 256; ++i) password.push_back(static_cast<char>(i));
    for (const std::string& key : {std::string("\xff\x80u"), std::string("a"), std::string(300, '\x01')}) {
        std::string stored = fn_s_EncryptPassword(password, key);
        ASSERT_EQ(stored.size(), 512u);
        EXPECT_EQ(stored.find_first_not_of("0123456789abcdef"), std::string::npos);
        EXPECT_EQ(fn_s_DecryptPassword(stored, key), password);
        std::string otherKey = key;
        otherKey[0] ^= 1;
        std::string wrong = fn_s_DecryptPassword(stored, otherKey);
        EXPECT_EQ(wrong.size(), password.size());
        EXPECT_NE(wrong, password);
    }
}

TEST(PasswordScramble, EmptyKeyAndOddLengthKeepTheTextAndLogNoSecret) {
    EXPECT_EQ(fn_s_EncryptPassword("s3cr\x80t", ""), "s3cr\x80t");
    EXPECT_EQ(fn_s_DecryptPassword("s3cr\x80t", ""), "s3cr\x80t");

    kvsatest::CapturedRunLog log;
    EXPECT_EQ(fn_s_DecryptPassword("abc", "user"), "abc");
    std::string text = log.Text();
    EXPECT_NE(text.find("EncryptPassword("), std::string::npos) << text;
    EXPECT_NE(text.find(") : ERROR! "), std::string::npos) << text;
    EXPECT_EQ(text.find("abc"), std::string::npos) << text;
    EXPECT_EQ(text.find("user"), std::string::npos) << text;
}

}  // namespace
