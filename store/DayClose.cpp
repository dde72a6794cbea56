// The close of a finished day: derived tables, the stored day of an earlier
// run added, the trim, the day file, and the exits of carried visits added
// to the day they came from. The close runs on the store's worker thread
// when that is on, so it works only on the day's own data object and on the
// names and figures taken when the day was handed over; the store takes the
// outcome on its own thread when it waits for the close. A day with no stored
// day to add has its derived tables built there as well: besides its own
// data they read only the options, the intranet records, the location
// database and the agent trie, all set up before the analysis starts and
// only read while it runs (the arena they allocate from takes a lock).
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "app/EventLogManager.h"
#include "base/FileUtil.h"
#include "base/FixedStrMapAllocator.h"
#include "base/KException.h"
#include "base/KFile.h"
#include "base/KSystemInfo.h"
#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "stats/DayFile.h"
#include "store/DayFileName.h"
#include "store/DayTableSizes.h"
#include "store/LogDataManager.h"
#include "store/StatDataManager.h"

namespace {
constexpr const char* kUnit = "StatDataManager";
constexpr const char* kPendingSuffix = ".pending";
// A day of fewer hits closes on the store's thread: its close is mostly
// fixed costs (the day file created, written and named, the tables
// emptied), about what handing it to the worker costs; a log of many small
// days ran about a third faster so (500 days of 44 hits).
constexpr int64_t kCloseHereMaxHits = 256;

// Empties a closed day's tables. On the worker the record loop and the
// visitor lane take arena items meanwhile: the teardown's frees (about one
// per table entry and path node) go through a pool of the worker's own, so
// that they do not take the arena's lock one by one against the loop's takes
// (under the one lock the loop spent a quarter of a big day's teardown
// waiting for it). The slots go back to the shared lists in batches, so the
// next day reuses them as it did.
void ResetDay(CWebReportData& day) {
    CFixedStrMapAllocator::CPoolScope pool(CDayCloseWorker::kFreesPerGiveBack);
    day.mfn_v_Reset();
}

// Adds o into d with the referring sites folded once: both unfolded stay so
// (the sum is folded when the day is closed); when one is folded already (a
// closed day file taken up again, or a state written before the sites were
// kept unfolded), the other is folded on its own first, since the folded one
// no longer holds what its sites were.
template <class D>
void AddFoldingSitesOnce(D& d, CExDayStatData& o) {
    if (d.m_bReferrerSitesOpen != o.m_bReferrerSitesOpen) {
        d.mfn_v_FoldOpenSites();
        o.mfn_v_FoldOpenSites();
    }
    d += o;
}
}  // namespace

void CStatDataManager::mfn_v_SetCloseWorker(bool bOn) {
    mfn_v_FinishDayClose();
    m_bCloseWorker = bOn;
}

SDayClose CStatDataManager::MakeDayClose(CWebReportData& day, bool bResetAfter, bool bKeepOpen) {
    SDayClose job;
    job.pDay = &day;
    job.tDayStart = m_tmDataStart;
    job.iDay = m_tmDataStart.GetDayIdx();
    job.sTarget = mfn_s_GetFileName(m_tmDataStart);
    job.sRead = ReadPath(job.sTarget);
    job.bReadIsTarget = job.sRead == job.sTarget;
    // The name WritePath gives; it is entered in the save point when the
    // close's outcome is taken.
    job.sWrite = m_bLiveStatus ? job.sTarget + kPendingSuffix : job.sTarget;
    m_DayFilePresence.mfn_v_NoteWritten(job.iDay);
    job.iCarriedFromDay = m_iCarriedFromDay;
    CKTime tFrom, tFromLast;
    if (m_iCarriedFromDay != 0 && m_iCarriedFromDay != job.iDay &&
        fn_b_GetTimeRangeByDayIdx(m_iCarriedFromDay, tFrom, tFromLast)) {
        job.sFromTarget = mfn_s_GetFileName(tFrom);
        job.sFromRead = ReadPath(job.sFromTarget);
        job.sFromWrite = m_bLiveStatus ? job.sFromTarget + kPendingSuffix : job.sFromTarget;
        m_DayFilePresence.mfn_v_NoteWritten(m_iCarriedFromDay);
    }
    job.bAddressSet = !UniqueVisitorStat();
    job.bSetIsOfDay = m_iUniqueIPDayIdx == job.iDay;
    job.nSetCount = static_cast<int64_t>(m_mapUniqueIP.GetCount());
    job.bResetAfter = bResetAfter;
    job.bCarriedOnly = m_bCarriedDayReopened;
    const std::string sOpen = FolderFile(kOpenDayFile);
    job.sOpenRead = ReadPath(sOpen);
    if (bKeepOpen && m_bLiveStatus) job.sOpenWrite = sOpen + kPendingSuffix;
    return job;
}

bool CStatDataManager::LoadStoredDay(int iDay, const std::string& sRead, const std::string& sOpenRead,
                                     CExDayStatData& d, bool& bOpen) const {
    bOpen = false;
    // The state of a day whose file is gone, or of another day, is not this
    // day's.
    if (!sOpenRead.empty() && fn_b_IsFileExist(sRead.c_str()) && fn_b_IsFileExist(sOpenRead.c_str()) &&
        LoadDayFileAt(sOpenRead, d, nullptr, true)) {
        if (d.m_tmFirst.GetTime() != 0 && d.m_tmFirst.GetDayIdx() == iDay) {
            bOpen = true;
            return true;
        }
    }
    return LoadDayFileAt(sRead, d);
}

bool CStatDataManager::LoadDayFileAt(const std::string& sPath, CExDayStatData& d, CPackedPathTree* pPath,
                                     bool bOpenState) const {
    auto clear = [&] {
        d.mfn_v_Reset();
        if (m_pProject && m_pProfile) d.mfn_v_Init(*m_pProject, *m_pProfile);
    };
    clear();
    if (!fn_b_IsFileExist(sPath.c_str())) return false;
    try {
        // A stored day file (not this run's pending one) is read only when
        // it is the one its save point wrote: damage in its bytes would
        // otherwise give other figures (a first time of 9999-12-31).
        const size_t nSlash = sPath.rfind('/');
        const std::string sName = nSlash == std::string::npos ? sPath : sPath.substr(nSlash + 1);
        std::string sWhy;
        if (const auto pSums = m_pFileSums;
            pSums && fn_b_IsDayFileName(sName.c_str()) && !pSums->mfn_b_Matches(sPath, sName, sWhy))
            throw CKException(fn_s_Format("%s: %s", sPath.c_str(), sWhy.c_str()));
        if (pPath) {
            fn_v_LoadDayFileForSum(sPath, d, *pPath);
        } else if (bOpenState) {
            fn_v_LoadOpenDayFile(sPath, d);
        } else {
            fn_v_LoadDayFile(sPath, d);
        }
        return true;
    } catch (const CKException& e) {
        KVSA_DEBUG_ERROR_MSG("exception catched");
        KVSA_DEBUG_ERROR_MSG(e.what());
    } catch (...) {
        KVSA_DEBUG_ERROR_MSG("exception catched");
    }
    clear();
    return false;
}

void CStatDataManager::SetUnionOfAddresses(const SDayClose& job, int64_t nLive, int64_t nStored) {
    // Addresses seen both before and in this run count once. The day's
    // address set is their union when the stored day had one; otherwise (a
    // day file of an earlier version) the merged address table holds the
    // union unless the stored day was trimmed, and the address set of the
    // run holds it when it belongs to this day: each of those figures is at
    // most the true union, so the largest is kept.
    CWebReportData& day = *job.pDay;
    if (day.m_AddressSet.mfn_b_IsKnown()) {
        day.m_TotalData.m_i64UniqueVisitors = static_cast<int64_t>(day.m_AddressSet.mfn_n_GetCount());
        return;
    }
    int64_t n = std::max(nLive, nStored);
    int64_t nTable = 0;
    for (auto& e : day.m_mapRemoteHost)
        if (e.value.m_i64Hits > 0) ++nTable;
    n = std::max(n, nTable);
    if (job.bSetIsOfDay) n = std::max(n, job.nSetCount);
    day.m_TotalData.m_i64UniqueVisitors = n;
}

bool CStatDataManager::HoldsEndsOfCarriedVisits(CWebReportData& day) {
    // What AmendCarriedExits moves: the ends it was handed, and rows
    // without hits that hold ends.
    if (!day.m_vecCarriedEnd.empty()) return true;
    for (auto& e : day.m_mapFile)
        if (e.value.m_i64Hits <= 0 && (e.value.m_dwExits || e.value.m_dwBounces)) return true;
    for (auto& e : day.m_mapClientHost) {
        const CClientHostStatData& v = e.value;
        if (v.m_i64Hits <= 0 && (v.m_dwSinglePageVisits || v.m_dwMultiPageVisits) && !e.key.mfn_b_IsEmpty())
            return true;
    }
    return false;
}

bool CStatDataManager::KeepLiveDayWholeBeside() {
    CWebReportData& day = *m_pLiveDay;
    // No stored day of its own (read and added before the flags are set),
    // and nothing taken out for the day before; the worker's day is another.
    if (!m_pProfile || m_bCarriedDayReopened || HoldsEndsOfCarriedVisits(day) ||
        fn_b_IsFileExist(ReadPath(mfn_s_GetFileName(m_tmDataStart)).c_str()))
        return false;
    try {
        m_BesideLimitSizeProcessor.mfn_i_ProcessDataKeepingAll(*m_pProfile, day);
        return true;
    } catch (...) {
        // The close sets the flags again, and fails as it would.
        KVSA_DEBUG_ERROR_MSG("exception catched");
    }
    return false;
}

bool CStatDataManager::WriteOpenDayBeside(size_t nWriteThreads) {
    // The worker's close read the state stored before this run (the pending
    // name is written by this run's saves alone).
    const std::string sOpen = FolderFile(kOpenDayFile);
    if (!m_pClosing || m_pClosing->sOpenRead != sOpen) return false;
    try {
        fn_v_SaveOpenDayFile(sOpen + kPendingSuffix, *m_pLiveDay, nWriteThreads);
        return true;
    } catch (...) {
        KVSA_DEBUG_ERROR_MSG("exception catched");
    }
    return false;
}

void CStatDataManager::AmendCarriedExits(SDayClose& job) {
    if (job.sFromTarget.empty()) return;
    CWebReportData& day = *job.pDay;
    // Visits that ended on the page they came with: their exits leave this
    // day's rows (before the rows are written), whatever hits the rows
    // have here. Only for the day's own tables (a reopened day's base has
    // no day before to give them to).
    std::vector<CDayStatData::CCarriedEnd> carried;
    if (!job.pBase) carried.swap(day.m_vecCarriedEnd);
    struct SLate {
        std::string sKey;
        unsigned int nExits, nBounces;
    };
    std::vector<SLate> late;
    for (auto& e : day.m_mapFile)
        if (e.value.m_i64Hits <= 0 && (e.value.m_dwExits || e.value.m_dwBounces))
            late.push_back({e.key.c_str(), e.value.m_dwExits, e.value.m_dwBounces});
    // Visitors whose carried visit ended here without a hit: their rows of
    // this day have no hits and are not written (countries aside), so the
    // visit's end goes to the visitor and its department and network rows
    // in the day it came from.
    CExDayStatData ended;
    for (auto& e : job.pDay->m_mapClientHost) {
        const CClientHostStatData& v = e.value;
        if (v.m_i64Hits <= 0 && (v.m_dwSinglePageVisits || v.m_dwMultiPageVisits) && !e.key.mfn_b_IsEmpty())
            ended.m_mapClientHost[e.key.c_str()] = v;
    }
    if (carried.empty() && late.empty() && ended.m_mapClientHost.IsEmpty()) return;
    CExDayStatData from;
    bool bOpen = false;
    // The day before's file may still be in writing after its close here
    // (a close on the worker starts after that write).
    if (job.bRanHere) {
        WaitForDayFileWriteOf(job.sFromRead);
        WaitForDayFileWriteOf(job.sFromWrite);
    }
    if (!LoadStoredDay(job.iCarriedFromDay, job.sFromRead, job.sOpenRead, from, bOpen))
        return;  // gone or damaged: nothing to add to (the exits stay here)
    bool bAdded = false;
    for (const CDayStatData::CCarriedEnd& c : carried) {
        CWebFileStatData* pHere = nullptr;
        CWebFileStatData* pFrom = nullptr;
        if (!day.m_mapFile.Lookup(c.m_strPage.c_str(), pHere) || pHere->m_i64Hits <= 0 || pHere->m_dwExits == 0 ||
            (c.m_bBounce && pHere->m_dwBounces == 0) || !from.m_mapFile.Lookup(c.m_strPage.c_str(), pFrom))
            continue;  // a row without hits goes with the others below
        --pHere->m_dwExits;
        ++pFrom->m_dwExits;
        if (c.m_bBounce) {
            --pHere->m_dwBounces;
            ++pFrom->m_dwBounces;
        }
        bAdded = true;
    }
    for (const SLate& l : late) {
        CWebFileStatData* pFile = nullptr;
        if (!from.m_mapFile.Lookup(l.sKey.c_str(), pFile)) continue;
        pFile->m_dwExits += l.nExits;
        pFile->m_dwBounces += l.nBounces;
        bAdded = true;
    }
    if (!ended.m_mapClientHost.IsEmpty()) {
        for (auto& e : ended.m_mapClientHost) {
            CClientHostStatData* pV = nullptr;
            if (!from.m_mapClientHost.Lookup(e.key.c_str(), pV)) continue;
            pV->m_dwSinglePageVisits += e.value.m_dwSinglePageVisits;
            pV->m_dwMultiPageVisits += e.value.m_dwMultiPageVisits;
        }
        // Countries are written with or without hits: this day's rows keep
        // the ends there.
        ended.mfn_v_GenerateIntranetDeptData();
        ended.mfn_v_GenerateIPMap();
        from.mfn_v_AddParts(ended, 0,
                            CExDayStatData::kAddDept | CExDayStatData::kAddClassANet | CExDayStatData::kAddClassBNet |
                                CExDayStatData::kAddClassCNet);
        bAdded = true;
    }
    // Nothing to add: the stored day stays as it was written.
    if (!bAdded) return;
    // Closed for good now (a state read for it goes at the save point).
    from.mfn_v_FoldOpenSites();
    // A day read back carries no save marks: the same trim as any day save
    // marks what the file keeps (everything it held, being trimmed before).
    if (m_pProfile) (job.pLimits ? *job.pLimits : m_LimitSizeProcessor).mfn_i_ProcessData(*m_pProfile, from);
    job.bFromWriteTried = true;
    job.bFromOpenBase = bOpen;
    fn_v_SaveDayFile(job.sFromWrite, from);
}

void CStatDataManager::TakeBackStoredDepths(CWebReportData& day, CExDayStatData& stored) {
    // One run counts a visitor once in its day's depths, by its state at the
    // day's end: a visitor the stored part counted that this part counts
    // again, or that comes back here (its depth is this part's then, or none
    // while its visit is open), leaves the stored count.
    // A visitor whose visits here had no page and ended none before is
    // counted by the last visit of the stored part.
    if (day.m_vecVisitDepth.size() != CExDayStatData::kVisitDepthCount) return;
    for (auto& e : day.m_mapClientHost) {
        CClientHostStatData& v = e.value;
        if (v.m_i64Hits <= 0 && v.m_iDepthCounted < 0) continue;
        CClientHostStatData* pStored = nullptr;
        if (!stored.m_mapClientHost.Lookup(e.key.c_str(), pStored)) continue;
        if (pStored->m_iDepthCounted >= 0) --day.m_vecVisitDepth[static_cast<size_t>(pStored->m_iDepthCounted)];
        if (v.m_iDepthCounted >= 0 && !v.m_pPathNode && (v.m_dwFlags & kStatFlagDepthSet) == 0 &&
            pStored->m_iLastVisitDepth >= 0) {
            --day.m_vecVisitDepth[static_cast<size_t>(v.m_iDepthCounted)];
            v.m_iDepthCounted = pStored->m_iLastVisitDepth;
            ++day.m_vecVisitDepth[static_cast<size_t>(v.m_iDepthCounted)];
        }
        pStored->m_iDepthCounted = pStored->m_iLastVisitDepth = -1;
    }
}

void CStatDataManager::ReadCarriedBase(SDayClose& job) const {
    CWebReportData& day = *job.pDay;
    // Only visit ends to add: the stored day read back is the day written,
    // so that its tables keep their order and the trim keeps what it kept
    // before. A carried visitor that trim left out stays out (its visit end
    // is in the other tables all the same); the visits still open stay
    // marked open. Gone or damaged: there is no day to add the visit ends
    // to, and nothing is written.
    auto pBase = std::make_shared<CExDayStatData>();
    if (!LoadStoredDay(job.iDay, job.sRead, job.sOpenRead, *pBase, job.bOpenBase)) return;
    // Visits stored open and ended now: a visitor of the day counts by the
    // depth of that visit, as one whose visit ended in its day does; the
    // day's tables, built before, hold those counts (also when the stored
    // day's trim left the visitor out). A visit without a page counts its
    // visitor by the depth of its visit ended before, which live.dat
    // carries.
    CClientHostMap carried;
    carried = day.m_mapClientHost;
    day.m_mapClientHost.RemoveAll();
    for (auto& e : carried) {
        CClientHostStatData* pV = nullptr;
        if (pBase->m_mapClientHost.Lookup(e.key.c_str(), pV)) day.m_mapClientHost[e.key.c_str()] = e.value;
    }
    AddFoldingSitesOnce(*pBase, day);
    for (auto& e : day.m_mapClientHost) {
        const CClientHostStatData& v = e.value;
        CClientHostStatData* pV = nullptr;
        if ((v.m_dwFlags & kStatFlagVisitOpen) == 0 || !pBase->m_mapClientHost.Lookup(e.key.c_str(), pV)) continue;
        pV->m_dwFlags |= kStatFlagVisitOpen;
        pV->m_vecPageFile = v.m_vecPageFile;
        pV->m_strReferrerKey = v.m_strReferrerKey;
    }
    job.pBase = std::move(pBase);
}

bool CStatDataManager::PrepareLiveTables(CWebReportData& day, bool bAddressSet) {
    try {
        // The sites are folded once the day is whole (RunDayClose).
        if (m_pProject && m_pProfile) day.mfn_v_PreprocessData(*m_pProject, *m_pProfile, false);
        // The day's addresses go with it into its file, so that a later
        // piece of the day counts each address once (adding the stored day
        // unites the sets).
        if (bAddressSet)
            day.m_AddressSet.mfn_v_SetFrom(day.m_mapRemoteHost);
        else
            day.m_AddressSet.mfn_v_Reset();
        return true;
    } catch (const CKException& e) {
        KVSA_DEBUG_ERROR_MSG("exception catched");
        KVSA_DEBUG_ERROR_MSG(e.what());
    } catch (...) {
        KVSA_DEBUG_ERROR_MSG("exception catched");
    }
    return false;
}

bool CStatDataManager::PrepareDayClose(SDayClose& job, bool bWithStored) {
    CWebReportData& day = *job.pDay;
    if (!job.bLivePrepared && !PrepareLiveTables(day, job.bAddressSet)) return false;
    try {
        if (!bWithStored) return true;
        if (job.bCarriedOnly) {
            ReadCarriedBase(job);
            return true;
        }
        CExDayStatData stored;
        const int64_t nLiveUnique = day.m_TotalData.m_i64UniqueVisitors;
        if (LoadStoredDay(job.iDay, job.sRead, job.sOpenRead, stored, job.bOpenBase)) {
            TakeBackStoredDepths(day, stored);
            AddFoldingSitesOnce(day, stored);
            if (job.bAddressSet) SetUnionOfAddresses(job, nLiveUnique, stored.m_TotalData.m_i64UniqueVisitors);
        } else if (job.bReadIsTarget && fn_b_IsFileExist(job.sTarget.c_str())) {
            // Writing the live day alone would lose the stored content:
            // keep the damaged file aside under another name.
            const std::string sAside = job.sTarget + ".bad";
            if (std::rename(job.sTarget.c_str(), sAside.c_str()) != 0)
                fn_v_ThrowStatDataFileError("failed in keeping aside", job.sTarget, __LINE__, errno);
            LOG("ERROR! damaged day file %s kept as %s", job.sTarget.c_str(), sAside.c_str());
            m_bDamagedDayFile = true;
        }
        return true;
    } catch (const CKException& e) {
        KVSA_DEBUG_ERROR_MSG("exception catched");
        KVSA_DEBUG_ERROR_MSG(e.what());
    } catch (...) {
        KVSA_DEBUG_ERROR_MSG("exception catched");
    }
    return false;
}

void CStatDataManager::RunDayClose(SDayClose& job) {
    CWebReportData& day = *job.pDay;
    try {
        if (job.bCarriedOnly && !job.pBase) {
            job.bOk = true;
            if (job.bResetAfter) day.mfn_v_Reset();
            return;
        }
        CExDayStatData& out = job.pBase ? *job.pBase : day;
        CDayStatDataLimitSizeProcessor& limits = job.pLimits ? *job.pLimits : m_LimitSizeProcessor;
        // First, so that the exits it gives to the day before leave this
        // day's state and file.
        AmendCarriedExits(job);
        if (m_pProfile && !job.sOpenWrite.empty()) {
            // The day goes on later: its tables are kept whole beside the
            // day file, for the save that adds to it.
            if (!job.bOpenWrittenBeside) {
                if (!job.bKeptWhole) limits.mfn_i_ProcessDataKeepingAll(*m_pProfile, out);
                fn_v_SaveOpenDayFile(job.sOpenWrite, out, job.nWriteThreads);
            }
            job.bOpenWritten = true;
        }
        // The day file shows the day as far as it goes, its sites folded.
        out.mfn_v_FoldOpenSites();
        // A stored day read back whole is trimmed as the live day is; one
        // that was trimmed when written keeps what it held.
        if (m_pProfile && job.pBase && !job.bOpenBase)
            limits.mfn_i_ProcessDataKeepingAll(*m_pProfile, out);
        else if (m_pProfile)
            limits.mfn_i_ProcessData(*m_pProfile, out);
        job.tFirst = out.m_tmFirst;
        job.tLast = out.m_tmLast;
        job.bTimesKnown = true;
        job.bWriteTried = true;
        if (job.bWriteOnWorker) {
            job.sDayBytes = fn_s_GetDayFileBytes(job.sWrite, out, job.nWriteThreads);
        } else {
            fn_v_SaveDayFile(job.sWrite, out, job.nWriteThreads);
            job.bWritten = true;
        }
        job.bOk = true;
    } catch (const CKException& e) {
        KVSA_DEBUG_ERROR_MSG("exception catched");
        KVSA_DEBUG_ERROR_MSG(e.what());
    } catch (...) {
        KVSA_DEBUG_ERROR_MSG("exception catched");
    }
    // The stored day read back (a whole reopened day: the largest teardown
    // of an appended run) goes after the store's thread is told, on the
    // worker; on the store's thread at once.
    m_CloseWorker.mfn_v_DropAfterDone(std::move(job.pBase));
    if (job.bResetAfter) ResetDay(day);
}

bool CStatDataManager::ApplyDayClose(const SDayClose& job) {
    if (job.bTimesKnown) {
        if (m_tmFirstRecord.GetTime() != 0) {
            if (job.tFirst.GetTime() < m_tmFirstRecord.GetTime()) m_tmFirstRecord = job.tFirst;
            if (job.tLast.GetTime() > m_tmLastRecord.GetTime()) m_tmLastRecord = job.tLast;
        } else {
            m_tmFirstRecord = job.tFirst;
            m_tmLastRecord = job.tLast;
        }
    }
    if (job.bWriteTried) WritePath(job.sTarget);
    if (job.bWritten) {
        m_mapDayFile[job.sTarget] = job.iDay;
        mfn_v_AddPageURLToPageTitlePicker(*job.pDay);
    }
    if (job.bFromWriteTried) WritePath(job.sFromTarget);
    // The open-day state goes with the day file it was written with; a day
    // closed for good out of it (or amended) leaves no state behind.
    const std::string sOpen = FolderFile(kOpenDayFile);
    if (job.bOpenWritten)
        WritePath(sOpen);
    else if (((job.bOpenBase && job.bWriteTried) || job.bFromOpenBase) && !m_bOpenDayAhead)
        RemoveAtSavePoint(sOpen);
    return job.bOk;
}

CWebReportData& CStatDataManager::OtherDay(const CWebReportData& day) {
    return &day == &m_WebReportData ? m_SpareDay : m_WebReportData;
}

void CStatDataManager::RaiseDerivedTables(CWebReportData& day) {
    // The other object closed the day before (its close is done) or never
    // held one; the derived tables of day are still empty.
    fn_v_RaiseDerivedTableSizes(day, OtherDay(day));
}

void CStatDataManager::CloseLeftDay() {
    // A handed-over address set waits for the save point or the next read
    // of "ip.dat", wherever the day closes.
    WaitForDayClose();
    // After a close that failed no later day is written: the run fails at
    // the caller's next check.
    if (m_bWriteFailed) return;
    if (!m_bCloseWorker || !m_bLiveStatus) {
        // The day's pending files are synced with the save point's, as a
        // worker's are: one fsync group per save point, not one per day.
        CKFile::CUnsyncedCommits unsynced(m_vecUnsyncedPending, kPendingSuffix);
        if (!mfn_b_SaveCurDayData()) m_bWriteFailed = true;
        return;
    }
    RaiseDerivedTables(*m_pLiveDay);
    // Asked before the job notes the day as one it may write. Only the
    // store writes in its folder while it holds the folder's lock.
    const bool bSurelyNoStored = !m_strDataFolder.empty() && m_sLockedFolder == m_strDataFolder &&
                                 m_DayFilePresence.mfn_b_SurelyAbsent(m_strDataFolder, m_tmDataStart.GetDayIdx());
    auto pClose = std::make_unique<SDayClose>(MakeDayClose(*m_pLiveDay, true));
    // Its stored day is looked for and read here.
    WaitForDayFileWriteOf(pClose->sRead);
    CWebReportData& next = OtherDay(*m_pLiveDay);
    // Without a stored day to add, the close grows only the derived tables,
    // which the next day fills at its own close: the next day may start at
    // once (DayTableSizes.h). The close before is done and nothing else
    // writes the day's file, so a file missing now is missing when the
    // close runs.
    const bool bWithStored = !bSurelyNoStored && fn_b_IsFileExist(pClose->sRead.c_str());
    const bool bBaseOnWorker = bWithStored && ReadBaseOnWorker(*pClose);
    if (bWithStored && !PrepareDayClose(*pClose, !bBaseOnWorker)) {
        ApplyDayClose(*pClose);
        m_bWriteFailed = true;
        return;
    }
    // With a stored day added, the tables are as large as this day's will
    // be; without, all but the derived ones are. Reading the stored day of
    // a reopened day back changes no table size of its own (see
    // ReadBaseOnWorker).
    fn_v_RaiseTableSizes(next, *m_pLiveDay);
    m_pLiveDay = &next;
    if (bBaseOnWorker) {
        pClose->bNextRaised = true;
        HandOverCarriedClose(std::move(pClose));
        return;
    }
    HandOverDayClose(std::move(pClose), bWithStored);
}

bool CStatDataManager::ReadBaseOnWorker(const SDayClose& job) const {
    // A day reopened for the visits a run left open adds them to its stored
    // day, read back whole: on the worker, beside the next day's records,
    // the store's thread does not wait for that read. Nothing the next day
    // starts from depends on it: the read fills the stored day's own object,
    // and of the reopened day it empties and refills the visitor table with
    // fewer entries (a table keeps its bucket count when emptied and grows
    // only past it) and folds the referring sites in place (values only).
    if (!job.bCarriedOnly) return false;
    // The record loop's memory guard reads the arena's footprint, which the
    // read grows: only a read that cannot bring it near the guard either way
    // runs beside the loop, so that the guard fires (or not) alike.
    constexpr uint64_t kArenaBytesPerFileByte = 8;  // as a day read for a period sum
    uint64_t nFileBytes = 0;
    for (const std::string* pPath : {&job.sRead, &job.sOpenRead}) {
        const int64_t n = pPath->empty() ? 0 : fn_i64_ProbeFileSize(pPath->c_str());
        if (n > 0) nFileBytes += static_cast<uint64_t>(n);
    }
    const uint64_t nGuard = g_SystemInfo.mfn_i64_GetPhyMemSize() / 4;
    return g_FixedStrMapAllocator.mfn_n_GetAllocSize() + kArenaBytesPerFileByte * nFileBytes < nGuard / 2;
}

void CStatDataManager::HandOverCarriedClose(std::unique_ptr<SDayClose> pJob) {
    m_pClosing = std::move(pJob);
    SDayClose* pClosing = m_pClosing.get();
    WaitForDayFileWrite();
    m_CloseWorker.mfn_v_Start([this, pClosing] {
        // The stored day's many small items come from a pool of the
        // worker's own, so that the record loop's takes beside it do not
        // wait for the arena's lock.
        CFixedStrMapAllocator::CPoolScope pool;
        bool bRead = false;
        try {
            ReadCarriedBase(*pClosing);
            bRead = true;
        } catch (const CKException& e) {
            KVSA_DEBUG_ERROR_MSG("exception catched");
            KVSA_DEBUG_ERROR_MSG(e.what());
        } catch (...) {
            KVSA_DEBUG_ERROR_MSG("exception catched");
        }
        if (bRead) {
            RunDayClose(*pClosing);
        } else {
            // Not written: the failure fails the run when the close is
            // taken; the day's object is emptied for a later day.
            pClosing->pBase.reset();
            if (pClosing->bResetAfter) pClosing->pDay->mfn_v_Reset();
        }
    });
}

void CStatDataManager::WaitForDayFileWrite() {
    const bool bOk = m_DayFileWrites.mfn_b_WaitAll();
    m_CloseWorker.mfn_v_TakeUnsyncedNames(m_vecUnsyncedPending);
    if (!bOk) m_bWriteFailed = true;
}

void CStatDataManager::WaitForDayFileWriteOf(const std::string& sPath) {
    if (m_DayFileWrites.mfn_b_Holds(sPath)) WaitForDayFileWrite();
}

void CStatDataManager::RunCloseHere(SDayClose& job, const std::function<void()>& fnJob) {
    job.bRanHere = true;
    // The pending files it writes itself (an amended day before, an open-day
    // state) are synced with the save point's, as a worker's are.
    CKFile::CUnsyncedCommits unsynced(m_vecUnsyncedPending, kPendingSuffix);
    try {
        fnJob();
    } catch (...) {
        job.bOk = false;
    }
}

void CStatDataManager::StartDayFileWrite(SDayClose& job) {
    if (!job.bOk || job.sDayBytes.empty()) return;
    if (m_DayFileWrites.mfn_n_Queued() >= CDayFileWriteQueue::kMaxQueued) WaitForDayFileWrite();
    // After a failed write no later day is written.
    bool bAdded = false;
    if (!m_bWriteFailed) {
        try {
            bAdded = m_DayFileWrites.mfn_b_Add(job.sWrite, job.sDayBytes);
            if (!bAdded) m_bWriteFailed = true;
        } catch (const CKException& e) {
            KVSA_DEBUG_ERROR_MSG("exception catched");
            KVSA_DEBUG_ERROR_MSG(e.what());
        }
    }
    job.bWritten = bAdded;
    if (!bAdded) job.bOk = false;
}

void CStatDataManager::HandOverDayClose(std::unique_ptr<SDayClose> pJob, bool bWithStored) {
    m_pClosing = std::move(pJob);
    SDayClose* pClosing = m_pClosing.get();
    // A small day closes here, beside the day file the worker may still be
    // writing for the close before (this one reads and writes other
    // files), and hands the write of its pending file to the worker: the
    // bytes go to disk beside the next day's records.
    const bool bHere = pClosing->pDay->m_TotalData.m_i64Hits < kCloseHereMaxHits;
    pClosing->bWriteOnWorker = bHere && pClosing->sWrite != pClosing->sTarget;
    if (!bHere) WaitForDayFileWrite();
    auto start = [this, pClosing, bHere](std::function<void()> fnJob) {
        if (!bHere) {
            m_CloseWorker.mfn_v_Start(std::move(fnJob));
            return;
        }
        RunCloseHere(*pClosing, fnJob);
        StartDayFileWrite(*pClosing);
    };
    if (bWithStored) {
        start([this, pClosing] { RunDayClose(*pClosing); });
        return;
    }
    // The derived-table step reads the shared agent trie, which the record
    // loop reads too: it is built here, never on the worker.
    CLogDataManager& dm = CLogDataManager::X();
    if (!dm.mfn_x_GetAgentSearchTree().mfn_b_IsBuildTree()) dm.mfn_v_BuildAgentSearchTree();
    start([this, pClosing] {
        if (PrepareDayClose(*pClosing, false)) {
            RunDayClose(*pClosing);
        } else if (pClosing->bResetAfter) {
            // The day is not written (the failure fails the run when the
            // close is taken); its object is emptied for a later day.
            pClosing->pDay->mfn_v_Reset();
        }
    });
}

void CStatDataManager::HoldLeftDay() {
    WaitForDayClose();
    if (m_bWriteFailed) return;
    RaiseDerivedTables(*m_pLiveDay);
    m_pHeldClose = std::make_unique<SDayClose>(MakeDayClose(*m_pLiveDay, true));
    CWebReportData& next = OtherDay(*m_pLiveDay);
    fn_v_RaiseTableSizes(next, *m_pLiveDay);
    m_pLiveDay = &next;
    // A visit open at midnight is idle by the session length after it at
    // the latest, unless its visitor comes back.
    const int64_t nSession =
        static_cast<int64_t>(CLogDataManager::X().mfn_x_GetWebLogOption().m_dwSessionLength) * 60;
    m_i64HeldDueAt = static_cast<int64_t>(m_tmDataEnd.GetTime()) + 1 + nSession;
}

bool CStatDataManager::mfn_b_DecideHeldDay(const CKTime& t, bool bForce) {
    if (!m_pHeldClose) return true;
    CWebReportData& live = *m_pLiveDay;
    if (!bForce) {
        const int64_t i64OpenUntil = live.mfn_i64_SettleVisitsOfDayBefore(t);
        if (i64OpenUntil != 0) {
            m_i64HeldDueAt = i64OpenUntil;
            return false;
        }
    }
    live.mfn_v_MoveExitsToDayBefore(*m_pHeldClose->pDay);
    m_i64HeldDueAt = INT64_MAX;
    CloseHeldDay(std::move(m_pHeldClose));
    return true;
}

void CStatDataManager::CloseHeldDay(std::unique_ptr<SDayClose> pJob) {
    WaitForDayClose();
    SDayClose& job = *pJob;
    if (m_bCloseWorker)
        WaitForDayFileWriteOf(job.sRead);
    else
        WaitForDayFileWrite();
    if (m_bWriteFailed) {
        job.pDay->mfn_v_Reset();
        return;
    }
    if (!m_bCloseWorker) {
        CKFile::CUnsyncedCommits unsynced(m_vecUnsyncedPending, kPendingSuffix);
        if (PrepareDayClose(job, true)) RunDayClose(job);
        if (!ApplyDayClose(job)) m_bWriteFailed = true;
        if (!job.bWriteTried) job.pDay->mfn_v_Reset();
        return;
    }
    const bool bWithStored = fn_b_IsFileExist(job.sRead.c_str());
    const bool bBaseOnWorker = bWithStored && ReadBaseOnWorker(job);
    if (bWithStored && !PrepareDayClose(job, !bBaseOnWorker)) {
        ApplyDayClose(job);
        m_bWriteFailed = true;
        job.pDay->mfn_v_Reset();
        return;
    }
    // A held day's job resets its day after writing (HoldLeftDay).
    if (bBaseOnWorker) {
        HandOverCarriedClose(std::move(pJob));
        return;
    }
    HandOverDayClose(std::move(pJob), bWithStored);
}

void CStatDataManager::mfn_v_EndLiveDays() {
    mfn_b_DecideHeldDay(CKTime(0), true);
    mfn_v_FinishDayClose();
    // The report run sums its periods in m_WebReportData: its tables take
    // the sizes the one data object of a run on one thread would have, the
    // derived ones also when it held the last day (filled in the other).
    fn_v_RaiseTableSizes(m_WebReportData, m_SpareDay);
}

void CStatDataManager::WaitForDayClose() {
    if (!m_pClosing) return;
    bool bRan = true;
    if (!m_pClosing->bRanHere) {
        bRan = m_CloseWorker.mfn_b_Wait();
        m_CloseWorker.mfn_v_TakeUnsyncedNames(m_vecUnsyncedPending);
    }
    if (!bRan || !ApplyDayClose(*m_pClosing)) m_bWriteFailed = true;
    m_pClosing.reset();
}

void CStatDataManager::mfn_v_FinishDayClose() {
    WaitForDayClose();
    WaitForDayFileWrite();
    mfn_v_WriteHandedUniqueIPData();
}
