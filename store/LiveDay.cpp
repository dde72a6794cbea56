// The live day of an analysis and the day files it is saved into. Every save
// merges the live day with the stored file of the same day, so a day may be
// saved any number of times and its file always holds the sum.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <vector>

#include "app/EventLogManager.h"
#include "base/FileUtil.h"
#include "base/Globals.h"
#include "base/KException.h"
#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "stats/DayFile.h"
#include "store/StatDataManager.h"

namespace {
constexpr const char* kUnit = "StatDataManager";
}  // namespace

void CStatDataManager::InitLiveDay() {
    m_WebReportData.mfn_v_Reset();
    if (m_pProject && m_pProfile) m_WebReportData.mfn_v_Init(*m_pProject, *m_pProfile);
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
    if (m_eStatDataMode == emSDMDay) {
        if (iDay == m_tmDataStart.GetDayIdx()) return &m_WebReportData;
        if (m_WebReportData.m_TotalData.m_i64Hits > 0) {
            // Visits go on into the next day only; a jump to any other day
            // (later, or back in time) closes them all in the finished day.
            const int iNext = CKTime(m_tmDataEnd.GetTime() + 1).GetDayIdx();
            const bool bCarry = iDay == iNext;
            m_WebReportData.mfn_v_ProcessClientHostData(t, !bCarry);
            if (bCarry) {
                try {
                    m_WebReportData.mfn_b_SaveLiveVisitorData(WritePath(sLive));
                } catch (const CKException&) {
                    // Logged by the writer; the day fails below.
                    m_bWriteFailed = true;
                }
            } else {
                RemoveAtSavePoint(sLive);
            }
            if (!mfn_b_SaveCurDayData()) m_bWriteFailed = true;
        }
    }
    m_eStatDataMode = emSDMDay;
    fn_b_GetTimeRangeByDayIdx(iDay, m_tmDataStart, m_tmDataEnd);
    InitLiveDay();
    LoadCarriedVisits(t);
    return &m_WebReportData;
}

void CStatDataManager::LoadCarriedVisits(const CKTime& t) {
    const std::string sLive = ReadPath(FolderFile("live.dat"));
    if (!m_WebReportData.mfn_b_LoadLiveVisitorData(sLive))
        fn_v_LogError("StatDataManager", __LINE__,
                      fn_s_Format("damaged %s: only its complete visitors were kept", sLive.c_str()));
    m_iCarriedFromDay = 0;
    for (auto& e : m_WebReportData.m_mapClientHost)
        if (e.value.m_i64Hits <= 0 && e.value.m_tmLastAccess.GetTime() != 0)
            m_iCarriedFromDay = std::max(m_iCarriedFromDay, e.value.m_tmLastAccess.GetDayIdx());
    // A carried visit idle at t (a stale file of an earlier run, or a first
    // record long after midnight) ends here, in the day it timed out in.
    m_WebReportData.mfn_v_CloseIdleCarriedVisits(t);
}

bool CStatDataManager::mfn_b_LoadDayData(const CKTime& t, CExDayStatData& d) {
    d.mfn_v_Reset();
    if (m_pProject && m_pProfile) d.mfn_v_Init(*m_pProject, *m_pProfile);
    const std::string sPath = ReadPath(mfn_s_GetFileName(t));
    if (!fn_b_IsFileExist(sPath.c_str())) return false;
    try {
        fn_v_LoadDayFile(sPath, d);
        return true;
    } catch (const CKException& e) {
        KVSA_DEBUG_ERROR_MSG("exception catched");
        KVSA_DEBUG_ERROR_MSG(e.what());
    } catch (...) {
        KVSA_DEBUG_ERROR_MSG("exception catched");
    }
    d.mfn_v_Reset();
    if (m_pProject && m_pProfile) d.mfn_v_Init(*m_pProject, *m_pProfile);
    return false;
}

void CStatDataManager::SetUnionOfAddresses(int64_t nLive, int64_t nStored) {
    // Addresses seen both before and in this run count once: the merged
    // address table holds their union (unless the stored day was trimmed),
    // and the address set holds it when it belongs to this day. Each figure
    // is at most the true union, so the largest is kept.
    int64_t n = std::max(nLive, nStored);
    int64_t nTable = 0;
    for (auto& e : m_WebReportData.m_mapRemoteHost)
        if (e.value.m_i64Hits > 0) ++nTable;
    n = std::max(n, nTable);
    if (m_iUniqueIPDayIdx == m_tmDataStart.GetDayIdx()) n = std::max(n, static_cast<int64_t>(m_mapUniqueIP.GetCount()));
    m_WebReportData.m_TotalData.m_i64UniqueVisitors = n;
}

void CStatDataManager::AmendCarriedExits() {
    const int iDay = m_tmDataStart.GetDayIdx();
    if (m_iCarriedFromDay == 0 || m_iCarriedFromDay == iDay) return;
    struct SLate {
        std::string sKey;
        unsigned int nExits, nBounces;
    };
    std::vector<SLate> late;
    for (auto& e : m_WebReportData.m_mapFile)
        if (e.value.m_i64Hits <= 0 && (e.value.m_dwExits || e.value.m_dwBounces))
            late.push_back({e.key.c_str(), e.value.m_dwExits, e.value.m_dwBounces});
    if (late.empty()) return;
    CKTime tFirst, tLast;
    if (!fn_b_GetTimeRangeByDayIdx(m_iCarriedFromDay, tFirst, tLast)) return;
    CExDayStatData from;
    if (!mfn_b_LoadDayData(tFirst, from)) return;  // gone or damaged: nothing to add to
    for (const SLate& l : late) {
        CWebFileStatData* pFile = nullptr;
        if (!from.m_mapFile.Lookup(l.sKey.c_str(), pFile)) continue;
        pFile->m_dwExits += l.nExits;
        pFile->m_dwBounces += l.nBounces;
    }
    // A day read back carries no save marks: the same trim as any day save
    // marks what the file keeps (everything it held, being trimmed before).
    if (m_pProfile) m_LimitSizeProcessor.mfn_i_ProcessData(*m_pProfile, from);
    fn_v_SaveDayFile(WritePath(mfn_s_GetFileName(tFirst)), from);
}

bool CStatDataManager::mfn_b_SaveCurDayData() {
    if (!m_bLiveStatus) return true;
    if (m_eStatDataMode != emSDMDay || m_WebReportData.m_TotalData.m_i64Hits <= 0) {
        KVSA_DEBUG_ERROR_HERE();
        return true;
    }
    try {
        if (m_pProject && m_pProfile) m_WebReportData.mfn_v_PreprocessData(*m_pProject, *m_pProfile);
        const std::string sPath = mfn_s_GetFileName(m_tmDataStart);
        {
            CExDayStatData stored;
            const int64_t nLiveUnique = m_WebReportData.m_TotalData.m_i64UniqueVisitors;
            if (mfn_b_LoadDayData(m_tmDataStart, stored)) {
                m_WebReportData += stored;
                if (!UniqueVisitorStat()) SetUnionOfAddresses(nLiveUnique, stored.m_TotalData.m_i64UniqueVisitors);
            } else if (ReadPath(sPath) == sPath && fn_b_IsFileExist(sPath.c_str())) {
                // Writing the live day alone would lose the stored content:
                // keep the damaged file aside under another name.
                const std::string sAside = sPath + ".bad";
                if (std::rename(sPath.c_str(), sAside.c_str()) != 0)
                    fn_v_ThrowStatDataFileError("failed in keeping aside", sPath, __LINE__);
                LOG("ERROR! damaged day file %s kept as %s", sPath.c_str(), sAside.c_str());
            }
        }
        if (m_pProfile) m_LimitSizeProcessor.mfn_i_ProcessData(*m_pProfile, m_WebReportData);
        if (m_tmFirstRecord.GetTime() != 0) {
            if (m_WebReportData.m_tmFirst.GetTime() < m_tmFirstRecord.GetTime())
                m_tmFirstRecord = m_WebReportData.m_tmFirst;
            if (m_WebReportData.m_tmLast.GetTime() > m_tmLastRecord.GetTime())
                m_tmLastRecord = m_WebReportData.m_tmLast;
        } else {
            m_tmFirstRecord = m_WebReportData.m_tmFirst;
            m_tmLastRecord = m_WebReportData.m_tmLast;
        }
        fn_v_SaveDayFile(WritePath(sPath), m_WebReportData);
        m_mapDayFile[sPath] = m_tmDataStart.GetDayIdx();
        AmendCarriedExits();
        mfn_v_AddPageURLToPageTitlePicker(m_WebReportData);
        return true;
    } catch (const CKException& e) {
        KVSA_DEBUG_ERROR_MSG("exception catched");
        KVSA_DEBUG_ERROR_MSG(e.what());
    } catch (...) {
        KVSA_DEBUG_ERROR_MSG("exception catched");
    }
    return false;
}

bool CStatDataManager::mfn_b_SaveAnalyzingData(const CKTime& t, bool bCloseAll) {
    const int iDay = t.GetDayIdx();
    if (m_eStatDataMode != emSDMDay || iDay != m_tmDataStart.GetDayIdx()) {
        mfn_p_GetLiveDayStatData(t);
        return true;
    }
    m_WebReportData.mfn_v_ProcessClientHostData(t, bCloseAll);
    try {
        m_WebReportData.mfn_b_SaveLiveVisitorData(WritePath(FolderFile("live.dat")));
    } catch (const CKException&) {
        // Logged by the writer; the previous "live.dat" stays.
        m_bWriteFailed = true;
    }
    m_mapTouchedDay[iDay] = 1;
    if (!mfn_b_SaveCurDayData()) m_bWriteFailed = true;
    if (!UniqueVisitorStat()) {
        try {
            mfn_b_SaveUniqueIPData();
        } catch (const CKException&) {
            // Logged by the writer; the previous "ip.dat" stays.
            m_bWriteFailed = true;
        }
        m_mapUniqueIP.RemoveAll();
    }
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
