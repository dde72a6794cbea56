/*
 * Checks how a tree of CReportOption nodes is written to the "profile" section of a configuration
 * file and read back. Most tests save a tree to text, edit that text to imitate an older,
 * out-of-range or damaged file, and compare what loads from it with an expected tree. Loading also
 * depends on two pieces of global state, the file version in g_dwReadDatFileVer and the source of
 * the item count settings. The version has to be set before a load, and the fixture resets both
 * after each test.
 */
#include <gtest/gtest.h>

#include "base/Globals.h"
#include "config/ConfigFileManager.h"
#include "report/DefaultReportTree.h"
#include "report/ReportOption.h"
#include "report/ReportTreeStore.h"
#include "tests/testutil/TestUtil.h"

#include <functional>

namespace {

// Writes one "profile" section through the streaming writer and returns the
// file's text.
std::string fn_s_SaveProfile(const std::function<bool(CConfigNode*)>& fill) {
    // The writer streams, so the order is fixed: begin the save, fill the section, close it, end
    // the save, and only then read the file. Failures are recorded with EXPECT and do not stop the
    // helper, so the returned text may be incomplete after one.
    kvsatest::TempDir dir;
    CConfigFileManager mgr;
    EXPECT_TRUE(mgr.mfn_b_BeginSave(dir.file("p.ml")));
    CConfigNode* p = mgr.mfn_p_GetRootNode()->mfn_p_AddChildNode("profile");
    EXPECT_TRUE(fill(p));
    p->mfn_b_EndSaveChildNode();
    EXPECT_TRUE(mgr.mfn_b_EndSave());
    return kvsatest::ReadFile(dir.file("p.ml"));
}

// Parses the text and hands its "profile" section to load.
bool fn_b_LoadProfile(const std::string& text, const std::function<bool(CConfigNode*)>& load) {
    kvsatest::TempDir dir;
    kvsatest::WriteFile(dir.file("p.ml"), text);
    CConfigFileManager mgr;
    // Unreadable text, a missing "profile" section and a refusal by load all give false, so a test
    // that expects false cannot tell these steps apart.
    if (!mgr.mfn_b_Read(dir.file("p.ml"))) return false;
    CConfigNode* p = mgr.mfn_p_GetRootNode()->mfn_p_GetChildNode("profile");
    // The node comes from the local mgr, so load must not keep the pointer after it returns.
    return p && load(p);
}

CReportOption fn_x_DefaultTree() {
    CReportOption root;
    fn_v_BuildDefaultReportTree(root);
    return root;
}

// Saves a tree as a custom tree (section "report" only).
std::string fn_s_SaveCustom(const CReportOption& root) {
    // Saves the root node directly instead of through fn_b_SaveReportTree, so the text has no
    // "savetype" line. Tests rely on this when they insert a line of their own.
    return fn_s_SaveProfile([&](CConfigNode* p) {
        CConfigNode* r = p->mfn_p_AddChildNode("report");
        // The result is held back so that the "report" section is closed even when saving fails.
        const bool b = root.mfn_b_Save(r);
        r->mfn_b_EndSaveChildNode();
        return b;
    });
}

bool fn_b_LoadTree(const std::string& text, CReportOption& root) {
    // Goes through fn_b_LoadReportTree, which takes the save type into account; the upgrade test
    // calls mfn_b_Load on the "report" node instead.
    return fn_b_LoadProfile(text, [&](CConfigNode* p) { return fn_b_LoadReportTree(p, root); });
}

void fn_v_RemoveChild(CReportOption& parent, int iID) {
    // Works on a copy of the parent, emptied and refilled with the direct children whose
    // identifier differs, in their old order. The parent object stays in place, so a pointer to it
    // can be used for another removal, but pointers to its children should be fetched again.
    CReportOption copy(parent);
    copy.mfn_v_RemoveAllChildReport();
    for (int i = 0; i < parent.mfn_i_GetChildReportsCount(); ++i)
        if (parent.mfn_p_GetChildReportOption(i)->mfn_e_GetReportID() != iID)
            copy.mfn_p_AddChildReport(*parent.mfn_p_GetChildReportOption(i));
    parent = copy;
}

CReportOption* fn_p_Find(CReportOption& node, int iID) {
    // Depth first, a node before its children. The first match wins, so a duplicate goes unnoticed
    // here. The result points into the given tree, which lets tests change the node in place.
    if (node.mfn_e_GetReportID() == iID) return &node;
    for (int i = 0; i < node.mfn_i_GetChildReportsCount(); ++i)
        if (CReportOption* p = fn_p_Find(*node.mfn_p_GetChildReportOption(i), iID)) return p;
    return nullptr;
}

size_t fn_n_Count(const std::string& s, const std::string& what) {
    size_t n = 0;
    // The search resumes one character after each hit, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (size_t pos = s.find(what); pos != std::string::npos; pos = s.find(what, pos + 1)) ++n;
    return n;
}

// The settings source takes no arguments, so a test passes its values through this variable and
// must fill it before loading.
sReportItemCountSettings gs_settings;
sReportItemCountSettings fn_x_TestSettings() { return gs_settings; }

class ReportTreeStore : public ::testing::Test {
protected:
    // High enough that no upgrade step adds nodes: the upgrade test shows an old tree loading
    // unchanged at this version.
    void SetUp() override { g_dwReadDatFileVer = 0x40600; }
    void TearDown() override {
        g_dwReadDatFileVer = 0;
        fn_v_SetReportItemCountSettingsSource(nullptr);
    }
};

}  // namespace

TEST_F(ReportTreeStore, EachSaveTypeRoundTrips) {
    const CReportOption def = fn_x_DefaultTree();
    CReportOption all = def;
    all.mfn_v_ExportAll();
    CReportOption custom = def;
    // A changed value in a single node is enough to make the tree custom.
    fn_p_Find(custom, 64)->mfn_v_SetItemCount(75);
    fn_p_Find(custom, 63)->mfn_v_SetSortFieldType(emRSFTVisits);

    struct Case {
        const CReportOption* tree;
        EReportTreeSaveType type;
        // The default and fully exported trees can be rebuilt from the save type alone, so no
        // "report" section is written for them.
        bool hasReport;
    } cases[] = {{&def, emRTSTDefault, false}, {&all, emRTSTAll, false}, {&custom, emRTSTCustom, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(fn_e_GetReportTreeSaveType(*c.tree), c.type);
        const std::string text = fn_s_SaveProfile([&](CConfigNode* p) { return fn_b_SaveReportTree(p, *c.tree); });
        // The message is cut to 200 characters because a custom tree makes a very long text.
        EXPECT_NE(text.find("savetype=" + std::to_string(c.type)), std::string::npos) << text.substr(0, 200);
        EXPECT_EQ(text.find("<report>") != std::string::npos, c.hasReport) << c.type;
        CReportOption loaded;
        ASSERT_TRUE(fn_b_LoadTree(text, loaded)) << c.type;
        EXPECT_EQ(loaded, *c.tree) << c.type;
    }
    // A custom tree stores every node: 269 and the root.
    const std::string text = fn_s_SaveCustom(custom);
    // The closing tag has a slash after the bracket and does not match, so each node is counted
    // once.
    EXPECT_EQ(fn_n_Count(text, "<childreport>"), 269u);
}

TEST_F(ReportTreeStore, SummaryTypesIgnoreTheStoredShape) {
    CReportOption small;
    // One node only, so a tree loaded from this section cannot be mistaken for the default one.
    small.mfn_p_AddChildReport(CReportOption("x", "x", emRIDTopURLAccessGrid, true));
    const std::string report = fn_s_SaveCustom(small);  // a "report" section with one node
    CReportOption all = fn_x_DefaultTree();
    all.mfn_v_ExportAll();
    struct Case {
        const char* savetype;
        bool ok;
        // Types 0 and 1 rebuild their trees and ignore the one-node section, and the unknown type
        // 7 is treated like 0. Only type 2 reads the section, so its expected tree is loaded from
        // the same text without a save type.
        const CReportOption expect;
    } cases[] = {
        {"savetype=0", true, fn_x_DefaultTree()},
        {"savetype=1", true, all},
        {"savetype=7", true, fn_x_DefaultTree()},
        {"savetype=2", true,
         [&] {
             CReportOption r;
             fn_b_LoadTree(report, r);
             return r;
         }()},
    };
    // The lambda above ignores the result of its load, so this makes sure the expected tree really
    // is the one-node tree.
    EXPECT_EQ(cases[3].expect.mfn_i_GetChildReportsCount(), 1);
    for (const Case& c : cases) {
        std::string text = report;
        // Placed just before the "report" section, the line becomes a value of "profile" itself.
        text.insert(text.find("<report>"), std::string(c.savetype) + "\n");
        CReportOption loaded;
        EXPECT_EQ(fn_b_LoadTree(text, loaded), c.ok) << c.savetype;
        EXPECT_EQ(loaded, c.expect) << c.savetype;
    }
    // No save type: the section is required.
    CReportOption loaded;
    EXPECT_TRUE(fn_b_LoadTree(report, loaded));
    EXPECT_FALSE(fn_b_LoadTree("<profile>\n\tname=\"p\"\n</profile>\n", loaded));
}

TEST_F(ReportTreeStore, UpgradesAddTheirNodesOnce) {
    // A tree as an old release stored it: no 212/213 under 10029, no 10076.
    CReportOption old = fn_x_DefaultTree();
    {
        CReportOption* byVisits = fn_p_Find(old, 10029);
        fn_v_RemoveChild(*byVisits, 212);
        fn_v_RemoveChild(*byVisits, 213);
        // Three children remain of five, which proves that both removals found their node.
        ASSERT_EQ(byVisits->mfn_i_GetChildReportsCount(), 3);
        // Node 214 goes away together with 10076, which is why this upgrade counts as two nodes
        // below.
        fn_v_RemoveChild(*fn_p_Find(old, 10008), 10076);
    }
    const std::string oldText = fn_s_SaveCustom(old);
    const std::string fullText = fn_s_SaveCustom(fn_x_DefaultTree());
    // The rows sit on both sides of each limit: 212 and 213 are added up to 0x30FFF but not from
    // 0x31000, and 10076 up to 0x31201 but not from 0x31202.
    struct Case {
        unsigned int ver;
        const std::string* text;
        bool visitCounts, flash;
    } cases[] = {
        {0x10000, &oldText, true, true},  {0x30FFF, &oldText, true, true},   {0x31000, &oldText, false, true},
        {0x31201, &oldText, false, true}, {0x31202, &oldText, false, false}, {0x40600, &oldText, false, false},
        {0x10000, &fullText, true, true},  // already there: nothing is added twice
    };
    for (const Case& c : cases) {
        g_dwReadDatFileVer = c.ver;
        CReportOption loaded;
        ASSERT_TRUE(fn_b_LoadProfile(
            *c.text, [&](CConfigNode* p) { return loaded.mfn_b_Load(p->mfn_p_GetChildNode("report")); }))
            << std::hex << c.ver;
        const bool bFull = c.text == &fullText;
        EXPECT_EQ(fn_p_Find(loaded, 212) != nullptr, bFull || c.visitCounts) << std::hex << c.ver;
        EXPECT_EQ(fn_p_Find(loaded, 10076) != nullptr, bFull || c.flash) << std::hex << c.ver;
        int nAdded = 0;
        // A std::function, because the lambda has to call itself by name.
        std::function<void(CReportOption&)> count = [&](CReportOption& n) {
            for (int i = 0; i < n.mfn_i_GetChildReportsCount(); ++i) {
                const int id = n.mfn_p_GetChildReportOption(i)->mfn_e_GetReportID();
                nAdded += (id == 212 || id == 213 || id == 10076 || id == 214) ? 1 : 0;
                count(*n.mfn_p_GetChildReportOption(i));
            }
        };
        count(loaded);
        // Finding a node does not reveal a second copy, but the count does. The old text at
        // 0x31000 gives 0 + 2 = 2, and the full text gives 2 + 2 = 4 even at 0x10000, where both
        // upgrades run.
        EXPECT_EQ(nAdded, (bFull || c.visitCounts ? 2 : 0) + (bFull || c.flash ? 2 : 0)) << std::hex << c.ver;
        if (bFull || (c.visitCounts && c.flash)) {
            // With both upgrades applied, the old tree must equal the current default, not merely
            // contain the added identifiers.
            EXPECT_EQ(loaded, fn_x_DefaultTree()) << std::hex << c.ver;
        }
    }
}

TEST_F(ReportTreeStore, ItemCountsAreHeldInRange) {
    gs_settings = sReportItemCountSettings();
    gs_settings.nTable = 0;  // "itemcountintable" 0: the built-in 50 stands
    fn_v_SetReportItemCountSettingsSource(&fn_x_TestSettings);
    CReportOption root;
    CReportOption r("r", "Top URL Access", emRIDTopURLAccessGrid, true);
    // Type, sort field and the empty sort list all differ from the defaults of this identifier, so
    // a reset shows in each of them.
    r.mfn_v_SetReportType(emRTPie);
    r.mfn_v_SetSortFieldType(emRSFTExits);
    r.mfn_v_SetAcceptedSortFieldArray(CRptSortFieldArray{});
    root.mfn_p_AddChildReport(r);
    const std::string text = fn_s_SaveCustom(root);
    const std::string countLine = "itemcount=50";
    // Without this line in the text, the replace below would get npos as its position and throw.
    ASSERT_NE(text.find(countLine), std::string::npos);
    // A count of zero or less resets the node's type and sort settings as well. Counts from 1 to
    // 10000 are kept, and larger ones are cut to 10000 while the stored type and sort field stay.
    struct Case {
        const char* stored;
        int count;
        EReportType type;
        ERptSortFieldType sort;
    } cases[] = {
        {"itemcount=0", 50, emRTGrid, emRSFTHits},  // the identifier's defaults
        {"itemcount=-7", 50, emRTGrid, emRSFTHits},
        {"itemcount=1", 1, emRTPie, emRSFTExits},  // kept as stored
        {"itemcount=10000", 10000, emRTPie, emRSFTExits},
        {"itemcount=10001", 10000, emRTPie, emRSFTExits},
        {"itemcount=2147483647", 10000, emRTPie, emRSFTExits},
    };
    for (const Case& c : cases) {
        std::string t = text;
        t.replace(t.find(countLine), countLine.size(), c.stored);
        CReportOption loaded;
        ASSERT_TRUE(fn_b_LoadTree(t, loaded)) << c.stored;
        const CReportOption* p = loaded.mfn_p_GetChildReportOption(0);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->mfn_i_GetItemCount(), c.count) << c.stored;
        EXPECT_EQ(p->mfn_e_GetReportType(), c.type) << c.stored;
        EXPECT_EQ(p->mfn_e_GetSortFieldType(), c.sort) << c.stored;
        CRptSortFieldArray arr;
        p->mfn_v_GetAcceptedSortFieldArray(arr);
        // Only the reset rows end with a count of 50, so that value tells which list size to
        // expect.
        EXPECT_EQ(arr.size(), c.count == 50 ? 3u : 0u) << c.stored;  // no stored list: empty unless reset
        EXPECT_EQ(loaded.mfn_i_GetItemCount(), 0);  // the root folder takes its defaults
    }
}

TEST_F(ReportTreeStore, DamagedTreesFailWithoutHarm) {
    CReportOption root = fn_x_DefaultTree();
    const std::string text = fn_s_SaveCustom(root);
    // The leading tab makes each key match as a whole: "\tname=" does not hit "engname=", nor
    // "\ttype=" the end of "sorttype=".
    for (const char* key : {"\tname=", "\tengname=", "\tid=", "\ttype=", "\tisexport=", "\titemcount=",
                            "\tsortfieldtype=", "\tsorttype="}) {
        // Drop the key from the last node of the tree: the whole load fails.
        std::string t = text;
        const size_t pos = t.rfind(key);
        ASSERT_NE(pos, std::string::npos) << key;
        // The key is renamed, not cut out: "\tid=" becomes "\txid=". The line stays well formed,
        // so the load fails because the key is missing and not because of bad syntax.
        t.replace(pos, std::string(key).size(), "\tx" + std::string(key).substr(1));
        CReportOption loaded;
        EXPECT_FALSE(fn_b_LoadTree(t, loaded)) << key;
    }
    // A tree nested deeper than any real one is refused, not recursed into.
    auto nested = [](int nLevels) {
        // Carries all eight keys the loop above found to be required, which leaves the depth as
        // the only reason to refuse the tree.
        const std::string node =
            "name=\"n\"\nengname=\"n\"\nid=1\ntype=0\nisexport=1\nitemcount=5\nsortfieldtype=-1\nsorttype=1\n";
        std::string t = "<profile>\n<report>\n" + node;
        // Starts at 1 because the "report" node is the first level: nested(3) has one report and
        // two childreport nodes.
        for (int i = 1; i < nLevels; ++i) t += "<childreport>\n" + node;
        for (int i = 1; i < nLevels; ++i) t += "</childreport>\n";
        return t + "</report>\n</profile>\n";
    };
    CReportOption loaded;
    // The limit itself still loads, and one level more is refused.
    EXPECT_TRUE(fn_b_LoadTree(nested(kMaxReportTreeDepth), loaded));
    EXPECT_EQ(loaded.mfn_i_GetDeepth(), kMaxReportTreeDepth);
    EXPECT_FALSE(fn_b_LoadTree(nested(kMaxReportTreeDepth + 1), loaded));
    // Deep enough that unbounded recursion could exhaust the stack. The refusal may come from
    // reading the file or from loading the tree, as both give false.
    EXPECT_FALSE(fn_b_LoadTree(nested(200000), loaded));
}
