// Escaping of untrusted text (anything that comes from a log line: URLs,
// referrers, page titles, agents, search phrases, user names) for the place
// it goes in a report page, a script or a chart file. Every report writer
// calls these instead of pasting such text in.
//
// Every page is declared UTF-8, so the escapes of whole texts also make the
// text well-formed: a byte that starts no well-formed UTF-8 character
// (base/Utf8Text.h) becomes U+FFFD in text and %XX in a link target.
#pragma once

#include <string>
#include <string_view>

// & < > " ' as entities (&amp; &lt; &gt; &quot; &#39;): safe in element text
// and in quoted attribute values; bytes of no well-formed character as U+FFFD.
std::string fn_s_HtmlEscape(std::string_view s);
void fn_v_AppendHtmlEscaped(std::string& out, std::string_view s);
// The HTML escape of one ASCII character (itself when harmless); a byte of
// 128 or more is copied, so whole texts go through fn_v_AppendHtmlEscaped.
void fn_v_AppendHtmlEscapedChar(std::string& out, char c);

// As fn_s_HtmlEscape, and control bytes that XML 1.0 does not allow (below
// 0x20 except tab, LF and CR) dropped.
std::string fn_s_XmlEscape(std::string_view s);

// Contents of a JavaScript string literal (either quote): backslash, quotes,
// '<', '>', '&', control bytes and the line separators U+2028 and U+2029 as
// escapes, so the text can neither end the literal nor the <script> element;
// a byte of no well-formed UTF-8 character as \ufffd.
std::string fn_s_JsStringEscape(std::string_view s);

// True for a link target that cannot run script: an http://, https:// or
// ftp:// address (scheme in any case) or a site-relative path ("/x", not
// "//host"), with no control byte anywhere.
bool fn_b_IsSafeLinkTarget(std::string_view sTarget);
// The link target of a request path on the site: sSite + sPath when sPath
// starts with "/", else "" (no link: a path such as "evil.example/x" joined
// to "http://www.example.com" would name another host).
std::string fn_s_SiteLinkTarget(std::string_view sSite, std::string_view sPath);

// A link target for a double-quoted attribute value: bytes of no
// well-formed UTF-8 character as %XX, then HTML-escaped.
void fn_v_AppendHtmlEscapedLinkTarget(std::string& out, std::string_view sTarget);

// <a href="target"{extra}>visible</a> when the target is safe, else the
// visible part alone. sVisibleHtml must already be escaped; sExtraAttrs is
// the program's own markup (" target=\"_blank\""), never log text.
std::string fn_s_HtmlLink(std::string_view sTarget, std::string_view sVisibleHtml, std::string_view sExtraAttrs = {});
