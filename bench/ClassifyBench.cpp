// Per-record classification lookups: agent naming, search-engine host
// matching and location lookups. Each benchmark iteration is one call, so
// the reported time is the time per call.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "app/ProgressCallbackData.h"
#include "classify/AgentMatch.h"
#include "classify/BuiltinLists.h"
#include "classify/IPInfo.h"
#include "classify/SearchEngineMatch.h"

namespace {

// Iteration count of the four benchmarks and also the number of random addresses, so an address
// benchmark looks up each element of its list once per run.
constexpr int64_t kCalls = 1000000;

// 10,000 distinct agents: desktop and mobile browsers of many versions,
// crawlers and command-line tools, in roughly the shares of a public site.
std::vector<std::string> MakeAgents() {
    // The draws below use the lengths of these tables as literals (8, 8 and 6). An entry added
    // without raising its literal is not drawn; one removed without lowering it lets the index run
    // past the end.
    const char* const os[] = {"Windows NT 10.0; Win64; x64",
                              "Windows NT 6.1; WOW64",
                              "Windows NT 5.1",
                              "Macintosh; Intel Mac OS X 10_15_7",
                              "X11; Linux x86_64",
                              "X11; Ubuntu; Linux x86_64",
                              "Linux; Android 13; SM-S901B",
                              "iPhone; CPU iPhone OS 17_1 like Mac OS X"};
    const char* const bots[] = {"Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)",
                                "Mozilla/5.0 (compatible; bingbot/2.0; +http://www.bing.com/bingbot.htm)",
                                "Mozilla/5.0 (compatible; YandexBot/3.0; +http://yandex.com/bots)",
                                "Mozilla/5.0 (compatible; AhrefsBot/7.0; +http://ahrefs.com/robot/)",
                                "Mozilla/5.0 (compatible; Baiduspider/2.0; +http://www.baidu.com/search/spider.html)",
                                "Mozilla/5.0 (compatible; Yahoo! Slurp; http://help.yahoo.com/help/us/ysearch/slurp)",
                                "msnbot/2.0b (+http://search.msn.com/msnbot.htm)",
                                "facebookexternalhit/1.1"};
    // Each format receives major and then i. Those with a single %d use major alone, because
    // printf ignores surplus arguments.
    const char* const tools[] = {"curl/7.%d.%d",        "Wget/1.%d.%d",  "python-requests/2.%d.%d",
                                 "Go-http-client/1.%d", "Java/1.8.0_%d", "Apache-HttpClient/4.5.%d (Java/11.0.%d)"};
    std::vector<std::string> v;
    char buf[512];
    // The fixed seed, with plain remainders instead of a library distribution, yields the same
    // list on every run, so timings of different builds can be compared.
    std::mt19937 rng(12345);
    for (int i = 0; v.size() < 10000; ++i) {
        // Twenty equally likely kinds set the shares: 0-7 Chrome (about 40%), 8-10 Firefox (15%),
        // 11-12 Safari (10%), 13 MSIE (5%), 14 Opera (5%), 15-17 crawlers (15%) and 18-19 tools
        // (10%). Moving a bound in the chain below shifts the share of both neighbours.
        const int kind = static_cast<int>(rng() % 20);
        const char* o = os[rng() % 8];
        // major lies in 40 to 119 and build in 0 to 5999. Both are drawn for each kind, used or
        // not, so adding or removing a draw changes all the agents that follow.
        const int major = 40 + static_cast<int>(rng() % 80), build = static_cast<int>(rng() % 6000);
        if (kind < 8)
            std::snprintf(buf, sizeof(buf),
                          "Mozilla/5.0 (%s) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/%d.0.%d.%d Safari/537.36", o,
                          major, build, i % 200);
        else if (kind < 11)
            std::snprintf(buf, sizeof(buf), "Mozilla/5.0 (%s; rv:%d.0) Gecko/20100101 Firefox/%d.0 #%d", o, major,
                          major, i);
        else if (kind < 13)
            std::snprintf(buf, sizeof(buf),
                          "Mozilla/5.0 (%s) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/%d.1 Safari/605.1.%d", o,
                          major % 18, build);
        else if (kind < 14)
            std::snprintf(buf, sizeof(buf), "Mozilla/4.0 (compatible; MSIE %d.0; %s; .NET CLR 2.0.%d)", 6 + i % 5, o,
                          build);
        else if (kind < 15)
            std::snprintf(buf, sizeof(buf), "Opera/9.80 (%s) Presto/2.12.%d Version/12.%d", o, build, i % 20);
        else if (kind < 18)
            std::snprintf(buf, sizeof(buf), "%s #%d", bots[rng() % 8], i);
        else
            std::snprintf(buf, sizeof(buf), tools[rng() % 6], major, i);
        v.push_back(buf);
    }
    return v;
}

// Tables, tree and agent list are built before the loop, so the measured time covers the parse
// call and the index step. The 10,000 agents are passed 100 times, and names is reused from call
// to call.
void BM_AgentNaming(benchmark::State& state) {
    kvector<CAgentSpecialData> os, spider, browser;
    fn_v_InitOSData(os);
    fn_v_InitSpiderData(spider);
    fn_v_InitBrowserData(browser);
    CAsciiStrSearchTreeItem root;
    // Locals are destroyed in reverse order, so the three tables declared before root outlive it.
    fn_v_BuildAgentSearchTree(root, os, spider, browser);
    const std::vector<std::string> agents = MakeAgents();
    CAgentNames names;
    size_t i = 0;
    for (auto _ : state) {
        fn_v_ParseAgentStr(root, agents[i].c_str(), names);
        benchmark::DoNotOptimize(names);
        if (++i == agents.size()) i = 0;
    }
    // Set after the loop, so that asking for the size adds nothing to the time per call.
    state.counters["trie_bytes"] = root.mfn_i_GetMemCount();
}
// With a fixed count the library has no need to re-enter the function with growing counts, which
// would rebuild the tree and the agents each time.
BENCHMARK(BM_AgentNaming)->Iterations(kCalls);

void BM_SearchEngineHost(benchmark::State& state) {
    kvector<CSearchEngineData> engines;
    fn_v_InitSearchEngineData(engines);
    CAsciiStrSearchTreeItem root;
    fn_v_BuildSearchEngineSearchTree(root, engines);
    // Sixteen hosts mix well-known search sites with others, so the time is an average over both
    // sorts. Each is looked up 62,500 times in a run.
    const std::vector<std::string> hosts = {
        "www.google.com",        "www.google.co.uk",    "search.yahoo.com", "www.bing.com",         "duckduckgo.com",
        "www.baidu.com",         "yandex.ru",           "www.example.com",  "news.ycombinator.com", "t.co",
        "www.reddit.com",        "forum.some-site.org", "m.facebook.com",   "cn.yahoo.com",         "lm.facebook.com",
        "blog.internal-host.net"};
    size_t i = 0;
    int engine = 0, entry = 0;
    for (auto _ : state) {
        fn_v_ParseSearchEngineStr(root, hosts[i].c_str(), engine, entry);
        benchmark::DoNotOptimize(engine);
        if (++i == hosts.size()) i = 0;
    }
}
BENCHMARK(BM_SearchEngineHost)->Iterations(kCalls);

// The built location database beside the benchmark's build, or null.
const CIPInfo* ShippedDb() {
    // The static is initialised on the first call, and later calls return the same pointer. A
    // failed load is remembered as null too and not tried again. A loaded database is kept until
    // the process ends.
    static CIPInfo* s_p = [] {
        auto* p = new CIPInfo;
        CCountryMaps::X().mfn_v_BuildAll();
        CUnixProgressCallbackData quiet;
        const std::string path = std::string(KVSA_RUNTIME_DIR) + "/" + g_pcszIPInfoFileName;
        try {
            // Failure arrives as false or as an exception, and both become null for the callers to
            // test. The casts give each return the type CIPInfo*, which a lambda without a
            // declared return type requires.
            if (!p->mfn_b_Load(path.c_str(), quiet)) return static_cast<CIPInfo*>(nullptr);
        } catch (...) {
            return static_cast<CIPInfo*>(nullptr);
        }
        return p;
    }();
    return s_p;
}

// Both address benchmarks get the same list from this seed, so the difference between their times
// comes from the form of the argument and not from the addresses. The generator's full 32 bits are
// used, so any IPv4 value can occur.
std::vector<uint32_t> RandomAddresses() {
    std::mt19937 rng(42);
    std::vector<uint32_t> v(kCalls);
    for (uint32_t& a : v) a = static_cast<uint32_t>(rng());
    return v;
}

void BM_IPLookupAddress(benchmark::State& state) {
    const CIPInfo* db = ShippedDb();
    // SkipWithError only marks the run as failed and does not leave the function; the return stops
    // it before the address list is built.
    if (!db) {
        state.SkipWithError("no built location database");
        return;
    }
    const std::vector<uint32_t> addrs = RandomAddresses();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(db->mfn_e_GetCountryID(addrs[i]));
        if (++i == addrs.size()) i = 0;
    }
}
BENCHMARK(BM_IPLookupAddress)->Iterations(kCalls);

void BM_IPLookupHostText(benchmark::State& state) {
    const CIPInfo* db = ShippedDb();
    if (!db) {
        state.SkipWithError("no built location database");
        return;
    }
    // The texts of the same random addresses, one NUL-terminated text each
    // in one block, as a record's client-host field would hold them.
    std::vector<char> text;
    // Positions are stored instead of pointers because text reallocates while it grows, which
    // would leave earlier pointers dangling.
    std::vector<size_t> offsets;
    for (uint32_t a : RandomAddresses()) {
        offsets.push_back(text.size());
        char buf[16];
        const int n = std::snprintf(buf, sizeof(buf), "%u.%u.%u.%u", a >> 24, (a >> 16) & 255, (a >> 8) & 255, a & 255);
        text.insert(text.end(), buf, buf + n + 1);
    }
    size_t i = 0;
    for (auto _ : state) {
        // The pointer is formed here, when text no longer grows, so it stays valid for the call.
        benchmark::DoNotOptimize(db->mfn_p_GetIPRangeData(&text[offsets[i]]));
        if (++i == offsets.size()) i = 0;
    }
}
BENCHMARK(BM_IPLookupHostText)->Iterations(kCalls);

}  // namespace

BENCHMARK_MAIN();
