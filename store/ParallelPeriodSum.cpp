#include "store/ParallelPeriodSum.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <system_error>

#include "app/EventLogManager.h"
#include "base/MapSizing.h"
#include "stats/DayFile.h"

namespace {
using CDay = CDayStatData;
using CEx = CExDayStatData;
using CSet = CWebReportData;

enum class EPath { kNone, kRootAndFirst, kSecond };

struct STaskParts {
    CSet::SDayParts parts;
    // The day's packed path tree, after the day's own tables: the root and
    // the subtrees of its children of part 0, or those of part 1 (which
    // waits for the first half of the same day).
    EPath ePath;
};

// The tasks, the costliest first (they are picked in this order among tasks
// equally far behind): the file table, the path tree, the file day maps
// and the visitors take most of a sum.
constexpr STaskParts kTasks[] = {
    {{CDay::kAddFile, 0, 0}, EPath::kNone},
    {{CDay::kAddPathTree, 0, 0}, EPath::kRootAndFirst},
    {{0, 0, 0}, EPath::kSecond},
    {{0, 0, CSet::kAddDailyFile}, EPath::kNone},
    {{CDay::kAddClientHost, 0, 0}, EPath::kNone},
    {{CDay::kAddReferrerURL, 0, 0}, EPath::kNone},
    {{CDay::kAddHTTPError | CDay::kAddWin32Error, 0, CSet::kAddDailyHTTPError | CSet::kAddDailyDirectory}, EPath::kNone},
    {{CDay::kAddReferrerSite, 0, CSet::kAddDailyReferrerURL | CSet::kAddDailyReferrerSite}, EPath::kNone},
    {{0, CEx::kAddSearchPhrase | CEx::kAddSearchKeyword, CSet::kAddDailySearchPhrase | CSet::kAddDailySearchKeyword},
     EPath::kNone},
    {{CDay::kAddFileReferrer, 0, 0}, EPath::kNone},
    {{0, CEx::kAddClassANet | CEx::kAddClassBNet | CEx::kAddClassCNet, 0}, EPath::kNone},
    {{CDay::kAddRemoteHost | CDay::kAddUser | CDay::kAddDirectory | CDay::kAddFileExt | CDay::kAddAgent |
          CDay::kAddTrackedFile | CDay::kAddIPPort | CDay::kAddSiteName | CDay::kAddServerName |
          CDay::kAddComputerName | CDay::kAddHostName,
      CEx::kAddOS | CEx::kAddSpider | CEx::kAddBrowser | CEx::kAddTopDomain | CEx::kAddDomain | CEx::kAddISP |
          CEx::kAddDept,
      CSet::kAddDailyServerName | CSet::kAddDailySiteName | CSet::kAddDailyIPPort | CSet::kAddDailyComputerName |
          CSet::kAddDailyHostName | CSet::kAddDailyFileExt | CSet::kAddDailyTrackedFile | CSet::kAddDailyOS |
          CSet::kAddDailySpider | CSet::kAddDailyBrowser | CSet::kAddDailyDept},
     EPath::kNone},
};
constexpr size_t kTaskCount = std::size(kTasks);
// The task that adds the root and part 0 of the path trees, and the one of
// part 1, which takes a day only after the first has added it.
constexpr size_t kPathFirstTask = 1;
constexpr size_t kPathSecondTask = 2;
static_assert(kTasks[kPathFirstTask].ePath == EPath::kRootAndFirst && kTasks[kPathSecondTask].ePath == EPath::kSecond);
constexpr int kTables = IDayTableSizer::kDayFileTables;
// Set in every day's word of table counts when the sum stops.
constexpr uint64_t kSizesStop = uint64_t{1} << 32;
}  // namespace

// The bucket counts day k's tables start from: those day k - 1 left, as in
// the one record that reads every day of a sum on one thread (a fresh
// record for the first day; a missing day leaves them as they were, a
// damaged one as far as it was read).
class CParallelPeriodSum::CSizer final : public IDayTableSizer {
public:
    CSizer(CParallelPeriodSum& sum, size_t k, const CExDayStatData& day) : m_Sum(sum), m_k(k), m_Day(day) {}
    unsigned int mfn_n_Before(int iTable) override {
        m_dwStarted |= 1u << iTable;
        return m_Sum.SizeBefore(m_k, iTable);
    }
    void mfn_v_After(int iTable, unsigned int nBuckets) override {
        m_dwDone |= 1u << iTable;
        m_Sum.SetSizeAfter(m_k, iTable, nBuckets);
    }
    // The counts of the tables the reading did not finish.
    void mfn_v_Finish() {
        for (int t = 0; t < kTables; ++t) {
            if (m_dwDone & (1u << t)) continue;
            const unsigned int n =
                (m_dwStarted & (1u << t)) ? fn_n_GetDayTableSize(m_Day, t) : m_Sum.SizeBefore(m_k, t);
            m_Sum.SetSizeAfter(m_k, t, n);
        }
    }

private:
    CParallelPeriodSum& m_Sum;
    const size_t m_k;
    const CExDayStatData& m_Day;
    uint32_t m_dwStarted = 0;
    uint32_t m_dwDone = 0;
};

// The readings of two days follow each other closely, table by table: the
// counts go through atomic words, not the mutex.
unsigned int CParallelPeriodSum::SizeBefore(size_t k, int iTable) {
    if (k == 0) return kMapInitialHashSize;
    const uint64_t nBit = uint64_t{1} << iTable;
    std::atomic<uint64_t>& set = m_pSizesSet[k - 1];
    for (;;) {
        const uint64_t n = set.load(std::memory_order_acquire);
        if (n & kSizesStop) return kMapInitialHashSize;
        if (n & nBit) return m_vecSizes[(k - 1) * kTables + static_cast<size_t>(iTable)];
        set.wait(n, std::memory_order_acquire);
    }
}

void CParallelPeriodSum::SetSizeAfter(size_t k, int iTable, unsigned int nBuckets) {
    m_vecSizes[k * kTables + static_cast<size_t>(iTable)] = nBuckets;
    m_pSizesSet[k].fetch_or(uint64_t{1} << iTable, std::memory_order_release);
    m_pSizesSet[k].notify_all();
}

void CParallelPeriodSum::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bStop = true;
    }
    for (size_t k = 0; k < m_vecDays.size(); ++k) {
        m_pSizesSet[k].fetch_or(kSizesStop, std::memory_order_release);
        m_pSizesSet[k].notify_all();
    }
    m_cvRead.notify_all();
    m_cvWork.notify_all();
    m_Threads.mfn_v_Join();
}

const CWebReportData::SDayParts CParallelPeriodSum::kCoreParts = {
    CDay::kAddTotals | CDay::kAddStayLength | CDay::kAddFileType | CDay::kAddSearchEngine | CDay::kAddServerAttack |
        CDay::kAddAdvertising | CDay::kAddHour,
    CEx::kAddVisitDepth | CEx::kAddAddressFamilies | CEx::kAddRegion | CEx::kAddUniqueVisitor,
    CSet::kAddSetDate | CSet::kAddSetTotals | CSet::kAddDailyFileType | CSet::kAddDailySearchEngine |
        CSet::kAddDailyRegion};

bool CParallelPeriodSum::fn_b_PartsCoverEveryStep() {
    uint32_t dwDay = kCoreParts.dwDay, dwEx = kCoreParts.dwEx, dwSet = kCoreParts.dwSet;
    bool bOnce = true;
    for (const STaskParts& t : kTasks) {
        bOnce = bOnce && !(dwDay & t.parts.dwDay) && !(dwEx & t.parts.dwEx) && !(dwSet & t.parts.dwSet);
        dwDay |= t.parts.dwDay;
        dwEx |= t.parts.dwEx;
        dwSet |= t.parts.dwSet;
    }
    return bOnce && dwDay == CDay::kAddAllParts && dwEx == CEx::kAddAllExParts && dwSet == CSet::kAddAllSetParts;
}

CParallelPeriodSum::CParallelPeriodSum(CWebReportData& set, std::vector<CKTime> vecDays, FnRead fnRead,
                                       size_t nSlots, size_t nReaders, size_t nWorkers, size_t nTaskDays)
    : m_Set(set),
      m_vecDays(std::move(vecDays)),
      m_fnRead(std::move(fnRead)),
      m_nTaskDays(std::clamp<size_t>(nTaskDays, 1, kMaxTaskDays)),
      m_vecSlotState(nSlots, ESlot::kFree),
      m_vecSlotDay(nSlots, 0),
      m_vecSlotLeft(nSlots, 0),
      m_vecSlotEmptied(nSlots, 0),
      m_vecSizes(m_vecDays.size() * kTables, 0),
      m_pSizesSet(std::make_unique<std::atomic<uint64_t>[]>(m_vecDays.size())),
      m_vecTaskPos(kTaskCount, 0),
      m_vecTaskBusy(kTaskCount, 0) {
    for (size_t i = 0; i < nSlots; ++i) m_vecSlots.push_back(std::make_unique<SSlot>());
    for (size_t i = 0; i < nSlots; ++i) m_vecSlotDay[i] = i;
    // All the threads or none: without them all the caller sums on its own.
    if (m_Threads.mfn_n_Start(nReaders, [this](size_t) { ReadLoop(); }) < nReaders ||
        m_Threads.mfn_n_Start(nWorkers, [this](size_t) { WorkLoop(); }) < nWorkers) {
        Stop();
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "no threads for the period sum");
    }
}

CParallelPeriodSum::~CParallelPeriodSum() { Stop(); }

void CParallelPeriodSum::ReadLoop() {
    CFixedStrMapAllocator::CPoolScope pool;
    const size_t nSlots = m_vecSlots.size();
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;) {
        // Days are read in their order, each once its slot is free.
        m_cvRead.wait(lock, [&] {
            return m_bStop || m_nNextRead >= m_vecDays.size() ||
                   (m_vecSlotState[m_nNextRead % nSlots] == ESlot::kFree &&
                    m_vecSlotDay[m_nNextRead % nSlots] == m_nNextRead);
        });
        if (m_bStop) return;
        if (m_nNextRead >= m_vecDays.size()) {
            EmptySlots(lock);
            return;
        }
        const size_t k = m_nNextRead++;
        const size_t s = k % nSlots;
        m_vecSlotState[s] = ESlot::kReading;
        lock.unlock();
        SSlot& slot = *m_vecSlots[s];
        slot.eRead = EPeriodDay::kNone;
        slot.pError = nullptr;
        {
            CCapturedLogLines::CCapture capture(slot.lines);
            CSizer sizer(*this, k, slot.day);
            fn_v_SetDayTableSizer(&sizer);
            try {
                slot.eRead = m_fnRead(m_vecDays[k], slot.day, slot.path);
            } catch (...) {
                slot.pError = std::current_exception();
            }
            fn_v_SetDayTableSizer(nullptr);
            sizer.mfn_v_Finish();
        }
        lock.lock();
        m_vecSlotState[s] = ESlot::kRead;
        m_cvWork.notify_all();
    }
}

void CParallelPeriodSum::EmptySlots(std::unique_lock<std::mutex>& lock) {
    const size_t nDays = m_vecDays.size();
    for (;;) {
        size_t s = 0;
        bool bLeft = false;
        for (; s < m_vecSlots.size(); ++s) {
            if (m_vecSlotEmptied[s]) continue;
            if (m_vecSlotState[s] == ESlot::kFree && m_vecSlotDay[s] >= nDays) break;
            bLeft = true;
        }
        if (s < m_vecSlots.size()) {
            m_vecSlotEmptied[s] = 1;
            lock.unlock();
            m_vecSlots[s]->day.mfn_v_Reset();
            m_vecSlots[s]->path.mfn_v_Clear();
            lock.lock();
            continue;
        }
        if (!bLeft || m_bStop) return;
        m_cvRead.wait(lock);
    }
}

int CParallelPeriodSum::PickTask() const {
    if (m_pTaskError || m_bStop) return -1;
    int iBest = -1;
    for (size_t t = 0; t < kTaskCount; ++t) {
        if (m_vecTaskBusy[t] || m_vecTaskPos[t] >= m_vecAdd.size()) continue;
        if (t == kPathSecondTask && m_vecTaskPos[kPathFirstTask] <= m_vecTaskPos[t]) continue;
        if (iBest < 0 || m_vecTaskPos[t] < m_vecTaskPos[static_cast<size_t>(iBest)]) iBest = static_cast<int>(t);
    }
    return iBest;
}

bool CParallelPeriodSum::AllAdded() const {
    for (size_t t = 0; t < kTaskCount; ++t)
        if (m_vecTaskBusy[t] || m_vecTaskPos[t] < m_vecAdd.size()) return false;
    return true;
}

void CParallelPeriodSum::RunTask(std::unique_lock<std::mutex>& lock, int iTask) {
    const auto t = static_cast<size_t>(iTask);
    // The task adds the days handed on to it so far, up to m_nTaskDays, in
    // one go: a task's days go one after the other either way, and a run
    // of small days costs one hand-over instead of one each.
    const size_t nFirst = m_vecTaskPos[t];
    size_t nEnd = std::min(m_vecAdd.size(), nFirst + m_nTaskDays);
    if (t == kPathSecondTask) nEnd = std::min(nEnd, m_vecTaskPos[kPathFirstTask]);
    // The days' numbers are copied under the mutex: the caller appends to
    // m_vecAdd meanwhile.
    std::array<size_t, kMaxTaskDays> aDays;
    for (size_t i = nFirst; i < nEnd; ++i) aDays[i - nFirst] = m_vecAdd[i];
    m_vecTaskBusy[t] = 1;
    lock.unlock();
    std::exception_ptr pError;
    size_t nDone = nFirst;
    while (nDone < nEnd) {
        SSlot& slot = *m_vecSlots[aDays[nDone - nFirst] % m_vecSlots.size()];
        ++nDone;
        try {
            m_Set.mfn_v_AddDayParts(slot.day, kTasks[t].parts);
            if (kTasks[t].ePath == EPath::kRootAndFirst)
                slot.path.mfn_v_AddRootAndFirstPart(m_Set.m_PathTree, slot.vecPathRoot);
            else if (kTasks[t].ePath == EPath::kSecond)
                slot.path.mfn_v_AddSecondPart(slot.vecPathRoot);
        } catch (...) {
            pError = std::current_exception();
            break;
        }
    }
    lock.lock();
    m_vecTaskBusy[t] = 0;
    m_vecTaskPos[t] = nDone;
    if (pError && !m_pTaskError) m_pTaskError = pError;
    bool bFreed = false;
    for (size_t i = nFirst; i < nDone; ++i) {
        const size_t k = aDays[i - nFirst];
        const size_t s = k % m_vecSlots.size();
        if (--m_vecSlotLeft[s] == 0) {
            m_vecSlotState[s] = ESlot::kFree;
            m_vecSlotDay[s] = k + m_vecSlots.size();
            bFreed = true;
        }
    }
    if (bFreed) m_cvRead.notify_all();
    // A waiter is woken when the sum may be over (or has failed), or when
    // this task may go on with its next day (the thread here may pick
    // another one).
    if (m_pTaskError || AllAdded())
        m_cvWork.notify_all();
    else if (m_vecTaskPos[t] < m_vecAdd.size())
        m_cvWork.notify_one();
}

void CParallelPeriodSum::WorkLoop() {
    CFixedStrMapAllocator::CPoolScope pool;
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;) {
        int t = -1;
        m_cvWork.wait(lock, [&] { return m_bStop || m_bFinished || (t = PickTask()) >= 0; });
        if (t < 0) return;
        RunTask(lock, t);
    }
}

CParallelPeriodSum::SSlot& CParallelPeriodSum::mfn_x_Take(size_t k) {
    const size_t s = k % m_vecSlots.size();
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;) {
        if (m_pTaskError) break;
        if (m_vecSlotDay[s] == k && m_vecSlotState[s] == ESlot::kRead) break;
        if (const int t = PickTask(); t >= 0) {
            RunTask(lock, t);
            continue;
        }
        m_cvWork.wait(lock);
    }
    SSlot& slot = *m_vecSlots[s];
    if (!m_pTaskError) {
        m_vecSlotState[s] = ESlot::kAdding;
        lock.unlock();
        slot.lines.mfn_v_Replay();
        if (!slot.pError) return slot;
        lock.lock();
    }
    // The days before this one are added in full before the error leaves,
    // as when the days are added on one thread.
    Drain(lock);
    if (m_pTaskError) std::rethrow_exception(m_pTaskError);
    std::rethrow_exception(slot.pError);
}

void CParallelPeriodSum::Drain(std::unique_lock<std::mutex>& lock) {
    for (;;) {
        if (m_pTaskError) {
            // The other tasks end the day they run; nothing more starts.
            bool bBusy = false;
            for (char c : m_vecTaskBusy) bBusy = bBusy || c;
            if (!bBusy) return;
            m_cvWork.wait(lock);
            continue;
        }
        if (AllAdded()) return;
        if (const int t = PickTask(); t >= 0)
            RunTask(lock, t);
        else
            m_cvWork.wait(lock);
    }
}

void CParallelPeriodSum::mfn_v_Dispatch(size_t k, bool bAdd) {
    const size_t s = k % m_vecSlots.size();
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (bAdd) {
            m_vecAdd.push_back(k);
            m_vecSlotLeft[s] = kTaskCount;
        } else {
            m_vecSlotState[s] = ESlot::kFree;
            m_vecSlotDay[s] = k + m_vecSlots.size();
        }
    }
    (bAdd ? m_cvWork : m_cvRead).notify_all();
}

void CParallelPeriodSum::mfn_v_Finish() {
    std::unique_lock<std::mutex> lock(m_Mutex);
    Drain(lock);
    m_bFinished = true;
    m_cvWork.notify_all();
    if (m_pTaskError) std::rethrow_exception(m_pTaskError);
}
