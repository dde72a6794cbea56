#include "base/HtmlEscape.h"

#include <cstdio>

void fn_v_AppendHtmlEscapedChar(std::string& out, char c) {
    switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c; break;
    }
}

void fn_v_AppendHtmlEscaped(std::string& out, std::string_view s) {
    for (char c : s) fn_v_AppendHtmlEscapedChar(out, c);
}

std::string fn_s_HtmlEscape(std::string_view s) {
    std::string out;
    out.reserve(s.size() + s.size() / 8);
    fn_v_AppendHtmlEscaped(out, s);
    return out;
}

std::string fn_s_XmlEscape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 && c != '\t' && c != '\n' && c != '\r') continue;
        fn_v_AppendHtmlEscapedChar(out, c);
    }
    return out;
}

std::string fn_s_JsStringEscape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    char hex[8];
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char u = static_cast<unsigned char>(s[i]);
        // U+2028 and U+2029 (E2 80 A8/A9) end a line inside a literal.
        if (u == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
            out += static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            i += 2;
            continue;
        }
        if (u < 0x20 || u == 0x7F || u == '\\' || u == '"' || u == '\'' || u == '<' || u == '>' || u == '&') {
            snprintf(hex, sizeof(hex), "\\x%02x", u);
            out += hex;
        } else {
            out += static_cast<char>(u);
        }
    }
    return out;
}

namespace {

bool StartsNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

bool fn_b_IsSafeLinkTarget(std::string_view s) {
    for (char c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return false;
    }
    if (StartsNoCase(s, "http://") || StartsNoCase(s, "https://") || StartsNoCase(s, "ftp://")) return true;
    // "//host" and "/\host" leave the site.
    return !s.empty() && s[0] == '/' && (s.size() == 1 || (s[1] != '/' && s[1] != '\\'));
}

std::string fn_s_SiteLinkTarget(std::string_view sSite, std::string_view sPath) {
    if (sPath.empty() || sPath[0] != '/') return std::string();
    std::string s(sSite);
    s += sPath;
    return s;
}

std::string fn_s_HtmlLink(std::string_view sTarget, std::string_view sVisibleHtml, std::string_view sExtraAttrs) {
    if (!fn_b_IsSafeLinkTarget(sTarget)) return std::string(sVisibleHtml);
    std::string out = "<a href=\"";
    fn_v_AppendHtmlEscaped(out, sTarget);
    out += '"';
    out += sExtraAttrs;
    out += '>';
    out += sVisibleHtml;
    out += "</a>";
    return out;
}
