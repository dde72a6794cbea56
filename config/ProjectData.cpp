/*
 * Holds one site's project in memory and moves it to and from the program data file. Loading
 * resets the object, reads the id, the folder and three fixed sections, then builds one owned heap
 * object for each "profile" section and sorts the list by name. Saving writes the same keys, with
 * child sections going through SaveChild. Profiles that are added or copied singly get a fresh id
 * from CSysIDGenerator, while assigning a whole project leaves its profiles with id 0 and no
 * folder until the two regenerate methods have run.
 */
#include "config/ProjectData.h"

#include <strings.h>

#include <algorithm>

#include "base/FileUtil.h"
#include "base/PathUtil.h"
#include "app/EventLogManager.h"
#include "config/ConfigFileManager.h"
#include "config/ProfileData.h"
#include "config/SysIDGenerator.h"

namespace {

constexpr const char* kUnit = "ProjectData";
constexpr const char* kInfoUnit = "ProjectInfo";
constexpr const char* kGeneralProfileName = "General Profile";
// The project whose profiles keep their file order.
constexpr const char* kSampleProjectName = "Sample Project";

PFN_GetDataDir gs_pfnGetDataDir = nullptr;

std::string DataDir() { return gs_pfnGetDataDir ? gs_pfnGetDataDir() : std::string(); }

// Adds a child section, lets fn fill it and then closes it. The && chain stops at the first
// failure, so fn never gets a null node and a section whose content failed is not closed.
template <typename Fn>
bool SaveChild(CConfigNode* pNode, const char* pcszName, Fn fn) {
    CConfigNode* pChild = pNode->mfn_p_AddChildNode(pcszName);
    return pChild && fn(pChild) && pChild->mfn_b_EndSaveChildNode();
}

}  // namespace

// One source serves every project in the process. It is asked again whenever a default report
// folder is built, so a change affects only profiles added later; the returned old source lets a
// caller put it back.
PFN_GetDataDir fn_p_SetDataDirSource(PFN_GetDataDir pfn) {
    PFN_GetDataDir pOld = gs_pfnGetDataDir;
    gs_pfnGetDataDir = pfn;
    return pOld;
}

// ---- CProjectInfo ----

void CProjectInfo::mfn_v_Reset() {
    m_strName.clear();
    m_vecURL.clear();
    m_vecHomePage.clear();
}

bool CProjectInfo::mfn_b_Load(CConfigNode* pNode) {
    // Hides the file-wide kUnit, so whatever uses that name in this function, macros included,
    // sees "ProjectInfo".
    constexpr const char* kUnit = kInfoUnit;
    KVSA_STEP(pNode);
    KVSA_STEP(pNode->mfn_b_GetValue("name", m_strName));
    KVSA_STEP(pNode->mfn_b_GetArray("url", m_vecURL));
    KVSA_STEP(pNode->mfn_b_GetArray("homepage", m_vecHomePage));
    return true;
}

bool CProjectInfo::mfn_b_Save(CConfigNode* pNode) const {
    constexpr const char* kUnit = kInfoUnit;
    KVSA_STEP(pNode);
    KVSA_STEP(pNode->mfn_b_AddValue("name", m_strName));
    KVSA_STEP(pNode->mfn_b_AddArray("url", m_vecURL));
    KVSA_STEP(pNode->mfn_b_AddArray("homepage", m_vecHomePage));
    return true;
}

std::string CProjectInfo::mfn_s_GetSiteURL() const {
    if (m_vecURL.empty()) return std::string();
    const std::string& s = m_vecURL[0];
    if (s.find("://") != std::string::npos) return s;
    return "http://" + s;
}

bool CAscendingProfileDataSortByName::operator()(const CProfileData* a, const CProfileData* b) const {
    return strcasecmp(a->m_strName.c_str(), b->m_strName.c_str()) < 0;
}

// ---- CProjectData ----

CProjectData::CProjectData(const CProjectData& o) : CIDObj() { *this = o; }

CProjectData::~CProjectData() { DeleteProfiles(); }

// Clearing the list after the deletes matters because the object lives on after a reset, and a
// second call must find no stale pointers.
void CProjectData::DeleteProfiles() {
    for (CProfileData* p : m_vecProfiles) delete p;
    m_vecProfiles.clear();
}

CProjectData& CProjectData::operator=(const CProjectData& o) {
    // Without this test the reset below would delete the profiles that are about to be copied.
    if (this == &o) return *this;
    mfn_v_Reset();
    m_dwID = o.m_dwID;
    m_strDataFolder = o.m_strDataFolder;
    m_ProjectInfo = o.m_ProjectInfo;
    m_LogFileCfgData = o.m_LogFileCfgData;
    m_CookieOption = o.m_CookieOption;
    m_vecAdvertisingDefinition = o.m_vecAdvertisingDefinition;
    m_vecProfiles.reserve(o.m_vecProfiles.size());
    // The profile copy constructor drops id and data folder, so the new project does not point at
    // the source's databases.
    for (const CProfileData* p : o.m_vecProfiles) m_vecProfiles.push_back(new CProfileData(*p));
    return *this;
}

void CProjectData::mfn_v_Reset() {
    DeleteProfiles();
    m_dwID = 0;
    m_strDataFolder.clear();
    m_vecAdvertisingDefinition.clear();
    m_ProjectInfo.mfn_v_Reset();
    m_LogFileCfgData.mfn_v_Reset();
    m_CookieOption.mfn_v_Reset();
}

bool CProjectData::mfn_b_Load(CConfigNode* pNode) {
    mfn_v_Reset();
    KVSA_STEP(pNode);
    KVSA_STEP(pNode->mfn_b_GetValue("id", m_dwID));
    KVSA_STEP(pNode->mfn_b_GetValue("datafolder", m_strDataFolder));
    KVSA_STEP(m_ProjectInfo.mfn_b_Load(pNode->mfn_p_GetChildNode("siteinfo")));
    // The two option nodes are tested here before their loaders run; a missing "siteinfo" is
    // caught inside CProjectInfo::mfn_b_Load instead.
    CConfigNode* pLog = pNode->mfn_p_GetChildNode("logfileoption");
    KVSA_STEP(pLog && m_LogFileCfgData.mfn_b_Load(pLog));
    CConfigNode* pCookie = pNode->mfn_p_GetChildNode("cookieoption");
    KVSA_STEP(pCookie && m_CookieOption.mfn_b_Load(pCookie));

    // Passing the current node back asks for the next section of the same name. A project with no
    // "profile" section loads with an empty list.
    for (CConfigNode* p = pNode->mfn_p_GetChildNode("profile"); p; p = pNode->mfn_p_GetChildNode("profile", p)) {
        CProfileData* pProfile = new CProfileData;
        if (!pProfile->mfn_b_Load(p)) {
            // The profile is not in the list yet, so nothing else would free it; that is why this
            // step does not use KVSA_STEP, which would return at once.
            delete pProfile;
            KVSA_DEBUG_ERROR_HERE();
            return false;
        }
        m_vecProfiles.push_back(pProfile);
    }
    // This needs "siteinfo" to be loaded already. The name test is case-sensitive, unlike the
    // sort, and std::sort may leave profiles with equal names in either order.
    if (m_ProjectInfo.m_strName != kSampleProjectName)
        std::sort(m_vecProfiles.begin(), m_vecProfiles.end(), CAscendingProfileDataSortByName());

    for (CConfigNode* p = pNode->mfn_p_GetChildNode("advertspec"); p; p = pNode->mfn_p_GetChildNode("advertspec", p)) {
        CAdvertisingDefinition ad;
        KVSA_STEP(ad.mfn_b_Load(p));
        m_vecAdvertisingDefinition.push_back(ad);
    }
    return true;
}

bool CProjectData::mfn_b_Save(CConfigNode* pNode) const {
    KVSA_STEP(pNode);
    KVSA_STEP(pNode->mfn_b_AddValue("id", m_dwID));
    KVSA_STEP(pNode->mfn_b_AddValue("datafolder", m_strDataFolder));
    KVSA_STEP(SaveChild(pNode, "siteinfo", [&](CConfigNode* p) { return m_ProjectInfo.mfn_b_Save(p); }));
    KVSA_STEP(SaveChild(pNode, "logfileoption", [&](CConfigNode* p) { return m_LogFileCfgData.mfn_b_Save(p); }));
    KVSA_STEP(SaveChild(pNode, "cookieoption", [&](CConfigNode* p) { return m_CookieOption.mfn_b_Save(p); }));
    // Sections are written in list order, so the sorting done at load carries over to the file.
    for (const CProfileData* pProfile : m_vecProfiles)
        KVSA_STEP(SaveChild(pNode, "profile", [&](CConfigNode* p) { return pProfile->mfn_b_Save(p); }));
    for (const CAdvertisingDefinition& ad : m_vecAdvertisingDefinition)
        KVSA_STEP(SaveChild(pNode, "advertspec", [&](CConfigNode* p) { return ad.mfn_b_Save(p); }));
    return true;
}

CProfileData* CProjectData::mfn_p_GetProfileByIndex(int i) const {
    if (i < 0 || i >= mfn_i_GetProfileCount()) return nullptr;
    return m_vecProfiles[static_cast<size_t>(i)];
}

// Profiles of a freshly assigned project all have id 0, so looking up 0 there returns the first
// one.
CProfileData* CProjectData::mfn_p_GetProfileByID(unsigned int dwID) const {
    for (CProfileData* p : m_vecProfiles)
        if (p->mfn_id_GetID() == dwID) return p;
    return nullptr;
}

CProfileData* CProjectData::mfn_p_GetProfileByName(const std::string& sName) const {
    for (CProfileData* p : m_vecProfiles)
        if (strcasecmp(p->m_strName.c_str(), sName.c_str()) == 0) return p;
    return nullptr;
}

// The pointer must not be null. Any id the profile already had is replaced, and from here on the
// project deletes it.
bool CProjectData::mfn_b_AddProfile(CProfileData* pProfile) {
    pProfile->mfn_v_SetID(CSysIDGenerator::mfn_id_NewID());
    m_vecProfiles.push_back(pProfile);
    return true;
}

void CProjectData::mfn_v_AddGeneralProfile(const char* pcszDataFolder, bool bOwnFolders) {
    CProfileData* pProfile = new CProfileData;
    pProfile->m_strName = kGeneralProfileName;
    // A given folder wins over bOwnFolders, which then affects only the report folder. The
    // project's own data folder must be set before the other two cases are used.
    if (pcszDataFolder)
        pProfile->m_strDataFolder = fn_s_GetAbsPath(pcszDataFolder);
    else if (bOwnFolders)
        pProfile->m_strDataFolder = fn_s_NewSubDirName(m_strDataFolder, kGeneralProfileName);
    else
        pProfile->m_strDataFolder = m_strDataFolder;
    // The macros stay in the path as plain text here. With the data directory "data/" and own
    // folders the result is "data/Reports/%projectname%/%profilename%/".
    std::string sReports = DataDir() + "Reports/%projectname%/";
    if (bOwnFolders) sReports += "%profilename%/";
    pProfile->m_DestinationOption.m_strExportFolder = sReports;
    pProfile->mfn_v_InitWebLogReportOptionData();
    mfn_b_AddProfile(pProfile);
}

CProfileData* CProjectData::mfn_p_CopyProfile(const CProfileData* pSource) {
    CProfileData* pCopy = new CProfileData;
    *pCopy = *pSource;
    // The name is set before the folder because the folder is named after it. Copying "A" twice
    // gives two profiles called "Copy of A", and a lookup by name returns the first.
    pCopy->m_strName = "Copy of " + pSource->m_strName;
    pCopy->mfn_v_SetID(CSysIDGenerator::mfn_id_NewID());
    pCopy->m_strDataFolder = fn_s_NewSubDirName(m_strDataFolder, pCopy->m_strName);
    m_vecProfiles.push_back(pCopy);
    return pCopy;
}

void CProjectData::mfn_v_DeleteProfile(CProfileData* pProfile) {
    // The search compares pointers only, so an unknown pointer is rejected without being
    // dereferenced.
    auto it = std::find(m_vecProfiles.begin(), m_vecProfiles.end(), pProfile);
    if (it == m_vecProfiles.end() || !pProfile) {
        KVSA_DEBUG_ERROR_MSG("profile is not found, parameter is invalid");
        return;
    }
    if (fn_b_IsFileExist(pProfile->m_strDataFolder.c_str())) fn_b_RemoveDir(pProfile->m_strDataFolder);
    // The folder path is read from the profile above, so the delete has to come after it; the
    // erase then only removes the pointer from the list.
    delete pProfile;
    m_vecProfiles.erase(it);
}

std::string CProjectData::mfn_s_NewProfileName() const {
    // With two profiles named "General Profile" and "Profile 3" the search starts at 3, finds it
    // taken and returns "Profile 4". It ends after at most count + 1 tries, since the profiles
    // cannot hold more names than that.
    for (int n = mfn_i_GetProfileCount() + 1;; ++n) {
        std::string sName = fn_s_Format("Profile %d", n);
        if (!mfn_p_GetProfileByName(sName)) return sName;
    }
}

void CProjectData::mfn_v_ReGenerateProfileFoler() {
    // Only the stored path changes; files in the earlier folder are neither moved nor deleted
    // here.
    for (CProfileData* p : m_vecProfiles) p->m_strDataFolder = fn_s_NewSubDirName(m_strDataFolder, p->m_strName);
}

void CProjectData::mfn_v_ReGenerateProfileSysID() {
    for (CProfileData* p : m_vecProfiles) p->mfn_v_SetID(CSysIDGenerator::mfn_id_NewID());
}
