// Backslash escapes of configuration values.
#include "app/EventLogManager.h"
#include "config/ConfigFileManager.h"
#include "config/ConfigUtil.h"

namespace {
constexpr const char* kUnit = "ConfigFileManager";
}  // namespace

// Escapes the characters that get in the way of the line and tag syntax; fn_s_DecodeStr reverses
// it.
std::string fn_s_EncodeStr(const std::string& s) {
    std::string out;
    out.reserve(s.size() + s.size() / 8 + 2);
    for (char c : s) {
        switch (c) {
            // A real line break would split the value over two lines, so it becomes a backslash
            // and a letter.
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '"':
            case '\\':
            case '<':
            case '>':
            case '#':
                out += '\\';
                out += c;
                break;
            default: out += c; break;
        }
    }
    return out;
}

std::string fn_s_DecodeStr(const std::string& s) {
    if (s.find('\\') == std::string::npos) return s;
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        // A lone backslash at the end is dropped with a notice; the text before it is kept.
        if (i + 1 == s.size()) {
            KVSA_DEBUG_NOTICE("invalid encoded string: " + s);
            break;
        }
        // Consuming both characters together keeps an escaped backslash followed by a plain 'n'
        // from turning into a line break.
        char n = s[++i];
        out += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
    }
    return out;
}

const char* fn_pch_SkipBlank(const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}
