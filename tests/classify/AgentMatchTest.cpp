/*
 * Runs user-agent texts and host names through search trees and compares the names or indexes that
 * come out. For agents, the operating system, spider and browser lists are built into one tree, a
 * parse fills a CAgentNames, and Names flattens that into one string per agent for the tables. For
 * search engines, the tree yields a position in the engine list and a position among that engine's
 * host entries. The built-in agent tree is shared by two tests and only read, while tests that
 * need special patterns build small trees of their own.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "classify/AgentMatch.h"
#include "classify/BuiltinLists.h"
#include "classify/SearchEngineMatch.h"

namespace {

// The agent trie of the built-in lists, built once.
const CAsciiStrSearchTreeItem& BuiltinAgentTree() {
    // The lambda runs on the first call and the tree is kept until the program ends. The three
    // lists are destroyed when the lambda returns, so the tree must not depend on them after it is
    // built.
    static CAsciiStrSearchTreeItem* s_pRoot = [] {
        kvector<CAgentSpecialData> os, spider, browser;
        fn_v_InitOSData(os);
        fn_v_InitSpiderData(spider);
        fn_v_InitBrowserData(browser);
        auto* p = new CAsciiStrSearchTreeItem;
        fn_v_BuildAgentSearchTree(*p, os, spider, browser);
        return p;
    }();
    return *s_pRoot;
}

// "os|spider|browser", "~" for an absent kind; the agent is parsed from a
// heap copy of exactly its size so that AddressSanitizer sees overreads.
std::string Names(const CAsciiStrSearchTreeItem& root, const std::string& agent) {
    // The extra byte is the terminating NUL, which the parser may read; the byte after it lies
    // outside the block.
    std::unique_ptr<char[]> buf(new char[agent.size() + 1]);
    std::memcpy(buf.get(), agent.c_str(), agent.size() + 1);
    CAgentNames names;
    fn_v_ParseAgentStr(root, buf.get(), names);
    std::string out;
    for (int k = 0; k < kAgentKindCount; ++k) {
        if (k) out += '|';
        // The name is copied into a std::string while buf is still alive, so it does not matter
        // whether it points into the agent text. An absent kind differs from an empty name: the
        // empty agent gives "~|~|", with the browser present but empty.
        out += names.mfn_b_Has(k) ? std::string(names.mfn_sv_Get(k)) : "~";
    }
    return out;
}

}  // namespace

// The rows show the fallbacks as well as the matches. An agent without a known browser or spider
// gets its whole text as browser name, as curl/7.88.1 does, while an otherwise unknown text with
// "Bot" or "CRAWLER" in it becomes the spider name. '+' is accepted in place of a space. Versioned
// names keep just the leading digit, so MSIE 5.5 becomes "Internet Explorer 5.x", and without a
// usable digit the whole text is used. A cut-off pattern falls back to a shorter one: "Windows NT
// 5." still gives "Windows NT".
TEST(AgentMatch, BuiltinListsEdgeCases) {
    struct Case {
        const char* agent;
        const char* names;  // os|spider|browser
    } cases[] = {
        {"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)", "Windows XP|~|Internet Explorer 6.x"},
        {"Mozilla/4.0+(compatible;+MSIE+6.0;+Windows+NT+5.1)", "Windows XP|~|Internet Explorer 6.x"},
        {"Mozilla/4.0 (compatible; MSIE 5.5; Windows 98; Win 9x 4.90)", "Windows ME|~|Internet Explorer 5.x"},
        {"Mozilla/4.0 (compatible; MSIE 5.5; Windows 98)", "Windows 98|~|Internet Explorer 5.x"},
        {"Operator/1.0", "~|~|Operator/1.0"},  // "Opera" is followed by a letter
        {"Opera/9.80 (Windows NT 6.0)", "Windows Vista|~|Opera"},
        {"Mozilla/4.0 (PDA; SL-C760)", "~|~|Downloadaccelerator"},  // scanned inside words
        {"Mozilla/5.0 (X11; U; Linux i686; Ubuntu) Firefox/2.0", "Linux Ubuntu|~|Firefox"},
        {"Mozilla/5.0 (X11; U; Linux i686; rv:1.8.1) Gecko", "Linux|~|Mozilla 1.x"},
        {"Mozilla/5.0 (Windows NT 5.1; Linux) Gecko", "Linux|~|Mozilla/5.0 (Windows NT 5.1; Linux) Gecko"},
        {"Mozilla/4.7 [en] (WinNT; I)", "~|~|Netscape 4.x"},
        {"Mozilla/5.0 (Windows; U) Netscape6/6.2", "~|~|Netscape 6.x"},
        {"Mozilla/5.0 (Windows; U; Windows NT 5.1) Netscape/7.1", "Windows XP|~|Netscape 7.x"},
        {"Mozilla/5.0 (Windows; U) Netscape/x", "~|~|Mozilla/5.0 (Windows; U) Netscape/x"},
        {"Mozilla/5.0 (Macintosh; rv:x)", "Mac OS|~|Mozilla/5.0 (Macintosh; rv:x)"},
        {"Mozilla/5.0 (Java 0.9)", "~|~|Mozilla 0.x"},
        {"Mozilla/4.0 (compatible; MSIE", "~|~|Mozilla/4.0 (compatible; MSIE"},  // no version character
        {"Mozilla/4.0 (compatible; Konqueror/3.5)", "~|~|Konqueror"},
        {"Mozilla", "~|~|Mozilla"},
        {"Xenu Link Sleuth 1.2", "~|~|Xenu Link Sleuth 1.2"},
        {"curl/7.88.1", "~|~|curl/7.88.1"},
        {"SomeBot/1.0", "~|SomeBot/1.0|~"},
        {"Mozilla/5.0 (Windows NT 6.0) my-CRAWLER", "Windows Vista|Mozilla/5.0 (Windows NT 6.0) my-CRAWLER|~"},
        {"Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)", "~|Google Spider|~"},
        {"", "~|~|"},
        // Texts that end inside a pattern (read only up to their NUL).
        {"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.", "Windows NT|~|Internet Explorer 6.x"},
        {"Linux i686; Ubunt", "Linux|~|Linux i686; Ubunt"},
        {"Windows 98; Win 9x 4.9", "Windows 98|~|Windows 98; Win 9x 4.9"},
    };
    for (const Case& c : cases) EXPECT_EQ(Names(BuiltinAgentTree(), c.agent), c.names) << c.agent;
}

// Agents of today's browsers and robots (the first nine as they stand in the
// 2015 log of the shared real logs, the rest as current releases send them).
TEST(AgentMatch, TodaysAgentsAreNamedRight) {
    // These agents name several products at once. Safari also occurs in the Chrome, Edge and Opera
    // agents and Chrome in those of Edge and Opera, yet the more specific name is expected. In the
    // same way Android must win over Linux, and iOS over the "like Mac OS X" in its own text. The
    // kinds are independent of each other: the iPhone agent with Googlebot in it yields a system,
    // a spider and a browser.
    struct Case {
        const char* agent;
        const char* names;  // os|spider|browser
    } cases[] = {
        {"Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/32.0.1700.107 "
         "Safari/537.36",
         "Windows 7|~|Chrome"},
        {"Mozilla/5.0 (Windows NT 6.2; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/32.0.1700.107 "
         "Safari/537.36",
         "Windows 8|~|Chrome"},
        {"Mozilla/5.0 (Windows NT 6.3; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/32.0.1700.107 "
         "Safari/537.36",
         "Windows 8.1|~|Chrome"},
        {"Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Ubuntu Chromium/32.0.1700.102 "
         "Chrome/32.0.1700.102 Safari/537.36",
         "Linux Ubuntu|~|Chrome"},
        {"Mozilla/5.0 (Linux; Android 4.4.2; Nexus 5 Build/KOT49H) AppleWebKit/537.36 (KHTML, like Gecko) "
         "Chrome/32.0.1700.99 Mobile Safari/537.36",
         "Android|~|Chrome"},
        {"Mozilla/5.0 (iPad; CPU OS 7_0_4 like Mac OS X) AppleWebKit/537.51.1 (KHTML, like Gecko) Version/7.0 "
         "Mobile/11B554a Safari/9537.53",
         "iOS|~|Safari"},
        {"Mozilla/5.0 (compatible; YandexBot/3.0; +http://yandex.com/bots)", "~|Yandex Spider|~"},
        {"Mozilla/5.0 (compatible; bingbot/2.0; +http://www.bing.com/bingbot.htm)", "~|Bing Spider|~"},
        {"Mozilla/5.0 (iPhone; CPU iPhone OS 6_0 like Mac OS X) AppleWebKit/536.26 (KHTML, like Gecko) Version/6.0 "
         "Mobile/10A5376e Safari/8536.25 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)",
         "iOS|Google Spider|Safari"},
        {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 "
         "Safari/537.36",
         "Windows 10|~|Chrome"},
        {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 "
         "Safari/537.36 Edg/120.0.2210.91",
         "Windows 10|~|Edge"},
        {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/42.0.2311.135 "
         "Safari/537.36 Edge/12.10136",
         "Windows 10|~|Edge"},
        {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 "
         "Safari/537.36 OPR/106.0.0.0",
         "Windows 10|~|Opera"},
        {"Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:121.0) Gecko/20100101 Firefox/121.0", "Windows 10|~|Firefox"},
        {"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.1 "
         "Safari/605.1.15",
         "Mac OS|~|Safari"},
        {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_1 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
         "Version/17.1 Mobile/15E148 Safari/604.1",
         "iOS|~|Safari"},
        {"Mozilla/5.0 (Linux; Android 10; K) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Mobile "
         "Safari/537.36 EdgA/120.0.0.0",
         "Android|~|Edge"},
        {"Mozilla/5.0 AppleWebKit/537.36 (KHTML, like Gecko; compatible; bingbot/2.0; +http://www.bing.com/bingbot.htm) "
         "Chrome/116.0.1938.76 Safari/537.36",
         "~|Bing Spider|Chrome"},
        {"DuckDuckBot/1.1; (+http://duckduckgo.com/duckduckbot.html)", "~|DuckDuckGo Spider|~"},
        {"Mozilla/5.0 (Windows NT 6.1; WOW64; Trident/7.0; rv:11.0) like Gecko", "Windows 7|~|Mozilla 1.x"},
    };
    for (const Case& c : cases) EXPECT_EQ(Names(BuiltinAgentTree(), c.agent), c.names) << c.agent;
}

// The small lists make clashes on purpose: "Shared" is a pattern of both a system and a browser,
// while "Alpha" and "Omega" are two system patterns that meet in one agent.
TEST(AgentMatch, LastDefinitionAndKindWinsAndResultCopies) {
    kvector<CAgentSpecialData> os, spider, browser;
    fn_v_AddAgentData(os, "SharedOS", "Shared", nullptr);
    fn_v_AddAgentData(browser, "SharedBrowser", "Shared", nullptr);  // browsers are inserted last
    fn_v_AddAgentData(os, "First", "Alpha", nullptr);
    fn_v_AddAgentData(os, "Second", "Omega", nullptr);
    CAsciiStrSearchTreeItem root;
    fn_v_BuildAgentSearchTree(root, os, spider, browser);
    // A pattern text leads to one definition. The browser inserted last replaces the system, so
    // the system is absent rather than reported beside the browser.
    EXPECT_EQ(Names(root, "Shared"), "~|~|SharedBrowser");
    // Two system names match but the result holds one per kind. Second comes later both in the
    // list and in the text. No browser matches, so the whole agent takes that place.
    EXPECT_EQ(Names(root, "Alpha Omega"), "Second|~|Alpha Omega");

    // A formatted name lives in the result itself; copies keep it.
    CAgentNames names;
    // The lists above have no MSIE entry, so this name does not come from them; it is put together
    // with the 7 found in the text.
    fn_v_ParseAgentStr(root, "Mozilla/4.0 (compatible; MSIE 7.0)", names);
    CAgentNames copy = names;
    // Clearing the source before reading the copy shows that the copy does not refer to storage
    // inside the original. If it did, the formatted name would be lost here.
    names.mfn_v_Reset();
    EXPECT_EQ(copy.mfn_sv_Get(emAKBrowser), "Internet Explorer 7.x");
    EXPECT_EQ(copy.mfn_n_GetCount(), 1);
    // Key 0 starts with an old value to show that CopyTo empties the map first. The keys are the
    // kind numbers, so the browser is stored under 2 and absent kinds get no entry.
    std::map<int, std::string> map{{0, "stale"}};
    copy.mfn_v_CopyTo(map);
    EXPECT_EQ(map, (std::map<int, std::string>{{2, "Internet Explorer 7.x"}}));

    // A rebuild replaces the old patterns.
    kvector<CAgentSpecialData> none;
    // Empty lists leave the tree marked as not built. Parsing with it must still work and fall
    // back to the whole agent text.
    fn_v_BuildAgentSearchTree(root, none, none, none);
    EXPECT_FALSE(root.mfn_b_IsBuildTree());
    EXPECT_EQ(Names(root, "Shared"), "~|~|Shared");
}

TEST(SearchEngineMatch, HostMatchesAtWordStartsOnly) {
    // The expected numbers below are positions in this vector and in m_vecSpecial, so Google is
    // engine 0, and "cn.yahoo" is entry 1 of engine 1.
    kvector<CSearchEngineData> engines(2);
    engines[0].m_strName = "Google";
    engines[0].m_vecSpecial.resize(1);
    engines[0].m_vecSpecial[0].m_strURLID = "google";
    engines[1].m_strName = "Yahoo";
    engines[1].m_vecSpecial.resize(2);
    engines[1].m_vecSpecial[0].m_strURLID = "yahoo";
    engines[1].m_vecSpecial[1].m_strURLID = "cn.yahoo";
    CAsciiStrSearchTreeItem root;
    fn_v_BuildSearchEngineSearchTree(root, engines);

    // A host text may follow the start, a dot, a digit or '-', but not a letter. It must end at a
    // dot or at the end of the host, so a following letter or '_' rejects it.
    struct Case {
        const char* host;
        int engine, entry;  // entry 99: left unchanged
    } cases[] = {
        {"google.com", 0, 0},  // start of the host
        {"www.google.com", 0, 0},  // after a dot
        {"www.google", 0, 0},  // host text at the end
        {"1google.com", 0, 0},  // after a digit
        {"search-google.de", 0, 0},  // after a '-'
        {"mygoogle.com", -1, 99},  // after a letter
        {"google_x.com", -1, 99},  // followed by '_'
        {"googles.com", -1, 99},  // followed by a letter
        {"www.Google.com", -1, 99},  // the caller lower-cases hosts
        {"cn.yahoo.com", 1, 1},  // the longer host text at the start
        {"www.yahoo.co.jp", 1, 0},  {"www.goo", -1, 99},  // ends inside a host text
        {"www.", -1, 99},           {"", -1, 99},
    };
    for (const Case& c : cases) {
        std::unique_ptr<char[]> buf(new char[std::strlen(c.host) + 1]);
        std::strcpy(buf.get(), c.host);
        // The start values tell a written result from an untouched one. A miss must overwrite the
        // 7 with -1 but leave the 99 alone, so callers must test the engine before they use the
        // entry.
        int engine = 7, entry = 99;
        fn_v_ParseSearchEngineStr(root, buf.get(), engine, entry);
        EXPECT_EQ(engine, c.engine) << c.host;
        EXPECT_EQ(entry, c.entry) << c.host;
    }
    // A null host counts as a miss and is not read.
    int engine = 7, entry = 99;
    fn_v_ParseSearchEngineStr(root, nullptr, engine, entry);
    EXPECT_EQ(engine, -1);
}

TEST(SearchEngineMatch, BuiltinEngines) {
    kvector<CSearchEngineData> engines;
    fn_v_InitSearchEngineData(engines);
    CAsciiStrSearchTreeItem root;
    fn_v_BuildSearchEngineSearchTree(root, engines);
    for (const char* host : {"www.google.com", "www.bing.com", "search.yahoo.com"}) {
        int engine = -1, entry = -1;
        fn_v_ParseSearchEngineStr(root, host, engine, entry);
        // These are ASSERTs because both numbers are used as indexes further down. The cast turns
        // a negative entry into a huge size_t, so one comparison covers both ends of the range.
        ASSERT_GE(engine, 0) << host;
        ASSERT_LT(static_cast<size_t>(engine), engines.size());
        ASSERT_LT(static_cast<size_t>(entry), engines[engine].m_vecSpecial.size());
        // Checking that the entry's host text occurs in the host avoids fixed positions, which
        // would shift whenever an engine is added to the list.
        EXPECT_NE(std::string(host).find(engines[engine].m_vecSpecial[entry].m_strURLID), std::string::npos) << host;
    }
}
