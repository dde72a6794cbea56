// CCapturedLogLines: the run-log lines a worker thread would have written,
// kept in their order so that the owner writes them later on the run's
// thread, at a fixed point of its own (a wait, a record, a replay), and the
// run log reads as one thread's.
//
// A CCapture sends every line its constructing thread writes through the run
// log (LOG, LOGTIME, the error-line helpers) into the lines, formatted but
// without prefix or time, until it ends; a thread has one capture at a time.
// mfn_v_ReplayTo writes the lines up to a count that were not written yet,
// each as LOG (or LOGTIME) would have, so an owner can place lines between
// other events; mfn_v_Replay writes the rest and forgets them all.
//
// Threads: the capturing thread fills the lines while the capture lives;
// the owner replays them once that thread is done with them (joined, or
// past a lock that hands them over). A line that finds no memory is lost.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class CCapturedLogLines {
public:
    class CCapture {
    public:
        explicit CCapture(CCapturedLogLines& lines);
        ~CCapture();
        CCapture(const CCapture&) = delete;
        CCapture& operator=(const CCapture&) = delete;
    };

    // Adds one line, as the capture does.
    void mfn_v_Add(const char* pcszLine, bool bWithTime) noexcept;
    size_t mfn_n_GetCount() const { return m_vecLines.size(); }
    bool mfn_b_IsEmpty() const { return m_vecLines.empty(); }
    // Writes the lines before line nEnd (counted from the first kept) not
    // yet written, in their order.
    void mfn_v_ReplayTo(size_t nEnd);
    // Writes every line not yet written, then forgets them all.
    void mfn_v_Replay();
    // Moves the lines of other behind these, leaving other empty; the lines
    // of other must not have been written.
    void mfn_v_TakeFrom(CCapturedLogLines& other);
    void mfn_v_Clear() noexcept;

private:
    struct SLine {
        std::string sText;
        bool bWithTime;
    };
    static void Sink(void* pCtx, const char* pcszLine, bool bWithTime);

    std::vector<SLine> m_vecLines;
    size_t m_nWritten = 0;
};
