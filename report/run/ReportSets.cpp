// Which report sets a run builds, and the building of one set around the
// tree walk: period data, folder, template files, data presence, menus.
#include <sys/stat.h>

#include <algorithm>

#include "app/EventLogManager.h"
#include "app/ProgressCallbackData.h"
#include "base/FileUtil.h"
#include "base/KException.h"
#include "base/KTime.h"
#include "config/ProfileData.h"
#include "report/ReportGenerator.h"
#include "report/ReportTemplate.h"
#include "report/pages/VisitPathIndex.h"
#include "report/run/ReportNames.h"
#include "store/StatDataManager.h"

namespace {
constexpr const char* kUnit = "ReportGenerator";

// Modification time of a file; false when it cannot be read.
bool fn_b_GetModifyTime(const std::string& sPath, timespec& t) {
    struct stat st {};
    if (::stat(sPath.c_str(), &st) != 0) return false;
    t = st.st_mtim;
    return true;
}

bool fn_b_IsLater(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// Month, week and year index of a day index, in this order.
void PeriodsOfDay(int iDay, int aOut[3]) {
    const CKTime t(iDay / 10000, (iDay % 10000) / 100, iDay % 100, 0, 0, 0);
    aOut[0] = t.GetMonthIdx();
    aOut[1] = t.GetWeekIdx();
    aOut[2] = t.GetYearIdx();
}
}  // namespace

void CReportGenerator::mfn_v_GetNeedUpdateReportDayIdx(kvector<int>& vecIdx) {
    vecIdx.clear();
    const CReportDestinationOption& dest = mfn_x_GetProfile().m_DestinationOption;
    const bool abKind[3] = {dest.m_bMonthly, dest.m_bWeekly, dest.m_bYearly};
    khash_map<int, int> seen;
    auto stale = [&](int i) {
        return !fn_b_IsFileExist((mfn_s_GetReportFullPath(i) + mfn_s_GetDefaultPageFileName()).c_str()) ||
               m_pStatDataManager->m_mapReportSetFolder.count(i) == 0;
    };
    auto addPeriods = [&](int iDay, bool bOnlyStale) {
        int aIdx[3];
        PeriodsOfDay(iDay, aIdx);
        for (int k = 0; k < 3; ++k) {
            if (seen[aIdx[k]] || !abKind[k]) continue;
            seen[aIdx[k]] = 1;
            if (!bOnlyStale || stale(aIdx[k])) vecIdx.push_back(aIdx[k]);
        }
    };
    // A stored day whose file was written after the index page of one of
    // its sets (an earlier day that a later run amended) counts as touched:
    // its sets are built again like those of the days analysed now.
    auto changedSinceReported = [&](const std::string& sFile, int iDay) {
        timespec tFile{}, tPage{};
        if (!fn_b_GetModifyTime(sFile, tFile)) return false;
        int aIdx[3];
        PeriodsOfDay(iDay, aIdx);
        const int aSets[5] = {dest.m_bDaily ? iDay : -1, abKind[0] ? aIdx[0] : -1, abKind[1] ? aIdx[1] : -1,
                              abKind[2] ? aIdx[2] : -1, 0};
        for (int i : aSets) {
            if (i >= 0 && fn_b_GetModifyTime(mfn_s_GetReportFullPath(i) + mfn_s_GetDefaultPageFileName(), tPage) &&
                fn_b_IsLater(tFile, tPage))
                return true;
        }
        return false;
    };
    kvector<int> vecChanged;
    for (const auto& [iDay, u] : m_pStatDataManager->m_mapTouchedDay) {
        (void)u;
        vecChanged.push_back(iDay);
    }
    for (const auto& [sFile, iDay] : m_pStatDataManager->m_mapDayFile) {
        if (m_pStatDataManager->m_mapTouchedDay.count(iDay) == 0 && changedSinceReported(sFile, iDay))
            vecChanged.push_back(iDay);
    }
    for (int iDay : vecChanged) {
        if (seen[iDay]) continue;
        seen[iDay] = 1;
        if (dest.m_bDaily) vecIdx.push_back(iDay);
        addPeriods(iDay, false);
    }
    for (const auto& [sFile, iDay] : m_pStatDataManager->m_mapDayFile) {
        (void)sFile;
        if (seen[iDay]) continue;
        seen[iDay] = 1;
        if (dest.m_bDaily && stale(iDay)) vecIdx.push_back(iDay);
        addPeriods(iDay, true);
    }
    // The whole range is built on every run, also when nothing is new: the
    // report options of this run (title, language, table rows, page names)
    // then take effect. Periods that got no new data keep their sets.
    vecIdx.push_back(0);
    std::sort(vecIdx.begin(), vecIdx.end());
    mfn_v_ApplyProfileTimeRange2NeedUpdateReportDayIdx(vecIdx);
}

void CReportGenerator::mfn_v_ApplyProfileTimeRange2NeedUpdateReportDayIdx(kvector<int>& vecIdx) {
    if (mfn_x_GetProfile().m_TimeRange.mfn_i_GetMode() == 0) return;
    CKTime ls, le;
    m_pStatDataManager->mfn_v_GetLimitTime(ls, le);
    kvector<int> vecKept;
    for (int i : vecIdx) {
        CKTime ps, pe;
        if (i == 0) {
            vecKept.push_back(i);
        } else if (!fn_b_GetTimeRangeByDayIdx(i, ps, pe)) {
            KVSA_DEBUG_ERROR(fn_s_Format("day index %d", i));
        } else if ((ls <= ps && ps < le) || (ls < pe && pe <= le) || (ps <= ls && ls < pe)) {
            vecKept.push_back(i);
        }
    }
    vecIdx.swap(vecKept);
}

bool CReportGenerator::mfn_b_GenerateReportByDayIdx(int iDayIdx, CProgressCallbackData& progress) {
    switch (mfn_e_LoadSet(iDayIdx, progress)) {
        case emSLFailed: return false;
        case emSLDone: return true;
        case emSLReady: break;
    }
    return mfn_b_WriteSet(iDayIdx, progress);
}

CReportGenerator::ESetLoad CReportGenerator::mfn_e_LoadSet(int iDayIdx, CProgressCallbackData& progress) {
    m_nCurDayIdx = iDayIdx;
    m_bCurSetFailed = false;
    m_pReportData = m_pStatDataManager->mfn_p_GetStatData(iDayIdx, progress);
    if (!m_pReportData) {
        KVSA_DEBUG_ERROR_HERE();
        return emSLFailed;
    }
    if (progress.mfn_b_IsCanceled() || m_pReportData->m_TotalData.m_i64Hits < 1) return emSLDone;
    m_pReportData->mfn_v_GenerateActivitySummaryData();
    return emSLReady;
}

bool CReportGenerator::mfn_b_WriteSet(int iDayIdx, CProgressCallbackData& progress) {
    m_sCurReportPath = mfn_s_GetReportFullPath(iDayIdx);
    if (m_sCurReportPath.empty()) {
        KVSA_DEBUG_NOTICE(fn_s_Format("day index %d", iDayIdx));
        KVSA_THROW_ERROR("invalid day index");
    }
    if (!fn_b_CheckDirectory(m_sCurReportPath.c_str()))
        KVSA_THROW_ERROR("failed in creating directory " + m_sCurReportPath);
    mfn_b_CopyTemplateFiles(m_sCurReportPath);
    m_pReportData->mfn_v_RefreshTrackedFileArray();
    m_bHaveSpiderData = false;
    m_bHaveStolenObjectData = false;
    m_SetCache.mfn_v_Clear();

    CReportOption& root = mfn_x_GetProfile().m_ReportOption;
    root.mfn_v_InfectExportFlag();
    mfn_v_RefreshNeedExportReportFlags(root, *m_pReportData);
    root.mfn_v_InfectNeedExportFlag();
    m_nReportCount = root.mfn_i_GetNeedExportChildReportsCount();
    m_nCurReportIdx = 0;
    progress.mfn_v_SetRange64(0, m_nReportCount);
    m_sCurReportSetMsg = mfn_s_GetReportGeneratingMsg(iDayIdx);
    progress.mfn_v_SetStatusText("Generating Report - " + m_sCurReportSetMsg);

    // With worker threads the visit-path index is made meanwhile; the set's
    // data stays as it is until the thread is joined, however the walk ends.
    struct CIndexScope {
        CReportGenerator& gen;
        ~CIndexScope() { fn_v_EndVisitPathIndex(gen); }
    } indexScope{*this};
    if ((m_nSetThreads > 0 || m_nPageThreads > 0) && !m_pReportData->m_PathTree.m_ChildMap.IsEmpty())
        fn_v_StartVisitPathIndex(*this);
    if (!mfn_b_WritePages(root, progress)) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    if (progress.mfn_b_IsCanceled()) return !m_bCurSetFailed;
    progress.mfn_v_SetPos(m_nReportCount);

    if (mfn_x_GetProfile().m_iPageBreakMode != emPBMSinglePage) {
        if (!mfn_b_GenerateMenuJavaScriptFile(root, iDayIdx == 0) || !mfn_b_GenerateIndexHtmlFile(root) ||
            !mfn_b_GenerateLeftHtmFile(root)) {
            KVSA_DEBUG_ERROR_HERE();
            return false;
        }
    }
    if (m_bCurSetFailed) return false;
    m_pStatDataManager->m_mapReportSetFolder[iDayIdx] = m_sCurReportPath;
    return true;
}

bool CReportGenerator::mfn_b_CopyTemplateFiles(const std::string& sFolder) {
    if (!m_pReportTemplate) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    for (const std::string& sName : m_pReportTemplate->m_aCopyFiles) {
        // A copy file is read from inside the template folder and written
        // inside the set folder; any other name is refused.
        if (!fn_b_IsSafeRelativePath(sName)) KVSA_THROW_ERROR("invalid template file name " + sName);
        const std::string sSrc = m_pReportTemplate->mfn_s_GetFullPathFromFileName(sName);
        const std::string sDst = sFolder + sName;
        fn_b_MakeFileWriteable(sDst);
        // A set written again keeps the copies that did not change.
        if (!fn_b_CopyFileUnlessSame(sSrc, sDst)) KVSA_THROW_ERROR("Failed in copying " + sSrc + " to " + sDst);
        mfn_v_AddRptFile(sDst);
    }
    return true;
}
