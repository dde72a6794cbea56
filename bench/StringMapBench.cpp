// kfixed_stringmap under log-like keys: inserts of N distinct URL-like keys
// (20-120 bytes), 1,000,000 lookups of existing keys, skewed (log-uniform
// ranks, close to Zipf with s = 1) and uniform, and walks over all entries. Reports ns per operation,
// arena bytes per entry and chain lengths (the table grows while the map
// holds more entries than buckets, up to 92,696,927 buckets).
//
//   ./build/bench/bench_stringmap --benchmark_filter=Insert/100000
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/FixedStringMap.h"

namespace {

// The value of the day tables: four 64-bit counters and a flag word.
struct CBenchStat {
    // The zero initialisers let ++ on a newly inserted entry count from 0.
    int64_t m_i64Hits = 0, m_i64Visits = 0, m_i64Bandwidth = 0, m_i64PageViews = 0;
    unsigned int m_dwFlags = 0;
};
using BenchMap = kfixed_stringmap<CBenchStat, CBenchStat&>;

// Steps the state s by a constant and returns a mixed copy of it, so equal seeds give equal
// sequences. Unsigned overflow wraps by definition and is part of the mixing.
uint64_t SplitMix(uint64_t& s) {
    uint64_t z = (s += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// N distinct keys in one buffer, NUL-separated.
struct KeySet {
    // Keys are addressed by offset because text may reallocate while it is filled; Key forms the
    // pointer on demand.
    std::vector<char> text;
    std::vector<uint64_t> offset;  // start of key i
    const char* Key(size_t i) const { return text.data() + offset[i]; }
};

// Builds the set for n on the first call and returns the same one afterwards, so set-up is paid
// once per size. The reference stays valid when other sizes are added, as each set has its own
// heap object. The cache has no lock and is meant for one thread.
const KeySet& Keys(size_t n) {
    static std::map<size_t, std::unique_ptr<KeySet>> cache;
    auto& p = cache[n];
    if (p) return *p;
    p = std::make_unique<KeySet>();
    static const char* const kDirs[] = {"images",  "css",   "js",      "products", "news", "blog", "download", "static",
                                        "cgi-bin", "forum", "archive", "en",       "de",   "api",  "media",    "docs"};
    static const char* const kExt[] = {".html", ".gif", ".jpg", ".css", ".js", ".php", ".asp", ".png"};
    uint64_t seed = 12345;
    // The wanted lengths average 70 bytes, 71 with the NUL, so 72 per key roughly avoids regrowth.
    p->text.reserve(n * 72);
    p->offset.reserve(n);
    char buf[160];
    for (size_t i = 0; i < n; ++i) {
        const uint64_t r = SplitMix(seed);
        // want is a target, not a limit: a path already longer is kept whole, and the "?q=" added
        // below may overshoot by up to two bytes.
        const size_t want = 20 + r % 101;  // 20..120 bytes
        // The index i in hex keeps the keys distinct whatever the random parts are; i = 255 gives
        // "item-ff". The masks 15 and 7 match the 16 directories and 8 extensions.
        int len = snprintf(buf, sizeof buf, "/%s/%s/item-%zx%s", kDirs[(r >> 8) & 15], kDirs[(r >> 12) & 15], i,
                           kExt[(r >> 16) & 7]);
        if (static_cast<size_t>(len) < want) {
            len += snprintf(buf + len, sizeof buf - len, "?q=");
            uint64_t q = SplitMix(seed);
            while (static_cast<size_t>(len) < want) {
                buf[len++] = "abcdefghijklmnopqrstuvwxyz0123456789&=%"[q % 39];
                // q is used up as digits in base 39, the length of the alphabet. When the quotient
                // reaches 0, after about a dozen characters, a new number is drawn.
                q = q / 39 ? q / 39 : SplitMix(seed);
            }
            buf[len] = '\0';
        }
        p->offset.push_back(static_cast<uint64_t>(p->text.size()));
        p->text.insert(p->text.end(), buf, buf + len + 1);
    }
    return *p;
}

// Counts non-empty buckets as changes of bucket between neighbouring entries, which holds only if
// the iteration yields the entries of a bucket one after the other. Buckets 4, 4, 7, 9, 9 count as
// three, a non-empty average of 5/3. The start value ~0u cannot equal a remainder, so the first
// entry always counts.
void ReportShape(benchmark::State& state, const BenchMap& m, uint64_t nArenaBytes) {
    uint64_t nNonEmpty = 0;
    unsigned int nPrev = ~0u;
    for (const auto& a : m) {
        unsigned int b = a.nHashValue % m.GetHashTableSize();
        if (b != nPrev) ++nNonEmpty;
        nPrev = b;
    }
    state.counters["buckets"] = m.GetHashTableSize();
    state.counters["arena_B_per_entry"] = static_cast<double>(nArenaBytes) / m.GetCount();
    state.counters["chain_avg"] = static_cast<double>(m.GetCount()) / m.GetHashTableSize();
    state.counters["chain_avg_nonempty"] = nNonEmpty ? static_cast<double>(m.GetCount()) / nNonEmpty : 0;
}

// Each iteration fills a new map, so growing the table is part of the cost. ns_per_insert comes
// from the function's own clock around the fill; the library's time also includes constructing and
// destroying the map.
void BM_Insert(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const KeySet& keys = Keys(n);
    double nsTotal = 0;
    for (auto _ : state) {
        BenchMap m;
        auto t0 = std::chrono::steady_clock::now();
        for (size_t i = 0; i < n; ++i) ++m[keys.Key(i)].m_i64Hits;
        auto t1 = std::chrono::steady_clock::now();
        nsTotal += std::chrono::duration<double, std::nano>(t1 - t0).count();
        state.PauseTiming();
        // Needs m alive, so it runs inside the iteration with the library's timer paused. The
        // counters are overwritten each time, and the last iteration's shape is reported.
        ReportShape(state, m, g_FixedStrMapAllocator.mfn_n_GetAllocSize());
        state.ResumeTiming();
    }
    state.counters["ns_per_insert"] = nsTotal / (static_cast<double>(n) * state.iterations());
}

// One built map per size, kept for the lookup runs.
BenchMap& Built(size_t n) {
    static std::map<size_t, std::unique_ptr<BenchMap>> cache;
    auto& p = cache[n];
    if (!p) {
        p = std::make_unique<BenchMap>();
        const KeySet& keys = Keys(n);
        for (size_t i = 0; i < n; ++i) ++(*p)[keys.Key(i)].m_i64Hits;
    }
    return *p;
}

constexpr size_t kLookups = 1000000;

void RunLookups(benchmark::State& state, bool bSkewed) {
    const size_t n = static_cast<size_t>(state.range(0));
    const KeySet& keys = Keys(n);
    BenchMap& m = Built(n);
    // The keys are chosen beforehand, so the timed loop contains no random draws or pow calls.
    std::vector<const char*> seq(kLookups);
    uint64_t seed = 777;
    for (auto& k : seq) {
        // The top 53 bits divided by 2^53 give u in [0, 1) without rounding.
        const double u = static_cast<double>(SplitMix(seed) >> 11) / 9007199254740992.0;
        // n to the power u spreads the logarithm of the rank evenly. For n = 1,000,000 and u = 0.5
        // it is about 1000, so half of the lookups fall on roughly the first thousand ranks. The
        // power is at least 1, so subtracting 1 cannot wrap.
        uint64_t rank = bSkewed ? static_cast<uint64_t>(std::pow(static_cast<double>(n), u)) - 1 : SplitMix(seed) % n;
        if (rank >= n) rank = n - 1;
        // Spread popular ranks over the key set.
        k = keys.Key((rank * 2654435761ull) % n);
    }
    double nsTotal = 0;
    int64_t nFound = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (const char* k : seq) {
            auto* p = m.mfn_p_Lookup(k);
            nFound += p != nullptr;
            benchmark::DoNotOptimize(p);
        }
        auto t1 = std::chrono::steady_clock::now();
        nsTotal += std::chrono::duration<double, std::nano>(t1 - t0).count();
    }
    // Each key looked up was inserted by Built, so the count must equal the number of lookups;
    // otherwise the run is marked as failed.
    if (nFound != static_cast<int64_t>(kLookups * state.iterations())) state.SkipWithError("missing key");
    state.counters["ns_per_lookup"] = nsTotal / (static_cast<double>(kLookups) * state.iterations());
    state.counters["chain_avg"] = static_cast<double>(m.GetCount()) / m.GetHashTableSize();
}

// A walk over every entry, as the day close, the save and the report sums
// do for each table: ns per entry.
void BM_Walk(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const KeySet& keys = Keys(n);
    BenchMap m;
    for (size_t i = 0; i < n; ++i) ++m[keys.Key(i)].m_i64Hits;
    double nsTotal = 0;
    for (auto _ : state) {
        int64_t nSum = 0;
        auto t0 = std::chrono::steady_clock::now();
        for (auto& e : m) nSum += e.value.m_i64Hits;
        auto t1 = std::chrono::steady_clock::now();
        nsTotal += std::chrono::duration<double, std::nano>(t1 - t0).count();
        // The keys are distinct and were counted once each, so the hits must add up to n. The test
        // also uses nSum, which keeps the walk from being optimised away.
        if (nSum != static_cast<int64_t>(n)) state.SkipWithError("missing entry");
    }
    state.counters["ns_per_entry"] = nsTotal / (static_cast<double>(n) * state.iterations());
}

void BM_LookupSkewed(benchmark::State& state) { RunLookups(state, true); }
void BM_LookupUniform(benchmark::State& state) { RunLookups(state, false); }

}  // namespace

BENCHMARK(BM_Insert)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
// The larger sizes run a single iteration, as each one fills a whole map anew.
BENCHMARK(BM_Insert)->Arg(3000000)->Arg(10000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LookupSkewed)
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(3000000)
    ->Arg(10000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
// The same sizes as the skewed runs, so when both run in one process the maps kept by Built are
// reused.
BENCHMARK(BM_LookupUniform)
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(3000000)
    ->Arg(10000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK(BM_Walk)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
