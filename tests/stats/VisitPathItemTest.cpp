/*
 * Builds trees of visit paths and checks how they are counted, ranked, stored, copied and looked
 * up. A node stands for one path from the root, and m_dwHits on it counts the visits that ended
 * exactly there. The Visit helper fills a tree through mfn_p_GetChild and Names reads a node's
 * path back, so most tests are a fill followed by queries on the root. The archive tests compare
 * raw bytes put together by hand, which pins the stored format along with the behaviour.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/KException.h"
#include "stats/BaseStatData.h"
#include "stats/VisitPathItem.h"
#include "tests/stats/StatTestUtil.h"

using namespace statstest;
using kvsatest::Hex;

namespace {
// Walks the pages from the root and ends one visit there.
CWebVisitPathItem* Visit(CWebVisitPathItem& root, std::initializer_list<const char*> pages, unsigned int n = 1) {
    // mfn_p_GetChild makes a child that is not there yet, so walking is also building. Only the
    // last node gets the n visits; the pages passed on the way keep their counts.
    CWebVisitPathItem* p = &root;
    for (const char* page : pages) p = p->mfn_p_GetChild(page);
    p->m_dwHits += n;
    return p;
}
// The root has no entry in the list: a node at depth 3 gives three names. They are copied into
// std::string so that they can be compared with plain literals.
std::vector<std::string> Names(const CWebVisitPathItem& node) {
    kvector<CFixedStrMapKeyString> v;
    node.mfn_v_BuildPageFileNameArray(v);
    std::vector<std::string> out;
    for (const auto& k : v) out.emplace_back(k.c_str());
    return out;
}
}  // namespace

TEST(VisitPath, FreshRoot) {
    CWebVisitPathItem root;
    EXPECT_EQ(root.mfn_i64_GetHitsCount(), 0);
    // The root counts as a node, yet it sits at depth 0 and is no path end, so both sorted lists
    // stay empty.
    EXPECT_EQ(root.mfn_i_GetNodeCount(), 1);
    EXPECT_EQ(root.mfn_i_GetMaxDepth(), 0);
    kvector<CWebVisitPathItem*> v;
    root.mfn_v_GetSortedPathItemArray(v, false);
    root.mfn_v_GetSortedPathItemArray(v, true);
    EXPECT_TRUE(v.empty());
    EXPECT_EQ(Hex(Bytes(root)), Hex(Le32(0) + Bool(false)));
}

TEST(VisitPath, PathsAreCountedAndRanked) {
    CWebVisitPathItem root;
    // A occurs twice on this path and gets two nodes, because a node belongs to a path and not to
    // a page.
    CWebVisitPathItem* aba = Visit(root, {"A", "B", "A"});
    EXPECT_EQ(aba->m_iDepth, 3);
    EXPECT_EQ(Names(*aba), (std::vector<std::string>{"A", "B", "A"}));
    CWebVisitPathItem* a = root.mfn_p_GetChild("A");
    EXPECT_EQ(a, root.mfn_p_GetChild("A"));
    EXPECT_STREQ(a->m_PageName.c_str(), "A");
    Visit(root, {"A"}, 2);
    Visit(root, {"C"}, 1);
    Visit(root, {"C", "D"}, 5);
    root.mfn_p_GetChild("E");  // a page that ends no visit
    // 1 for A>B>A, 2 for A, 1 for C and 5 for C>D make 9.
    EXPECT_EQ(root.mfn_i64_GetHitsCount(), 9);
    // Only visits that ended at depth 1 count here: 2 on A and 1 on C.
    EXPECT_EQ(root.mfn_i64_GetSingleAccessHitsCount(), 3);
    // The root, A, A>B, A>B>A, C, C>D and E; nodes without visits are counted too.
    EXPECT_EQ(root.mfn_i_GetNodeCount(), 7);
    EXPECT_EQ(root.mfn_i_GetMaxDepth(), 3);

    kvector<CWebVisitPathItem*> all;
    root.mfn_v_GetSortedPathItemArray(all, false);
    // The counts come out as 5, 2, 1, 1. A>B and E ended no visit and are left out.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0]->m_dwHits, 5u);
    EXPECT_EQ(all[1], a);
    EXPECT_EQ(all[3]->m_dwHits, 1u);
    // Top level only: the depth-2 node with 5 visits and everything below depth 1 stay out.
    kvector<CWebVisitPathItem*> top;
    root.mfn_v_GetSortedPathItemArray(top, true);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0], a);
    EXPECT_STREQ(top[1]->m_PageName.c_str(), "C");
}

// Equal counts are ranked by the paths alone: a tree filled in another
// order (a day made of pieces, a tree read back) ranks its ends the same,
// so the day trim keeps the same ones at its cut.
TEST(VisitPath, EqualCountsRankAlikeWhateverTheFillOrder) {
    // Enough pages under one node that its child map holds chains, whose
    // walk order follows the order the pages came in.
    std::vector<std::string> pages{"/a"};
    for (int i = 0; i < 3000; ++i) pages.push_back("/p" + std::to_string(i));
    std::vector<std::vector<const char*>> paths;
    for (const std::string& p : pages) paths.push_back({p.c_str()});
    // pages[0] is "/a" itself, so these are /a>/a and 39 more paths below /a. Together with /a
    // alone they make the 41 ends that get a count of 2.
    for (size_t i = 0; i < 40; ++i) paths.push_back({"/a", pages[i].c_str()});
    auto ranked = [&](bool bReversed) {
        CWebVisitPathItem root;
        for (size_t i = 0; i < paths.size(); ++i) {
            const auto& path = paths[bReversed ? paths.size() - 1 - i : i];
            CWebVisitPathItem* p = &root;
            for (const char* page : path) p = p->mfn_p_GetChild(page);
            p->m_dwHits += (std::string(path[0]) == "/a") ? 2 : 1;  // one count above the rest
        }
        kvector<CWebVisitPathItem*> v;
        root.mfn_v_ClearFlagsAndGetSortedPathItemArray(v);
        std::vector<std::string> out;
        for (const CWebVisitPathItem* p : v) {
            // Path and count go into one string, since node pointers of two separate trees could
            // not be compared.
            std::string s;
            for (const std::string& n : Names(*p)) s += n + ">";
            out.push_back(s + std::to_string(p->m_dwHits));
        }
        return out;
    };
    const std::vector<std::string> forward = ranked(false), backward = ranked(true);
    ASSERT_EQ(forward.size(), paths.size());
    EXPECT_EQ(forward, backward);
    for (size_t i = 0; i < 41; ++i) EXPECT_EQ(forward[i].substr(0, 3), "/a>") << forward[i];
}

TEST(VisitPath, ArchiveWritesFlaggedSubtreesOnly) {
    CWebVisitPathItem root;
    Visit(root, {"A", "B"}, 3);
    Visit(root, {"C"}, 1);
    // Nothing is flagged, so the visits below the root leave no trace in the bytes.
    EXPECT_EQ(Hex(Bytes(root)), Hex(Le32(0) + Bool(false)));
    root.mfn_p_GetChild("A")->mfn_p_GetChild("B")->m_dwFlags = kStatFlagSave;
    EXPECT_EQ(Hex(Bytes(root)), Hex(Le32(0) + Bool(false)));  // unflagged parent hides it
    // Carries the flag of B up to A, which opens the way to B for the writer. C has no flagged
    // node below it and stays out.
    root.mfn_v_InfectFlags();
    const std::string bytes = Bytes(root);
    // Each node writes its count, then a true byte, the name and the record of every child it
    // saves, and a false byte to end the list. The three false bytes at the end close B, A and the
    // root.
    EXPECT_EQ(Hex(bytes), Hex(Le32(0) + Bool(true) + Str("A") + Le32(0) + Bool(true) + Str("B") + Le32(3) +
                              Bool(false) + Bool(false) + Bool(false)));
    CWebVisitPathItem back;
    // Loading replaces what the tree held: the three nodes counted below are the root, A and B,
    // without "stale".
    Visit(back, {"stale"});
    Load(bytes, back);
    EXPECT_EQ(back.mfn_i_GetNodeCount(), 3);
    CWebVisitPathItem* b = back.mfn_p_GetChild("A")->mfn_p_GetChild("B");
    EXPECT_EQ(b->m_dwHits, 3u);
    EXPECT_EQ(b->m_iDepth, 2);
    // Flags are not part of the stored form, so a loaded node starts unflagged although its source
    // was marked.
    EXPECT_EQ(b->m_dwFlags, 0u);
    EXPECT_EQ(Names(*b), (std::vector<std::string>{"A", "B"}));
    root.mfn_v_ClearFlags();
    EXPECT_EQ(root.mfn_p_GetChild("A")->m_dwFlags, 0u);
    ExpectEveryTruncationThrows<CWebVisitPathItem>(bytes);
}

TEST(VisitPath, RepeatedNameInTheFileKeepsTheLaterRecord) {
    // The first A has 1 visit and a child X, the second A has 7 visits and no child. Two nodes
    // remain, so the later record replaces the children as well as the count.
    const std::string bytes = Le32(0) + Bool(true) + Str("A") + Le32(1) + Bool(true) + Str("X") + Le32(1) +
                              Bool(false) + Bool(false) + Bool(true) + Str("A") + Le32(7) + Bool(false) + Bool(false);
    CWebVisitPathItem root;
    Load(bytes, root);
    EXPECT_EQ(root.mfn_i_GetNodeCount(), 2);
    EXPECT_EQ(root.mfn_p_GetChild("A")->m_dwHits, 7u);
}

TEST(VisitPath, AddAndAssignCopyTrees) {
    CWebVisitPathItem src;
    Visit(src, {"A", "B"}, 2);
    src.mfn_p_GetChild("A")->m_dwFlags = kStatFlagSave;
    CWebVisitPathItem sum;
    sum += src;
    EXPECT_EQ(sum.mfn_p_GetChild("A")->mfn_p_GetChild("B")->m_dwHits, 2u);
    // Adding into an empty tree brings the flags along with the counts.
    EXPECT_EQ(sum.mfn_p_GetChild("A")->m_dwFlags, kStatFlagSave);
    EXPECT_EQ(sum.mfn_p_GetChild("A")->mfn_p_GetChild("B")->m_iDepth, 2);
    sum += src;
    EXPECT_EQ(sum.mfn_i64_GetHitsCount(), 4);

    CWebVisitPathItem parent;
    CWebVisitPathItem* target = parent.mfn_p_GetChild("keep-name");
    Visit(*target, {"old"});
    *target = src;
    // Assignment replaces the contents of a node but not its place in a tree: name and parent
    // stay, and the copied children point to the target instead of to src.
    EXPECT_STREQ(target->m_PageName.c_str(), "keep-name");
    EXPECT_EQ(target->m_pParent, &parent);
    EXPECT_EQ(target->mfn_i_GetNodeCount(), 3);  // "old" is gone
    EXPECT_EQ(target->mfn_p_GetChild("A")->m_pParent, target);
    target->mfn_v_Reset();
    // A reset, unlike an assignment, also cuts the link to the parent.
    EXPECT_EQ(target->m_pParent, nullptr);
    EXPECT_EQ(target->mfn_i_GetNodeCount(), 1);
}

TEST(VisitPath, DeepDamagedInputIsRefused) {
    kvsatest::ScopedValue<bool> quiet(g_bQuiteMode, true);
    std::string deep = Le32(0);
    // Each round opens a child inside the one before and none is closed, so the data nests 100000
    // levels. The load has to end in a CKException, not in an exhausted stack.
    for (int i = 0; i < 100000; ++i) deep += Bool(true) + Str("p") + Le32(0);
    CWebVisitPathItem root;
    // Counted after the root exists and before the load, so the comparison at the end shows that
    // nodes made before the throw are given back.
    const uint64_t nLive = LiveArenaItems();
    EXPECT_THROW(Load(deep, root), CKException);
    root.mfn_v_Reset();
    EXPECT_EQ(LiveArenaItems(), nLive);
}

// The name-and-hash form of a child lookup meets the same nodes as the name
// form, in a node whose children are still one list and in one that grew a
// table; the hit sum walks both forms whole.
TEST(VisitPath, HashedChildLookupAndHitSumOverListAndTable) {
    for (int nChildren : {3, 200}) {
        CWebVisitPathItem root;
        int64_t nWant = 0;
        for (int i = 0; i < nChildren; ++i) {
            const std::string page = "/p" + std::to_string(i);
            size_t nLen = 0;
            // The hash function also fills nLen, which the lookup below needs together with the
            // hash.
            const unsigned int h = fn_dw_HashFixedStrMapKey(page.c_str(), nLen);
            // This first lookup makes the node. If the two forms disagreed on the hash, the lookup
            // by name would make a second one and the pointers would differ.
            CWebVisitPathItem* pByHash = root.mfn_p_GetChild(page.c_str(), nLen, h);
            ASSERT_EQ(pByHash, root.mfn_p_GetChild(page.c_str())) << page;
            EXPECT_EQ(pByHash->m_iDepth, 1);
            EXPECT_STREQ(pByHash->m_PageName.c_str(), page.c_str());
            pByHash->m_dwHits += static_cast<unsigned int>(i);
            Visit(root, {page.c_str(), "/q"}, 2);
            // i visits on the page and 2 on "/q" below it: three children give 2 + 3 + 4 = 9.
            nWant += i + 2;
        }
        EXPECT_EQ(root.mfn_i_GetNodeCount(), 1 + 2 * nChildren) << nChildren;
        EXPECT_EQ(root.mfn_i64_GetHitsCount(), nWant) << nChildren;
    }
    CWebVisitPathItem root;
    // A null name is taken as the empty name and leads to the same node.
    EXPECT_EQ(root.mfn_p_GetChild(nullptr), root.mfn_p_GetChild(""));
}
