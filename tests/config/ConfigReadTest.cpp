// Reading the tagged configuration format: line kinds, errors with their
// texts and line numbers, value forms and the size limit.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/KException.h"
#include "config/ConfigFileManager.h"
#include "tests/testutil/TestUtil.h"

namespace {

using kvsatest::TempDir;
using kvsatest::WriteFile;

// Writes text to a file and reads it with a fresh manager.
struct Parsed {
    TempDir dir;
    std::string path = dir.file("t.ml");
    CConfigFileManager mgr;
    bool ok = false;

    explicit Parsed(const std::string& text, EConfigFileMode mode = emCFMKeyValue) {
        WriteFile(path, text);
        mgr.mfn_v_SetConfigFileMode(mode);
        ok = mgr.mfn_b_Read(path);
    }
    CConfigNode* root() { return mgr.mfn_p_GetRootNode(); }
    CConfigNode* child(const char* name) { return root()->mfn_p_GetChildNode(name); }
};

std::string Orig(CConfigNode* node, const char* key) {
    std::string s = "<missing>";
    if (!node) return "<no section>";
    return node->mfn_b_GetOrigValue(key, s) ? s : "<missing>";
}

TEST(ConfigRead, EmptyFileGivesEmptyRoot) {
    Parsed p("");
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.root()->mfn_i_GetChildNodeCount(), 0);
    EXPECT_EQ(Orig(p.root(), "x"), "<missing>");
}

TEST(ConfigRead, LineKinds) {
    struct Case {
        const char* text;
        const char* section;  // "" for the root
        const char* key;
        const char* want;
    };
    const Case cases[] = {
        // section left open at the end of the file
        {"<a>\n  k = 1\n", "a", "k", "1"},
        // the later of two equal keys wins; keys and names ignore case
        {"<A>\nKey=1\nkey=2\n</a>\n", "a", "KEY", "2"},
        // comments, "#" ends a value unless escaped
        {"# c\n\t# d\nk=ab#c\n", "", "k", "ab"},
        {"k=ab\\#c # rest\n", "", "k", "ab#c"},
        // spaces around a value go, tabs stay
        {"k= \tv\t \n", "", "k", "\tv\t"},
        // anything between the key and "=" is ignored
        {"count junk = 5\n", "", "count", "5"},
        {"=5\n", "", "", "5"},
        // a key right after a start tag belongs to the new section
        {"<a> k=1\n</a>\n", "a", "k", "1"},
        // an end tag behind a value is part of the value
        {"<a>\nk=1</a>\n", "a", "k", "1</a>"},
        // declarations are skipped, the rest of their line is read
        {"<?xml version=\"1.0\"?> k=2\n<!-- note -->\n", "", "k", "2"},
        // CR LF files read as LF files
        {"<a>\r\nk = v\r\n</a>\r\n", "a", "k", "v"},
        // a backslash before the line end stays and is dropped on decoding
        {"k=ab\\\nz=1\n", "", "k", "ab"},
        // an empty end tag at the top level ends the reading
        {"k=1\n</>\n!!! not read\n", "", "k", "1"},
        {"<a>\n</a>\nk=\"q\"x\" \n", "", "k", "\"q\"x\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Parsed p(c.text);
        ASSERT_TRUE(p.ok);
        CConfigNode* node = *c.section ? p.child(c.section) : p.root();
        EXPECT_EQ(Orig(node, c.key), c.want);
    }
}

TEST(ConfigRead, RepeatedSectionsFormAChain) {
    Parsed p("<p>\nn=1\n</p>\n<q>\n</q>\n<P>\nn=2\n<x>\n</x>\n</P>\n");
    ASSERT_TRUE(p.ok);
    CConfigNode* root = p.root();
    EXPECT_EQ(root->mfn_i_GetChildNodeCount(), 2);  // distinct names
    std::vector<std::string> seen;
    for (CConfigNode* n = root->mfn_p_GetChildNode("p"); n; n = root->mfn_p_GetChildNode("p", n))
        seen.push_back(Orig(n, "n"));
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "2"}));

    CConfigNode* first = root->mfn_p_GetChildNode(0);
    EXPECT_EQ(first->mfn_s_GetNodeName(), "p");
    EXPECT_EQ(root->mfn_p_GetChildNode(1)->mfn_s_GetNodeName(), "q");
    EXPECT_EQ(Orig(root->mfn_p_GetChildNode(0, first), "n"), "2");
    EXPECT_TRUE(root->mfn_b_IsNodeExist("P"));
    EXPECT_TRUE(root->mfn_b_IsNodeExist("p", first));
    EXPECT_FALSE(root->mfn_b_IsNodeExist("p", root->mfn_p_GetChildNode("p", first)));
    EXPECT_FALSE(root->mfn_b_IsNodeExist("x"));
    EXPECT_TRUE(root->mfn_p_GetChildNode("p", first)->mfn_b_IsNodeExist("x"));
    EXPECT_THROW(root->mfn_p_GetChildNode(2), CKException);
    EXPECT_THROW(root->mfn_p_GetChildNode(-1), CKException);
}

TEST(ConfigRead, RawTextMode) {
    Parsed p("<?xml?>\n<title>Hello \\<b\\> world</title>\n<body>\n  line one\n# note\n  line two\n</body>\n",
             emCFMRawText);
    ASSERT_TRUE(p.ok);
    std::string s;
    EXPECT_TRUE(p.child("title")->mfn_b_GetValue("", s));
    EXPECT_EQ(s, "Hello <b> world");
    EXPECT_EQ(Orig(p.child("body"), ""), "line two");
}

TEST(ConfigRead, ParseErrorsCarryTextAndLine) {
    struct Case {
        const char* text;
        int line;
        const char* msg;
    };
    const Case cases[] = {
        {"k-1\n", 0, "Invalid char"},
        {"\n\nkey\n", 2, "Invalid char"},
        {"a=1\nkey # =1\n", 1, "miss '='"},
        {"key 1\n", 0, "miss '='"},
        {"key ", 0, "miss '='"},
        {"<a>\n</a\n>", 1, "<> is not match"},
        {"<?xml\n", 0, "<> is not match"},
        {"<a>\nk=1\n</b>\n", 2, "node name b and a are not match"},
        {"k=1\n</x>\n", 1, "node name x and  are not match"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TempDir dir;
        std::string path = dir.file("bad.ml");
        WriteFile(path, c.text);
        CConfigFileManager mgr;
        std::string want =
            "failed in parsing data file " + path + ", line:" + std::to_string(c.line) + ". msg: " + c.msg;
        EXPECT_EQ(kvsatest::ThrownText([&] { mgr.mfn_b_Read(path); }), want);
    }
}

TEST(ConfigRead, UnclosedStartTagFailsWithoutThrowing) {
    kvsatest::CapturedRunLog log;
    TempDir dir;
    std::string path = dir.file("bad.ml");
    WriteFile(path, "k=1\n<a\nj=2\n");
    CConfigFileManager mgr;
    EXPECT_FALSE(mgr.mfn_b_Read(path));
    EXPECT_NE(log.Text().find("ERROR! message: failed in parsing data file " + path + ", line:1. msg: <> is not match"),
              std::string::npos)
        << log.Text();
    EXPECT_EQ(Orig(mgr.mfn_p_GetRootNode(), "k"), "1");  // what was read before stays
}

TEST(ConfigRead, ScalarForms) {
    Parsed p(
        "b1=1\nb2=01\nb3=true\nb4=\nb5=0\n"
        "i1=  12abc\ni2=x\ni3=-5\n"
        "u1=-1\nu2=4294967295\n"
        "l1=-9223372036854775808\nl2= 42 \nt=1700000000\nbad=abc\nempty=\n"
        "d=2.500000\n"
        "s1=\"English\" \ns2=plain\ns3=\"\ns4=\"\"\n");
    ASSERT_TRUE(p.ok);
    CConfigNode* r = p.root();
    bool b = true;
    const char* falseKeys[] = {"b2", "b3", "b4", "b5"};
    EXPECT_TRUE(r->mfn_b_GetValue("b1", b) && b);
    for (const char* k : falseKeys) {
        b = true;
        EXPECT_TRUE(r->mfn_b_GetValue(k, b));
        EXPECT_FALSE(b) << k;
    }
    int i = 0;
    EXPECT_TRUE(r->mfn_b_GetValue("i1", i));
    EXPECT_EQ(i, 12);
    EXPECT_TRUE(r->mfn_b_GetValue("i2", i));
    EXPECT_EQ(i, 0);
    EXPECT_TRUE(r->mfn_b_GetValue("i3", i));
    EXPECT_EQ(i, -5);
    unsigned int u = 0;
    EXPECT_TRUE(r->mfn_b_GetValue("u1", u));
    EXPECT_EQ(u, 0xFFFFFFFFu);
    u = 0;
    EXPECT_TRUE(r->mfn_b_GetValue("u2", u));
    EXPECT_EQ(u, 0xFFFFFFFFu);
    long long ll = 0;
    EXPECT_TRUE(r->mfn_b_GetValue("l1", ll));
    EXPECT_EQ(ll, INT64_MIN);
    long l = 0;
    EXPECT_TRUE(r->mfn_b_GetValue("l2", l));
    EXPECT_EQ(l, 42);
    CKTime t;
    EXPECT_TRUE(r->mfn_b_GetValue("t", t));
    EXPECT_EQ(t.GetTime(), 1700000000);
    CKTimeSpan ts;
    EXPECT_THROW(r->mfn_b_GetValue("bad", ts), CKException);
    EXPECT_EQ(kvsatest::ThrownText([&] { r->mfn_b_GetValue("empty", ll); }), "failed in reading ->empty");
    double d = 0;
    EXPECT_TRUE(r->mfn_b_GetValue("d", d));
    EXPECT_EQ(d, 2.5);
    std::string s;
    const std::pair<const char*, const char*> strings[] = {
        {"s1", "English"}, {"s2", "plain"}, {"s3", "\""}, {"s4", ""}};
    for (const auto& [k, want] : strings) {
        EXPECT_TRUE(r->mfn_b_GetValue(k, s));
        EXPECT_EQ(s, want) << k;
    }

    // A missing key: false, out unchanged (the string getter empties it).
    i = 7;
    EXPECT_FALSE(r->mfn_b_GetValue("none", i));
    EXPECT_EQ(i, 7);
    ll = 7;
    EXPECT_FALSE(r->mfn_b_GetValue("none", ll));
    EXPECT_EQ(ll, 7);
    s = "x";
    EXPECT_FALSE(r->mfn_b_GetValue("none", s));
    EXPECT_EQ(s, "");
}

TEST(ConfigRead, MissingKeyNotice) {
    kvsatest::CapturedRunLog log;
    Parsed p("a=1\n");
    int i = 0;
    EXPECT_FALSE(p.root()->mfn_b_GetValue("nokey", i));
    EXPECT_NE(log.Text().find("ConfigFileManager("), std::string::npos);
    EXPECT_NE(log.Text().find(") : message: value nokey is not exist"), std::string::npos) << log.Text();
}

TEST(ConfigRead, NumberLists) {
    struct Case {
        const char* value;
        std::vector<int> want;
    };
    const Case cases[] = {
        {"1 2 3 ", {1, 2, 3}}, {"1  2", {1, 2}}, {"\t1", {0, 1}}, {"1\t 2", {1, 0, 2}}, {"-1 7x", {-1, 7}}, {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Parsed p(std::string("k=") + c.value + "\n");
        ASSERT_TRUE(p.ok);
        kvector<int> got{99};
        EXPECT_TRUE(p.root()->mfn_b_GetArray("k", got));
        EXPECT_EQ(std::vector<int>(got.begin(), got.end()), c.want);
        kvector<unsigned int> ugot;
        EXPECT_TRUE(p.root()->mfn_b_GetArray("k", ugot));
        EXPECT_EQ(ugot.size(), c.want.size());
    }
    Parsed p("k=1\n");
    kvector<int> got{1};
    EXPECT_FALSE(p.root()->mfn_b_GetArray("none", got));
    EXPECT_TRUE(got.empty());
}

TEST(ConfigRead, StringLists) {
    struct Case {
        const char* value;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"\"a\" \"b c\" ", {"a", "b c"}},
        {"junk \"a\" more \"\" \"d\"", {"a", "", "d"}},  // text outside pairs is ignored
        {"\"say \\\"hi\\\"\" \"x\" ", {"say \"hi\"", "x"}},  // an escaped quote stays in its item
        {"\"c:\\\\\" \"\\#1\\n\" ", {"c:\\", "#1\n"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Parsed p(std::string("k=") + c.value + "\n");
        ASSERT_TRUE(p.ok);
        kvector<std::string> got;
        EXPECT_TRUE(p.root()->mfn_b_GetArray("k", got));
        EXPECT_EQ(std::vector<std::string>(got.begin(), got.end()), c.want);
    }
}

TEST(ConfigRead, StringListWithoutClosingQuote) {
    kvsatest::CapturedRunLog log;
    Parsed p("k=\"a\" \"b \n");
    kvector<std::string> got;
    EXPECT_FALSE(p.root()->mfn_b_GetArray("k", got));
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.end()), std::vector<std::string>{"a"});
    EXPECT_NE(
        log.Text().find("ERROR! message: failed in parsing data file " + p.path + ", line:1. msg: miss right \"  "),
        std::string::npos)
        << log.Text();
}

TEST(ConfigRead, Escapes) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},   {"a\"b", "a\\\"b"},       {"l1\nl2\r", "l1\\nl2\\r"},
        {"c:\\x", "c:\\\\x"}, {"<b>#1", "\\<b\\>\\#1"}, {"\t ", "\t "},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(fn_s_EncodeStr(plain), encoded);
        EXPECT_EQ(fn_s_DecodeStr(encoded), plain);
    }
    EXPECT_EQ(fn_s_DecodeStr("a\\qb"), "aqb");
    EXPECT_EQ(fn_s_DecodeStr("ab\\"), "ab");
    EXPECT_STREQ(fn_pch_SkipBlank(" \t x "), "x ");
}

TEST(ConfigRead, DeepNestingAndLongChains) {
    // Neither parsing nor freeing may recurse once per section.
    std::string text;
    for (int i = 0; i < 100000; ++i) text += "<a>";
    for (int i = 0; i < 100000; ++i) text += "<b>\n</b>\n";
    Parsed p(text);
    ASSERT_TRUE(p.ok);
    CConfigNode* n = p.root();
    int depth = 0;
    while ((n = n->mfn_p_GetChildNode("a"))) ++depth;
    EXPECT_EQ(depth, 100000);
}

// A sparse file of the given size starting with text.
void MakeSparse(const std::string& path, const std::string& text, off_t size) {
    WriteFile(path, text);
    ASSERT_EQ(truncate(path.c_str(), size), 0);
}

TEST(ConfigRead, LargeFilesAreReadWholeOrRefused) {
    TempDir dir;
    // A key beyond the first 32 MiB is read: the file is parsed whole.
    std::string text = "a=1\n#" + std::string(33 * 1024 * 1024, 'x') + "\n<s>\nb=2\n";
    WriteFile(dir.file("big.ml"), text);
    CConfigFileManager mgr;
    ASSERT_TRUE(mgr.mfn_b_Read(dir.file("big.ml")));
    EXPECT_EQ(Orig(mgr.mfn_p_GetRootNode()->mfn_p_GetChildNode("s"), "b"), "2");

    MakeSparse(dir.file("max.ml"), "a=1\n", CConfigFileManager::kMaxFileSize);
    ASSERT_TRUE(mgr.mfn_b_Read(dir.file("max.ml")));
    EXPECT_EQ(Orig(mgr.mfn_p_GetRootNode(), "a"), "1");

    MakeSparse(dir.file("over.ml"), "a=1\n", CConfigFileManager::kMaxFileSize + 1);
    kvsatest::CapturedRunLog log;
    EXPECT_FALSE(mgr.mfn_b_Read(dir.file("over.ml")));
    EXPECT_EQ(mgr.mfn_p_GetRootNode()->mfn_i_GetChildNodeCount(), 0);
    EXPECT_NE(log.Text().find("message: failed in opening " + dir.file("over.ml")), std::string::npos) << log.Text();
}

TEST(ConfigRead, UnreadablePathsFail) {
    TempDir dir;
    CConfigFileManager mgr;
    EXPECT_FALSE(mgr.mfn_b_Read(dir.file("missing.ml")));
    EXPECT_FALSE(mgr.mfn_b_Read(dir.path()));  // a folder opens but cannot be read
}

}  // namespace

namespace {
// n sections, each inside the one before, four bytes a line ("<a>\n").
std::string Nested(size_t n) {
    std::string s;
    s.reserve(n * 4);
    for (size_t i = 0; i < n; ++i) s += "<a>\n";
    return s;
}

long MaxRssKiB() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}
}  // namespace

// Nesting is bounded well above any real file (DeepNestingAndLongChains
// reads the deepest), so a file inside the size limit cannot take gigabytes
// as nested nodes.
TEST(ConfigRead, NestingDepthIsBounded) {
    EXPECT_FALSE(Parsed(Nested(CConfigNode::kMaxNestingDepth + 1)).ok);
    TempDir dir;
    const std::string path = dir.file("deep.ml");
    WriteFile(path, Nested(18 * 1024 * 1024 / 4));  // 18 MB took 1 GB without the bound
    kvsatest::CapturedRunLog log;
    const long before = MaxRssKiB();
    CConfigFileManager mgr;
    EXPECT_FALSE(mgr.mfn_b_Read(path));
    EXPECT_LT(MaxRssKiB() - before, 512L * 1024) << "KiB";
    EXPECT_NE(log.Text().find(". msg: sections are nested too deep"), std::string::npos) << log.Text();
}
