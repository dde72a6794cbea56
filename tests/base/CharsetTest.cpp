/*
 * Exercises conversion between UTF-8, wide characters and the character sets that locale names
 * stand for, and the cutting of long text on whole characters. The buffer functions report failure
 * as -1, while the string functions hand the input back. The default character set and the name
 * resolver are shared by the process: the fixture restores the first after each test, but a test
 * that installs a resolver must remove it itself.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/CharsetUtil.h"
#include "base/FormatSettings.h"
#include "base/Globals.h"
#include "tests/testutil/TestUtil.h"

namespace {

// The conversions must work on a machine whose environment names no locale
// and whose process locale is "C".
class Charset : public testing::Test {
protected:
    void SetUp() override {
        unsetenv("LANG");
        unsetenv("LC_ALL");
        unsetenv("LC_CTYPE");
        setlocale(LC_ALL, "C");
        m_sOldDefault = fn_s_GetDefaultCharset();
    }
    void TearDown() override {
        fn_v_SetDefaultCharset(m_sOldDefault);
        // setlocale with a null name only asks, so this check changes nothing.
        EXPECT_STREQ(setlocale(LC_ALL, nullptr), "C") << "a conversion switched the process locale";
    }
    // Turns a negative result into "<fail>", which keeps a failed conversion apart from one that
    // gives empty text.
    static std::string ToUTF8(const std::string& s, const char* pcszLocal, unsigned nSize = 4096) {
        std::string buf(nSize, '\0');
        int n = CCharsetUtil::mfn_i_ConvertAnsiToUTF8(s.data(), static_cast<unsigned>(s.size()), buf.data(), nSize,
                                                      pcszLocal);
        return n < 0 ? "<fail>" : buf.substr(0, static_cast<size_t>(n));
    }

private:
    std::string m_sOldDefault;
};

}  // namespace

TEST(UTF8, WellFormedness) {
    struct {
        const char* text;
        bool notUTF8;
    } cases[] = {
        {"", false},          {"plain ascii", false}, {"caf\xc3\xa9 \xe4\xb8\xad\xe6\x96\x87", false},
        {"\xb0", true},  // lone continuation byte
        {"ab\xe4\xb8", true},  // lead byte cut by the end
        {"\xff", true},       {"\xc3(", true},  // lead byte followed by a non-continuation
    };
    for (const auto& c : cases) EXPECT_EQ(CCharsetUtil::mfn_b_IsNotUTF8(c.text), c.notUTF8) << kvsatest::Hex(c.text);
}

TEST(UTF8, CharLenAndDisplayWidth) {
    const std::string cjk = "\xe4\xb8\xad";
    EXPECT_EQ(CCharsetUtil::mfn_i_GetUTF8CharLen(cjk, 0), 3);
    // These bytes are not UTF-8, so the pair counts as one two-byte character; the same lead byte
    // at the end of the text, in the next check, counts as one.
    EXPECT_EQ(CCharsetUtil::mfn_i_GetUTF8CharLen("\xb0\xa1", 0), 2);  // a double-byte code-page character
    EXPECT_EQ(CCharsetUtil::mfn_i_GetUTF8CharLen("a\xb0", 1), 1);
    // A position at the end or below zero gives 0, so a loop that advances by this length must
    // stop there or it never ends.
    EXPECT_EQ(CCharsetUtil::mfn_i_GetUTF8CharLen("abc", 3), 0);
    EXPECT_EQ(CCharsetUtil::mfn_i_GetUTF8CharLen("abc", -1), 0);
    EXPECT_EQ(CCharsetUtil::mfn_i_GetUTF8CharLen("\xe4\xb8", 0), 2);  // cut sequence
    // Width is counted in columns, not bytes: one each for a and b and two for the Chinese
    // character, although the text has five bytes.
    EXPECT_EQ(CCharsetUtil::mfn_i_GetUTF8StrDisplayWidth("ab" + cjk), 4);
}

TEST(UTF8, CutNeverSplitsACharacter) {
    std::string s;
    for (int i = 0; i < 5000; ++i) s += "\xe4\xb8\xad";
    // 4094 bytes hold 1364 whole three-byte characters, which is 4092; the two bytes left over
    // would split the next one.
    size_t n = fn_n_UTF8CutLen(s.data(), s.size(), 4094);
    EXPECT_EQ(n, 4092u);
    EXPECT_EQ(fn_n_UTF8CutLen(s.data(), 3, 4094), 3u);
}

TEST_F(Charset, ConvertsFromLocaleCharsetsWithoutInstalledLocales) {
    EXPECT_EQ(ToUTF8("caf\xe9", "en_us"), "caf\xc3\xa9");  // Latin-1
    EXPECT_EQ(ToUTF8("\xd6\xd0\xce\xc4", "zh_CN.GBK"), "\xe4\xb8\xad\xe6\x96\x87");  // GBK
    EXPECT_EQ(ToUTF8("\xe0", "hebrew"), "\xd7\x90");  // ISO-8859-8 alef
    EXPECT_EQ(ToUTF8("\xc1", "ru_RU.koi8r"), "\xd0\xb0");  // KOI8-R
    EXPECT_EQ(ToUTF8("caf\xc3\xa9", "utf8"), "caf\xc3\xa9");  // copied unchanged
    EXPECT_EQ(ToUTF8("caf\xe9", "klingon"), "<fail>");  // no mapping
    EXPECT_EQ(ToUTF8("", "klingon"), "");
    // The literal is split because \xdf directly followed by e would be read as one longer hex
    // escape.
    EXPECT_EQ(CCharsetUtil::mfn_s_GetUTF8StrFromAnsiStr("Stra\xdf"
                                                        "e"),
              "Stra\xc3\x9f"
              "e");
    EXPECT_EQ(CCharsetUtil::mfn_s_GetUTF8StrFromAnsiStr(""), "");
}

TEST_F(Charset, InPlaceAndWholeTextLength) {
    char buf[64] = "na\xefve";
    // The length 0xFFFFFFFF means "up to the NUL". Source and target are the same buffer, and the
    // one byte ef becomes two, so the result must not overwrite input that is still unread.
    int n = CCharsetUtil::mfn_i_ConvertAnsiToUTF8(buf, 0xFFFFFFFFu, buf, sizeof(buf), "en_us");
    ASSERT_EQ(n, 6);
    EXPECT_STREQ(buf, "na\xc3\xafve");
}

TEST_F(Charset, LongInputIsCutOnAWholeCharacter) {
    std::string latin(10000, '\xe9');
    // Each byte doubles, so 10000 characters would need 20000 bytes; the 4094 allowed hold exactly
    // 2047 of them.
    std::string out = CCharsetUtil::mfn_s_GetUTF8StrFromAnsiStr(latin);
    EXPECT_EQ(out.size(), 4094u);
    EXPECT_FALSE(CCharsetUtil::mfn_b_IsNotUTF8(out.c_str()));

    char small[8];
    // One of the eight bytes is kept for the NUL; the other seven hold three two-byte characters,
    // and the returned 6 leaves the NUL out.
    EXPECT_EQ(CCharsetUtil::mfn_i_ConvertAnsiToUTF8(latin.data(), 10000, small, sizeof(small), "en_us"), 6);
    EXPECT_STREQ(small, "\xc3\xa9\xc3\xa9\xc3\xa9");

    std::string utf8;
    for (int i = 0; i < 5000; ++i) utf8 += "\xe4\xb8\xad";
    std::string back = CCharsetUtil::mfn_s_GetAnsiStrFromUTF8Str(utf8);  // stays UTF-8: default "English"
    EXPECT_EQ(back.size(), 4092u);
    EXPECT_FALSE(CCharsetUtil::mfn_b_IsNotUTF8(back.c_str()));
}

TEST_F(Charset, ToLocalCharsetAndFailuresKeepTheText) {
    // "English" names no character set: the text stays UTF-8.
    EXPECT_EQ(CCharsetUtil::mfn_s_GetAnsiStrFromUTF8Str("caf\xc3\xa9"), "caf\xc3\xa9");
    fn_v_SetDefaultCharset("en_US.iso88591");
    EXPECT_EQ(CCharsetUtil::mfn_s_GetAnsiStrFromUTF8Str("caf\xc3\xa9"), "caf\xe9");
    // No Latin-1 form, and malformed UTF-8: the input comes back, never "".
    EXPECT_EQ(CCharsetUtil::mfn_s_GetAnsiStrFromUTF8Str("\xe4\xb8\xad"), "\xe4\xb8\xad");
    EXPECT_EQ(CCharsetUtil::mfn_s_GetAnsiStrFromUTF8Str("x\xff"), "x\xff");
    char buf[16];
    // The buffer function reports what the string function above hides: this character has no
    // Latin-1 form. GBK has one, two bytes long.
    EXPECT_EQ(CCharsetUtil::mfn_i_ConvertUTF8ToAnsi("\xe4\xb8\xad", 3, buf, sizeof(buf), "en_us"), -1);
    EXPECT_EQ(CCharsetUtil::mfn_i_ConvertUTF8ToAnsi("\xe4\xb8\xad", 3, buf, sizeof(buf), "zh_CN.GBK"), 2);
    EXPECT_EQ(std::string(buf), "\xd6\xd0");
}

TEST_F(Charset, FailuresWriteTheirDebugLine) {
    kvsatest::ScopedValue<bool> debug(g_bDebugMode, true);
    char buf[16];
    // Even plain ASCII fails in this function when the name maps to no character set.
    std::string console = kvsatest::CaptureStdout(
        [&] { EXPECT_EQ(CCharsetUtil::mfn_i_ConvertAnsiToUTF8("x", 1, buf, sizeof(buf), "klingon"), -1); });
    EXPECT_NE(console.find("CharsetUtil("), std::string::npos);
    EXPECT_NE(console.find(") : ERROR! message: Invalid code page"), std::string::npos);
    EXPECT_NE(console.find(") : message: codepage: klingon"), std::string::npos);
}

TEST_F(Charset, ResolverOfTheOptionsIsUsed) {
    // An installed resolver replaces the built-in mapping instead of adding to it, so "en_us"
    // fails until it is removed. It answers with a locale name, which is then mapped to a
    // character set.
    fn_v_SetCharsetNameResolver(
        [](const char* p) -> const char* { return strcmp(p, "windows-1252") == 0 ? "en_US.iso88591" : nullptr; });
    EXPECT_EQ(ToUTF8("\xe9", "windows-1252"), "\xc3\xa9");
    EXPECT_EQ(ToUTF8("\xe9", "en_us"), "<fail>");
    fn_v_SetCharsetNameResolver(nullptr);
    EXPECT_EQ(ToUTF8("\xe9", "en_us"), "\xc3\xa9");
}

// Letter case does not matter in "en_us", a character set after the dot decides over the language,
// and an unknown name gives "" instead of an error.
TEST(CharsetNames, LocaleNamesToCharsets) {
    struct {
        const char* locale;
        const char* charset;
    } cases[] = {
        {"en_US", "ISO-8859-1"},
        {"en_us", "ISO-8859-1"},
        {"en_US.utf8", "UTF-8"},
        {"zh_CN.GBK", "GBK"},
        {"zh_CN.gb2312", "GB2312"},
        {"zh_TW.big5", "BIG5"},
        {"ja_JP.ujis", "EUC-JP"},
        {"korean.euc", "EUC-KR"},
        {"thai", "TIS-620"},
        {"sr_YU@cyrillic", "ISO-8859-5"},
        {"lt_LT", "ISO-8859-13"},
        {"ar_AE.iso88596", "ISO-8859-6"},
        {"utf8", "UTF-8"},
        {"utf8", "UTF-8"},  // the same name twice running
        {"English", ""},
        {"", ""},
    };
    // Twice over: a name asked for again, after others, gives its own answer.
    for (int i = 0; i < 2; ++i)
        for (const auto& c : cases) EXPECT_EQ(CCharsetUtil::mfn_s_GetCharsetOfLocale(c.locale), c.charset) << c.locale;
}

TEST_F(Charset, AsciiTextComesBackBoundedWhateverTheCharacterSet) {
    const std::string sLong(5000, 'a');
    // The explicit length keeps the NUL and the x behind it in the string, so a conversion that
    // stops at the first NUL would fail.
    const std::string sWithNul("1,234\0x", 7);
    struct {
        const char* name;
        const char* (*resolver)(const char*);
    } setups[] = {
        {"default", nullptr},
        {"no character set known", [](const char*) -> const char* { return nullptr; }},
        {"Latin-1", [](const char*) -> const char* { return "en_US.iso88591"; }},
    };
    // ASCII needs no known character set, so even the resolver that always answers null must give
    // the text back, yet the length limit still applies.
    for (const auto& setup : setups) {
        fn_v_SetCharsetNameResolver(setup.resolver);
        for (bool bToUTF8 : {true, false}) {
            const auto Convert = [&](const std::string& s) {
                return bToUTF8 ? CCharsetUtil::mfn_s_GetUTF8StrFromAnsiStr(s)
                               : CCharsetUtil::mfn_s_GetAnsiStrFromUTF8Str(s);
            };
            EXPECT_EQ(Convert("12,345"), "12,345") << setup.name << bToUTF8;
            EXPECT_EQ(Convert(sWithNul), sWithNul) << setup.name << bToUTF8;
            EXPECT_EQ(Convert(sLong), sLong.substr(0, CCharsetUtil::kMaxStrBytes)) << setup.name << bToUTF8;
            EXPECT_EQ(Convert(""), "") << setup.name << bToUTF8;
        }
    }
    fn_v_SetCharsetNameResolver(nullptr);
}

TEST(WideChars, ToAndFromUTF8) {
    wchar_t w[8];
    // Ten bytes of one, two, three and four-byte characters become four wide ones. The last fits
    // in a single element because wchar_t has 32 bits on Linux.
    ASSERT_EQ(CCharsetUtil::mfn_i_ConvertUTF8ToWchar("a\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80", 0xFFFFFFFFu, w, 8), 4);
    EXPECT_EQ(w[0], L'a');
    EXPECT_EQ(w[1], 0xE9);
    EXPECT_EQ(w[2], 0x4E2D);
    EXPECT_EQ(w[3], 0x1F600);
    EXPECT_EQ(CCharsetUtil::mfn_i_ConvertUTF8ToWchar("\xc0\xaf", 2, w, 8), -1);  // overlong '/'
    // The count given is the size of the target in elements, one of them for the terminator, so 4
    // leaves room for three.
    EXPECT_EQ(CCharsetUtil::mfn_i_ConvertUTF8ToWchar("abcdefghij", 10, w, 4), 3);  // bounded
    char u[8];
    EXPECT_EQ(CCharsetUtil::mfn_i_ConvertWcharToUTF8(L"\u00e9\u4e2d", 2, u, sizeof(u)), 5);
    EXPECT_STREQ(u, "\xc3\xa9\xe4\xb8\xad");
    // Three characters need nine bytes; of the eight available one goes to the NUL, so two
    // characters, or six bytes, are written.
    EXPECT_EQ(CCharsetUtil::mfn_i_ConvertWcharToUTF8(L"\u4e2d\u4e2d\u4e2d", 3, u, sizeof(u)), 6);  // whole chars only
}
