// The engine's half of the visitor lane (CVisitLane, VisitLane.h): when a
// run starts one, the slots that stand in for the visitors on the hit side,
// the hand-over of each record, and the waits that fold the lane's counters
// in before anything reads the block. The lane's own half (its thread and
// the visitor side of a record on it) is in VisitLane.cpp.
#include <algorithm>

#include "analysis/LaneShadows.h"
#include "analysis/LogFileAnalyzer.h"
#include "analysis/VisitLane.h"
#include "base/FixedStrMapAllocator.h"
#include "config/ProfileData.h"
#include "config/ThreadPlan.h"
#include "loginput/LogFileManager.h"

void CLogFileAnalyzer::StartLane(CLogFileManager& logManager) {
    if (m_pLane || HasHitFilter() || HasVisitFilter() || !m_pProfile->m_vecTrackedFile.empty()) return;
    // Too few processors (or KVSA_TEST_NO_VISIT_LANE) keep the visitor side
    // on the record thread.
    const CThreadPlan& plan = m_StatDataManager.mfn_x_GetThreadPlan();
    if (!plan.mfn_b_VisitLane()) return;
    // A small log is read in a fraction of a second whatever its days: the
    // lane cannot gain much there, and over many small days it lost (each
    // day switch waits for it and wakes it again; 500 days of 44 hits took
    // a tenth longer with it and a tenth more processor time). What counts
    // is what is left to read from the first record on: a run that goes on
    // near the end of a large log, as a scheduled run does, reads little
    // (1% appended to a 5M-line log: no longer without the lane, and 3% to
    // 7% less processor time). A log whose size is not known keeps it.
    if (!plan.mfn_b_VisitLaneForAnyLog()) {
        const int64_t nLogBytes = logManager.mfn_i64_GetTotalLength();
        const int64_t nLeft = nLogBytes - logManager.mfn_i64_AnalyzePos();
        if (nLogBytes > 0 && nLeft < m_i64LaneMinLogBytes) return;
    }
    if (!logManager.mfn_b_HoldRecords()) return;
    if (!m_aLaneSlot) m_aLaneSlot = std::make_unique<CLaneSlot[]>(kLaneSlots);
    ClearLaneSlots();
    m_pLane = std::make_unique<CVisitLane>(m_i64SessionMinutes);
    m_bRanLane = true;
}

void CLogFileAnalyzer::SettleLane(CLogFileManager& logManager, bool bStop) {
    if (!m_pLane) return;
    mfn_v_FlushStolenObjects();  // waits for the lane, folds and takes its failures
    logManager.mfn_v_ReleaseHeldRecords(m_pLane->mfn_n_GetSafeSeq());
    if (bStop) m_pLane.reset();
}

void CLogFileAnalyzer::ClearLaneSlots() {
    if (m_aLaneSlot) std::fill(m_aLaneSlot.get(), m_aLaneSlot.get() + kLaneSlots, CLaneSlot{});
}

void CLogFileAnalyzer::mfn_v_FlushStolenObjects() {
    if (m_pLane) {
        m_pLane->mfn_v_Drain(true);
        m_i64FailedRecords += m_pLane->mfn_i64_TakeFailed();
        ClearLaneSlots();
    }
    m_StolenObjectBatch.mfn_v_Flush();
}

bool CLogFileAnalyzer::NearMemoryLimit(uint64_t nLimit) {
    if (!m_pLane) return m_StolenObjectBatch.mfn_b_IsArenaAbove(nLimit);
    // Behind the hit side, the lane has not yet made or freed the entries of
    // at most its capacity of records, nor added its pending stolen-object
    // hits; far from the limit that cannot decide, near it the size is taken
    // with the lane done (waited for without folding: the block is not read
    // here).
    if (g_FixedStrMapAllocator.mfn_n_GetAllocSize() + nLimit / 8 <= nLimit) return false;
    m_pLane->mfn_v_Drain(false);
    return g_FixedStrMapAllocator.mfn_n_GetAllocSize() > nLimit;
}

void CLogFileAnalyzer::HandToLane(CKField* pRecord, CDayStatData& block, size_t nVisitorID,
                                  unsigned int dwVisitorHash) {
    m_pLane->mfn_v_SetDay(&block, m_i64DayStart);
    // The lane reads the visitor from the record's prepared block.
    CKFieldPrepared& pre = pRecord->m_Prepared;
    pre.m_pszVisitorID = m_pszVisitorID;
    pre.m_nVisitorID = static_cast<uint32_t>(nVisitorID);
    pre.m_dwVisitorHash = dwVisitorHash;
    CVisitWork& w = m_pLane->mfn_r_Next();
    w.m_pRecord = pRecord;
    w.m_pFile = m_pCurFile;
    w.m_pFileShadow = m_pCurFileShadow;
    w.m_pcszFileKey = m_pCurFile ? m_pcszCurFileKey : nullptr;
    w.m_pAgent = m_pCurAgent;
    w.m_dwVisitorHash = dwVisitorHash;
    w.m_dwAgentFlags = m_pCurAgent ? m_pCurAgent->m_dwFlags : 0;
    w.m_iAdIdx = m_iAdIdx;
    uint8_t bFlags = (m_bIsError ? CVisitWork::kError : 0) | (m_bIsView ? CVisitWork::kView : 0) |
                     (m_iIsPage ? CVisitWork::kPage : 0);
    if (m_pCurFile && m_pCurFile->m_iFileType == 0 && m_bCurFileKeyHashed) {
        w.m_nPathKey = static_cast<uint32_t>(m_nFileKey);
        w.m_dwPathKeyHash = m_dwFileKeyHash;
        bFlags |= CVisitWork::kPathHashed;
    }
    if (m_bExternalReferrer) bFlags |= CVisitWork::kExternalReferrer;
    w.m_bFlags = bFlags;
    w.m_pReferrerURL = m_pCurReferrerURLAssoc;
    w.m_pSearchPhrase = m_pCurSearchPhrase;
    w.m_pStolenObject = m_pCurStolenObject;
    w.m_nReferrerKey = m_nCurReferrerKey;
    m_pLane->mfn_v_Push(m_nLaneSeq);
}

void CLogFileAnalyzer::TakeLaneSlot(unsigned int dwVisitorHash) {
    CLaneSlot& slot = m_aLaneSlot[dwVisitorHash & (kLaneSlots - 1)];
    if (!slot.m_bUsed || slot.m_dwVisitorHash != dwVisitorHash) slot = CLaneSlot{dwVisitorHash, true};
    m_pLaneSlot = &slot;
}
