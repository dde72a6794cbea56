/*
 * Merges the records of several readers into one stream by time, comparing the current record of
 * each. The first read of a pass decides whether the readers are wrapped in read-ahead sources;
 * while these exist, records, states, lengths and positions are asked of them instead of the
 * readers. Setting states, rewinding, taking outcomes and releasing all stop the read-ahead first,
 * which ends the pass.
 */
#include "loginput/LogFileManager.h"

#include <algorithm>

#include "app/EventLogManager.h"
#include "base/Globals.h"

namespace {
constexpr const char* kUnit = "LogFileManager";
}  // namespace

namespace {

// The merge over the readers or their read-ahead sources (both have the
// reader's status, record and read calls). pLast is the source whose record
// was handed out last; aSources[i] names source i.
template <class TSource, class FnGet>
CKField* MergeHeads(size_t n, FnGet fnGet, TSource*& pLast, const kvector<CServerLogCfgData>& aSources) {
    // The record handed out last stayed valid until now.
    if (pLast) pLast->mfn_b_ReadNormalizedRecord();
    // With current records at times 100, 90 and 90, the first is chosen, the second displaces it
    // and the third does not. Only current records are compared, so the output is in time order
    // only if each source is.
    TSource* pChosen = nullptr;
    int64_t tChosen = 0;
    for (size_t i = 0; i < n; ++i) {
        TSource* pSource = fnGet(i);
        if (!pSource) continue;
        // A source that has not started has no record to compare yet, so its first one is read
        // here.
        if (pSource->mfn_i_GetStatus() == CLogFileReader::emRSNotStarted) pSource->mfn_b_ReadNormalizedRecord();
        if (pSource->mfn_i_GetStatus() != CLogFileReader::emRSRecordReady) continue;
        CKField& rec = pSource->mfn_x_GetRecord();
        const int64_t t = rec.mfn_i64_GetValue(emLFFTCLFTime);
        // Only a strictly earlier time displaces the chosen source, so equal
        // times go to the source listed first.
        if (pChosen && t >= tChosen) continue;
        pChosen = pSource;
        tChosen = t;
        // The record borrows the text from the configuration, which must stay unchanged while the
        // record is in use. A source displaced later in this loop keeps the mark, which is its own
        // name anyway.
        rec.m_aValue[emLFFTLoadBalanceServerName].m_pch = const_cast<char*>(aSources[i].m_strName.c_str());
    }
    // Remembers whose record to replace on the next call. When no source has a record this becomes
    // null, and the caller gets null.
    pLast = pChosen;
    return pChosen ? &pChosen->mfn_x_GetRecord() : nullptr;
}

}  // namespace

CLogFileManager::~CLogFileManager() { mfn_v_ReleaseLogReader(); }

void CLogFileManager::mfn_v_StopReadAhead() {
    // The sources work on the readers, so they must be gone before a reader is rewound, given a
    // state or deleted. The two raw pointers below point into this list and are cleared with it.
    m_apAhead.clear();  // each source joins its worker
    m_pLastAhead = nullptr;
    m_pSingleAhead = nullptr;
    // Lets the next read decide afresh whether to read ahead.
    m_bPassStarted = false;
}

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
    // Meant for before a pass; one under way is given up.
    mfn_v_StopReadAhead();
    // With an ODBC source present, states belong to readers by position. Otherwise all states are
    // merged and every reader gets the same result, so the order of the sources does not matter.
    if (mfn_b_IsHaveODBCReader()) {
        // Surplus states are ignored and surplus readers keep what they have: 3 states for 2
        // readers set two.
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
    // One entry for each reader, so that index i still means source i when a reader is null; such
    // an entry stays at its default.
    aStates.resize(m_apReaders.size());
    for (size_t i = 0; i < m_apReaders.size(); ++i) {
        // When not empty, m_apAhead has exactly as many entries as m_apReaders, so one index
        // serves both.
        if (!m_apAhead.empty()) {
            if (m_apAhead[i]) m_apAhead[i]->mfn_b_GetLogFileReadState(aStates[i]);
        } else if (m_apReaders[i]) {
            m_apReaders[i]->mfn_b_GetLogFileReadState(aStates[i]);
        }
    }
    return true;
}

void CLogFileManager::mfn_v_ResetPointer() {
    mfn_v_StopReadAhead();
    for (CLogFileReader* pReader : m_apReaders)
        if (pReader) pReader->mfn_v_ResetPointer();
    // The rewound reader holds no record handed out in the new pass. Kept, this pointer would make
    // the next call advance it first and would also rule out read-ahead.
    m_pLastReader = nullptr;
}

void CLogFileManager::mfn_v_SetPerformanceCounter(CPerformanceCounter* p) {
    m_pPerformanceCounter = p;
    for (CLogFileReader* pReader : m_apReaders)
        if (pReader) pReader->mfn_v_SetPerformanceCounter(p);
    m_i64Tally = 0;
}

CKField* CLogFileManager::mfn_p_ReadNextRecord() {
    const kvector<CServerLogCfgData>& aSources = m_LogCfg.m_vecServerLogCfg;
    if (!m_bPassStarted) {
        m_bPassStarted = true;
        // Only a pass from the start reads ahead: a reader that was read
        // directly already stays direct until the rewind.
        const bool bFresh = std::all_of(m_apReaders.begin(), m_apReaders.end(), [](CLogFileReader* p) {
            return !p || p->mfn_i_GetStatus() == CLogFileReader::emRSNotStarted;
        });
        // Without any readers m_apAhead stays empty, and the direct merge below returns null.
        if (m_bReadAhead && bFresh && !m_pLastReader) {
            m_apAhead.resize(m_apReaders.size());
            for (size_t i = 0; i < m_apReaders.size(); ++i)
                if (m_apReaders[i]) m_apAhead[i] = std::make_unique<CReadAheadSource>(*m_apReaders[i], m_pPreWork);
            if (m_apAhead.size() == 1) m_pSingleAhead = m_apAhead[0].get();
        }
    }
    // Each way of reading has its own pointer to the last source, because the two source types
    // differ.
    if (!m_apAhead.empty())
        return MergeHeads(
            m_apAhead.size(), [this](size_t i) { return m_apAhead[i].get(); }, m_pLastAhead, aSources);
    return MergeHeads(
        m_apReaders.size(), [this](size_t i) { return m_apReaders[i]; }, m_pLastReader, aSources);
}

int64_t CLogFileManager::mfn_i64_GetTotalLength() {
    int64_t iTotal = 0;
    for (size_t i = 0; i < m_apReaders.size(); ++i) {
        if (!m_apAhead.empty()) {
            if (m_apAhead[i]) iTotal += m_apAhead[i]->mfn_i64_GetTotalLength();
        } else if (m_apReaders[i]) {
            iTotal += m_apReaders[i]->mfn_i64_GetTotalLength();
        }
    }
    return iTotal;
}

int64_t CLogFileManager::mfn_i64_AnalyzePos() {
    int64_t iPos = 0;
    for (size_t i = 0; i < m_apReaders.size(); ++i) {
        if (!m_apAhead.empty()) {
            if (m_apAhead[i]) iPos += m_apAhead[i]->mfn_i64_AnalyzePos();
        } else if (m_apReaders[i]) {
            iPos += m_apReaders[i]->mfn_i64_AnalyzePos();
        }
    }
    return iPos;
}

void CLogFileManager::mfn_v_TakeOutcomes(std::vector<SLogFileOutcome>& aOut) {
    // The workers have to be joined before the readers are asked. Call this after the last record,
    // since it ends the pass.
    mfn_v_StopReadAhead();
    for (size_t i = 0; i < m_apReaders.size(); ++i)
        if (m_apReaders[i]) m_apReaders[i]->mfn_v_AppendOutcomes(i, aOut);
}

void CLogFileManager::mfn_v_ReleaseLogReader() {
    mfn_v_StopReadAhead();
    // The manager owns the readers through raw pointers. Clearing the list afterwards makes a
    // second release harmless, as the destructor may follow an explicit one.
    for (CLogFileReader* pReader : m_apReaders) delete pReader;
    m_apReaders.clear();
    m_pLastReader = nullptr;
}

void CLogFileManager::mfn_v_Release() {
    mfn_v_ReleaseLogReader();
    m_LogCfg = CLogFileCfgData();
}

// Goes by the configured kinds and not by the readers, so one ODBC source changes how states are
// handed to all of them.
bool CLogFileManager::mfn_b_IsHaveODBCReader() const {
    for (const CServerLogCfgData& src : m_LogCfg.m_vecServerLogCfg)
        if (src.m_iType == emSLTODBC) return true;
    return false;
}

void CLogFileManager::mfn_v_ExportPerformanceCounter() {
    fn_v_DebugLine("manager total %lld ", static_cast<long long>(m_i64Tally));
}
