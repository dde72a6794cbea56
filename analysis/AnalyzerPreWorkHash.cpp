/*
 * Computes the string map's text hash in 32-byte blocks, then at most one 16-byte block, and hands
 * the tail to the scalar fold with the hash so far. A flag set during static initialization tells
 * the header's inline wrapper whether to come here. Builds without the AVX2 path keep the same
 * functions, with the flag false.
 */
#include "analysis/AnalyzerPreWorkHash.h"

#include <cstdint>

#include "base/FixedStringMap.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KVSA_PREWORK_HASH_AVX2 1
#endif

namespace {

#ifdef KVSA_PREWORK_HASH_AVX2
// Unsigned wrap-around is intended: from 33^7 on the power exceeds 32 bits, and the hash is modulo
// 2^32 too.
constexpr uint32_t Pow33(int k) {
    uint32_t v = 1;
    for (int i = 0; i < k; ++i) v *= 33u;
    return v;
}

// 33^(31-i) for the byte i of a 32-byte block, 8 lanes per group.
alignas(32) constexpr uint32_t kPow[32] = {
    Pow33(31), Pow33(30), Pow33(29), Pow33(28), Pow33(27), Pow33(26), Pow33(25), Pow33(24),
    Pow33(23), Pow33(22), Pow33(21), Pow33(20), Pow33(19), Pow33(18), Pow33(17), Pow33(16),
    Pow33(15), Pow33(14), Pow33(13), Pow33(12), Pow33(11), Pow33(10), Pow33(9),  Pow33(8),
    Pow33(7),  Pow33(6),  Pow33(5),  Pow33(4),  Pow33(3),  Pow33(2),  Pow33(1),  Pow33(0)};

// Bytes are widened with their sign, as the scalar fold adds them; zero extension would change the
// hash of bytes from 0x80 up.
__attribute__((target("avx2"))) inline __m256i Group(const signed char* p, int iGroup) {
    const __m256i b = _mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    return _mm256_mullo_epi32(b, _mm256_load_si256(reinterpret_cast<const __m256i*>(kPow + 8 * iGroup)));
}

__attribute__((target("avx2"))) inline uint32_t Sum8(__m256i v) {
    __m128i x = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    x = _mm_add_epi32(x, _mm_shuffle_epi32(x, 0x4E));
    x = _mm_add_epi32(x, _mm_shuffle_epi32(x, 0xB1));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(x));
}

__attribute__((target("avx2"))) unsigned int HashAVX2(const char* pText, size_t nLen, unsigned int h) {
    const auto* p = reinterpret_cast<const signed char*>(pText);
    const auto* pEnd = p + nLen;
    for (; pEnd - p >= 32; p += 32) {
        const __m256i s = _mm256_add_epi32(_mm256_add_epi32(Group(p, 0), Group(p + 8, 1)),
                                           _mm256_add_epi32(Group(p + 16, 2), Group(p + 24, 3)));
        // Multiplying by 33^32 shifts the earlier hash past the block, as two bytes give
        // (h*33+b0)*33+b1 = h*33^2 + b0*33 + b1.
        h = h * Pow33(32) + Sum8(s);
    }
    // At most 31 bytes remain, so one test is enough: 55 bytes go as 32, 16 and 7 scalar.
    if (pEnd - p >= 16) {
        // The last two groups' powers are those of a 16-byte block.
        h = h * Pow33(16) + Sum8(_mm256_add_epi32(Group(p, 2), Group(p + 8, 3)));
        p += 16;
    }
    return fn_dw_HashFixedStrMapText(reinterpret_cast<const char*>(p), static_cast<size_t>(pEnd - p), h);
}

bool CpuHasAVX2() { return __builtin_cpu_supports("avx2"); }
#else
bool CpuHasAVX2() { return false; }
#endif

}  // namespace

bool g_bPreWorkHashVectored = CpuHasAVX2();

unsigned int fn_dw_PreWorkHashLongText(const char* pText, size_t nLen, unsigned int hBefore) {
#ifdef KVSA_PREWORK_HASH_AVX2
    return HashAVX2(pText, nLen, hBefore);
#else
    return fn_dw_HashFixedStrMapText(pText, nLen, hBefore);
#endif
}

bool fn_b_SetPreWorkHashVectored(bool bVector) {
    // Asking for true on a CPU without AVX2 leaves the scalar way on.
    g_bPreWorkHashVectored = bVector && CpuHasAVX2();
    return g_bPreWorkHashVectored;
}
