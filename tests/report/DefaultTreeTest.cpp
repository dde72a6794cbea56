/*
 * Checks the default report tree by walking it and comparing counts, identifiers, defaults, page
 * files and chart files with what is expected. Each test builds its own tree through
 * fn_x_DefaultTree, and most then pass a lambda to fn_v_Walk, which hands it the nodes below the
 * root but not the root itself. Display names depend on a text query function shared by the whole
 * program, so the test that sets one must clear it again.
 */
#include <gtest/gtest.h>

#include "report/DefaultReportTree.h"
#include "report/ReportOption.h"

#include <functional>
#include <map>
#include <set>

namespace {

// Visits every node below root in pre-order with its depth (1 category,
// 2 group, 3 leaf).
void fn_v_Walk(const CReportOption& node, int iDepth, const std::function<void(const CReportOption&, int)>& f) {
    for (int i = 0; i < node.mfn_i_GetChildReportsCount(); ++i) {
        const CReportOption* c = node.mfn_p_GetChildReportOption(i);
        // The visitor gets the node inside the tree, not a copy, so a caller may compare addresses
        // to recognise a node.
        f(*c, iDepth + 1);
        fn_v_Walk(*c, iDepth + 1, f);
    }
}

CReportOption fn_x_DefaultTree() {
    CReportOption root;
    fn_v_BuildDefaultReportTree(root);
    return root;
}

std::string fn_s_Tagged(const char*, const std::string& s) { return "fr:" + s; }

}  // namespace

TEST(DefaultTree, ShapeAndCountsByWalking) {
    const CReportOption root = fn_x_DefaultTree();
    // Indexed by depth. Entry 0 stays 0 because the walk leaves the root out, and a fourth level
    // below the root would run past the end.
    int aCount[4] = {0, 0, 0, 0};
    int nLeaves = 0, nLeavesOn = 0, nFoldersOff = 0;
    fn_v_Walk(root, 0, [&](const CReportOption& n, int d) {
        ++aCount[d];
        const bool bLeaf = n.mfn_i_GetChildReportsCount() == 0;
        EXPECT_EQ(bLeaf, d == 3) << n.mfn_e_GetReportID();  // categories hold groups, groups leaves
        if (bLeaf) {
            ++nLeaves;
            nLeavesOn += n.mfn_b_GetExportFlag() ? 1 : 0;
        } else if (!n.mfn_b_GetExportFlag()) {
            ++nFoldersOff;
        }
    });
    EXPECT_EQ(aCount[1], 13);
    EXPECT_EQ(aCount[2], 65);
    EXPECT_EQ(aCount[3], 191);
    EXPECT_EQ(nLeaves, 191);
    EXPECT_EQ(nLeavesOn, 171);
    EXPECT_EQ(nFoldersOff, 3);
    // The tree's own counters must agree with the counts made by hand above: 191 leaves, of which
    // 171 are exported and 20 are not.
    EXPECT_EQ(root.mfn_i_GetLeafReportCount(), 191);
    EXPECT_EQ(root.mfn_i_GetNeedExportChildReportsCount(), 171);
    // The root counts as a level here, so categories, groups and leaves make 4, while the walk
    // numbers them 1 to 3.
    EXPECT_EQ(root.mfn_i_GetDeepth(), 4);
    EXPECT_EQ(root.mfn_e_GetReportID(), emRIDNone);
    EXPECT_EQ(root.mfn_s_GetEngName(), "Root");

    // Landmarks: first and last nodes and the named exceptions.
    const CReportOption* first = root.mfn_p_GetChildReportOption(0)->mfn_p_GetChildReportOption(0);
    EXPECT_EQ(first->mfn_e_GetReportID(), 10001);
    EXPECT_EQ(first->mfn_p_GetChildReportOption(0)->mfn_e_GetReportID(), 10068);
    EXPECT_EQ(first->mfn_p_GetChildReportOption(0)->mfn_e_GetReportType(), emRTNone);
    EXPECT_EQ(first->mfn_p_GetChildReportOption(0)->mfn_i_GetItemCount(), 0);
    const CReportOption* tracked = root.mfn_p_GetChildReportOption(12);
    EXPECT_EQ(tracked->mfn_e_GetReportID(), 133);
    const CReportOption* file = tracked->mfn_p_GetChildReportOption(1);
    EXPECT_EQ(file->mfn_e_GetReportID(), 137);
    EXPECT_EQ(file->mfn_i_GetChildReportsCount(), 10);
    EXPECT_EQ(file->mfn_p_GetChildReportOption(9)->mfn_e_GetReportID(), 163);
}

TEST(DefaultTree, NodesFollowTheIdentifierTables) {
    const CReportOption root = fn_x_DefaultTree();
    // A multiset, since an identifier may stand at more than one place in the tree and the counts
    // below depend on it.
    std::multiset<int> ids;
    fn_v_Walk(root, 0, [&](const CReportOption& n, int) {
        const EReportID id = n.mfn_e_GetReportID();
        ids.insert(id);
        // Node 10061 is the one exception: the tree gives it a name of its own instead of the one
        // in the identifier table.
        EXPECT_EQ(n.mfn_s_GetEngName(), id == 10061 ? "ISP" : CReportOption::mfn_s_GetReportIDEngName(id)) << id;
        EXPECT_EQ(n.mfn_b_GetExportFlag(), n.mfn_b_IsDefExport()) << id;
        EXPECT_EQ(n.mfn_e_GetReportType(), n.mfn_e_GetDefReportType()) << id;
        EXPECT_EQ(n.mfn_i_GetItemCount(), n.mfn_i_GetDefItemCount()) << id;
        EXPECT_EQ(n.mfn_e_GetSortFieldType(), n.mfn_e_GetDefSortFieldType()) << id;
    });
    EXPECT_EQ(ids.count(10001), 2u);
    EXPECT_EQ(ids.count(10059), 2u);
    for (EReportID id : {emRIDDailyStayLengthPages, emRIDDailyBouncePages, emRIDTopStatusCodes217,
                         emRIDDailyStatusCodes, emRIDTopStatusCodes219, emRIDFolderDailyClassCIP, emRIDFolderTopStatus})
        EXPECT_EQ(ids.count(id), 0u) << id;
    // 13 categories, 65 groups and 191 leaves make 269 nodes. 10001 and 10059 each occur twice,
    // which leaves 267 distinct identifiers.
    EXPECT_EQ(ids.size(), 269u);
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), 267u);
}

TEST(DefaultTree, DefaultAllAndRebuild) {
    CReportOption root = fn_x_DefaultTree();
    EXPECT_TRUE(root.mfn_b_IsDefault());
    EXPECT_FALSE(root.mfn_b_IsAll());
    EXPECT_TRUE(root.mfn_b_IsNeedExport());
    root.mfn_v_ExportAll();
    EXPECT_TRUE(root.mfn_b_IsAll());
    EXPECT_FALSE(root.mfn_b_IsDefault());
    EXPECT_EQ(root.mfn_i_GetNeedExportChildReportsCount(), 191);

    // The root is already full and has every report switched on, so this shows that a rebuild
    // drops both the old children and their export flags.
    fn_v_BuildDefaultReportTree(root);  // replaces, never appends
    EXPECT_EQ(root.mfn_i_GetLeafReportCount(), 191);
    EXPECT_EQ(root.mfn_i_GetChildReportsCount(), 13);
    EXPECT_EQ(root, fn_x_DefaultTree());
}

TEST(DefaultTree, PageNodesByModeAndDistinctFiles) {
    const CReportOption root = fn_x_DefaultTree();
    const CReportOption* tracked = root.mfn_p_GetChildReportOption(12);
    for (EPageBreakMode m : {emPBMPerGroup, emPBMPerCategory, emPBMSinglePage})
        EXPECT_EQ(root.mfn_b_IsNeedNewFile(m), m == emPBMSinglePage);
    // Page nodes: mode 0 every group and category 133 (whose own page holds
    // its groups), mode 1 the categories, mode 2 only the root.
    std::map<int, int> pages;
    std::set<std::string> groupPages, categoryPages, charts;
    int nCharts = 0;
    fn_v_Walk(root, 0, [&](const CReportOption& n, int d) {
        for (EPageBreakMode m : {emPBMPerGroup, emPBMPerCategory, emPBMSinglePage})
            if (n.mfn_b_IsNeedNewFile(m)) ++pages[m];
        // Compared by address, so tracked must come from the same root that is walked. These two
        // groups count as page nodes but stay out of the name set, since the page of category 133
        // holds them.
        const bool bInTracked =
            &n == tracked->mfn_p_GetChildReportOption(0) || &n == tracked->mfn_p_GetChildReportOption(1);
        if (n.mfn_b_IsNeedNewFile(emPBMPerGroup) && !bInTracked) groupPages.insert(n.mfn_s_GetReportLinkUpName());
        if (d == 1) categoryPages.insert(n.mfn_s_GetReportLinkUpName());
        // Relies on the order of the enum: the types from emRTPie upwards are taken as charts.
        if (n.mfn_e_GetReportType() >= emRTPie) {
            ++nCharts;
            charts.insert(n.mfn_s_GetReportChartFileName());
        }
    });
    // The 65 groups plus category 133. The name set checked below is smaller: 65 less the two
    // groups of 133 plus 133 itself, 64 names.
    EXPECT_EQ(pages[emPBMPerGroup], 65 + 1);
    EXPECT_EQ(pages[emPBMPerCategory], 13);
    EXPECT_EQ(pages[emPBMSinglePage], 0);
    // No two page files and no two chart files of one set share a name.
    EXPECT_EQ(groupPages.size(), 65u - 2u + 1u);
    EXPECT_EQ(categoryPages.size(), 13u);
    // A set drops duplicates, so its size equals the number of charts only if no two share a file
    // name.
    EXPECT_EQ(static_cast<int>(charts.size()), nCharts);
}

// Page and chart files are named by the stem of the English name, every
// character but letters and digits made '_': over the whole catalogue (the
// identifiers' names, the default tree's own, the nameless identifiers'
// fallback) no two names share one stem, or a report's files would
// overwrite another's.
TEST(DefaultTree, NoTwoNamesShareAStem) {
    std::map<std::string, std::string> stemToName;
    auto add = [&](const CReportOption& n) {
        const std::string sName = n.mfn_s_GetEngName(), sStem = n.mfn_s_GetReportLinkUpName();
        for (unsigned char c : sStem)
            EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        (sName.empty() && c == '-'))
                << sStem;
        // emplace keeps the first name stored for a stem. The same name met again is fine, as with
        // nodes that occur twice; a different name with that stem fails.
        const auto [it, bNew] = stemToName.emplace(sStem, sName);
        EXPECT_TRUE(bNew || it->second == sName) << sStem << ": \"" << it->second << "\" and \"" << sName << "\"";
    };
    CReportOption::mfn_v_BuildReportID2EngNameMap();
    // Without this check an empty map would let the loop below pass with nothing compared.
    ASSERT_GT(CReportOption::m_ReportID2EngNameMap.size(), 200u);
    for (const auto& [eID, sName] : CReportOption::m_ReportID2EngNameMap) add(CReportOption(sName, sName, eID, true));
    // Identifiers without an English name get a stem built some other way, the one case where the
    // check above lets a '-' through.
    for (int i = 0; i < 220; ++i)
        if (CReportOption::mfn_s_GetReportIDEngName(static_cast<EReportID>(i)).empty())
            add(CReportOption("", "", static_cast<EReportID>(i), true));
    fn_v_Walk(fn_x_DefaultTree(), 0, [&](const CReportOption& n, int) { add(n); });
    EXPECT_EQ(stemToName.at("Browsers___Platforms"), "Browsers & Platforms");
    EXPECT_EQ(stemToName.at("Top_IP_Port"), "Top IP:Port");
    EXPECT_EQ(stemToName.at("Top_Level_Domain"), "Top-Level Domain");
}

TEST(DefaultTree, DisplayNamesFollowTheLanguageAtBuildTime) {
    fn_v_SetReportTextQuery(&fn_s_Tagged);
    const CReportOption root = fn_x_DefaultTree();
    // Cleared as soon as the tree is built, so the shown name checked at the end is looked up
    // without the tag, and later tests do not see it either.
    fn_v_SetReportTextQuery(nullptr);
    // Stored names are the language texts at build time ...
    CReportOption expected("fr:Summary", "Summary", emRIDFolderActivitySummary, true);
    expected.mfn_p_AddChildReport(CReportOption("fr:Summary", "Summary", emRIDSummary, true));
    const CReportOption* group = root.mfn_p_GetChildReportOption(1)->mfn_p_GetChildReportOption(0);
    // The comparison covers the stored display name, so it fails if the tree kept the plain text
    // instead of the tagged one.
    EXPECT_EQ(*group, expected);
    // ... while the shown name is looked up in the language current now.
    EXPECT_EQ(group->mfn_s_GetName(), "Summary");
}
