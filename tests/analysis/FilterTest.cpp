// Filter conditions and trees: the stored form of every kind survives save,
// import and comparison (and a changed parameter is seen), filter files are
// accepted or refused with their exact error texts, nesting is bounded, and
// match data and summaries come from the lookup tables with every index
// checked.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "analysis/FilterData.h"
#include "analysis/FilterNode.h"
#include "config/ConfigFileManager.h"
#include "tests/testutil/TestUtil.h"

namespace {

using kvsatest::ReadFile;
using kvsatest::TempDir;
using kvsatest::WriteFile;

// Fills just the fields that are stored and leaves the match data empty. Tests that need match
// data prepare it themselves with a context of their choice.
CFilterItem Item(EFilterType t, std::vector<std::string> strs = {}, std::vector<uint32_t> dws = {}, int flags = 0,
                 bool bNot = false) {
    CFilterItem it;
    it.m_eType = t;
    it.m_aStrArray.assign(strs.begin(), strs.end());
    it.m_aDwArray.assign(dws.begin(), dws.end());
    it.m_iFlags = flags;
    it.m_bNot = bNot;
    return it;
}

// Both ends need a family as well as an address, since an end without a readable address reports
// family -1. Family 0 is IPv4.
void SetIPv4Range(CFilterItem& it, uint32_t a, uint32_t b) {
    it.m_IPRange.m_Start.mfn_v_SetFamily(0);
    it.m_IPRange.m_Start.mfn_v_SetIPV4(a);
    it.m_IPRange.m_End.mfn_v_SetFamily(0);
    it.m_IPRange.m_End.mfn_v_SetIPV4(b);
}

// Writes a filter file holding the tree under the section name.
void SaveFilterFile(const std::string& path, const char* section, const CFilterNode& tree) {
    // The calls have a fixed order: begin the save, open the section, write the tree, close the
    // section, end the save. A failed assertion leaves this helper but not the calling test, which
    // then fails at the import.
    CConfigFileManager mgr;
    ASSERT_TRUE(mgr.mfn_b_BeginSave(path));
    CConfigNode* p = mgr.mfn_p_GetRootNode()->mfn_p_AddChildNode(section);
    ASSERT_TRUE(tree.mfn_b_Save(p));
    p->mfn_b_EndSaveChildNode();
    ASSERT_TRUE(mgr.mfn_b_EndSave());
}

// A file imported as hit (or visit) filter; owns the tree.
struct Imported {
    CFilterNode* tree = nullptr;
    std::string err;
    bool ok = false;
    // The tree and the error text have their initial values before the import writes to them, so a
    // refused file leaves a null tree that the destructor can delete. The object is the single
    // owner of the tree and must not be copied.
    Imported(bool hit, const std::string& path) { ok = fn_b_ImportFilterFile(hit, tree, path, err); }
    ~Imported() { delete tree; }
};

// Seven entries, one for unknown files and one for each of six types, so the list is already
// complete and loading has nothing to pad.
std::vector<uint32_t> FileTypeFlags() { return {1, 0, 1, 0, 0, 0, 0}; }

// One condition of every kind, with the parameters its kind reads, and a
// change of exactly the parameter the comparison must notice.
struct KindCase {
    EFilterType type;
    CFilterItem item;
    // Applied to a loaded item, so it must alter a parameter that the item's kind both stores and
    // compares.
    std::function<void(CFilterItem&)> change;
};

// Kinds are built by number so that a kind added to the count is tested as well. One without its
// own case is treated as a list of patterns.
std::vector<KindCase> EveryKind() {
    std::vector<KindCase> v;
    // Altering the last pattern shows that the comparison runs to the end of the list.
    auto strChange = [](CFilterItem& it) { it.m_aStrArray.back() += "x"; };
    // Flips the lowest bit of the second entry, turning 1005 into 1004 or a flag 0 into 1. It
    // needs at least two entries, which is why the visit depth with its single number has its own
    // change.
    auto dwChange = [](CFilterItem& it) { it.m_aDwArray[1] ^= 1; };
    // Flips bit 2, so the stored flags 0x41 become 0x45.
    auto flagChange = [](CFilterItem& it) { it.m_iFlags ^= 4; };
    for (int t = 0; t < kFilterTypeCount; ++t) {
        const EFilterType e = static_cast<EFilterType>(t);
        switch (t) {
            case 6:
            // Weekday and hour are the kinds whose parameter is the flag set itself. The hour case
            // also carries "not", so both settings are stored.
            case 7: v.push_back({e, Item(e, {}, {}, 0x41, t == 7), flagChange}); break;
            case 10: {
                CFilterItem it = Item(e, {}, {}, 0, true);
                SetIPv4Range(it, 0x0A000001, 0x0A0000FF);
                v.push_back({e, it, [](CFilterItem& x) { x.m_IPRange.m_End.mfn_v_SetIPV4(0x0A0000FE); }});
                break;
            }
            case 11: v.push_back({e, Item(e, {}, {44, 1005, 225}), dwChange}); break;
            case 19:
            case 23:
            case 25: v.push_back({e, Item(e, {}, FileTypeFlags()), dwChange}); break;
            case 24: v.push_back({e, Item(e, {}, {3}, 1), [](CFilterItem& x) { x.m_aDwArray[0] = 4; }}); break;
            // The flags stay 0 on purpose: with flag 1 the condition means all spiders, its names
            // are neither saved nor compared, and the changed name would go unnoticed.
            case 16: v.push_back({e, Item(e, {"Googlebot", "Slurp"}), strChange}); break;
            // The space, quote, "#" and angle brackets have a meaning in the stored text, so they
            // check that patterns are escaped and read back unchanged. Kinds divisible by 3 also
            // set "not".
            default: v.push_back({e, Item(e, {"*.gif", "/a b\"c", "x#y<z>"}, {}, 0, t % 3 == 0), strChange}); break;
        }
    }
    return v;
}

// Saves a three-node tree for each kind, imports it and compares it with the original, then alters
// one parameter and expects a difference.
TEST(FilterTree, EveryKindSurvivesSaveImportCompare) {
    TempDir dir;
    for (KindCase& c : EveryKind()) {
        SCOPED_TRACE(g_aFilterName[c.type]);
        CFilterNode tree;
        tree.m_FilterItem = c.item;
        tree.m_FilterItem.m_strParam = "kept text";
        // An "and" and an "or" node of the same kind, so the whole stored
        // shape is exercised for each kind.
        tree.m_pAndNode = new CFilterNode;
        tree.m_pAndNode->m_FilterItem = c.item;
        tree.m_pOrNode = new CFilterNode;
        tree.m_pOrNode->m_FilterItem = c.item;
        // The kind decides both the section name and the import to use. The two have to agree, as
        // a file of one sort is refused by the import of the other.
        const bool hit = !fn_b_IsVisitorFilter(c.type);
        const std::string path = dir.file("f" + std::to_string(c.type) + ".ml");
        SaveFilterFile(path, hit ? "hitsfilter" : "visitorfilter", tree);

        Imported in(hit, path);
        ASSERT_TRUE(in.ok) << ReadFile(path);
        ASSERT_NE(in.tree, nullptr);
        EXPECT_TRUE(*in.tree == tree);
        EXPECT_EQ(in.tree->m_FilterItem.m_strParam, "kept text");
        EXPECT_EQ(in.tree->m_FilterItem.m_aStrArray, c.item.m_aStrArray);
        EXPECT_EQ(in.tree->m_FilterItem.m_aDwArray, c.item.m_aDwArray);
        EXPECT_EQ(in.tree->m_pAndNode->m_pParentAndNode, nullptr);  // loading leaves back links null

        // The change of the kind's parameter deep in the tree is seen.
        c.change(in.tree->m_pOrNode->m_FilterItem);
        EXPECT_TRUE(*in.tree != tree);
    }
}

TEST(FilterTree, ImportAcceptsOrRefusesFilterFiles) {
    TempDir dir;
    // Reads as: the file matches *.gif or *.jpg and the hour is not 0 to 7 (flags 255 sets bits 0
    // to 7), or else the kind 1 condition with "404" holds.
    const std::string hitTree =
        "<hitsfilter>\n"
        "  <data>\n    type=0\n    strarray=\"*.gif\" \"*.jpg\" \n  </data>\n"
        "  <and>\n    <data>\n      type=7\n      flags=255\n      not=1\n    </data>\n  </and>\n"
        "  <or>\n    <data>\n      type=1\n      strarray=\"404\" \n    </data>\n  </or>\n"
        "</hitsfilter>\n";
    // Flags -1 with depth 3 selects visits shallower than three pages.
    const std::string visitTree = "<visitorfilter>\n<data>\ntype=24\nflags=-1\ndwarray=3 \n</data>\n</visitorfilter>\n";
    struct Case {
        const char* name;
        std::string text;
        bool hit;
        bool ok;
    };
    // A condition needs a "data" section with a type, and one bad node anywhere refuses the whole
    // file. A section still open at the end of the file is accepted, but a closing tag that does
    // not fit is not.
    const Case cases[] = {
        {"hit", hitTree, true, true},
        {"visit", visitTree, false, true},
        {"hit file as visit filter", hitTree, false, false},
        {"visit file as hit filter", visitTree, true, false},
        {"no data", "<hitsfilter>\n<and>\n<data>\ntype=1\n</data>\n</and>\n</hitsfilter>\n", true, false},
        {"no type", "<hitsfilter>\n<data>\nnot=1\nstrarray=\"a\" \n</data>\n</hitsfilter>\n", true, false},
        {"bad and node", "<hitsfilter>\n<data>\ntype=1\n</data>\n<and>\n<data>\n</data>\n</and>\n</hitsfilter>\n", true,
         false},
        {"unclosed section", "<hitsfilter>\n<data>\ntype=1\n", true, true},  // closed by the end of the file
        {"parse error", "<hitsfilter>\n<data>\ntype=1\n</and>\n</hitsfilter>\n", true, false},
        {"empty file", "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("case.ml");
        WriteFile(path, c.text);
        // Created inside the loop so that each row starts with a null tree and frees its own
        // before the next row writes the same path.
        Imported in(c.hit, path);
        EXPECT_EQ(in.ok, c.ok);
        // A refused file must give no tree at all, not the part that was read before the error.
        EXPECT_EQ(in.tree != nullptr, c.ok);
        // The error text is expected for accepted files too, so callers have to go by the returned
        // result and not by whether the text is empty.
        EXPECT_EQ(in.err,
                  path + (c.hit ? " is not valid Kavro hit filter file." : " is not valid Kavro visit filter file."));
    }

    WriteFile(dir.file("hit.ml"), hitTree);
    Imported in(true, dir.file("hit.ml"));
    ASSERT_TRUE(in.ok);
    const CFilterNode& t = *in.tree;
    EXPECT_EQ(t.m_FilterItem.m_eType, emFTRequestedFile);
    EXPECT_EQ(t.m_FilterItem.m_aStrArray, (kvector<std::string>{"*.gif", "*.jpg"}));
    ASSERT_NE(t.m_pAndNode, nullptr);
    EXPECT_TRUE(t.m_pAndNode->m_FilterItem.m_bNot);
    EXPECT_EQ(t.m_pAndNode->m_FilterItem.m_iFlags, 255);
    ASSERT_NE(t.m_pOrNode, nullptr);
    EXPECT_EQ(t.m_pOrNode->m_FilterItem.m_aStrArray, (kvector<std::string>{"404"}));

    // A file that does not exist gives the same text as one with invalid content.
    Imported missing(true, dir.file("none.ml"));
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.err, dir.file("none.ml") + " is not valid Kavro hit filter file.");
}

// A chain of n nested "and" nodes.
std::string NestedFile(int n) {
    std::string s = "<hitsfilter>\n";
    // The last level opens no "and" section. For n = 2 the output is data, an opening "and", data,
    // and then one closing "and".
    for (int i = 0; i < n; ++i) s += "<data>\ntype=7\nflags=1\n</data>\n" + std::string(i + 1 < n ? "<and>\n" : "");
    // Starts at 1 because n levels are joined by n - 1 "and" sections.
    for (int i = 1; i < n; ++i) s += "</and>\n";
    return s + "</hitsfilter>\n";
}

TEST(FilterTree, NestingIsBounded) {
    TempDir dir;
    // Exactly at the limit the file must still load. The root counts as the first level.
    WriteFile(dir.file("deep.ml"), NestedFile(kMaxFilterTreeDepth));
    {
        Imported in(true, dir.file("deep.ml"));
        ASSERT_TRUE(in.ok);
        int depth = 0;
        for (const CFilterNode* p = in.tree; p; p = p->m_pAndNode) ++depth;
        EXPECT_EQ(depth, kMaxFilterTreeDepth);
        // Copying and comparing also work down through the levels, so both are tried on the
        // deepest tree that can be loaded.
        CFilterNode copy(*in.tree);
        EXPECT_TRUE(copy == *in.tree);
    }
    // One level more is refused completely; the tree is not cut off at the limit.
    WriteFile(dir.file("deeper.ml"), NestedFile(kMaxFilterTreeDepth + 1));
    Imported in(true, dir.file("deeper.ml"));
    EXPECT_FALSE(in.ok);
    EXPECT_EQ(in.tree, nullptr);
    EXPECT_EQ(in.err, dir.file("deeper.ml") + " is not valid Kavro hit filter file.");
}

// The "data" section's lines as written, without indent.
std::string SavedLines(const CFilterItem& it) {
    TempDir dir;
    CConfigFileManager mgr;
    // The checks are EXPECT rather than ASSERT because an ASSERT cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(mgr.mfn_b_BeginSave(dir.file("t.ml")));
    CConfigNode* p = mgr.mfn_p_GetRootNode()->mfn_p_AddChildNode("data");
    EXPECT_TRUE(it.mfn_b_Save(p));
    p->mfn_b_EndSaveChildNode();
    EXPECT_TRUE(mgr.mfn_b_EndSave());
    std::string out;
    // Tabs are the indent of saved files. Dropping them lets the expected texts be written without
    // regard to nesting.
    for (char c : ReadFile(dir.file("t.ml")))
        if (c != '\t') out += c;
    return out;
}

// The body must end with a line break, as the closing tag is appended directly after it.
CFilterItem LoadItem(const std::string& body) {
    TempDir dir;
    WriteFile(dir.file("t.ml"), "<data>\n" + body + "</data>\n");
    CConfigFileManager mgr;
    EXPECT_TRUE(mgr.mfn_b_Read(dir.file("t.ml")));
    CFilterItem it;
    EXPECT_TRUE(it.mfn_b_Load(mgr.mfn_p_GetRootNode()->mfn_p_GetChildNode("data")));
    return it;
}

TEST(FilterItem, StoredFormRules) {
    // A plain condition is its "type" key alone and loads back equal.
    const CFilterItem plain = Item(emFTHTTPMethod);
    // Fields left at their defaults are not written, which keeps the stored form of a simple
    // condition to one key.
    EXPECT_EQ(SavedLines(plain), "<data>\ntype=5\n</data>\n");
    EXPECT_FALSE(LoadItem("type=5\n").mfn_b_IsBigDiff(plain));

    // Every spider: the names are not saved and not compared.
    CFilterItem all = Item(emFTSpider, {"Googlebot"}, {}, 1);
    EXPECT_EQ(SavedLines(all), "<data>\ntype=16\nflags=1\n</data>\n");
    // The other condition has flags 0, yet no difference is reported, because flag 1 on the left
    // side settles the comparison.
    EXPECT_FALSE(all.mfn_b_IsBigDiff(Item(emFTSpider, {"Googlebot"})));

    // Stolen-object flags shorter than 7 entries are padded, the last set.
    EXPECT_EQ(LoadItem("type=19\ndwarray=1 0 1 0 0 0 \n").m_aDwArray, (kvector<uint32_t>{1, 0, 1, 0, 0, 0, 1}));
    // A missing list is treated like a short one: six zeros are filled in and the last entry is
    // set to 1.
    EXPECT_EQ(LoadItem("type=19\n").m_aDwArray, (kvector<uint32_t>{0, 0, 0, 0, 0, 0, 1}));
    // The padding belongs to the stolen-object kind. The file type kind keeps its single entry as
    // it was read.
    EXPECT_EQ(LoadItem("type=25\ndwarray=1 \n").m_aDwArray, (kvector<uint32_t>{1}));

    // A range that cannot be read is no range; the condition still loads.
    const CFilterItem bad = LoadItem("type=10\n<iprange>\n<startip>\ntype=1\naddr=\"zz\"\n</startip>\n</iprange>\n");
    // Only the start was given and it is unreadable, so both ends keep family -1.
    EXPECT_EQ(bad.m_IPRange.m_Start.mfn_i_GetFamily(), -1);
    EXPECT_EQ(bad.m_IPRange.m_End.mfn_i_GetFamily(), -1);
    // Without a type the address is read as dotted IPv4. Type 1 is four 32-bit hex words, each
    // giving its low half first: c0a82002 becomes 2002:c0a8, and 101 becomes 101:0.
    const CFilterItem dotted = LoadItem(
        "type=10\n<iprange>\n<startip>\naddr=\"10.0.0.1\"\n</startip>\n<endip>\ntype=1\naddr=\"c0a82002 101 0 0\"\n"
        "</endip>\n</iprange>\n");
    EXPECT_EQ(dotted.m_IPRange.m_Start.mfn_s_GetStr(), "10.0.0.1");
    EXPECT_EQ(dotted.m_IPRange.m_End.mfn_s_GetStr(), "2002:c0a8:101:0:0:0:0:0");
}

// A copied condition has to be prepared again before use, since match data stays with the object
// it was built for.
TEST(FilterItem, CopyKeepsStoredFieldsOnly) {
    sFilterContext ctx;
    CFilterItem a = Item(emFTReferrer, {"*google*"});
    a.mfn_v_InitTmpData(ctx);
    ASSERT_EQ(a.m_aSearchStrings.size(), 1u);
    CFilterItem b(a);
    EXPECT_TRUE(b.m_aSearchStrings.empty());
    CFilterItem c = Item(emFTAgent, {"x", "y"});
    c.mfn_v_InitTmpData(ctx);
    c = a;  // the target keeps its own match data
    EXPECT_EQ(c.m_aStrArray, a.m_aStrArray);
    // The two search strings still come from the old patterns "x" and "y", although the stored
    // list now holds the single pattern taken over from the other item.
    EXPECT_EQ(c.m_aSearchStrings.size(), 2u);

    CFilterNode root;
    root.m_pAndNode = new CFilterNode;
    root.m_pAndNode->m_pOrNode = new CFilterNode;
    CFilterNode copy(root);
    ASSERT_NE(copy.m_pAndNode, nullptr);
    EXPECT_NE(copy.m_pAndNode, root.m_pAndNode);
    // Copying sets the parent links of the new nodes to the new tree, whereas loading from a file
    // leaves them null.
    EXPECT_EQ(copy.m_pAndNode->m_pParentAndNode, &copy);
    EXPECT_EQ(copy.m_pAndNode->m_pOrNode->m_pParentOrNode, copy.m_pAndNode);
    EXPECT_TRUE(copy == root);
    // "and" chains of different lengths differ.
    copy.m_pAndNode->m_pAndNode = new CFilterNode;
    EXPECT_TRUE(copy != root);
    // Assigning replaces the longer "and" chain completely, so the extra node added above is gone.
    copy = root;
    EXPECT_TRUE(copy == root);
}

// Makes a definition with a name and the texts that identify it. Conditions refer to it by name,
// and the texts become their search strings.
CAgentSpecialData Def(const char* name, std::vector<std::string> ids) {
    CAgentSpecialData d;
    d.m_strName = name;
    d.m_vecIncStr.assign(ids.begin(), ids.end());
    return d;
}

// Small lookup tables standing for the program's lists.
struct TestContext {
    // Countries without an entry stay null, so the tables also show what happens where a name is
    // missing.
    const char* countryNames[kCountryCount] = {};
    const char* regionNames[kRegionCount] = {"Unknown", "North America", "Central America", "South America", "Africa",
                                             "Asia",    "West Europe",   "East Europe",     "Oceania"};
    // Member lists end with 0, which is therefore not a member itself.
    const int32_t asia[4] = {44, 100, 113, 0};
    const int32_t bogus[3] = {5000, -3, 0};  // members outside the country table are ignored
    // A stored code from 1000 upwards means the region at code - 1000: 1005 leads to the Asian
    // list and 1006 to the one with invalid members. The other regions are null and add no
    // countries.
    const int32_t* regions[kRegionCount] = {nullptr, nullptr, nullptr, nullptr, nullptr, asia, bogus};
    // Filled with "banner" twice, so that a lookup by name must settle on one of them.
    kvector<CAdvertisingDefinition> adverts;
    kvector<CAgentSpecialData> os{Def("Linux", {"Linux", "X11"}), Def("Linux", {"never"})};
    kvector<CAgentSpecialData> spiders{Def("Googlebot", {"Googlebot"})};
    kvector<CAgentSpecialData> browsers{Def("Firefox", {"Firefox/"})};
    kvector<CFileType> fileTypes;
    // Points at the other members of this same object, so a TestContext has to be used in place
    // and not copied.
    sFilterContext ctx;
    TestContext() {
        countryNames[0] = "Unknown";
        countryNames[44] = "China";
        for (const char* name : {"banner", "side", "banner"}) {
            adverts.emplace_back();
            adverts.back().m_strName = name;
        }
        // Six names, which makes seven flags the right length for the file type conditions.
        for (const char* name : {"Page Files", "Images", "Video", "Audio", "Flash", "Downloads"}) {
            fileTypes.emplace_back();
            fileTypes.back().m_strName = name;
        }
        ctx.apcszCountryName = countryNames;
        ctx.apcszRegionName = regionNames;
        ctx.apRegionCountryData = regions;
        ctx.pAdverts = &adverts;
        ctx.pOSDefs = &os;
        ctx.pSpiderDefs = &spiders;
        ctx.pBrowserDefs = &browsers;
        ctx.pFileTypes = &fileTypes;
    }
};

// Turns the flag per country back into a list of country numbers, which is easier to compare.
std::vector<uint32_t> FlagsSet(const CFilterItem& it) {
    std::vector<uint32_t> v;
    for (size_t i = 0; i < it.m_aIdx.size(); ++i)
        if (it.m_aIdx[i]) v.push_back(static_cast<uint32_t>(i));
    return v;
}

TEST(FilterItem, MatchDataFromTheLookupTables) {
    TestContext t;
    // 1005 expands to 44, 100 and 113, and 225 is taken directly. The codes 243, 999, 1009 and
    // 0xFFFFFFFF lie outside the tables, 1000 has no member list and 1006 lists just invalid
    // members, so none of them adds anything.
    CFilterItem country = Item(emFTClientCountry, {}, {1005, 225, 243, 999, 1009, 1006, 0xFFFFFFFFu, 1000});
    country.mfn_v_InitTmpData(t.ctx);
    ASSERT_EQ(country.m_aIdx.size(), static_cast<size_t>(kCountryCount));
    EXPECT_EQ(FlagsSet(country), (std::vector<uint32_t>{44, 100, 113, 225}));
    sFilterContext noTables;
    noTables.apRegionCountryData = nullptr;
    // Preparing again rebuilds the flags from nothing. The three Asian countries disappear with
    // the region table, while 225 needs no table and stays.
    country.mfn_v_InitTmpData(noTables);
    EXPECT_EQ(FlagsSet(country), (std::vector<uint32_t>{225}));
    // The classification tables: North America is Canada and the United States.
    sFilterContext builtin;
    CFilterItem america = Item(emFTClientCountry, {}, {1001});
    america.mfn_v_InitTmpData(builtin);
    EXPECT_EQ(FlagsSet(america), (std::vector<uint32_t>{38, 225}));
    EXPECT_EQ(america.mfn_s_GetSummaryStr(builtin), "Client Host Country/Region = North America ...");
    EXPECT_EQ(Item(emFTClientCountry, {}, {225}).mfn_s_GetSummaryStr(builtin),
              "Client Host Country/Region = United States ...");

    // Match data holds positions in the advert list. "banner" takes its first position 0 and not
    // the repeated one at 2, "side" is 1, and "missing" is skipped.
    CFilterItem ad = Item(emFTAdvertising, {"banner", "missing", "side"});
    ad.mfn_v_InitTmpData(t.ctx);
    EXPECT_EQ(ad.m_aIdx, (kvector<uint32_t>{0, 1}));

    // "BeOS" has no definition and adds nothing. "Linux" supplies the two texts of its first
    // definition, and "never" from the second one is not used.
    CFilterItem os = Item(emFTOS, {"Linux", "BeOS"});
    os.mfn_v_InitTmpData(t.ctx);
    ASSERT_EQ(os.m_aSearchStrings.size(), 2u);  // the first definition of the name only
    EXPECT_EQ(os.m_aSearchStrings[1].mfn_s_GetSearchString(), "X11");

    // A name with a definition contributes that definition's texts. A name without one is kept in
    // the name set, to be compared with the general browser name made from the agent text.
    CFilterItem browser = Item(emFTBrowser, {"Firefox", "Internet Explorer 6.x"});
    browser.mfn_v_InitTmpData(t.ctx);
    ASSERT_EQ(browser.m_aSearchStrings.size(), 1u);
    EXPECT_EQ(browser.m_NameSet.count("Internet Explorer 6.x"), 1u);
    EXPECT_EQ(browser.m_NameSet.size(), 1u);

    // Spiders have no such fallback, so the unknown name leaves no trace in the search strings.
    CFilterItem spider = Item(emFTSpider, {"Googlebot", "Nobody"});
    spider.mfn_v_InitTmpData(t.ctx);
    EXPECT_EQ(spider.m_aSearchStrings.size(), 1u);
}

// The items are not prepared first: summaries are made from the stored fields and the names in the
// context.
TEST(FilterItem, SummaryTexts) {
    TestContext t;
    CFilterItem range = Item(emFTClientIP, {}, {}, 0, true);
    SetIPv4Range(range, 0x0A000001, 0x0A0000FF);
    struct Case {
        CFilterItem item;
        const char* want;
    };
    // The texts are compared exactly, including spacing and the different spellings of "not". For
    // countries just the first entry is named and "..." follows even when it is the only one; a
    // code outside the tables leaves an empty name.
    const Case cases[] = {
        {Item(emFTRequestedFile, {"*.gif", "*.jpg"}, {}, 0, true), "Requested File NOT = *.gif or *.jpg"},
        {Item(emFTSpider, {"Googlebot"}, {}, 1), "Spider = All spiders"},
        {Item(emFTSpider, {"Googlebot"}), "Spider = Googlebot"},
        {Item(emFTDayOfWeek, {}, {}, 1, true), "Day of Week Not = as specified"},
        {range, "Client Host IP Not = 10.0.0.1 to 10.0.0.255"},
        {Item(emFTClientCountry, {}, {1005, 44}), "Client Host Country/Region = Asia ..."},
        {Item(emFTClientCountry, {}, {44}), "Client Host Country/Region = China ..."},
        {Item(emFTClientCountry, {}, {5000}), "Client Host Country/Region =  ..."},
        {Item(emFTClientCountry, {}, {}), "Client Host Country/Region = "},
        {Item(emFTFileType, {}, {1, 0, 1, 0, 0, 0, 0}), "File Type = Unknown File Type or Images"},
        {Item(emFTStolenObject, {}, {1, 0, 1}), ""},  // count is not file types + 1
        {Item(emFTVisitDepth, {}, {3}, 1, true), "Visit depth Not > 3"},
        {Item(emFTVisitDepth, {}, {3}, -1), "Visit depth< 3"},
        {Item(emFTVisitDepth, {}, {}, 0), "Visit depth=="},
        {Item(static_cast<EFilterType>(27)), ""},
        {Item(emFTNone), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.item.mfn_s_GetSummaryStr(t.ctx), c.want);
}

TEST(FilterData, ListLoadsSavesAndClassifies) {
    TempDir dir;
    CFilterData d;
    d.m_strName = "list";
    d.m_iMode = 2;
    // One visit kind and one hit kind, so the list must report itself as both sorts of filter.
    d.m_aItems = {Item(emFTEntryPage, {"/"}), Item(emFTTime, {}, {}, 3)};
    {
        CConfigFileManager mgr;
        ASSERT_TRUE(mgr.mfn_b_BeginSave(dir.file("t.ml")));
        CConfigNode* p = mgr.mfn_p_GetRootNode()->mfn_p_AddChildNode("filter");
        ASSERT_TRUE(d.mfn_b_Save(p));
        p->mfn_b_EndSaveChildNode();
        ASSERT_TRUE(mgr.mfn_b_EndSave());
    }
    CConfigFileManager mgr;
    ASSERT_TRUE(mgr.mfn_b_Read(dir.file("t.ml")));
    // Loaded into an empty object so that each value found in it must come from the file.
    CFilterData back;
    ASSERT_TRUE(back.mfn_b_Load(mgr.mfn_p_GetRootNode()->mfn_p_GetChildNode("filter")));
    EXPECT_EQ(back.m_strName, "list");
    EXPECT_FALSE(back.mfn_b_IsBigDiff(d));
    EXPECT_TRUE(back.mfn_b_IsHitsFilter());
    EXPECT_TRUE(back.mfn_b_IsVisitorFilter());
    // Removes the hour condition, the only hit kind in the list. The list now differs from the
    // saved one and no longer counts as a hit filter.
    back.m_aItems.pop_back();
    EXPECT_TRUE(back.mfn_b_IsBigDiff(d));
    EXPECT_FALSE(back.mfn_b_IsHitsFilter());  // kind 4 is a visit kind
    EXPECT_EQ(back.mfn_s_GetSummaryStr(), "\r\n\r\n");
}

}  // namespace
