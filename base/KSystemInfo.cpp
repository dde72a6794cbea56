/*
 * Asks Linux for the memory size, the usable processors and the process's resident memory, with
 * fixed fallbacks when an answer fails.
 */
#include "base/KSystemInfo.h"

#include <sched.h>
#include <unistd.h>
#include <sys/sysinfo.h>

#include <cstdio>
#include <thread>

CKSystemInfo g_SystemInfo;

uint64_t CKSystemInfo::mfn_i64_PhyMemSizeOf(const struct sysinfo* pInfo) {
    if (pInfo == nullptr) return kFallbackPhyMemSize;
    // totalram counts units of mem_unit bytes, so 2000000 units of 4096 bytes make 8192000000; the
    // cast keeps the product in 64 bits.
    const uint64_t n = static_cast<uint64_t>(pInfo->totalram) * pInfo->mem_unit;
    return n < kMinPhyMemSize ? kMinPhyMemSize : n;
}

void CKSystemInfo::mfn_v_RefreshPhyMemSize() {
    struct sysinfo info {};
    m_u64PhyMemSize = mfn_i64_PhyMemSizeOf(sysinfo(&info) == 0 ? &info : nullptr);
}

void CKSystemInfo::mfn_v_RefreshProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    int n = sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 0;
    // hardware_concurrency may itself return 0, which is why the next line still ends in 1.
    if (n <= 0) n = static_cast<int>(std::thread::hardware_concurrency());
    m_nProcessors = n > 0 ? static_cast<unsigned int>(n) : 1;
}

uint64_t CKSystemInfo::fn_u64_GetResidentBytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long long nSize = 0, nResident = 0;
    const bool bRead = std::fscanf(f, "%llu %llu", &nSize, &nResident) == 2;
    std::fclose(f);
    const long nPage = sysconf(_SC_PAGESIZE);
    return bRead && nPage > 0 ? static_cast<uint64_t>(nResident) * static_cast<uint64_t>(nPage) : 0;
}
