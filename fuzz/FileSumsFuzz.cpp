// Damaged checksum lists ("sums.dat") against their reader. The input gets
// a matching checksum appended, so that the reader goes past the check into
// the entries. It must never crash or allocate by an unchecked count, and a
// list it accepts must be written back to the same bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/StripeHash64.h"
#include "store/FileSums.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    static const std::string sPath = [] {
        char acName[] = "/tmp/kvsa-fuzz-sums-XXXXXX";
        const int fd = mkstemp(acName);
        if (fd >= 0) close(fd);
        return std::string(acName);
    }();
    std::string sBytes(reinterpret_cast<const char*>(pData), nSize);
    uint64_t h = fn_u64_StripeHash64(sBytes.data(), sBytes.size());
    for (int i = 0; i < 8; ++i, h >>= 8) sBytes.push_back(static_cast<char>(h & 0xff));
    FILE* p = std::fopen(sPath.c_str(), "wb");
    if (!p) return 0;
    std::fwrite(sBytes.data(), 1, sBytes.size(), p);
    std::fclose(p);
    CStoredFileSums sums;
    std::string sWhy;
    if (sums.mfn_b_Load(sPath, sWhy) && sums.mfn_s_Bytes() != sBytes) std::abort();
    return 0;
}
