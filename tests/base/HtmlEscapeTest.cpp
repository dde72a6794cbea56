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
