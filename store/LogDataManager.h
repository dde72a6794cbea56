// CLogDataManager: the program's single data object. It holds the projects
// with their profiles, the program-wide option set, the IP-to-location
// database, the agent and search-engine tries and the program and data
// directories, and reads and writes the program data file "kvsa.ml".
//
// One instance (CLogDataManager::X(), also g_pDataManager) lives from static
// initialisation to process exit; it is left to the exit (destroyed only in
// sanitizer builds, where its destructor frees the projects) and saves
// nothing then. Not thread-safe.
//
// The data file holds account passwords (scrambled, not encrypted), so every
// file this class writes (the data file and its backup copies) is replaced
// safely and is readable by its owner only (mode 0600).
#pragma once

#include <cstdint>
#include <string>

#include "base/KHashMap.h"
#include "base/KVector.h"
#include "classify/AgentMatch.h"
#include "classify/AsciiStrSearchTreeItem.h"
#include "classify/IPInfo.h"
#include "classify/KavroCountry.h"
#include "config/SysIDGenerator.h"
#include "config/WebLogOption.h"

class CProfileData;
class CProgressCallbackData;
class CProjectData;

// What the start-up's read of the data file ended with.
enum EDataFileSource {
    emDFSCreated = 0,  // there was no file: the defaults were written to it
    emDFSLoaded = 1,  // the file loaded
    emDFSBackup = 2,  // the file failed; its ".bk" copy loaded
    emDFSDefaults = 3,  // both failed: the defaults are used, nothing written
};

// Orders projects by site name, case ignored (strcasecmp), no second key.
struct CAscendingProjectDataSortByName {
    bool operator()(const CProjectData* a, const CProjectData* b) const;
};

class CLogDataManager {
public:
    // Mode of every file the manager writes.
    static constexpr int kDataFileMode = 0600;

    // The single instance, built at the first call.
    static CLogDataManager& X();

    virtual ~CLogDataManager();
    CLogDataManager(const CLogDataManager&) = delete;
    CLogDataManager& operator=(const CLogDataManager&) = delete;

    // ---- directories (both end with '/'; set by the run driver) ----
    const std::string& mfn_s_GetAppDir() const { return m_sAppDir; }
    void mfn_v_SetAppDir(const std::string& s) { m_sAppDir = s; }
    const std::string& mfn_s_GetDataDir() const { return m_sDataDir; }
    void mfn_v_SetDataDir(const std::string& s) { m_sDataDir = s; }

    // ---- the program data file ----
    // The start-up's read of the data file at sPath: a missing file gets the
    // defaults written to it; otherwise the file, then sPath + ".bk", then
    // the defaults (nothing written). Each failed load is logged, also
    // outside debug mode, before the next source is tried.
    EDataFileSource mfn_e_LoadDataFile(const std::string& sPath);
    // Resets, then reads the file: root "ver" (into g_dwReadDatFileVer,
    // 0x10000 when missing), "debugmode" (into g_bDebugMode, only for data
    // above 0x1000C, else off), every "project" (sorted by name afterwards),
    // "option" and "sysid" (both required). Data of another version is
    // copied to "<path>.<a>.<b>.<c>.<d>.bk" afterwards. False (debug-mode
    // error line) at the first failure with what was read so far kept; an
    // exception resets everything and gives false.
    bool mfn_b_Load(const char* pcszPath);
    // Writes "ver" (0x40601), "debugmode", the projects, "option" and
    // "sysid", replacing the file only when everything was written. False at
    // the first failure (debug-mode error line); memory is unchanged.
    bool mfn_b_Save(const char* pcszPath);
    // Deletes every project; the option set gets its built-in defaults and
    // becomes the current one. Location data, tries, directories and the id
    // counter stay.
    void mfn_v_Reset();
    // Copies the file at sPath (when there is one) to the versioned backup
    // name of g_dwReadDatFileVer when bVersioned and that version is not the
    // current one, else to sPath + ".bk", replacing an older copy.
    void mfn_v_BackupDataFile(const std::string& sPath, bool bVersioned);

    // ---- projects (list order; ids are the projects' object ids) ----
    int mfn_i_GetProjectCount() const { return static_cast<int>(m_vProjects.size()); }
    // Null (debug-mode error line) outside 0..count-1.
    CProjectData* mfn_p_GetProjectByIndex(int i) const;
    CProjectData* mfn_p_GetProjectByID(unsigned int dwID) const;
    // Gives the project a new id and takes ownership; true. Not re-sorted.
    bool mfn_b_AddProject(CProjectData* pProject);
    // Appends a copy named "Copy of <name>" with a new id, a new data folder
    // under the data directory, new profile ids and folders; returns it.
    CProjectData* mfn_p_CopyProject(const CProjectData* pSource);
    // Removes the project (found by pointer) with its profiles' and its own
    // store files; one not in the list (or null) changes nothing.
    void mfn_v_DeleteProject(CProjectData* pProject);
    void mfn_v_DeleteProjectByID(unsigned int dwID);
    // "Project <n>" with the first n from the count + 1 up that no project's
    // name equals (case ignored).
    std::string mfn_s_NewProjectName() const;
    void mfn_v_DeleteProfile(CProjectData* pProject, CProfileData* pProfile);
    CProfileData* mfn_p_CopyProfile(CProjectData* pProject, CProfileData* pProfile);
    // Removes the store files of every profile; projects and profiles stay.
    void mfn_v_ClearAllDB();

    // ---- options ----
    CWebLogOption& mfn_x_GetWebLogOption() { return m_WebLogOption; }
    const CWebLogOption& mfn_x_GetWebLogOption() const { return m_WebLogOption; }

    // ---- location data and country maps ----
    // Empties the database, builds the country maps and loads "raruvo.ex"
    // from the program directory; false (debug-mode line) when it cannot be
    // loaded. A damaged file's CKException passes through.
    bool mfn_b_InitIPInfoData(CProgressCallbackData& progress);
    void mfn_v_ReleaseIPInfoData();
    // Loads the database from a given path; false when it cannot be loaded.
    bool mfn_b_LoadIPInfo(const char* pcszPath, CProgressCallbackData& progress);
    const CIPInfo& mfn_x_GetIPInfo() const { return m_IPInfo; }
    CCountryMaps& mfn_x_GetCountryMaps() { return CCountryMaps::X(); }
    void mfn_v_BuildCCountry2RegionIDMap() { CCountryMaps::X().mfn_v_BuildCCountry2RegionIDMap(); }
    void mfn_v_BuildCCountryID2NameMap() { CCountryMaps::X().mfn_v_BuildCCountryID2NameMap(); }
    void mfn_v_BuildCoutryA2ToIDMap() { CCountryMaps::X().mfn_v_BuildCoutryA2ToIDMap(); }
    void mfn_v_BuildChinaProvinceEngName2ChsMap() { CCountryMaps::X().mfn_v_BuildChinaProvinceEngName2ChsMap(); }

    // ---- agent and search-engine tries ----
    // Rebuild a trie from the option set's current lists.
    void mfn_v_BuildAgentSearchTree();
    void mfn_v_BuildSearchEngineSearchTree();
    const CAsciiStrSearchTreeItem& mfn_x_GetAgentSearchTree() const { return m_AgentSearchTree; }
    const CAsciiStrSearchTreeItem& mfn_x_GetSearchEngineSearchTree() const { return m_SearchEngineSearchTree; }
    // Names an agent text: the map is emptied, then holds at most one name
    // per agent kind (0 operating system, 1 spider, 2 browser).
    void mfn_v_ParseAgentStr(const char* pcszAgent, khash_map<int, std::string>& mapOut) const;
    // The same without allocation, for the per-record loop. A text this
    // thread named before since the trie was built is not walked again
    // (CAgentNamesCache); the names in out hold until the next call on
    // this thread or the trie's rebuild.
    void mfn_v_ParseAgentStr(const char* pcszAgent, CAgentNames& out) const;
    // Engine index of a lower-cased referrer host, or -1; iEntry is the host
    // entry within the engine on a match, unchanged otherwise.
    void mfn_v_ParseSearchEngineStr(const char* pcszHost, int& iEngine, int& iEntry) const;

private:
    CLogDataManager();
    bool LoadFile(const char* pcszPath);
    bool SaveFile(const char* pcszPath);
    void DeleteProjects();

    // Made before the option set, whose built-in search engines draw ids:
    // the id counter's instance zeroes the counter when it is made, which
    // must happen before any id is handed out, not at the first save.
    struct sIDCounterFirst {
        sIDCounterFirst() { CSysIDGenerator::mfn_x_GetInstance(); }
    } m_IDCounterFirst;
    kvector<CProjectData*> m_vProjects;  // owned
    CWebLogOption m_WebLogOption;
    CIPInfo m_IPInfo;
    CAsciiStrSearchTreeItem m_AgentSearchTree;
    uint64_t m_u64AgentTreeGeneration = 0;  // moved by each build: the names cache follows it
    CAsciiStrSearchTreeItem m_SearchEngineSearchTree;
    std::string m_sDataDir;
    std::string m_sAppDir;
};

// The single data manager, set during static initialisation.
extern CLogDataManager* g_pDataManager;
