/*
 * Keeps the program's projects, options and lookup data in one object and moves them to and from
 * the data file. A load resets memory first, then reads the version, debug flag, projects, options
 * and id counter in that order, and the version read steers later corrections and the backup name.
 * A save writes the same parts and commits them at the end. The tries are built separately from
 * the loaded options, so they must be rebuilt after the option lists change. Agent lookups go
 * through a per-thread cache, tied to the trie by a generation number.
 */
#include "store/LogDataManager.h"

#include <strings.h>

#include <algorithm>
#include <exception>
#include <string_view>

#include "app/EventLogManager.h"
#include "base/FileUtil.h"
#include "base/FreeAtExit.h"
#include "base/Globals.h"
#include "base/KFile.h"
#include "classify/SearchEngineMatch.h"
#include "config/ConfigFileManager.h"
#include "config/DatFileVersion.h"
#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "config/SysIDGenerator.h"
#include "report/ReportID.h"
#include "store/AgentNamesCache.h"

// This pointer is null until this unit's static initialisation has run, so code that may run
// earlier must call X() instead.
CLogDataManager* g_pDataManager = &CLogDataManager::X();

namespace {

constexpr const char* kUnit = "LogDataManager";
// Data of this version or older carries no "debugmode".
constexpr unsigned int kdwVerDebugMode = 0x1000C;
// Data of this version or older had another meaning for "cpupercent".
constexpr unsigned int kdwVerCPUPercent = 0x10005;
// A starting capacity only; nothing here limits the number of projects to it.
constexpr size_t kProjectReserve = 100;

// The steps run in order and stop at the first failure, so a child whose content failed is not
// closed. The caller must then give up the whole save, as SaveFile does by returning before
// mfn_b_EndSave.
template <typename Fn>
bool SaveChild(CConfigNode* pNode, const char* pcszName, Fn fn) {
    CConfigNode* pChild = pNode->mfn_p_AddChildNode(pcszName);
    return pChild && fn(pChild) && pChild->mfn_b_EndSaveChildNode();
}

// Copies a file through a safe write with owner-only permissions, so a
// backup of the data file is never readable by others and never left half
// written. False when the source cannot be read or the copy written.
bool CopyPrivateFile(const std::string& sSrc, const std::string& sDst) {
    CKFile in;
    in.mfn_v_EnableLogErr(false);
    if (!in.mfn_b_Open(sSrc, "rb")) return false;
    CKFile out;
    out.mfn_v_EnableLogErr(false);
    if (!out.mfn_b_OpenSafeWrite(sDst, CLogDataManager::kDataFileMode)) return false;
    char buf[64 * 1024];
    for (;;) {
        const unsigned int n = in.Read(buf, sizeof buf);
        if (n == 0) break;
        if (out.Write(buf, n) != n) return false;  // abandoned by out's destructor
    }
    // A read of 0 bytes can mean the end of the file or an error. Without this test, a source that
    // failed halfway would be committed as a complete but truncated copy.
    if (ferror(static_cast<FILE*>(in))) return false;
    return out.mfn_b_CommitSafeWrite();
}

// The program-wide item counts the report catalogue's defaults read.
sReportItemCountSettings ReadItemCountSettings() {
    // Read from the live option set at each call, so a changed item count is seen without
    // installing the source again.
    const CReportExportOption& o = CLogDataManager::X().mfn_x_GetWebLogOption().m_ReportExportOption;
    sReportItemCountSettings s;
    s.nTable = o.m_iItemCountInTable;
    s.nLineChart = o.m_iItemCountInLineChart;
    s.nHorzBarChart = o.m_iItemCountInHorzBarChart;
    s.nPieChart = o.m_iItemCountInPieChart;
    return s;
}

std::string ReadDataDir() { return CLogDataManager::X().mfn_s_GetDataDir(); }

}  // namespace

// Strictly less, as std::sort requires. "Site" and "SITE" compare as 0 in both directions, so they
// count as equal and may end up in either order.
bool CAscendingProjectDataSortByName::operator()(const CProjectData* a, const CProjectData* b) const {
    return strcasecmp(a->m_ProjectInfo.m_strName.c_str(), b->m_ProjectInfo.m_strName.c_str()) < 0;
}

CLogDataManager& CLogDataManager::X() {
#ifdef KVSA_FREE_AT_EXIT
    static CLogDataManager ldm;
    return ldm;
#else
    // Left to the process exit, as the last run's engine is: freeing the
    // tries and tables entry by entry at exit takes milliseconds for
    // nothing, and the data sources it installed stay valid for every other
    // object destroyed at exit.
    static CLogDataManager* const pLdm = new CLogDataManager;
    return *pLdm;
#endif
}

CLogDataManager::CLogDataManager() {
    // Only plain function pointers are installed here: this runs during
    // static initialisation, before other units' objects may exist.
    fn_p_SetDataDirSource(&ReadDataDir);
    // Both sources call X(), and entering X() again while its static is still being initialised is
    // undefined. Nothing may invoke them before this constructor has returned.
    fn_v_SetReportItemCountSettingsSource(&ReadItemCountSettings);
}

CLogDataManager::~CLogDataManager() {
    // At exit only the projects are freed: the option set is not rebuilt,
    // since the formatters it would install may already be gone.
    DeleteProjects();
    // The sources reach this object through X(), so they are unhooked before its members are
    // destroyed.
    fn_p_SetDataDirSource(nullptr);
    fn_v_SetReportItemCountSettingsSource(nullptr);
}

// The list is cleared after the deletes so that no dangling pointer stays in it, and a second call
// finds nothing to free.
void CLogDataManager::DeleteProjects() {
    for (CProjectData* p : m_vProjects) delete p;
    m_vProjects.clear();
}

void CLogDataManager::mfn_v_Reset() {
    // Every project pointer handed out earlier is invalid from here on, so callers must look
    // projects up again after a reset or a load.
    DeleteProjects();
    m_WebLogOption.mfn_v_Reset();
    m_WebLogOption.mfn_v_Init();
    m_WebLogOption.mfn_v_MakeCurrent();
}

// ---- the program data file ----

EDataFileSource CLogDataManager::mfn_e_LoadDataFile(const std::string& sPath) {
    if (!fn_b_IsFileExist(sPath.c_str())) {
        mfn_v_Reset();
        mfn_b_Save(sPath.c_str());
        return emDFSCreated;
    }
    if (mfn_b_Load(sPath.c_str())) return emDFSLoaded;
    // This is the unversioned name that mfn_v_BackupDataFile writes. Copies with a version in
    // their name are not tried.
    const std::string sBackup = sPath + ".bk";
    KVSA_LOG_ERROR(fn_s_Format("failed in loading %s, trying %s", sPath.c_str(), sBackup.c_str()));
    if (mfn_b_Load(sBackup.c_str())) return emDFSBackup;
    KVSA_LOG_ERROR(fn_s_Format("failed in loading %s, using the default settings", sBackup.c_str()));
    // A load that fails without an exception keeps what it had read, so partial projects and
    // options must be dropped before the defaults are used.
    mfn_v_Reset();
    return emDFSDefaults;
}

bool CLogDataManager::mfn_b_Load(const char* pcszPath) {
    bool ok = false;
    try {
        ok = LoadFile(pcszPath);
    } catch (...) {
        // A parse or read error of a damaged file: nothing of it is kept.
        mfn_v_Reset();
        // The reset has already made the default set current, so the call below is not needed on
        // this path.
        return false;
    }
    // The formatters follow whatever the set now holds.
    m_WebLogOption.mfn_v_MakeCurrent();
    return ok;
}

bool CLogDataManager::LoadFile(const char* pcszPath) {
    // Comes before the path check, so even a null path leaves an empty project list and default
    // options.
    mfn_v_Reset();
    if (!pcszPath) return KVSA_DEBUG_FAIL();
    CConfigFileManager mgr;
    if (!mgr.mfn_b_Read(pcszPath)) return KVSA_DEBUG_FAIL();
    m_vProjects.reserve(kProjectReserve);
    CConfigNode* pRoot = mgr.mfn_p_GetRootNode();
    if (!pRoot) return KVSA_DEBUG_FAIL();

    unsigned int dwVer = 0;
    if (!pRoot->mfn_b_GetValue("ver", dwVer)) {
        g_dwReadDatFileVer = kdwNoVerDatFileVer;
        g_bDebugMode = false;
    } else {
        g_dwReadDatFileVer = dwVer;
        bool bDebug = false;
        if (dwVer > kdwVerDebugMode && pRoot->mfn_b_GetValue("debugmode", bDebug))
            g_bDebugMode = bDebug;
        else
            g_bDebugMode = false;
    }

    // Passing the previous node continues the search after it, so the projects arrive in file
    // order.
    for (CConfigNode* p = pRoot->mfn_p_GetChildNode("project"); p; p = pRoot->mfn_p_GetChildNode("project", p)) {
        CProjectData* pProject = new CProjectData;
        if (!pProject->mfn_b_Load(p)) {
            // The project is not in the list yet, so nobody else would free it. Those read before
            // it stay in the list.
            delete pProject;
            return KVSA_DEBUG_FAIL();
        }
        m_vProjects.push_back(pProject);
    }
    std::sort(m_vProjects.begin(), m_vProjects.end(), CAscendingProjectDataSortByName());

    CConfigNode* pOption = pRoot->mfn_p_GetChildNode("option");
    if (!pOption || !m_WebLogOption.mfn_b_Load(pOption)) return KVSA_DEBUG_FAIL();
    CConfigNode* pSysID = pRoot->mfn_p_GetChildNode("sysid");
    // Restores the generator state that SaveFile stored. Without it, ids given to added or copied
    // projects could repeat ones already in the file.
    if (!pSysID || !CSysIDGenerator::mfn_x_GetInstance().mfn_b_Load(pSysID)) return KVSA_DEBUG_FAIL();

    // Must follow the option load, which would otherwise overwrite the value. Data of version
    // 0x10005 gets 1.0 here, while 0x10006 keeps what it stored.
    if (g_dwReadDatFileVer <= kdwVerCPUPercent) m_WebLogOption.m_AnalyzeOption.m_dCPUPercent = 1.0;
    // Profile databases of data at or below 0x1000C came from an older
    // release; they are left as they are.
    if (g_dwReadDatFileVer != kdwCurDatFileVer) mfn_v_BackupDataFile(pcszPath, true);
    return true;
}

bool CLogDataManager::mfn_b_Save(const char* pcszPath) {
    try {
        return SaveFile(pcszPath);
    } catch (const std::exception& e) {
        // The safe write left the old file in place; memory is kept as it is.
        KVSA_DEBUG_ERROR(e.what());
        return false;
    } catch (...) {
        return KVSA_DEBUG_FAIL();
    }
}

bool CLogDataManager::SaveFile(const char* pcszPath) {
    if (!pcszPath) return KVSA_DEBUG_FAIL();
    CConfigFileManager mgr;
    if (!mgr.mfn_b_BeginSave(pcszPath, kDataFileMode)) return KVSA_DEBUG_FAIL();
    CConfigNode* pRoot = mgr.mfn_p_GetRootNode();
    if (!pRoot) return KVSA_DEBUG_FAIL();
    // The current version is written whatever version was loaded, so old data is converted by its
    // first save.
    if (!pRoot->mfn_b_AddValue("ver", static_cast<unsigned int>(kdwCurDatFileVer))) return KVSA_DEBUG_FAIL();
    if (!pRoot->mfn_b_AddValue("debugmode", g_bDebugMode)) return KVSA_DEBUG_FAIL();
    for (const CProjectData* pProject : m_vProjects)
        if (!SaveChild(pRoot, "project", [&](CConfigNode* p) { return pProject->mfn_b_Save(p); }))
            return KVSA_DEBUG_FAIL();
    if (!SaveChild(pRoot, "option", [&](CConfigNode* p) { return m_WebLogOption.mfn_b_Save(p); }))
        return KVSA_DEBUG_FAIL();
    if (!SaveChild(pRoot, "sysid", [&](CConfigNode* p) { return CSysIDGenerator::mfn_x_GetInstance().mfn_b_Save(p); }))
        return KVSA_DEBUG_FAIL();
    // Only a complete file replaces the old one.
    if (!mgr.mfn_b_EndSave()) return KVSA_DEBUG_FAIL();
    return true;
}

void CLogDataManager::mfn_v_BackupDataFile(const std::string& sPath, bool bVersioned) {
    if (!fn_b_IsFileExist(sPath.c_str())) return;
    std::string sTarget;
    // The version comes from the global that a load sets, not from the file at sPath, so that file
    // should be the one loaded last.
    const unsigned int v = g_dwReadDatFileVer;
    // The version splits into the bits above 15, two 4-bit fields and the low byte. For example,
    // 0x1000C gives 1, 0, 0 and 12, so "kvsa.ml" is copied to "kvsa.ml.1.0.0.12.bk".
    if (bVersioned && v != kdwCurDatFileVer)
        sTarget = fn_s_Format("%s.%d.%d.%d.%d.bk", sPath.c_str(), static_cast<int>(v >> 16),
                              static_cast<int>((v >> 12) & 0xF), static_cast<int>((v >> 8) & 0xF),
                              static_cast<int>(v & 0xFF));
    else
        sTarget = sPath + ".bk";
    // A failed copy is only reported, so a load that asked for the backup still succeeds.
    if (!CopyPrivateFile(sPath, sTarget))
        KVSA_DEBUG_ERROR_MSG(fn_s_Format("failed in copying %s to %s", sPath.c_str(), sTarget.c_str()));
}

// ---- projects ----

CProjectData* CLogDataManager::mfn_p_GetProjectByIndex(int i) const {
    if (i < 0 || i >= mfn_i_GetProjectCount()) {
        KVSA_DEBUG_ERROR_MSG("project index is out of range");
        return nullptr;
    }
    // The list keeps ownership. An index can name another project after a deletion or a reload, so
    // code that must find the same project later should keep its id.
    return m_vProjects[static_cast<size_t>(i)];
}

CProjectData* CLogDataManager::mfn_p_GetProjectByID(unsigned int dwID) const {
    for (CProjectData* p : m_vProjects)
        if (p->mfn_id_GetID() == dwID) return p;
    return nullptr;
}

// The pointer must not be null or already in the list, since each entry is deleted once and a
// second entry would free the project twice.
bool CLogDataManager::mfn_b_AddProject(CProjectData* pProject) {
    pProject->mfn_v_SetID(CSysIDGenerator::mfn_id_NewID());
    m_vProjects.push_back(pProject);
    return true;
}

CProjectData* CLogDataManager::mfn_p_CopyProject(const CProjectData* pSource) {
    CProjectData* pCopy = new CProjectData;
    *pCopy = *pSource;
    pCopy->m_ProjectInfo.m_strName = "Copy of " + pSource->m_ProjectInfo.m_strName;
    // The folder name is derived from the new name, so the name must be set first. Keeping the
    // folder copied from the source would let mfn_v_DeleteProject on the copy remove the source's
    // data.
    pCopy->m_strDataFolder = fn_s_NewSubDirName(m_sDataDir, pCopy->m_ProjectInfo.m_strName);
    // With the copied id, mfn_p_GetProjectByID would return the source, which stands earlier in
    // the list.
    pCopy->mfn_v_SetID(CSysIDGenerator::mfn_id_NewID());
    pCopy->mfn_v_ReGenerateProfileSysID();
    pCopy->mfn_v_ReGenerateProfileFoler();
    m_vProjects.push_back(pCopy);
    return pCopy;
}

void CLogDataManager::mfn_v_DeleteProject(CProjectData* pProject) {
    // Pointers are only compared here, and nothing is dereferenced until the project is known to
    // be in the list.
    auto it = std::find(m_vProjects.begin(), m_vProjects.end(), pProject);
    if (!pProject || it == m_vProjects.end()) {
        KVSA_DEBUG_ERROR_MSG("project is not found, parameter is invalid");
        return;
    }
    // Runs from the last profile down because each deletion shortens the list. With three profiles
    // the indexes are 2, 1, 0; counting up would skip the one that moves into a freed place.
    for (int i = pProject->mfn_i_GetProfileCount() - 1; i >= 0; --i)
        pProject->mfn_v_DeleteProfile(pProject->mfn_p_GetProfileByIndex(i));
    // The folder path belongs to the project, so it must be used before the delete below.
    if (fn_b_IsFileExist(pProject->m_strDataFolder.c_str())) fn_b_RemoveDir(pProject->m_strDataFolder);
    delete pProject;
    m_vProjects.erase(it);
}

// An unknown id becomes a null pointer, which ends as a debug error line with nothing changed.
void CLogDataManager::mfn_v_DeleteProjectByID(unsigned int dwID) { mfn_v_DeleteProject(mfn_p_GetProjectByID(dwID)); }

std::string CLogDataManager::mfn_s_NewProjectName() const {
    // With three projects, one of them named "project 4", the first try is 4, which is taken, and
    // the result is "Project 5". The loop ends because n projects can block at most n of the n + 1
    // candidates.
    for (int n = mfn_i_GetProjectCount() + 1;; ++n) {
        const std::string sName = fn_s_Format("Project %d", n);
        bool bTaken = false;
        for (const CProjectData* p : m_vProjects)
            if (strcasecmp(p->m_ProjectInfo.m_strName.c_str(), sName.c_str()) == 0) bTaken = true;
        if (!bTaken) return sName;
    }
}

void CLogDataManager::mfn_v_DeleteProfile(CProjectData* pProject, CProfileData* pProfile) {
    if (pProject) pProject->mfn_v_DeleteProfile(pProfile);
}

CProfileData* CLogDataManager::mfn_p_CopyProfile(CProjectData* pProject, CProfileData* pProfile) {
    return pProject && pProfile ? pProject->mfn_p_CopyProfile(pProfile) : nullptr;
}

// Only folders on disk go. The profiles keep their m_strDataFolder paths.
void CLogDataManager::mfn_v_ClearAllDB() {
    for (CProjectData* pProject : m_vProjects)
        for (const CProfileData* pProfile : pProject->m_vecProfiles)
            if (fn_b_IsFileExist(pProfile->m_strDataFolder.c_str())) fn_b_RemoveDir(pProfile->m_strDataFolder);
}

// ---- location data ----

bool CLogDataManager::mfn_b_InitIPInfoData(CProgressCallbackData& progress) {
    // The program directory must have been set before this call, as the database is looked for
    // there.
    return fn_b_InitIPInfoData(m_IPInfo, m_sAppDir, progress);
}

void CLogDataManager::mfn_v_ReleaseIPInfoData() { fn_v_ReleaseIPInfoData(m_IPInfo); }

bool CLogDataManager::mfn_b_LoadIPInfo(const char* pcszPath, CProgressCallbackData& progress) {
    return m_IPInfo.mfn_b_Load(pcszPath, progress);
}

// ---- tries ----

void CLogDataManager::mfn_v_BuildAgentSearchTree() {
    fn_v_BuildAgentSearchTree(m_AgentSearchTree, m_WebLogOption.mfn_x_GetOSArray(),
                              m_WebLogOption.mfn_x_GetSpiderArray(), m_WebLogOption.mfn_x_GetBrowserArray());
    // Tells each thread's names cache that its entries come from an older trie. Without it, texts
    // seen before would keep their old names after a rebuild.
    ++m_u64AgentTreeGeneration;
}

void CLogDataManager::mfn_v_BuildSearchEngineSearchTree() {
    fn_v_BuildSearchEngineSearchTree(m_SearchEngineSearchTree, m_WebLogOption.m_vecSearchEngine);
}

void CLogDataManager::mfn_v_ParseAgentStr(const char* pcszAgent, khash_map<int, std::string>& mapOut) const {
    // The names found are tied to this thread's cache, so they are copied into the map's own
    // strings, which stay valid after later calls.
    CAgentNames names;
    mfn_v_ParseAgentStr(pcszAgent, names);
    names.mfn_v_CopyTo(mapOut);
}

void CLogDataManager::mfn_v_ParseAgentStr(const char* pcszAgent, CAgentNames& out) const {
    CAgentNamesCache& cache = CAgentNamesCache::mfn_x_ForThisThread();
    // Must come before the lookup, or a name found under an earlier trie could be returned.
    cache.mfn_v_Follow(m_u64AgentTreeGeneration);
    // A string_view cannot be built from a null pointer, so null shares the cache entry of the
    // empty text.
    const std::string_view svAgent(pcszAgent ? pcszAgent : "");
    const CAgentNamesCache::SNames* pNames = cache.mfn_p_Find(svAgent);
    if (!pNames) {
        CAgentNames walked;
        fn_v_ParseAgentStr(m_AgentSearchTree, pcszAgent, walked);
        // The names are taken from the cache's entry and not from the local object, which is gone
        // at the end of this block.
        pNames = cache.mfn_p_Add(svAgent, walked);
    }
    // Clears names left from the caller's previous record. A text with a system and a browser but
    // no spider then sets kinds 0 and 2 and leaves 1 unset.
    out.mfn_v_Reset();
    for (int k = 0; k < kAgentKindCount; ++k)
        if (pNames->abHas[k]) out.mfn_v_Set(k, pNames->asName[k]);
}

// Uses the trie as last built, so it must be built before the first lookup. Callers should test
// iEngine before using iEntry.
void CLogDataManager::mfn_v_ParseSearchEngineStr(const char* pcszHost, int& iEngine, int& iEntry) const {
    fn_v_ParseSearchEngineStr(m_SearchEngineSearchTree, pcszHost, iEngine, iEntry);
}
