// Loads arbitrary bytes as a location database file; every file must load or
// be rejected with CKException, and a loaded one must answer lookups within
// its tables.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/ProgressCallbackData.h"
#include "base/KException.h"
#include "classify/IPInfo.h"

namespace {
// Over strictly ascending starts (where the answer is unique) the range of
// an address is the last one whose start is not above it: checked at each
// start's edges and at addresses taken from the input.
void CheckRangeIndex(const CIPInfo& info, const uint8_t* data, size_t size) {
    const size_t n = info.mfn_n_GetRangeCount() - kCountryCount;
    if (n == 0) return;
    for (size_t i = 1; i < n; ++i)
        if (info.mfn_x_GetRange(i).m_dwStart <= info.mfn_x_GetRange(i - 1).m_dwStart) return;
    auto check = [&](uint32_t ip) {
        int want = -1;
        for (size_t i = 0; i < n && info.mfn_x_GetRange(i).m_dwStart <= ip; ++i) want = static_cast<int>(i);
        if (info.mfn_i_GetIPRangeIndexByIP(ip) != want) __builtin_trap();
    };
    for (size_t i = 0; i < n && i < 64; ++i) {
        const uint32_t s = info.mfn_x_GetRange(i).m_dwStart;
        check(s - 1);
        check(s);
        check(s + 1);
    }
    for (size_t i = 0; i + 4 <= size && i < 256; i += 4)
        check(static_cast<uint32_t>(data[i]) << 24 | static_cast<uint32_t>(data[i + 1]) << 16 |
              static_cast<uint32_t>(data[i + 2]) << 8 | data[i + 3]);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string s_sPath = [] {
        CCountryMaps::X().mfn_v_BuildAll();
        return "/tmp/kvsa-fuzz-ipinfo-" + std::to_string(getpid()) + ".ex";
    }();
    FILE* f = std::fopen(s_sPath.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    CIPInfo info;
    CUnixProgressCallbackData quiet;
    try {
        if (info.mfn_b_Load(s_sPath.c_str(), quiet)) {
            for (const char* host : {"1.2.3.4", "255.255.255.255", "2002:102:304::1", "x.de"}) {
                const CIPRangeData* p = info.mfn_p_GetIPRangeData(host);
                (void)info.mfn_e_GetCountryID(p);
                (void)info.mfn_psz_GetDomainName(p);
                (void)info.mfn_psz_GetProviderName(p);
            }
            (void)info.mfn_e_GetCountryID(0x01020304u, 0xFFFF0000u);
            CheckRangeIndex(info, data, size);
        }
    } catch (const CKException&) {
    }
    return 0;
}
