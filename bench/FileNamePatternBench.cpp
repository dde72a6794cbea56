// Pattern matching over a typical log-folder listing.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "loginput/FileNameSearchString.h"

static void BM_MatchLogNames(benchmark::State& state) {
    std::vector<std::string> names;
    // Yields 730 names, from "u_ex240001.log" and "access.log.1.gz" on. The pattern's literal
    // start fits the first sort and differs from the second at its first character.
    for (int d = 1; d <= 365; ++d) {
        names.push_back("u_ex" + std::to_string(240000 + d) + ".log");
        names.push_back("access.log." + std::to_string(d) + ".gz");
    }
    const CFileNameSearchString pattern("u_ex24??*.log");
    for (auto _ : state) {
        int n = 0;
        for (const std::string& s : names) n += pattern.mfn_b_IsSimilarFileName(s.c_str(), false, false);
        benchmark::DoNotOptimize(n);
    }
    // Counts names, not passes over the list, so the rate is names per second.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}
BENCHMARK(BM_MatchLogNames);

static void BM_MatchContains(benchmark::State& state) {
    // The pattern's literal parts lie inside this text, away from both its ends.
    const std::string url = "/shop/catalog/items/view.php?id=12345&session=abcdef0123456789&ref=newsletter";
    const CFileNameSearchString pattern("session=*&ref");
    for (auto _ : state) benchmark::DoNotOptimize(pattern.mfn_b_IsSimilarFileName(url.c_str(), false, true));
}
BENCHMARK(BM_MatchContains);

BENCHMARK_MAIN();
