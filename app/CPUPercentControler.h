// CPU-usage limiter: called on every progress update, it sleeps in steps of
// 10 ms until the share of wall time spent asleep since the start reaches
// 1 - share, at most 20 steps (about 200 ms) per call.
#pragma once

#include <cstdint>

class CCPUPercentControler {
public:
    virtual ~CCPUPercentControler() = default;
    // share: the part of the processor the run may use, 0.05 .. 1.0.
    virtual void mfn_v_Start(double dShare) = 0;
    virtual void mfn_v_Limit() = 0;

protected:
    double m_dShare = 0;
};

class CLinuxCPUPercentControler : public CCPUPercentControler {
public:
    // Clock and sleep can be replaced (tests); both work in microseconds.
    using NowFn = int64_t (*)();
    using SleepFn = void (*)(int64_t llMicros);

    CLinuxCPUPercentControler();
    CLinuxCPUPercentControler(NowFn pfnNow, SleepFn pfnSleep);

    // Stores the share and restarts the clock; the total slept is kept.
    void mfn_v_Start(double dShare) override;
    void mfn_v_Limit() override;

    int64_t mfn_i64_GetTotalSleep() const { return m_llTotalSleep; }

    static constexpr int kMaxSleepsPerCall = 20;
    static constexpr int64_t kSleepMicros = 10000;

private:
    NowFn m_pfnNow;
    SleepFn m_pfnSleep;
    int64_t m_llStartTime = 0;
    int64_t m_llTotalSleep = 0;
};
