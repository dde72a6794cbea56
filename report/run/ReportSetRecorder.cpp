#include "report/run/ReportSetRecorder.h"

#include "app/EventLogManager.h"

void CReportSetRecorder::mfn_v_SetStatusText(const std::string& sText) {
    m_vecEvents.push_back(SEvent{emText, 0, 0, sText});
}

void CReportSetRecorder::mfn_v_SetRange64(long long llLow, long long llHigh) {
    m_vecEvents.push_back(SEvent{emRange, llLow, llHigh, {}});
}

void CReportSetRecorder::mfn_v_SetPos(long long llPos) { m_vecEvents.push_back(SEvent{emPos, llPos, 0, {}}); }

void CReportSetRecorder::CaptureLine(void* pCtx, const char* pcszLine, bool bWithTime) {
    auto* pThis = static_cast<CReportSetRecorder*>(pCtx);
    try {
        pThis->m_vecEvents.push_back(SEvent{bWithTime ? emTimeLine : emLine, 0, 0, pcszLine ? pcszLine : ""});
    } catch (...) {
        // Out of memory: the line is lost; the set goes on.
    }
}

CReportSetRecorder::CCapture::CCapture(CReportSetRecorder& rec) {
    fn_v_SetThreadLogSink(&CReportSetRecorder::CaptureLine, &rec);
}

CReportSetRecorder::CCapture::~CCapture() { fn_v_SetThreadLogSink(nullptr, nullptr); }

void CReportSetRecorder::mfn_v_Replay(CProgressCallbackData& progress, long long llPosOffset) {
    for (const SEvent& e : m_vecEvents) {
        switch (e.eKind) {
            case emText: progress.mfn_v_SetStatusText(e.sText); break;
            case emRange: progress.mfn_v_SetRange64(e.llA, e.llB); break;
            case emPos: progress.mfn_v_SetPos(e.llA + llPosOffset); break;
            case emLine: fn_v_WriteLogLine(e.sText.c_str(), false); break;
            case emTimeLine: fn_v_WriteLogLine(e.sText.c_str(), true); break;
        }
    }
    m_vecEvents.clear();
}
