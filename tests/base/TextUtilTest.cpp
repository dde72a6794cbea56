/*
 * Checks text helpers that turn outside input into file names, word lists, MD5 digests and HTTP
 * error texts. Larger groups of cases sit in tables whose rows give input and exact output, while
 * the word-list test reuses one output vector so that left-over entries would show.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/HttpStatusText.h"
#include "base/MD5Util.h"
#include "base/TextUtil.h"

using Words = std::vector<std::string>;

TEST(TextUtil, TranslateStrToFileName) {
    const struct {
        std::string text;
        std::string allowed;
        std::string out;
    } cases[] = {
        {"My Site!", "", "My_Site_"},
        {"longname!!!!!!!!!!tail", "", "longname____tail"},
        {"!!!!!!!!!!x", "", "_____x"},  // five at the very start
        {"caf\xc3\xa9", "", "caf\xc3\xa9"},
        {"a.b-c", ".-", "a.b-c"},
        {"a/b", "/", "a_b"},  // '/' is never kept
        {std::string("a\0b", 3), std::string("\0", 1), "a_b"},
        {"", "", "_"},
        {".", ".", "_"},
        {"..", ".", "__"},
        {"...", ".", "..."},
    };
    // Ten replaced characters in a row shrink to four underscores after kept text, but to five at
    // the very start. Names made only of one or two dots, which mean folders, lose their dots even
    // when the dot is allowed.
    for (const auto& c : cases) EXPECT_EQ(fn_s_TranslateStrToFileName(c.text, c.allowed), c.out) << c.text;
}

TEST(TextUtil, WordLists) {
    Words out{"stale"};
    EXPECT_TRUE(fn_b_ParseMultiStr("  a.log, b.log;c.log  d ", out));
    EXPECT_EQ(out, (Words{"a.log", "b.log", "c.log", "d"}));
    EXPECT_FALSE(fn_b_ParseMultiStr("   ", out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(fn_b_ParseMultiStr(" ,; ", out));

    // Quotes keep blanks inside a word, a closing quote ends the word even without a separator,
    // and an unclosed quote runs to the end.
    fn_v_ParseStringToMultipleSubStr("a  b,,c \"d e\"f \"g", out);
    EXPECT_EQ(out, (Words{"a", "b", "c", "d e", "f", "g"}));

    std::string joined;
    fn_v_ComposeMultiSubStrToSingleString(Words{"a", "b c"}, joined, true);
    EXPECT_EQ(joined, "\"a\" \"b c\"");
    fn_v_ComposeMultiSubStrToSingleString(Words{"a", "b"}, joined, false);
    EXPECT_EQ(joined, "a b");

    EXPECT_EQ(fn_ch_hextoi('7'), 7);
    EXPECT_EQ(fn_ch_hextoi('b'), 11);
    EXPECT_EQ(fn_ch_hextoi('F'), 15);
    EXPECT_EQ(fn_ch_hextoi('g'), 0);
}

TEST(TextUtil, MD5) {
    EXPECT_EQ(fn_s_MD5Buf("abc", 3), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(fn_s_MD5Buf("", 0), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(fn_s_MD5Buf(std::string("a\0b", 3).data(), 3), fn_s_MD5Buf("a\0b", 3));
}

TEST(TextUtil, HttpStatusTexts) {
    const struct {
        const char* status;
        const char* text;
    } cases[] = {
        {"404", "Not Found"},
        {"403.14", "Forbidden: Directory listing is denied on the Web server"},
        {"403.99", "Forbidden"},
        {"403.0", "Forbidden"},
        {"403.", "Forbidden"},
        {"401.8", ""},
        {"500.13", "Server error: Web server is too busy"},
        {"505", "HTTP Version not supported"},
        {"200", ""},
        {"abc.1", ""},
        {"", ""},
    };
    // An unknown substatus falls back to its main code, so 403.99 reads as plain "Forbidden";
    // 401.8 has no such text and stays empty.
    for (const auto& c : cases) EXPECT_EQ(fn_s_GetHTTPErrMsg(c.status), c.text) << c.status;
    EXPECT_EQ(fn_s_GetWin32ErrMsg("5"), "");
}
