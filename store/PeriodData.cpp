// Report-period data sets of the profile store: the sum of a period's day
// files, held until another period is asked for, with the memory guard that
// trims the sum through "tmp.dat" while the arena grows large.
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "app/EventLogManager.h"
#include "app/ProgressCallbackData.h"
#include "base/FileUtil.h"
#include "base/FixedStrMapAllocator.h"
#include "base/Globals.h"
#include "base/KException.h"
#include "base/KSystemInfo.h"
#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "stats/DayFile.h"
#include "stats/PackedPathTree.h"
#include "store/DayFileName.h"
#include "store/FileSums.h"
#include "store/ParallelPeriodSum.h"
#include "store/StatDataManager.h"

namespace {
constexpr const char* kUnit = "StatDataManager";
constexpr unsigned int kMaxPeriodUniqueVisitors = 30000000;
constexpr long kDaySeconds = 86400;
// Day slots of a sum on several threads: the reading threads' and a few
// more, so that reading goes on while the slowest task finishes a day.
constexpr size_t kSumSlots = CThreadPlan::kPeriodSumReaders + 5;
// A sum of small days (below the read-ahead's day size) on several threads:
// only over this many days at least (a month's stays on one thread), with
// many slots and runs of days per task, so that a hand-over carries a run
// of days rather than one.
constexpr uint64_t kSmallDaySumMinDays = 64;
constexpr size_t kSmallDaySumSlots = 32;
constexpr size_t kSmallDayTaskDays = 16;
// Days added between two trims before the guard may trim again.
constexpr int kMinDaysBetweenTrims = 3;

// Arena bytes a day read for a sum takes per byte of its file, at most: the
// keys and counters the file holds, their map nodes and bucket tables.
constexpr uint64_t kArenaBytesPerFileByte = 8;
// Day files up to this size are read whole once for a sum (LoadPeriodDayAt).
constexpr int64_t kWholeReadDayBytes = 2 << 20;

CKTime DayStart(const CKTime& t) {
    CKTime tFirst, tLast;
    fn_b_GetTimeRangeByDayIdx(t.GetDayIdx(), tFirst, tLast);
    return tFirst;
}

// Reads the day files of a period on a thread of its own, one day ahead of
// the caller, which adds the days in their order: day k is read into slot
// k % 2 once the caller has given back day k - 2. The destructor stops the
// reading and joins the thread.
class CPeriodReadAhead {
public:
    using EPeriodDay = CStatDataManager::EPeriodDay;
    using FnRead = std::function<EPeriodDay(const CKTime&, CExDayStatData&, CPackedPathTree&)>;
    // A day read, with what its reading wrote: the slot of the sum on
    // several threads.
    using SSlot = CParallelPeriodSum::SSlot;

    // Throws std::system_error when no thread can be started.
    CPeriodReadAhead(std::vector<CKTime> vecDays, FnRead fnRead)
        : m_vecDays(std::move(vecDays)), m_fnRead(std::move(fnRead)), m_Thread(&CPeriodReadAhead::Run, this) {}
    ~CPeriodReadAhead() {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_bStop = true;
        }
        m_cv.notify_all();
        m_Thread.join();
    }
    CPeriodReadAhead(const CPeriodReadAhead&) = delete;
    CPeriodReadAhead& operator=(const CPeriodReadAhead&) = delete;

    // Day k once it is read, after the lines its reading wrote; rethrows
    // what the reading threw.
    SSlot& mfn_x_Take(size_t k) {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_cv.wait(lock, [&] { return m_nRead > k; });
        SSlot& slot = m_aSlots[k % 2];
        lock.unlock();
        slot.lines.mfn_v_Replay();
        if (slot.pError) std::rethrow_exception(slot.pError);
        return slot;
    }
    // Day k was added: its slot may take day k + 2.
    void mfn_v_Give(size_t k) {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_nGiven = k + 1;
        }
        m_cv.notify_all();
    }

private:
    void Run() {
        for (size_t k = 0; k < m_vecDays.size(); ++k) {
            {
                std::unique_lock<std::mutex> lock(m_Mutex);
                m_cv.wait(lock, [&] { return m_bStop || k < m_nGiven + 2; });
                if (m_bStop) return;
            }
            SSlot& slot = m_aSlots[k % 2];
            slot.eRead = EPeriodDay::kNone;
            try {
                CCapturedLogLines::CCapture capture(slot.lines);
                slot.eRead = m_fnRead(m_vecDays[k], slot.day, slot.path);
            } catch (...) {
                slot.pError = std::current_exception();
            }
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                m_nRead = k + 1;
            }
            m_cv.notify_all();
            if (slot.pError) return;
        }
    }

    const std::vector<CKTime> m_vecDays;
    const FnRead m_fnRead;
    SSlot m_aSlots[2];
    std::mutex m_Mutex;
    std::condition_variable m_cv;
    size_t m_nRead = 0;  // days read (or failed), from the first
    size_t m_nGiven = 0;  // days given back, from the first
    bool m_bStop = false;
    std::thread m_Thread;  // last: started once the rest is built
};
}  // namespace

CStatDataManager::EPeriodDay CStatDataManager::ReadPeriodDay(const CKTime& t, CExDayStatData& day,
                                                             CPackedPathTree& path) const {
    // Under its pending name while the save point that wrote it is made
    // beside the report.
    const std::string sRead = ReadPath(mfn_s_GetFileName(t));
    if (!fn_b_IsFileExist(sRead.c_str())) return EPeriodDay::kNone;
    return LoadPeriodDayAt(sRead, day, path) ? EPeriodDay::kRead : EPeriodDay::kDamaged;
}

bool CStatDataManager::LoadPeriodDayAt(const std::string& sPath, CExDayStatData& d, CPackedPathTree& path) const {
    // A day file the checksum list names is checked before its data is
    // used. A small one is read once, whole, then checked and read from
    // memory: a period of many small days would otherwise open and read
    // each file twice.
    const size_t nSlash = sPath.rfind('/');
    const std::string sName = nSlash == std::string::npos ? sPath : sPath.substr(nSlash + 1);
    const auto pSums = m_pFileSums;
    const SFileSum* pWant = pSums && fn_b_IsDayFileName(sName.c_str()) ? pSums->mfn_p_Find(sName) : nullptr;
    if (!pWant || pWant->i64Size > kWholeReadDayBytes) return LoadDayFileAt(sPath, d, &path);
    auto clear = [&] {
        d.mfn_v_Reset();
        if (m_pProject && m_pProfile) d.mfn_v_Init(*m_pProject, *m_pProfile);
    };
    clear();
    try {
        // The bytes of one day file at a time, kept from day to day on each
        // reading thread (at most kWholeReadDayBytes and a byte): a buffer of
        // this size freed after every day also makes the general heap merge
        // all its small free blocks each time.
        thread_local std::string t_sBytes;
        std::string& sBytes = t_sBytes;
        std::string sWhy;
        // One byte past the size listed is enough to tell that it differs.
        const int iErr = CStoredFileSums::fn_i_ReadWhole(sPath, sBytes, pWant->i64Size + 1);
        if (iErr == ENOENT) return false;
        if (iErr == EFBIG) {
            sWhy = "its size is not the one stored";
        } else if (iErr != 0) {
            sWhy = "it cannot be read";
        } else if (pSums->mfn_b_BytesMatch(sName, sBytes, sWhy)) {
            fn_v_LoadDayBytesForSum(sBytes, sPath, d, path);
            return true;
        }
        throw CKException(fn_s_Format("%s: %s", sPath.c_str(), sWhy.c_str()));
    } catch (const CKException& e) {
        KVSA_DEBUG_ERROR_MSG("exception catched");
        KVSA_DEBUG_ERROR_MSG(e.what());
    } catch (...) {
        KVSA_DEBUG_ERROR_MSG("exception catched");
    }
    clear();
    return false;
}

void CStatDataManager::NotePeriodDayLeftOut(EPeriodDay eRead, const CKTime& t) {
    // The reason went to the debug lines; the skip is shown in every mode,
    // since the period's report lacks that day.
    const std::string sPath = mfn_s_GetFileName(t);
    if (eRead == EPeriodDay::kDamaged) {
        fn_v_LogError(kUnit, __LINE__, "skipped damaged day file " + sPath);
        m_bDamagedDayFile = true;
    } else if (const auto& listed = m_pListedDayFiles ? *m_pListedDayFiles : m_mapDayFile;
               listed.find(sPath) != listed.end()) {
        fn_v_LogError(kUnit, __LINE__, "skipped missing day file " + sPath);
        m_bDamagedDayFile = true;
    }
}

CStatDataManager::SSumRoom CStatDataManager::ReadAheadRoom(const CKTime& tStart, const CKTime& tLast) const {
    if (!m_bReadAhead || tLast.GetTime() - tStart.GetTime() < kDaySeconds) return {};
    // Reading ahead holds days besides the sum on one thread, and the
    // period memory guard compares the arena's footprint, which never
    // shrinks, with a share of physical memory: the guard would fire
    // earlier, and where it fires would depend on how the threads meet.
    // Only a sum that cannot come near the guard either way reads ahead, so
    // every way trims (not at all) alike. The sum's items are at most those
    // of its days, and each day held holds at most as many: the room is the
    // days that fit besides the sum.
    uint64_t nFileBytes = 0, nFiles = 0;
    for (CKTime cur = tStart; cur.GetTime() <= tLast.GetTime(); cur += CKTimeSpan(kDaySeconds)) {
        // Most days of a week or year may have no file: an absent one adds nothing.
        const int64_t n = fn_i64_ProbeFileSize(ReadPath(mfn_s_GetFileName(cur)).c_str());
        if (n > 0) {
            nFileBytes += static_cast<uint64_t>(n);
            ++nFiles;
        }
    }
    if (nFiles == 0) return {};
    // Small days are read and added on this thread alone, unless there are
    // many of them and the sum may run on several threads: each day's
    // hand-overs between the readers, the summers and this thread
    // (wake-ups, the day fetched into other cores) cost more than reading
    // it. One thread reading ahead did not pay (500 days of about 70 KB:
    // 0.97x the wall, 1.09x the processor time), nor did the threads with
    // one day per hand-over (one thread took 0.8x their wall); threads
    // adding runs of days from many slots took 0.77x the wall.
    const bool bSmallDays = nFileBytes / nFiles < m_nReadAheadMinDayBytes;
    if (bSmallDays && (nFiles < kSmallDaySumMinDays || !m_ThreadPlan.mfn_b_PeriodSumThreads())) return {};
    const size_t nMaxRoom = bSmallDays ? kSmallDaySumSlots : kSumSlots;
    const uint64_t nGuard = g_SystemInfo.mfn_i64_GetPhyMemSize() / 3;
    const uint64_t nTaken = g_FixedStrMapAllocator.mfn_n_GetAllocSize();
    const uint64_t nPerDay = kArenaBytesPerFileByte * nFileBytes;
    if (nTaken >= nGuard) return {};
    // Strictly below the guard: a room of n means nTaken + (1 + n) * nPerDay < nGuard.
    const uint64_t nFit = nPerDay ? (nGuard - nTaken - 1) / nPerDay : nMaxRoom + 1;
    const size_t nRoom = nFit == 0 ? 0 : static_cast<size_t>(std::min<uint64_t>(nFit - 1, nMaxRoom));
    // Small days never go to the one thread reading ahead.
    if (bSmallDays && nRoom < kSumSlots) return {};
    return {nRoom, bSmallDays};
}

CWebReportData* CStatDataManager::mfn_p_GetStatData(int iPeriodIdx, CProgressCallbackData& progress) {
    if (iPeriodIdx == 0) {
        if (!m_pProfile || m_pProfile->m_TimeRange.mfn_i_GetMode() == 0)
            return mfn_p_GetStatData(emSDMAll, CKTime(0), &progress, CKTime(0));
        CKTime tStart, tEnd;
        mfn_v_GetLimitTime(tStart, tEnd);
        return mfn_p_GetStatData(emSDMRange, tStart, &progress, tEnd);
    }
    CKTime tFirst, tLast;
    if (!fn_b_GetTimeRangeByDayIdx(iPeriodIdx, tFirst, tLast)) {
        fn_v_DebugErrorHere(kUnit, 206);
        return nullptr;
    }
    switch (fn_e_GetDayIdxType(iPeriodIdx)) {
        case emDITDay: return mfn_p_GetStatData(emSDMDay, tFirst, &progress, tFirst);
        case emDITWeek: return mfn_p_GetStatData(emSDMWeek, tFirst, &progress, tFirst);
        case emDITMonth: return mfn_p_GetStatData(emSDMMonth, tFirst, &progress, tFirst);
        case emDITYear: return mfn_p_GetStatData(emSDMYear, tFirst, &progress, tFirst);
        default: break;
    }
    fn_v_DebugErrorHere(kUnit, 226);
    return nullptr;
}

void CStatDataManager::mfn_v_LetGoHeldData() {
    m_eStatDataMode = emSDMNone;
    m_tmDataStart = CKTime(0);
    m_tmDataEnd = CKTime(0);
    m_WebReportData.mfn_v_Reset();
}

void CStatDataManager::mfn_v_LetGoLiveSpare() {
    if (m_pLiveDay == &m_SpareDay) m_SpareDay.mfn_v_Reset();
}

CWebReportData* CStatDataManager::PeriodByKind(int iIdx, EDayIdxType eKind, EStatDataMode eMode) {
    CKTime tFirst, tLast;
    if (fn_e_GetDayIdxType(iIdx) != eKind || !fn_b_GetTimeRangeByDayIdx(iIdx, tFirst, tLast)) {
        fn_v_DebugErrorHere(kUnit, 356 + 13 * (eMode - emSDMDay));
        return nullptr;
    }
    return mfn_p_GetStatData(eMode, tFirst, nullptr, tFirst);
}

CWebReportData* CStatDataManager::mfn_p_GetDayStatData(int iIdx) { return PeriodByKind(iIdx, emDITDay, emSDMDay); }
CWebReportData* CStatDataManager::mfn_p_GetWeekStatData(int iIdx) { return PeriodByKind(iIdx, emDITWeek, emSDMWeek); }
CWebReportData* CStatDataManager::mfn_p_GetMonthStatData(int iIdx) {
    return PeriodByKind(iIdx, emDITMonth, emSDMMonth);
}
CWebReportData* CStatDataManager::mfn_p_GetYearStatData(int iIdx) { return PeriodByKind(iIdx, emDITYear, emSDMYear); }

CWebReportData* CStatDataManager::mfn_p_GetStatData(EStatDataMode eMode, const CKTime& t,
                                                    CProgressCallbackData* pProgress, const CKTime& tEnd) {
    CKTime tStart, tLast;
    switch (eMode) {
        case emSDMDay: fn_b_GetTimeRangeByDayIdx(t.GetDayIdx(), tStart, tLast); break;
        case emSDMWeek: fn_b_GetTimeRangeByDayIdx(t.GetWeekIdx(), tStart, tLast); break;
        case emSDMMonth: fn_b_GetTimeRangeByDayIdx(t.GetMonthIdx(), tStart, tLast); break;
        case emSDMYear: fn_b_GetTimeRangeByDayIdx(t.GetYearIdx(), tStart, tLast); break;
        case emSDMRange:
            tStart = t;
            tLast = tEnd;
            break;
        default:
            tStart = DayStart(m_tmFirstRecord);
            tLast = DayStart(m_tmLastRecord) + (kDaySeconds - 1);
            break;
    }
    if (m_eStatDataMode == eMode && m_tmDataStart.GetTime() == tStart.GetTime() &&
        m_tmDataEnd.GetTime() == tLast.GetTime())
        return &m_WebReportData;

    m_eStatDataMode = eMode;
    m_tmDataStart = tStart;
    m_tmDataEnd = tLast;
    m_WebReportData.mfn_v_Reset();
    if (m_pProject && m_pProfile) m_WebReportData.mfn_v_Init(*m_pProject, *m_pProfile);

    const long long llDays = (tLast.GetTime() - tStart.GetTime()) / kDaySeconds + 1;
    if (pProgress) {
        pProgress->mfn_v_SetRange64(0, llDays);
        pProgress->mfn_v_SetStatusText("Loading Data...");
    }
    auto fnRead = [this](const CKTime& t, CExDayStatData& d, CPackedPathTree& p) { return ReadPeriodDay(t, d, p); };
    auto days = [&] {
        std::vector<CKTime> vecDays;
        for (CKTime cur = tStart; cur.GetTime() <= tLast.GetTime(); cur += CKTimeSpan(kDaySeconds))
            vecDays.push_back(cur);
        return vecDays;
    };
    const SSumRoom room = ReadAheadRoom(tStart, tLast);
    const size_t nRoom = room.nDays;
    if (m_ThreadPlan.mfn_b_PeriodSumThreads() && nRoom >= kSumSlots) {
        std::optional<CParallelPeriodSum> sum;
        try {
            sum.emplace(m_WebReportData, days(), fnRead, nRoom, CThreadPlan::kPeriodSumReaders,
                        room.bSmallDays ? CThreadPlan::kPeriodSumSmallDayWorkers : CThreadPlan::kPeriodSumWorkers,
                        room.bSmallDays ? kSmallDayTaskDays : 1);
        } catch (const std::system_error&) {
            // No threads to be had: the days are summed as below.
        }
        if (sum) {
            SumInParallel(*sum, tStart, tLast, pProgress);
            return &m_WebReportData;
        }
    }
    std::optional<CPeriodReadAhead> ahead;
    if (nRoom >= 2) {
        try {
            ahead.emplace(days(), fnRead);
        } catch (const std::system_error&) {
            // No thread to be had: the days are read here.
        }
    }
    CExDayStatData dayHere;
    CPackedPathTree pathHere;
    int iAddedSinceTrim = 0;
    long long k = 0;
    for (CKTime cur = tStart; cur.GetTime() <= tLast.GetTime(); cur += CKTimeSpan(kDaySeconds), ++k) {
        if (pProgress) {
            if (pProgress->mfn_b_IsCanceled()) return &m_WebReportData;
            pProgress->mfn_v_SetPos(k);
        }
        CPeriodReadAhead::SSlot* pSlot = ahead ? &ahead->mfn_x_Take(static_cast<size_t>(k)) : nullptr;
        const EPeriodDay eRead = pSlot ? pSlot->eRead : ReadPeriodDay(cur, dayHere, pathHere);
        if (eRead != EPeriodDay::kRead) {
            NotePeriodDayLeftOut(eRead, cur);
            if (ahead) ahead->mfn_v_Give(static_cast<size_t>(k));
            continue;
        }
        CExDayStatData& day = pSlot ? pSlot->day : dayHere;
        const CPackedPathTree& path = pSlot ? pSlot->path : pathHere;
        m_WebReportData += day;
        path.mfn_v_AddTo(m_WebReportData.m_PathTree);
        CapPeriodUniqueVisitors();
        if (g_FixedStrMapAllocator.mfn_n_GetAllocSize() >= g_SystemInfo.mfn_i64_GetPhyMemSize() / 3 &&
            iAddedSinceTrim > kMinDaysBetweenTrims) {
            day.mfn_v_Reset();
            mfn_b_LimitDataSize(m_WebReportData);
            iAddedSinceTrim = 0;
        } else {
            ++iAddedSinceTrim;
        }
        if (ahead) ahead->mfn_v_Give(static_cast<size_t>(k));
    }
    FinishPeriodSum(pProgress, llDays);
    return &m_WebReportData;
}

void CStatDataManager::CapPeriodUniqueVisitors() {
    if (m_WebReportData.m_mapUniqueVisitor.GetCount() > kMaxPeriodUniqueVisitors) {
        m_WebReportData.m_mapUniqueVisitor.RemoveAll();
        m_bUniqueVisitorExact = false;
    }
}

void CStatDataManager::FinishPeriodSum(CProgressCallbackData* pProgress, long long llDays) {
    if (m_WebReportData.m_mapUniqueVisitor.GetCount() > 0) {
        m_WebReportData.m_TotalData.m_i64UniqueVisitors = m_WebReportData.m_mapUniqueVisitor.GetCount();
        m_WebReportData.mfn_v_GenerateNumberOfVisitData();
    }
    if (pProgress) pProgress->mfn_v_SetPos(llDays);
}

// The days go as on one thread: progress and cancel before each day, the
// lines of its reading and the skip of a damaged day, its core steps and
// the unique-visitor cap on this thread in day order. The memory guard is
// not asked: the sum comes here only when it cannot fire (ReadAheadRoom).
void CStatDataManager::SumInParallel(CParallelPeriodSum& sum, const CKTime& tStart, const CKTime& tLast,
                                     CProgressCallbackData* pProgress) {
    const long long llDays = (tLast.GetTime() - tStart.GetTime()) / kDaySeconds + 1;
    long long k = 0;
    for (CKTime cur = tStart; cur.GetTime() <= tLast.GetTime(); cur += CKTimeSpan(kDaySeconds), ++k) {
        if (pProgress) {
            if (pProgress->mfn_b_IsCanceled()) {
                sum.mfn_v_Finish();
                return;
            }
            pProgress->mfn_v_SetPos(k);
        }
        CParallelPeriodSum::SSlot& slot = sum.mfn_x_Take(static_cast<size_t>(k));
        if (slot.eRead != EPeriodDay::kRead) {
            NotePeriodDayLeftOut(slot.eRead, cur);
            sum.mfn_v_Dispatch(static_cast<size_t>(k), false);
            continue;
        }
        m_WebReportData.mfn_v_AddDayParts(slot.day, CParallelPeriodSum::kCoreParts);
        CapPeriodUniqueVisitors();
        sum.mfn_v_Dispatch(static_cast<size_t>(k), true);
    }
    sum.mfn_v_Finish();
    FinishPeriodSum(pProgress, llDays);
}

bool CStatDataManager::mfn_b_LimitDataSize(CWebReportData& set) {
    const std::string sPath = FolderFile("tmp.dat");
    try {
        if (m_pProfile) m_LimitSizeProcessor.mfn_i_ProcessData(*m_pProfile, set);
        fn_v_SaveReportDataFile(sPath, set);
        set.mfn_v_Reset();
        if (m_pProject && m_pProfile) set.mfn_v_Init(*m_pProject, *m_pProfile);
        fn_v_LoadReportDataFile(sPath, set);
        std::remove(sPath.c_str());
        return true;
    } catch (const CKException& e) {
        fn_v_DebugErrorMessage(kUnit, 693, "exception catched");
        fn_v_DebugErrorMessage(kUnit, 694, e.what());
    } catch (...) {
        fn_v_DebugErrorMessage(kUnit, 699, "exception catched");
    }
    return false;
}

bool CStatDataManager::mfn_b_ClearDBBefore(const CKTime& t) {
    const int iDay = t.GetDayIdx();
    const CKTime tLimit = DayStart(t) + (kDaySeconds - 1);
    kvector<std::string> vecGone;
    for (const auto& kv : m_mapDayFile)
        if (kv.second <= iDay) vecGone.push_back(kv.first);
    for (const std::string& s : vecGone) {
        std::remove(s.c_str());
        m_mapDayFile.erase(s);
    }
    kvector<int> vecDropped;
    for (const auto& kv : m_mapReportSetFolder) {
        CKTime tFirst, tLast;
        if (kv.first == 0) continue;
        if (!fn_b_GetTimeRangeByDayIdx(kv.first, tFirst, tLast) || tFirst.GetTime() <= tLimit.GetTime())
            vecDropped.push_back(kv.first);
    }
    for (int i : vecDropped) m_mapReportSetFolder.erase(i);
    const CKTime tNext = tLimit + 1;
    if (m_tmFirstRecord.GetTime() < tNext.GetTime()) m_tmFirstRecord = tNext;
    if (m_tmLastRecord.GetTime() < m_tmFirstRecord.GetTime()) m_tmLastRecord = m_tmFirstRecord;
    return true;
}
