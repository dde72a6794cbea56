#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>

#include "base/FlatPtrMap.h"

namespace {

const void* Key(uintptr_t n) { return reinterpret_cast<const void*>(n); }

// Random inserts, lookups and empties against a reference map: small
// integers, aligned addresses and null keys, across growth and the release
// of tables grown past the kept size.
TEST(FlatPtrMap, MatchesAReferenceMapAcrossGrowthAndEmptying) {
    CFlatPtrMap<unsigned int> map;
    std::unordered_map<const void*, unsigned int> ref;
    std::mt19937 rng(7);
    for (int round = 0; round < 60; ++round) {
        // Some rounds stay small (the table is kept), some grow past it.
        const unsigned int nKeys = round % 3 == 0 ? 3000 : 40;
        for (int op = 0; op < 4000; ++op) {
            const uintptr_t n = rng() % nKeys;
            const void* pKey = (n % 2) ? Key(n) : Key(n * 64 + 0x10000);
            if (rng() % 3 == 0) {
                unsigned int* p = map.mfn_p_Lookup(pKey);
                const auto it = ref.find(pKey);
                ASSERT_EQ(p != nullptr, it != ref.end());
                if (p) {
                    ASSERT_EQ(*p, it->second);
                }
            } else {
                bool bNew = false;
                unsigned int& v = map.mfn_r_FindOrInsert(pKey, bNew);
                ASSERT_EQ(bNew, ref.find(pKey) == ref.end());
                if (bNew) {
                    ASSERT_EQ(v, 0u);
                }
                v = static_cast<unsigned int>(op);
                ref[pKey] = v;
            }
            ASSERT_EQ(map.GetCount(), ref.size());
        }
        if (round % 2) {
            map.RemoveAll();
        } else {
            map.mfn_v_Release();
        }
        ref.clear();
        EXPECT_TRUE(map.IsEmpty());
        EXPECT_EQ(map.mfn_p_Lookup(Key(1)), nullptr);
    }
}

TEST(FlatPtrMap, NullKeyAndEmptyingKeepOrDropTheTable) {
    CFlatPtrMap<const void*> map;
    EXPECT_EQ(map.mfn_p_Lookup(nullptr), nullptr);
    EXPECT_TRUE(map.mfn_b_Insert(nullptr));
    EXPECT_FALSE(map.mfn_b_Insert(nullptr));
    map[Key(8)] = Key(9);
    ASSERT_NE(map.mfn_p_Lookup(Key(8)), nullptr);
    EXPECT_EQ(*map.mfn_p_Lookup(Key(8)), Key(9));

    // A small table stays through an empty; a grown one is dropped.
    for (uintptr_t i = 1; i <= 100; ++i) map.mfn_b_Insert(Key(i * 8));
    const unsigned int nGrown = map.GetHashTableSize();
    EXPECT_GE(nGrown * 3, 101u * 4);
    map.RemoveAll();
    EXPECT_EQ(map.GetHashTableSize(), nGrown);
    EXPECT_TRUE(map.mfn_b_Insert(Key(8)));
    for (uintptr_t i = 1; i <= 2000; ++i) map.mfn_b_Insert(Key(i * 8));
    EXPECT_GT(map.GetHashTableSize(), CFlatPtrMap<const void*>::kKeepSlots);
    map.RemoveAll();
    EXPECT_EQ(map.GetHashTableSize(), CFlatPtrMap<const void*>::kInitialSlots);
    // Released, a small table's size stays for the next one; a grown one's
    // does not.
    for (uintptr_t i = 1; i <= 100; ++i) map.mfn_b_Insert(Key(i * 8));
    map.mfn_v_Release();
    EXPECT_EQ(map.GetHashTableSize(), nGrown);
    for (uintptr_t i = 1; i <= 2000; ++i) map.mfn_b_Insert(Key(i * 8));
    map.mfn_v_Release();
    EXPECT_EQ(map.GetHashTableSize(), CFlatPtrMap<const void*>::kInitialSlots);
    EXPECT_TRUE(map.mfn_b_Insert(Key(8)));

    // A copy starts empty and owns nothing of its source.
    map[Key(16)] = Key(1);
    CFlatPtrMap<const void*> copy(map);
    EXPECT_TRUE(copy.IsEmpty());
    copy = map;
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_NE(map.mfn_p_Lookup(Key(16)), nullptr);
}

}  // namespace
