#include "loginput/LogFileOutcome.h"

namespace {

constexpr size_t kShownChars = 80;

// Length of the valid UTF-8 sequence at p (at most n bytes), 0 when the
// bytes there are not one.
size_t Utf8SequenceLen(const unsigned char* p, size_t n) {
    const unsigned char c = p[0];
    size_t len = 0;
    if (c >= 0xC2 && c <= 0xDF)
        len = 2;
    else if (c >= 0xE0 && c <= 0xEF)
        len = 3;
    else if (c >= 0xF0 && c <= 0xF4)
        len = 4;
    if (len == 0 || len > n) return 0;
    for (size_t i = 1; i < len; ++i)
        if ((p[i] & 0xC0) != 0x80) return 0;
    return len;
}

}  // namespace

std::string fn_s_ShowLogLine(const char* pcsz, size_t n) {
    const auto* p = reinterpret_cast<const unsigned char*>(pcsz);
    std::string s;
    size_t nChars = 0, i = 0;
    while (i < n && p[i] != '\n' && !(p[i] == '\r' && (i + 1 == n || p[i + 1] == '\n'))) {
        if (nChars == kShownChars) {
            s += "...";
            return s;
        }
        const unsigned char c = p[i];
        if (c >= 0x20 && c < 0x7F) {
            s += static_cast<char>(c);
            ++i;
        } else if (const size_t len = c >= 0x80 ? Utf8SequenceLen(p + i, n - i) : 0) {
            s.append(pcsz + i, len);
            i += len;
        } else {
            s += '?';
            ++i;
        }
        ++nChars;
    }
    return s;
}

bool fn_b_HasDataLine(const char* p, size_t n) {
    bool bLineStart = true, bComment = false;
    for (size_t i = 0; i < n; ++i) {
        const char c = p[i];
        if (c == '\n') {
            bLineStart = true;
            bComment = false;
            continue;
        }
        if (bLineStart && c == '#') bComment = true;
        bLineStart = false;
        if (!bComment && c != ' ' && c != '\t' && c != '\r' && c != '\0') return true;
    }
    return false;
}

std::string fn_s_FirstDataLine(const std::string& sHead) {
    // Header lines and blank ones are passed over, as the reader does.
    size_t at = 0;
    while (at < sHead.size()) {
        const size_t nl = sHead.find('\n', at);
        if (nl == std::string::npos) break;
        const bool bComment = sHead[at] == '#';
        if (!bComment && sHead.find_first_not_of(" \t\r", at) != nl) break;
        at = nl + 1;
    }
    if (at >= sHead.size()) at = 0;
    return fn_s_ShowLogLine(sHead.data() + at, sHead.size() - at);
}

void fn_v_NoteUnread(std::vector<SLogFileOutcome>* pa, const std::string& sName, const std::string& sWhy) {
    if (!pa) return;
    SLogFileOutcome o;
    o.sName = sName;
    o.sOpenError = sWhy;
    pa->push_back(std::move(o));
}
