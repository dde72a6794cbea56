#include "report/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdint>

void fn_v_AppendDec(std::string& out, long long n) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, n);
    out.append(buf, res.ptr);
}

void fn_v_AppendFixed(std::string& out, double d, int nDecimals) {
    if (nDecimals < 0) nDecimals = 0;
    if (nDecimals > 17) nDecimals = 17;
    // Whole numbers (most chart values are counts) need no rounding: the
    // integer and a run of zeros. The bound keeps the cast exact.
    if (d > -1e15 && d < 1e15) {
        const auto i = static_cast<int64_t>(d);
        if (static_cast<double>(i) == d) {
            if (i == 0 && std::signbit(d)) out += '-';
            fn_v_AppendDec(out, i);
            if (nDecimals > 0) {
                out += '.';
                out.append(static_cast<size_t>(nDecimals), '0');
            }
            return;
        }
    }
    // The C++ fixed-precision conversion is defined as printf's "%.*f" in the
    // "C" locale. 330 places hold the longest double before the point.
    char buf[352];
    const auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, nDecimals);
    out.append(buf, res.ptr);
}
