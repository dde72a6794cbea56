// Writing the tagged configuration format: exact bytes of the streaming
// writer, a save -> load -> save round trip over every value kind, the safe
// replacement of the target and the whole-tree writer.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

#include "base/KException.h"
#include "config/ConfigFileManager.h"
#include "tests/testutil/TestUtil.h"

namespace {

using kvsatest::ReadFile;
using kvsatest::TempDir;
using kvsatest::WriteFile;

TEST(ConfigWrite, StreamingWriterBytes) {
    TempDir dir;
    std::string path = dir.file("kvsa.ml");
    CConfigFileManager mgr;
    ASSERT_TRUE(mgr.mfn_b_BeginSave(path));
    CConfigNode* root = mgr.mfn_p_GetRootNode();
    // The root has no tag of its own. Its keys and its sections both start at one tab, and each
    // nested section adds one more.
    root->mfn_b_AddValue("debugmode", false);
    CConfigNode* option = root->mfn_p_AddChildNode("option");
    option->mfn_b_AddValue("sessionlength", 30u);
    // A bare literal must come out as a quoted string. With only bool and std::string to choose
    // from, C++ would convert the pointer to bool, so this line also guards the choice of
    // overload.
    option->mfn_b_AddValue("defaultcharset", "English");
    // The text ends with a line feed, so a last empty comment line "\t# " follows. Comments stand
    // one tab left of the section's keys.
    option->mfn_b_AddComment("Date Format :\n0 : Auto detect\n1 : YMD\n");
    CConfigNode* inner = option->mfn_p_AddChildNode("Inner");
    inner->mfn_b_AddArray("ids", kvector<int>{1, -2, 3});
    // Sections are closed from the inside out, each before anything more is added to its parent,
    // because the order of the calls is the order of the lines in the file.
    inner->mfn_b_EndSaveChildNode();
    option->mfn_b_EndSaveChildNode();
    ASSERT_TRUE(mgr.mfn_b_EndSave());
    EXPECT_EQ(ReadFile(path),
              "\tdebugmode=0\n"
              "\t<option>\n"
              "\t\tsessionlength=30\n"
              "\t\tdefaultcharset=\"English\" \n"
              "\t# Date Format :\n\t# 0 : Auto detect\n\t# 1 : YMD\n\t# \n"
              "\t\t<Inner>\n"
              "\t\t\tids=1 -2 3 \n"
              "\t\t</Inner>\n"
              "\t</option>\n");
}

// One object holding a value of every kind the format stores.
struct AllKinds {
    bool b = false;
    int i = 0;
    unsigned int u = 0;
    long l = 0;
    long long ll = 0;
    double d = 0;
    CKTime t;
    CKTimeSpan ts;
    std::string s, empty, cstr;
    kvector<int> ints;
    kvector<unsigned int> uints;
    kvector<std::string> strs, none;
    std::string first, second;  // one key in each of two same-name sections

    // Picks values at the edges of each type and strings with the characters the format itself
    // uses, so that a lost sign, a narrowed number or a missing escape changes the result.
    void Fill() {
        b = true;
        i = INT_MIN;
        u = 0xFFFFFFFFu;
        l = -1234567890123L;
        ll = LLONG_MAX;
        // Six decimals, the same as in the line the test looks for in the file, so the value reads
        // back as the same double.
        d = -3.141593;
        t = CKTime(1700000000);
        ts = CKTimeSpan(-1800);
        // The quotes around the stored value protect the blanks at both ends, while the quote,
        // backslash, tag, hash and line end characters inside it depend on escaping.
        s = " lead \"q\" \\ <tag> #hash\ttab\r\nnext ";
        cstr = "plain";
        ints = {0, -1, INT_MAX};
        uints = {0, 0xFFFFFFFFu, 7};
        // The item "tail\\" ends in a backslash. Stored unescaped, it would turn its own closing
        // quote into an escaped one and the list would lack a right quote.
        strs = {"a\"b", "", "c:\\", "x # y", "<z>", "tail\\"};
        first = "one";
        second = "two";
    }

    void Save(CConfigNode* root) const {
        root->mfn_b_AddValue("b", b);
        root->mfn_b_AddValue("i", i);
        CConfigNode* n = root->mfn_p_AddChildNode("kinds");
        n->mfn_b_AddComment("every value kind");
        n->mfn_b_AddValue("u", u);
        n->mfn_b_AddValue("l", l);
        n->mfn_b_AddValue("ll", ll);
        n->mfn_b_AddValue("d", d);
        n->mfn_b_AddValue("t", t);
        n->mfn_b_AddValue("ts", ts);
        n->mfn_b_AddValue("s", s);
        n->mfn_b_AddValue("empty", empty);
        n->mfn_b_AddValue("cstr", cstr.c_str());
        n->mfn_b_AddArray("ints", ints);
        n->mfn_b_AddArray("uints", uints);
        n->mfn_b_AddArray("strs", strs);
        n->mfn_b_AddArray("none", none);
        n->mfn_b_EndSaveChildNode();
        // Both sections have the same name, so only their order tells the two values apart; Load
        // assigns them by that order.
        for (const std::string* v : {&first, &second}) {
            CConfigNode* rep = root->mfn_p_AddChildNode("rep");
            rep->mfn_b_AddValue("v", *v);
            rep->mfn_b_EndSaveChildNode();
        }
    }

    // The second "rep" is looked up by passing the first, so r2 is set only if r1 was found, and
    // testing r2 covers both. A missing key ends the chain with false, and the fields after it
    // keep their old values.
    bool Load(CConfigNode* root) {
        CConfigNode* n = root->mfn_p_GetChildNode("kinds");
        CConfigNode* r1 = root->mfn_p_GetChildNode("rep");
        CConfigNode* r2 = r1 ? root->mfn_p_GetChildNode("rep", r1) : nullptr;
        return n && r2 && root->mfn_b_GetValue("b", b) && root->mfn_b_GetValue("i", i) && n->mfn_b_GetValue("u", u) &&
               n->mfn_b_GetValue("l", l) && n->mfn_b_GetValue("ll", ll) && n->mfn_b_GetValue("d", d) &&
               n->mfn_b_GetValue("t", t) && n->mfn_b_GetValue("ts", ts) && n->mfn_b_GetValue("s", s) &&
               n->mfn_b_GetValue("empty", empty) && n->mfn_b_GetValue("cstr", cstr) &&
               n->mfn_b_GetArray("ints", ints) && n->mfn_b_GetArray("uints", uints) &&
               n->mfn_b_GetArray("strs", strs) && n->mfn_b_GetArray("none", none) && r1->mfn_b_GetValue("v", first) &&
               r2->mfn_b_GetValue("v", second);
    }
};

// The member Save returns nothing, so the result depends on opening the file and on the final
// replacement of the target.
bool SaveTo(const std::string& path, const AllKinds& obj) {
    CConfigFileManager mgr;
    if (!mgr.mfn_b_BeginSave(path)) return false;
    obj.Save(mgr.mfn_p_GetRootNode());
    return mgr.mfn_b_EndSave();
}

TEST(ConfigWrite, SaveLoadSaveIsByteIdentical) {
    TempDir dir;
    AllKinds a;
    a.Fill();
    ASSERT_TRUE(SaveTo(dir.file("1.ml"), a));

    // Starts from the defaults, which differ from the filled values except for the two members
    // that stay empty, so a value that is not loaded shows up in the comparisons.
    AllKinds b;
    CConfigFileManager mgr;
    ASSERT_TRUE(mgr.mfn_b_Read(dir.file("1.ml")));
    ASSERT_TRUE(b.Load(mgr.mfn_p_GetRootNode()));
    EXPECT_EQ(b.b, a.b);
    EXPECT_EQ(b.i, a.i);
    EXPECT_EQ(b.u, a.u);
    EXPECT_EQ(b.l, a.l);
    EXPECT_EQ(b.ll, a.ll);
    EXPECT_EQ(b.d, a.d);
    EXPECT_EQ(b.t.GetTime(), a.t.GetTime());
    EXPECT_EQ(b.ts.GetTimeSpan(), a.ts.GetTimeSpan());
    EXPECT_EQ(b.s, a.s);
    EXPECT_EQ(b.empty, "");
    EXPECT_EQ(b.cstr, a.cstr);
    EXPECT_EQ(b.ints, a.ints);
    EXPECT_EQ(b.uints, a.uints);
    EXPECT_EQ(b.strs, a.strs);
    EXPECT_TRUE(b.none.empty());
    EXPECT_EQ(b.first, "one");
    EXPECT_EQ(b.second, "two");

    ASSERT_TRUE(SaveTo(dir.file("2.ml"), b));
    EXPECT_EQ(ReadFile(dir.file("2.ml")), ReadFile(dir.file("1.ml")));
    // The forms the loaders of older files rely on.
    std::string text = ReadFile(dir.file("1.ml"));
    // Unsigned numbers are written as signed ones: 0xFFFFFFFF becomes -1 and reads back as
    // 0xFFFFFFFF.
    EXPECT_NE(text.find("\t\tu=-1\n"), std::string::npos);
    EXPECT_NE(text.find("\t\td=-3.141593\n"), std::string::npos);
    // Each item is escaped first and then quoted, and a blank follows each one, the last included.
    // The empty item stays visible as "".
    EXPECT_NE(text.find("\t\tstrs=\"a\\\"b\" \"\" \"c:\\\\\" \"x \\# y\" \"\\<z\\>\" \"tail\\\\\" \n"),
              std::string::npos)
        << text;
    // An empty list still writes its key. Without the line the getter would report a missing key
    // and Load would return false.
    EXPECT_NE(text.find("\t\tnone=\n"), std::string::npos);
}

TEST(ConfigWrite, FailedSaveKeepsTheOldFile) {
    TempDir dir;
    std::string path = dir.file("kvsa.ml");
    WriteFile(path, "old\n");
    {
        // A save that never ends (an exception in a saver, say) is abandoned.
        CConfigFileManager mgr;
        // The manager goes out of scope without mfn_b_EndSave. The target must still hold its old
        // text, so new lines may not reach it before the save is ended.
        ASSERT_TRUE(mgr.mfn_b_BeginSave(path));
        mgr.mfn_p_GetRootNode()->mfn_b_AddValue("k", 1);
    }
    EXPECT_EQ(ReadFile(path), "old\n");

    // The replacement cannot land (the target is a folder): false, and no
    // temporary file is left behind.
    std::filesystem::create_directory(dir.file("sub"));
    CConfigFileManager mgr;
    // Opening succeeds although the target is a folder, so the failure shows up only when
    // mfn_b_EndSave tries to replace it.
    ASSERT_TRUE(mgr.mfn_b_BeginSave(dir.file("sub")));
    mgr.mfn_p_GetRootNode()->mfn_b_AddValue("k", 1);
    EXPECT_FALSE(mgr.mfn_b_EndSave());
    // Counts regular files only, so the folder "sub" is left out and kvsa.ml is the one expected.
    // A count of 2 would mean that this save or the abandoned one above left its temporary file.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
    EXPECT_EQ(files, 1);

    // With the parent folder missing, the failure comes at the start already, and the manager is
    // left without an open file for the next check.
    EXPECT_FALSE(mgr.mfn_b_BeginSave(dir.file("missing/kvsa.ml")));
    // Without an open file a key line cannot be written.
    EXPECT_THROW(mgr.mfn_p_GetRootNode()->mfn_b_AddValue("k", 1), CKException);
}

TEST(ConfigWrite, WholeTreeWriterKeepsEncodedValues) {
    TempDir dir;
    WriteFile(dir.file("in.ml"), "k = a\\#b \\\"q\\\"\n<s>\nx=1\n<t>\n</t>\n</s>\n<s>\nx=2\n</s>\n");
    CConfigFileManager mgr;
    ASSERT_TRUE(mgr.mfn_b_Read(dir.file("in.ml")));
    ASSERT_TRUE(mgr.mfn_b_Save(dir.file("out.ml")));
    // The root is written as a section with an empty name, hence "<>" and "</>". Unlike in the
    // streaming writer, keys stand at the same depth as the tag of their section, and values go
    // out in their encoded form without added quotes.
    EXPECT_EQ(ReadFile(dir.file("out.ml")),
              "<>\n"
              "k=a\\#b \\\"q\\\"\n"
              "\t<s>\n\tx=1\n\t\t<t>\n\t\t</t>\n\t</s>\n"
              "\t<s>\n\tx=2\n\t</s>\n"
              "</>\n");
    // The tree is kept, and the written file reads back to the same values
    // (one level down, under the empty-named section).
    std::string v;
    // Still finding the key after the save shows that writing the tree did not consume it.
    EXPECT_TRUE(mgr.mfn_p_GetRootNode()->mfn_b_GetOrigValue("k", v));
    CConfigFileManager again;
    ASSERT_TRUE(again.mfn_b_Read(dir.file("out.ml")));
    CConfigNode* top = again.mfn_p_GetRootNode()->mfn_p_GetChildNode("");
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top->mfn_b_GetOrigValue("k", v));
    EXPECT_EQ(v, "a#b \"q\"");
    // The inner call finds the first "s"; passing it to the outer call gives the next section of
    // that name, the one with x=2.
    CConfigNode* s2 = top->mfn_p_GetChildNode("s", top->mfn_p_GetChildNode("s"));
    ASSERT_NE(s2, nullptr);
    EXPECT_TRUE(s2->mfn_b_GetOrigValue("x", v));
    EXPECT_EQ(v, "2");
}

}  // namespace
