// Ranking a keyed table by hits for a report page: the full ranking against
// the form that orders only the rows a top-n page shows.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "report/SortHelpers.h"

namespace {

// Keys are distinct and hits run from 1 to 100,000. The fixed seed gives both benchmarks the same
// table for the same size. At 1,000,000 entries about ten share each hit count, so the comparison
// meets many ties.
void FillTable(kfixed_stringmap<CWebBaseStatData>& map, int nEntries) {
    std::mt19937 rng(1);
    for (int i = 0; i < nEntries; ++i) map[("/page/" + std::to_string(i)).c_str()].m_i64Hits = rng() % 100000 + 1;
}

void BM_RankFullByHits(benchmark::State& state) {
    kfixed_stringmap<CWebBaseStatData> map;
    FillTable(map, static_cast<int>(state.range(0)));
    // Holds pointers to the map's entries, so the map must stay alive and unchanged while they are
    // used.
    kvector<kfixed_stringmap<CWebBaseStatData>::CAssoc*> vec;
    for (auto _ : state) {
        fn_v_SortWebBaseAssocDataMapIdxArray(map, vec, CDescendingWebBaseStatDataAssocSortByHits<CWebBaseStatData>());
        benchmark::DoNotOptimize(vec.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RankFullByHits)->Arg(100000)->Arg(1000000);

void BM_RankTopByHits(benchmark::State& state) {
    kfixed_stringmap<CWebBaseStatData> map;
    FillTable(map, static_cast<int>(state.range(0)));
    kvector<kfixed_stringmap<CWebBaseStatData>::CAssoc*> vec;
    const auto nTop = static_cast<size_t>(state.range(1));
    for (auto _ : state) {
        fn_v_SortWebBaseAssocDataMapTopIdxArray(map, vec, nTop,
                                                CDescendingWebBaseStatDataAssocSortByHits<CWebBaseStatData>());
        benchmark::DoNotOptimize(vec.data());
    }
    // Counts the entries of the table and not the nTop rows, which keeps this rate comparable with
    // the full ranking.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// The sizes repeat those of the full ranking, each with 100 rows wanted.
BENCHMARK(BM_RankTopByHits)->Args({100000, 100})->Args({1000000, 100});

}  // namespace

BENCHMARK_MAIN();
