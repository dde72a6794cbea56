// CReportSetRecorder: the progress sink and run-log sink of one report set
// written on a worker thread. It keeps every progress call and every log
// line of the set in the order they were made, so that the run's thread can
// replay them later, set after set, exactly as the one-thread run shows them
// (console percentages, run-log lines, their interleaving).
//
// Lifetime: one recorder per set; it is filled by one thread at a time (the
// worker while the set is written, then the run's thread replays it). The
// stop flag is borrowed and must outlive the recorder; a null flag never
// cancels.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "app/ProgressCallbackData.h"
#include "base/CapturedLogLines.h"

class CReportSetRecorder : public CProgressCallbackData {
public:
    explicit CReportSetRecorder(const std::atomic<bool>* pStop = nullptr) : m_pStop(pStop) {}

    void mfn_v_SetStatusText(const std::string& sText) override;
    void mfn_v_SetRange64(long long llLow, long long llHigh) override;
    void mfn_v_SetPos(long long llPos) override;
    // True once the run's thread has asked the workers to stop.
    bool mfn_b_IsCanceled() override { return m_pStop && m_pStop->load(std::memory_order_relaxed); }
    bool mfn_b_Init() override { return true; }

    // Sends the run log lines of the calling thread into this recorder until
    // the capture ends (the destructor restores normal writing).
    class CCapture : public CCapturedLogLines::CCapture {
    public:
        explicit CCapture(CReportSetRecorder& rec) : CCapturedLogLines::CCapture(rec.m_Lines) {}
    };

    // Plays the recorded calls into progress and writes the recorded lines
    // to the run log, in their order; then forgets them. llPosOffset is
    // added to every position (a page recorded its positions from 0).
    void mfn_v_Replay(CProgressCallbackData& progress, long long llPosOffset = 0);
    bool mfn_b_IsEmpty() const { return m_vecEvents.empty() && m_Lines.mfn_b_IsEmpty(); }

private:
    enum EKind { emText, emRange, emPos };
    // A progress call, after the first nLines lines.
    struct SEvent {
        EKind eKind;
        long long llA = 0;
        long long llB = 0;
        std::string sText;
        size_t nLines = 0;
    };

    const std::atomic<bool>* m_pStop;
    std::vector<SEvent> m_vecEvents;
    CCapturedLogLines m_Lines;
};
