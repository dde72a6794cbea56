/*
 * Checks CReportOption, the node type of the report tree, on small trees built by hand. Nodes come
 * from a constructor or from Leaf and are joined with mfn_p_AddChildReport, which hands back the
 * stored copy so that calls can be chained downwards. The cases go from single nodes through
 * display names and file stems to walks over whole trees: export flags, page files and identifier
 * maps. One piece of state lies outside the nodes, the text query, which the display name test
 * installs and has to remove again.
 */
#include <gtest/gtest.h>

#include "report/ReportOption.h"

#include <set>

namespace {

// Both names are the table's English name for the identifier, so names and stems checked on a leaf
// are those the identifier itself gives.
CReportOption Leaf(EReportID id, bool bExport = true) {
    const std::string s = CReportOption::mfn_s_GetReportIDEngName(id);
    return CReportOption(s, s, id, bExport);
}

// The brackets show which part of a name went through the query and which part was added
// afterwards. The first argument is ignored.
std::string fn_s_Bracketed(const char*, const std::string& s) { return "[" + s + "]"; }

// Accepts ASCII letters, digits, '_' and '-' only. An empty stem is refused, since it would leave
// a file name with nothing but its extension.
bool fn_b_IsSafeStem(const std::string& s) {
    if (s.empty()) return false;
    for (unsigned char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    return true;
}

}  // namespace

TEST(ReportOptionNode, EmptyAndNamedConstruction) {
    const CReportOption e;
    EXPECT_EQ(e.mfn_e_GetReportID(), emRIDNone);
    EXPECT_EQ(e.mfn_e_GetReportType(), emRTNone);
    EXPECT_EQ(e.mfn_i_GetItemCount(), 0);
    EXPECT_EQ(e.mfn_e_GetSortFieldType(), emRSFTNone);
    EXPECT_EQ(e.mfn_e_GetSortType(), emRSTDescending);
    EXPECT_TRUE(e.mfn_b_GetExportFlag());
    EXPECT_TRUE(e.mfn_b_IsNeedExport());
    EXPECT_EQ(e.mfn_x_GetChartSize(), CKSize(0, 0));

    // Type, row count and sort fields are not passed in; they follow from the identifier. The
    // false argument reaches the export flag only, and the need-export flag still starts as true.
    const CReportOption n("Name", "Top Referring URL", emRIDTopReferringURLBar, false);
    EXPECT_EQ(n.mfn_e_GetReportType(), emRTHorzBar);
    EXPECT_EQ(n.mfn_i_GetItemCount(), 20);
    EXPECT_EQ(n.mfn_e_GetSortFieldType(), emRSFTVisits);
    CRptSortFieldArray arr;
    n.mfn_v_GetAcceptedSortFieldArray(arr);
    EXPECT_EQ(arr, (CRptSortFieldArray{emRSFTVisits, emRSFTPageviews, emRSFTBandwidth}));
    EXPECT_FALSE(n.mfn_b_GetExportFlag());
    EXPECT_TRUE(n.mfn_b_IsNeedExport());
}

TEST(ReportOptionNode, ChildrenByIndexAndDeepCopies) {
    CReportOption root;
    for (EReportID id : {emRIDDailyURLAccess, emRIDTopURLAccessBar, emRIDTopURLAccessGrid})
        root.mfn_p_AddChildReport(Leaf(id));
    // The returned pointer is the child inside root, not the temporary passed in, so later changes
    // through p4 show up in root. It must not be used after root is assigned below, as that
    // replaces root's children.
    CReportOption* p4 = root.mfn_p_AddChildReport(Leaf(emRIDFolderURLs));
    EXPECT_EQ(p4, root.mfn_p_GetChildReportOption(3));
    EXPECT_EQ(root.mfn_p_GetChildReportOption(4), nullptr);
    EXPECT_EQ(root.mfn_p_GetChildReportOption(-1), nullptr);
    CReportOption got;
    // An index outside 0 to count - 1 is answered with false or a null pointer by the getters and
    // the setter alike; with four children, 4 is the first one too many.
    EXPECT_FALSE(root.mfn_b_GetChildReportOption(4, got));
    EXPECT_FALSE(root.mfn_b_SetChildReport(-1, got));
    ASSERT_TRUE(root.mfn_b_GetChildReportOption(1, got));
    // Index 1 holds emRIDTopURLAccessBar, whose value is 63. The numbers further down are
    // identifiers too: 65 and 66 are the page access bar and grid, 10009 is emRIDFolderURLs.
    EXPECT_EQ(got.mfn_e_GetReportID(), 63);
    ASSERT_TRUE(root.mfn_b_SetChildReport(0, Leaf(emRIDTopPageAccessBar)));
    EXPECT_EQ(root.mfn_p_GetChildReportOption(0)->mfn_e_GetReportID(), 65);

    // A copy owns its own subtree; assigning a node its own child works.
    p4->mfn_p_AddChildReport(Leaf(emRIDTopPageAccessGrid));
    CReportOption copy(root);
    EXPECT_EQ(copy, root);
    // The change is made two levels down, so a copy that shared grandchildren would fail here: the
    // copy's count becomes 3 while root's stays at the default of 50.
    copy.mfn_p_GetChildReportOption(3)->mfn_p_GetChildReportOption(0)->mfn_v_SetItemCount(3);
    EXPECT_NE(copy, root);
    EXPECT_EQ(root.mfn_p_GetChildReportOption(3)->mfn_p_GetChildReportOption(0)->mfn_i_GetItemCount(), 50);
    // The source is owned by the node being assigned. Dropping the old children before the source
    // has been copied would read a destroyed node.
    root = *root.mfn_p_GetChildReportOption(3);
    EXPECT_EQ(root.mfn_e_GetReportID(), 10009);
    ASSERT_EQ(root.mfn_i_GetChildReportsCount(), 1);
    EXPECT_EQ(root.mfn_p_GetChildReportOption(0)->mfn_e_GetReportID(), 66);
    // Appending a node's own child copies it first.
    root.mfn_p_AddChildReport(*root.mfn_p_GetChildReportOption(0));
    EXPECT_EQ(root.mfn_p_GetChildReportOption(1)->mfn_e_GetReportID(), 66);
}

TEST(ReportOptionNames, TrackedFileAndDisplayNames) {
    // The query is shared by all nodes, so it is set back to null further down; left in place, it
    // would put brackets into the display names of later tests.
    fn_v_SetReportTextQuery(&fn_s_Bracketed);
    CReportOption r141 = Leaf(emRIDReferrersOfFile);
    CReportOption r137 = Leaf(emRIDFileGroup);
    CReportOption r138 = Leaf(emRIDFileGeneralStatistics);
    CReportOption r64 = Leaf(emRIDTopURLAccessGrid);
    r141.mfn_v_SetTrackedFileName("download.zip");
    r137.mfn_v_SetTrackedFileName("download.zip");
    r138.mfn_v_SetTrackedFileName("download.zip");
    r64.mfn_v_SetTrackedFileName("download.zip");  // not a per-file report
    // Only the table text goes through the query; the file name is appended outside the brackets,
    // untranslated. The file group's name is the bare file name.
    EXPECT_EQ(r141.mfn_s_GetName(), "[Referrers of] download.zip");
    EXPECT_EQ(r141.mfn_s_GetEngName(), "Referrers of download.zip");
    EXPECT_EQ(r137.mfn_s_GetName(), "download.zip");
    EXPECT_EQ(r137.mfn_s_GetEngName(), "download.zip");
    EXPECT_EQ(r138.mfn_s_GetEngName(), "General Statistics for download.zip");
    EXPECT_EQ(r64.mfn_s_GetEngName(), "Top URL Access");
    EXPECT_EQ(r64.mfn_s_GetName(), "[Top URL Access]");

    // The display name comes from the identifier's table name, not the node's.
    CReportOption isp("ISP", "ISP", emRIDFolderTopISP, true);
    EXPECT_EQ(isp.mfn_s_GetName(), "[Top ISP]");
    EXPECT_EQ(isp.mfn_s_GetEngName(), "ISP");
    // A node without an identifier has an empty table text, which still passes through the query
    // and comes back as the two brackets alone.
    EXPECT_EQ(CReportOption().mfn_s_GetName(), "[]");
    fn_v_SetReportTextQuery(nullptr);
    EXPECT_EQ(isp.mfn_s_GetName(), "Top ISP");

    // Without an English name the name stands in.
    CReportOption byName("Shown", "", emRIDTopURLAccessGrid, true);
    EXPECT_EQ(byName.mfn_s_GetEngName(), "Shown");
}

TEST(ReportOptionNames, FileStemsAreSafeAndDistinct) {
    CReportOption n = Leaf(emRIDTopURLAccessGrid);
    EXPECT_EQ(n.mfn_s_GetReportLinkUpName(), "Top_URL_Access");
    EXPECT_EQ(n.mfn_s_GetReportChartFileName(), "Top_URL_Access.xml");
    // The argument is the extension without its dot: the stem Top_URL_Access and "html" give
    // Top_URL_Access.html.
    n.mfn_v_SetReportFileNameFromName("html");
    EXPECT_EQ(n.mfn_s_GetReportFileName(), "Top_URL_Access.html");

    // Every node that does not name a tracked file: each character but
    // letters, digits and bytes from 0x80 becomes '_' (runs stop at four).
    const struct {
        const char* pcszName;
        const char* pcszStem;
    } rules[] = {
        {"Browsers & Platforms", "Browsers___Platforms"},
        {"Top IP:Port", "Top_IP_Port"},
        {"Top-Level Domain by Visits", "Top_Level_Domain_by_Visits"},
        {"404 (Page Not Found) Errors", "404__Page_Not_Found__Errors"},
        {"Top Dept.", "Top_Dept_"},
        {"../etc/passwd", "___etc_passwd"},
        {"a;rm -rf ..........", "a_rm__rf____"},
        {"\xe4\xb8\xad.zip", "\xe4\xb8\xad_zip"},
    };
    // Each replaced character gives its own '_' up to the limit: " & " gives three, " (" gives
    // two. In the "a;rm" row the final space and ten dots are eleven replaced characters, yet only
    // four '_' remain.
    for (const auto& r : rules)
        EXPECT_EQ(CReportOption(r.pcszName, r.pcszName, emRIDTopURLAccessGrid, true).mfn_s_GetReportLinkUpName(),
                  r.pcszStem)
            << r.pcszName;
    // Identifiers of the tracked-file reports follow the rule too while no
    // tracked file is set, and other reports whatever their tracked name.
    EXPECT_EQ(Leaf(emRIDFileDailyActivityLine).mfn_s_GetReportLinkUpName(), "Daily_Activity");
    CReportOption other = Leaf(emRIDTopURLAccessGrid);
    other.mfn_v_SetTrackedFileName("/dl/a.zip");
    EXPECT_FALSE(other.mfn_b_NamesTrackedFile());
    EXPECT_EQ(other.mfn_s_GetReportLinkUpName(), "Top_URL_Access");

    // Per-tracked-file copies keep the reversible encoding: files that differ
    // only in punctuation, path and shell characters, and long names (cut,
    // with a digest), never share a stem, nor meet the nameless nodes'.
    const std::string long1(300, 'x'), long2 = std::string(299, 'x') + "y";
    // "Report-id2" has the form that nodes without a name use, as in "Report-id-1" below, so it
    // tests for a clash between the two kinds. The long names differ only in their 300th
    // character, beyond the 200 bytes a stem may have.
    const std::string files[] = {"a.zip",      "a_zip",         "a zip",     "a-zip",
                                 "a/zip",      "a..zip",        "/dl/a.zip", "/dl_a.zip",
                                 "/dl/a_zip",  "../etc/passwd", "a;rm -rf",  "\xe4\xb8\xad.zip",
                                 "Report-id2", "Report id2",    long1,       long2};
    std::set<std::string> stems;
    int nNodes = 0;
    // The set drops repeated stems while nNodes counts every call, so the two numbers at the end
    // agree only if no stem came up twice: 2 identifiers with 16 files each plus 4 nameless nodes
    // make 36.
    auto add = [&](const CReportOption& o) {
        const std::string s = o.mfn_s_GetReportLinkUpName();
        EXPECT_TRUE(fn_b_IsSafeStem(s)) << s;
        EXPECT_LE(s.size(), 200u) << s;
        stems.insert(s);
        ++nNodes;
    };
    // Two report identifiers run over the same files, because the reports of one tracked file must
    // not overwrite each other either.
    for (EReportID id : {emRIDFileGroup, emRIDFileDailyActivityLine})
        for (const std::string& f : files) {
            CReportOption r = Leaf(id);
            r.mfn_v_SetTrackedFileName(f.c_str());
            EXPECT_TRUE(r.mfn_b_NamesTrackedFile());
            add(r);
        }
    // The stem of a nameless node carries its identifier's number, here -1 for emRIDNone.
    EXPECT_EQ(CReportOption().mfn_s_GetReportLinkUpName(), "Report-id-1");
    for (EReportID id : {emRIDUnnamed2, emRIDUnnamed3, emRIDUnnamed128, emRIDNone})
        add(CReportOption("", "", id, true));
    EXPECT_EQ(static_cast<int>(stems.size()), nNodes);
}

TEST(ReportOptionTree, ExportFlagsAndCounts) {
    CReportOption group("G", "G", emRIDFolderURLs, true);
    group.mfn_p_AddChildReport(Leaf(emRIDDailyURLAccess));
    group.mfn_p_AddChildReport(Leaf(emRIDTopURLAccessBar, false));
    group.mfn_p_AddChildReport(Leaf(emRIDTopURLAccessGrid));
    // The leaf count ignores flags, whereas the export count leaves out the bar, which was added
    // with export off: 3 against 2. The depth counts the folder itself, so a folder of plain
    // reports has depth 2.
    EXPECT_EQ(group.mfn_i_GetLeafReportCount(), 3);
    EXPECT_EQ(group.mfn_i_GetNeedExportChildReportsCount(), 2);
    EXPECT_EQ(group.mfn_i_GetDeepth(), 2);
    EXPECT_TRUE(group.mfn_b_IsExport());
    EXPECT_EQ(group.mfn_p_GetFirstVisibleChildReportOption()->mfn_e_GetReportID(), 62);

    // No report has data: the folder is not exported, whatever its own flags.
    for (int i : {0, 2}) group.mfn_p_GetChildReportOption(i)->mfn_v_SetNeedExportFlag(false);
    // The bar still has its need-export flag but not its export flag, and the other two now have
    // the reverse. No leaf has both, which is what a folder needs to be exported.
    EXPECT_TRUE(group.mfn_b_GetExportFlag());
    EXPECT_FALSE(group.mfn_b_IsExport());
    EXPECT_EQ(group.mfn_p_GetFirstVisibleChildReportOption(), nullptr);

    // The infect operations only ever set flags.
    CReportOption root;
    root.mfn_v_SetNeedExportFlag(false);
    // g is root's own copy, so the flag changes below do not reach group, which is used again at
    // the end of the test.
    CReportOption* g = root.mfn_p_AddChildReport(group);
    g->mfn_v_SetNeedExportFlag(false);
    root.mfn_v_InfectExportFlag();
    // The bar's need-export flag is still on, but its export flag is off, so it must not switch on
    // the nodes above it.
    EXPECT_FALSE(root.mfn_b_IsNeedExport());
    g->mfn_p_GetChildReportOption(2)->mfn_v_SetNeedExportFlag(true);
    // One call carries the flag from the leaf through g up to root, two levels.
    root.mfn_v_InfectExportFlag();
    EXPECT_TRUE(g->mfn_b_IsNeedExport());
    EXPECT_TRUE(root.mfn_b_IsNeedExport());

    // Default and "all" tests look at the leaves only.
    EXPECT_FALSE(group.mfn_b_IsAll());  // 63 is off
    // A count no report has by default, set on the folder to show that the folder's own settings
    // are not compared.
    group.mfn_v_SetItemCount(999);
    group.mfn_p_GetChildReportOption(1)->mfn_v_SetExportFlag(true);
    EXPECT_TRUE(group.mfn_b_IsAll());
    EXPECT_TRUE(group.mfn_b_IsDefault());  // 63 is exported by default
    // All leaves are exported at this point, so the sort field alone makes both tests fail: "all"
    // also requires the leaves to have their default settings.
    group.mfn_p_GetChildReportOption(2)->mfn_v_SetSortFieldType(emRSFTVisits);
    EXPECT_FALSE(group.mfn_b_IsDefault());
    EXPECT_FALSE(group.mfn_b_IsAll());
}

TEST(ReportOptionTree, PageFilesByBreakMode) {
    // root > category > group > report, plus a tracked-files category of groups.
    CReportOption root;
    root.mfn_p_AddChildReport(Leaf(emRIDFolderResourcesAccessed))
        ->mfn_p_AddChildReport(Leaf(emRIDFolderURLs))
        ->mfn_p_AddChildReport(Leaf(emRIDTopURLAccessBar));
    root.mfn_p_AddChildReport(Leaf(emRIDTrackedFiles))
        ->mfn_p_AddChildReport(Leaf(emRIDFolderTrackedFilesSummary))
        ->mfn_p_AddChildReport(Leaf(emRIDTopTrackedFilesAccessBar));
    CReportOption* cat = root.mfn_p_GetChildReportOption(0);
    CReportOption* grp = cat->mfn_p_GetChildReportOption(0);
    CReportOption* rpt = grp->mfn_p_GetChildReportOption(0);
    CReportOption* tracked = root.mfn_p_GetChildReportOption(1);
    // Each row gives the expected answer per node. The tracked-files category gets its own page in
    // group mode as well as in category mode; in single-page mode only the root has one. The value
    // 7 is no known mode and has to act like emPBMPerGroup.
    struct Case {
        EPageBreakMode mode;
        bool root, cat, grp, rpt, tracked;
    } cases[] = {
        {emPBMPerGroup, false, false, true, false, true},
        {emPBMPerCategory, false, true, false, false, true},
        {emPBMSinglePage, true, false, false, false, false},
        {static_cast<EPageBreakMode>(7), false, false, true, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(root.mfn_b_IsNeedNewFile(c.mode), c.root) << c.mode;
        EXPECT_EQ(cat->mfn_b_IsNeedNewFile(c.mode), c.cat) << c.mode;
        EXPECT_EQ(grp->mfn_b_IsNeedNewFile(c.mode), c.grp) << c.mode;
        EXPECT_EQ(rpt->mfn_b_IsNeedNewFile(c.mode), c.rpt) << c.mode;
        EXPECT_EQ(tracked->mfn_b_IsNeedNewFile(c.mode), c.tracked) << c.mode;
    }
    EXPECT_FALSE(Leaf(emRIDTrackedFiles).mfn_b_IsNeedNewFile(emPBMPerGroup));  // a leaf never gets a page
}

TEST(ReportOptionTree, IdentifierMapsAndCountChanges) {
    CReportOption root;
    CReportOption* cat = root.mfn_p_AddChildReport(Leaf(emRIDFolderGeneralStatistics));
    // The group deliberately repeats its category's identifier. The tree has six nodes, root
    // included, but the map gets five entries because the second insertion replaces the first.
    CReportOption* grp = cat->mfn_p_AddChildReport(Leaf(emRIDFolderGeneralStatistics));
    grp->mfn_p_AddChildReport(Leaf(emRIDGeneralStatistics));
    grp->mfn_p_AddChildReport(Leaf(emRIDTopURLAccessBar));
    grp->mfn_p_AddChildReport(Leaf(emRIDTopURLAccessGrid));
    CReportID2RptPtrMap ptrs;
    root.mfn_v_BuildID2RptPtrMap(ptrs);
    EXPECT_EQ(ptrs.size(), 5u);
    EXPECT_EQ(ptrs[emRIDFolderGeneralStatistics], grp);  // the later node of a pre-order walk

    // The arguments are report type, new count and old count. Both grids stand at 50 and go to 80;
    // the bar stands at 20, so the second call, which expects 99, leaves it alone.
    root.mfn_v_ApplyOptionElementChange2Report(emRTGrid, 80, 50);
    root.mfn_v_ApplyOptionElementChange2Report(emRTHorzBar, 30, 99);  // old count does not match
    CReportID2ItemCountMap counts;
    root.mfn_v_BuildID2ItemCountMap(counts);
    EXPECT_EQ(counts[emRIDGeneralStatistics], 80u);
    EXPECT_EQ(counts[emRIDTopURLAccessGrid], 80u);
    EXPECT_EQ(counts[emRIDTopURLAccessBar], 20u);
}
