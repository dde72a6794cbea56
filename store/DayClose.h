// SDayClose: one finished day on its way into its day file, with everything
// the close needs from the store taken when the day was handed over (file
// names, the pending names of the save point, the day the carried visits
// came from, the unique-address set's figures), so that the close can run on
// another thread while the store goes on with the next day. The outcome is
// kept here until the store takes it on its own thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/FixedStringMap.h"
#include "base/KTime.h"

class CDayStatDataLimitSizeProcessor;
class CExDayStatData;
class CWebReportData;

// The unique-address set of the day just finished, on its way into "ip.dat".
struct SAddressSetWrite {
    kfixed_stringmap<int> set;
    int iDay = 0;  // the set's day
    std::string sPath;  // where it is written (the save point's name)
};

// The open-day state: the day file of the day a run stopped in (or flushed),
// with every table whole and its referring sites not yet folded, so that the
// save that adds to the day trims and folds it once (DayFile.h). It stands
// for its day only while that day's file was written with it.
inline constexpr const char* kOpenDayFile = "openday.dat";

struct SDayClose {
    CWebReportData* pDay = nullptr;  // not owned; the store's
    CKTime tDayStart;  // 00:00:00 of the day
    int iDay = 0;  // YYYYMMDD
    std::string sTarget;  // the day file
    std::string sRead;  // where the stored day is read from
    std::string sWrite;  // where the day is written
    bool bReadIsTarget = false;  // no pending file of this run stands for it
    // The day the carried visits came from (0: none) and its file.
    int iCarriedFromDay = 0;
    std::string sFromTarget, sFromRead, sFromWrite;
    // Unique addresses counted through the store's set.
    bool bAddressSet = false;
    bool bSetIsOfDay = false;  // the set belongs to this day
    int64_t nSetCount = 0;
    bool bResetAfter = false;  // empty the day once it is written
    // The day holds only visit ends of carried visits (a stored day taken
    // up again by a later run): they are added into the stored day.
    bool bCarriedOnly = false;
    // Then: the stored day with them added, which is written instead.
    std::shared_ptr<CExDayStatData> pBase;
    // The open-day state ("openday.dat": the day untrimmed, for a day that
    // a later save adds to): where it is read from, and where this close
    // writes it (empty: the day is closed for good and the state of this
    // day, if any, is removed at the save point).
    std::string sOpenRead, sOpenWrite;
    bool bOpenBase = false;  // the stored day was read from the state
    bool bFromOpenBase = false;  // the amended earlier day was read from it
    bool bOpenWritten = false;
    // The day's derived tables and address set were built before the job was
    // made (beside the close before it): PrepareDayClose adds the stored day
    // only.
    bool bLivePrepared = false;
    // Made at a day switch with the stored day read back on the worker: the
    // next day's tables took every size this day's will have (its derived
    // tables were built before the switch, and the worker grows none of them).
    bool bNextRaised = false;
    // The day's tables were flagged whole for the open-day state already.
    bool bKeptWhole = false;
    // Its open-day state was written to sOpenWrite already.
    bool bOpenWrittenBeside = false;
    // The trim processor of the close (null: the store's own, which the
    // worker's closes use).
    CDayStatDataLimitSizeProcessor* pLimits = nullptr;
    // The close runs on the store's thread and leaves the day file's bytes
    // in sDayBytes, which StartDayFileWrite queues for the worker to write
    // to sWrite (a pending file) beside the next days.
    bool bWriteOnWorker = false;
    std::string sDayBytes;
    // Threads that encode the day's files side by side (fn_v_SaveDayFile):
    // more than 1 only for the run's last close on the store's thread, when
    // the record loop is over and the processors are free.
    size_t nWriteThreads = 1;
    // The close ran on the store's thread (its outcome is there at once).
    bool bRanHere = false;

    // Outcome.
    bool bTimesKnown = false;  // tFirst and tLast hold the merged day's bounds
    CKTime tFirst, tLast;
    bool bWriteTried = false;  // the day file's write was started
    bool bWritten = false;
    bool bFromWriteTried = false;  // the amended earlier day's write was started
    bool bOk = false;
};
