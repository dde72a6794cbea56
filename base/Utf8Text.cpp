#include "base/Utf8Text.h"

size_t fn_n_UTF8SequenceLength(const unsigned char* p, size_t nLeft) {
    const unsigned c = p[0];
    size_t len;
    unsigned lo = 0x80, hi = 0xBF;  // range of the second byte
    if (c < 0x80) {
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0) lo = 0xA0;  // below: overlong
        if (c == 0xED) hi = 0x9F;  // above: surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0) lo = 0x90;  // below: overlong
        if (c == 0xF4) hi = 0x8F;  // above: beyond U+10FFFF
    } else {
        return 0;
    }
    if (len > nLeft) return 0;
    if (p[1] < lo || p[1] > hi) return 0;
    for (size_t k = 2; k < len; ++k) {
        if (p[k] < 0x80 || p[k] > 0xBF) return 0;
    }
    return len;
}

namespace {

// Copies s onto out, handing each byte that starts no well-formed character
// to onBad; runs of ASCII and whole characters are appended in one piece.
template <class OnBad>
void AppendWellFormed(std::string& out, std::string_view s, OnBad onBad) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    size_t nRun = 0;  // start of the well-formed run not yet appended
    for (size_t i = 0; i < n;) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const size_t len = fn_n_UTF8SequenceLength(p + i, n - i);
        if (len) {
            i += len;
            continue;
        }
        out.append(s.data() + nRun, i - nRun);
        onBad(p[i]);
        nRun = ++i;
    }
    out.append(s.data() + nRun, n - nRun);
}

}  // namespace

void fn_v_AppendValidUTF8(std::string& out, std::string_view s) {
    AppendWellFormed(out, s, [&out](unsigned char) { out += kUTF8Replacement; });
}

void fn_v_AppendUTF8PercentEncoded(std::string& out, std::string_view s) {
    static const char kHex[] = "0123456789ABCDEF";
    AppendWellFormed(out, s, [&out](unsigned char c) {
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    });
}
