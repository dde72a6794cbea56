// CStatDataManager: the store of one report profile. It binds a project and
// a profile to the profile's data folder and reads and writes the folder's
// files: "main.dat" (the info file: first and last record times, the day
// files written, the log read states, the report-set folders and the days of
// the unique-address set), "ip.dat" (the unique client addresses of one day)
// and, through the day-file helpers, one file per day. It holds the live day
// while an analysis runs (in m_WebReportData, or with the close worker in
// either of two data objects: mfn_p_LiveDay) and the summed data set of a
// report period while reports are written (in m_WebReportData).
//
// The store does not own the bound project and profile; they must outlive
// it or the next mfn_v_Init. It writes nothing on destruction. The info and
// unique-address files are replaced through a temporary file, so a failed
// save leaves the previous file as it was. Every file error is logged (unit
// "StatDataManager") and thrown as CKException; a short or damaged file
// throws the archive's error before anything is sized from a bad count, and
// the store then holds what was read before the fault.
//
// One thread calls the store. With the close worker on, a finished day is
// merged, trimmed and written on a thread of the store's own (DayClose.cpp)
// from the day's own data object and names taken at the hand-over, while the
// caller fills the live day in the store's other data object; every call
// that reads or writes what a close touches waits for it first.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "base/CapturedLogLines.h"
#include "base/FixedStringMap.h"
#include "base/KHashMap.h"
#include "base/KTime.h"
#include "base/KVector.h"
#include "config/ThreadPlan.h"
#include "loginput/LogFileReadState.h"
#include "stats/WebReportData.h"
#include "store/DayClose.h"
#include "store/DayCloseWorker.h"
#include "store/DayFilePresence.h"
#include "store/DayFileWriteQueue.h"
#include "store/FileSums.h"
#include "store/StatKindLimits.h"

class CProjectData;
class CProfileData;
class CProgressCallbackData;
class CPackedPathTree;
class CParallelPeriodSum;

// Version words written at the head of "main.dat" and "ip.dat".
constexpr unsigned int g_dwProfileInfoDatFileVer = 0x10000;
constexpr unsigned int g_dwProfileUniqueIPDatFileVer = 0x10000;
// Version words of the "main.dat" and "ip.dat" last read; informative only.
extern unsigned int g_dwReadProfileInfoDatFileVer;
extern unsigned int g_dwReadProfileUniqueIPDatFileVer;

// Kind of data set held in m_WebReportData.
enum EStatDataMode {
    emSDMNone = 0,
    emSDMDay = 1,  // also the live day
    emSDMWeek = 2,
    emSDMMonth = 3,
    emSDMYear = 4,
    emSDMAll = 5,
    emSDMRange = 6,
};

class CStatDataManager {
public:
    CStatDataManager() = default;
    ~CStatDataManager();
    CStatDataManager(const CStatDataManager&) = delete;
    CStatDataManager& operator=(const CStatDataManager&) = delete;

    // Binds project and profile, takes the profile's data folder (trailing
    // '/' dropped), creates it level by level (a failure shows as the first
    // failed open) and loads "main.dat". Throws what mfn_b_LoadInfoData throws.
    void mfn_v_Init(CProjectData& project, CProfileData& profile);
    // Empties the record times, day files, read states, touched days and
    // report-set folders, the data mode and period times and the data set.
    // Keeps the binding, the folder, the live status and the unique-address set.
    void mfn_v_Reset();
    // Sets the folder and creates it; no caller in the system.
    void mfn_v_SetDataFolder(const std::string& sPath);
    // Folder + "/" + the day index of t + ".dat".
    std::string mfn_s_GetFileName(const CKTime& t) const;
    // True when nothing was analysed: no day file and the first record time
    // not earlier than the last.
    bool mfn_b_IsEmptyData() const;
    // Bounds of the profile's time range, relative to the first record, the
    // last record or the wall clock as the range's mode says. Leaves both
    // times as they were without a bound profile.
    void mfn_v_GetLimitTime(CKTime& tStart, CKTime& tEnd) const;

    // Ends a save point: the visits carried over the last day switch (held
    // in memory, see HoldCarriedVisits), "main.dat" and "unreported.dat" are
    // written under pending names, then every file of the save point (the
    // day files, "live.dat" and "ip.dat" written since the last one) becomes visible
    // together through the journal (SavePoint.cpp). True, or throws
    // "failed in creating <path>" / "failed in writing <path>"; the folder
    // then still holds the previous save point. A save point still syncing
    // is made first. With bSyncBeside, when the store syncs beside the
    // report (mfn_v_SetSyncBesideReport), a save point that needs its
    // journal returns once the journal is written: its files reach the disk
    // on a thread of its own while the caller reads them under their
    // pending names, and the save point is made (or its failure thrown) by
    // mfn_v_FinishSavePoint, by the next save or write of the folder, or
    // by mfn_v_LetGo. Until then a kill or a power loss leaves the folder
    // at the save point before, as a failure does.
    bool mfn_b_SaveInfoData(bool bSyncBeside = false);
    // Waits for the files of a save point syncing beside the caller and
    // makes it. Throws as mfn_b_SaveInfoData, the folder then at the save
    // point before; nothing to do without one.
    void mfn_v_FinishSavePoint();
    // The caller reads and writes no file of the folder (and lets no store
    // that reads as this one does read) until mfn_v_FinishSavePoint: the
    // save point syncing beside it may be made on its own thread as soon
    // as its files are synced. Nothing to do without one.
    void mfn_v_MakeSavePointBeside();
    // Whether the save point that ends an analysis may sync beside the
    // report that follows (see mfn_b_SaveInfoData): only one that syncs at
    // least nMinFiles files does. Off unless set.
    void mfn_v_SetSyncBesideReport(bool bOn, size_t nMinFiles = kSyncBesideMinFiles) {
        m_bSyncBesideReport = bOn;
        m_nSyncBesideMinFiles = nMinFiles;
    }
    // Any count: the sync of the few files of a run that appends to a long
    // history (two day files, the open-day state, the address set) is
    // about a twentieth of that run, and goes beside its report (0.92x the
    // wall at the same processor time); a 31-day run of 5M lines changes
    // neither (0.99x the wall, 1.01x the processor time, 8 interleaved
    // pairs), and one of many small days waits for hundreds of flushes (500
    // days: 0.91x the wall beside it). A larger floor (the tests) makes the
    // save points of fewer files at once.
    static constexpr size_t kSyncBesideMinFiles = 1;
    // For a store a report set reads over src's folder: the files src's
    // unmade save point holds are read under their pending names as src
    // reads them. src must not write meanwhile.
    void mfn_v_ReadAsPendingIn(const CStatDataManager& src);
    // The report sets of every touched day are written: forgets the touched
    // days and saves, so the next run does not rebuild them. Throws what
    // mfn_b_SaveInfoData throws.
    bool mfn_b_SetTouchedDaysReported();
    // Takes the advisory lock of the data folder for as long as the store
    // lives (or until mfn_v_UnlockFolder), creating the folder when needed.
    // Throws, with an error line, when another process holds it. The lock
    // of a process that died is gone with it.
    void mfn_v_LockFolder(const std::string& sFolder);
    void mfn_v_UnlockFolder();
    // Resets, then reads "main.dat" when it exists; true, or throws. The two
    // unique-address day indexes are read when the file holds them (8 bytes
    // after the report-set folders); otherwise both become 0. The days of
    // "unreported.dat" (touched by an earlier run whose reports were not
    // written) become touched days again.
    bool mfn_b_LoadInfoData();

    // Replaces "ip.dat" with the set and its day and makes that day the
    // stored one; the set stays in memory. True, or throws. A set handed
    // over before is written first.
    bool mfn_b_SaveUniqueIPData();
    // Empties the set, then reads "ip.dat" when it exists, adopting its day
    // as both the set's and the stored day. True, or throws. A set handed
    // over before is written first.
    bool mfn_b_LoadUniqueIPData();
    // At a day switch: hands the set (of the day just finished) over to be
    // written to "ip.dat" as mfn_b_SaveUniqueIPData would, makes its day the
    // stored one, and makes a copy of next and iNextDay the set and its day.
    // The next mfn_v_WriteHandedUniqueIPData (or mfn_v_FinishDayClose, as
    // the save point and every read of "ip.dat" do) writes it. While an
    // analysis runs, a set handed over later, or written by
    // mfn_b_SaveUniqueIPData, replaces one not yet written: each save point
    // writes "ip.dat" once or twice, not once a day. A failed write sets
    // m_bWriteFailed.
    void mfn_v_HandOverUniqueIPData(const kfixed_stringmap<int>& next, int iNextDay);
    // Writes a handed-over set that no close took; nothing when there is
    // none. Never throws.
    void mfn_v_WriteHandedUniqueIPData();
    // Empties the set and sets its day to 0.
    void mfn_v_ResetUniqueIPData();
    // Whether the set of a day being left for an earlier day should be
    // written: tLast (that day's last record) lies at most 47 whole hours
    // before now, and the stored set is not of a later day.
    bool mfn_b_IsNeedStoreUniqueIPData(const CKTime& tLast) const;

    // Summed data set of a report period (period index 0: the profile's
    // whole range; else a day, week, month or year index). Null for an index
    // that is no period. The set stays held, and a request for the same
    // period returns it without reading again. Day files that are missing
    // or damaged are skipped (a damaged one with a log line).
    CWebReportData* mfn_p_GetStatData(int iPeriodIdx, CProgressCallbackData& progress);
    // Empties the held data object (the last day of an analysis, or a
    // period), as summing the next period does first, so that its memory
    // serves allocations elsewhere before then; the next request for any
    // period sums it again. Pointers into the held set are invalid
    // afterwards. For the report only, never while days are analysed.
    void mfn_v_LetGoHeldData();
    // Empties the analysis's last day where it is held in the spare of the
    // two live-day objects, which no period is summed into: its day file is
    // written, and a report reads it from there, so the report would
    // otherwise hold a whole day's tables beside its sets. For the report
    // only, never while days are analysed.
    void mfn_v_LetGoLiveSpare();
    // The set of the period of mode that contains t (emSDMRange: t to
    // tEnd; emSDMNone and emSDMAll: the days of the first to the last
    // record). pProgress may be null; a cancel returns the partial sum,
    // which stays the held set of that period. Never null.
    CWebReportData* mfn_p_GetStatData(EStatDataMode eMode, const CKTime& t, CProgressCallbackData* pProgress,
                                      const CKTime& tEnd);
    // The set of that day, week, month or year; null when the index has no
    // time range or is of another kind. No caller in the system.
    CWebReportData* mfn_p_GetDayStatData(int iIdx);
    CWebReportData* mfn_p_GetWeekStatData(int iIdx);
    CWebReportData* mfn_p_GetMonthStatData(int iIdx);
    CWebReportData* mfn_p_GetYearStatData(int iIdx);
    // Flags what the reports can show, writes the set to "tmp.dat", resets
    // it and reads the flagged entries back. False when a step failed (the
    // set then holds what was read back, or all of it when the write
    // failed); never throws.
    bool mfn_b_LimitDataSize(CWebReportData& set);
    // Deletes the day files up to the day of t, drops the report-set folders
    // of periods not after that day (except index 0) and moves the first
    // record time to the next day. True. "main.dat" is not written.
    bool mfn_b_ClearDBBefore(const CKTime& t);

    void mfn_v_SetLiveStatus(bool bLive) { m_bLiveStatus = bLive; }
    // Does nothing; no caller in the system.
    bool mfn_b_LoadLiveVisitorData() { return false; }

    // ---- live day and day files (LiveDay.cpp) ----
    // The live day for day index d (YYYYMMDD): loads "ip.dat" first when d
    // is its stored day and unique visitors are not counted exactly, then as
    // the time form for 00:00:00 of d. Always mfn_p_LiveDay().
    CWebReportData* mfn_p_GetLiveDayStatData(int iDayIdx);
    // Marks t's day touched and makes it the live day. A live day of another
    // day with hits is finished first: visits idle at t closed, the open ones
    // written to "live.dat" when t's day directly follows (otherwise every
    // visit is closed and "live.dat" removed), the day saved. A new live day
    // reads "live.dat"; carried visits already idle at t are closed there.
    // Always mfn_p_LiveDay(); with the close worker on, the day left is
    // closed on the worker and the live day is the other data object.
    CWebReportData* mfn_p_GetLiveDayStatData(const CKTime& t);
    // Builds the live day's derived tables (once), adds the stored day file
    // of its day, trims and writes it. True without a live status or without
    // hits (nothing written); false, logged, when the write failed. A stored
    // file that exists but cannot be read is renamed to "<path>.bad" before
    // the live day is written, so its content is kept aside, not lost.
    // With bKeepOpen the day goes on after this save (see MakeDayClose).
    bool mfn_b_SaveCurDayData(bool bKeepOpen = false);
    // Resets and initialises d, then reads the day file of t's day into it.
    // False, with d reset, when the file is missing or cannot be read.
    bool mfn_b_LoadDayData(const CKTime& t, CExDayStatData& d);
    // Flushes the live day when t lies on it (visits settled at t, all of
    // them with bCloseAll; open visits to "live.dat"; day saved; the same day
    // continues empty); otherwise makes t's day the live day. Always true.
    // With bLast the analysis ends with this save: the day does not go on,
    // so its data object is left as it is (the report run empties the one
    // it sums in, and a table keeps its bucket count either way) and the
    // open visits and the address set are not read back.
    bool mfn_b_SaveAnalyzingData(const CKTime& t, bool bCloseAll, bool bLast = false);
    // ---- day close on a worker thread (DayClose.cpp) ----
    // With bOn, a day left for another one is handed to a worker thread and
    // the live day goes on in the store's other data object; off (the
    // default) it is closed on the caller's thread. Waits for a running close.
    void mfn_v_SetCloseWorker(bool bOn);
    // With bOn, a period's sum (mfn_p_GetStatData) reads and adds its days
    // on several threads (CParallelPeriodSum), or reads the next day file on
    // a thread of its own while the day before is added, when the sum's
    // memory stays far from the period memory guard (PeriodData.cpp); the
    // set is the one summed on the calling thread alone. Off by default.
    void mfn_v_SetReadAhead(bool bOn) { m_bReadAhead = bOn; }
    bool mfn_b_GetReadAhead() const { return m_bReadAhead; }
    // The run's thread plan (the engine sets it at the start of each
    // analysis; a store made outside a run has this machine's default):
    // the period sums, the save point's syncers and the report run ask it.
    void mfn_v_SetThreadPlan(const CThreadPlan& plan) { m_ThreadPlan = plan; }
    const CThreadPlan& mfn_x_GetThreadPlan() const { return m_ThreadPlan; }
    // The mean day-file size below which a period is summed on the
    // caller's thread alone even with reading ahead on (256 KiB; tests of
    // the sum on several threads with small days set 0).
    void mfn_v_SetReadAheadMinDayBytes(uint64_t n) { m_nReadAheadMinDayBytes = n; }
    // What reading the day file of one day for a period found.
    enum class EPeriodDay { kNone, kRead, kDamaged };
    // Waits for the day being closed on the worker and takes its outcome:
    // the record times, the day file, the save point's pending names, and
    // m_bWriteFailed when a write failed; its log lines are written here.
    // Does nothing when no close is running. Then writes a handed-over
    // address set that no close took. Never throws.
    void mfn_v_FinishDayClose();
    // What the destructor does: the day being closed is written, then the
    // folder is let go. For an owner that keeps the store past its use.
    void mfn_v_LetGo();
    // After a failed save or analysis: removes the pending and half-written
    // files of the save point that was not made, so that the folder holds
    // what the last save point left. A complete journal on disk keeps its
    // pending files (the next start finishes that save point). Call it with
    // no close running (after mfn_v_FinishDayClose). Never throws.
    void mfn_v_DropUnsavedFiles() noexcept;
    // At the end of an analysis: waits for the close, and leaves
    // m_WebReportData (where the report run sums its periods) with tables as
    // large as those of either data object.
    void mfn_v_EndLiveDays();
    // The data object of the live day: &m_WebReportData unless the close
    // worker is on.
    CWebReportData* mfn_p_LiveDay() { return m_pLiveDay; }
    // ---- a day held until its carried visits end (DayClose.cpp) ----
    // With bOn, a day left for the next calendar day with visits still open
    // is not closed at the switch: it is kept whole in the other data object
    // until every visit that may end on one of its pages has ended (their
    // exits belong to it), and closed then, once. Off by default; the
    // analysis turns it off under a visit filter, whose buffers hold visits
    // back.
    void mfn_v_SetHoldCarriedDays(bool bOn) { m_bHoldCarriedDays = bOn; }
    // The record time (naive seconds) from which mfn_b_DecideHeldDay is due;
    // INT64_MAX when no day is held.
    int64_t mfn_i64_HeldDayDueAt() const { return m_i64HeldDueAt; }
    // At time t of the live day: settles the visits that may end on a page
    // of the held day; when none is left open (or with bForce), moves their
    // exits into the held day and closes it. Otherwise the due time moves
    // to when the last of them is idle. The caller has the visitor lane
    // drained. False when the held day stays held.
    bool mfn_b_DecideHeldDay(const CKTime& t, bool bForce);

    // Called after each day file is written; has no effect in this system.
    void mfn_v_AddPageURLToPageTitlePicker(CDayStatData&) {}

    CKTime m_tmFirstRecord;
    CKTime m_tmLastRecord;
    kstringhash_map<int> m_mapDayFile;  // day-file path -> day index YYYYMMDD
    khash_map<int, std::string> m_mapReportSetFolder;  // period index -> report-set folder
    kvector<CLogFileReadState> m_vecLogFileReadState;
    CProjectData* m_pProject = nullptr;
    CProfileData* m_pProfile = nullptr;
    khash_map<int, unsigned int> m_mapTouchedDay;  // day index -> 1
    EStatDataMode m_eStatDataMode = emSDMNone;
    bool m_bLiveStatus = false;  // day files are written only while set
    CKTime m_tmDataStart;
    CKTime m_tmDataEnd;
    CWebReportData m_WebReportData;
    CDayStatDataLimitSizeProcessor m_LimitSizeProcessor;
    // The keep-all trim of the live day run on the store's thread beside a
    // close on the worker, which trims through m_LimitSizeProcessor.
    CDayStatDataLimitSizeProcessor m_BesideLimitSizeProcessor;
    int m_iUniqueIPDayIdx = 0;
    int m_iStoredUniqueIPDayIdx = 0;
    kfixed_stringmap<int> m_mapUniqueIP;  // address -> 1
    std::string m_strDataFolder;  // without a trailing '/'
    bool m_bUniqueVisitorExact = true;
    // Set on the close worker too (a damaged day file kept aside).
    std::atomic<bool> m_bDamagedDayFile{false};
    // Set when a day file, "live.dat" or "ip.dat" of the bound profile could
    // not be written since mfn_v_Init; the analysis then fails the profile
    // instead of advancing the read states past records that were lost.
    bool m_bWriteFailed = false;
    // Whether a day file of the bound profile was found damaged (or listed in
    // "main.dat" but gone) since mfn_v_Init: its day is left out of what was
    // read, so the run reports it and fails instead of passing as success.
    bool mfn_b_FoundDamagedDayFile() const { return m_bDamagedDayFile.load(std::memory_order_relaxed); }
    // Marks the store so, for a damage a copy of it found (a report set's
    // own store).
    void mfn_v_NoteDamagedDayFile() { m_bDamagedDayFile = true; }
    // The day files "main.dat" lists, for a store that holds no list of its
    // own: a report set's store reads the list of the store it was copied
    // from, which outlives it and does not change while it reads. Null: its
    // own list.
    const kstringhash_map<int>* m_pListedDayFiles = nullptr;
    // The checksum list ("sums.dat") as the last save point left it, or as
    // read by mfn_b_LoadInfoData; never changed in place, so a report set's
    // store shares it. Null: no list (nothing is checked).
    std::shared_ptr<const CStoredFileSums> m_pFileSums;

private:
    // ---- save points (SavePoint.cpp) ----
    // The name a file of the folder is written under: while an analysis
    // runs, its pending name (kept until the next save point); otherwise
    // the file itself.
    std::string WritePath(const std::string& sTarget);
    // The name a file of the folder is read from: its pending file while
    // the run holds one (a name that does not exist for a file removed at
    // the next save point).
    std::string ReadPath(const std::string& sTarget) const;
    // Removes a file of the folder, at the next save point while an
    // analysis runs.
    void RemoveAtSavePoint(const std::string& sTarget);
    // Finishes the save point of a complete journal left by a killed run,
    // and removes pending and half-written files that no journal names.
    void RecoverSavePoint();
    // Removes every pending and half-written file of the folder.
    void RemoveUnsavedFiles();
    // mfn_b_SaveInfoData without its clean-up on failure.
    bool SaveInfoDataOrThrow(bool bSyncBeside);
    // A save point whose journal is written beside its name: what making it
    // needs, and the sync of its files when it runs beside the caller.
    struct SSavePointInFlight {
        std::string sJournal, sJournalTmp;
        std::string sMain, sMainBytes;  // "main.dat" as the save point writes it
        std::vector<std::string> vecSync;  // the files the thread syncs
        std::thread thread;
        // Once synced, the thread waits under the mutex until it may make
        // the save point itself (bMayMake) or is being joined (bJoining).
        std::mutex mutex;
        std::condition_variable cv;
        bool bMayMake = false, bJoining = false;
        // Set by the thread; read once it is joined.
        bool bSynced = false;
        std::string sFailed;
        int iErr = 0;
        bool bMade = false;  // the thread made the save point
        std::exception_ptr pMakeError;  // what making it threw there
        CCapturedLogLines lines;  // the lines the thread wrote
    };
    // Ends the thread of save (letting it make the save point only when it
    // was allowed to) and writes its lines.
    static void JoinSavePointThread(SSavePointInFlight& save);
    // Gives the journal its name and does what it names (the save point is
    // made from the rename on); throws as mfn_b_SaveInfoData.
    void MakeSavePoint(SSavePointInFlight& save);
    // mfn_v_FinishSavePoint without its clean-up on failure.
    void FinishSavePointOrThrow();
    std::unique_ptr<SSavePointInFlight> m_pSaveInFlight;
    bool m_bSyncBesideReport = false;
    size_t m_nSyncBesideMinFiles = kSyncBesideMinFiles;
    void LoadUnreportedDays();
    // Reads "sums.dat" and checks the files of the folder a save point
    // writes besides the day files (day files are checked as they are
    // read). Throws, naming the file and what to do, when the list is
    // damaged or a file it names does not match; the folder is not touched.
    void LoadAndCheckFileSums();
    // Enters the size and hash of every pending file of the save point in
    // a new list, written under its pending name and entered in the save
    // point when it differs from the current one (m_pNextFileSums). Throws
    // "failed in reading <path>" / "failed in creating <path>" /
    // "failed in writing <path>".
    void WriteFileSums();
    std::shared_ptr<const CStoredFileSums> m_pNextFileSums;  // the list of the save point being made
    // Target path -> pending path, or "" for a file removed at the next
    // save point.
    std::map<std::string, std::string> m_mapPending;
    int m_iFolderLockFd = -1;
    std::string m_sLockedFolder;  // the folder m_iFolderLockFd locks, without a trailing '/'; "" unlocked
    // Which days may have a file in the folder: a close of a day that
    // cannot skips the look-up (CloseLeftDay).
    CDayFilePresence m_DayFilePresence;

    // ---- day close (DayClose.cpp) ----
    // The close of day (the live day), with the names and figures of the
    // store as they are now.
    // With bKeepOpen the day goes on later (a flush, or the end of the
    // run): its untrimmed tables are kept in the open-day state as well.
    SDayClose MakeDayClose(CWebReportData& day, bool bResetAfter, bool bKeepOpen = false);
    // Reads the stored day of iDay into d for a day to be added to: the
    // open-day state at sOpenRead when it holds that day (bOpen set), else
    // the day file at sRead. False, with d reset, as LoadDayFileAt.
    bool LoadStoredDay(int iDay, const std::string& sRead, const std::string& sOpenRead, CExDayStatData& d,
                       bool& bOpen) const;
    // Builds the derived tables and, with bWithStored, adds the stored day
    // (or keeps a damaged one aside). False, logged, when a step failed.
    // With bWithStored it runs on the store's thread; without, it touches
    // only the job's day and tables that nothing writes while an analysis
    // runs (DayClose.cpp), and may run beside the record loop.
    // Before the stored part of a day is added to this part: the depth
    // counts of the stored visitors this part counts again or holds with
    // hits are taken back from day (the stored part's rows no longer name
    // them).
    void TakeBackStoredDepths(CWebReportData& day, CExDayStatData& stored);
    bool PrepareDayClose(SDayClose& job, bool bWithStored);
    // The derived tables and the address set of day (the first step of
    // PrepareDayClose); false, logged, when it failed.
    bool PrepareLiveTables(CWebReportData& day, bool bAddressSet);
    // Whether mfn_b_SaveCurDayData writes the live day.
    bool LiveDayToSave() const;
    // mfn_b_SaveCurDayData, where the save point's run-end save may have
    // built the live day's derived tables already (iPrepared 1), or failed
    // to (-1); 0: not tried. bKeptWhole: KeepLiveDayWholeBeside flagged it.
    // nWriteThreads: SDayClose::nWriteThreads.
    bool SaveLiveDay(bool bKeepOpen, int iPrepared, bool bKeptWhole, size_t nWriteThreads = 1);

public:
    // The run's last day is encoded side by side only where the resident
    // memory now and kSideBySideStateFactor times the open-day state's
    // bytes stay within kSideBySideResidentCap: the parts are held in
    // memory strings that grow by doubling before they are written (a
    // 14.3 MB state raised a first run's peak by 16-29 MiB).
    static constexpr uint64_t kSideBySideResidentCap = 120ull << 20;
    static constexpr uint64_t kSideBySideStateFactor = 3;
    // The threads that encode the run's last day files: nPlan (the plan's
    // count) where the parts fit beside the memory the run holds, else 1.
    // i64StoredState is the size of the stored open-day state (0 or less:
    // none, as in a first run, which is at its peak memory at that close;
    // that size stands for the new state's), u64Resident the resident bytes
    // now (0: unknown).
    static size_t fn_n_LastDayWriteThreads(size_t nPlan, int64_t i64StoredState, uint64_t u64Resident);

private:
    // Whether a day holds visit ends that its close gives to the day the
    // carried visits came from (AmendCarriedExits).
    static bool HoldsEndsOfCarriedVisits(CWebReportData& day);
    // Beside a reopened day's close on the worker: flags the live day's
    // tables whole for its open-day state (the first step of RunDayClose for
    // a day that goes on) when nothing the close adds before it (a stored
    // day, carried visit ends) can change them. True when it did.
    bool KeepLiveDayWholeBeside();
    // After KeepLiveDayWholeBeside: writes the live day's open-day state to
    // its pending name unless the worker's close reads its own from there;
    // the rest of the live day's close then runs beside that close too,
    // through m_BesideLimitSizeProcessor.
    // True when written; false (nothing written) otherwise or on a failure,
    // which the close meets again. nWriteThreads: SDayClose::nWriteThreads.
    bool WriteOpenDayBeside(size_t nWriteThreads);
    // While the wait that follows WriteOpenDayBeside takes the worker's
    // close: the state that close was read from is replaced, not removed.
    bool m_bOpenDayAhead = false;
    // The stored day of a day reopened for its carried visits alone, read
    // back into job.pBase with the ends of those visits (nothing when it is
    // gone or damaged); the day's visitor table keeps only the visitors the
    // stored day names. Touches only the job and its day. Throws on a want
    // of memory.
    void ReadCarriedBase(SDayClose& job) const;
    // Whether the close of a day reopened for its carried visits reads its
    // stored day on the worker (HandOverCarriedClose) rather than here.
    bool ReadBaseOnWorker(const SDayClose& job) const;
    // Trims and writes the day, and amends the day the carried visits came
    // from. Touches only the job, its day, its trim processor (job.pLimits,
    // else m_LimitSizeProcessor) and the
    // (unchanging) project, profile and options, so it may run beside the
    // record loop. Never throws: a failure leaves job.bOk false, logged.
    void RunDayClose(SDayClose& job);
    // Takes a close's outcome on the store's thread; returns job.bOk.
    bool ApplyDayClose(const SDayClose& job);
    // Closes the live day (with hits) that is being left: on the worker, or
    // here when the worker is off.
    void CloseLeftDay();
    // Keeps the live day being left as the held day and moves the live day
    // to the other data object.
    void HoldLeftDay();
    // Starts the close of a held day whose visits are decided: on the
    // worker, or here when the worker is off.
    void CloseHeldDay(std::unique_ptr<SDayClose> pJob);
    // Gives a close job to the worker as the close in flight. bWithStored:
    // its preparation (the stored day added) ran here already; otherwise it
    // is prepared on the worker, and a day that fails there is emptied when
    // the job resets its day after writing.
    void HandOverDayClose(std::unique_ptr<SDayClose> pJob, bool bWithStored);
    // After a close that ran here and left its file's bytes: the worker
    // writes them, after the write before; the close's outcome counts the
    // file as written, and a failed write fails the run when it is waited
    // for.
    void StartDayFileWrite(SDayClose& job);
    // Gives the close of a reopened day, prepared here but for its stored
    // day, to the worker, which reads that day (ReadCarriedBase) and closes;
    // a failure there leaves job.bOk false and empties the day.
    void HandOverCarriedClose(std::unique_ptr<SDayClose> pJob);
    bool m_bHoldCarriedDays = false;
    std::unique_ptr<SDayClose> m_pHeldClose;  // the held day's close, made when it was left
    int64_t m_i64HeldDueAt = INT64_MAX;
    // Reads the day file at sPath into d (reset and initialised here); with
    // pPath, as a day to be added to a period (fn_v_LoadDayFileForSum, its
    // path tree into *pPath). False, with d reset, when there is no such file
    // or it is damaged (the reason in the debug lines). bOpenState: sPath is
    // an open-day state (fn_v_LoadOpenDayFile).
    bool LoadDayFileAt(const std::string& sPath, CExDayStatData& d, CPackedPathTree* pPath = nullptr,
                       bool bOpenState = false) const;
    CWebReportData m_SpareDay;  // the other data object of the close worker
    // m_SpareDay for m_WebReportData and the reverse.
    CWebReportData& OtherDay(const CWebReportData& day);
    // Before day's derived tables are built: they take the bucket counts of
    // the other object's, of the day closed before (DayTableSizes.h).
    void RaiseDerivedTables(CWebReportData& day);
    CWebReportData* m_pLiveDay = &m_WebReportData;
    std::unique_ptr<SDayClose> m_pClosing;  // the close on the worker, if any
    // The day files closes here left to the worker to write
    // (StartDayFileWrite).
    CDayFileWriteQueue m_DayFileWrites{m_CloseWorker};
    // Waits for the day files in writing, if any; a failure fails the run.
    void WaitForDayFileWrite();
    // Waits for them when the one at sPath may be among them.
    void WaitForDayFileWriteOf(const std::string& sPath);
    // Runs a close job here at once, beside a day file still in writing.
    void RunCloseHere(SDayClose& job, const std::function<void()>& fnJob);
    // The address set handed over at a day switch and not yet written.
    std::unique_ptr<SAddressSetWrite> m_pHandedAddressSet;
    // Takes the outcome of the close in flight, waiting for it when it runs
    // on the worker; a day file written there after a close here may still
    // be in writing (WaitForDayFileWrite).
    void WaitForDayClose();
    // Writes w to its path; false (logged by the writer) when that failed.
    static bool WriteAddressSet(const SAddressSetWrite& w);
    bool m_bCloseWorker = false;

    void InitLiveDay();
    // Reads "live.dat" into the live day (a damaged file's complete visitors
    // are kept, with an error line) and closes the carried visits idle at t.
    void LoadCarriedVisits(const CKTime& t);
    // Visits carried in from an earlier day that end on the page they came
    // with (CDayStatData::m_vecCarriedEnd) leave their exit (and bounce) to
    // the stored file of the day the visits came from; they are taken off
    // this day's rows, which are written after. So are the counts left on a
    // page without a hit here, and the visit ends of visitors without a hit
    // here. A day before that cannot be read leaves the noted exits here.
    void AmendCarriedExits(SDayClose& job);
    int m_iCarriedFromDay = 0;  // day of the visits read from "live.dat"
    // At the first live day of an analysis: when "live.dat" holds visits of
    // a stored day other than iDay, makes that day the live day again
    // with those visits alone (no hits), so that the switch to iDay ends
    // them there and closes it into its stored file.
    void ReopenCarriedDay(int iDay);
    bool m_bCarriedDayReopened = false;  // the live day is such a day
    // While an analysis runs, the visits carried over a day switch go to the
    // next day in memory, in the bytes "live.dat" would hold: that state of
    // the file is only ever read by the next day, unless a save point comes
    // before the next write or removal of "live.dat". The held bytes are
    // written to their pending file by the save point (mfn_b_SaveInfoData)
    // and dropped when the file is written or removed anew.
    void HoldCarriedVisits(const std::string& sLive);
    void DropHeldCarriedVisits();
    // Writes the held bytes to their pending file; nothing when none are
    // held. A failure sets m_bWriteFailed and throws "failed in creating
    // <path>" / "failed in writing <path>", the bytes still held.
    void WriteHeldCarriedVisits();
    std::string m_strHeldCarriedVisits;
    std::string m_strHeldCarriedPath;  // their pending file; empty: none held
    // Pending files this thread wrote for the next save point without their
    // fsync (CKFile::CUnsyncedCommits): the save point syncs them together
    // before it writes its journal.
    std::vector<std::string> m_vecUnsyncedPending;
    // "main.dat" as the last save point of this store left it: its bytes
    // and the file's identity then, so that a save point whose "main.dat"
    // would hold the same bytes leaves the file as it is.
    struct SMainFileState {
        bool bKnown = false;
        std::string sBytes;
        uint64_t nDev = 0, nIno = 0;
        int64_t i64Size = 0, i64MTimeNs = 0;
    } m_MainFile;
    // The bytes of "main.dat" for the store as it is.
    std::string MainFileBytes();
    bool MainFileUnchanged(const std::string& sPath, const std::string& sBytes) const;
    void NoteMainFile(const std::string& sPath, std::string sBytes);
    // The closed day's unique-address total after a stored day was merged in:
    // the size of its address set when that is known.
    static void SetUnionOfAddresses(const SDayClose& job, int64_t nLive, int64_t nStored);
    bool UniqueVisitorStat() const;
    // Reads the day file of the day of t into day (reset and initialised
    // here) and its path tree into path, to be added to a period; the caller
    // logs a damaged file. Another thread may call it while nothing changes
    // the store's folder or files.
    EPeriodDay ReadPeriodDay(const CKTime& t, CExDayStatData& day, CPackedPathTree& path) const;
    // As LoadDayFileAt with a path tree, for a day of a period.
    bool LoadPeriodDayAt(const std::string& sPath, CExDayStatData& d, CPackedPathTree& path) const;
    // The line of a day a period sum leaves out, in every mode, and the
    // damage mark: a damaged day file, or one "main.dat" lists that is gone.
    void NotePeriodDayLeftOut(EPeriodDay eRead, const CKTime& t);
    // Re-keys the loaded day-file entries that name another folder (the
    // folder was moved) on this one, by their file names (InfoFile.cpp).
    void RebaseDayFiles();
    // The days the sum of tStart..tLast may hold besides the sum when it
    // reads ahead (mfn_v_SetReadAhead), at most those of the sum on several
    // threads; 0 for none, also where the days are so small that handing
    // them to other threads costs more than reading and adding them here.
    // bSmallDays: the days are below m_nReadAheadMinDayBytes on average
    // (their sum on several threads adds them in runs).
    struct SSumRoom {
        size_t nDays = 0;
        bool bSmallDays = false;
    };
    SSumRoom ReadAheadRoom(const CKTime& tStart, const CKTime& tLast) const;
    // The period sum's steps around its days (PeriodData.cpp): the
    // unique-visitor cap after a day, the totals and progress at the end,
    // and the days summed on several threads.
    void CapPeriodUniqueVisitors();
    void FinishPeriodSum(CProgressCallbackData* pProgress, long long llDays);
    void SumInParallel(CParallelPeriodSum& sum, const CKTime& tStart, const CKTime& tLast,
                       CProgressCallbackData* pProgress);
    bool m_bReadAhead = false;
    CThreadPlan m_ThreadPlan;
    uint64_t m_nReadAheadMinDayBytes = 256 << 10;
    CWebReportData* PeriodByKind(int iIdx, EDayIdxType eKind, EStatDataMode eMode);

    std::string FolderFile(const char* pcszName) const { return m_strDataFolder + "/" + pcszName; }

    // Last member: destroyed (and so joined) before what its jobs use. The
    // pending files its jobs write are synced by the save point with the
    // rest (WaitForDayClose hands their names to m_vecUnsyncedPending).
    CDayCloseWorker m_CloseWorker{".pending"};
};

// Marks the store as analysing for one scope.
class CStatDataManLiveStatSetter {
public:
    explicit CStatDataManLiveStatSetter(CStatDataManager& mgr) : m_pStatDataManager(&mgr) {
        m_pStatDataManager->m_bLiveStatus = true;
    }
    ~CStatDataManLiveStatSetter() { m_pStatDataManager->m_bLiveStatus = false; }
    CStatDataManLiveStatSetter(const CStatDataManLiveStatSetter&) = delete;
    CStatDataManLiveStatSetter& operator=(const CStatDataManLiveStatSetter&) = delete;

private:
    CStatDataManager* m_pStatDataManager;
};

// Logs a failed file step of the store ("<what> <path>", followed by ": " and
// the system's text for the errno iErr unless that is 0; with unit and line
// in debug mode) and throws it as CKException.
[[noreturn]] void fn_v_ThrowStatDataFileError(const char* pcszWhat, const std::string& sPath, int iLine, int iErr = 0);
