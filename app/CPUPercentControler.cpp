/*
 * Holds a run to its processor share by comparing measured sleep with the wall time since
 * mfn_v_Start, which must come first because the share and start time begin at zero.
 */
#include "app/CPUPercentControler.h"

#include <sys/time.h>
#include <unistd.h>

namespace {

int64_t SystemNow() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return static_cast<int64_t>(tv.tv_sec) * 1000000 + tv.tv_usec;
}

void SystemSleep(int64_t llMicros) { usleep(static_cast<useconds_t>(llMicros)); }

}  // namespace

CLinuxCPUPercentControler::CLinuxCPUPercentControler() : CLinuxCPUPercentControler(SystemNow, SystemSleep) {}

CLinuxCPUPercentControler::CLinuxCPUPercentControler(NowFn pfnNow, SleepFn pfnSleep)
    : m_pfnNow(pfnNow), m_pfnSleep(pfnSleep) {}

void CLinuxCPUPercentControler::mfn_v_Start(double dShare) {
    m_dShare = dShare;
    m_llStartTime = m_pfnNow();
}

void CLinuxCPUPercentControler::mfn_v_Limit() {
    int64_t now = m_pfnNow();
    for (int i = 0; i < kMaxSleepsPerCall; ++i) {
        int64_t elapsed = now - m_llStartTime;
        // No time has passed yet: nothing to balance, and no zero divisor.
        if (elapsed <= 0) return;
        double slept = static_cast<double>(m_llTotalSleep) / static_cast<double>(elapsed);
        // With share 0.25 and 500000 of 1000000 microseconds slept, 0.75 > 0.5, so it sleeps
        // again.
        if (!(1.0 - m_dShare > slept)) return;
        m_pfnSleep(kSleepMicros);
        int64_t after = m_pfnNow();
        // Adds the measured time, since a sleep may outlast the 10 ms asked for.
        m_llTotalSleep += after - now;
        now = after;
    }
}
