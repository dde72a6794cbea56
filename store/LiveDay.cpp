// The live day of an analysis and the day files it is saved into. Every save
// merges the live day with the stored file of the same day, so a day may be
// saved any number of times and its file always holds the sum.
#include <cstdio>
#include <exception>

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
            m_WebReportData.mfn_v_ProcessClientHostData(t, false);
            const int iNext = CKTime(m_tmDataEnd.GetTime() + 1).GetDayIdx();
            if (iDay == iNext) {
                try {
                    m_WebReportData.mfn_b_SaveLiveVisitorData(sLive);
                } catch (const CKException&) {
                    // Logged by the writer; the previous "live.dat" stays.
                }
            }
            mfn_b_SaveCurDayData();
        }
    }
    m_eStatDataMode = emSDMDay;
    fn_b_GetTimeRangeByDayIdx(iDay, m_tmDataStart, m_tmDataEnd);
    InitLiveDay();
    m_WebReportData.mfn_b_LoadLiveVisitorData(sLive);
    return &m_WebReportData;
}

bool CStatDataManager::mfn_b_LoadDayData(const CKTime& t, CExDayStatData& d) {
    d.mfn_v_Reset();
    if (m_pProject && m_pProfile) d.mfn_v_Init(*m_pProject, *m_pProfile);
    const std::string sPath = mfn_s_GetFileName(t);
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
            if (mfn_b_LoadDayData(m_tmDataStart, stored)) {
                m_WebReportData += stored;
            } else if (fn_b_IsFileExist(sPath.c_str())) {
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
        fn_v_SaveDayFile(sPath, m_WebReportData);
        m_mapDayFile[sPath] = m_tmDataStart.GetDayIdx();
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
        m_WebReportData.mfn_b_SaveLiveVisitorData(FolderFile("live.dat"));
    } catch (const CKException&) {
        // Logged by the writer; the previous "live.dat" stays.
    }
    m_mapTouchedDay[iDay] = 1;
    mfn_b_SaveCurDayData();
    if (!UniqueVisitorStat()) {
        try {
            mfn_b_SaveUniqueIPData();
        } catch (const CKException&) {
            // Logged by the writer; the previous "ip.dat" stays.
        }
        m_mapUniqueIP.RemoveAll();
    }
    InitLiveDay();
    if (!bCloseAll && !UniqueVisitorStat()) {
        try {
            mfn_b_LoadUniqueIPData();
        } catch (const CKException&) {
        }
    }
    return true;
}
