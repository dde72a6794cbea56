/*
 * Collects a thread's log lines through a per-thread sink and writes them out later in order. A
 * capture registers Sink with the lines object as context, and Sink appends through mfn_v_Add.
 * m_nWritten marks how far the replay has got and never passes the line count.
 */
#include "base/CapturedLogLines.h"

#include <algorithm>
#include <iterator>

#include "app/EventLogManager.h"

// The sink holds only the address of lines, so lines must outlive the capture.
CCapturedLogLines::CCapture::CCapture(CCapturedLogLines& lines) {
    fn_v_SetThreadLogSink(&CCapturedLogLines::Sink, &lines);
}

CCapturedLogLines::CCapture::~CCapture() { fn_v_SetThreadLogSink(nullptr, nullptr); }

void CCapturedLogLines::Sink(void* pCtx, const char* pcszLine, bool bWithTime) {
    static_cast<CCapturedLogLines*>(pCtx)->mfn_v_Add(pcszLine, bWithTime);
}

void CCapturedLogLines::mfn_v_Add(const char* pcszLine, bool bWithTime) noexcept {
    try {
        m_vecLines.push_back(SLine{pcszLine ? pcszLine : "", bWithTime});
    } catch (...) {
        // Out of memory: the line is lost; the work goes on.
    }
}

void CCapturedLogLines::mfn_v_ReplayTo(size_t nEnd) {
    // With 5 lines, 2 of them written, nEnd = 9 becomes 5 and indexes 2 to 4 go out; nEnd = 1
    // writes nothing.
    nEnd = std::min(nEnd, m_vecLines.size());
    for (; m_nWritten < nEnd; ++m_nWritten)
        fn_v_WriteLogLine(m_vecLines[m_nWritten].sText.c_str(), m_vecLines[m_nWritten].bWithTime);
}

void CCapturedLogLines::mfn_v_Replay() {
    mfn_v_ReplayTo(m_vecLines.size());
    mfn_v_Clear();
}

void CCapturedLogLines::mfn_v_TakeFrom(CCapturedLogLines& other) {
    if (m_vecLines.empty()) {
        // Without lines here m_nWritten is 0, so the swapped-in lines count as unwritten.
        m_vecLines.swap(other.m_vecLines);
    } else {
        m_vecLines.insert(m_vecLines.end(), std::make_move_iterator(other.m_vecLines.begin()),
                          std::make_move_iterator(other.m_vecLines.end()));
    }
    other.mfn_v_Clear();
}

void CCapturedLogLines::mfn_v_Clear() noexcept {
    m_vecLines.clear();
    m_nWritten = 0;
}
