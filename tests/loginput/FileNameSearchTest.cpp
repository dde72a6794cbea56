/*
 * Checks how file names are matched against wildcard patterns and how a typed search text is split
 * into one folder and a list of patterns. The first two tests use CFileNameSearchString directly,
 * for matching, its wildcard flag and equality. The last gives CFileNameSearchParser a text, has
 * it parsed, and only then reads the folder and the patterns.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loginput/FileNameSearchParser.h"
#include "loginput/FileNameSearchString.h"

namespace {

struct MatchCase {
    const char* pattern;
    const char* name;
    bool caseSensitive;
    bool contains;
    bool expected;
};

std::vector<std::string> Texts(const std::vector<CFileNameSearchString>& v) {
    std::vector<std::string> out;
    for (const auto& p : v) out.push_back(p.mfn_s_GetSearchString());
    return out;
}

}  // namespace

TEST(FileNamePattern, MatchTable) {
    // In the "x.log.log" case, ".log" is tied to its first occurrence, at index 1. The second
    // ".log" is then left over, so the name does not match. In "ex?2006*" the '?' takes "0" and
    // "2006" meets "12006", which also fails.
    const MatchCase cases[] = {
        // '*' ties each literal run that follows it to its first occurrence.
        {"*.log", "access.log", true, false, true},
        {"*.log", "access.LOG", true, false, false},
        {"*.log", "access.LOG", false, false, true},
        {"*.log", "a.log.1", true, false, false},
        {"*.log", "x.log.log", true, false, false},
        {"*a", "aa", true, false, false},
        {"a*b*c", "aXXbYYc", true, false, true},
        {"*.*", "a.b", true, false, true},
        {"ab*", "ab", true, false, true},
        {"abc", "ab", true, false, false},
        {"ab", "abc", true, false, false},
        // '?' takes exactly one character, never '.'.
        {"ex?2006*", "ex012006.log", true, false, false},
        {"ex??2006*", "ex012006.log", true, false, true},
        {"access?log", "access.log", true, false, false},
        {"access?log", "access_log", true, false, true},
        {"*?", "ab", true, false, true},
        {"*?", ".ab", true, false, false},
        {"*?", "", true, false, false},
        {"a?", "a", true, false, false},
        // '*' alone and the empty pattern.
        {"*", "", true, false, true},
        {"*", "anything.at.all", true, false, true},
        {"", "", true, false, true},
        {"", "a", true, false, false},
        // Contains: the pattern may sit anywhere inside the name.
        {"error", "Fatal ERROR here", false, true, true},
        {"error", "Fatal ERROR here", true, true, false},
        {"err?r", "an error", true, true, true},
        {"", "whatever", true, true, true},
        {"Access", "ACCESS", false, false, true},
        // Bytes above 127 compare as they are.
        {"\xc3\xa9t\xc3\xa9*", "\xc3\xa9t\xc3\xa9.log", false, false, true},
    };
    for (const MatchCase& c : cases) {
        // mfn_v_AnalyseString is not called first, so matching must work without the wildcard flag
        // being set.
        CFileNameSearchString p(c.pattern);
        EXPECT_EQ(p.mfn_b_IsSimilarFileName(c.name, c.caseSensitive, c.contains), c.expected)
            << "pattern '" << c.pattern << "' name '" << c.name << "' cs=" << c.caseSensitive
            << " contains=" << c.contains;
    }
}

TEST(FileNamePattern, WildcardFlagAndEquality) {
    CFileNameSearchString a("*.log"), b("*.log"), c("a.log");
    EXPECT_FALSE(a.mfn_b_HasWildcard());  // set only by the analysis
    a.mfn_v_AnalyseString();
    c.mfn_v_AnalyseString();
    EXPECT_TRUE(a.mfn_b_HasWildcard());
    EXPECT_FALSE(c.mfn_b_HasWildcard());
    EXPECT_TRUE(a == b);  // the flag is not compared
    EXPECT_TRUE(a != c);
    // The explicit length keeps the bytes after the NUL, which shows that the comparison does not
    // stop there.
    EXPECT_TRUE(CFileNameSearchString(std::string("a\0b", 3)) != CFileNameSearchString("a"));
}

TEST(FileNameSearchParser, SplitsDirectoryAndPatterns) {
    struct Case {
        std::string text;
        std::string dir;
        std::vector<std::string> patterns;
    };
    // The folder is everything up to the last slash, spaces included, with slashes turned into
    // backslashes. So "logs/a.log logs/b.log" gives the folder "logs\a.log logs" and the single
    // pattern "b.log".
    const Case cases[] = {
        {"  /var/log/access*.log error*.log  ", "\\var\\log", {"access*.log", "error*.log"}},
        {"a.log, b.log;;c.log", "", {"a.log", "b.log", "c.log"}},
        {"a.log ,; b.log", "", {"a.log", "b.log"}},
        {"\"my log.txt\" other.log", "", {"my log.txt", "other.log"}},
        {"x.log\"", "", {"x.log"}},
        {"\"a b", "", {"a b"}},  // unclosed quote runs to the end
        {"\"\" x", "", {"x"}},
        {"logs/a.log logs/b.log", "logs\\a.log logs", {"b.log"}},
        {"   ", "", {}},
    };
    for (const Case& c : cases) {
        CFileNameSearchParser parser;
        parser.mfn_v_SetSearchString(c.text);
        // The old entry must be gone afterwards: parsing replaces the list, even when the text is
        // blank.
        std::vector<CFileNameSearchString> out{CFileNameSearchString("stale")};
        EXPECT_EQ(parser.mfn_i_ParseSearchString(out), 0);
        EXPECT_EQ(parser.mfn_s_GetDirName(), c.dir) << c.text;
        EXPECT_EQ(Texts(out), c.patterns) << c.text;
        // The flag stays unset even for "access*.log", so a caller that needs it must run
        // mfn_v_AnalyseString on each pattern.
        for (const auto& p : out) EXPECT_FALSE(p.mfn_b_HasWildcard());
    }
}
