// The stripe hash that checks stored files: its values are stored, so they
// are pinned here, and it must not depend on how the bytes are handed over.
#include <gtest/gtest.h>

#include <string>

#include "base/StripeHash64.h"

namespace {

std::string Bytes(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + 7) & 0xff);
    return s;
}

TEST(StripeHash64, ValuesAreStable) {
    // Stored checksum lists hold these values: a change here makes every
    // stored folder read as damaged.
    EXPECT_EQ(fn_u64_StripeHash64("", 0), 0x3fdf455f9dcf1e62ULL);
    EXPECT_EQ(fn_u64_StripeHash64("a", 1), 0x722f437eb72ecc23ULL);
    const std::string s = Bytes(1000);
    EXPECT_EQ(fn_u64_StripeHash64(s.data(), s.size()), 0x0bf0bdbcc82eb373ULL);
}

TEST(StripeHash64, PiecesOfAnySizeGiveTheWholeValue) {
    const std::string s = Bytes(300);
    const uint64_t u64Whole = fn_u64_StripeHash64(s.data(), s.size());
    for (size_t nPiece : {1, 3, 7, 8, 31, 32, 33, 64, 100, 299}) {
        CStripeHash64 h;
        for (size_t i = 0; i < s.size(); i += nPiece) h.mfn_v_Add(s.data() + i, std::min(nPiece, s.size() - i));
        EXPECT_EQ(h.mfn_u64_Value(), u64Whole) << nPiece;
    }
}

TEST(StripeHash64, EveryFlippedBitCutAndAddedZeroChangesTheValue) {
    // Lengths around the stripe and word sizes, where the tail is mixed in
    // differently.
    for (size_t n : {1, 7, 8, 9, 31, 32, 33, 40, 65}) {
        const std::string s = Bytes(n);
        const uint64_t u64Good = fn_u64_StripeHash64(s.data(), s.size());
        for (size_t i = 0; i < n * 8; ++i) {
            std::string d = s;
            d[i / 8] = static_cast<char>(d[i / 8] ^ (1 << (i % 8)));
            EXPECT_NE(fn_u64_StripeHash64(d.data(), d.size()), u64Good) << n << " bit " << i;
        }
        EXPECT_NE(fn_u64_StripeHash64(s.data(), n - 1), u64Good) << n;
        const std::string z = s + std::string(1, '\0');
        EXPECT_NE(fn_u64_StripeHash64(z.data(), z.size()), u64Good) << n;
        const std::string zero(n, '\0');
        EXPECT_NE(fn_u64_StripeHash64(zero.data(), zero.size()), u64Good) << n;
    }
}

}  // namespace
