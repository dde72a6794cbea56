#include "store/DayCloseWorker.h"

#include <system_error>
#include <utility>

#include "app/EventLogManager.h"

CDayCloseWorker::~CDayCloseWorker() { mfn_b_Wait(); }

void CDayCloseWorker::CaptureLine(void* pCtx, const char* pcszLine, bool bWithTime) {
    static_cast<CDayCloseWorker*>(pCtx)->m_aLines.push_back({pcszLine, bWithTime});
}

void CDayCloseWorker::Run(const std::function<void()>& fnJob) {
    try {
        fnJob();
    } catch (...) {
        m_bThrew = true;
    }
}

void CDayCloseWorker::mfn_v_Start(std::function<void()> fnJob) {
    mfn_b_Wait();
    m_bThrew = false;
    try {
        m_Thread = std::thread([this, fn = fnJob]() {
            fn_v_SetThreadLogSink(&CDayCloseWorker::CaptureLine, this);
            Run(fn);
            fn_v_SetThreadLogSink(nullptr, nullptr);
        });
    } catch (const std::system_error&) {
        // No thread to be had: the job runs here, its lines written directly.
        Run(fnJob);
    }
}

bool CDayCloseWorker::mfn_b_Wait() {
    if (m_Thread.joinable()) m_Thread.join();
    for (const SLine& line : m_aLines) fn_v_WriteLogLine(line.sText.c_str(), line.bWithTime);
    m_aLines.clear();
    return !m_bThrew;
}
