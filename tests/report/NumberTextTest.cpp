#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "report/NumberText.h"

namespace {

std::string Printf(const char* pcszFormat, double d, int nDecimals) {
    char buf[512];
    std::snprintf(buf, sizeof buf, pcszFormat, nDecimals, d);
    return buf;
}

std::string Fixed(double d, int nDecimals) {
    std::string s = "x";  // appends, never replaces
    fn_v_AppendFixed(s, d, nDecimals);
    return s.substr(1);
}

}  // namespace

TEST(NumberText, FixedIsPrintfForEveryValueShape) {
    const double kInf = std::numeric_limits<double>::infinity();
    const double kValues[] = {
        0.0, -0.0, 1.0, -1.0, 7.0, 123456789.0, -98765.0,
        // whole numbers about the edge of the integer path and beyond it
        999999999999999.0, 1e15, -1e15, 1e15 + 2, 9007199254740993.0, 1e22, -1e22, 1.7976931348623157e308,
        // fractions: plain, ties in binary (to even), just under a carry
        0.5, 1.5, 2.5, -2.5, 0.125, 0.375, 0.005, 0.015, 1.005, 4.35, 0.0000005, 0.0000015, 9.9999995, 0.9999999,
        99.995, 1.0 / 3, -2.0 / 3, 12.345678901,
        // tiny values that round to zero, with their sign
        1e-7, -1e-7, 5e-324, -5e-324, 2.2250738585072014e-308,
        // what printf writes for no number
        kInf, -kInf, std::nan(""), -std::nan("")};
    for (int nDecimals : {0, 1, 2, 6, 17})
        for (double d : kValues)
            EXPECT_EQ(Fixed(d, nDecimals), Printf("%.*f", d, nDecimals)) << d << " to " << nDecimals;
}

TEST(NumberText, FixedMatchesPrintfOverRandomValues) {
    // Ratios, averages and byte counts as the pages hold them, and raw bit
    // patterns across the whole range.
    std::mt19937_64 rng(20261220);
    for (int i = 0; i < 20000; ++i) {
        const double dRatio = static_cast<double>(rng() % 100000000) / static_cast<double>(1 + rng() % 1000);
        const double dEighths = static_cast<double>(rng() % 2000000) / 8.0;
        uint64_t u = rng();
        double dBits;
        std::memcpy(&dBits, &u, sizeof dBits);
        if (std::isnan(dBits)) dBits = 0.25;
        for (double d : {dRatio, -dRatio, dEighths, dBits}) {
            ASSERT_EQ(Fixed(d, 6), Printf("%.*f", d, 6)) << d;
            ASSERT_EQ(Fixed(d, 2), Printf("%.*f", d, 2)) << d;
        }
    }
}

TEST(NumberText, DecimalIntegers) {
    const long long kValues[] = {0, 7, -7, 100, 2147483647LL, -2147483648LL, std::numeric_limits<long long>::max(),
                                 std::numeric_limits<long long>::min()};
    for (long long n : kValues) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%lld", n);
        std::string s = "x";
        fn_v_AppendDec(s, n);
        EXPECT_EQ(s, std::string("x") + buf);
    }
}
