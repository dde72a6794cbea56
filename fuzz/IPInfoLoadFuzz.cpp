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
        }
    } catch (const CKException&) {
    }
    return 0;
}
