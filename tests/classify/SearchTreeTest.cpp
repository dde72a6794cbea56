#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "classify/AsciiStrSearchTreeItem.h"

namespace {

// A copy of the text in a heap block of exactly its size (NUL included), so
// that AddressSanitizer reports any read past the end of the text.
std::unique_ptr<char[]> ExactCopy(const std::string& s) {
    std::unique_ptr<char[]> p(new char[s.size() + 1]);
    std::memcpy(p.get(), s.c_str(), s.size() + 1);
    return p;
}

// The value of the node matching the text, or "-" for no match.
std::string Match(const CAsciiStrSearchTreeItem& root, const std::string& text) {
    auto buf = ExactCopy(text);
    const CAsciiStrSearchTreeItem* p = root.mfn_p_Search(buf.get());
    return p ? p->mfn_s_GetValue() : "-";
}

}  // namespace

TEST(SearchTree, MatchRules) {
    CAsciiStrSearchTreeItem root;
    root.mfn_v_AddTree("Linux", "linux", 0, 0);
    root.mfn_v_AddTree("Linux*Ubuntu", "ubuntu", 0, 0);
    root.mfn_v_AddTree("Windows 98", "w98", 0, 0);
    root.mfn_v_AddTree("Windows 98; Win 9x 4.90", "wme", 0, 0);
    root.mfn_v_AddTree("Opera", "opera", 0, 0);
    root.mfn_v_AddTree("Red+Hat", "plus", 0, 0);
    root.mfn_v_AddTree("A*B*C", "abc", 0, 0);

    struct Case {
        const char* text;
        const char* value;
    } cases[] = {
        {"Linux", "linux"},  // end of text after a pattern
        {"Linux i686)", "linux"},  // wildcard tried, nothing follows
        {"Linux i686; Ubuntu)", "ubuntu"},  // '*' spans " i686; "
        {"LinuxUbuntu", "ubuntu"},  // '*' spans nothing
        {"Linux i686; Ubuntux", "linux"},  // "Ubuntu" ends in a letter
        {"Linuxx", "-"},
        {"Windows 98; Win 9x 4.90)", "wme"},  // longest nested pattern
        {"Windows 98; Win 9x 4.9", "w98"},  // the longer one breaks off
        {"Windows+98", "w98"},  // '+' in the text is a blank
        {"Operator", "-"},  // a letter follows
        {"Opera/9.0", "opera"},
        {"Opera", "opera"},
        {"Ope", "-"},  // text ends inside the pattern
        {"Red+Hat", "-"},  // a '+' in a pattern never matches
        {"Red Hat", "-"},
        {"AxxBxxC", "abc"},  // two wildcards
        {"AxxBxx", "-"},
        {"", "-"},
    };
    for (const Case& c : cases) EXPECT_EQ(Match(root, c.text), c.value) << c.text;
}

TEST(SearchTree, DepthIdAndOverwrite) {
    CAsciiStrSearchTreeItem root;
    root.mfn_v_AddTree("Linux*Ubuntu", "ubuntu", 7, 0);
    root.mfn_v_AddTree("Linux", "linux", 1, 0);
    root.mfn_v_AddTree("Linux", "linux2", 2, 0);  // same pattern: last one wins
    const CAsciiStrSearchTreeItem* p = root.mfn_p_Search("Linux i686; Ubuntu)");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->mfn_i_GetDepth(), 11);  // literal characters only
    EXPECT_EQ(p->mfn_dw_GetID(), 7u);
    p = root.mfn_p_Search("Linux;");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->mfn_s_GetValue(), "linux2");
    EXPECT_EQ(p->mfn_dw_GetID(), 2u);
    EXPECT_EQ(p->mfn_i_GetDepth(), 5);
    EXPECT_TRUE(p->mfn_b_IsWildcard());
}

TEST(SearchTree, HighBytesShareTheSlotOfTheirLowSevenBits) {
    CAsciiStrSearchTreeItem root;
    root.mfn_v_AddTree("ab", "ab", 0, 0);
    // 0xE1 reads as 'a' for the child slot, but is no ASCII letter.
    EXPECT_EQ(Match(root, "\xE1\xE2"), "ab");
    EXPECT_EQ(Match(root, "ab\xE1"), "ab");
    EXPECT_EQ(Match(root, "\x80"), "-");
}

TEST(SearchTree, EmptyPatternReleaseAndMemory) {
    CAsciiStrSearchTreeItem root;
    EXPECT_FALSE(root.mfn_b_IsBuildTree());
    EXPECT_EQ(root.mfn_p_Search(nullptr), nullptr);
    root.mfn_v_AddTree("", "root", 9, 0);  // sets the root itself
    root.mfn_v_AddTree("ab", "ab", 1, 0);
    EXPECT_TRUE(root.mfn_b_IsBuildTree());
    EXPECT_EQ(root.mfn_i_GetMemCount(), 3 * static_cast<int>(sizeof(CAsciiStrSearchTreeItem)));
    EXPECT_EQ(Match(root, "x"), "-");  // a letter follows the root's empty pattern
    EXPECT_EQ(Match(root, " x"), "root");
    EXPECT_EQ(Match(root, "ab"), "ab");
    root.mfn_v_Release();
    EXPECT_FALSE(root.mfn_b_IsBuildTree());
    EXPECT_EQ(Match(root, "ab"), "-");
    EXPECT_EQ(Match(root, ""), "root");  // the root's own value stays
    EXPECT_EQ(root.mfn_dw_GetID(), 9u);
}
