// Console progress: one percentage line on standard output, redrawn with a
// carriage return; "Done." ends it. Shown also in quiet mode. On an output
// that is not a terminal (cron, a file, a pipe) the object is made plain:
// no line is redrawn, only "Done." is written, as a line of its own.
#pragma once

#include <cstdio>
#include <string>

#include "app/CPUPercentControler.h"
#include "app/ProgressCallbackData.h"

class CConsoleProgressCallback : public CProgressCallbackData {
public:
    // out: where the line is drawn (standard output in a run; not owned).
    explicit CConsoleProgressCallback(FILE* pOut = stdout) : m_pOut(pOut) {}

    // The limiter is not owned and may be null.
    void mfn_v_SetCPULimitor(CCPUPercentControler* pLimitor) { m_pLimitor = pLimitor; }
    // The share the limiter starts with at mfn_b_Init (the "cpupercent" option).
    void mfn_v_SetCPUShare(double dShare) { m_dCPUShare = dShare; }
    double mfn_d_GetCPUShare() const { return m_dCPUShare; }
    // Plain output: positions write nothing (the limiter still runs) and
    // "Done." is one line without blanks.
    void mfn_v_SetPlain(bool bPlain) { m_bPlain = bPlain; }

    bool mfn_b_Init() override;
    void mfn_v_SetRange64(long long llLow, long long llHigh) override {
        m_llLow = llLow;
        m_llHigh = llHigh;
    }
    void mfn_v_SetStatusText(const std::string& sText) override { m_sStatusText = sText; }
    void mfn_v_SetPos(long long llPos) override;
    void mfn_v_Done() override;
    // Writes a text with the same blank-filling as a progress line.
    void mfn_v_OutputText(const std::string& sText);

    long long mfn_i64_GetPercent() const { return m_llPercent; }

private:
    void WriteLine(const std::string& sText, const char* pcszEnd);

    FILE* m_pOut;
    int m_iPrevLen = 0;
    std::string m_sStatusText;
    long long m_llHigh = 0;
    long long m_llLow = 0;
    long long m_llPos = 0;
    long long m_llPercent = 0;
    CCPUPercentControler* m_pLimitor = nullptr;
    double m_dCPUShare = 1.0;
    bool m_bPlain = false;
};
