/*
 * Checks the base classes for IDs and error state, the system queries for memory and processors,
 * and the integer size, point and rectangle types. Expected values are either worked out by hand
 * or taken from the kernel through sysinfo and sched_getaffinity, so the system tests hold on
 * hosts of different sizes. The rectangle set operations run from tables that share one case
 * struct. The affinity test narrows the mask of the running thread and must put it back, since
 * later tests run on the same thread.
 */
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/sysinfo.h>

#include <memory>
#include <vector>

#include "base/IDObj.h"
#include "base/KSize.h"
#include "base/KSystemInfo.h"
#include "base/ProcessObj.h"

namespace {

class CRow : public CIDObj {};

class CJob : public CProcessObj {
public:
    bool Fail() {
        mfn_v_SetErrStat(-3, "bad template");
        return false;
    }
};

// Two inputs, the expected return value and the expected result. The result is compared even when
// ok is false, so a failed operation must still leave the listed rectangle behind.
struct sRectCase {
    CKRect a, b;
    bool ok;
    CKRect out;
};

}  // namespace

// Readable rectangles in failure messages (found by argument lookup).
void PrintTo(const CKRect& r, std::ostream* os) {
    *os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

TEST(ObjectBases, IdAndErrorState) {
    // Held and deleted through the base pointer, which needs a virtual destructor in CIDObj.
    std::unique_ptr<CIDObj> row = std::make_unique<CRow>();
    EXPECT_EQ(row->mfn_id_GetID(), 0u);
    row->mfn_v_SetID(41);
    // The cast is needed because *row has the static type CIDObj; the copy must carry the ID
    // along.
    CRow copy(static_cast<const CRow&>(*row));
    EXPECT_EQ(copy.mfn_id_GetID(), 41u);

    CJob job;
    EXPECT_EQ(job.mfn_i_GetErrCode(), 0);
    EXPECT_EQ(job.mfn_s_GetErrMsg(), "");
    job.Fail();
    EXPECT_EQ(job.mfn_i_GetErrCode(), -3);
    EXPECT_EQ(job.mfn_s_GetErrMsg(), "bad template");
    job.mfn_v_ClearErrStat();
    EXPECT_EQ(job.mfn_i_GetErrCode(), 0);
    EXPECT_EQ(job.mfn_s_GetErrMsg(), "");
}

TEST(SystemInfo, MemorySize) {
    struct sysinfo info {};
    info.totalram = 64;
    info.mem_unit = 1024 * 1024;
    // The plain product is 64 MiB, but the expected answer is 128 MiB, so a small machine does not
    // report its exact size. The 16 GiB below comes back unchanged, and a null pointer gives 512
    // MiB.
    EXPECT_EQ(CKSystemInfo::mfn_i64_PhyMemSizeOf(&info), 134217728u);
    info.totalram = 4u * 1024 * 1024;
    info.mem_unit = 4096;  // 16 GiB: the product needs 64 bits
    EXPECT_EQ(CKSystemInfo::mfn_i64_PhyMemSizeOf(&info), 17179869184u);
    EXPECT_EQ(CKSystemInfo::mfn_i64_PhyMemSizeOf(nullptr), 536870912u);

    struct sysinfo host {};
    ASSERT_EQ(sysinfo(&host), 0);
    EXPECT_EQ(g_SystemInfo.mfn_i64_GetPhyMemSize(), CKSystemInfo::mfn_i64_PhyMemSizeOf(&host));
}

TEST(SystemInfo, ResidentBytesGrowWithTouchedMemory) {
    const uint64_t nBefore = CKSystemInfo::fn_u64_GetResidentBytes();
    ASSERT_GT(nBefore, 0u);
    std::vector<char> block(64u << 20);
    // One write per 4096 bytes touches each 4 KiB page, so the block counts as resident and not
    // merely reserved. Only 32 of the 64 MiB are demanded, which leaves room for other pages going
    // out meanwhile.
    for (size_t i = 0; i < block.size(); i += 4096) block[i] = 1;
    EXPECT_GE(CKSystemInfo::fn_u64_GetResidentBytes(), nBefore + (32u << 20));
}

// The processors are those the process may run on (a taskset of the run),
// not the machine's.
TEST(SystemInfo, ProcessorsFollowTheAffinityMask) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof(all), &all), 0);
    CKSystemInfo info;
    EXPECT_EQ(info.mfn_n_GetProcessors(), static_cast<unsigned int>(CPU_COUNT(&all)));
    if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "one processor: no narrower mask to take";
    cpu_set_t one;
    CPU_ZERO(&one);
    // Takes the lowest processor already in the mask; processor 0 may be outside it, and the
    // kernel can refuse a mask holding no permitted processor.
    for (int i = 0; i < CPU_SETSIZE; ++i)
        if (CPU_ISSET(i, &all)) {
            CPU_SET(i, &one);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    info.mfn_v_RefreshProcessors();
    // Keep the count and restore the full mask before judging it; threads started later would
    // inherit the narrow one.
    const unsigned int nOne = info.mfn_n_GetProcessors();
    ASSERT_EQ(sched_setaffinity(0, sizeof(all), &all), 0);
    EXPECT_EQ(nOne, 1u);
}

TEST(Geometry, SizeAndPoint) {
    // The low 16 bits are cx and the high 16 bits cy, both read as signed: 0xFFFF becomes -1.
    const CKSize packed(0xFFFF0001u);
    EXPECT_EQ(packed.cx, 1);
    EXPECT_EQ(packed.cy, -1);
    EXPECT_EQ(CKPoint(0x0002FFFEu), CKPoint(-2, 2));
    CKSize s(3, 4);
    EXPECT_EQ(s + CKSize(1, 1), CKSize(4, 5));
    EXPECT_EQ(-s, CKSize(-3, -4));
    EXPECT_EQ(CKPoint(10, 10) - CKPoint(3, 4), CKSize(7, 6));
    EXPECT_EQ(CKPoint(10, 10) + s, CKPoint(13, 14));
    EXPECT_EQ(s - CKPoint(1, 1), CKPoint(2, 3));
    EXPECT_EQ(s + CKRect(0, 0, 1, 1), CKRect(3, 4, 4, 5));
    // The rectangle is shifted by the negated size, not subtracted from it: left 0 - 3, top 0 - 4,
    // right 1 - 3, bottom 1 - 4.
    EXPECT_EQ(s - CKRect(0, 0, 1, 1), CKRect(-3, -4, -2, -3));
    CKPoint p(1, 2);
    p.Offset(s);
    p -= CKPoint(1, 1);
    EXPECT_EQ(p, CKPoint(3, 5));
}

TEST(Geometry, RectTests) {
    // Zero width alone does not make a rectangle empty while it still has height. Null is stricter
    // than empty: 3,4,3,4 has no extent but is not at the origin.
    EXPECT_FALSE(CKRect(0, 0, 0, 5).IsRectEmpty());
    EXPECT_TRUE(CKRect(3, 4, 3, 4).IsRectEmpty());
    EXPECT_FALSE(CKRect(3, 4, 3, 4).IsRectNull());
    EXPECT_TRUE(CKRect(0, 0, 0, 0).IsRectNull());

    const CKRect r(1, 2, 11, 22);
    // The right and bottom edges belong to the rectangle here, so 11,22 is inside and x = 12 is
    // the first column outside.
    EXPECT_TRUE(r.PtInRect(r.BottomRight()));
    EXPECT_TRUE(r.PtInRect(r.TopLeft()));
    EXPECT_FALSE(r.PtInRect(CKPoint(12, 5)));
    EXPECT_EQ(r.Width(), 10);
    EXPECT_EQ(r.Height(), 20);
    EXPECT_EQ(r.Size(), CKSize(10, 20));
    EXPECT_EQ(r.CenterPoint(), CKPoint(6, 12));
    EXPECT_EQ(CKRect(CKPoint(1, 2), CKSize(10, 20)), r);

    CKRect n(10, 20, 0, 5);
    n.NormalizeRect();
    EXPECT_EQ(n, CKRect(0, 5, 10, 20));
    // Swaps without looking at the order, so it can undo what NormalizeRect did.
    n.SwapLeftRight();
    EXPECT_EQ(n, CKRect(10, 5, 0, 20));

    CKRect m = r;
    m.MoveToXY(100, 200);
    EXPECT_EQ(m, CKRect(100, 200, 110, 220));
    m.InflateRect(1, 2);
    EXPECT_EQ(m, CKRect(99, 198, 111, 222));
    // Each field is the inset of its own side: 99 + 1, 198 + 2, 111 - 3, 222 - 4. Adding a
    // rectangle moves the sides outward in the same way.
    m.DeflateRect(CKRect(1, 2, 3, 4));
    EXPECT_EQ(m, CKRect(100, 200, 108, 218));
    EXPECT_EQ(m + CKRect(1, 1, 1, 1), CKRect(99, 199, 109, 219));
    EXPECT_EQ(m - CKPoint(100, 200), CKRect(0, 0, 8, 18));
}

TEST(Geometry, RectSetOperations) {
    // Intersection: strict overlap only.
    const sRectCase inter[] = {
        {{0, 0, 10, 10}, {5, 5, 15, 15}, true, {5, 5, 10, 10}},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, false, {0, 0, 0, 0}},  // touching edges
        {{0, 0, 10, 10}, {20, 20, 30, 30}, false, {0, 0, 0, 0}},
        {{0, 0, 10, 10}, {5, 5, 5, 5}, false, {0, 0, 0, 0}},  // empty input
    };
    for (const auto& c : inter) {
        // Starts from nines so that a failed intersection is seen to reset the result to zeros.
        CKRect out(9, 9, 9, 9);
        EXPECT_EQ(out.IntersectRect(c.a, c.b), c.ok);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(c.a & c.b, c.out);
    }
    // Union: an empty input is ignored.
    const sRectCase uni[] = {
        {{0, 0, 10, 10}, {5, 5, 15, 15}, true, {0, 0, 15, 15}},
        {{3, 3, 3, 3}, {5, 5, 15, 15}, true, {5, 5, 15, 15}},
        {{3, 3, 3, 3}, {7, 7, 7, 7}, false, {0, 0, 0, 0}},
    };
    for (const auto& c : uni) {
        CKRect out;
        EXPECT_EQ(out.UnionRect(c.a, c.b), c.ok);
        EXPECT_EQ(out, c.out);
        // Here the left operand is also the result; two empty inputs must turn 3,3,3,3 into zeros,
        // not leave it as it was.
        CKRect acc = c.a;
        acc |= c.b;
        EXPECT_EQ(acc, c.out);
    }
    // Subtraction cuts a side only when b spans a's full height or width.
    const sRectCase sub[] = {
        {{0, 0, 10, 10}, {-1, -1, 11, 11}, false, {0, 0, 0, 0}},
        {{0, 0, 10, 10}, {-5, -1, 4, 11}, true, {4, 0, 10, 10}},
        {{0, 0, 10, 10}, {6, 0, 12, 10}, true, {0, 0, 6, 10}},
        {{0, 0, 10, 10}, {0, 7, 10, 20}, true, {0, 0, 10, 7}},
        {{0, 0, 10, 10}, {2, 2, 4, 4}, true, {0, 0, 10, 10}},  // a hole: a stays
        {{0, 0, 10, 10}, {20, -1, 30, 11}, true, {0, 0, 10, 10}},  // apart: a stays
    };
    // Matching edges count as spanning: 6,0,12,10 covers the full height of a, so the right side
    // moves in to 6. Only a fully covered a returns false; a hole or a b lying apart returns true
    // with a unchanged.
    for (const auto& c : sub) {
        CKRect out;
        EXPECT_EQ(out.SubtractRect(c.a, c.b), c.ok);
        EXPECT_EQ(out, c.out);
    }
}
