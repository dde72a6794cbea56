// The visit-path reports over a generated tree of 1,000,000 nodes: the
// set's index (numbering, subtree sums), the ranking of the path ends for a
// top-50 page, report 97 written to a file, and the tracked-file lookups
// (a page's nodes, the paths through it) once the index exists. The tree's
// own full sort of its path ends is measured beside them for comparison.
// The tree itself: growing it visit by visit as the analysis does, the day
// trim's walks (flags cleared, ranked, infected) and the merge of one tree
// into a period's.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "base/KFile.h"
#include "report/GridGenerator.h"
#include "report/ReportGenerator.h"
#include "report/ReportOption.h"
#include "report/pages/PageRows.h"
#include "report/pages/VisitPathIndex.h"
#include "stats/WebReportData.h"

namespace {

constexpr int kNodes = 1000000;

// Visits over 2,000 pages, 1 to 20 pages each, until the tree holds kNodes
// nodes; path-end counts small, so ties are common.
const CWebReportData& Period() {
    static CWebReportData* pPeriod = [] {  // kept for the whole run
        auto* p = new CWebReportData;
        std::mt19937 rng(7);
        std::vector<std::string> pages;
        for (int i = 0; i < 2000; ++i)
            pages.push_back("/site/section" + std::to_string(i % 40) + "/page" + std::to_string(i) + ".html");
        int nNodes = 1;
        while (nNodes < kNodes) {
            CWebVisitPathItem* pNode = &p->m_PathTree;
            const int nDepth = 1 + static_cast<int>(rng() % 20);
            for (int d = 0; d < nDepth && nNodes < kNodes; ++d) {
                const unsigned int nBefore = pNode->m_ChildMap.GetCount();
                // Popular first pages, any page deeper down.
                const std::string& sPage = pages[d == 0 ? rng() % 50 : rng() % pages.size()];
                CWebVisitPathItem* pParent = pNode;
                pNode = pNode->mfn_p_GetChild(sPage.c_str());
                nNodes += static_cast<int>(pParent->m_ChildMap.GetCount() - nBefore);
            }
            pNode->m_dwHits += 1 + rng() % 3;
        }
        p->m_TotalData.m_i64PathHits = p->m_PathTree.mfn_i64_GetHitsCount();
        return p;
    }();
    return *pPeriod;
}

void BM_BuildIndex(benchmark::State& state) {
    const CWebReportData& period = Period();
    for (auto _ : state) {
        CVisitPathIndex idx(period.m_PathTree);
        benchmark::DoNotOptimize(idx.mfn_dw_GetNodeCount());
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_BuildIndex)->Unit(benchmark::kMillisecond);

void BM_RankTop50PathEnds(benchmark::State& state) {
    const CVisitPathIndex idx(Period().m_PathTree);
    std::vector<uint32_t> vec;
    for (auto _ : state) {
        idx.mfn_v_GetPathEnds(vec);
        idx.mfn_v_RankPathEnds(vec, 50);
        benchmark::DoNotOptimize(vec.data());
    }
}
BENCHMARK(BM_RankTop50PathEnds)->Unit(benchmark::kMillisecond);

// The tree's own ranking: every path end sorted.
void BM_TreeSortedPathItemArray(benchmark::State& state) {
    CWebVisitPathItem& root = const_cast<CWebVisitPathItem&>(Period().m_PathTree);
    kvector<CWebVisitPathItem*> vec;
    for (auto _ : state) {
        vec.clear();
        root.mfn_v_GetSortedPathItemArray(vec, false);
        benchmark::DoNotOptimize(vec.data());
    }
}
BENCHMARK(BM_TreeSortedPathItemArray)->Unit(benchmark::kMillisecond);

// Visits walked into a fresh tree one page at a time, as the analysis adds
// them (each step one child lookup from the visitor's node), then freed.
void BM_TreeGrowByVisits(benchmark::State& state) {
    std::vector<std::string> pages;
    for (int i = 0; i < 2000; ++i)
        pages.push_back("/site/section" + std::to_string(i % 40) + "/page" + std::to_string(i) + ".html");
    int64_t nSteps = 0;
    for (auto _ : state) {
        std::mt19937 rng(11);
        CWebVisitPathItem root;
        for (int v = 0; v < 100000; ++v) {
            CWebVisitPathItem* pNode = &root;
            const int nDepth = 1 + static_cast<int>(rng() % 8);
            for (int d = 0; d < nDepth; ++d) pNode = pNode->mfn_p_GetChild(pages[rng() % (d == 0 ? 50 : 2000)].c_str());
            ++pNode->m_dwHits;
            nSteps += nDepth;
        }
        benchmark::DoNotOptimize(root.m_ChildMap.GetCount());
    }
    state.SetItemsProcessed(nSteps);
}
BENCHMARK(BM_TreeGrowByVisits)->Unit(benchmark::kMillisecond);

// The trim's walks over the tree: flags cleared, path ends ranked, flags
// spread up.
void BM_TreeTrimWalks(benchmark::State& state) {
    CWebVisitPathItem& root = const_cast<CWebVisitPathItem&>(Period().m_PathTree);
    kvector<CWebVisitPathItem*> vec;
    for (auto _ : state) {
        root.mfn_v_ClearFlags();
        vec.clear();
        root.mfn_v_GetSortedPathItemArray(vec, false);
        for (size_t i = 0; i < vec.size() && i < 1000; ++i) vec[i]->m_dwFlags |= 1u;
        root.mfn_v_InfectFlags();
        benchmark::DoNotOptimize(root.m_dwFlags);
    }
    root.mfn_v_ClearFlags();
}
BENCHMARK(BM_TreeTrimWalks)->Unit(benchmark::kMillisecond);

// The period tree merged into an empty tree and then once more into itself
// (every node found).
void BM_TreeMerge(benchmark::State& state) {
    const CWebVisitPathItem& src = Period().m_PathTree;
    for (auto _ : state) {
        CWebVisitPathItem sum;
        sum += src;
        sum += src;
        benchmark::DoNotOptimize(sum.m_dwHits);
    }
    state.SetItemsProcessed(state.iterations() * 2 * kNodes);
}
BENCHMARK(BM_TreeMerge)->Unit(benchmark::kMillisecond);

// Report 97, top 50, written to a file: with the set's index made already
// (0), or anew for the page (1).
void BM_TopPathReport(benchmark::State& state) {
    const bool bFreshIndex = state.range(0) != 0;
    CReportGenerator gen;
    auto* pGrid = new CGridGenerator;
    gen.mfn_v_SetGridGenerator(pGrid);
    pGrid->mfn_v_SetReportGenerator(nullptr);
    gen.m_pReportData = const_cast<CWebReportData*>(&Period());
    const SReportDispatchRow* pRow = fn_p_FindDispatchRow(fn_x_GetVisitPathRows(), emRIDTopPathThroughAccess);
    CReportOption rpt("Top Path Through Access", "Top Path Through Access", emRIDTopPathThroughAccess, true);
    rpt.mfn_v_SetItemCount(50);
    const std::string sPath = "/tmp/kvsa_bench_visitpath_" + std::to_string(::getpid()) + ".html";
    fn_x_GetVisitPathIndex(gen);
    for (auto _ : state) {
        if (bFreshIndex) gen.m_pVisitPathIndex.reset();
        CKFile file;
        file.mfn_b_Open(sPath, "wb");
        benchmark::DoNotOptimize(pRow->pfnBuilder(gen, rpt, file, 0));
    }
    gen.m_pReportData = nullptr;
    std::remove(sPath.c_str());
}
BENCHMARK(BM_TopPathReport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What a tracked file's path reports ask of the index: the page's nodes and
// the paths through it (the page table is made by the first query).
void BM_PathsThroughPage(benchmark::State& state) {
    const CVisitPathIndex idx(Period().m_PathTree);
    std::vector<uint32_t> vec;
    idx.mfn_v_GetPageNodes("", vec);
    for (auto _ : state) {
        idx.mfn_v_GetPathEndsThroughPage("/site/section3/page3.html", vec);
        idx.mfn_v_RankPathEnds(vec, 50);
        benchmark::DoNotOptimize(vec.data());
    }
}
BENCHMARK(BM_PathsThroughPage)->Unit(benchmark::kMillisecond);

void BM_PageTable(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        CVisitPathIndex idx(Period().m_PathTree);
        std::vector<uint32_t> vec;
        state.ResumeTiming();
        idx.mfn_v_GetPageNodes("/site/section3/page3.html", vec);
        benchmark::DoNotOptimize(vec.data());
    }
}
BENCHMARK(BM_PageTable)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
