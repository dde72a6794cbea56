// CParallelPeriodSum: a period's days read and added on several threads.
//
// Reading threads read the days into a ring of slots, each day into slot
// k % slots once day k - slots has been added. The caller takes the days in
// their order (mfn_x_Take), adds the steps of a day that log or that the
// unique-visitor cap follows itself (the core steps below), and hands the
// day on (mfn_v_Dispatch); the other steps of a day addition run as tasks on
// summing threads and on the caller while it waits. Each task changes its
// own members of the period set only and adds the days one after the other
// in their order, so every table of the set ends with exactly the entries,
// chain order and walk order that adding the days one by one on one thread
// gives; the arena hands out the same sizes, only in another order. A day's
// own tables walk as they would in the one record that reads every day on
// one thread: each reading starts its tables from the bucket counts the
// reading of the day before left (so the readings wait for each other
// table by table, not day by day).
//
// What the arena's footprint figure reads while the days are summed depends
// on how the threads meet, so the caller sums this way only when the memory
// guard cannot fire either way. The destructor stops the threads and joins
// them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/CapturedLogLines.h"
#include "base/FixedStrMapAllocator.h"
#include "base/ForkJoin.h"
#include "base/KTime.h"
#include "stats/PackedPathTree.h"
#include "stats/WebReportData.h"
#include "store/StatDataManager.h"

class CParallelPeriodSum {
public:
    using EPeriodDay = CStatDataManager::EPeriodDay;
    using FnRead = std::function<EPeriodDay(const CKTime&, CExDayStatData&, CPackedPathTree&)>;

    struct SSlot {
        CExDayStatData day;
        CPackedPathTree path;
        // The period tree's nodes for the day's root children (the path
        // tree's first task makes them, its second one reads them).
        std::vector<CWebVisitPathItem*> vecPathRoot;
        EPeriodDay eRead = EPeriodDay::kNone;
        std::exception_ptr pError;
        // Lines the reading wrote (the archive's errors, debug lines), for
        // the caller to write in their place.
        CCapturedLogLines lines;
    };

    // The steps the caller adds itself, in the day's order: every step that
    // may write a log line (the date check, the vectors whose sizes must
    // agree, the countries), the totals with the unique visitors (whose
    // step sets a total) and the small steps besides.
    static const CWebReportData::SDayParts kCoreParts;
    // Whether the core steps and the tasks' steps name every step exactly
    // once (a check for tests).
    static bool fn_b_PartsCoverEveryStep();

    // Days a task adds at most per take of the sum's mutex.
    static constexpr size_t kMaxTaskDays = 16;

    // Starts nReaders reading threads and nWorkers summing threads (at
    // least one of each). A task adds the days handed on to it in runs of
    // up to nTaskDays (1 to kMaxTaskDays; more is taken as kMaxTaskDays):
    // small days cost less to add than a hand-over between threads. Throws
    // std::system_error when a thread cannot be started (the ones started
    // are stopped and joined).
    CParallelPeriodSum(CWebReportData& set, std::vector<CKTime> vecDays, FnRead fnRead, size_t nSlots,
                       size_t nReaders, size_t nWorkers, size_t nTaskDays);
    ~CParallelPeriodSum();
    CParallelPeriodSum(const CParallelPeriodSum&) = delete;
    CParallelPeriodSum& operator=(const CParallelPeriodSum&) = delete;

    // Day k once it is read, after the lines its reading wrote; the caller
    // runs tasks of earlier days while it waits. Rethrows what the reading
    // or a task threw, once every task has stopped.
    SSlot& mfn_x_Take(size_t k);
    // Day k (taken) has had its core steps: the tasks may add it. With
    // bAdd false the day is not added (missing or damaged).
    void mfn_v_Dispatch(size_t k, bool bAdd);
    // Waits until every task has added every day handed on, running tasks
    // meanwhile; rethrows what a task threw. No day may be handed on after.
    void mfn_v_Finish();

private:
    enum class ESlot { kFree, kReading, kRead, kAdding };
    class CSizer;

    // The bucket count table iTable of day k starts from (waits for the
    // reading of day k - 1 to have it), and the one it ended with.
    unsigned int SizeBefore(size_t k, int iTable);
    void SetSizeAfter(size_t k, int iTable, unsigned int nBuckets);

    // A reading or summing thread, taking and freeing through an arena
    // pool of its own: the threads neither wait for the arena's lock nor
    // write items on each other's lines.
    void ReadLoop();
    void WorkLoop();
    // Once every day is being read: frees the days of the slots that are
    // done with, each as soon as its last day is added, so that the caller
    // does not free them at the end. Under the mutex.
    void EmptySlots(std::unique_lock<std::mutex>& lock);
    // The first task that may run, the one behind on the fewest days; -1
    // for none. Under the mutex.
    int PickTask() const;
    // Runs task t on its next days (up to m_nTaskDays of those handed on);
    // takes and gives back the lock.
    void RunTask(std::unique_lock<std::mutex>& lock, int t);
    bool AllAdded() const;
    // Runs tasks until every day handed on is added, or until a task has
    // failed and none runs any more. Under the mutex.
    void Drain(std::unique_lock<std::mutex>& lock);

    CWebReportData& m_Set;
    const std::vector<CKTime> m_vecDays;
    const FnRead m_fnRead;
    const size_t m_nTaskDays;
    std::vector<std::unique_ptr<SSlot>> m_vecSlots;

    // Stops the threads and joins them.
    void Stop();

    std::mutex m_Mutex;
    std::condition_variable m_cvRead;  // reading threads: a slot is free
    std::condition_variable m_cvWork;  // the others: a day or a task to take
    std::vector<ESlot> m_vecSlotState;
    std::vector<size_t> m_vecSlotDay;  // the day a slot holds or is being read
    std::vector<size_t> m_vecSlotLeft;  // tasks yet to add the slot's day
    std::vector<char> m_vecSlotEmptied;  // a reading thread freed its last day
    size_t m_nNextRead = 0;  // next day a reading thread takes
    std::vector<unsigned int> m_vecSizes;  // per day and table: bucket count after the reading
    // Per day: bit t once table t's count is set, bit 32 once the sum stops.
    std::unique_ptr<std::atomic<uint64_t>[]> m_pSizesSet;
    std::vector<size_t> m_vecAdd;  // days handed on to the tasks, in order
    std::vector<size_t> m_vecTaskPos;  // per task: entries of m_vecAdd added
    std::vector<char> m_vecTaskBusy;
    std::exception_ptr m_pTaskError;
    bool m_bFinished = false;
    bool m_bStop = false;
    CThreadGroup m_Threads;  // last: started once the rest is built
};
