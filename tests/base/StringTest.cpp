/*
 * Pins the edge behaviour of the string helpers for trimming, taking a tail, replacing and
 * splitting. The trim and split tests walk tables and stream the input into the failure message,
 * so a failing row can be found.
 */
#include <gtest/gtest.h>

#include "base/StringUtils.h"

TEST(Trim, OnlyBlanksAreWhiteSpace) {
    struct Case {
        std::string in, left, right, both;
    } cases[] = {
        {"  a b  ", "a b  ", "  a b", "a b"},
        {"   ", "", "", ""},
        {"", "", "", ""},
        {"\ta", "\ta", "\ta", "\ta"},
        {" x\r\n", "x\r\n", " x\r\n", "x\r\n"},
        {"abc", "abc", "abc", "abc"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trimleft(c.in), c.left) << "[" << c.in << "]";
        EXPECT_EQ(trimright(c.in), c.right) << "[" << c.in << "]";
        EXPECT_EQ(trim(c.in), c.both) << "[" << c.in << "]";
    }
    // Only the space counts as blank, which is why the tab and line-end rows above keep those
    // characters.
    EXPECT_TRUE(fn_b_IsSpace(' '));
    EXPECT_FALSE(fn_b_IsSpace('\t'));
}

TEST(Cut, RightAndReplaceAll) {
    EXPECT_EQ(right("abcdef", 2), "ef");
    EXPECT_EQ(right("abc", 0), "");
    EXPECT_EQ(right("abc", 3), "abc");
    EXPECT_EQ(right("abc", 9), "abc");

    EXPECT_EQ(replace_all("ab", "x", "abcabab"), "xcxx");
    // Searching goes on after the inserted text, so a replacement that holds
    // the searched text does not loop.
    EXPECT_EQ(replace_all("a", "aa", "aba"), "aabaa");
    EXPECT_EQ(replace_all("aa", "a", "aaaa"), "aa");
    EXPECT_EQ(replace_all("x", "", "axbx"), "ab");
    // An empty search text matches nowhere, so the input comes back unchanged.
    EXPECT_EQ(replace_all("", "y", "abc"), "abc");
}

TEST(Split, Items) {
    using V = std::vector<std::string>;
    struct Case {
        std::string text, delim;
        bool keepEmpty;
        // Counts the delimiters matched, not the items: "a,,b" gives 2 with either flag, and a
        // text without a delimiter gives 0.
        int result;
        V items;
    } cases[] = {
        {"a,,b", ",", false, 2, {"a", "b"}},
        {"a,,b", ",", true, 2, {"a", "", "b"}},
        {"abc", ",", false, 0, {"abc"}},
        {"abc", ",", true, 0, {"abc"}},
        {",a,", ",", false, 2, {"a"}},
        {",a,", ",", true, 2, {"", "a", ""}},
        {"a::b:::c", "::", true, 2, {"a", "b", ":c"}},  // matches never overlap
        {"", ",", true, 0, {}},
        {"abc", "", true, 0, {}},
        {",", ",", false, 1, {}},
    };
    for (const auto& c : cases) {
        // The old entry must be gone after the call, even when the text is empty and nothing is
        // added.
        V out = {"stale"};
        EXPECT_EQ(CStringUtils::SplitString(c.text, c.delim, out, c.keepEmpty), c.result) << c.text;
        EXPECT_EQ(out, c.items) << c.text << " keep=" << c.keepEmpty;
    }
}
