// Feeds arbitrary host texts to the address parsers; any text must parse or
// be rejected without touching memory outside the address.
#include <cstddef>
#include <cstdint>
#include <string>

#include "classify/IPAddr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    CIPAddr a;
    if (fn_b_Ascii2Addr(text.c_str(), a)) (void)a.mfn_s_GetStr();
    CIPAddr b;
    if (fn_b_Ascii2IPV6Addr(text.c_str(), b)) (void)(a < b);
    (void)_addr_to_num(text.c_str());
    return 0;
}
