/*
 * Checks when CBuffer and CMemBuffer hold a block and when they give it up. Setting a size of zero
 * or less leaves no block, while growing replaces a block only if it is too small. Debug mode adds
 * a console line for a refused size.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "base/Buffer.h"
#include "base/Globals.h"
#include "tests/testutil/TestUtil.h"

TEST(Buffer, SizesAndConversions) {
    CBuffer b;
    EXPECT_EQ(b.mfn_i_GetBufferSize(), 0);
    EXPECT_EQ(b.pch(), nullptr);
    b.mfn_v_SetBufferSize(16);
    EXPECT_EQ(b.mfn_i_GetBufferSize(), 16);
    ASSERT_NE(b.pch(), nullptr);
    EXPECT_EQ(static_cast<char*>(b), reinterpret_cast<char*>(b.pch()));
    EXPECT_EQ(static_cast<void*>(b), static_cast<void*>(b.pch()));
    EXPECT_EQ(static_cast<unsigned char*>(b), b.pch());
    memset(b.pch(), 'a', 16);  // the whole block is usable (ASan checks)
    b.mfn_v_ReleaseBuffer();
    EXPECT_EQ(b.mfn_i_GetBufferSize(), 0);
    EXPECT_EQ(b.pch(), nullptr);
}

TEST(Buffer, NonPositiveSizeLeavesItEmpty) {
    for (bool debug : {false, true}) {
        kvsatest::ScopedValue<bool> mode(g_bDebugMode, debug);
        for (int n : {0, -5}) {
            CBuffer b;
            // Starts with a block, so the checks show that a refused size also drops the old one.
            b.mfn_v_SetBufferSize(8);
            std::string console = kvsatest::CaptureStdout([&] { b.mfn_v_SetBufferSize(n); });
            EXPECT_EQ(b.mfn_i_GetBufferSize(), 0);
            EXPECT_EQ(b.pch(), nullptr);
            if (debug) {
                EXPECT_EQ(console.rfind("Buffer2(", 0), 0u) << console;
                EXPECT_NE(console.find(") : ERROR! \n"), std::string::npos) << console;
            } else {
                EXPECT_EQ(console, "");
            }
        }
    }
}

TEST(Buffer, GrowKeepsTheBlockWhenItFits) {
    CBuffer b;
    b.mfn_v_SetGrowSize(8);
    ASSERT_EQ(b.mfn_i_GetBufferSize(), 8);
    memcpy(b.pch(), "kvsadata", 8);
    unsigned char* block = b.pch();
    // Requests up to the current 8 bytes, even 0, keep the pointer and the contents;
    // mfn_v_SetBufferSize(0) would empty the buffer instead.
    for (int n : {8, 3, 0}) {
        b.mfn_v_SetGrowSize(n);
        EXPECT_EQ(b.pch(), block) << n;
        EXPECT_EQ(b.mfn_i_GetBufferSize(), 8) << n;
        EXPECT_EQ(memcmp(b.pch(), "kvsadata", 8), 0) << n;
    }
    // Only size and usability are checked after real growth, so this test does not promise that
    // the old contents survive it.
    b.mfn_v_SetGrowSize(64);
    EXPECT_EQ(b.mfn_i_GetBufferSize(), 64);
    memset(b.pch(), 0, 64);
}

TEST(MemBuffer, LengthZeroFreesAndReturnsNull) {
    kvsatest::ScopedValue<bool> mode(g_bDebugMode, true);
    CMemBuffer m;
    char* p = m.GetBufferSetLength(32);
    ASSERT_NE(p, nullptr);
    memset(p, 'x', 32);
    std::string console = kvsatest::CaptureStdout([&] { EXPECT_EQ(m.GetBufferSetLength(0), nullptr); });
    EXPECT_EQ(console.rfind("MemBuffer(", 0), 0u) << console;
    EXPECT_NE(console.find(") : ERROR! message: Error parameter\n"), std::string::npos) << console;
    // Negative lengths are refused like zero, and the object can still allocate afterwards.
    EXPECT_EQ(m.GetBufferSetLength(-1), nullptr);
    p = m.GetBufferSetLength(4);
    ASSERT_NE(p, nullptr);
    memset(p, 'y', 4);
    m.mfn_v_Release();
    m.mfn_v_Release();  // twice is harmless
}
