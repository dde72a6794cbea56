// A top-50 page grid over a keyed table of 1,000,000 entries: the ranking
// with ties by key alone, and the whole grid (ranking, cells, Subtotal and
// Total, the table written to a file). Hits repeat often, so many ties.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>

#include "base/KFile.h"
#include "report/GridGenerator.h"
#include "report/ReportOption.h"
#include "report/grids/KeyedTopGrids.h"
#include "report/grids/TopRanking.h"

namespace {

// The generator starts from a fixed seed, so each run gets the same table. Hits fall in 1 to 5000,
// which over 1,000,000 entries puts about 200 on each value. An entry with 3000 hits gets 1000
// visits and 4,500,000 bytes.
void FillTable(CBaseStatMap& map, int nEntries) {
    std::mt19937 rng(1);
    for (int i = 0; i < nEntries; ++i) {
        CWebBaseStatData& r = map[("Agent/" + std::to_string(i)).c_str()];
        r.m_i64Hits = rng() % 5000 + 1;
        r.m_i64Visits = r.m_i64Hits / 3;
        r.m_i64Bandwidth = r.m_i64Hits * 1500;
    }
}

void BM_RankTop50TiesByKey(benchmark::State& state) {
    CBaseStatMap map;
    FillTable(map, static_cast<int>(state.range(0)));
    kvector<CBaseStatMap::CAssoc*> vec;
    for (auto _ : state) {
        fn_v_RankTopMapNodes(map, vec, 50, CDescendingWebBaseStatDataAssocSortByHits<CWebBaseStatData>());
        benchmark::DoNotOptimize(vec.data());
    }
    // The rate counts table entries scanned, not the 50 rows kept.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RankTop50TiesByKey)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_BrowserGridTop50(benchmark::State& state) {
    CWebReportData period;
    FillTable(period.m_mapBrowser, static_cast<int>(state.range(0)));
    // Hits of 1 to 5000 average about 2500, so this stands close to the real sum without adding up
    // the table. For 1,000,000 entries it is 2,500,000,000, past a signed 32-bit range.
    period.m_TotalData.m_i64Hits = 2500LL * state.range(0);
    period.m_TotalData.m_i64ServerBytes = period.m_TotalData.m_i64Hits * 1500;
    const CKeyedTopGridColumns cols(*fn_p_FindKeyedTopGrid(emRIDTopBrowsersGrid), period, "");
    CReportOption rpt("Top Browsers", "Top Browsers", emRIDTopBrowsersGrid, true);
    rpt.mfn_v_SetItemCount(50);
    rpt.mfn_v_SetSortFieldType(emRSFTHits);
    CGridGenerator grid;
    // The process id keeps runs at the same time from writing to one file.
    const std::string sPath = "/tmp/kvsa_bench_topgrid_" + std::to_string(::getpid()) + ".html";
    for (auto _ : state) {
        // Each iteration opens the file again, so the opening is measured with the page.
        CKFile file;
        file.mfn_b_Open(sPath, "wb");
        benchmark::DoNotOptimize(fn_b_GenerateMapItemTopGridReport(rpt, file, period.m_mapBrowser, grid, cols));
    }
    std::remove(sPath.c_str());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BrowserGridTop50)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
