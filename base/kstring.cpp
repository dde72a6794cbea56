/*
 * Trims blanks, cuts tails and replaces substrings by finding positions first and then copying the
 * wanted range out of the unchanged input.
 */
#include "base/kstring.h"

bool fn_b_IsSpace(char c) { return c == ' '; }

std::string trimleft(const std::string& s) {
    const size_t b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b);
}

std::string trimright(const std::string& s) {
    const size_t e = s.find_last_not_of(' ');
    return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

std::string trim(const std::string& s) {
    const size_t b = s.find_first_not_of(' ');
    // A text of blanks alone must leave here, since substr throws when its start is npos.
    if (b == std::string::npos) return std::string();
    const size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

std::string right(const std::string& s, unsigned long n) {
    if (n >= s.size()) return s;
    return s.substr(s.size() - n);
}

std::string replace_all(const std::string& what, const std::string& with, const std::string& text) {
    // An empty what would be found at pos again and again without moving it.
    if (what.empty()) return text;
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    for (;;) {
        const size_t hit = text.find(what, pos);
        if (hit == std::string::npos) break;
        out.append(text, pos, hit - pos);
        out += with;
        // Skipping the whole match keeps matches from overlapping: "aa" to "b" turns "aaa" into
        // "ba".
        pos = hit + what.size();
    }
    out.append(text, pos, std::string::npos);
    return out;
}
