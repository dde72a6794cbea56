// The machine's physical memory, measured once before main for the memory
// guards of the analysis and of the period sums, and the processors the
// process may run on, for the choice of helper threads.
#pragma once

#include <cstdint>

struct sysinfo;

class CKSystemInfo {
public:
    static constexpr uint64_t kFallbackPhyMemSize = 536870912;  // 512 MiB, when sysinfo fails
    static constexpr uint64_t kMinPhyMemSize = 134217728;  // 128 MiB, the least reported

    CKSystemInfo() {
        mfn_v_RefreshPhyMemSize();
        mfn_v_RefreshProcessors();
    }

    // Measures the memory again through sysinfo.
    void mfn_v_RefreshPhyMemSize();
    // Bytes of physical memory.
    uint64_t mfn_i64_GetPhyMemSize() const { return m_u64PhyMemSize; }
    // Replaces the measured figure (tests of the memory guards).
    void mfn_v_SetPhyMemSize(uint64_t u64Bytes) { m_u64PhyMemSize = u64Bytes; }

    // The size a sysinfo answer stands for: total RAM times the memory unit,
    // at least kMinPhyMemSize; kFallbackPhyMemSize for null (sysinfo failed).
    static uint64_t mfn_i64_PhyMemSizeOf(const struct sysinfo* pInfo);

    // Measures the processors again: those of the process's affinity mask
    // (a taskset or cpuset of the run), or the online ones when the mask
    // cannot be read; at least 1.
    void mfn_v_RefreshProcessors();
    unsigned int mfn_n_GetProcessors() const { return m_nProcessors; }
    // Replaces the measured figure (tests of the thread choices).
    void mfn_v_SetProcessors(unsigned int n) { m_nProcessors = n; }

    // Bytes of the process's memory resident now (/proc/self/statm), or 0
    // when that cannot be read.
    static uint64_t fn_u64_GetResidentBytes();

private:
    uint64_t m_u64PhyMemSize = kFallbackPhyMemSize;
    unsigned int m_nProcessors = 1;
};

extern CKSystemInfo g_SystemInfo;
