// The report run of one profile: language, output root, template, the sets
// to build, and what goes back to the store and the profile afterwards.
#include "report/ReportGenerator.h"

#include "app/EventLogManager.h"
#include "app/ProgressCallbackData.h"
#include "base/ErrnoText.h"
#include "base/KException.h"
#include "base/KSystemInfo.h"
#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "report/ChartGenerator.h"
#include "report/GridGenerator.h"
#include "report/LanguageManager.h"
#include "report/ReportDispatch.h"
#include "report/ReportTemplate.h"
#include "report/run/ReportNames.h"
#include "store/StatDataManager.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "base/FileUtil.h"
#include "base/PathUtil.h"

namespace {
constexpr const char* kUnit = "ReportGenerator";

// Whether two set-folder maps hold the same periods and folders.
bool SameSets(const khash_map<int, std::string>& a, const khash_map<int, std::string>& b) {
    if (a.size() != b.size()) return false;
    for (const auto& [iIdx, sFolder] : a) {
        const auto it = b.find(iIdx);
        if (it == b.end() || it->second != sFolder) return false;
    }
    return true;
}

// A period sum trims itself through the data folder's one "tmp.dat" once the
// arena passes a third of the memory figure. Sets are summed side by side
// only where that bound lies far above what a few sets in flight hold, so
// that no trim runs (a small figure, as the memory-guard tests set, keeps
// the sets on one thread).
constexpr uint64_t kMinTrimBoundForSideBySide = 2ULL << 30;

bool SetsFitSideBySide() { return g_SystemInfo.mfn_i64_GetPhyMemSize() / 3 >= kMinTrimBoundForSideBySide; }

bool fn_b_EqualNoCaseAscii(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

const char* const g_aszSubRptName[4] = {"Daily", "Monthly", "Weekly", "Yearly"};

CReportGenerator::CReportGenerator() = default;

CReportGenerator::~CReportGenerator() {
    delete m_pChartGenerator;
    delete m_pGridGenerator;
}

void CReportGenerator::mfn_v_SetChartGenerator(CChartGenerator* p) {
    if (p != m_pChartGenerator) delete m_pChartGenerator;
    m_pChartGenerator = p;
    if (p) p->mfn_v_SetReportGenerator(this);
}

void CReportGenerator::mfn_v_SetGridGenerator(CGridGenerator* p) {
    if (p != m_pGridGenerator) delete m_pGridGenerator;
    m_pGridGenerator = p;
    if (p) p->mfn_v_SetReportGenerator(this);
}

void CReportGenerator::mfn_v_SetDispatchRows(std::span<const SReportDispatchRow> rows) { m_spanRows = rows; }

const SReportDispatchRow* CReportGenerator::mfn_p_FindRow(int iReportID) const {
    return fn_p_FindDispatchRow(m_spanRows.empty() ? fn_x_GetReportDispatchTable() : m_spanRows, iReportID);
}

CProfileData& CReportGenerator::mfn_x_GetProfile() const { return *m_pStatDataManager->m_pProfile; }
CProjectData& CReportGenerator::mfn_x_GetProject() const { return *m_pStatDataManager->m_pProject; }

namespace {
// One run at a time writes a report folder: an exclusive lock on the folder
// itself, held while the object lives, as the data folder is locked. The
// kernel drops it with the process, however the process ends.
class CReportFolderLock {
public:
    // Creates the folder when needed; throws (with its error line) when
    // another run holds it or it cannot be locked. A report folder that is
    // the data folder (sDataFolder) is held by this run's lock of it already.
    CReportFolderLock(std::string sDir, const std::string& sDataFolder) {
        while (sDir.size() > 1 && sDir.back() == '/') sDir.pop_back();
        if (sDir.empty()) return;
        m_fd = fn_i_OpenFolderMade(sDir);
        if (m_fd < 0)
            fn_v_LogErrorAndThrow(kUnit, __LINE__,
                                  "failed in opening the report folder " + sDir + ": " + std::strerror(errno));
        struct stat stOut, stData;
        if (!sDataFolder.empty() && fstat(m_fd, &stOut) == 0 && stat(sDataFolder.c_str(), &stData) == 0 &&
            stOut.st_dev == stData.st_dev && stOut.st_ino == stData.st_ino)
            return;
        if (flock(m_fd, LOCK_EX | LOCK_NB) == 0) return;
        const int iErr = errno;
        close(m_fd);
        m_fd = -1;
        if (iErr == EWOULDBLOCK)
            fn_v_LogErrorAndThrow(kUnit, __LINE__, "the report folder " + sDir + " is in use by another run");
        fn_v_LogErrorAndThrow(kUnit, __LINE__,
                              "failed in locking the report folder " + sDir + ": " + std::strerror(iErr));
    }
    ~CReportFolderLock() {
        if (m_fd >= 0) close(m_fd);
    }
    CReportFolderLock(const CReportFolderLock&) = delete;
    CReportFolderLock& operator=(const CReportFolderLock&) = delete;

private:
    int m_fd = -1;
};
}  // namespace

bool CReportGenerator::mfn_b_GenerateReport(CStatDataManager& store, CProgressCallbackData& progress) {
    CEventLogManagerLinePrevSaver prefix;
    CEventLogManager::mfn_x_GetInstance().mfn_v_AppendLinePrev("\t");
    m_pStatDataManager = &store;
    // Worker threads for sets also mean a reading thread for each sum, where
    // the trim bound lies far above what the sums hold (as for sets side by
    // side): one more day held must not make a later sum trim sooner.
    store.mfn_v_SetReadAhead(m_nSetThreads > 0 && SetsFitSideBySide());
    store.mfn_v_LetGoLiveSpare();
    CProfileData& profile = mfn_x_GetProfile();

    CLanguageManager& lang = CLanguageManager::mfn_x_GetInstance();
    if (!profile.m_strLanguageFile.empty())
        lang.mfn_b_SetCurLang(profile.m_strLanguageFile.c_str());
    else
        lang.mfn_b_SetCurLangByLangName(profile.m_strLanguage.c_str());

    const CReportDestinationOption& dest = profile.m_DestinationOption;
    if (dest.m_bIsLocal)
        mfn_b_CompileFolderMacro(dest.m_strExportFolder, m_sReportRootPath);
    else
        m_sReportRootPath = fn_s_GetTmpDir();
    if (!m_sReportRootPath.empty() && m_sReportRootPath.back() != '/') m_sReportRootPath += '/';

    m_mapGeneratedRptFiles.clear();
    m_vecFailedSets.clear();

    m_pReportTemplate =
        CReportTemplateManager::mfn_x_GetInstance().mfn_p_GetReportTemplateByName(profile.m_strTemplate);
    // The lookup falls back to the first template; a profile that names
    // another one must not be reported silently with a different look.
    if (!m_pReportTemplate || !fn_b_EqualNoCaseAscii(m_pReportTemplate->mfn_s_GetName(), profile.m_strTemplate))
        KVSA_THROW_ERROR("failed in loading template " + profile.m_strTemplate);
    // The page names of the profile and the template become file names in
    // every set folder: each must be one plain name.
    for (const std::string& sName : {profile.m_strDefaultPage, profile.m_strExtension}) {
        if (!fn_b_IsSafeNameComponent(sName)) KVSA_THROW_ERROR("invalid report page name " + sName);
    }
    if (!m_pReportTemplate->m_sLeftMenuPage.empty() && !fn_b_IsSafeNameComponent(m_pReportTemplate->m_sLeftMenuPage))
        KVSA_THROW_ERROR("invalid left menu page name " + m_pReportTemplate->m_sLeftMenuPage);

    mfn_v_ApplyTemplateStyles();
    // Two runs writing one folder would garble each other's pages.
    std::optional<CReportFolderLock> folderLock;
    if (dest.m_bIsLocal) folderLock.emplace(m_sReportRootPath, store.m_strDataFolder);

    kvector<int> vecIdx;
    mfn_v_GetNeedUpdateReportDayIdx(vecIdx);
    // With no day touched, a run that records the sets it found (the whole
    // range built again into its folder) has nothing to store.
    const bool bNoneTouched = store.m_mapTouchedDay.empty();
    const khash_map<int, std::string> mapSetsBefore = store.m_mapReportSetFolder;

    // Latest first; a failed set is logged and left out of "main.dat", and
    // the remaining sets are still written.
    if (m_nSetThreads > 0 && m_pfnMakeWriters && vecIdx.size() > 1 && SetsFitSideBySide()) {
        mfn_v_GenerateSetsSideBySide(vecIdx, progress);
    } else {
        for (size_t n = vecIdx.size(); n-- > 0;) {
            if (progress.mfn_b_IsCanceled()) break;
            const ESetLoad eLoad = mfn_e_LoadSet(vecIdx[n], progress);
            // The pages are written from memory: once the last set is
            // loaded, no stored file is read again and the analysis's save
            // point may be made beside its pages.
            if (n == 0) store.mfn_v_MakeSavePointBeside();
            const bool bOk = eLoad == emSLReady ? mfn_b_WriteSet(vecIdx[n], progress) : eLoad == emSLDone;
            mfn_v_RecordSetResult(vecIdx[n], bOk);
        }
    }

    // The analysis's save point, synced while the sets were written, is
    // made before the run records them (or ends without a record); the
    // sets of a save point not made are not recorded either.
    bool bSaved = true;
    try {
        store.mfn_v_FinishSavePoint();
    } catch (const CKException& e) {
        bSaved = false;
        m_vecFailedSets.push_back("main.dat");
        KVSA_LOG_ERROR(fn_b_IsLoggedException(e)
                           ? std::string("failed in saving the statistics of the profile")
                           : std::string("failed in saving the statistics of the profile: ") + e.what());
    }
    // Nothing touched and every set recorded where it was: "main.dat" has
    // nothing new to hold and stays as it is.
    if (bSaved && (!bNoneTouched || !SameSets(mapSetsBefore, store.m_mapReportSetFolder))) {
        try {
            // Once every set is written, the touched days are reported; a run
            // that stopped short keeps them, so the next run rebuilds their sets.
            const bool bAllWritten = m_vecFailedSets.empty() && !progress.mfn_b_IsCanceled();
            if (!(bAllWritten ? store.mfn_b_SetTouchedDaysReported() : store.mfn_b_SaveInfoData())) {
                m_vecFailedSets.push_back("main.dat");
                KVSA_LOG_ERROR("failed in recording the report sets");
            }
        } catch (const CKException& e) {
            m_vecFailedSets.push_back("main.dat");
            // A message already written is not repeated after the prefix.
            KVSA_LOG_ERROR(fn_b_IsLoggedException(e) ? std::string("failed in recording the report sets")
                                                     : std::string("failed in recording the report sets: ") + e.what());
        }
    }
    mfn_v_GenerateAllRptFileNamesArrayMap();
    m_sCurReportPath = mfn_s_GetReportFullPath(0);
    profile.m_strGenReport = m_sCurReportPath + mfn_s_GetDefaultPageFileName();
    return m_vecFailedSets.empty();
}

void CReportGenerator::mfn_v_ApplyTemplateStyles() {
    if (m_pChartGenerator)
        m_pChartGenerator->mfn_v_SetFont(m_pReportTemplate->m_ChartStyle.m_Font.m_sName,
                                         m_pReportTemplate->m_ChartStyle.m_Font.m_nSize);
    if (m_pGridGenerator) {
        const CTableStyle& ts = m_pReportTemplate->m_TableStyle;
        m_pGridGenerator->mfn_v_SetColHeadClass(ts.m_sTitleRowClass);
        m_pGridGenerator->mfn_v_SetOddRowClass(ts.m_sOddRowClass);
        m_pGridGenerator->mfn_v_SetEvenRowClass(ts.m_sEvenRowClass);
        m_pGridGenerator->mfn_v_SetSummaryRowClass(ts.m_sSummaryRowClass);
        m_pGridGenerator->mfn_v_SetSolidRowClass(ts.m_sSolidRowClass);
        m_pGridGenerator->mfn_v_SetWeekEndRowClass(ts.m_sWeekendRowClass);
    }
}

void CReportGenerator::mfn_v_RecordSetResult(int iDayIdx, bool bOk) {
    if (bOk) return;
    // Not recorded, so the next run builds the set again.
    m_pStatDataManager->m_mapReportSetFolder.erase(iDayIdx);
    std::string sSet = mfn_s_GetReportGeneratingMsg(iDayIdx);
    if (sSet.empty()) sSet = "Whole range - ";
    sSet.resize(sSet.size() - 3);
    m_vecFailedSets.push_back(sSet);
    KVSA_LOG_ERROR("failed in generating report set " + sSet);
}

void CReportGenerator::mfn_v_AddRptFile(const std::string& sPath) {
    m_mapGeneratedRptFiles[m_nCurDayIdx].push_back(sPath);
}

void CReportGenerator::mfn_v_OnFileWriteFailed(const std::string& sPath, int iErr) {
    mfn_v_FailSet(fn_s_WithErrnoText("failed in writing " + sPath, iErr));
}

void CReportGenerator::mfn_v_FailSet(const std::string& sWhy) {
    KVSA_LOG_ERROR(sWhy);
    m_bCurSetFailed = true;
}

void CReportGenerator::mfn_v_DeleteAllGeneratedRptFiles() {
    for (auto& [iIdx, vec] : m_mapGeneratedRptFiles) {
        (void)iIdx;
        for (const std::string& s : vec) ::unlink(s.c_str());
    }
}
