// The machine's physical memory, measured once before main for the memory
// guards of the analysis and of the period sums.
#pragma once

#include <cstdint>

struct sysinfo;

class CKSystemInfo {
public:
    static constexpr uint64_t kFallbackPhyMemSize = 536870912;  // 512 MiB, when sysinfo fails
    static constexpr uint64_t kMinPhyMemSize = 134217728;  // 128 MiB, the least reported

    CKSystemInfo() { mfn_v_RefreshPhyMemSize(); }

    // Measures the memory again through sysinfo.
    void mfn_v_RefreshPhyMemSize();
    // Bytes of physical memory.
    uint64_t mfn_i64_GetPhyMemSize() const { return m_u64PhyMemSize; }
    // Replaces the measured figure (tests of the memory guards).
    void mfn_v_SetPhyMemSize(uint64_t u64Bytes) { m_u64PhyMemSize = u64Bytes; }

    // The size a sysinfo answer stands for: total RAM times the memory unit,
    // at least kMinPhyMemSize; kFallbackPhyMemSize for null (sysinfo failed).
    static uint64_t mfn_i64_PhyMemSizeOf(const struct sysinfo* pInfo);

private:
    uint64_t m_u64PhyMemSize = kFallbackPhyMemSize;
};

extern CKSystemInfo g_SystemInfo;
