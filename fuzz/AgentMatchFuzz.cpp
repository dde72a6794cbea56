// Feeds arbitrary texts to the agent and search-engine matchers over the
// built-in lists; any text must be named without reading past its end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "classify/AgentMatch.h"
#include "classify/BuiltinLists.h"
#include "classify/SearchEngineMatch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CAsciiStrSearchTreeItem* s_pAgents = [] {
        kvector<CAgentSpecialData> os, spider, browser;
        fn_v_InitOSData(os);
        fn_v_InitSpiderData(spider);
        fn_v_InitBrowserData(browser);
        auto* p = new CAsciiStrSearchTreeItem;
        fn_v_BuildAgentSearchTree(*p, os, spider, browser);
        return p;
    }();
    static CAsciiStrSearchTreeItem* s_pEngines = [] {
        kvector<CSearchEngineData> engines;
        fn_v_InitSearchEngineData(engines);
        auto* p = new CAsciiStrSearchTreeItem;
        fn_v_BuildSearchEngineSearchTree(*p, engines);
        return p;
    }();
    if (size > 4096) return 0;  // agent scans are quadratic in wildcard hits
    std::unique_ptr<char[]> text(new char[size + 1]);
    std::memcpy(text.get(), data, size);
    text[size] = '\0';
    CAgentNames names;
    fn_v_ParseAgentStr(*s_pAgents, text.get(), names);
    for (int k = 0; k < kAgentKindCount; ++k) (void)names.mfn_sv_Get(k).size();
    int engine = 0, entry = 0;
    fn_v_ParseSearchEngineStr(*s_pEngines, text.get(), engine, entry);
    return 0;
}
