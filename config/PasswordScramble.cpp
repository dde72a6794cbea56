/*
 * Scrambles a password with the user name and turns it back, using the same XOR in both
 * directions. The stored text has two hex digits per password byte.
 */
#include "config/PasswordScramble.h"

#include "base/TextUtil.h"
#include "app/EventLogManager.h"

namespace {
constexpr const char* kUnit = "EncryptPassword";
constexpr char kHexDigits[] = "0123456789abcdef";
}  // namespace

std::string fn_s_EncryptPassword(const std::string& sPassword, const std::string& sUser) {
    // Both directions pass the text through for an empty user name, which also keeps the modulo
    // below from dividing by zero.
    if (sUser.empty()) return sPassword;
    std::string sOut;
    sOut.reserve(sPassword.size() * 2);
    for (size_t i = 0; i < sPassword.size(); ++i) {
        // The casts keep v within 0 to 255, so both digit indexes stay within 0 to 15. Password
        // "ab" with user "u" gives 61 xor 75 = 14 and 62 xor 75 = 17 in hex, stored as "1417".
        unsigned v = static_cast<unsigned char>(sPassword[i]) ^ static_cast<unsigned char>(sUser[i % sUser.size()]);
        sOut.push_back(kHexDigits[v >> 4]);
        sOut.push_back(kHexDigits[v & 0x0F]);
    }
    return sOut;
}

std::string fn_s_DecryptPassword(const std::string& sStored, const std::string& sUser) {
    if (sUser.empty() || sStored.empty()) return sStored;
    if (sStored.size() % 2 != 0) {
        KVSA_DEBUG_ERROR_HERE();
        return sStored;
    }
    std::string sOut;
    sOut.reserve(sStored.size() / 2);
    // Here p counts password bytes, not digits, so it picks the same user-name byte as when
    // scrambling.
    for (size_t p = 0; p < sStored.size() / 2; ++p) {
        unsigned hi = static_cast<unsigned char>(fn_ch_hextoi(sStored[2 * p]));
        unsigned lo = static_cast<unsigned char>(fn_ch_hextoi(sStored[2 * p + 1]));
        unsigned v = ((hi << 4) | lo) ^ static_cast<unsigned char>(sUser[p % sUser.size()]);
        sOut.push_back(static_cast<char>(v & 0xFF));
    }
    return sOut;
}
