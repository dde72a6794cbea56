/*
 * Stamps each progress call with the number of log lines captured so far. Replay uses that stamp
 * to write the lines that preceded a call before passing the call on.
 */
#include "report/run/ReportSetRecorder.h"

void CReportSetRecorder::mfn_v_SetStatusText(const std::string& sText) {
    m_vecEvents.push_back(SEvent{emText, 0, 0, sText, m_Lines.mfn_n_GetCount()});
}

void CReportSetRecorder::mfn_v_SetRange64(long long llLow, long long llHigh) {
    m_vecEvents.push_back(SEvent{emRange, llLow, llHigh, {}, m_Lines.mfn_n_GetCount()});
}

void CReportSetRecorder::mfn_v_SetPos(long long llPos) {
    m_vecEvents.push_back(SEvent{emPos, llPos, 0, {}, m_Lines.mfn_n_GetCount()});
}

void CReportSetRecorder::mfn_v_Replay(CProgressCallbackData& progress, long long llPosOffset) {
    for (const SEvent& e : m_vecEvents) {
        m_Lines.mfn_v_ReplayTo(e.nLines);
        switch (e.eKind) {
            case emText: progress.mfn_v_SetStatusText(e.sText); break;
            case emRange: progress.mfn_v_SetRange64(e.llA, e.llB); break;
            case emPos: progress.mfn_v_SetPos(e.llA + llPosOffset); break;
        }
    }
    // Lines logged after the last progress call belong to no event and are written here.
    m_Lines.mfn_v_Replay();
    m_vecEvents.clear();
}
