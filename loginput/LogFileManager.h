// CLogFileManager: the log input as the analysis engine sees it. Holds one
// reader per log source (in source order, owned), hands them the stored read
// states, merges their records into one stream by record time, reports
// progress and collects the read states again for the store.
//
// The merge takes the heads of the readers: the earliest record first, on
// equal times the source listed first. It does not sort, so the stream is in
// time order across sources only as far as each source is in itself.
//
// Read-ahead (on unless switched off): each pass reads every source on a
// worker thread of its own (CReadAheadSource) and the merge takes the
// records from there; records, their order, read states, progress and the
// run-log lines are what the readers read directly would give at the same
// point. While a pass runs, the readers belong to their threads: use the
// manager's calls, not the readers', until mfn_v_ResetPointer, mfn_b_Init or
// destruction. All calls come from one thread.
#pragma once

#include <cstdint>
#include <memory>

#include "base/KVector.h"
#include "config/LogFileCfgData.h"
#include "loginput/LogField.h"
#include "loginput/LogFileDiscovery.h"
#include "loginput/LogFileReadState.h"
#include "loginput/LogFileReader.h"
#include "loginput/ReadAheadSource.h"

class CProgressCallbackData;

// A sink for reading statistics. Nothing implements or calls it; the manager
// and the readers only keep the pointer they are given.
class CPerformanceCounter {
public:
    virtual ~CPerformanceCounter() = default;
    virtual void mfn_v_Start() = 0;
    virtual void mfn_v_Stop() = 0;
};

class CLogFileManager {
public:
    CLogFileManager() = default;
    // Deletes the readers.
    virtual ~CLogFileManager();
    CLogFileManager(const CLogFileManager&) = delete;
    CLogFileManager& operator=(const CLogFileManager&) = delete;

    // Deletes any readers, copies the settings and builds one reader per
    // source. False (after a debug line) when a reader cannot be set up;
    // listing failures that end the analysis pass as CKException.
    bool mfn_b_Init(const CLogFileCfgData& cfg, CProgressCallbackData& progress);
    // Hands stored states to the readers: with an ODBC source by position,
    // otherwise all states merged into one that every reader matches its
    // own files against. Always true.
    bool mfn_b_SetLogFileReadState(const kvector<CLogFileReadState>& aStates);
    // One state per reader, in reader order (a default state for a reader
    // that was never made). Always true.
    bool mfn_b_GetLogFileReadState(kvector<CLogFileReadState>& aStates);
    // Rewinds every reader to before its first file, its list as the read
    // states left it; the next pass reads what the first one did.
    void mfn_v_ResetPointer();
    void mfn_v_SetPerformanceCounter(CPerformanceCounter* p);
    // Read-ahead on worker threads (default on); takes effect with the next
    // pass (after mfn_b_Init or mfn_v_ResetPointer). A run under a CPU limit
    // turns it off, since the limiter only slows the engine's own thread.
    void mfn_v_SetReadAhead(bool bOn) { m_bReadAhead = bOn; }
    bool mfn_b_IsReadAhead() const { return m_bReadAhead; }
    // Work the read-ahead workers do on each record before handing it over
    // (null: none); takes effect with the next pass, as the read-ahead does.
    // Records read directly never get it. p must outlive the pass.
    void mfn_v_SetRecordPreWork(const CRecordPreWork* p) { m_pPreWork = p; }
    // With one source read ahead: the pre-work's hint words of the record
    // handed out last and of those after it in its batch (nCount); null
    // otherwise (several sources, direct reading).
    const uint64_t* mfn_p_GetHints(size_t& nCount) const {
        return m_pSingleAhead ? m_pSingleAhead->mfn_p_GetHints(nCount) : nullptr;
    }
    // The same for the records themselves (not to be written through).
    const CKField* mfn_p_GetRecordsAhead(size_t& nCount) const {
        return m_pSingleAhead ? m_pSingleAhead->mfn_p_GetRecordsAhead(nCount) : nullptr;
    }

    // Record holding, with one source read ahead only (see CReadAheadSource):
    // false, and nothing held, otherwise. Once on, a record handed out stays
    // valid, texts included, until mfn_v_ReleaseHeldRecords is told it is
    // done with (records counted from 1 in the order handed out) or the pass
    // ends; records are still valid before the first read of a pass.
    bool mfn_b_HoldRecords() {
        if (!m_pSingleAhead) return false;
        m_pSingleAhead->mfn_v_SetHold(true);
        return true;
    }
    uint64_t mfn_n_GetRecordsHanded() const { return m_pSingleAhead ? m_pSingleAhead->mfn_n_GetHanded() : 0; }
    void mfn_v_ReleaseHeldRecords(uint64_t nDone) {
        if (m_pSingleAhead) m_pSingleAhead->mfn_v_ReleaseHeld(nDone);
    }

    // The next record of the merged stream, its source name in the slot
    // emLFFTLoadBalanceServerName (a text owned by the manager: do not write
    // through it); null when every reader is drained. The record stays valid
    // until the next call, mfn_v_ResetPointer, mfn_b_Init or destruction.
    CKField* mfn_p_ReadNextRecord();

    // Progress: sums over the readers.
    int64_t mfn_i64_GetTotalLength();
    int64_t mfn_i64_AnalyzePos();

    // What the pass came to for each file the readers tried (source by
    // source, see CLogFileReader::mfn_v_AppendOutcomes), appended to aOut.
    // Ends the pass's read-ahead first: call it once the records, progress
    // and read states wanted from the pass have been taken.
    void mfn_v_TakeOutcomes(std::vector<SLogFileOutcome>& aOut);

    // Deletes every reader and empties the list.
    void mfn_v_ReleaseLogReader();
    // The same, with the settings reset.
    void mfn_v_Release();
    bool mfn_b_IsHaveODBCReader() const;
    // Debug line "manager total <n> ".
    void mfn_v_ExportPerformanceCounter();

    size_t mfn_n_GetReaderCount() const { return m_apReaders.size(); }
    CLogFileReader* mfn_p_GetReader(size_t i) const { return m_apReaders[i]; }

protected:
    // Makes the readers of m_LogCfg's sources.
    virtual bool mfn_b_InitLogReader(CProgressCallbackData& progress) = 0;

    CPerformanceCounter* m_pPerformanceCounter = nullptr;
    CLogFileCfgData m_LogCfg;
    kvector<CLogFileReader*> m_apReaders;  // owned; an entry may be null after a failed set-up
    CLogFileReader* m_pLastReader = nullptr;
    int64_t m_i64Tally = 0;

private:
    // Ends the pass's read-ahead, if any; the readers are the manager's again.
    void mfn_v_StopReadAhead();

    bool m_bReadAhead = true;
    bool m_bPassStarted = false;  // a record was asked for since Init or the rewind
    // One per reader (null for a missing reader) while a read-ahead pass runs.
    std::vector<std::unique_ptr<CReadAheadSource>> m_apAhead;
    CReadAheadSource* m_pLastAhead = nullptr;
    CReadAheadSource* m_pSingleAhead = nullptr;  // the only source of a read-ahead pass
    const CRecordPreWork* m_pPreWork = nullptr;
};
