/*
 * Chooses the process-wide scan path and holds the AVX2 scans, which are compiled apart from the
 * inline ones in the header. The path is settled on first use from the CPU and the environment,
 * and a setter call replaces it. The wide scans test 32 bytes a round and leave the tail to the
 * scalar scan, so each path stops at the same byte.
 */
#include "loginput/ColumnScan.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#ifdef KVSA_HAVE_SSE2
#include <immintrin.h>
#endif

namespace {

bool CpuHasAVX2() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

// KVSA_SCAN_PATH=scalar|sse2|avx2 forces a path from the start (test runs
// of whole suites on each path, side-by-side measurements).
EColumnScanPath InitialPath() {
    EColumnScanPath eBest = fn_e_GetBestColumnScanPath();
    const char* pcsz = std::getenv("KVSA_SCAN_PATH");
    if (!pcsz) return eBest;
    for (EColumnScanPath e : {emCSPScalar, emCSPSSE2, emCSPAVX2})
        if (std::strcmp(pcsz, fn_pcsz_ColumnScanPathName(e)) == 0) return e <= eBest ? e : eBest;
    return eBest;
}

EColumnScanPath& PathInForce() {
    // Initialised at the first call, so the environment is read once; later calls share this one
    // variable.
    static EColumnScanPath ePath = InitialPath();
    return ePath;
}

}  // namespace

EColumnScanPath fn_e_GetBestColumnScanPath() {
#ifdef KVSA_HAVE_SSE2
    return CpuHasAVX2() ? emCSPAVX2 : emCSPSSE2;
#else
    return emCSPScalar;
#endif
}

EColumnScanPath fn_e_SetColumnScanPath(EColumnScanPath ePath) {
    EColumnScanPath eBest = fn_e_GetBestColumnScanPath();
    // Relies on the enum values rising with the demands on the CPU.
    if (ePath < emCSPScalar || ePath > eBest) ePath = eBest;
    PathInForce() = ePath;
    return ePath;
}

EColumnScanPath fn_e_GetColumnScanPath() { return PathInForce(); }

const char* fn_pcsz_ColumnScanPathName(EColumnScanPath ePath) {
    switch (ePath) {
        case emCSPScalar: return "scalar";
        case emCSPSSE2: return "sse2";
        case emCSPAVX2: return "avx2";
    }
    return "?";
}

#ifdef KVSA_HAVE_SSE2
__attribute__((target("avx2"))) char* fn_pch_ScanToControlAVX2(char* p, const char* pLimit) {
    const __m256i v20 = _mm256_set1_epi8(0x20);
    while (pLimit - p >= 32) {
        __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        // The minimum is unsigned, so bytes from 0x80 up count as large, not negative. Bit i of
        // the mask stands for byte i: a first space at offset 5 makes bit 5 the lowest one set,
        // and the count of trailing zeros gives 5.
        unsigned m = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(x, v20), x)));
        if (m) return p + __builtin_ctz(m);
        p += 32;
    }
    return SScalarScan::ToControl(p, pLimit);
}

__attribute__((target("avx2"))) char* fn_pch_ScanToEitherAVX2(char* p, const char* pLimit, char a, char b) {
    const __m256i va = _mm256_set1_epi8(a), vb = _mm256_set1_epi8(b);
    while (pLimit - p >= 32) {
        __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        unsigned m = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(x, va), _mm256_cmpeq_epi8(x, vb))));
        if (m) return p + __builtin_ctz(m);
        p += 32;
    }
    return SScalarScan::ToEither(p, pLimit, a, b);
}
#else
char* fn_pch_ScanToControlAVX2(char* p, const char* pLimit) { return SScalarScan::ToControl(p, pLimit); }
char* fn_pch_ScanToEitherAVX2(char* p, const char* pLimit, char a, char b) {
    return SScalarScan::ToEither(p, pLimit, a, b);
}
#endif
