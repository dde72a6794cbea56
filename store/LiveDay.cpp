// The live day of an analysis and the day files it is saved into. Every save
// merges the live day with the stored file of the same day, so a day may be
// saved any number of times and its file always holds the sum.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

#include "app/EventLogManager.h"
#include "base/FileUtil.h"
#include "base/Globals.h"
#include "base/KException.h"
#include "base/KFile.h"
#include "base/KSystemInfo.h"
#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "stats/DayFile.h"
#include "store/StatDataManager.h"

namespace {
constexpr const char* kUnit = "StatDataManager";
}  // namespace

void CStatDataManager::InitLiveDay() {
    m_pLiveDay->mfn_v_Reset();
    if (m_pProject && m_pProfile) m_pLiveDay->mfn_v_Init(*m_pProject, *m_pProfile);
}

bool CStatDataManager::UniqueVisitorStat() const { return m_pProfile && m_pProfile->m_bUniqueVisitorStat; }

CWebReportData* CStatDataManager::mfn_p_GetLiveDayStatData(int iDayIdx) {
    if (iDayIdx == m_iStoredUniqueIPDayIdx && !UniqueVisitorStat()) {
        try {
            mfn_b_LoadUniqueIPData();
        } catch (const CKException&) {
            // Logged by the loader; the day starts with an empty set.
        }
    }
    CKTime tFirst, tLast;
    fn_b_GetTimeRangeByDayIdx(iDayIdx, tFirst, tLast);
    return mfn_p_GetLiveDayStatData(tFirst);
}

CWebReportData* CStatDataManager::mfn_p_GetLiveDayStatData(const CKTime& t) {
    const int iDay = t.GetDayIdx();
    m_mapTouchedDay[iDay] = 1;
    const std::string sLive = FolderFile("live.dat");
    if (m_eStatDataMode != emSDMDay) ReopenCarriedDay(iDay);
    if (m_eStatDataMode == emSDMDay) {
        if (iDay == m_tmDataStart.GetDayIdx()) return m_pLiveDay;
        if (m_pLiveDay->m_TotalData.m_i64Hits > 0 || m_bCarriedDayReopened) {
            // Visits go on into the next day only; a jump to any other day
            // (later, or back in time) closes them all in the finished day.
            const int iNext = CKTime(m_tmDataEnd.GetTime() + 1).GetDayIdx();
            const bool bCarry = iDay == iNext;
            m_pLiveDay->mfn_v_ProcessClientHostData(t, !bCarry);
            // A day held before the one left has its visits decided now.
            mfn_b_DecideHeldDay(t, true);
            if (bCarry) {
                try {
                    if (m_bLiveStatus)
                        HoldCarriedVisits(sLive);
                    else
                        m_pLiveDay->mfn_b_SaveLiveVisitorData(WritePath(sLive));
                } catch (const CKException&) {
                    // Logged by the writer; the day fails below.
                    m_bWriteFailed = true;
                }
            } else {
                DropHeldCarriedVisits();
                RemoveAtSavePoint(sLive);
            }
            // With visits carried on, their exits may still come to this
            // day's pages: it is held whole until they are decided.
            if (bCarry && m_bHoldCarriedDays && m_bLiveStatus && m_pLiveDay->mfn_b_HasOpenVisit())
                HoldLeftDay();
            else
                CloseLeftDay();
            m_bCarriedDayReopened = false;
        }
    }
    m_eStatDataMode = emSDMDay;
    fn_b_GetTimeRangeByDayIdx(iDay, m_tmDataStart, m_tmDataEnd);
    InitLiveDay();
    LoadCarriedVisits(t);
    return m_pLiveDay;
}

void CStatDataManager::ReopenCarriedDay(int iDay) {
    // The visits a run left open belong to the last day it analysed. When
    // this run starts in another day, that day goes on first with the
    // carried visits alone, so that the switch below ends the visits idle by
    // now (or all, at a jump) in their own day, as one run over both parts
    // of the log would; the close adds them to the stored day.
    m_bCarriedDayReopened = false;
    if (!m_strHeldCarriedPath.empty()) return;
    const std::string sLive = ReadPath(FolderFile("live.dat"));
    if (!fn_b_IsFileExist(sLive.c_str())) return;
    InitLiveDay();
    int iFrom = 0;
    // The file of a run's end: its visits are open in the day reopened here
    // (the latest last access) and end there or go on into the next day.
    if (m_pLiveDay->mfn_b_LoadLiveVisitorData(sLive, CExDayStatData::kLiveStateToClose)) {
        for (auto& e : m_pLiveDay->m_mapClientHost)
            if (e.value.m_tmLastAccess.GetTime() != 0) iFrom = std::max(iFrom, e.value.m_tmLastAccess.GetDayIdx());
    }
    CKTime tFrom, tFromLast;
    // A damaged file, or one whose day is not stored (nothing to add the
    // visits to), is taken up by the new day as before.
    if (iFrom == 0 || iFrom == iDay || !fn_b_GetTimeRangeByDayIdx(iFrom, tFrom, tFromLast) ||
        !fn_b_IsFileExist(ReadPath(mfn_s_GetFileName(tFrom)).c_str())) {
        InitLiveDay();
        return;
    }
    m_eStatDataMode = emSDMDay;
    m_tmDataStart = tFrom;
    m_tmDataEnd = tFromLast;
    m_iCarriedFromDay = iFrom;
    m_mapTouchedDay[iFrom] = 1;
    m_bCarriedDayReopened = true;
}

void CStatDataManager::HoldCarriedVisits(const std::string& sLive) {
    DropHeldCarriedVisits();
    const std::string sPath = WritePath(sLive);
    m_strHeldCarriedVisits = m_pLiveDay->mfn_s_SaveLiveVisitorData(sPath);
    m_strHeldCarriedPath = sPath;
}

void CStatDataManager::DropHeldCarriedVisits() {
    m_strHeldCarriedPath.clear();
    std::string().swap(m_strHeldCarriedVisits);
}

void CStatDataManager::WriteHeldCarriedVisits() {
    if (m_strHeldCarriedPath.empty()) return;
    const std::string& sPath = m_strHeldCarriedPath;
    CKFile file;
    if (!file.mfn_b_OpenSafeWrite(sPath, kStatFileMode)) {
        m_bWriteFailed = true;
        fn_v_ThrowStatDataFileError("failed in creating", sPath, __LINE__, file.mfn_i_GetLastError());
    }
    try {
        const auto n = static_cast<unsigned int>(m_strHeldCarriedVisits.size());
        if (file.Write(m_strHeldCarriedVisits.data(), n) != n) file.mfn_v_ThrowWriteError(kUnit, __LINE__);
        file.mfn_b_CommitSafeWrite();
    } catch (const CKException&) {
        m_bWriteFailed = true;
        throw;
    }
    DropHeldCarriedVisits();
}

void CStatDataManager::LoadCarriedVisits(const CKTime& t) {
    const std::string sLive = ReadPath(FolderFile("live.dat"));
    // Visits open in the day of t (a flush, or a run going on in the same
    // day) take their whole state; in a new day they start afresh.
    const int iDay = t.GetDayIdx();
    const bool bRead = m_strHeldCarriedPath.empty()
                           ? m_pLiveDay->mfn_b_LoadLiveVisitorData(sLive, iDay)
                           : m_pLiveDay->mfn_b_LoadLiveVisitorBytes(m_strHeldCarriedVisits, sLive, iDay);
    if (!bRead)
        fn_v_LogError("StatDataManager", __LINE__,
                      fn_s_Format("damaged %s: only its complete visitors were kept", sLive.c_str()));
    m_iCarriedFromDay = 0;
    for (auto& e : m_pLiveDay->m_mapClientHost)
        if (e.value.m_i64Hits <= 0 && e.value.m_tmLastAccess.GetTime() != 0)
            m_iCarriedFromDay = std::max(m_iCarriedFromDay, e.value.m_tmLastAccess.GetDayIdx());
    // A carried visit idle at t (a stale file of an earlier run, or a first
    // record long after midnight) ends here, in the day it timed out in.
    m_pLiveDay->mfn_v_CloseIdleCarriedVisits(t);
}

bool CStatDataManager::mfn_b_LoadDayData(const CKTime& t, CExDayStatData& d) {
    mfn_v_FinishDayClose();
    return LoadDayFileAt(ReadPath(mfn_s_GetFileName(t)), d);
}

bool CStatDataManager::LiveDayToSave() const {
    return m_bLiveStatus && m_eStatDataMode == emSDMDay &&
           (m_pLiveDay->m_TotalData.m_i64Hits > 0 || m_bCarriedDayReopened);
}

bool CStatDataManager::mfn_b_SaveCurDayData(bool bKeepOpen) {
    return SaveLiveDay(bKeepOpen, 0, false);
}

bool CStatDataManager::SaveLiveDay(bool bKeepOpen, int iPrepared, bool bKeptWhole, size_t nWriteThreads) {
    if (!m_bLiveStatus) return true;
    if (!LiveDayToSave()) {
        KVSA_DEBUG_ERROR_HERE();
        return true;
    }
    // An address set handed over meanwhile waits for the save point or the
    // next read of "ip.dat", as beside a worker's closes: one write per save
    // point, not one per day.
    WaitForDayClose();
    WaitForDayFileWrite();
    // Built beside the close before, the derived tables took their sizes
    // when that close's day was left.
    if (iPrepared == 0) RaiseDerivedTables(*m_pLiveDay);
    SDayClose job = MakeDayClose(*m_pLiveDay, false, bKeepOpen);
    job.bLivePrepared = iPrepared != 0;
    job.bKeptWhole = bKeptWhole && bKeepOpen;
    job.nWriteThreads = nWriteThreads;
    if (iPrepared < 0) return ApplyDayClose(job);
    if (PrepareDayClose(job, true)) RunDayClose(job);
    return ApplyDayClose(job);
}

size_t CStatDataManager::fn_n_LastDayWriteThreads(size_t nPlan, int64_t i64StoredState, uint64_t u64Resident) {
    // Without a stored state the size of the parts is not known, and a
    // first run ends at its peak: the parts of its 14.3 MB state in memory
    // raised a 5M-line first run from 117 to 133-146 MiB.
    if (nPlan <= 1 || i64StoredState <= 0 || u64Resident == 0 || u64Resident >= kSideBySideResidentCap) return 1;
    const uint64_t nRoom = kSideBySideResidentCap - u64Resident;
    return static_cast<uint64_t>(i64StoredState) <= nRoom / kSideBySideStateFactor ? nPlan : 1;
}

bool CStatDataManager::mfn_b_SaveAnalyzingData(const CKTime& t, bool bCloseAll, bool bLast) {
    // The files written here are pending ones of the save point that
    // follows; it syncs them together.
    CKFile::CUnsyncedCommits unsynced(m_vecUnsyncedPending, ".pending");
    const int iDay = t.GetDayIdx();
    if (m_eStatDataMode != emSDMDay || iDay != m_tmDataStart.GetDayIdx()) {
        mfn_p_GetLiveDayStatData(t);
        return true;
    }
    // Without a held day the visits' end and "live.dat" concern the live
    // day alone: they go on beside a close still running on the worker (the
    // day before, or a day reopened for the visits the last run left open),
    // which touches only its own day and files, as the record loop does.
    // A held day takes exits from the live day: the close before is waited
    // for first.
    if (m_pHeldClose) mfn_v_FinishDayClose();
    m_pLiveDay->mfn_v_ProcessClientHostData(t, bCloseAll);
    // A held day is written with this save: what its visits still open
    // leave on its pages comes later.
    mfn_b_DecideHeldDay(t, true);
    try {
        // With the visits' whole state: the next run, or the emptied day
        // after a flush, goes on in this day.
        m_pLiveDay->mfn_b_SaveLiveVisitorData(WritePath(FolderFile("live.dat")), iDay);
        DropHeldCarriedVisits();
    } catch (const CKException&) {
        // Logged by the writer; the previous "live.dat" stays (held ones
        // too).
        m_bWriteFailed = true;
    }
    // Beside a reopened day's close on the worker, which grows no table of
    // the live day's sizes, the live day's derived tables and address set
    // are built before the wait as well.
    int iPrepared = 0;
    bool bKeptWhole = false;
    std::unique_ptr<SDayClose> pBeside;
    // The run's last day is written while nothing else runs but a close on
    // the worker: its files are encoded on several threads, where their
    // parts fit beside the memory the run holds.
    const size_t nWriteThreads =
        bLast ? fn_n_LastDayWriteThreads(m_ThreadPlan.mfn_n_DayWriteThreads(),
                                         fn_i64_ProbeFileSize(ReadPath(FolderFile(kOpenDayFile)).c_str()),
                                         CKSystemInfo::fn_u64_GetResidentBytes())
              : 1;
    if (m_pClosing && m_pClosing->bNextRaised && LiveDayToSave()) {
        iPrepared = PrepareLiveTables(*m_pLiveDay, !UniqueVisitorStat()) ? 1 : -1;
        if (iPrepared > 0) bKeptWhole = KeepLiveDayWholeBeside();
        // Then its open-day state, which replaces the one the worker's close
        // read, and the rest of its close: with no stored day and no visit
        // ends for the day before, nothing of the job depends on that close
        // (it writes this day's own pending files; they count once it is
        // taken, after the wait).
        if (bKeptWhole && WriteOpenDayBeside(nWriteThreads)) {
            pBeside = std::make_unique<SDayClose>(MakeDayClose(*m_pLiveDay, false, true));
            pBeside->bLivePrepared = pBeside->bKeptWhole = pBeside->bOpenWrittenBeside = true;
            pBeside->pLimits = &m_BesideLimitSizeProcessor;
            pBeside->nWriteThreads = nWriteThreads;
            if (PrepareDayClose(*pBeside, true)) RunDayClose(*pBeside);
        }
    }
    m_bOpenDayAhead = pBeside != nullptr;
    mfn_v_FinishDayClose();
    m_bOpenDayAhead = false;
    // After a close that failed no later day is written: the run fails at
    // the caller's next check.
    if (m_bWriteFailed) return true;
    m_mapTouchedDay[iDay] = 1;
    // The day goes on: in this run after a flush, or in the next one.
    if (pBeside) {
        if (!ApplyDayClose(*pBeside)) m_bWriteFailed = true;
    } else if (!SaveLiveDay(true, iPrepared, bKeptWhole, nWriteThreads)) {
        m_bWriteFailed = true;
    }
    if (!UniqueVisitorStat()) {
        try {
            mfn_b_SaveUniqueIPData();
        } catch (const CKException&) {
            // Logged by the writer; the previous "ip.dat" stays.
            m_bWriteFailed = true;
        }
        m_mapUniqueIP.RemoveAll();
    }
    if (bLast) return true;
    InitLiveDay();
    // The open visits go on in the emptied day.
    if (!bCloseAll) LoadCarriedVisits(t);
    if (!bCloseAll && !UniqueVisitorStat()) {
        try {
            mfn_b_LoadUniqueIPData();
        } catch (const CKException&) {
        }
    }
    return true;
}
