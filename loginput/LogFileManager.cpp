#include "loginput/LogFileManager.h"

#include <algorithm>

#include "app/EventLogManager.h"
#include "base/Globals.h"

namespace {
constexpr const char* kUnit = "LogFileManager";
}  // namespace

CLogFileManager::~CLogFileManager() { mfn_v_ReleaseLogReader(); }

bool CLogFileManager::mfn_b_Init(const CLogFileCfgData& cfg, CProgressCallbackData& progress) {
    mfn_v_ReleaseLogReader();
    m_LogCfg = CLogFileCfgData();
    m_LogCfg = cfg;
    m_pLastReader = nullptr;
    if (!mfn_b_InitLogReader(progress)) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    m_i64Tally = 0;
    return true;
}

bool CLogFileManager::mfn_b_SetLogFileReadState(const kvector<CLogFileReadState>& aStates) {
    if (mfn_b_IsHaveODBCReader()) {
        const size_t n = std::min(aStates.size(), m_apReaders.size());
        for (size_t i = 0; i < n; ++i)
            if (m_apReaders[i]) m_apReaders[i]->mfn_b_SetLogFileReadState(aStates[i]);
        return true;
    }
    CLogFileReadState merged;
    fn_v_CombineLogFileStateArray(aStates, merged);
    for (CLogFileReader* pReader : m_apReaders)
        if (pReader) pReader->mfn_b_SetLogFileReadState(merged);
    return true;
}

bool CLogFileManager::mfn_b_GetLogFileReadState(kvector<CLogFileReadState>& aStates) {
    aStates.clear();
    aStates.resize(m_apReaders.size());
    for (size_t i = 0; i < m_apReaders.size(); ++i)
        if (m_apReaders[i]) m_apReaders[i]->mfn_b_GetLogFileReadState(aStates[i]);
    return true;
}

void CLogFileManager::mfn_v_ResetPointer() {
    for (CLogFileReader* pReader : m_apReaders)
        if (pReader) pReader->mfn_v_ResetPointer();
    m_pLastReader = nullptr;
}

void CLogFileManager::mfn_v_SetPerformanceCounter(CPerformanceCounter* p) {
    m_pPerformanceCounter = p;
    for (CLogFileReader* pReader : m_apReaders)
        if (pReader) pReader->mfn_v_SetPerformanceCounter(p);
    m_i64Tally = 0;
}

CKField* CLogFileManager::mfn_p_ReadNextRecord() {
    // The record handed out last stayed valid until now.
    if (m_pLastReader) m_pLastReader->mfn_b_ReadNormalizedRecord();
    CLogFileReader* pChosen = nullptr;
    int64_t tChosen = 0;
    for (size_t i = 0; i < m_apReaders.size(); ++i) {
        CLogFileReader* pReader = m_apReaders[i];
        if (!pReader) continue;
        if (pReader->mfn_i_GetStatus() == CLogFileReader::emRSNotStarted) pReader->mfn_b_ReadNormalizedRecord();
        if (pReader->mfn_i_GetStatus() != CLogFileReader::emRSRecordReady) continue;
        CKField& rec = pReader->mfn_x_GetRecord();
        const int64_t t = rec.mfn_i64_GetValue(emLFFTCLFTime);
        // Only a strictly earlier time displaces the chosen reader, so equal
        // times go to the source listed first.
        if (pChosen && t >= tChosen) continue;
        pChosen = pReader;
        tChosen = t;
        rec.m_aValue[emLFFTLoadBalanceServerName].m_pch =
            const_cast<char*>(m_LogCfg.m_vecServerLogCfg[i].m_strName.c_str());
    }
    m_pLastReader = pChosen;
    return pChosen ? &pChosen->mfn_x_GetRecord() : nullptr;
}

int64_t CLogFileManager::mfn_i64_GetTotalLength() {
    int64_t iTotal = 0;
    for (CLogFileReader* pReader : m_apReaders)
        if (pReader) iTotal += pReader->mfn_i64_GetTotalLength();
    return iTotal;
}

int64_t CLogFileManager::mfn_i64_AnalyzePos() {
    int64_t iPos = 0;
    for (CLogFileReader* pReader : m_apReaders)
        if (pReader) iPos += pReader->mfn_i64_AnalyzePos();
    return iPos;
}

void CLogFileManager::mfn_v_ReleaseLogReader() {
    for (CLogFileReader* pReader : m_apReaders) delete pReader;
    m_apReaders.clear();
    m_pLastReader = nullptr;
}

void CLogFileManager::mfn_v_Release() {
    mfn_v_ReleaseLogReader();
    m_LogCfg = CLogFileCfgData();
}

bool CLogFileManager::mfn_b_IsHaveODBCReader() const {
    for (const CServerLogCfgData& src : m_LogCfg.m_vecServerLogCfg)
        if (src.m_iType == emSLTODBC) return true;
    return false;
}

void CLogFileManager::mfn_v_ExportPerformanceCounter() {
    fn_v_DebugLine("manager total %lld ", static_cast<long long>(m_i64Tally));
}
