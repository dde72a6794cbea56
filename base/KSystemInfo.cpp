#include "base/KSystemInfo.h"

#include <sys/sysinfo.h>

CKSystemInfo g_SystemInfo;

uint64_t CKSystemInfo::mfn_i64_PhyMemSizeOf(const struct sysinfo* pInfo) {
    if (pInfo == nullptr) return kFallbackPhyMemSize;
    const uint64_t n = static_cast<uint64_t>(pInfo->totalram) * pInfo->mem_unit;
    return n < kMinPhyMemSize ? kMinPhyMemSize : n;
}

void CKSystemInfo::mfn_v_RefreshPhyMemSize() {
    struct sysinfo info {};
    m_u64PhyMemSize = mfn_i64_PhyMemSizeOf(sysinfo(&info) == 0 ? &info : nullptr);
}
