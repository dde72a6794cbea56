// The progress interface every long operation reports through: a status text,
// a 64-bit range and position, a cancel test, a start and an end. In a run it
// is always the console implementation, whose cancel test answers no.
#pragma once

#include <string>

class CProgressCallbackData {
public:
    CProgressCallbackData() = default;
    virtual ~CProgressCallbackData() = default;

    virtual void mfn_v_SetStatusText(const std::string& sText) = 0;
    virtual void mfn_v_SetRange64(long long llLow, long long llHigh) = 0;
    virtual void mfn_v_SetPos(long long llPos) = 0;
    virtual bool mfn_b_IsCanceled() { return m_bCanceled; }
    // Called once before a long piece of work; false when it cannot start.
    virtual bool mfn_b_Init() = 0;
    virtual void mfn_v_Done() {}

protected:
    bool m_bCanceled = false;
};

// Progress sink that reports nothing; for callers without a console.
class CUnixProgressCallbackData : public CProgressCallbackData {
public:
    void mfn_v_SetStatusText(const std::string&) override {}
    void mfn_v_SetRange64(long long, long long) override {}
    void mfn_v_SetPos(long long) override {}
    bool mfn_b_IsCanceled() override { return false; }
    bool mfn_b_Init() override { return true; }
    void mfn_v_Done() override {}
};
