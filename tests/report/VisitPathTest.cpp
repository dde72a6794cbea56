// The visit-path index of a set (numbering, subtree sums, page lookups, the
// paths through a page) and report 97 "Top Path Through Access".
#include <gtest/gtest.h>

#include "config/WebLogOption.h"
#include "report/pages/PageRows.h"
#include "report/pages/VisitPathIndex.h"
#include "report/pages/VisitPathPages.h"
#include "store/LogDataManager.h"
#include "tests/report/TopGridPage.h"

using namespace reportfixture;

namespace {

// Adds n visits whose path is the pages given, in order.
void AddPath(CWebVisitPathItem& root, std::initializer_list<const char*> pages, unsigned int n) {
    // The walk steps from node to child, and the tree built up here relies on GetChild making a
    // child that is not there yet. Only the last node gets the hits: {"/a", "/f"} with 3 raises /a
    // /f by 3 and leaves the count of /a alone. With n = 0 the nodes still come into being, which
    // later tests use for paths that end no visit.
    CWebVisitPathItem* p = &root;
    for (const char* pcszPage : pages) p = p->mfn_p_GetChild(pcszPage);
    p->m_dwHits += n;
}

// The page sequence that ends at node i, joined with blanks.
std::string PathOf(const CVisitPathIndex& idx, uint32_t i) {
    std::string s;
    // Climbs from the end of the path to the root, putting pages in front. Node 3 gives "/b", then
    // "/f /b", then "/a /f /b". The root is the node whose parent is kNone; its own page is never
    // added, so node 0 gives an empty string.
    for (; idx.mfn_dw_GetParent(i) != CVisitPathIndex::kNone; i = idx.mfn_dw_GetParent(i))
        s = std::string(idx.mfn_pcsz_GetPage(i)) + (s.empty() ? "" : " ") + s;
    return s;
}

// Tree: /b 2 | /a 1 | /a /f 3 | /a /f /b 4 | /f /x /f /y 5.
class VisitPathTree : public ::testing::Test {
protected:
    VisitPathTree() {
        // /b goes in before /a on purpose: the index must number by page order, not by the order
        // of insertion.
        AddPath(root, {"/b"}, 2);
        AddPath(root, {"/a"}, 1);
        AddPath(root, {"/a", "/f"}, 3);
        AddPath(root, {"/a", "/f", "/b"}, 4);
        // One path with /f twice and three nodes above its end that have no hits of their own.
        AddPath(root, {"/f", "/x", "/f", "/y"}, 5);
    }
    CWebVisitPathItem root;
};

TEST_F(VisitPathTree, NumbersFollowThePageOrderWithSubtreeSums) {
    const CVisitPathIndex idx(root);
    // Eight page nodes and the root, which is number 0.
    ASSERT_EQ(idx.mfn_dw_GetNodeCount(), 9u);
    const char* const order[] = {"", "/a", "/a /f", "/a /f /b", "/b", "/f", "/f /x", "/f /x /f", "/f /x /f /y"};
    for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(PathOf(idx, i), order[i]) << i;
    // 2 + 1 + 3 + 4 + 5. The root's sum covers the whole tree.
    EXPECT_EQ(idx.mfn_i64_GetSubtreeHits(0), 15);
    // 1 + 3 + 4: the hits of /a itself, of /a /f and of /a /f /b.
    EXPECT_EQ(idx.mfn_i64_GetSubtreeHits(1), 8);  // through /a
    // The end is exclusive. The subtree of /a is the nodes 1, 2 and 3, so it ends at 4; the last
    // leaf ends at the node count.
    EXPECT_EQ(idx.mfn_dw_GetSubtreeEnd(1), 4u);
    EXPECT_EQ(idx.mfn_dw_GetSubtreeEnd(8), 9u);
    std::vector<uint32_t> children;
    // A node's first child has the next number, and the end of a child's subtree is the number of
    // its next sibling. From the root this goes 1 (/a), 4 (/b), 5 (/f) and stops at 9, the root's
    // own end.
    for (uint32_t j = 1; j < idx.mfn_dw_GetSubtreeEnd(0); j = idx.mfn_dw_GetSubtreeEnd(j)) children.push_back(j);
    EXPECT_EQ(children, (std::vector<uint32_t>{1, 4, 5}));
}

TEST_F(VisitPathTree, PageNodesAndPathsThroughAPage) {
    const CVisitPathIndex idx(root);
    std::vector<uint32_t> v;
    idx.mfn_v_GetPageNodes("/f", v);
    // /a /f, /f and /f /x /f: a page is found at any depth, in ascending node order.
    EXPECT_EQ(v, (std::vector<uint32_t>{2, 5, 7}));
    idx.mfn_v_GetPageNodes("/F", v);  // exact bytes
    // v still held three numbers from the lookup before, so this also shows that a lookup replaces
    // the result and does not append to it.
    EXPECT_TRUE(v.empty());
    // /a /f and /a /f /b; the /f /x /f /y visit once although /f occurs twice.
    idx.mfn_v_GetPathEndsThroughPage("/f", v);
    // Nodes 5 and 7 hold /f but have no hits, so no path ends there. Node 8 lies in the subtrees
    // of both and must still be listed once.
    EXPECT_EQ(v, (std::vector<uint32_t>{2, 3, 8}));
    idx.mfn_v_GetPathEnds(v);
    // Ranking for 2 brings the two largest counts to the front, 5 and 4 hits, and keeps the other
    // ends in the vector: all five are still there.
    idx.mfn_v_RankPathEnds(v, 2);
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(PathOf(idx, v[0]), "/f /x /f /y");
    EXPECT_EQ(PathOf(idx, v[1]), "/a /f /b");
}

// Numbered on several threads, a tree gets the numbers, parents, subtree
// ends and sums, pages and path ends of the walk on one thread: here with
// many first pages, deep and empty subtrees, and more threads than first
// pages in the small case.
TEST(VisitPathIndexThreads, SameIndexForAnyThreadCount) {
    CWebVisitPathItem big;
    unsigned int n = 1;
    for (int a = 0; a < 40; ++a)
        for (int b = 0; b < a % 7; ++b)
            for (int c = 0; c < (a + b) % 4; ++c) {
                // 37 and 41 share no factor, so the 40 values of a give 40 different names in
                // scrambled order. A multiple of 7 adds nothing, as b then has no round.
                const std::string sA = "/p" + std::to_string(a * 37 % 41), sB = "/q" + std::to_string(b);
                // Third pages use the same "/p" names as first pages, so one page occurs at
                // different depths and the page lookup has to gather it from several subtrees.
                const std::string sC = "/p" + std::to_string(c);
                // n runs on through both calls, and the remainders are 0 now and then, which gives
                // nodes that end no visit.
                AddPath(big, {sA.c_str(), sB.c_str(), sC.c_str()}, n++ % 5);
                AddPath(big, {sA.c_str()}, n++ % 3);
            }
    CWebVisitPathItem small;
    // Two first pages for up to 8 threads: some threads find no subtree to number. With the root
    // and /a /c the tree has four nodes, just above the bound asserted below.
    AddPath(small, {"/b"}, 2);
    AddPath(small, {"/a", "/c"}, 1);
    for (const CWebVisitPathItem* pRoot : {&big, &small}) {
        const CVisitPathIndex one(*pRoot);
        ASSERT_GT(one.mfn_dw_GetNodeCount(), 3u);
        for (unsigned int nThreads : {2u, 3u, 8u}) {
            const CVisitPathIndex idx(*pRoot, nThreads);
            // Must stop the test on a mismatch: the loop below runs to the count of the first
            // index and would read past the end of a shorter one.
            ASSERT_EQ(idx.mfn_dw_GetNodeCount(), one.mfn_dw_GetNodeCount()) << nThreads;
            for (uint32_t i = 0; i < one.mfn_dw_GetNodeCount(); ++i) {
                SCOPED_TRACE(testing::Message() << nThreads << " threads, node " << i);
                // Compares addresses: both indexes point into the same tree, so a number has to
                // stand for the very same node and not just for one with equal values. The tree
                // must therefore outlive its indexes.
                EXPECT_EQ(&idx.mfn_x_GetNode(i), &one.mfn_x_GetNode(i));
                EXPECT_STREQ(idx.mfn_pcsz_GetPage(i), one.mfn_pcsz_GetPage(i));
                EXPECT_EQ(idx.mfn_dw_GetParent(i), one.mfn_dw_GetParent(i));
                EXPECT_EQ(idx.mfn_dw_GetSubtreeEnd(i), one.mfn_dw_GetSubtreeEnd(i));
                EXPECT_EQ(idx.mfn_i64_GetSubtreeHits(i), one.mfn_i64_GetSubtreeHits(i));
                // Checked against the hits in the tree itself, so an error shared by both indexes
                // would show too.
                EXPECT_EQ(idx.mfn_dw_GetPathEnds(i), one.mfn_x_GetNode(i).m_dwHits);
            }
            std::vector<uint32_t> a, b;
            idx.mfn_v_GetPathEnds(a);
            one.mfn_v_GetPathEnds(b);
            idx.mfn_v_RankPathEnds(a, 5);
            one.mfn_v_RankPathEnds(b, 5);
            // Only the first 5 places are ranked, so the rest is cut off before comparing. The
            // minimum keeps resize from padding with zeros: the small tree has just two path ends,
            // /b and /a /c.
            a.resize(std::min<size_t>(a.size(), 5));
            b.resize(std::min<size_t>(b.size(), 5));
            EXPECT_EQ(a, b);
        }
    }
}

TEST_F(VisitPathTree, RenderingNumbersTheSteps) {
    const CVisitPathIndex idx(root);
    // Both outputs start with values that no case expects, so the first case, the root, shows that
    // they are overwritten even when there is no step to write.
    std::string s = "old";
    int nSteps = -1;
    // Node numbers are those of the fixture's index: 4 is /b, 3 is /a /f /b and 2 is /a /f. The
    // style is the site address and whether to link. The break and the blank stand between steps,
    // so a single step has neither.
    const struct {
        uint32_t dwNode;
        SVisitPathStyle style;
        int nSteps;
        const char* pcszText;
    } cases[] = {
        {0, {"http://s", true}, 0, ""},
        {4, {"", false}, 1, "1.&nbsp;/b"},
        {3, {"", false}, 3, "1.&nbsp;/a<br>\n&nbsp;2.&nbsp;/f<br>\n&nbsp;3.&nbsp;/b"},
        {2,
         {"http://s", true},
         2,
         "1.&nbsp;<a href=\"http://s/a\" target=_blank>/a</a><br>\n&nbsp;"
         "2.&nbsp;<a href=\"http://s/f\" target=_blank>/f</a>"},
        {4, {"", true}, 1, "1.&nbsp;<a href=\"/b\" target=_blank>/b</a>"},  // no site address
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(fn_b_ExportPath(idx, c.dwNode, c.style, nSteps, s));
        EXPECT_EQ(nSteps, c.nSteps) << c.dwNode;
        EXPECT_EQ(s, c.pcszText) << c.dwNode;
    }
}

// Report 97 over a page whose path tree starts empty. The link option is global state shared with
// other tests, so the constructor saves it and the destructor puts it back. The saved value is
// declared after the page and is thus read only once the page is built.
class TopPaths : public ::testing::Test {
protected:
    TopPaths() : m_bOldLinks(Links()) {
        page.period.m_PathTree.mfn_v_Reset();
        page.period.m_TotalData.m_i64PathHits = 0;
    }
    ~TopPaths() override { Links() = m_bOldLinks; }
    static bool& Links() { return g_pDataManager->mfn_x_GetWebLogOption().m_ReportExportOption.m_bDisplayFileAsLink; }

    // Raises the path total along with the tree, because the percentages are shares of that total.
    // A test that calls AddPath directly leaves the total as it was.
    void Add(std::initializer_list<const char*> pages, unsigned int n) {
        AddPath(page.period.m_PathTree, pages, n);
        page.period.m_TotalData.m_i64PathHits += n;
    }
    CTableCells Table(int nItems = 50, bool* pb = nullptr) {
        // The raw text stays in html for searches that the parsed cells would not allow.
        html = page.Render(fn_x_GetVisitPathRows(), 97, nItems, emRSFTHits, pb);
        return fn_x_ParseTable(html);
    }

    CBuilderPage page;
    std::string html;

private:
    bool m_bOldLinks;
};

TEST_F(TopPaths, RowsSubtotalAndTotal) {
    Links() = false;
    Add({"/", "/a"}, 3);
    Add({"/b"}, 3);
    Add({"/", "/c", "/d"}, 1);
    Add({"/"}, 1);
    const CTableCells rows = Table(2);
    // The header, two items, then Subtotal and Total.
    ASSERT_EQ(rows.size(), 1u + 2 + 2);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"", "Path", "Visits", "% of Total"}));
    // Equal counts in page order: "/ /a" before "/b".
    EXPECT_EQ(rows[1], (std::vector<std::string>{"1", "1.&nbsp;/<br>\n&nbsp;2.&nbsp;/a", "3", "37.50%"}));
    EXPECT_EQ(rows[2], (std::vector<std::string>{"2", "1.&nbsp;/b", "3", "37.50%"}));
    // 3 + 3 of the 8 visits. The Subtotal covers the rows shown, the Total all paths.
    EXPECT_EQ(rows[3], (std::vector<std::string>{"", "Subtotal", "6", "75.00%"}));
    EXPECT_EQ(rows[4], (std::vector<std::string>{"", "Total", "8", "100.00%"}));
    EXPECT_EQ(html.find("<a"), std::string::npos);
    // Item count 0: the summary rows alone.
    const CTableCells none = Table(0);
    ASSERT_EQ(none.size(), 3u);
    EXPECT_EQ(none[1], (std::vector<std::string>{"", "Subtotal", "0", "0.00%"}));
    EXPECT_EQ(none[2][3], "100.00%");
}

TEST_F(TopPaths, LinksGoToTheSitePage) {
    Links() = true;
    Add({"/a", "/b"}, 1);
    const CTableCells rows = Table();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1][1],
              "1.&nbsp;<a href=\"http://www.example.com/a\" target=_blank>/a</a><br>\n&nbsp;"
              "2.&nbsp;<a href=\"http://www.example.com/b\" target=_blank>/b</a>");
}

TEST_F(TopPaths, HostilePagesNeverBreakTheLink) {
    Links() = true;
    Add({"/x\"onmouseover=\"alert(1)", "/<script>alert(1)</script>&"}, 2);
    Add({"javascript:alert(1)"}, 1);
    page.store.m_pProject = nullptr;  // no site address: the page is the target
    // Has to come after the Add calls, which raise the total to 3.
    page.period.m_TotalData.m_i64PathHits = 0;  // and a zero path total
    Table();
    EXPECT_EQ(html.find("\"onmouseover"), std::string::npos);
    EXPECT_NE(html.find("href=\"/x&quot;onmouseover=&quot;alert(1)\""), std::string::npos);
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("href=\"javascript"), std::string::npos);
    // 2 visits divided by a total of 0 would print as inf, and 0 by 0 as nan.
    EXPECT_EQ(html.find("nan"), std::string::npos);
    EXPECT_EQ(html.find("inf"), std::string::npos);
}

TEST_F(TopPaths, NoPathEndWritesNothing) {
    // Starts false, so the true below is the builder's answer: nothing to show counts as success.
    bool bResult = false;
    EXPECT_TRUE(Table(50, &bResult).empty());
    EXPECT_TRUE(bResult);
    AddPath(page.period.m_PathTree, {"/a"}, 0);  //a node that ends no visit
    EXPECT_TRUE(Table().empty());
    EXPECT_EQ(html.find("[table"), std::string::npos);
}

TEST_F(TopPaths, OneIndexPerSet) {
    Add({"/a"}, 1);
    const CVisitPathIndex* pFirst = &fn_x_GetVisitPathIndex(page.gen);
    // The same object again: the index is built once for the current set and kept.
    EXPECT_EQ(&fn_x_GetVisitPathIndex(page.gen), pFirst);
    // Changing the day is what makes the kept index out of date; adding to the tree alone does not
    // tell the generator. The new index has the root, /a and /b. It is checked by its node count,
    // as its address could be the old one again.
    page.gen.m_nCurDayIdx = 20240304;  // the next set
    Add({"/b"}, 1);
    const CVisitPathIndex& next = fn_x_GetVisitPathIndex(page.gen);
    EXPECT_EQ(next.mfn_dw_GetNodeCount(), 3u);
}

}  // namespace
