#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/Format.h"
#include "base/HtmlEscape.h"

namespace {

const std::string kAttrReferrer = "http://x/\" onmouseover=\"alert(1)";
const std::string kScriptURL = "/<script>alert(1)</script>";

// No byte that could end an attribute value or open an element.
void ExpectInert(const std::string& s) { EXPECT_EQ(s.find_first_of("<>\"'"), std::string::npos) << s; }

}  // namespace

TEST(HtmlEscape, LogTextIsInertInTextAndAttributes) {
    EXPECT_EQ(fn_s_HtmlEscape("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e&#39;f");
    for (const std::string& s : {kAttrReferrer, kScriptURL}) {
        ExpectInert(fn_s_HtmlEscape(s));
        ExpectInert(fn_s_ReFormatRefererURL(s));
        ExpectInert(fn_s_ReFormatPageTitle(s));
        ExpectInert(fn_s_ReFormatFileURL(s));
        ExpectInert(fn_s_XmlEscape(s));
    }
    // As a link: the target stays inside its own quotes.
    std::string link = fn_s_HtmlLink(kAttrReferrer, fn_s_ReFormatRefererURL(kAttrReferrer), " target=\"_blank\"");
    EXPECT_EQ(link.rfind("<a href=\"http://x/&quot; onmouseover=&quot;alert(1)\" target=\"_blank\">", 0), 0u) << link;
    EXPECT_EQ(std::count(link.begin(), link.end(), '"'), 4);
    std::string path = fn_s_HtmlLink(kScriptURL, fn_s_HtmlEscape(kScriptURL));
    EXPECT_EQ(path.find("<script"), std::string::npos);
}

TEST(HtmlEscape, OnlyWebAddressesAndSitePathsBecomeLinks) {
    struct {
        const char* target;
        bool safe;
    } cases[] = {
        {"http://example.com/", true},
        {"HTTPS://example.com/a?b=c", true},
        {"ftp://host/file", true},
        {"/a/b.html", true},
        {"/", true},
        {"javascript:alert(1)", false},
        {"JavaScript:alert(1)", false},
        {" javascript:alert(1)", false},
        {"data:text/html,<script>", false},
        {"vbscript:x", false},
        {"//evil.example/", false},
        {"/\\evil.example/", false},
        {"http://x/\na", false},
        {"", false},
        {"page.html", false},
    };
    for (const auto& c : cases) EXPECT_EQ(fn_b_IsSafeLinkTarget(c.target), c.safe) << c.target;
    EXPECT_EQ(fn_s_HtmlLink("javascript:alert(1)", "javascript:alert(1)"), "javascript:alert(1)");
}

TEST(HtmlEscape, ScriptStringsAndXml) {
    std::string js = fn_s_JsStringEscape("a\"</script><script>alert('1')\\\n\xe2\x80\xa8");
    EXPECT_EQ(js.find_first_of("<>\"'\n"), std::string::npos) << js;
    EXPECT_EQ(js, "a\\x22\\x3c/script\\x3e\\x3cscript\\x3ealert(\\x271\\x27)\\x5c\\x0a\\u2028");
    EXPECT_EQ(fn_s_XmlEscape("a\x01\tb\x1f&"), "a\tb&amp;");
}

// Pages are declared UTF-8 while log lines hold any bytes: every escape of a
// whole text keeps well-formed characters and replaces each byte that starts
// none (U+FFFD in text, \ufffd in a script string, %XX in a link target).
TEST(HtmlEscape, EntitiesAndDroppedBytesAtTheEdgesOfPlainRuns) {
    // Plain text goes over in runs: what ends a run (an entity, a dropped
    // control, a UTF-8 character, a stray byte) first, last, back to back
    // or alone comes out once and in place.
    const std::string R = "\xEF\xBF\xBD";
    const struct {
        std::string in, html, xml;
    } cases[] = {
        {"", "", ""},
        {"plain", "plain", "plain"},
        {"&", "&amp;", "&amp;"},
        {"<<a>>", "&lt;&lt;a&gt;&gt;", "&lt;&lt;a&gt;&gt;"},
        {"\x01" "a" "\x02", "\x01" "a" "\x02", "a"},
        {"a\x01\x02" "b'", "a\x01\x02" "b&#39;", "ab&#39;"},
        {"\xC3\xA9x\xC3\xA9", "\xC3\xA9x\xC3\xA9", "\xC3\xA9x\xC3\xA9"},
        {"x\xFF\"\xE2\x82", "x" + R + "&quot;" + R + R, "x" + R + "&quot;" + R + R},
        {std::string(5000, 'a') + "&" + std::string(3, 'b'), std::string(5000, 'a') + "&amp;bbb",
         std::string(5000, 'a') + "&amp;bbb"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fn_s_HtmlEscape(c.in), c.html) << c.in.substr(0, 20);
        EXPECT_EQ(fn_s_XmlEscape(c.in), c.xml) << c.in.substr(0, 20);
    }
}

TEST(HtmlEscape, EveryEscapeGivesWellFormedUTF8) {
    const std::string R = "\xEF\xBF\xBD";
    struct {
        const char* name;
        std::string in;
        std::string text;  // fn_s_HtmlEscape
        std::string target;  // the href of fn_s_HtmlLink("/" + in, ...)
    } cases[] = {
        {"ascii", "a&b", "a&amp;b", "/a&amp;b"},
        {"two bytes", "caf\xC3\xA9", "caf\xC3\xA9", "/caf\xC3\xA9"},
        {"three bytes", "\xE2\x82\xAC", "\xE2\x82\xAC", "/\xE2\x82\xAC"},
        {"four bytes", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "/\xF0\x9F\x98\x80"},
        {"highest", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF", "/\xF4\x8F\xBF\xBF"},
        {"latin-1", "caf\xE9!", "caf" + R + "!", "/caf%E9!"},
        {"lone continuation", "p\x90q\xB1", "p" + R + "q" + R, "/p%90q%B1"},
        {"overlong slash", "\xC0\xAF", R + R, "/%C0%AF"},
        {"overlong three", "\xE0\x80\xAF", R + R + R, "/%E0%80%AF"},
        {"overlong four", "\xF0\x8F\xBF\xBF", R + R + R + R, "/%F0%8F%BF%BF"},
        {"surrogate", "\xED\xA0\x80", R + R + R, "/%ED%A0%80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R, "/%F4%90%80%80"},
        {"truncated at end", "a\xE2\x82", "a" + R + R, "/a%E2%82"},
        {"truncated before ascii", "\xE2\x82<", R + R + "&lt;", "/%E2%82&lt;"},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", R + R + R + R + R, "/%F8%88%80%80%80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fn_s_HtmlEscape(c.in), c.text) << c.name;
        EXPECT_EQ(fn_s_ReFormatPageTitle(c.in), c.text) << c.name;
        EXPECT_EQ(fn_s_HtmlLink("/" + c.in, "v"), "<a href=\"" + c.target + "\">v</a>") << c.name;
    }
    // The wrapping referrer form and the file-address form use the same steps.
    EXPECT_EQ(fn_s_ReFormatRefererURL("x\xC0\xAF\xC3\xA9"), "x" + R + R + "\xC3\xA9");
    EXPECT_EQ(fn_s_ReFormatFileURL("/a\xC0<b>\xC3\xA9"), "/a%C0 b \xC3\xA9");
    // XML drops the control bytes, a script string escapes them.
    EXPECT_EQ(fn_s_XmlEscape("a\x01\xC0\xC3\xA9"), "a" + R + "\xC3\xA9");
    EXPECT_EQ(fn_s_JsStringEscape("a\xC0\xC3\xA9\xE2\x80\xA8\xE2\x80"), "a\\ufffd\xC3\xA9\\u2028\\ufffd\\ufffd");
}

// A request path is linked on the site only when it is one: joined to the
// site address, a path without its leading "/" would name another host.
TEST(HtmlEscape, OnlyPathsFromTheRootAreLinkedOnTheSite) {
    const struct {
        const char* path;
        const char* target;
    } cases[] = {
        {"/a.html", "http://www.example.com/a.html"},
        {"evil.example/x", ""},
        {".evil.example/x", ""},
        {"@evil.example/x", ""},
        {"a.html", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fn_s_SiteLinkTarget("http://www.example.com", c.path), c.target) << c.path;
        if (!*c.target) {
            EXPECT_EQ(fn_s_HtmlLink(fn_s_SiteLinkTarget("http://www.example.com", c.path), "x"), "x") << c.path;
        }
    }
}
