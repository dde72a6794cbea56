// Flagging the top n entries of a keyed table by hits, as a day save does for
// every report over every table.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "store/RankedSaveFlag.h"

static void BM_FlagTopByHits(benchmark::State& state) {
    kfixed_stringmap<CWebBaseStatData> map;
    std::mt19937 rng(1);
    const int nEntries = static_cast<int>(state.range(0));
    for (int i = 0; i < nEntries; ++i) map[("/page/" + std::to_string(i)).c_str()].m_i64Hits = rng() % 100000 + 1;
    const uint64_t n = static_cast<uint64_t>(state.range(1));
    for (auto _ : state) {
        fn_v_SetWebBaseDataMapSaveFlags(map, CDescendingWebBaseStatDataSortByHits(), n);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * nEntries);
}
BENCHMARK(BM_FlagTopByHits)->Args({10000, 100})->Args({100000, 100})->Args({100000, 100000});

BENCHMARK_MAIN();
