/*
 * Binds the store to a project, a profile and a data folder, empties it for a fresh load, and
 * derives day-file paths and time bounds from its state. Binding comes first: it prepares the
 * folder, settles an interrupted save point and then loads the info file, which fills the record
 * times and day-file map that the queries here read.
 */
#include "store/StatDataManager.h"

#include <sys/stat.h>

#include "app/EventLogManager.h"
#include "base/ErrnoText.h"
#include "base/FileUtil.h"
#include "base/Globals.h"
#include "base/KException.h"
#include "config/ProfileData.h"
#include "config/ProjectData.h"

unsigned int g_dwReadProfileInfoDatFileVer = 0;
unsigned int g_dwReadProfileUniqueIPDatFileVer = 0;

namespace {
// Strips every trailing slash but keeps a lone "/", so "/data//" becomes "/data" and joining with
// "/" gives one separator.
std::string WithoutTrailingSlash(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}
}  // namespace

// The logged line and the exception carry the same text, including the errno text for iErr.
void fn_v_ThrowStatDataFileError(const char* pcszWhat, const std::string& sPath, int iLine, int iErr) {
    const std::string sMsg = fn_s_WithErrnoText(fn_s_Format("%s %s", pcszWhat, sPath.c_str()), iErr);
    fn_v_LogError("StatDataManager", iLine, sMsg);
    throw CKLoggedException(sMsg);
}

void CStatDataManager::mfn_v_Init(CProjectData& project, CProfileData& profile) {
    m_pProject = &project;
    m_pProfile = &profile;
    m_bUniqueVisitorExact = true;
    m_bWriteFailed = false;
    m_bDamagedDayFile = false;
    m_strDataFolder = WithoutTrailingSlash(profile.m_strDataFolder);
    // Tested before the folder is created, so the mode is set only on a new folder and an existing
    // one keeps its permissions.
    const bool bNew = !m_strDataFolder.empty() && !fn_b_IsFileExist(m_strDataFolder.c_str());
    fn_b_CheckDirectory(m_strDataFolder.c_str());
    if (bNew) chmod(m_strDataFolder.c_str(), kStatFolderMode);
    // What was remembered about another folder's files must not carry over to this one.
    m_MainFile = SMainFileState();
    m_DayFilePresence.mfn_v_Reset();
    // Must precede the load: finishing a journalled save point can replace the "main.dat" that is
    // read next.
    RecoverSavePoint();
    mfn_b_LoadInfoData();
}

void CStatDataManager::mfn_v_Reset() {
    // Comes first because taking a close's outcome updates the record times and day files, which
    // would otherwise reappear after being cleared.
    mfn_v_FinishDayClose();
    m_bUniqueVisitorExact = true;
    m_tmFirstRecord = CKTime(0);
    m_tmLastRecord = CKTime(0);
    m_mapDayFile.clear();
    m_vecLogFileReadState.clear();
    m_mapTouchedDay.clear();
    m_mapReportSetFolder.clear();
    m_eStatDataMode = emSDMNone;
    m_tmDataStart = CKTime(0);
    m_tmDataEnd = CKTime(0);
    m_WebReportData.mfn_v_Reset();
    m_SpareDay.mfn_v_Reset();
    m_pLiveDay = &m_WebReportData;
}

void CStatDataManager::mfn_v_SetDataFolder(const std::string& sPath) {
    m_strDataFolder = WithoutTrailingSlash(sPath);
    m_DayFilePresence.mfn_v_Reset();
    fn_b_CheckDirectory(m_strDataFolder.c_str());
}

std::string CStatDataManager::mfn_s_GetFileName(const CKTime& t) const {
    // The day index is YYYYMMDD, so 5 January 2024 gives "20240105.dat".
    return m_strDataFolder + "/" + fn_s_Format("%d.dat", t.GetDayIdx());
}

bool CStatDataManager::mfn_b_IsEmptyData() const {
    // A single record leaves both times equal, so the day-file map has to be empty as well.
    return m_tmFirstRecord.GetTime() >= m_tmLastRecord.GetTime() && m_mapDayFile.empty();
}

void CStatDataManager::mfn_v_GetLimitTime(CKTime& tStart, CKTime& tEnd) const {
    if (!m_pProfile) return;
    const CTimeRange& range = m_pProfile->m_TimeRange;
    CKTime tRef;
    switch (range.mfn_e_GetReference()) {
        case emTRRFirstRecord: tRef = m_tmFirstRecord; break;
        case emTRRLastRecord: tRef = m_tmLastRecord; break;
        default: tRef = CKTime::GetCurTime(); break;
    }
    range.mfn_v_GetLimitTime(tRef, tStart, tEnd);
}
