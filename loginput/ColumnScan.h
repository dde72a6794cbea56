// Byte scans of the line splitter: the end of a plain column (the first byte
// of value 0x20 or below) and the first of two given bytes. Three paths do
// the same scan: scalar, SSE2 (always there on x86-64) and AVX2 (used only
// when the CPU reports it). The path in force is process-wide; it starts as
// the best one the CPU has and can be forced, so that tests and measurements
// run each path on the same inputs.
//
// Bounds: every scan is given pLimit, the end of the readable memory behind
// p. A vector load is made only while its whole window lies before pLimit;
// the rest is scanned byte by byte. The caller guarantees that a matching
// byte lies before pLimit (the reader's buffer ends with an LF), so no scan
// runs off its block.
#pragma once

#include <cstring>

#if defined(__x86_64__) || defined(__SSE2__)
#include <emmintrin.h>
#define KVSA_HAVE_SSE2 1
#endif

enum EColumnScanPath { emCSPScalar = 0, emCSPSSE2 = 1, emCSPAVX2 = 2 };

// The best path of this CPU: AVX2 when it reports it, else SSE2, else scalar.
EColumnScanPath fn_e_GetBestColumnScanPath();
// Forces a path for the whole process; a path the CPU lacks gives the best
// one it has. Returns the path now in force.
EColumnScanPath fn_e_SetColumnScanPath(EColumnScanPath ePath);
EColumnScanPath fn_e_GetColumnScanPath();
// "scalar", "sse2", "avx2".
const char* fn_pcsz_ColumnScanPathName(EColumnScanPath ePath);

// Out-of-line AVX2 scans (compiled for AVX2 only; call only when the CPU has it).
char* fn_pch_ScanToControlAVX2(char* p, const char* pLimit);
char* fn_pch_ScanToEitherAVX2(char* p, const char* pLimit, char a, char b);

// The scanners as types, so the splitter is instantiated once per path and
// the scalar and SSE2 scans inline into it.
struct SScalarScan {
    static char* ToControl(char* p, const char*) {
        while (static_cast<unsigned char>(*p) > 0x20) ++p;
        return p;
    }
    static char* ToEither(char* p, const char*, char a, char b) {
        while (*p != a && *p != b) ++p;
        return p;
    }
};

#ifdef KVSA_HAVE_SSE2
struct SSSE2Scan {
    static char* ToControl(char* p, const char* pLimit) {
        // Bytes <= 0x20 unsigned: min(x, 0x20) == x.
        const __m128i v20 = _mm_set1_epi8(0x20);
        while (pLimit - p >= 16) {
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            int m = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(x, v20), x));
            if (m) return p + __builtin_ctz(static_cast<unsigned>(m));
            p += 16;
        }
        return SScalarScan::ToControl(p, pLimit);
    }
    static char* ToEither(char* p, const char* pLimit, char a, char b) {
        const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b);
        while (pLimit - p >= 16) {
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb)));
            if (m) return p + __builtin_ctz(static_cast<unsigned>(m));
            p += 16;
        }
        return SScalarScan::ToEither(p, pLimit, a, b);
    }
};

struct SAVX2Scan {
    // Short columns are the common case: the first 16 bytes inline, the rest
    // through the wide scan.
    static char* ToControl(char* p, const char* pLimit) {
        if (pLimit - p >= 16) {
            const __m128i v20 = _mm_set1_epi8(0x20);
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            int m = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(x, v20), x));
            if (m) return p + __builtin_ctz(static_cast<unsigned>(m));
            p += 16;
        }
        return fn_pch_ScanToControlAVX2(p, pLimit);
    }
    static char* ToEither(char* p, const char* pLimit, char a, char b) {
        return fn_pch_ScanToEitherAVX2(p, pLimit, a, b);
    }
};
#endif
