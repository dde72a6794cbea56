#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/FixedStringMap.h"

namespace {

using IntMap = kfixed_stringmap<int, int&>;

std::vector<std::string> Keys(const IntMap& m) {
    std::vector<std::string> out;
    for (const auto& a : m) out.push_back(a.key.c_str());
    return out;
}

void InsertNumbered(IntMap& m, int n, const char* pcszPrefix = "key") {
    for (int i = 0; i < n; ++i) m[(pcszPrefix + std::to_string(i)).c_str()] = i;
}

unsigned int Bucket(const char* k, unsigned int nSize) {
    size_t n = 0;
    return fn_dw_HashFixedStrMapKey(k, n) % nSize;
}

}  // namespace

TEST(StringMapHash, Values) {
    struct Case {
        const char* key;
        unsigned int hash;
    } cases[] = {
        {"", 0}, {"a", 97}, {"b", 98}, {"ab", 3299}, {"\xE9", 4294967273u},
    };
    for (const auto& c : cases) {
        size_t n = 0;
        EXPECT_EQ(fn_dw_HashFixedStrMapKey(c.key, n), c.hash) << c.key;
        EXPECT_EQ(n, strlen(c.key));
    }
    EXPECT_EQ(Bucket("ab", 17), 1u);
}

TEST(StringMapSizing, Ladder) {
    struct Case {
        unsigned int from, to;
    } cases[] = {
        {17, 163},         {37, 163},          {38, 683},           {163, 683},           {683, 3001},
        {3001, 12007},     {12007, 48017},     {48017, 90523},      {90522, 90523},       {90523, 362093},
        {362093, 1448387}, {1448387, 5793553}, {5793553, 23174227}, {23174227, 92696927}, {92696927, 0},
        {0xFFFFFFFFu, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(fn_dw_NextMapHashSize(c.from), c.to) << c.from;
    // Every step is a prime about four times the one before, and the top
    // table still fits one arena item (a signed 32-bit size word).
    auto isPrime = [](unsigned int n) {
        for (unsigned int d = 2; d * d <= n; ++d)
            if (n % d == 0) return false;
        return n > 1;
    };
    unsigned int nSteps = 0;
    for (unsigned int n = kMapInitialHashSize; n; n = fn_dw_NextMapHashSize(n), ++nSteps) {
        EXPECT_TRUE(isPrime(n)) << n;
        const unsigned int nNext = fn_dw_NextMapHashSize(n);
        if (!nNext) {
            EXPECT_EQ(n, kMapMaxHashSize);
        } else if (n >= 163) {
            EXPECT_GT(nNext, n);
            EXPECT_LE(nNext, 5u * n) << n;
        }
    }
    EXPECT_EQ(nSteps, 12u);
    EXPECT_LE(uint64_t{kMapMaxHashSize} * sizeof(void*), uint64_t{0x7FFFFFFF});
    struct Block {
        unsigned int count, nodes;
    } blocks[] = {{0, 16}, {31, 16}, {32, 32}, {95, 32}, {96, 96}, {287, 96}, {288, 288}, {863, 288}, {864, 864}};
    for (const auto& b : blocks) EXPECT_EQ(fn_dw_MapBlockSize(b.count), b.nodes) << b.count;
}

TEST(StringMap, FirstInsertTakesTableAndNode) {
    ASSERT_EQ(g_FixedStrMapAllocator.mfn_n_GetAllocSize(), 0u);
    {
        IntMap m;
        EXPECT_EQ(g_FixedStrMapAllocator.mfn_n_GetAllocSize(), 0u);
        m["a"] = 1;
        // The table, then one item holding the node and its key text "a".
        EXPECT_EQ(g_FixedStrMapAllocator.mfn_n_GetAllocSize(), 17 * 8 + sizeof(IntMap::CAssoc) + 2);
        // A miss allocates nothing and inserts nothing.
        EXPECT_EQ(m.mfn_p_Lookup("zz"), nullptr);
        EXPECT_EQ(m.GetCount(), 1u);
        EXPECT_EQ(g_FixedStrMapAllocator.mfn_n_GetItemCount(), 2u);
        // A null key is the empty key.
        m[nullptr] = 5;
        EXPECT_EQ(m[""], 5);
    }
    EXPECT_EQ(g_FixedStrMapAllocator.mfn_n_GetItemCount(), 0u);
}

TEST(StringMap, GrowsAtNineteenthKeyAndPast90523) {
    IntMap m;
    InsertNumbered(m, 18);
    EXPECT_EQ(m.GetHashTableSize(), 17u);
    m["key18"] = 18;
    EXPECT_EQ(m.GetHashTableSize(), 163u);
    InsertNumbered(m, 164);
    EXPECT_EQ(m.GetHashTableSize(), 163u);
    m["key164"] = 164;
    EXPECT_EQ(m.GetHashTableSize(), 683u);

    // 90,523 buckets hold 90,524 keys; the next key grows the table.
    IntMap big;
    InsertNumbered(big, 90524);
    EXPECT_EQ(big.GetHashTableSize(), 90523u);
    big["key90524"] = 90524;
    EXPECT_EQ(big.GetHashTableSize(), 362093u);
    InsertNumbered(big, 100000);
    EXPECT_EQ(big.GetCount(), 100000u);
    for (int i = 0; i < 100000; i += 997) {
        auto* p = big.mfn_p_Lookup(("key" + std::to_string(i)).c_str());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->value, i);
    }
    // Every node sits in the bucket of its hash; iteration visits each once.
    unsigned int n = 0, nPrevBucket = 0;
    for (const auto& a : big) {
        unsigned int b = a.nHashValue % big.GetHashTableSize();
        EXPECT_GE(b, nPrevBucket);
        nPrevBucket = b;
        ++n;
    }
    EXPECT_EQ(n, 100000u);
}

TEST(StringMap, IterationRunsInBucketOrder) {
    IntMap m;
    m["b"] = 1;  // bucket 13
    m["a"] = 2;  // bucket 12
    m["ab"] = 3;  // bucket 1
    EXPECT_EQ(Keys(m), (std::vector<std::string>{"ab", "a", "b"}));
}

// The range walk keeps its bucket instead of taking it from each node's hash:
// it must visit what the node-by-node walk visits, in the same order, also
// when the walk's body looks keys up (moving nodes to their chain fronts) or
// inserts so many that the table grows under it.
TEST(StringMap, RangeWalkFollowsTheNodeWalk) {
    enum { kPlain, kLookups, kGrowth };
    for (int mode : {kPlain, kLookups, kGrowth}) {
        SCOPED_TRACE(mode);
        IntMap a, b;
        InsertNumbered(a, 300);
        InsertNumbered(b, 300);
        auto body = [&](IntMap& m, int i) {
            if (mode == kLookups) m.mfn_p_Lookup(("key" + std::to_string((i * 7) % 300)).c_str());
            if (mode == kGrowth && i % 10 == 0) InsertNumbered(m, 40, ("more" + std::to_string(i) + "-").c_str());
        };
        std::vector<std::string> byRange, byNode;
        int i = 0;
        for (auto& e : a) {
            byRange.push_back(e.key.c_str());
            body(a, i++);
            if (i > 5000) break;
        }
        i = 0;
        for (IntMap::CAssoc* p = b.mfn_p_GetFirstAssoc(); p; p = b.mfn_p_GetNextAssoc(p)) {
            byNode.push_back(p->key.c_str());
            body(b, i++);
            if (i > 5000) break;
        }
        EXPECT_EQ(byRange, byNode);
        if (mode == kGrowth) {
            EXPECT_GT(a.GetHashTableSize(), 383u);
        }
    }
}

TEST(StringMap, LookupMovesFoundNodeToChainFront) {
    // Three keys of one bucket, inserted first to last: the chain is
    // last-inserted first.
    std::vector<std::string> same;
    const unsigned int b = Bucket("k0", 17);
    for (int i = 0; same.size() < 3; ++i) {
        std::string k = "k" + std::to_string(i);
        if (Bucket(k.c_str(), 17) == b) same.push_back(k);
    }
    IntMap m;
    for (const auto& k : same) m[k.c_str()] = 1;
    EXPECT_EQ(Keys(m), (std::vector<std::string>{same[2], same[1], same[0]}));
    ASSERT_NE(m.mfn_p_Lookup(same[0].c_str()), nullptr);
    EXPECT_EQ(Keys(m), (std::vector<std::string>{same[0], same[2], same[1]}));
    m[same[1].c_str()] += 1;
    EXPECT_EQ(Keys(m), (std::vector<std::string>{same[1], same[0], same[2]}));
}

TEST(StringMap, NodesStayPutAcrossGrowth) {
    IntMap m;
    IntMap::CAssoc* p = m.GetAssoc("anchor");
    p->value = 42;
    InsertNumbered(m, 5000);
    EXPECT_EQ(m.GetHashTableSize(), 12007u);
    EXPECT_EQ(m.mfn_p_Lookup("anchor"), p);
    EXPECT_EQ(p->value, 42);
}

TEST(StringMap, RemoveAllKeepsGrownBucketCount) {
    {
        IntMap m;
        InsertNumbered(m, 200);
        ASSERT_EQ(m.GetHashTableSize(), 683u);
        m.RemoveAll();
        EXPECT_EQ(m.GetCount(), 0u);
        EXPECT_EQ(m.mfn_p_GetFirstAssoc(), nullptr);
        EXPECT_EQ(g_FixedStrMapAllocator.mfn_n_GetItemCount(), 0u);
        m["x"] = 1;
        EXPECT_EQ(m.GetHashTableSize(), 683u);
        EXPECT_EQ(g_FixedStrMapAllocator.mfn_n_GetAllocSize(), 683 * 8 + sizeof(IntMap::CAssoc) + 2);
    }
    EXPECT_EQ(g_FixedStrMapAllocator.mfn_n_GetItemCount(), 0u);
}

TEST(StringMap, AssignmentTakesSourceBucketCount) {
    struct Case {
        int nSource, nTarget;
        unsigned int nSize;
    } cases[] = {{700, 0, 3001}, {700, 200, 3001}, {3, 5000, 17}, {0, 200, 17}};
    for (const auto& c : cases) {
        IntMap src, dst;
        InsertNumbered(src, c.nSource);
        InsertNumbered(dst, c.nTarget, "old");
        dst = src;
        EXPECT_EQ(dst.GetHashTableSize(), c.nSize) << c.nSource;
        EXPECT_EQ(dst.GetCount(), src.GetCount());
        EXPECT_EQ(Keys(dst).size(), static_cast<size_t>(c.nSource));
        if (c.nSource) {
            EXPECT_EQ(dst["key2"], 2);
        }
        // A copy inserts in the source's order, so each chain comes out reversed.
        IntMap copy(src);
        auto a = Keys(copy), b = Keys(src);
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        EXPECT_EQ(a, b);
    }
}

TEST(StringMap, NestedMapsReturnEverythingToTheArena) {
    {
        kfixed_stringmap<IntMap, IntMap&> outer;
        for (int i = 0; i < 50; ++i) InsertNumbered(outer[("o" + std::to_string(i)).c_str()], 40);
        kfixed_stringmap<IntMap, IntMap&> copy(outer);
        EXPECT_EQ(copy["o7"]["key39"], 39);
    }
    EXPECT_EQ(g_FixedStrMapAllocator.mfn_n_GetItemCount(), 0u);
    EXPECT_EQ(g_FixedStrMapAllocator.mfn_n_GetBlockCount(), 0u);
}

TEST(MapKeyString, CopyAndAssignStorageRules) {
    {
        CFixedStrMapKeyString none;
        CFixedStrMapKeyString c1(none);
        EXPECT_EQ(c1.mfn_pcsz_GetText(), nullptr);

        CFixedStrMapKeyString emptyWithStorage;
        emptyWithStorage.mfn_v_InitFrom("", 0);
        CFixedStrMapKeyString c2(emptyWithStorage);
        ASSERT_NE(c2.mfn_pcsz_GetText(), nullptr);
        EXPECT_STREQ(c2.c_str(), "");

        CFixedStrMapKeyString longKey, shortKey;
        longKey.mfn_v_InitFrom("abcdef", 6);
        shortKey.mfn_v_InitFrom("xy", 2);
        const char* pOld = longKey.mfn_pcsz_GetText();
        longKey = shortKey;  // fits: storage reused
        EXPECT_EQ(longKey.mfn_pcsz_GetText(), pOld);
        EXPECT_STREQ(longKey.c_str(), "xy");
        EXPECT_EQ(longKey.mfn_n_GetLength(), 2u);
        CFixedStrMapKeyString grow;
        grow.mfn_v_InitFrom("q", 1);
        grow = CFixedStrMapKeyString(longKey);
        EXPECT_STREQ(grow.c_str(), "xy");
        longKey = none;  // empties
        EXPECT_EQ(longKey.mfn_pcsz_GetText(), nullptr);
        EXPECT_EQ(longKey.mfn_n_GetLength(), 0u);
    }
    EXPECT_EQ(g_FixedStrMapAllocator.mfn_n_GetItemCount(), 0u);
}

// Bucket indexes come from a multiply by the bucket count's reciprocal; they
// must equal the remainder for every step of the ladder and every hash width.
TEST(MapBucketIndex, EqualsRemainderOnEveryStep) {
    std::vector<uint64_t> vecHash = {0,
                                     1,
                                     16,
                                     17,
                                     18,
                                     0x7FFFFFFFu,
                                     0x80000000u,
                                     0xFFFFFFFEu,
                                     0xFFFFFFFFu,
                                     0x100000000ull,
                                     0xFFFFFFFFFFFFFFFFull,
                                     0x8000000000000000ull};
    uint64_t s = 88172645463325252ull;
    for (int i = 0; i < 2000; ++i) {
        s ^= s << 13, s ^= s >> 7, s ^= s << 17;
        vecHash.push_back(s);
        vecHash.push_back(s >> 32);
    }
    for (unsigned int nStep = 0; nStep < kMapHashSizeSteps; ++nStep) {
        const unsigned int d = kMapHashSizes[nStep];
        EXPECT_EQ(fn_n_MapHashSizeStep(d), nStep);
        for (uint64_t v : {uint64_t{d} - 1, uint64_t{d}, uint64_t{d} + 1, uint64_t{d} * d}) vecHash.push_back(v);
        for (uint64_t h : vecHash) {
            ASSERT_EQ(fn_n_MapBucketOf(h, d, nStep), h % d) << h << " % " << d;
            const auto h32 = static_cast<unsigned int>(h);
            ASSERT_EQ(fn_n_MapBucketOf(h32, d, nStep), h32 % d) << h32 << " % " << d;
        }
    }
    // A count off the ladder falls back to the plain remainder.
    EXPECT_EQ(fn_n_MapHashSizeStep(100), kMapHashSizeSteps);
    EXPECT_EQ(fn_n_MapBucketOf(uint64_t{12345}, 100, kMapHashSizeSteps), 45u);
}

// A key given with its length (no NUL behind it) is the same key as its
// NUL-terminated text, and only the given bytes count.
TEST(StringMap, LookupWithKnownLength) {
    IntMap m;
    const char buf[] = "/index.htmlXYZ";
    IntMap::CAssoc* p = m.GetAssoc(buf, 11);
    p->value = 7;
    EXPECT_STREQ(p->key.c_str(), "/index.html");
    EXPECT_EQ(p->key.mfn_n_GetLength(), 11u);
    EXPECT_EQ(m.mfn_p_Lookup("/index.html"), p);
    EXPECT_EQ(m.mfn_p_Lookup(buf, 11), p);
    EXPECT_EQ(m.GetAssoc("/index.html"), p);
    EXPECT_EQ(m.mfn_p_Lookup(buf, 10), nullptr);
    EXPECT_EQ(m.mfn_p_Lookup(buf, 12), nullptr);
    EXPECT_EQ(m.GetAssoc(nullptr, 0), m.GetAssoc(""));
    // Another map's key finds the same entry.
    IntMap other;
    const CFixedStrMapKeyString& key = other.GetAssoc("/index.html")->key;
    EXPECT_EQ(m.mfn_p_Lookup(key), p);
    EXPECT_EQ(m.GetAssoc(key), p);
    EXPECT_EQ(m.GetCount(), 2u);
    size_t n = 0;
    EXPECT_EQ(p->nHashValue, fn_dw_HashFixedStrMapKey("/index.html", n));
}

namespace {
bool g_bThrowOnBuild = false;
struct CThrowingValue {
    int n = 0;
    CThrowingValue() {
        if (g_bThrowOnBuild) throw std::runtime_error("value");
    }
};
}  // namespace

// A value whose construction throws leaves the map and the arena as they were.
TEST(StringMap, FailedInsertLeavesNothingBehind) {
    {
        kfixed_stringmap<CThrowingValue, CThrowingValue&> m;
        m["kept"].n = 1;
        const uint64_t nItems =
            g_FixedStrMapAllocator.mfn_n_GetItemCount() - g_FixedStrMapAllocator.mfn_n_GetFreedItemCount();
        g_bThrowOnBuild = true;
        EXPECT_THROW(m["lost"], std::runtime_error);
        g_bThrowOnBuild = false;
        EXPECT_EQ(g_FixedStrMapAllocator.mfn_n_GetItemCount() - g_FixedStrMapAllocator.mfn_n_GetFreedItemCount(),
                  nItems);
        EXPECT_EQ(m.GetCount(), 1u);
        EXPECT_EQ(m.mfn_p_Lookup("lost"), nullptr);
        EXPECT_EQ(m["kept"].n, 1);
    }
    EXPECT_EQ(g_FixedStrMapAllocator.mfn_n_GetItemCount(), 0u);
}

// Inserting keys known to be absent with their hashes leaves the map as
// finding-or-inserting them does: same entries, walk order (chains with
// found nodes moved to the front) and growth steps.
TEST(StringMap, InsertAbsentHashedMatchesGetAssoc) {
    IntMap byFind, byInsert;
    for (int i = 0; i < 1100; ++i) {
        // Every third step finds an earlier key again (moving it to the
        // front of its chain); the others bring a new key.
        const std::string k = i % 3 == 2 ? "key" + std::to_string(i / 2) : "key" + std::to_string(i);
        byFind.GetAssoc(k.c_str())->value += i;
        if (IntMap::CAssoc* p = byInsert.mfn_p_Lookup(k.c_str())) {
            p->value += i;
            continue;
        }
        size_t n = 0;
        const unsigned int h = fn_dw_HashFixedStrMapKey(k.c_str(), n);
        IntMap::CAssoc* p = byInsert.mfn_p_InsertAbsentHashed(k.c_str(), n, h);
        EXPECT_EQ(p->nHashValue, h);
        EXPECT_EQ(p->key.mfn_n_GetLength(), n);
        p->value += i;
        ASSERT_EQ(byInsert.GetHashTableSize(), byFind.GetHashTableSize()) << "after " << k;
    }
    EXPECT_EQ(byInsert.GetCount(), byFind.GetCount());
    EXPECT_EQ(byInsert.GetHashTableSize(), 3001u);
    ASSERT_EQ(Keys(byInsert), Keys(byFind));
    for (const auto& a : byFind) EXPECT_EQ(byInsert.mfn_p_Lookup(a.key)->value, a.value) << a.key.c_str();
}

TEST(StringMap, NotedLookupMatchesGetAssoc) {
    // Keys of one bucket (so that a noted node stops heading its chain),
    // keys that are prefixes of one another, and runs of one key; the noted
    // map must end with the same entries, values and walk order as the one
    // driven by GetAssoc, through growth and an emptying in the middle.
    std::vector<std::string> same;
    const unsigned int b = Bucket("s0", 17);
    for (int i = 0; same.size() < 3; ++i) {
        std::string k = "s" + std::to_string(i);
        if (Bucket(k.c_str(), 17) == b) same.push_back(k);
    }
    std::vector<std::string> seq = {"ab",    "ab",    "abc",   "ab",    "",      "",      "a",     same[0], same[0],
                                    same[1], same[0], same[2], same[0], same[1], same[1], "abc",   "abc",   "ab"};
    for (int i = 0; i < 40; ++i) seq.push_back("grow" + std::to_string(i / 2));
    seq.push_back("ab");  // noted last, and the first key after the emptying
    IntMap byFind, byNote;
    IntMap::CNote note;
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < seq.size(); ++i) {
            byFind.GetAssoc(seq[i].c_str())->value += static_cast<int>(i);
            // Every fourth lookup goes round the note, as other code that
            // touches the same table does.
            IntMap::CAssoc* p =
                i % 4 == 3 ? byNote.GetAssoc(seq[i].c_str()) : byNote.mfn_p_GetAssocNoted(seq[i].c_str(), note);
            ASSERT_STREQ(p->key.c_str(), seq[i].c_str());
            p->value += static_cast<int>(i);
            ASSERT_EQ(Keys(byNote), Keys(byFind)) << "round " << round << " step " << i;
        }
        EXPECT_EQ(byNote.GetHashTableSize(), 163u);
        for (const auto& a : byFind) EXPECT_EQ(byNote.mfn_p_Lookup(a.key)->value, a.value) << a.key.c_str();
        // Emptied: the noted node is gone, and the next noted lookup must
        // make a new entry rather than take it.
        byFind.RemoveAll();
        byNote.RemoveAll();
    }
}

TEST(StringMap, NotedLookupNeverTakesAnotherMapsNode) {
    IntMap a, b;
    IntMap::CNote note;
    IntMap::CAssoc* pA = a.mfn_p_GetAssocNoted("server", note);
    pA->value = 7;
    // The same key in another map: that map's own (new) entry.
    IntMap::CAssoc* pB = b.mfn_p_GetAssocNoted("server", note);
    EXPECT_NE(pB, pA);
    EXPECT_EQ(pB->value, 0);
    EXPECT_EQ(b.GetCount(), 1u);
    // A null key counts as the empty key, noted or not.
    EXPECT_EQ(a.mfn_p_GetAssocNoted(nullptr, note), a.GetAssoc(""));
    EXPECT_EQ(a.mfn_p_GetAssocNoted("server", note), pA);
    EXPECT_EQ(a.GetCount(), 2u);
}

// A key longer than a stored key can be is held as its first 4095
// characters, by every way into the map: so a table never holds a key that
// reads back from its stored form as another.
TEST(StringMap, LongKeysAreHeldCutToTheStoredLength) {
    const std::string sLong = "/q?" + std::string(5000, 'a');
    const std::string sOther = sLong + "b";  // alike in the characters kept
    const std::string sCut = sLong.substr(0, kFixedStrMapMaxKeyLength);
    IntMap m;
    IntMap::CAssoc* p = m.GetAssoc(sLong.c_str());
    p->value = 1;
    EXPECT_EQ(p->key.mfn_n_GetLength(), kFixedStrMapMaxKeyLength);
    EXPECT_EQ(std::string(p->key.c_str()), sCut);
    EXPECT_EQ(m.GetAssoc(sCut.c_str()), p);
    EXPECT_EQ(m.GetAssoc(sOther.data(), sOther.size()), p);
    EXPECT_EQ(m.mfn_p_GetAssocHashed(sOther.data(), sOther.size(), fn_dw_HashFixedStrMapText(sOther.data(), sOther.size())), p);
    EXPECT_EQ(m.mfn_p_InsertAbsentHashed(sOther.data(), sOther.size(), fn_dw_HashFixedStrMapText(sOther.data(), sOther.size())), p);
    EXPECT_EQ(m.mfn_p_Lookup(sOther.c_str()), p);
    EXPECT_EQ(m.mfn_p_FindInPlace(sOther.c_str()), p);
    IntMap::CNote note;
    EXPECT_EQ(m.mfn_p_GetAssocNoted(sOther.c_str(), note), p);
    EXPECT_EQ(m.mfn_p_GetAssocNoted(sLong.c_str(), note), p);
    EXPECT_EQ(m.GetCount(), 1u);
    // A key of exactly the stored length stays whole and is that entry.
    EXPECT_EQ(m.GetAssoc(sCut.substr(0, kFixedStrMapMaxKeyLength - 1).c_str())->key.mfn_n_GetLength(),
              kFixedStrMapMaxKeyLength - 1);
    EXPECT_EQ(m.GetCount(), 2u);
    // The cut falls before a character that would not fit whole.
    const std::string sWide = std::string(kFixedStrMapMaxKeyLength - 1, 'w') + "\xC3\xA9" + "tail";
    EXPECT_EQ(std::string(m.GetAssoc(sWide.c_str())->key.c_str()), std::string(kFixedStrMapMaxKeyLength - 1, 'w'));
}
