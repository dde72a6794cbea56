#include "loginput/ReadAheadSource.h"

#include <algorithm>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "app/EventLogManager.h"
#include "base/Buffer.h"
#include "base/Prefetch.h"
#include "loginput/LogFileReader.h"

namespace {
// Records ahead of the copy whose lines are asked for.
constexpr size_t kCopyAhead = 4;

// A record copied in 16-byte moves: the compiler's own copy of the struct
// is a string move (rep movsq), which at this size took several times as
// long, half of the read-ahead loop's own time.
inline void CopyRecord(CKField& rTo, const CKField& from) {
#if defined(__SSE2__)
    static_assert(sizeof(CKField) % 16 == 0 && std::is_trivially_copyable_v<CKField>);
    auto* pTo = reinterpret_cast<__m128i*>(&rTo);
    const auto* pFrom = reinterpret_cast<const __m128i*>(&from);
    for (size_t i = 0; i < sizeof(CKField) / 16; ++i) _mm_storeu_si128(pTo + i, _mm_loadu_si128(pFrom + i));
#else
    rTo = from;
#endif
}
}  // namespace

void CReadAheadSource::SBatch::mfn_v_Clear() {
    pBlock.reset();
    nRecords = 0;
    aHints.clear();
    aPos.clear();
    aInFile.clear();
    aItems.clear();
    aLog.mfn_v_Clear();
    aLogAt.clear();
    iFile = -1;
    bEnd = false;
    i64EndInFile = 0;
    pError = nullptr;
}

CReadAheadSource::CReadAheadSource(CLogFileReader& reader, const CRecordPreWork* pPreWork)
    : m_aFileList(reader.mfn_x_GetFileList()),
      m_iStatus(reader.mfn_i_GetStatus()),
      m_iFile(reader.mfn_i_GetCurFileIndex()),
      m_i64InFile(reader.mfn_i64_AnalyzePosInCurFile()),
      m_Reader(reader),
      m_pPreWork(pPreWork) {
    m_iSynced = std::max(m_iFile, 0);
}

CReadAheadSource::~CReadAheadSource() { mfn_v_Stop(); }

void CReadAheadSource::mfn_v_Stop() {
    if (m_Thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_bStop = true;
        }
        m_cvRoom.notify_all();
        m_Thread.join();
    }
    // The batches go before the reader may reuse or free anything.
    if (m_pCur) mfn_v_SyncPosition();
    m_aReady.clear();
    m_aFree.clear();
    m_aHeld.clear();
    m_pCur.reset();
}

void CReadAheadSource::mfn_v_ReleaseHeld(uint64_t nDone) {
    while (!m_aHeld.empty() && m_aHeld.front().first <= nDone) {
        std::unique_ptr<SBatch> b = std::move(m_aHeld.front().second);
        m_aHeld.pop_front();
        b->mfn_v_Clear();
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_aFree.push_back(std::move(b));
    }
}

CKField& CReadAheadSource::mfn_x_GetRecord() {
    if (m_iStatus != 1 || !m_pCur) return m_EmptyRecord;
    return m_pRecords[m_iRecord];
}

bool CReadAheadSource::mfn_b_GetLogFileReadState(CLogFileReadState& state) const {
    mfn_v_SyncPosition();
    state.m_Time = CKTime(0L);
    state.m_i64Value = 0;
    state.m_aItems = m_aFileList;
    return true;
}

int64_t CReadAheadSource::mfn_i64_GetTotalLength() { return fn_i64_GetLogFileListLength(m_aFileList); }

int64_t CReadAheadSource::mfn_i64_AnalyzePos() const {
    mfn_v_SyncPosition();
    if (m_iFile < 0 || m_aFileList.empty()) return 0;
    const int64_t iPos = fn_i64_GetLogFileSizeBefore(m_aFileList, m_iFile);
    if (m_iFile >= static_cast<int>(m_aFileList.size())) return iPos;
    return iPos + m_i64InFile;
}

const kvector<CLogFileItem>& CReadAheadSource::mfn_x_GetFileList() const {
    mfn_v_SyncPosition();
    return m_aFileList;
}

void CReadAheadSource::mfn_v_SyncPosition() const {
    if (!m_bPositionPending) return;
    m_bPositionPending = false;
    if (m_iFile >= 0 && static_cast<size_t>(m_iFile) < m_aFileList.size())
        m_aFileList[static_cast<size_t>(m_iFile)].m_i64Position = m_pCur->aPos[m_iRecord];
    m_i64InFile = m_pCur->aInFile[m_iRecord];
}

void CReadAheadSource::mfn_v_Replay(size_t k) {
    if (k < m_nNextLog) return;
    const std::vector<size_t>& aAt = m_pCur->aLogAt;
    while (m_iLog < aAt.size() && aAt[m_iLog] <= k) ++m_iLog;
    m_pCur->aLog.mfn_v_ReplayTo(m_iLog);
    m_nNextLog = m_iLog < aAt.size() ? aAt[m_iLog] : SIZE_MAX;
}

void CReadAheadSource::mfn_v_ApplyItems(const SBatch& b) {
    for (const auto& [i, item] : b.aItems) {
        if (i < 0 || static_cast<size_t>(i) >= m_aFileList.size()) continue;
        CLogFileItem& mine = m_aFileList[static_cast<size_t>(i)];
        // The reader never changes a size after listing; this side may have
        // stored an estimate for a member of unknown size.
        const int64_t i64Size = mine.m_i64Size;
        mine = item;
        mine.m_i64Size = i64Size;
    }
    m_iFile = b.iFile;
}

bool CReadAheadSource::mfn_b_ReadNormalizedRecord() {
    if (m_bEnded) return false;
    if (m_pCur && m_iRecord + 1 < m_nRecords) {
        ++m_iRecord;
    } else {
        if (m_pCur) {
            // The last record's position stands until the next batch's
            // items and first record replace it.
            mfn_v_SyncPosition();
            mfn_v_Replay(m_pCur->nRecords);
            m_nBeforeBatch += m_pCur->nRecords;
            if (m_bHold) {
                m_aHeld.emplace_back(m_nBeforeBatch, std::move(m_pCur));
            } else {
                m_pCur->mfn_v_Clear();
                std::lock_guard<std::mutex> lock(m_Mutex);
                m_aFree.push_back(std::move(m_pCur));
            }
        }
        if (!m_Thread.joinable()) m_Thread = std::thread(&CReadAheadSource::mfn_v_Run, this);
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_cvReady.wait(lock, [this] { return !m_aReady.empty(); });
            m_pCur = std::move(m_aReady.front());
            m_aReady.pop_front();
        }
        m_cvRoom.notify_one();
        m_iRecord = 0;
        m_iLog = 0;
        m_nNextLog = 0;
        m_pRecords = m_pCur->aRecords.get();
        m_pHints = m_pCur->aHints.data();
        m_nRecords = m_pCur->nRecords;
        mfn_v_ApplyItems(*m_pCur);
        if (m_pCur->bEnd) {
            mfn_v_Replay(0);
            m_bEnded = true;
            m_iStatus = 2;
            m_i64InFile = m_pCur->i64EndInFile;
            std::exception_ptr pError = m_pCur->pError;
            m_Thread.join();
            if (pError) std::rethrow_exception(pError);
            return false;
        }
    }
    mfn_v_Replay(m_iRecord);
    // The record's position in its file is read from the batch only when
    // progress or a read state asks for it.
    m_bPositionPending = true;
    m_iStatus = 1;
    return true;
}

std::unique_ptr<CReadAheadSource::SBatch> CReadAheadSource::mfn_p_TakeFree() {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_aFree.empty()) {
            std::unique_ptr<SBatch> b = std::move(m_aFree.front());
            m_aFree.pop_front();
            return b;
        }
    }
    auto b = std::make_unique<SBatch>();
    b->aRecords.reset(new CKField[kMaxRecords]);  // left unset: each slot is copied into before it is read
    b->aHints.reserve(kMaxRecords);
    b->aPos.reserve(kMaxRecords);
    b->aInFile.reserve(kMaxRecords);
    return b;
}

void CReadAheadSource::mfn_v_SnapshotItems(SBatch& b) {
    const kvector<CLogFileItem>& aList = m_Reader.mfn_x_GetFileList();
    const int n = static_cast<int>(aList.size());
    const int iCur = m_Reader.mfn_i_GetCurFileIndex();
    const int iLast = b.bEnd ? n - 1 : std::min(iCur, n - 1);
    for (int i = m_iSynced; i <= iLast; ++i) b.aItems.emplace_back(i, aList[static_cast<size_t>(i)]);
    m_iSynced = std::max(m_iSynced, std::min(std::max(iCur, 0), std::max(n - 1, 0)));
    b.iFile = iCur;
}

bool CReadAheadSource::mfn_b_Push(std::unique_ptr<SBatch> b) {
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_cvRoom.wait(lock, [&] { return m_bStop || m_aReady.size() < kMaxReady; });
        if (m_bStop) return false;
        m_bLeanBatch = m_aReady.empty();
        m_aReady.push_back(std::move(b));
    }
    m_cvReady.notify_one();
    return true;
}

uint64_t CReadAheadSource::Prepare(CKField& rRecord, bool bLean) const {
    try {
        return bLean ? m_pPreWork->mfn_u64_PrepareLean(rRecord) : m_pPreWork->mfn_u64_Prepare(rRecord);
    } catch (...) {
        // A record left unprepared is prepared by the engine itself.
        return 0;
    }
}

void CReadAheadSource::mfn_v_Run() {
    CCapturedLogLines::CCapture capture(m_PendingLog);
    std::unique_ptr<SBatch> pBatch;
    std::exception_ptr pError;
    const auto PlaceLog = [this](SBatch& b) {
        // Nearly every record comes without a line before it.
        if (m_PendingLog.mfn_n_GetCount() == 0) return;
        b.aLogAt.insert(b.aLogAt.end(), m_PendingLog.mfn_n_GetCount(), b.nRecords);
        b.aLog.mfn_v_TakeFrom(m_PendingLog);
    };
    try {
        while (m_Reader.mfn_b_ReadNormalizedRecord()) {
            const std::shared_ptr<CBuffer>& pBlock = m_Reader.mfn_p_GetBlock();
            if (!pBatch || pBatch->pBlock != pBlock || pBatch->nRecords >= kMaxRecords) {
                if (pBatch && !mfn_b_Push(std::move(pBatch))) return;
                pBatch = mfn_p_TakeFree();
                pBatch->pBlock = pBlock;
                mfn_v_SnapshotItems(*pBatch);
            }
            PlaceLog(*pBatch);
            m_Reader.mfn_v_RefreshCurFileData();
            const kvector<CLogFileItem>& aList = m_Reader.mfn_x_GetFileList();
            const int iCur = m_Reader.mfn_i_GetCurFileIndex();
            const bool bItem = iCur >= 0 && static_cast<size_t>(iCur) < aList.size();
            // The batch's record array was last read by the engine's side
            // (and the lane) some batches ago: the lines of the copy a few
            // records on are asked for, to be written, so that the copy
            // does not wait for them (it did: most of this loop's own time).
            if (pBatch->nRecords + kCopyAhead < kMaxRecords) {
                const auto a = reinterpret_cast<uintptr_t>(&pBatch->aRecords[pBatch->nRecords + kCopyAhead]);
                for (uintptr_t p = a & ~uintptr_t{63}; p < a + sizeof(CKField); p += 64)
                    fn_v_PrefetchToWrite(reinterpret_cast<const void*>(p));
            }
            CKField& rRecord = pBatch->aRecords[pBatch->nRecords++];
            CopyRecord(rRecord, m_Reader.mfn_x_GetRecord());
            pBatch->aHints.push_back(m_pPreWork ? Prepare(rRecord, m_bLeanBatch) : 0);
            pBatch->aPos.push_back(bItem ? aList[static_cast<size_t>(iCur)].m_i64Position : 0);
            pBatch->aInFile.push_back(m_Reader.mfn_i64_AnalyzePosInCurFile());
        }
    } catch (...) {
        pError = std::current_exception();
    }
    if (pBatch && !mfn_b_Push(std::move(pBatch))) return;
    try {
        std::unique_ptr<SBatch> pEnd = mfn_p_TakeFree();
        pEnd->bEnd = true;
        mfn_v_SnapshotItems(*pEnd);
        pEnd->i64EndInFile = m_Reader.mfn_i64_AnalyzePosInCurFile();
        pEnd->pError = pError;
        PlaceLog(*pEnd);
        mfn_b_Push(std::move(pEnd));
    } catch (...) {
        // Out of memory for the end batch: the engine must still be woken.
        std::unique_lock<std::mutex> lock(m_Mutex);
        auto pEnd = std::make_unique<SBatch>();
        pEnd->bEnd = true;
        pEnd->pError = std::current_exception();
        m_aReady.push_back(std::move(pEnd));
        m_cvReady.notify_one();
    }
}
