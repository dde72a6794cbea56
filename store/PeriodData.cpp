// Report-period data sets of the profile store: the sum of a period's day
// files, held until another period is asked for, with the memory guard that
// trims the sum through "tmp.dat" while the arena grows large.
#include <cstdio>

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
#include "store/StatDataManager.h"

namespace {
constexpr const char* kUnit = "StatDataManager";
constexpr unsigned int kMaxPeriodUniqueVisitors = 30000000;
constexpr long kDaySeconds = 86400;
// Days added between two trims before the guard may trim again.
constexpr int kMinDaysBetweenTrims = 3;

CKTime DayStart(const CKTime& t) {
    CKTime tFirst, tLast;
    fn_b_GetTimeRangeByDayIdx(t.GetDayIdx(), tFirst, tLast);
    return tFirst;
}
}  // namespace

bool CStatDataManager::LoadDayFileOf(const CKTime& t, CExDayStatData& day, CPackedPathTree& path) {
    const std::string sPath = mfn_s_GetFileName(t);
    if (!fn_b_IsFileExist(sPath.c_str())) return false;
    if (LoadDayFileAt(ReadPath(sPath), day, &path)) return true;
    // The reason went to the debug lines; the skip is shown in every mode,
    // since the period's report lacks that day.
    LOG("skipped damaged day file %s", sPath.c_str());
    return false;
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
    CExDayStatData day;
    CPackedPathTree path;
    int iAddedSinceTrim = 0;
    long long k = 0;
    for (CKTime cur = tStart; cur.GetTime() <= tLast.GetTime(); cur += CKTimeSpan(kDaySeconds), ++k) {
        if (pProgress) {
            if (pProgress->mfn_b_IsCanceled()) return &m_WebReportData;
            pProgress->mfn_v_SetPos(k);
        }
        if (!LoadDayFileOf(cur, day, path)) continue;
        m_WebReportData += day;
        path.mfn_v_AddTo(m_WebReportData.m_PathTree);
        if (m_WebReportData.m_mapUniqueVisitor.GetCount() > kMaxPeriodUniqueVisitors) {
            m_WebReportData.m_mapUniqueVisitor.RemoveAll();
            m_bUniqueVisitorExact = false;
        }
        if (g_FixedStrMapAllocator.mfn_n_GetAllocSize() >= g_SystemInfo.mfn_i64_GetPhyMemSize() / 3 &&
            iAddedSinceTrim > kMinDaysBetweenTrims) {
            day.mfn_v_Reset();
            mfn_b_LimitDataSize(m_WebReportData);
            iAddedSinceTrim = 0;
        } else {
            ++iAddedSinceTrim;
        }
    }
    if (m_WebReportData.m_mapUniqueVisitor.GetCount() > 0) {
        m_WebReportData.m_TotalData.m_i64UniqueVisitors = m_WebReportData.m_mapUniqueVisitor.GetCount();
        m_WebReportData.mfn_v_GenerateNumberOfVisitData();
    }
    if (pProgress) pProgress->mfn_v_SetPos(llDays);
    return &m_WebReportData;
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
