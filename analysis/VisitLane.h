// CVisitLane: the visitor side of the record handling, run on a thread of its
// own a few hundred records behind the engine's thread.
//
// The engine's thread counts a record's status, totals, file, agent and
// referrer hits (the referring URL, its site and search phrase, the file's
// search phrases and stolen-object entry), then hands the lane a CVisitWork:
// the record (which the log input holds valid until the lane is past it),
// its block and the entries those steps found. The lane takes the works in
// record order and, on a worker state of its own (CVisitLaneWorker) whose
// current-item members it fills from each work, finds the visitor and runs
// the visitor side of the steps (CVisitSteps): the visitor, address, visit,
// path, hour, user, visit-referrer, stolen-object-hit and server tables. So
// each table is written by one thread only; in entries both sides reach
// (files, directories, agents, referring URLs, search phrases) the two
// write different members. The members of such an entry the lane reads
// (file type, directory, attack index, agent flags, the URL's key) are set
// before the entry is first handed over and do not change after.
//
// The engine's thread waits for the lane (mfn_v_Drain) before anything
// reads, closes or empties a block: a day switch, the memory guard's flush,
// the end of the run. Drained, the lane has added its stolen-object hits too.
//
// Threads: every call comes from the engine's thread. One record's failure
// in the lane is counted (mfn_i64_TakeFailed) and the lane goes on.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "analysis/LaneShadows.h"
#include "analysis/StolenObjectBatch.h"
#include "base/Buffer.h"
#include "base/HugePages.h"
#include "base/KTime.h"
#include "loginput/LogField.h"
#include "stats/DayStatData.h"

// What the visitor side of one record needs from the hit side: two cache
// lines. The record's visitor id, its length and map hash are in its
// m_Prepared block (the hit side fills them in when the read-ahead worker
// did not); the file's directory and attack index are in its shadow.
struct alignas(64) CVisitWork {
    enum : uint8_t { kError = 1, kView = 2, kPage = 4, kPathHashed = 8, kExternalReferrer = 16 };
    CKField* m_pRecord = nullptr;  // held valid by the log input until the lane is past it
    CWebFileStatData* m_pFile = nullptr;  // after home-page aliasing
    CLaneShadow* m_pFileShadow = nullptr;  // the lane's counters for the file entry
    // The file's key (the file entry's own key text, or the record's path
    // cut to an alias's directory); a page's length and map hash of it when
    // kPathHashed.
    const char* m_pcszFileKey = nullptr;
    CWebBaseStatData* m_pAgent = nullptr;
    unsigned int m_dwVisitorHash = 0;  // for the lane's look-ahead
    uint32_t m_nPathKey = 0;
    unsigned int m_dwPathKeyHash = 0;
    unsigned int m_dwAgentFlags = 0;
    int m_iAdIdx = -1;
    uint8_t m_bFlags = 0;
    // The referrer step's finds (null for none): the referring URL's entry,
    // its search phrase and the file's stolen-object entry.
    CReferrerURLMap::CAssoc* m_pReferrerURL = nullptr;
    CReferrerStatData* m_pSearchPhrase = nullptr;
    CFileReferrerStataData* m_pStolenObject = nullptr;
    uint64_t m_nReferrerKey = 0;  // the length of the URL entry's key
};
static_assert(sizeof(CVisitWork) == 128);

// The lane's worker state: the current-item members the visitor steps read
// and write (named as the engine's, see LogFileAnalyzer.h), filled from each
// work, and the lane's counter target for CVisitSteps: the shadows for the
// counters of entries the hit side writes, the entries themselves for the
// tables only the lane writes. Lane's thread only (the engine's once the
// lane is waited for).
struct alignas(64) CVisitLaneWorker {
    CVisitLaneWorker(CLaneShadows& shadows, int64_t i64SessionMinutes);

    // The visitor side of the work's record, in the steps' order.
    void mfn_v_Count(const CVisitWork& w, CDayStatData& block, int64_t i64DayStart);

    // ---- the counter target (see VisitSteps.h) ----
    CWebDailyStatData& VisitTotals(CDayStatData&) { return m_Shadows.mfn_r_Totals(); }
    CWebBaseStatData* CurFileDir() const { return m_pCurFileShadow ? m_pCurFileShadow->m_pDirectory : nullptr; }
    int CurAttackIndex() const { return m_pCurFileShadow ? m_pCurFileShadow->m_iAttackIndex : -1; }
    unsigned int CurAgentFlags() const { return m_dwCurAgentFlags; }
    bool CurFileIsPage() const { return m_iIsPage != 0; }
    CLaneShadow* CurFileShadow() const { return m_pCurFileShadow; }
    const char* PathKeyText() const { return m_pcszPathKey ? m_pcszPathKey : ""; }
    unsigned int& FileEntries(CWebFileStatData& f) {
        return m_pCurFileShadow ? m_pCurFileShadow->m_dwEntries : f.m_dwEntries;
    }
    int64_t& FileVisits(CWebFileStatData& f) {
        return m_pCurFileShadow ? m_pCurFileShadow->m_i64Visits : f.m_i64Visits;
    }
    unsigned int& FileFlags(CWebFileStatData& f) {
        return m_pCurFileShadow ? m_pCurFileShadow->m_dwFileFlags : f.m_dwFileFlags;
    }
    int64_t& PageStay(CClientHostStatData& v) { return m_Shadows.mfn_r_OfPage(v).m_i64StayLength; }
    int64_t& EntryVisits(CWebBaseStatData& e) { return m_Shadows.mfn_r_OfEntry(e).m_i64Visits; }
    void AddVisit(CWebBaseStatData& e) { m_Shadows.mfn_v_AddVisitLater(e); }
    // The visit's referrer and phrase hits are added up on the visitor (see
    // CLaneShadows).
    void CountVisitReferrers(CClientHostStatData& v, int64_t nBytes) {
        if (v.m_pReferrerURL || v.m_pSearchPhrase) {
            ++v.m_i64PendingHits;
            v.m_i64PendingBandwidth += nBytes;
            v.m_i64PendingPageViews += m_iIsPage;
        }
    }
    void SettleVisitCounts(CClientHostStatData& v) { m_Shadows.mfn_v_SettleVisitCounts(v); }
    void CountClosedVisit(CClientHostStatData& v, CDayStatData& block);
    // The previous page's stay is added in its shadow: nothing to ask for.
    void PrefetchPageStay(const CClientHostStatData&, const CWebFileStatData*, bool) {}
    char* ServerKeyBuffer();

    // ---- current items of the record (as the engine's) ----
    CKTime m_tmRecord;
    int64_t m_i64DayStart = 0;
    int64_t m_i64SessionMinutes = 30;
    bool m_bIsError = false;
    bool m_bIsNewVisit = false;
    bool m_bIsView = false;
    bool m_bExternalReferrer = false;
    int m_iIsPage = 0;
    int m_iAdIdx = -1;
    char* m_pszVisitorID = nullptr;
    CWebFileStatData* m_pCurFile = nullptr;
    CLaneShadow* m_pCurFileShadow = nullptr;
    CWebBaseStatData* m_pCurAgent = nullptr;
    unsigned int m_dwCurAgentFlags = 0;
    CClientHostStatData* m_pCurVisitor = nullptr;
    CClientHostStatData* m_pRecordVisitor = nullptr;
    CUserStatData* m_pCurUser = nullptr;
    CReferrerURLMap::CAssoc* m_pCurReferrerURLAssoc = nullptr;
    uint64_t m_nCurReferrerKey = 0;
    CReferrerStatData* m_pCurSearchPhrase = nullptr;
    CFileReferrerStataData* m_pCurStolenObject = nullptr;
    CStolenObjectHit* m_pCurStolenHit = nullptr;
    // No tracked file is counted while a lane runs: always null.
    CTrackedFilesStatData* m_pCurTrackedFile = nullptr;
    CWebBaseStatData* m_pCurTrackedQuery = nullptr;
    CWebBaseStatData* m_pCurTrackedFileReferrer = nullptr;
    bool m_bHostKeyReady = false;
    size_t m_nHostKey = 0;
    unsigned int m_dwHostKeyHash = 0;
    const CWebFileStatData* m_pPathKeyFile = nullptr;
    size_t m_nPathKey = 0;
    unsigned int m_dwPathKeyHash = 0;
    const char* m_pcszPathKey = nullptr;  // the page's key, from the work
    // The lane's stolen-object hits, added on a thread of their own (the
    // lane runs only when the log reads ahead, as that thread does).
    CStolenObjectBatch m_StolenObjectBatch;
    CBaseStatMap::CNote m_aServerNote[5];

private:
    CLaneShadows& m_Shadows;
    CBuffer m_bufServerKey;
};

class CVisitLane {
public:
    // Works ahead of the lane at most (a power of two). About 10 ms of
    // records: on a busy host either thread may lose its core for a time
    // slice, and the other then goes on instead of waiting. The read-ahead
    // batches the records sit in are held that much longer (2 MiB of
    // slots, and some 10 MiB of held batches at most).
    static constexpr size_t kCapacity = 16384;
    static_assert((kCapacity & (kCapacity - 1)) == 0);

    // Starts the thread.
    explicit CVisitLane(int64_t i64SessionMinutes);
    // Drains and stops.
    ~CVisitLane();
    CVisitLane(const CVisitLane&) = delete;
    CVisitLane& operator=(const CVisitLane&) = delete;

    // The block and its day's start (naive seconds) of the works pushed
    // next; waits for the lane when they change.
    void mfn_v_SetDay(CDayStatData* pBlock, int64_t i64DayStart) {
        if (pBlock != m_pDayBlock || i64DayStart != m_i64DayStart) ChangeDay(pBlock, i64DayStart);
    }
    // The slot of the next work, to be filled and then pushed with the
    // record's count in the log input.
    CVisitWork& mfn_r_Next() { return m_aWork[m_nWrite & (kCapacity - 1)]; }
    // Hands the filled slot to the lane (waiting while the lane is
    // kCapacity works behind).
    void mfn_v_Push(uint64_t nSeq);
    // Waits until the lane has handled every work pushed and added its
    // stolen-object hits; with bFold, also adds what it counted into
    // entries of the hit side (CLaneShadows) to them. Folding is needed
    // before a block is read as a whole, closed, saved or emptied.
    void mfn_v_Drain(bool bFold);
    // The log-input count of the oldest record the lane may still read:
    // records before it can be let go.
    uint64_t mfn_n_GetSafeSeq();
    // Records whose lane part failed since the last call.
    int64_t mfn_i64_TakeFailed();
    // The shadows (the engine's thread makes those of files).
    CLaneShadows& mfn_r_Shadows() { return m_Shadows; }

private:
    void mfn_v_Run();
    void mfn_v_Handle(const CVisitWork& w);
    void ChangeDay(CDayStatData* pBlock, int64_t i64DayStart);
    // Makes the works filled visible to the lane; wakes a sleeping lane when
    // bForce is set or enough works wait for it.
    void mfn_v_Publish(bool bForce);
    // Engine's thread: waits until the lane has done nTarget works.
    void mfn_v_WaitDone(uint64_t nTarget);

    // Each group of members on cache lines of its own: a line one thread
    // writes for every record must not hold what the other one reads.
    // Set up once.
    std::unique_ptr<CVisitLaneWorker> m_pWorker;  // on cache lines of its own
    // The ring of works, 2 MiB on a huge page of its own when the kernel
    // has one (one page fault at the lane's start, not 512).
    std::unique_ptr<CVisitWork[], SFreeDeleter> m_aWork;
    std::thread m_Thread;
    // Engine's thread.
    alignas(64) uint64_t m_nWrite = 0;  // works filled
    uint64_t m_nDoneSeen = 0;  // m_nDone as last read
    CDayStatData* m_pBlock = nullptr;  // of the works since the last fold
    std::unique_ptr<uint64_t[]> m_aSeq;  // each slot's record count in the log input
    // Lane's thread, set by the engine's with the lane idle.
    alignas(64) CDayStatData* m_pDayBlock = nullptr;
    int64_t m_i64DayStart = 0;
    // Lane's thread (and the engine's once the lane is waited for).
    alignas(64) uint64_t m_nRead = 0;
    CLaneShadows m_Shadows;
    // Shared.
    alignas(64) std::atomic<uint64_t> m_nPublished{0};
    alignas(64) std::atomic<uint64_t> m_nDone{0};
    alignas(64) std::atomic<bool> m_bLaneAsleep{false};
    std::atomic<bool> m_bEngineAsleep{false};
    // The done count a sleeping engine waits for, and the published count
    // at which a sleeping lane is woken: a thread is woken once per batch
    // of works, not for every group.
    std::atomic<uint64_t> m_nEngineWakeAt{0};
    std::atomic<uint64_t> m_nLaneWakeAt{0};
    std::atomic<uint32_t> m_nSignal{0};  // bumped to wake the lane
    std::atomic<bool> m_bStop{false};
    std::atomic<int64_t> m_i64Failed{0};
};
