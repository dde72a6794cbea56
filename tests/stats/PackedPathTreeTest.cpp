// The flat path tree a period sum reads day files into: adding it must leave
// the period's tree exactly as adding the tree the node reader builds does,
// down to the walk order of every child map (the day trim breaks ties in
// walk order), also for pages repeated under one node, empty page names and
// child maps that grow several times.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/KException.h"
#include "stats/PackedPathTree.h"
#include "stats/VisitPathItem.h"
#include "tests/stats/StatTestUtil.h"

using namespace statstest;

namespace {

// The archive form of a random subtree: pages from a small vocabulary (so
// that days share nodes), now and then a page repeated among its siblings.
std::string RandomNode(std::mt19937& rng, int iDepth, int nChildren) {
    std::string s = Le32(rng() % 4 == 0 ? rng() % 9 : 0);
    std::vector<std::string> siblings;
    for (int i = 0; i < nChildren; ++i) {
        std::string page;
        if (!siblings.empty() && rng() % 16 == 0)
            page = siblings[rng() % siblings.size()];
        else if (rng() % 64 == 0)
            page = "";
        else
            page = "/p" + std::to_string(rng() % (iDepth == 0 ? 900 : 40));
        siblings.push_back(page);
        const int nNext = iDepth >= 4 ? 0 : static_cast<int>(rng() % (iDepth == 0 ? 6 : 4));
        s += Bool(true) + Key(page) + RandomNode(rng, iDepth + 1, nNext);
    }
    return s + Bool(false);
}

// Every node in walk order: depth, page, hits, flags, bucket count, and
// whether parent and name point where they should.
void Dump(const CWebVisitPathItem& node, std::string& out) {
    out += std::to_string(node.m_iDepth) + " " + node.m_PageName.c_str() + " " + std::to_string(node.m_dwHits) + " " +
           std::to_string(node.m_dwFlags) + " " + std::to_string(node.m_ChildMap.GetHashTableSize()) + "\n";
    for (auto* p = node.m_ChildMap.mfn_p_GetFirstAssoc(); p; p = node.m_ChildMap.mfn_p_GetNextAssoc(p)) {
        EXPECT_EQ(p->value.m_pParent, &node);
        EXPECT_EQ(p->value.m_PageName.c_str(), p->key.c_str());
        Dump(p->value, out);
    }
}
std::string Dump(const CWebVisitPathItem& root) {
    std::string out;
    Dump(root, out);
    return out;
}

void ReadPacked(const std::string& bytes, CPackedPathTree& packed) {
    kvsatest::LoadArchiveBytes(bytes, [&](CKArchive& ar) { packed.mfn_v_Read(ar); });
}

}  // namespace

TEST(PackedPathTree, AddsDaysAsTheNodeReaderDoes) {
    // Root maps of up to 900 pages grow 17 -> 163 -> 683 -> 3001.
    for (int nRoot : {0, 5, 18, 19, 170, 700, 2000}) {
        SCOPED_TRACE(nRoot);
        std::mt19937 rng(static_cast<unsigned int>(nRoot) + 7);
        CWebVisitPathItem byNodes, byPacked;
        CPackedPathTree packed;
        for (int day = 0; day < 4; ++day) {
            const std::string bytes = RandomNode(rng, 0, nRoot + day * 3);
            CWebVisitPathItem read;
            Load(bytes, read);
            byNodes += read;
            ReadPacked(bytes, packed);
            packed.mfn_v_AddTo(byPacked);
            ASSERT_EQ(Dump(byPacked), Dump(byNodes)) << "after day " << day;
        }
    }
}

// The two halves of an addition, the first half of each day run before the
// second half of the day before (as two summing threads may run them), end
// with the tree the whole additions give.
TEST(PackedPathTree, HalvesOfAnAdditionGiveTheWholeOneInAnyOverlap) {
    for (int nRoot : {0, 5, 170, 2000}) {
        SCOPED_TRACE(nRoot);
        std::mt19937 rng(static_cast<unsigned int>(nRoot) + 11);
        CWebVisitPathItem whole, halves;
        std::vector<CPackedPathTree> days(4);
        std::vector<std::vector<CWebVisitPathItem*>> roots(days.size());
        for (size_t d = 0; d < days.size(); ++d) {
            ReadPacked(RandomNode(rng, 0, nRoot + static_cast<int>(d) * 3), days[d]);
            days[d].mfn_v_AddTo(whole);
        }
        days[0].mfn_v_AddRootAndFirstPart(halves, roots[0]);
        for (size_t d = 1; d < days.size(); ++d) {
            days[d].mfn_v_AddRootAndFirstPart(halves, roots[d]);
            days[d - 1].mfn_v_AddSecondPart(roots[d - 1]);
        }
        days.back().mfn_v_AddSecondPart(roots.back());
        EXPECT_EQ(Dump(halves), Dump(whole));
        // Both parts hold nodes where the root has children of either kind.
        if (nRoot >= 170) {
            size_t nFirst = 0;
            for (auto* p = halves.m_ChildMap.mfn_p_GetFirstAssoc(); p; p = halves.m_ChildMap.mfn_p_GetNextAssoc(p))
                nFirst += CPackedPathTree::fn_n_RootPart(p->value) == 0;
            EXPECT_GT(nFirst, 0u);
            EXPECT_LT(nFirst, halves.m_ChildMap.GetCount());
        }
    }
}

TEST(PackedPathTree, RepeatedPageReplacesItsSubtreeAndMovesToTheFront) {
    // A, B (bucket of its own), then A again with another subtree: the second
    // A wins, and adding it into an existing tree keeps the reader's order.
    const std::string bytes = Le32(1) + Bool(true) + Key("A") + Le32(2) + Bool(true) + Key("x") + Le32(3) +
                              Bool(false) + Bool(false) + Bool(true) + Key("B") + Le32(4) + Bool(false) + Bool(true) +
                              Key("A") + Le32(5) + Bool(false) + Bool(false);
    CWebVisitPathItem byNodes, byPacked;
    for (CWebVisitPathItem* t : {&byNodes, &byPacked}) {
        t->mfn_p_GetChild("B")->m_dwHits = 1;
        t->mfn_p_GetChild("A")->mfn_p_GetChild("y")->m_dwHits = 1;
    }
    CWebVisitPathItem read;
    Load(bytes, read);
    byNodes += read;
    CPackedPathTree packed;
    ReadPacked(bytes, packed);
    packed.mfn_v_AddTo(byPacked);
    EXPECT_EQ(Dump(byPacked), Dump(byNodes));
    EXPECT_EQ(byPacked.mfn_p_GetChild("A")->m_dwHits, 5u);
    EXPECT_EQ(byPacked.mfn_p_GetChild("A")->mfn_p_GetChild("x")->m_dwHits, 0u);  // created empty by the lookup
}

TEST(PackedPathTree, DamagedFormsThrowAndTheObjectCanBeReused) {
    kvsatest::ScopedValue<bool> quiet(g_bQuiteMode, true);
    std::mt19937 rng(3);
    const std::string good = RandomNode(rng, 0, 30);
    CPackedPathTree packed;
    for (size_t n : {size_t{0}, size_t{3}, size_t{5}, good.size() / 2, good.size() - 1})
        EXPECT_THROW(ReadPacked(good.substr(0, n), packed), CKException) << n;
    // Deeper than the reader allows: refused like the node reader does.
    std::string deep;
    for (int i = 0; i <= CWebVisitPathItem::kMaxReadDepth + 1; ++i) deep += Le32(0) + Bool(true) + Key("d");
    EXPECT_THROW(ReadPacked(deep, packed), CKException);

    ReadPacked(good, packed);
    CWebVisitPathItem byNodes, byPacked, read;
    Load(good, read);
    byNodes += read;
    packed.mfn_v_AddTo(byPacked);
    EXPECT_EQ(Dump(byPacked), Dump(byNodes));
    packed.mfn_v_Clear();
    packed.mfn_v_AddTo(byPacked);
    EXPECT_EQ(Dump(byPacked), Dump(byNodes));
}
