/*
 * Checks the maps with integer, pointer and string keys, the string hash, the archive form of maps
 * and vectors and the unsigned sort comparison. The CPtrMap tests compare walk order through Keys,
 * because a lookup changes that order and so the order is part of the result. The archive tests
 * turn a container into bytes with ArchiveBytes and mostly load them into one that already holds
 * something, which shows whether reading replaces the old contents or merges with them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/DWordSortItem.h"
#include "base/KHashMap.h"
#include "base/KVector.h"
#include "base/PtrMap.h"
#include "tests/base/StatRecordFixture.h"
#include "tests/testutil/TestUtil.h"

using kvsatest::ArchiveBytes;
using kvsatest::Hex;
using kvsatest::LoadArchiveBytes;

namespace {

using CounterMap = CPtrMap<unsigned int, unsigned int, unsigned int, unsigned int&>;

// Walking does not reorder the chains as a lookup does, so this shows the order as it stands:
// buckets by rising number, each chain from front to back.
std::vector<unsigned int> Keys(const CounterMap& m) {
    std::vector<unsigned int> out;
    for (const auto& a : m) out.push_back(a.key);
    return out;
}

struct CSum {
    int64_t n = 0;
    CSum& operator+=(const CSum& o) {
        n += o.n;
        return *this;
    }
};

}  // namespace

// With 17 buckets the key modulo 17 picks the bucket, so 35, 1 and 18 all land in bucket 1. A new
// entry goes to the front of its chain, and so does one that a lookup finds. A failed lookup adds
// nothing, so the count stays at 5.
TEST(PtrMap, KeyIsItsOwnHashWithMoveToFront) {
    CounterMap m;
    m[35] = 1;  // bucket 1
    m[1] = 2;  // bucket 1, in front
    m[18] = 3;  // bucket 1, in front
    m[16] = 4;  // bucket 16
    m[0] = 5;  // bucket 0: key 0 is an ordinary key in memory
    EXPECT_EQ(Keys(m), (std::vector<unsigned int>{0, 18, 1, 35, 16}));
    ASSERT_NE(m.mfn_p_Lookup(35), nullptr);
    EXPECT_EQ(Keys(m), (std::vector<unsigned int>{0, 35, 18, 1, 16}));
    EXPECT_EQ(m.mfn_p_Lookup(99), nullptr);
    EXPECT_EQ(m.GetCount(), 5u);
}

TEST(PtrMap, GrowthAssignmentAndPointerKeys) {
    CounterMap m;
    for (unsigned int i = 1; i <= 700; ++i) m[i * 7919u] = i;
    // The table has grown from 17 buckets to 3001 on the way to 700 entries. Assignment takes over
    // that size, and RemoveAll drops the entries but keeps the table.
    EXPECT_EQ(m.GetHashTableSize(), 3001u);
    CounterMap copy;
    copy = m;
    EXPECT_EQ(copy.GetHashTableSize(), 3001u);
    EXPECT_EQ(copy[7919u * 5], 5u);
    // Assigning an empty map takes a table at once.
    CounterMap empty, target;
    target = empty;
    EXPECT_EQ(target.GetHashTableSize(), 17u);
    m.RemoveAll();
    EXPECT_EQ(m.GetHashTableSize(), 3001u);
    EXPECT_EQ(m.GetCount(), 0u);

    int a = 0, b = 0;
    CPtrMap<void*, void*, unsigned int, unsigned int&> byAddress;
    byAddress[&a] = 1;
    byAddress[&b] = 2;
    EXPECT_EQ(byAddress[&a], 1u);
    EXPECT_EQ(byAddress.GetCount(), 2u);
}

// The one-walk find-or-insert leaves the map as a lookup followed by an
// insert does (same chains, same walk order, growth at the same count), and
// says whether the key was new.
TEST(PtrMap, FindOrInsertMatchesLookupThenInsert) {
    CounterMap viaLookup, viaFindOrInsert;
    std::vector<bool> vecNew;
    for (unsigned int i = 0; i < 400; ++i) {
        // 37 and 150 share no factor, so the first 150 steps give each key from 0 to 149 once and
        // the other 250 repeat them, beginning with key 0 at i = 150.
        const unsigned int key = (i * 37u) % 150u;  // repeats, and growth past 17 buckets
        // The lookup must run for repeated keys too: it moves the entry to the front of its chain,
        // and the walk orders compared at the end depend on that move.
        bool bWasNew = !viaLookup.mfn_p_Lookup(key);
        if (bWasNew) viaLookup[key] = 0;
        bool bInserted = true;
        CounterMap::CAssoc* p = viaFindOrInsert.mfn_p_FindOrInsert(key, bInserted);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->key, key);
        EXPECT_EQ(bInserted, bWasNew) << key;
        if (bInserted) {
            EXPECT_EQ(p->value, 0u);
        }
        ++p->value;
    }
    EXPECT_EQ(Keys(viaFindOrInsert), Keys(viaLookup));
    EXPECT_EQ(viaFindOrInsert.GetHashTableSize(), viaLookup.GetHashTableSize());
    EXPECT_EQ(viaFindOrInsert.GetCount(), 150u);
}

// "ab" fits 97 * 4 + 98 = 486. Read as a signed byte, E9 is -23, and the expected hash is 23, not
// 233.
TEST(StrHashFunction, Values) {
    struct Case {
        std::string s;
        size_t h;
    } cases[] = {{"", 0}, {"ab", 486}, {"\xE9", 23}, {"a", 97}};
    str_hash_function f;
    for (const auto& c : cases) EXPECT_EQ(f(c.s), c.h) << c.s;
}

TEST(KHashMap, PlusEqualsAddsAndInserts) {
    khash_map<int, CSum> a, b;
    b[3].n = 7;
    a += b;
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[3].n, 7);
    b[4].n = 1;
    a += b;
    EXPECT_EQ(a[3].n, 14);
    EXPECT_EQ(a[4].n, 1);
}

TEST(KHashMapArchive, EmptyAndRoundTrip) {
    khash_map<int, CTestStat> m;
    EXPECT_EQ(Hex(ArchiveBytes([&](CKArchive& ar) { ar << m; })), "00 00 00 00");
    m[-2] = CTestStat(5, 0, 1);
    // The count 1 and the key -2 take four bytes each, then hits 5 and visits 1 take eight each,
    // lowest byte first.
    EXPECT_EQ(Hex(ArchiveBytes([&](CKArchive& ar) { ar << m; })),
              "01 00 00 00 fe ff ff ff 05 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00");
    m[9] = CTestStat(6, 0);
    const std::string bytes = ArchiveBytes([&](CKArchive& ar) { ar << m; });
    khash_map<int, CTestStat> back;
    // Key 100 is not in the bytes, so a size of 2 after loading proves that reading replaces the
    // old contents.
    back[100] = CTestStat(1, 0);
    LoadArchiveBytes(bytes, [&](CKArchive& ar) { ar >> back; });
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[-2].m_i64Visits, 1);
    EXPECT_EQ(back[9].m_i64Hits, 6);
}

TEST(KStringHashMapArchive, ReadingMergesIntoTheMap) {
    kstringhash_map<int> src;
    src["a"] = 1;
    src["b"] = 2;
    const std::string bytes = ArchiveBytes([&](CKArchive& ar) { ar << src; });
    kstringhash_map<int> dst;
    dst["a"] = 50;
    dst["z"] = 9;
    LoadArchiveBytes(bytes, [&](CKArchive& ar) { ar >> dst; });
    EXPECT_EQ(dst.size(), 3u);
    EXPECT_EQ(dst["a"], 1);
    EXPECT_EQ(dst["b"], 2);
    EXPECT_EQ(dst["z"], 9);
}

TEST(VectorArchive, LoadVectorResizesAndReadsInPlace) {
    struct Case {
        std::vector<int> before, stored;
    } cases[] = {{{1, 2, 3, 4, 5}, {}}, {{1, 2, 3, 4, 5}, {7, 8, 9}}, {{1}, {4, 5, 6}}};
    for (const auto& c : cases) {
        kvector<int> stored(c.stored.begin(), c.stored.end());
        const std::string bytes = ArchiveBytes([&](CKArchive& ar) { ar << stored; });
        std::vector<int> v = c.before;
        LoadArchiveBytes(bytes, [&](CKArchive& ar) { fn_v_LoadVector(ar, v); });
        EXPECT_EQ(v, c.stored);
    }
    // The vector reader of maps empties the vector first.
    kvector<khash_map<int, CTestStat>> series(2);
    series[1][4] = CTestStat(3, 0);
    const std::string bytes = ArchiveBytes([&](CKArchive& ar) { ar << series; });
    kvector<khash_map<int, CTestStat>> back(5);
    back[0][1] = CTestStat(1, 0);
    LoadArchiveBytes(bytes, [&](CKArchive& ar) { ar >> back; });
    ASSERT_EQ(back.size(), 2u);
    EXPECT_TRUE(back[0].empty());
    EXPECT_EQ(back[1][4].m_i64Hits, 3);
}

// Plain subtraction would get this wrong: 1 - 4294967295 wraps to 2 in unsigned arithmetic, which
// would put the larger item first.
TEST(DWordSortItem, ComparesUnsigned) {
    CDWordSortItem a{1}, b{4294967295u};
    EXPECT_EQ(fn_i_DWordItemCompare(&a, &b), -1);
    EXPECT_EQ(fn_i_DWordItemCompare(&b, &a), 1);
    EXPECT_EQ(fn_i_DWordItemCompare(&a, &a), 0);
}
