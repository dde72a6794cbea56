// A 64-bit hash of bytes that reads them 32 at a time in four independent
// lanes (multiply-rotate rounds, then an avalanche of the lanes, the length
// and the tail), several times faster than a byte-at-a-time hash such as
// FNV-1a: it checks whole stored files on every load. The bytes may be
// handed over in pieces of any size; the value depends only on the bytes.
// Stored checksums depend on its exact values, so it never changes. Not a
// cryptographic hash: it finds damage, not forgery.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class CStripeHash64 {
public:
    void mfn_v_Add(const char* p, size_t n) {
        m_u64Length += n;
        if (m_nHeld > 0) {
            const size_t nTake = n < kStripe - m_nHeld ? n : kStripe - m_nHeld;
            std::memcpy(m_acHeld + m_nHeld, p, nTake);
            m_nHeld += nTake;
            p += nTake;
            n -= nTake;
            if (m_nHeld < kStripe) return;
            Stripe(m_acHeld);
            m_nHeld = 0;
        }
        for (; n >= kStripe; p += kStripe, n -= kStripe) Stripe(p);
        std::memcpy(m_acHeld, p, n);
        m_nHeld = n;
    }

    uint64_t mfn_u64_Value() const {
        uint64_t h =
            Rotl(m_au64Lane[0], 1) + Rotl(m_au64Lane[1], 7) + Rotl(m_au64Lane[2], 12) + Rotl(m_au64Lane[3], 18);
        for (const uint64_t v : m_au64Lane) h = (h ^ Round(0, v)) * kP1 + kP4;
        h += m_u64Length;
        size_t i = 0;
        for (; i + 8 <= m_nHeld; i += 8) h = Rotl(h ^ Round(0, Load64(m_acHeld + i)), 27) * kP1 + kP4;
        for (; i < m_nHeld; ++i) h = Rotl(h ^ (static_cast<unsigned char>(m_acHeld[i]) * kP5), 11) * kP1;
        h ^= h >> 33;
        h *= kP2;
        h ^= h >> 29;
        h *= kP3;
        h ^= h >> 32;
        return h;
    }

private:
    static constexpr size_t kStripe = 32;
    static constexpr uint64_t kP1 = 0x9E3779B185EBCA87ULL;
    static constexpr uint64_t kP2 = 0xC2B2AE3D27D4EB4FULL;
    static constexpr uint64_t kP3 = 0x165667B19E3779F9ULL;
    static constexpr uint64_t kP4 = 0x85EBCA77C2B2AE63ULL;
    static constexpr uint64_t kP5 = 0x27D4EB2F165667C5ULL;

    static uint64_t Rotl(uint64_t v, int r) { return (v << r) | (v >> (64 - r)); }
    static uint64_t Round(uint64_t lane, uint64_t w) { return Rotl(lane + w * kP2, 31) * kP1; }
    // Little-endian, whatever the host, so that the values are the same
    // everywhere.
    static uint64_t Load64(const char* p) {
        uint64_t v;
        std::memcpy(&v, p, sizeof v);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        v = __builtin_bswap64(v);
#endif
        return v;
    }
    void Stripe(const char* p) {
        for (int i = 0; i < 4; ++i) m_au64Lane[i] = Round(m_au64Lane[i], Load64(p + 8 * i));
    }

    uint64_t m_au64Lane[4] = {kP1 + kP2, kP2, 0, 0 - kP1};
    uint64_t m_u64Length = 0;
    char m_acHeld[kStripe] = {};
    size_t m_nHeld = 0;
};

inline uint64_t fn_u64_StripeHash64(const char* p, size_t n) {
    CStripeHash64 h;
    h.mfn_v_Add(p, n);
    return h.mfn_u64_Value();
}
