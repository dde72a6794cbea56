/*
 * Fills, stores and searches the program's option set. Construction takes the built-in lists and
 * derives the lookup tables from them; loading replaces the stored part, adds what older data
 * lacks and then derives the extension index again. Saving writes only the stored values, so the
 * derived tables must be rebuilt whenever their source changes. Code that knows no option object
 * reaches the charset tables through one file-level pointer, which a set takes over when it is
 * made current and gives up when it is destroyed.
 */
#include "config/WebLogOption.h"

#include <algorithm>
#include <strings.h>

#include <cstring>
#include <vector>

#include "base/FormatSettings.h"
#include "classify/BuiltinLists.h"
#include "config/CharSetInfo.h"
#include "app/EventLogManager.h"
#include "config/ConfigFileManager.h"
#include "config/DatFileVersion.h"
#include "config/SysIDGenerator.h"

namespace {

constexpr const char* kUnit = "WebLogOption";
// Data of this version or older predates the engine "Bing".
constexpr uint32_t kdwVerBeforeBing = 0x342FF;
// Data of this version or older predates the definitions of today's agents
// (fn_v_AddRecentAgentData).
constexpr uint32_t kdwVerBeforeRecentAgents = 0x40600;

// The set installed by mfn_v_MakeCurrent, or null.
const CWebLogOption* gs_pCurrent = nullptr;

// The resolver hook is a plain function without an object argument, so it finds its set through
// gs_pCurrent; with none installed a name resolves to null.
const char* ResolveWithCurrent(const char* pcszName) {
    return gs_pCurrent ? gs_pCurrent->mfn_pcsz_GetChartSetNameFromLocalName(pcszName) : nullptr;
}

unsigned int NewSysID() { return CSysIDGenerator::mfn_id_NewID(); }

// New search engines take their ids from the program's id counter.
void UseSysIDCounter() { fn_v_SetNewObjectIDSource(&NewSysID); }

// Changes only the bytes A to Z, whatever the C locale, so UTF-8 sequences pass unaltered. The
// argument must not be null.
std::string LowerAscii(const char* pcsz) {
    std::string s(pcsz);
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

}  // namespace

CWebLogOption::CWebLogOption() { mfn_v_Init(); }

CWebLogOption::~CWebLogOption() {
    // Copies do not become current, so destroying a temporary copy must leave the installed set in
    // place.
    if (gs_pCurrent == this) {
        gs_pCurrent = nullptr;
        fn_v_SetCharsetNameResolver(nullptr);
    }
}

void CWebLogOption::mfn_v_MakeCurrent() const {
    gs_pCurrent = this;
    fn_v_SetCharsetNameResolver(&ResolveWithCurrent);
    fn_v_SetDefaultCharset(m_strDefaultCharSet);
    m_ReportExportOption.mfn_v_ApplyDateFormat();
}

void CWebLogOption::mfn_v_Reset() {
    CLogOption::mfn_v_Reset();
    // These values repeat the member initialisers in the class; change both together.
    m_dwSessionLength = 30;
    m_bShowSEInReferrer = false;
    m_bIgnoreInternalReferrer = true;
    m_bCachePageTitle = true;
    m_dwCachePageTitleDays = 30;
    m_dwCachePageTitleCount = 1000;
    m_strDefaultCharSet = "English";
    m_mapCharSet2LocalID.clear();
}

void CWebLogOption::mfn_v_Init() {
    // The reset comes first because it empties the charset map filled below. The extension index
    // comes last because it is built from the file types.
    mfn_v_Reset();
    mfn_v_ResetFileTypeArray(m_vecFileType);
    mfn_v_InitSearchEngineData(m_vecSearchEngine);
    mfn_v_InitOSData(m_aAgentData[emALTOS]);
    mfn_v_InitSpiderData(m_aAgentData[emALTSpider]);
    mfn_v_InitBrowserData(m_aAgentData[emALTBrowser]);
    mfn_v_InitServerAttackData(m_aAgentData[emALTServerAttack]);
    mfn_v_InitCharSet2LocalIDData(m_mapCharSet2LocalID);
    mfn_v_InitSysCharSet2LocalIDData();
    mfn_v_BuildFileTypeMap();
}

// ---- built-in lists (rows owned by the classification tables) ----

void CWebLogOption::mfn_v_ResetFileTypeArray(kvector<CFileType>& vec) { fn_v_ResetFileTypeArray(vec); }

void CWebLogOption::mfn_v_InitSearchEngineData(kvector<CSearchEngineData>& vec) {
    // The id source must be in place before the rows are made. Every set built by the default
    // constructor therefore uses up ids, even a short-lived one.
    UseSysIDCounter();
    fn_v_InitSearchEngineData(vec);
}

void CWebLogOption::mfn_v_InitOSData(kvector<CAgentSpecialData>& vec) { fn_v_InitOSData(vec); }
void CWebLogOption::mfn_v_InitSpiderData(kvector<CAgentSpecialData>& vec) { fn_v_InitSpiderData(vec); }
void CWebLogOption::mfn_v_InitBrowserData(kvector<CAgentSpecialData>& vec) { fn_v_InitBrowserData(vec); }
void CWebLogOption::mfn_v_InitServerAttackData(kvector<CAgentSpecialData>& vec) { fn_v_InitServerAttackData(vec); }

void CWebLogOption::mfn_v_AddSearchEngine(kvector<CSearchEngineData>& vec, const char* pcszName, const char* pcszHost,
                                          const char* pcszParam, const std::string& strCharset,
                                          const char* pcszCharsetParam, unsigned int dwID) {
    // Set again here, as this static method may be called before any list was initialised.
    UseSysIDCounter();
    fn_v_AddSearchEngine(vec, pcszName, pcszHost, pcszParam, strCharset, pcszCharsetParam, dwID);
}

// ---- lookup tables ----

void CWebLogOption::mfn_v_InitCharSet2LocalIDData(CCharSetMap& map) {
    map.clear();
    // A row with an empty name ends the table. Where two rows share a name, the later one stays.
    for (const sCharSetInfo* p = g_aCharSetInfo; p->pcszCharSet[0]; ++p) map[p->pcszCharSet] = p->pcszLocale;
}

void CWebLogOption::mfn_v_InitSysCharSet2LocalIDData() {
    m_mapSysCharSet2LocalID.clear();
    for (const char* const* pp = g_aLocales; *pp; ++pp) {
        m_mapSysCharSet2LocalID[*pp] = *pp;
        // Lookups lower-case their argument first, so this second key is the one they hit: "Abc"
        // is entered as "Abc" and "abc", both giving "Abc".
        m_mapSysCharSet2LocalID[LowerAscii(*pp)] = *pp;
    }
}

void CWebLogOption::mfn_v_BuildFileTypeMap() {
    m_mapFileType.clear();
    for (size_t i = 0; i < m_vecFileType.size(); ++i) {
        // The value is the group's position in m_vecFileType, so inserting, removing or sorting
        // groups makes the index stale until it is rebuilt.
        for (const std::string& sExt : m_vecFileType[i].m_vecExt) m_mapFileType[sExt] = static_cast<int>(i);
    }
}

int CWebLogOption::mfn_i_GetFileType(const char* pcszText, const char*& pcszExt) const {
    pcszExt = nullptr;
    if (!pcszText || !*pcszText) return 0;
    const char* pDot = nullptr;
    // One pass finds the last dot of the last path component, as each "/" forgets the dots before
    // it: "/a.b/c" has no extension, "/x/y.tar.gz" has "gz". A "?" is not special, so a query must
    // be cut off beforehand: "/a.htm?x=1" gives "htm?x=1".
    for (const char* p = pcszText; *p; ++p) {
        if (*p == '.')
            pDot = p;
        else if (*p == '/')
            pDot = nullptr;
    }
    if (!pDot) return 0;
    // Points into the caller's text and lives only as long as that. A result of 0 with a non-null
    // extension means that group 0 lists it; with a null one, that there was no extension.
    pcszExt = pDot + 1;
    auto it = m_mapFileType.find(std::string_view(pcszExt));
    return it == m_mapFileType.end() ? -1 : it->second;
}

const char* CWebLogOption::mfn_pcsz_GetChartSetNameFromLocalName(const char* pcszName) const {
    if (!pcszName) return nullptr;
    std::string sLower = LowerAscii(pcszName);
    // Most keys are lower case already; the rest are compared ignoring case.
    auto it = m_mapCharSet2LocalID.find(sLower);
    if (it != m_mapCharSet2LocalID.end()) return it->second.c_str();
    // Reached only when the direct lookup missed, and walks the whole map, so an unknown name
    // costs a full pass. If several keys differ only in case, the map's own order decides.
    for (const auto& entry : m_mapCharSet2LocalID) {
        if (strcasecmp(entry.first.c_str(), sLower.c_str()) == 0) return entry.second.c_str();
    }
    // Tried last, so an entry of the charset map takes precedence over a locale of the same name.
    it = m_mapSysCharSet2LocalID.find(sLower);
    if (it != m_mapSysCharSet2LocalID.end()) return it->second.c_str();
    return nullptr;
}

// ---- the "option" section ----

bool CWebLogOption::mfn_b_Save(CConfigNode* pNode) const {
    KVSA_STEP(CLogOption::mfn_b_Save(pNode));
    KVSA_STEP(pNode->mfn_b_AddValue("sessionlength", static_cast<unsigned int>(m_dwSessionLength)));
    KVSA_STEP(pNode->mfn_b_AddValue("showseinreferrer", m_bShowSEInReferrer));
    KVSA_STEP(pNode->mfn_b_AddValue("ignoreinternalreferrer", m_bIgnoreInternalReferrer));
    KVSA_STEP(pNode->mfn_b_AddValue("cachepagetitle", m_bCachePageTitle));
    KVSA_STEP(pNode->mfn_b_AddValue("cachepagetitledays", static_cast<unsigned int>(m_dwCachePageTitleDays)));
    KVSA_STEP(pNode->mfn_b_AddValue("cachepagetitlecount", static_cast<unsigned int>(m_dwCachePageTitleCount)));
    KVSA_STEP(pNode->mfn_b_AddValue("defaultcharset", m_strDefaultCharSet));
    // Key order, so that the same map always writes the same file.
    std::vector<const CCharSetMap::value_type*> entries;
    // Sorts pointers to the entries rather than copies of their strings; they stay valid because
    // the map is not changed here.
    entries.reserve(m_mapCharSet2LocalID.size());
    for (const auto& entry : m_mapCharSet2LocalID) entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->first < b->first; });
    for (const auto* pEntry : entries) {
        CConfigNode* pChild = pNode->mfn_p_AddChildNode("charset2localid");
        KVSA_STEP(pChild);
        KVSA_STEP(pChild->mfn_b_AddValue("charset", pEntry->first));
        KVSA_STEP(pChild->mfn_b_AddValue("localid", pEntry->second));
        // Each section is ended before the next one is added.
        KVSA_STEP(pChild->mfn_b_EndSaveChildNode());
    }
    return true;
}

bool CWebLogOption::mfn_b_Load(CConfigNode* pNode) {
    KVSA_STEP(CLogOption::mfn_b_Load(pNode));  // resets first
    KVSA_STEP(pNode->mfn_b_GetValue("sessionlength", m_dwSessionLength));
    KVSA_STEP(pNode->mfn_b_GetValue("showseinreferrer", m_bShowSEInReferrer));
    KVSA_STEP(pNode->mfn_b_GetValue("ignoreinternalreferrer", m_bIgnoreInternalReferrer));
    KVSA_STEP(pNode->mfn_b_GetValue("cachepagetitle", m_bCachePageTitle));
    KVSA_STEP(pNode->mfn_b_GetValue("cachepagetitledays", m_dwCachePageTitleDays));
    KVSA_STEP(pNode->mfn_b_GetValue("cachepagetitlecount", m_dwCachePageTitleCount));
    KVSA_STEP(pNode->mfn_b_GetValue("defaultcharset", m_strDefaultCharSet));
    // Passing the previous section asks for the one after it. No section at all is valid, and a
    // charset that occurs twice keeps its last locale.
    for (CConfigNode* pChild = pNode->mfn_p_GetChildNode("charset2localid"); pChild;
         pChild = pNode->mfn_p_GetChildNode("charset2localid", pChild)) {
        std::string sCharSet, sLocale;
        KVSA_STEP(pChild->mfn_b_GetValue("charset", sCharSet));
        KVSA_STEP(pChild->mfn_b_GetValue("localid", sLocale));
        m_mapCharSet2LocalID[sCharSet] = sLocale;
    }
    // Both version limits are inclusive and tested separately: 0x34200 passes this test and the
    // next, 0x40000 only the next, 0x40601 neither. The id 0 draws a new one from the counter, so
    // the saved counter must be loaded before this set, or the engine could get an id already in
    // use.
    if (g_dwReadDatFileVer <= kdwVerBeforeBing)
        mfn_v_AddSearchEngine(m_vecSearchEngine, g_pcszBingName, g_pcszBingHost, g_pcszBingParam, g_pcszBingCharset, "",
                              0);
    if (g_dwReadDatFileVer <= kdwVerBeforeRecentAgents)
        fn_v_AddRecentAgentData(m_aAgentData[emALTOS], m_aAgentData[emALTSpider], m_aAgentData[emALTBrowser]);
    // Must follow the reading of the file types, whose positions it records. A load that returns
    // false earlier keeps the previous index.
    mfn_v_BuildFileTypeMap();
    return true;
}
