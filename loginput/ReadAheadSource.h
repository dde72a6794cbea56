// CReadAheadSource: reads one log source on a worker thread ahead of the
// engine and hands its records over in batches.
//
// The worker drives the source's CLogFileReader (reading, splitting, the time
// window, file changes, comment and "#Fields:" lines) and copies each
// accepted record into a batch together with what the reader would answer
// right after it: the current file's position and progress offset. A
// pre-work hook given at construction (CRecordPreWork) runs on each copy
// right after it, while the line's texts are still in the worker's cache:
// on a worker of its own it took as much again in fetching them from the
// reading worker's core as the work itself, for no earlier hand-over (the
// reading worker, hook included, keeps ahead of the engine). A batch
// keeps the reader's line buffer block alive (CLogFileReader::mfn_p_GetBlock),
// so the texts of its records stay where the reader split them. The file
// list items the reader changed before a batch's first record travel with
// the batch; the engine side applies them to its own copy of the list, so
// read states, progress and the record sequence are what the reader itself
// would give at the same point of consumption, not at the worker's point.
//
// Run-log lines the reader writes on the worker are captured
// (CCapturedLogLines) and written on the engine's thread when the engine
// reaches the record they preceded. An exception that escapes the reader on
// the worker is thrown again from mfn_b_ReadNormalizedRecord once the records
// before it were consumed.
//
// Ownership and threads: the reader is the caller's and must outlive this
// object. From the first mfn_b_ReadNormalizedRecord until mfn_v_Stop (or the
// destructor) only the worker touches the reader; the caller uses this
// object's own calls instead, all from one thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/CapturedLogLines.h"
#include "base/KVector.h"
#include "loginput/LogField.h"
#include "loginput/LogFileItem.h"
#include "loginput/LogFileReadState.h"
#include "loginput/RecordPreWork.h"

class CBuffer;
class CLogFileReader;

// Cache-line aligned, with the engine's, the worker's and the shared members
// each on lines of their own: the engine reads its members for every record,
// and a line the worker (or a neighbouring heap object) writes would have to
// come back from the other core each time.
class alignas(64) CReadAheadSource {
public:
    // Records per batch at most, and batches ready ahead of the engine.
    static constexpr size_t kMaxRecords = 2048;
    static constexpr size_t kMaxReady = 4;

    // Takes the reader's file list as it stands; the reader must not have
    // started reading (status 0). Nothing starts yet.
    // pPreWork (may be null, must outlive this object) runs on the worker
    // for every record handed over.
    explicit CReadAheadSource(CLogFileReader& reader, const CRecordPreWork* pPreWork = nullptr);
    // Stops the worker.
    ~CReadAheadSource();
    CReadAheadSource(const CReadAheadSource&) = delete;
    CReadAheadSource& operator=(const CReadAheadSource&) = delete;

    // As CLogFileReader's: the next record inside the time window (starting
    // the worker on the first call); false once the source is drained.
    bool mfn_b_ReadNormalizedRecord();
    // 0 not started, 1 a record is ready, 2 drained (the reader's values).
    int mfn_i_GetStatus() const { return m_iStatus; }
    // The current record; it stays valid until the next read or mfn_v_Stop.
    CKField& mfn_x_GetRecord();
    // The pre-work's hint words of the current record and those after it in
    // its batch (nCount of them); null when no record is current.
    const uint64_t* mfn_p_GetHints(size_t& nCount) const {
        if (m_iStatus != 1 || !m_pCur) return nullptr;
        nCount = m_nRecords - m_iRecord;
        return m_pHints + m_iRecord;
    }
    // The current record and those after it in its batch (nCount of them),
    // for the engine to ask for early; null when no record is current.
    const CKField* mfn_p_GetRecordsAhead(size_t& nCount) const {
        if (m_iStatus != 1 || !m_pCur) return nullptr;
        nCount = m_nRecords - m_iRecord;
        return m_pRecords + m_iRecord;
    }

    // The read state as the reader would give it after the current record.
    bool mfn_b_GetLogFileReadState(CLogFileReadState& state) const;
    const kvector<CLogFileItem>& mfn_x_GetFileList() const;
    // Progress as the reader computes it, over this object's list.
    int64_t mfn_i64_GetTotalLength();
    int64_t mfn_i64_AnalyzePos() const;

    // Ends the worker and drops what it read ahead; the reader is then the
    // caller's again (positioned ahead of what was consumed). Idempotent.
    void mfn_v_Stop();

    // Holding (off by default): a batch the engine has gone past is kept,
    // texts and records as they were, instead of going back to the worker,
    // so that records handed out earlier stay valid after later reads. A
    // held batch goes back once mfn_v_ReleaseHeld is told that every record
    // up to its last one is done with. Records are counted from 1 in the
    // order handed out (mfn_n_GetHanded: the count so far).
    void mfn_v_SetHold(bool bOn) { m_bHold = bOn; }
    uint64_t mfn_n_GetHanded() const { return m_nBeforeBatch + (m_iStatus == 1 && m_pCur ? m_iRecord + 1 : 0); }
    // Gives back the held batches whose records all count at most nDone.
    void mfn_v_ReleaseHeld(uint64_t nDone);

private:
    // On cache lines of its own: the engine reads a batch's header for
    // every record while the worker fills other batches and their arrays,
    // which the heap may place right beside it.
    struct alignas(64) SBatch {
        std::shared_ptr<CBuffer> pBlock;  // holds the records' texts
        // kMaxRecords slots (none in an end batch made without memory), the
        // first nRecords of them filled.
        std::unique_ptr<CKField[]> aRecords;
        size_t nRecords = 0;
        std::vector<uint64_t> aHints;  // the pre-work's word of record k (0 without pre-work)
        std::vector<int64_t> aPos;  // current item's position after record k
        std::vector<int64_t> aInFile;  // progress offset in the file after record k
        std::vector<std::pair<int, CLogFileItem>> aItems;  // list items changed before record 0
        // The lines the reader wrote, each placed before record aLogAt[i]
        // (the record count: after the last).
        CCapturedLogLines aLog;
        std::vector<size_t> aLogAt;
        int iFile = -1;  // the reader's file index for these records
        bool bEnd = false;  // no records: the source is drained
        int64_t i64EndInFile = 0;
        std::exception_ptr pError;  // thrown by the reader at the end
        void mfn_v_Clear();
    };

    void mfn_v_Run();
    // Worker: the pre-work on a record (the lean part with bLean), and its
    // hint word (0 when the hook threw: the record is left to the engine,
    // which prepares what the hook did not mark done).
    uint64_t Prepare(CKField& rRecord, bool bLean) const;
    // Worker: a cleared batch: the one given back longest ago when one is
    // free, as the reader's line blocks are (loginput/LineBlockPool.h).
    std::unique_ptr<SBatch> mfn_p_TakeFree();
    // Worker: copies the items from m_iSynced to the current file into b.
    void mfn_v_SnapshotItems(SBatch& b);
    // Worker: queues b for the engine once fewer than kMaxReady wait;
    // false when asked to stop. Notes whether the engine had taken every
    // batch before (m_bLeanBatch).
    bool mfn_b_Push(std::unique_ptr<SBatch> b);
    // Engine: writes the captured lines placed at or before record k.
    void mfn_v_Replay(size_t k);
    void mfn_v_ApplyItems(const SBatch& b);
    // Engine: copies the current record's position (m_bPositionPending)
    // into the list and the in-file offset.
    void mfn_v_SyncPosition() const;

    // Engine side. The current item's position and the in-file offset are
    // brought up to the current record on demand (mfn_v_SyncPosition): the
    // batch's position arrays were written on the worker's core, and reading
    // them for every record costs a cache transfer every few records.
    mutable kvector<CLogFileItem> m_aFileList;
    std::unique_ptr<SBatch> m_pCur;
    size_t m_iRecord = 0;
    size_t m_iLog = 0;
    int m_iStatus = 0;
    bool m_bEnded = false;  // the end batch was taken
    mutable bool m_bPositionPending = false;
    int m_iFile = -1;
    mutable int64_t m_i64InFile = 0;
    // The current batch's arrays and the record of its next captured line
    // (SIZE_MAX for none), kept here so that the engine reads the batch
    // itself only at its start: its header, written on the worker's core,
    // would otherwise be read for every record.
    CKField* m_pRecords = nullptr;
    const uint64_t* m_pHints = nullptr;
    size_t m_nRecords = 0;
    size_t m_nNextLog = 0;
    CKField m_EmptyRecord{};
    bool m_bHold = false;
    uint64_t m_nBeforeBatch = 0;  // records handed out before the current batch
    // Held batches, oldest first, each with the count of its last record.
    std::deque<std::pair<uint64_t, std::unique_ptr<SBatch>>> m_aHeld;

    // Worker side.
    alignas(64) int m_iSynced = 0;
    CLogFileReader& m_Reader;
    const CRecordPreWork* m_pPreWork;
    // The batch being filled gets the hook's lean pre-work: the engine had
    // taken every batch when the one before was queued, so this side is the
    // slower one and leaves the rest of the work to the engine. Whichever
    // way a batch goes, the engine counts the same.
    bool m_bLeanBatch = false;
    CCapturedLogLines m_PendingLog;  // lines not yet placed in a batch

    // Shared, under m_Mutex.
    alignas(64) std::mutex m_Mutex;
    std::condition_variable m_cvReady, m_cvRoom;
    std::deque<std::unique_ptr<SBatch>> m_aReady;
    // Batches the engine gave back, oldest first: the worker takes the
    // oldest, whose record array the engine's cores have had the longest to
    // let go of (see mfn_p_TakeFree).
    std::deque<std::unique_ptr<SBatch>> m_aFree;
    bool m_bStop = false;
    std::thread m_Thread;
};
