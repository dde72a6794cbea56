/*
 * Turns raw text into forms that can stand in HTML, XML, script literals and link targets. HTML
 * and XML share one template that differs only in which ASCII bytes it keeps; the script form has
 * its own loop. A link passes through the target check first, then percent encoding, then HTML
 * escaping. The append functions add to the caller's string and leave what it already holds.
 */
#include "base/HtmlEscape.h"

#include <cstdio>

#include "base/Utf8Text.h"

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

namespace {

// The escape of s (keep says which ASCII bytes stay): the five markup
// characters as entities, well-formed UTF-8 characters as they are, and
// every byte that starts no well-formed character as U+FFFD, so the text
// reads the same in a page declared UTF-8 whatever bytes the log held.
template <class Keep>
void AppendEscapedUTF8(std::string& out, std::string_view s, Keep keep) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    // The ASCII bytes that are kept and need no entity.
    auto plain = [&keep](unsigned char c) {
        // A byte that fails here ends the run and is handled singly below.
        return c < 0x80 && c != '&' && c != '<' && c != '>' && c != '"' && c != '\'' && keep(c);
    };
    for (size_t i = 0; i < n;) {
        // A run of bytes that stay as they are goes over at once.
        size_t j = i;
        while (j < n && plain(p[j])) ++j;
        if (j > i) {
            out.append(s.data() + i, j - i);
            i = j;
            if (i == n) break;
        }
        if (p[i] < 0x80) {
            // A byte that keep refuses is dropped and leaves nothing in its place.
            if (keep(p[i])) fn_v_AppendHtmlEscapedChar(out, s[i]);
            ++i;
            continue;
        }
        const size_t len = fn_n_UTF8SequenceLength(p + i, n - i);
        if (len) {
            out.append(s.data() + i, len);
            i += len;
        } else {
            out += kUTF8Replacement;
            // Only one byte is skipped, so a good character right behind a bad byte survives: FF
            // 41 gives U+FFFD and then "A".
            ++i;
        }
    }
}

}  // namespace

void fn_v_AppendHtmlEscaped(std::string& out, std::string_view s) {
    AppendEscapedUTF8(out, s, [](unsigned char) { return true; });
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
    // XML 1.0 allows no control characters below 0x20 except tab, line feed and carriage return,
    // not even as references, so the others are left out.
    AppendEscapedUTF8(out, s, [](unsigned char u) { return u >= 0x20 || u == '\t' || u == '\n' || u == '\r'; });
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
            // The loop's own ++i takes the third byte.
            i += 2;
            continue;
        }
        // Hex for the markup characters too: "</script>" in the text becomes "\x3c/script\x3e" and
        // cannot close the script element around the literal.
        if (u < 0x20 || u == 0x7F || u == '\\' || u == '"' || u == '\'' || u == '<' || u == '>' || u == '&') {
            snprintf(hex, sizeof(hex), "\\x%02x", u);
            out += hex;
        } else if (u >= 0x80) {
            const size_t len =
                fn_n_UTF8SequenceLength(reinterpret_cast<const unsigned char*>(s.data()) + i, s.size() - i);
            if (len == 0) {
                out += "\\ufffd";
            } else {
                out.append(s.data() + i, len);
                // One less than the length, since the loop adds the last step.
                i += len - 1;
            }
        } else {
            out += static_cast<char>(u);
        }
    }
    return out;
}

namespace {

// Only s is folded to lower case, so prefix must be given in lower case.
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

// Accepts three absolute schemes and paths from the site root. Everything else is refused,
// including the empty text, "page.html" and "javascript:...".
bool fn_b_IsSafeLinkTarget(std::string_view s) {
    for (char c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        // Browsers drop tabs and line breaks inside an address, so a slash, a tab and a slash
        // would be read as "//".
        if (u < 0x20 || u == 0x7F) return false;
    }
    if (StartsNoCase(s, "http://") || StartsNoCase(s, "https://") || StartsNoCase(s, "ftp://")) return true;
    // "//host" and "/\host" leave the site.
    return !s.empty() && s[0] == '/' && (s.size() == 1 || (s[1] != '/' && s[1] != '\\'));
}

void fn_v_AppendHtmlEscapedLinkTarget(std::string& out, std::string_view sTarget) {
    std::string sEncoded;
    // Percent encoding has to come first: the HTML escape would replace a malformed byte with
    // U+FFFD, and its original value would be lost from the address.
    fn_v_AppendUTF8PercentEncoded(sEncoded, sTarget);
    fn_v_AppendHtmlEscaped(out, sEncoded);
}

std::string fn_s_SiteLinkTarget(std::string_view sSite, std::string_view sPath) {
    if (sPath.empty() || sPath[0] != '/') return std::string();
    std::string s(sSite);
    s += sPath;
    return s;
}

// sVisibleHtml and sExtraAttrs go out as they are, so the caller must have escaped them, and
// sExtraAttrs needs its own leading blank.
std::string fn_s_HtmlLink(std::string_view sTarget, std::string_view sVisibleHtml, std::string_view sExtraAttrs) {
    if (!fn_b_IsSafeLinkTarget(sTarget)) return std::string(sVisibleHtml);
    std::string out = "<a href=\"";
    fn_v_AppendHtmlEscapedLinkTarget(out, sTarget);
    out += '"';
    out += sExtraAttrs;
    out += '>';
    out += sVisibleHtml;
    out += "</a>";
    return out;
}
