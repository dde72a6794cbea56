#include "analysis/VisitLane.h"

#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <type_traits>

#include "analysis/LogFileAnalyzer.h"
#include "analysis/VisitSteps.h"
#include "app/EventLogManager.h"
#include "base/Prefetch.h"
#include "loginput/LogField.h"

namespace {
constexpr const char* kUnit = "VisitLane";
// Works the engine's thread fills before it tells the lane, and the lane
// handles before it tells the engine's thread: the shared counters then move
// once per group, not once per record.
constexpr uint64_t kGroup = 32;
// Rounds of waiting in a spin before a side sleeps (a pause is about 140
// cycles here: 100 rounds are some 5 microseconds, less than a group of
// works takes to fill). A lane that waits for the engine's thread sleeps
// until a backlog of works wakes it, instead of spinning through the gap
// between groups: with 1000 rounds the lane spun most of its idle time,
// 3-6% of a 5M-line run's processor time, and on a busy host the spin
// took processor time from the threads it waited for.
constexpr int kSpins = 100;
// Works that wait before a sleeping lane is woken by the group publish (a
// drain or a full ring wakes it at once).
constexpr uint64_t kWakeBacklog = 512;
// How far ahead the lane asks for a visitor's bucket, and for its chain.
constexpr uint64_t kPrefetchAhead = 8;
constexpr uint64_t kSlotAhead = 24;

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}
CVisitWork* MakeWorks() {
    static_assert(std::is_trivially_destructible_v<CVisitWork>, "the ring is freed without destructors");
    auto* p = static_cast<CVisitWork*>(fn_p_AllocHugePages(CVisitLane::kCapacity * sizeof(CVisitWork)));
    std::uninitialized_default_construct_n(p, CVisitLane::kCapacity);
    return p;
}
}  // namespace

CVisitLaneWorker::CVisitLaneWorker(CLaneShadows& shadows, int64_t i64SessionMinutes)
    : m_i64SessionMinutes(i64SessionMinutes), m_Shadows(shadows) {
    m_StolenObjectBatch.mfn_v_SetWorker(true);
}

char* CVisitLaneWorker::ServerKeyBuffer() {
    constexpr size_t kSize = CLogFileAnalyzer::kURLBufferSize;
    if (m_bufServerKey.mfn_i_GetBufferSize() < static_cast<int>(kSize)) {
        m_bufServerKey.mfn_v_SetBufferSize(static_cast<int>(kSize));
        char* p = m_bufServerKey;
        p[0] = '\0';
        p[kSize - 1] = '\0';
    }
    return m_bufServerKey;
}

// Exit page, path end, bounce or multi-page visit, by the day's own rule,
// with what it adds to the hit side's entries going into their shadows.
void CVisitLaneWorker::CountClosedVisit(CClientHostStatData& v, CDayStatData& block) {
    CLaneShadows::CSink sink{m_Shadows, v};
    v.m_iPathDepth = v.m_pPathNode ? v.m_pPathNode->m_iDepth : 0;
    v.m_dwFlags |= kStatFlagDepthSet;
    block.CountClosedVisitTo(v, sink);
    v.m_pCurPage = nullptr;
    v.m_pPathNode = nullptr;
    block.CreditStayTo(v, sink);
}

// CVisitLaneWorker::mfn_v_Count is in AnalyzerVisits.cpp, with the visitor
// steps it inlines.

CVisitLane::CVisitLane(int64_t i64SessionMinutes)
    : m_pWorker(std::make_unique<CVisitLaneWorker>(m_Shadows, i64SessionMinutes)),
      m_aWork(MakeWorks()),
      m_aSeq(new uint64_t[kCapacity]()) {
    m_Thread = std::thread(&CVisitLane::mfn_v_Run, this);
}

CVisitLane::~CVisitLane() {
    mfn_v_Drain(true);
    m_bStop.store(true);
    m_nSignal.fetch_add(1);
    m_nSignal.notify_one();
    m_Thread.join();
    m_pWorker->m_StolenObjectBatch.mfn_v_SetWorker(false);
}

// The two sides wake each other without a lock. A sleeper raises its flag,
// then reads what it waits for, and sleeps on a value read before the check
// (the lane on the signal, the engine on the done count); a waker stores
// first, then reads the flag: with both sequentially consistent, one of them
// sees the other. Only the sleeper takes its flag down. A waker that took
// the engine's flag down with its wake could spend that one wake on a done
// count the engine had already read, and leave it asleep for good (a run
// hung so). While a woken side is still on its way, more wakes come (some
// twenty per lane sleep on a virtual host): taking the lane's flag down with
// the wake, which is safe there, cut a 5M-line run's futex calls from 37,000
// to 13,000 but changed neither its time nor the wake path's share of a
// profile, the first wake of a sleeper being the one that costs.
void CVisitLane::mfn_v_Publish(bool bForce) {
    m_nPublished.store(m_nWrite);
    if (m_bLaneAsleep.load() && (bForce || m_nWrite >= m_nLaneWakeAt.load(std::memory_order_relaxed))) {
        m_nSignal.fetch_add(1);
        m_nSignal.notify_one();
    }
}

void CVisitLane::mfn_v_WaitDone(uint64_t nTarget) {
    if (m_nDoneSeen >= nTarget) return;
    for (int i = 0; i < kSpins; ++i) {
        m_nDoneSeen = m_nDone.load(std::memory_order_acquire);
        if (m_nDoneSeen >= nTarget) return;
        Pause();
    }
    for (;;) {
        m_nEngineWakeAt.store(nTarget, std::memory_order_relaxed);
        m_bEngineAsleep.store(true);
        const uint64_t n = m_nDone.load();
        if (n >= nTarget) {
            m_bEngineAsleep.store(false);
            m_nDoneSeen = n;
            return;
        }
        m_nDone.wait(n);
        m_bEngineAsleep.store(false);
    }
}

void CVisitLane::ChangeDay(CDayStatData* pBlock, int64_t i64DayStart) {
    mfn_v_Drain(false);
    m_pDayBlock = pBlock;
    m_i64DayStart = i64DayStart;
}

void CVisitLane::mfn_v_Push(uint64_t nSeq) {
    m_aSeq[m_nWrite & (kCapacity - 1)] = nSeq;
    m_pBlock = m_pDayBlock;
    ++m_nWrite;
    // The slots come back from the lane's core: asked for, to be written,
    // a few ahead.
    CVisitWork* pAhead = &m_aWork[(m_nWrite + 8) & (kCapacity - 1)];
    fn_v_PrefetchToWrite(pAhead);
    fn_v_PrefetchToWrite(reinterpret_cast<const char*>(pAhead) + 64);
    if (m_nWrite % kGroup == 0) mfn_v_Publish(false);
    // The next slot must be free before it is filled. A full ring means the
    // lane is behind: the engine waits until half of it is free, so that
    // the two threads do not wake each other for every group.
    if (m_nWrite - m_nDoneSeen >= kCapacity) {
        mfn_v_Publish(true);
        mfn_v_WaitDone(m_nWrite - kCapacity / 2);
    }
}

void CVisitLane::mfn_v_Drain(bool bFold) {
    mfn_v_Publish(true);
    mfn_v_WaitDone(m_nWrite);
    // The lane waits for works now: its stolen-object hits are added here.
    m_pWorker->m_StolenObjectBatch.mfn_v_Flush();
    if (bFold && m_pBlock) {
        m_Shadows.mfn_v_Fold(*m_pBlock);
        m_pBlock = nullptr;
    }
}

uint64_t CVisitLane::mfn_n_GetSafeSeq() {
    m_nDoneSeen = m_nDone.load(std::memory_order_acquire);
    if (m_nDoneSeen == 0) return 0;
    return m_aSeq[(m_nDoneSeen - 1) & (kCapacity - 1)];
}

int64_t CVisitLane::mfn_i64_TakeFailed() { return m_i64Failed.exchange(0); }

void CVisitLane::mfn_v_Run() {
    for (;;) {
        uint64_t nEnd = m_nPublished.load(std::memory_order_acquire);
        if (nEnd == m_nRead) {
            int i = 0;
            for (; i < kSpins; ++i) {
                Pause();
                nEnd = m_nPublished.load(std::memory_order_acquire);
                if (nEnd != m_nRead) break;
            }
            if (i == kSpins) {
                const uint32_t nSignal = m_nSignal.load();
                m_nLaneWakeAt.store(m_nRead + kWakeBacklog, std::memory_order_relaxed);
                m_bLaneAsleep.store(true);
                nEnd = m_nPublished.load();
                if (nEnd == m_nRead) {
                    if (m_bStop.load()) return;
                    m_nSignal.wait(nSignal);
                }
                m_bLaneAsleep.store(false);
                continue;
            }
        }
        for (; m_nRead < nEnd; ++m_nRead) {
            // The slots come from the engine's core: asked for further
            // ahead than the look-ahead reads them.
            if (m_nRead + kSlotAhead < nEnd) {
                const char* pSlot = reinterpret_cast<const char*>(&m_aWork[(m_nRead + kSlotAhead) & (kCapacity - 1)]);
                __builtin_prefetch(pSlot);
                __builtin_prefetch(pSlot + 64);
            }
            if (m_nRead + kPrefetchAhead < nEnd) {
                const CVisitWork& a = m_aWork[(m_nRead + kPrefetchAhead) & (kCapacity - 1)];
                m_pDayBlock->m_mapClientHost.mfn_v_PrefetchBucket(a.m_dwVisitorHash);
                if (a.m_pFileShadow) {
                    __builtin_prefetch(a.m_pFileShadow, 1);
                    __builtin_prefetch(reinterpret_cast<const char*>(a.m_pFileShadow) + 64, 1);
                }
                // The record's fields, and the address text the steps
                // compare, come from the other cores.
                const char* pRecord = reinterpret_cast<const char*>(a.m_pRecord);
                for (size_t i = 0; i < sizeof(CKField); i += 64) __builtin_prefetch(pRecord + i);
            }
            if (m_nRead + kPrefetchAhead / 2 < nEnd) {
                const CVisitWork& a = m_aWork[(m_nRead + kPrefetchAhead / 2) & (kCapacity - 1)];
                const CKField& r = *a.m_pRecord;
                if (const char* p = r.m_aValue[emLFFTRemoteHost].m_pch) __builtin_prefetch(p);
                m_pDayBlock->m_mapClientHost.mfn_v_PrefetchChain(a.m_dwVisitorHash);
            }
            mfn_v_Handle(m_aWork[m_nRead & (kCapacity - 1)]);
            if ((m_nRead + 1) % kGroup == 0 && m_nRead + 1 < nEnd) {
                m_nDone.store(m_nRead + 1, std::memory_order_release);
                if (m_bEngineAsleep.load() && m_nRead + 1 >= m_nEngineWakeAt.load(std::memory_order_relaxed))
                    m_nDone.notify_one();
            }
        }
        m_nDone.store(m_nRead);
        if (m_bEngineAsleep.load()) m_nDone.notify_one();
    }
}

void CVisitLane::mfn_v_Handle(const CVisitWork& w) {
    try {
        m_pWorker->mfn_v_Count(w, *m_pDayBlock, m_i64DayStart);
    } catch (const std::exception& e) {
        KVSA_DEBUG_ERROR_MSG(std::string("visitor side of a record not counted: ") + e.what());
        m_i64Failed.fetch_add(1, std::memory_order_relaxed);
    }
}
