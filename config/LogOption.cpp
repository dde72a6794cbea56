/*
 * Saves, loads and resets the program-wide options and works out the default locale. A load first
 * resets the set, then reads the plain keys, the embedded option sections and the classification
 * lists, with the version of the data deciding which later additions are required. The save writes
 * the same parts without looking at that version. Locale names pass through one clean-up step, so
 * a classic locale is held as an empty name.
 */
#include "config/LogOption.h"

#include <clocale>

#include "base/Format.h"
#include "base/KException.h"
#include "classify/DefinitionList.h"
#include "app/EventLogManager.h"
#include "config/ConfigFileManager.h"
#include "config/DatFileVersion.h"

namespace {

constexpr const char* kUnit = "LogOption";
// Data of these versions or older has no "checknewversion" / "intranet".
constexpr uint32_t kdwVerBeforeCheckNewVersion = 0x10004;
// Both limits are compared with "greater than": data of version 0x10008 still counts as having no
// intranet section, 0x10009 must have one.
constexpr uint32_t kdwVerBeforeIntranet = 0x10008;

// The classic locale ("C", "C.UTF-8", ...) is recorded as no default, so
// the number locale takes its grouping default.
std::string CleanLocaleName(const char* pcszName) {
    // Null is what setlocale returns on failure, and it ends up as an empty name.
    std::string s = pcszName ? pcszName : "";
    if (fn_b_IsClassicLocaleName(s)) s.clear();
    return s;
}

// Name of the program's number locale g_loc ("*" for the built-in form).
std::string NumberLocaleName() { return CleanLocaleName(g_loc.name().c_str()); }

// The conditions run left to right, so the end line is written only after the object's own save
// has succeeded.
bool SaveSection(CConfigNode* pNode, const char* pcszName, const auto& obj) {
    CConfigNode* pChild = pNode->mfn_p_AddChildNode(pcszName);
    return pChild && obj.mfn_b_Save(pChild) && pChild->mfn_b_EndSaveChildNode();
}

}  // namespace

CLogOption::CLogOption() : m_strDefLocale(mfn_s_GetEnvLocaleName()) {}

std::string CLogOption::mfn_s_GetEnvLocaleName() {
    // Passing nullptr asks for the current locale without changing it. The answer is copied at
    // once because the next setlocale call may overwrite the library's buffer.
    const char* pcszCur = setlocale(LC_ALL, nullptr);
    std::string sSaved = pcszCur ? pcszCur : "C";
    // The empty name switches the process to the environment's locale, and the name is copied
    // before the restore below can overwrite it.
    std::string sName = CleanLocaleName(setlocale(LC_ALL, ""));
    setlocale(LC_ALL, sSaved.c_str());
    return sName;
}

void CLogOption::mfn_v_Reset() {
    m_bLaunchBrowser = true;
    m_bCheckNewVersion = true;
    m_vecFileType.clear();
    m_vecSearchEngine.clear();
    // Empties the four agent lists but keeps the array itself, whose positions are the
    // EAgentListType numbers.
    for (auto& vec : m_aAgentData) vec.clear();
    m_ReportExportOption.mfn_v_Reset();
    m_EmailServerOption.mfn_v_Reset();
    m_DNSOption.mfn_v_Reset();
    m_AnalyzeOption.mfn_v_Reset();
    m_GetPageTitleOption.mfn_v_Reset();
    m_IntranetOption.mfn_v_Reset();
    m_strDefLocale = mfn_s_GetEnvLocaleName();
}

bool CLogOption::mfn_b_Save(CConfigNode* pNode) const {
    KVSA_STEP(pNode);
    KVSA_STEP(pNode->mfn_b_AddValue("launchbrowser", m_bLaunchBrowser));
    KVSA_STEP(pNode->mfn_b_AddValue("checknewversion", m_bCheckNewVersion));
    KVSA_STEP(pNode->mfn_b_AddValue("deflocale", m_strDefLocale));
    KVSA_STEP(SaveSection(pNode, "reportexport", m_ReportExportOption));
    KVSA_STEP(SaveSection(pNode, "email", m_EmailServerOption));
    KVSA_STEP(SaveSection(pNode, "analyze", m_AnalyzeOption));
    KVSA_STEP(SaveSection(pNode, "pagetitle", m_GetPageTitleOption));
    KVSA_STEP(SaveSection(pNode, "intranet", m_IntranetOption));
    KVSA_STEP(fn_b_SaveDefinitionList(pNode, "filetype", m_vecFileType));
    KVSA_STEP(fn_b_SaveDefinitionList(pNode, "searchengine", m_vecSearchEngine));
    // The agent lists are written as OS, browser, spider and attacks, which is not their index
    // order. Use the enum names here rather than a loop over the array.
    KVSA_STEP(fn_b_SaveDefinitionList(pNode, "os", m_aAgentData[emALTOS]));
    KVSA_STEP(fn_b_SaveDefinitionList(pNode, "browser", m_aAgentData[emALTBrowser]));
    KVSA_STEP(fn_b_SaveDefinitionList(pNode, "spider", m_aAgentData[emALTSpider]));
    KVSA_STEP(fn_b_SaveDefinitionList(pNode, "serverattack", m_aAgentData[emALTServerAttack]));
    return true;
}

bool CLogOption::mfn_b_Load(CConfigNode* pNode) {
    // Whatever the data does not provide keeps the value set here, such as the true of
    // m_bCheckNewVersion for old data.
    mfn_v_Reset();
    KVSA_STEP(pNode);
    KVSA_STEP(pNode->mfn_b_GetValue("launchbrowser", m_bLaunchBrowser));
    // The environment's name set by the reset does not survive a missing or empty key: the number
    // locale's name replaces it. The result can still be empty when that locale is a classic one.
    if (!pNode->mfn_b_GetValue("deflocale", m_strDefLocale) || m_strDefLocale.empty())
        m_strDefLocale = NumberLocaleName();
    // Data of version 0x10004 skips the key, while 0x10005 without it fails the load.
    if (g_dwReadDatFileVer > kdwVerBeforeCheckNewVersion)
        KVSA_STEP(pNode->mfn_b_GetValue("checknewversion", m_bCheckNewVersion));

    // Each section is looked up and tested for null before its object loads it, so an absent
    // section fails just like a bad one.
    CConfigNode* pChild = pNode->mfn_p_GetChildNode("reportexport");
    KVSA_STEP(pChild && m_ReportExportOption.mfn_b_Load(pChild));
    pChild = pNode->mfn_p_GetChildNode("email");
    KVSA_STEP(pChild && m_EmailServerOption.mfn_b_Load(pChild));
    pChild = pNode->mfn_p_GetChildNode("analyze");
    KVSA_STEP(pChild && m_AnalyzeOption.mfn_b_Load(pChild));
    pChild = pNode->mfn_p_GetChildNode("pagetitle");
    KVSA_STEP(pChild && m_GetPageTitleOption.mfn_b_Load(pChild));
    if (g_dwReadDatFileVer > kdwVerBeforeIntranet) {
        pChild = pNode->mfn_p_GetChildNode("intranet");
        KVSA_STEP(pChild && m_IntranetOption.mfn_b_Load(pChild));
    }

    KVSA_STEP(fn_b_LoadDefinitionList(pNode, "filetype", m_vecFileType));
    KVSA_STEP(fn_b_LoadDefinitionList(pNode, "searchengine", m_vecSearchEngine));
    KVSA_STEP(fn_b_LoadDefinitionList(pNode, "os", m_aAgentData[emALTOS]));
    KVSA_STEP(fn_b_LoadDefinitionList(pNode, "browser", m_aAgentData[emALTBrowser]));
    KVSA_STEP(fn_b_LoadDefinitionList(pNode, "spider", m_aAgentData[emALTSpider]));
    // Server attacks are read by a loader of their own although the save uses the shared list
    // function, so a change to the stored form has to suit both.
    KVSA_STEP(fn_b_LoadServerAttackList(pNode, m_aAgentData[emALTServerAttack]));
    return true;
}

int CLogOption::mfn_i_GetAgentIndexByName(const std::string& sName, int iAgentList) const {
    // The check must come before the list number is used as an array index; emALTCount itself is
    // already outside.
    if (iAgentList < 0 || iAgentList >= emALTCount) {
        KVSA_LOG_ERROR("invalid agent index");
        throw CKException("invalid agent index");
    }
    const kvector<CAgentSpecialData>& vec = m_aAgentData[iAgentList];
    for (size_t i = 0; i < vec.size(); ++i) {
        // With duplicate names the lowest position wins. The position stays right only until the
        // list is changed.
        if (vec[i].m_strName == sName) return static_cast<int>(i);
    }
    return -1;
}
