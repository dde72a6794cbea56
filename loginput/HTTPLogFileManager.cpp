/*
 * Rebuilds the list of log readers for web-server sources, keeping reader i matched to configured
 * source i.
 */
#include "loginput/HTTPLogFileManager.h"

#include "app/EventLogManager.h"
#include "base/Globals.h"
#include "loginput/HTTPLogFileReader.h"

namespace {
constexpr const char* kUnit = "HTTPLogFileManager";
}  // namespace

bool CHTTPLogFileManager::mfn_b_InitLogReader(CProgressCallbackData& progress) {
    mfn_v_ReleaseLogReader();
    const size_t n = m_LogCfg.m_vecServerLogCfg.size();
    m_apReaders.assign(n, nullptr);
    for (size_t i = 0; i < n; ++i) {
        CHTTPLogFileReader* pReader = new CHTTPLogFileReader;
        // The pointer is stored before mfn_b_Init runs, so a reader that fails to initialise still
        // belongs to the list.
        m_apReaders[i] = pReader;
        if (!pReader->mfn_b_Init(m_LogCfg.m_LogFormatCfg, m_LogCfg.m_vecServerLogCfg[i], progress)) {
            KVSA_DEBUG_ERROR_HERE();
            return false;
        }
    }
    return true;
}
