// CProjectData: one analysed web site: its description (CProjectInfo), log
// settings and sources, visitor identification, advertisement definitions,
// database folder and the report profiles built over it. Stored as one
// "project" section of the program data file.
//
// Ownership: the project owns its profiles (pointers in m_vecProfiles) and
// deletes them in mfn_v_Reset, in its destructor and in assignment. After a
// load the profiles are sorted by name (case ignored), except in the project
// whose site name is exactly "Sample Project".
#pragma once

#include <string>

#include "base/IDObj.h"
#include "base/KVector.h"
#include "classify/AdvertisingDefinition.h"
#include "config/CookieOption.h"
#include "config/LogFileCfgData.h"

class CConfigNode;
class CProfileData;

// The site description, section "siteinfo".
class CProjectInfo {
public:
    void mfn_v_Reset();
    // "name", "url", "homepage" (string lists), each required.
    bool mfn_b_Load(CConfigNode* pNode);
    bool mfn_b_Save(CConfigNode* pNode) const;
    // The first address, with "http://" before it when it holds no "://";
    // "" without addresses.
    std::string mfn_s_GetSiteURL() const;

    std::string m_strName;  // "name"
    kvector<std::string> m_vecURL;  // "url": the site's addresses
    kvector<std::string> m_vecHomePage;  // "homepage": pages that count as home
};

// Orders profiles by name, case ignored (strcasecmp), no second key.
struct CAscendingProfileDataSortByName {
    bool operator()(const CProfileData* a, const CProfileData* b) const;
};

// Where default report folders are made: the data directory (trailing '/').
// The data manager installs a source returning its own; without one the
// folders are relative ("Reports/...").
using PFN_GetDataDir = std::string (*)();
// Installs pfn (nullptr: none) and returns the source installed before.
PFN_GetDataDir fn_p_SetDataDirSource(PFN_GetDataDir pfn);

class CProjectData : public CIDObj {
public:
    CProjectData() = default;
    CProjectData(const CProjectData& o);
    // Resets, then copies everything; every profile is a new copy of the
    // source's (so with id 0 and no data folder, see CProfileData).
    CProjectData& operator=(const CProjectData& o);
    ~CProjectData() override;

    // Deletes every profile; every field back to its default.
    void mfn_v_Reset();
    // Reads a "project" section: "id", "datafolder", the sections
    // "siteinfo", "logfileoption" and "cookieoption" (each required), every
    // "profile" and every "advertspec". False after a debug error line at the
    // first failure; an item that failed is not added, the ones before stay.
    bool mfn_b_Load(CConfigNode* pNode);
    bool mfn_b_Save(CConfigNode* pNode) const;

    std::string mfn_s_GetSiteURL() const { return m_ProjectInfo.mfn_s_GetSiteURL(); }

    int mfn_i_GetProfileCount() const { return static_cast<int>(m_vecProfiles.size()); }
    // Null for an index outside the list.
    CProfileData* mfn_p_GetProfileByIndex(int i) const;
    // The first profile with that id, or null.
    CProfileData* mfn_p_GetProfileByID(unsigned int dwID) const;
    // The first profile whose name equals sName (case ignored), or null.
    CProfileData* mfn_p_GetProfileByName(const std::string& sName) const;
    // Gives the profile a new id and takes ownership of it; true.
    bool mfn_b_AddProfile(CProfileData* pProfile);
    // Appends the default profile "General Profile" with the default report
    // tree and a new id. Its data folder is the absolute form of pcszDataFolder
    // ("~" expanded) when given, else the project's data folder, or with
    // bOwnFolders a new sub-folder "General Profile" of it (created). Its
    // report folder is <data dir>"Reports/%projectname%/", with bOwnFolders
    // followed by "%profilename%/".
    void mfn_v_AddGeneralProfile(const char* pcszDataFolder, bool bOwnFolders);
    // Appends a copy named "Copy of <name>" with a new id and a new data
    // folder under the project's (created); returns it.
    CProfileData* mfn_p_CopyProfile(const CProfileData* pSource);
    // Removes the profile (found by pointer) and its store files; a profile
    // not in the list changes nothing (debug-mode error line).
    void mfn_v_DeleteProfile(CProfileData* pProfile);
    // "Profile <n>" with the first n from the profile count + 1 up that no
    // profile's name equals (case ignored).
    std::string mfn_s_NewProfileName() const;
    // Every profile gets a new data folder under the project's (created),
    // named after the profile.
    void mfn_v_ReGenerateProfileFoler();
    // Every profile gets a new id, in list order.
    void mfn_v_ReGenerateProfileSysID();

    CProjectInfo m_ProjectInfo;  // "siteinfo"
    CLogFileCfgData m_LogFileCfgData;  // "logfileoption"
    CCookieOption m_CookieOption;  // "cookieoption"
    kvector<CProfileData*> m_vecProfiles;  // owned, "profile" each
    kvector<CAdvertisingDefinition> m_vecAdvertisingDefinition;  // "advertspec" each
    std::string m_strDataFolder;  // "datafolder"

private:
    void DeleteProfiles();
};
