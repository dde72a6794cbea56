/*
 * Hashes a byte block in one pass and spells the digest as text.
 */
#include "base/MD5Util.h"

#include <md5.h>

#include <cstdint>

std::string fn_s_MD5Buf(const char* pBytes, int iLen) {
    MD5_CTX ctx;
    MD5Init(&ctx);
    // A negative iLen would turn into a huge size_t in the cast.
    if (pBytes && iLen > 0) MD5Update(&ctx, reinterpret_cast<const uint8_t*>(pBytes), static_cast<size_t>(iLen));
    uint8_t digest[MD5_DIGEST_LENGTH];
    MD5Final(digest, &ctx);
    static const char kHex[] = "0123456789abcdef";
    std::string out(2 * MD5_DIGEST_LENGTH, '0');
    for (int k = 0; k < MD5_DIGEST_LENGTH; ++k) {
        // High nibble first: byte 0x3f gives '3', then 'f'.
        out[2 * k] = kHex[digest[k] >> 4];
        out[2 * k + 1] = kHex[digest[k] & 15];
    }
    return out;
}
