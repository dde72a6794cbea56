// The child map of a path node must walk its entries exactly as the arena
// string map would after the same calls: day files store children in walk
// order and the day trim ranks equal counts in that order.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/FixedStringMap.h"
#include "stats/VisitPathChildMap.h"
#include "stats/VisitPathItem.h"
#include "tests/stats/StatTestUtil.h"

namespace {
struct SCounter {
    int n = 0;
};

template <class MAP>
std::vector<std::string> WalkOf(const MAP& m) {
    std::vector<std::string> v;
    for (auto* p = m.mfn_p_GetFirstAssoc(); p; p = m.mfn_p_GetNextAssoc(p))
        v.push_back(std::string(p->key.c_str()) + "=" + std::to_string(p->value.n));
    return v;
}

// Random finds and inserts over nKeys names (many sharing a bucket at every
// size), checked against the string map after every step; RemoveAll in the
// middle restarts both at the size they reached.
void CompareWithStringMap(unsigned int nKeys, int nSteps, unsigned int nSeed) {
    kfixed_stringmap<SCounter> ref;
    kvisitpath_childmap<SCounter> map;
    std::mt19937 rng(nSeed);
    for (int i = 0; i < nSteps; ++i) {
        const std::string sKey = "/p" + std::to_string(rng() % nKeys) + ".html";
        const bool bLookup = rng() % 4 == 0;
        if (bLookup) {
            auto* a = ref.mfn_p_Lookup(sKey.c_str());
            auto* b = map.mfn_p_Lookup(sKey.c_str());
            ASSERT_EQ(a == nullptr, b == nullptr) << sKey;
        } else {
            ++ref[sKey.c_str()].n;
            ++map[sKey.c_str()].n;
        }
        if (i == nSteps / 2) {
            ref.RemoveAll();
            map.RemoveAll();
        }
        ASSERT_EQ(map.GetCount(), ref.GetCount());
        ASSERT_EQ(map.GetHashTableSize(), ref.GetHashTableSize()) << "step " << i;
        if (i % 7 == 0 || nKeys < 40) {
            ASSERT_EQ(WalkOf(map), WalkOf(ref)) << "step " << i;
        }
    }
    ASSERT_EQ(WalkOf(map), WalkOf(ref));
}
}  // namespace

TEST(VisitPathChildMap, WalksLikeTheStringMap) {
    // Below the first growth (list form), across it, and over several sizes.
    const struct {
        unsigned int nKeys;
        int nSteps;
    } kCases[] = {{5, 200}, {18, 400}, {19, 400}, {60, 2000}, {900, 12000}};
    for (const auto& c : kCases)
        for (unsigned int nSeed : {1u, 2u, 3u}) {
            SCOPED_TRACE("keys " + std::to_string(c.nKeys) + " seed " + std::to_string(nSeed));
            CompareWithStringMap(c.nKeys, c.nSteps, nSeed);
        }
}

TEST(VisitPathChildMap, EmptyAndNullKeysAndMemory) {
    const uint64_t nLive = statstest::LiveArenaItems();
    {
        kvisitpath_childmap<SCounter> map;
        EXPECT_EQ(map.mfn_p_GetFirstAssoc(), nullptr);
        EXPECT_EQ(map.mfn_p_Lookup("x"), nullptr);
        ++map[nullptr].n;
        ++map[""].n;
        EXPECT_EQ(map.GetCount(), 1u);
        EXPECT_EQ(map[""].n, 2);
        for (int i = 0; i < 500; ++i) ++map[std::to_string(i).c_str()].n;
        EXPECT_EQ(map.GetCount(), 501u);
        map.RemoveAll();
        EXPECT_TRUE(map.IsEmpty());
        EXPECT_EQ(map.mfn_p_GetFirstAssoc(), nullptr);
        ++map["again"].n;
        EXPECT_EQ(map.GetCount(), 1u);
        // A page name longer than a stored key is held cut, as the string
        // maps hold it.
        const std::string sLong(5000, 'p'), sOther = sLong + "q";
        ++map[sLong.c_str()].n;
        ++map[sOther.c_str()].n;
        auto* p = map.mfn_p_Lookup(sLong.substr(0, kFixedStrMapMaxKeyLength).c_str());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->value.n, 2);
        EXPECT_EQ(p->key.mfn_n_GetLength(), kFixedStrMapMaxKeyLength);
        EXPECT_EQ(map.mfn_p_Lookup(sOther.c_str()), p);
        EXPECT_EQ(map.GetCount(), 2u);
    }
    EXPECT_EQ(statstest::LiveArenaItems(), nLive);
}

// A tree built, merged and copied keeps every node's name, parent and depth;
// the merge reuses the other tree's hashes, so the result must still find
// each name by its text.
TEST(VisitPathChildMap, TreeMergeAndCopyFindNamesByText) {
    CWebVisitPathItem a;
    CWebVisitPathItem b;
    for (int i = 0; i < 40; ++i) {
        CWebVisitPathItem* p = a.mfn_p_GetChild(("/x" + std::to_string(i % 25)).c_str());
        p->mfn_p_GetChild(("/y" + std::to_string(i)).c_str())->m_dwHits += 1;
        b.mfn_p_GetChild(("/x" + std::to_string(i)).c_str())->m_dwHits += 2;
    }
    a += b;
    CWebVisitPathItem c(a);
    for (int i = 0; i < 40; ++i) {
        const std::string sTop = "/x" + std::to_string(i);
        CWebVisitPathItem* pTop = c.m_ChildMap.mfn_p_Lookup(sTop.c_str()) ? c.mfn_p_GetChild(sTop.c_str()) : nullptr;
        ASSERT_NE(pTop, nullptr) << sTop;
        EXPECT_EQ(pTop->m_dwHits, 2u);
        EXPECT_STREQ(pTop->m_PageName.c_str(), sTop.c_str());
        EXPECT_EQ(pTop->m_pParent, &c);
        EXPECT_EQ(pTop->m_iDepth, 1);
    }
    EXPECT_EQ(c.m_ChildMap.GetCount(), 40u);
    EXPECT_EQ(c.mfn_i_GetNodeCount(), 1 + 40 + 40);
    EXPECT_EQ(c.mfn_i64_GetHitsCount(), 40 + 80);
    CWebVisitPathItem* pLeaf = c.mfn_p_GetChild("/x3")->mfn_p_GetChild("/y28");
    EXPECT_EQ(pLeaf->m_dwHits, 1u);
    EXPECT_EQ(pLeaf->m_pParent, c.mfn_p_GetChild("/x3"));
    EXPECT_EQ(pLeaf->m_iDepth, 2);
}
