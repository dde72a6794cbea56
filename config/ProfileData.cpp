/*
 * Holds a report profile: its plain settings, embedded option objects, tracked files and two
 * optional filter trees. A load resets the profile and then fills it in steps, with the data
 * version deciding on keys added later; a save writes the same sections straight to the file. The
 * profile owns both filter trees through raw pointers, so reset, assignment and destructor work
 * together to free or copy them. Other methods compare two profiles, look for existing data and
 * extend a filter.
 */
#include "config/ProfileData.h"

#include "analysis/FilterNode.h"
#include "base/FileUtil.h"
#include "app/EventLogManager.h"
#include "base/Globals.h"
#include "config/ConfigFileManager.h"
#include "report/DefaultReportTree.h"
#include "report/ReportTreeStore.h"

namespace {

constexpr const char* kUnit = "ProfileData";
constexpr const char* kTrackUnit = "TrackedFileNameItem";

// Versions after which a release added a key to the profile section.
constexpr unsigned int kdwVerPageBreakMode = 0x31301;
constexpr unsigned int kdwVerUniqueVisitor = 0x30400;
// These versions themselves still count as being without the key, since the load compares with
// "greater than".
constexpr unsigned int kdwVerGenReport = 0x10001;

// A child section opened, filled by fn and closed.
template <typename Fn>
bool SaveChild(CConfigNode* pNode, const char* pcszName, Fn fn) {
    // If fn fails, the end line is not written and the failure goes to the caller.
    CConfigNode* pChild = pNode->mfn_p_AddChildNode(pcszName);
    return pChild && fn(pChild) && pChild->mfn_b_EndSaveChildNode();
}

bool FiltersDiffer(const CFilterNode* a, const CFilterNode* b) {
    // Two missing filters are equal, and one missing filter differs from any present one. The
    // contents are compared only when both exist.
    if (!a || !b) return a != b;
    return *a != *b;
}

}  // namespace

// ---- CTrackedFileItem ----

bool CTrackedFileItem::mfn_b_Load(CConfigNode* pNode) {
    // Hides the file-wide kUnit, so inside this method the name stands for the tracked-file unit.
    constexpr const char* kUnit = kTrackUnit;
    KVSA_STEP(pNode);
    // A missing child section is handed over as null, leaving the refusal to the inner load.
    KVSA_STEP(m_FileName.mfn_b_Load(pNode->mfn_p_GetChildNode("filename")));
    KVSA_STEP(m_Param.mfn_b_Load(pNode->mfn_p_GetChildNode("param")));
    // Both texts have to be in place before they are analysed, here as in
    // fn_v_TrasferTrackFileData.
    m_FileName.mfn_v_AnalyseString();
    m_Param.mfn_v_AnalyseString();
    return true;
}

bool CTrackedFileItem::mfn_b_Save(CConfigNode* pNode) const {
    constexpr const char* kUnit = kTrackUnit;
    KVSA_STEP(pNode);
    KVSA_STEP(SaveChild(pNode, "filename", [&](CConfigNode* p) { return m_FileName.mfn_b_Save(p); }));
    KVSA_STEP(SaveChild(pNode, "param", [&](CConfigNode* p) { return m_Param.mfn_b_Save(p); }));
    return true;
}

// Splits at the first question mark, which goes into neither part: "/a.asp?x=1?y" gives the file
// "/a.asp" and the parameter text "x=1?y".
void fn_v_TrasferTrackFileData(const std::string& sText, CTrackedFileItem& item) {
    const size_t pos = sText.find('?');
    if (pos == std::string::npos) {
        item.m_FileName.mfn_v_SetSearchString(sText);
        // Set explicitly so that an item used before does not keep its old parameter text.
        item.m_Param.mfn_v_SetSearchString("");
    } else {
        item.m_FileName.mfn_v_SetSearchString(sText.substr(0, pos));
        item.m_Param.mfn_v_SetSearchString(sText.substr(pos + 1));
    }
    item.m_FileName.mfn_v_AnalyseString();
    item.m_Param.mfn_v_AnalyseString();
}

// ---- CProfileData ----

CProfileData::CProfileData() = default;

// The base part is built fresh instead of being copied from o. The assignment then begins with a
// reset that deletes the filters, so both pointers must already be null at that point.
CProfileData::CProfileData(const CProfileData& o) : CIDObj() { *this = o; }

CProfileData::~CProfileData() { DeleteFilters(); }

// Clearing each pointer after the delete lets reset and destructor call this repeatedly, as
// deleting null does nothing.
void CProfileData::DeleteFilters() {
    delete m_pHitsFilter;
    m_pHitsFilter = nullptr;
    delete m_pVisitorFilter;
    m_pVisitorFilter = nullptr;
}

CProfileData& CProfileData::operator=(const CProfileData& o) {
    // Without this test the reset below would wipe the source before anything was copied.
    if (this == &o) return *this;
    mfn_v_Reset();
    m_strName = o.m_strName;
    m_strDefaultPage = o.m_strDefaultPage;
    m_strExtension = o.m_strExtension;
    m_strLanguage = o.m_strLanguage;
    m_strLanguageFile = o.m_strLanguageFile;
    m_strTemplate = o.m_strTemplate;
    m_TimeRange = o.m_TimeRange;
    m_DatabaseOption = o.m_DatabaseOption;
    m_ReportOption = o.m_ReportOption;
    m_vecTrackedFile = o.m_vecTrackedFile;
    m_bDNSReverseLookup = o.m_bDNSReverseLookup;
    m_iPageBreakMode = o.m_iPageBreakMode;
    m_DestinationOption = o.m_DestinationOption;
    m_bGetPageTitle = o.m_bGetPageTitle;
    m_bUniqueVisitorStat = o.m_bUniqueVisitorStat;
    // Each profile gets a filter node of its own, because sharing the pointer would delete it
    // twice. A filter missing in o stays null from the reset.
    if (o.m_pHitsFilter) m_pHitsFilter = new CFilterNode(*o.m_pHitsFilter);
    if (o.m_pVisitorFilter) m_pVisitorFilter = new CFilterNode(*o.m_pVisitorFilter);
    return *this;
}

// The id and the data folder are not touched here, so they keep their values through a reset.
void CProfileData::mfn_v_Reset() {
    DeleteFilters();
    m_strName.clear();
    m_strLanguageFile.clear();
    m_strDefaultPage = "index";
    m_strExtension = "html";
    m_strLanguage = "English";
    m_strTemplate = "General";
    m_iPageBreakMode = 0;
    m_strGenReport.clear();
    m_TimeRange.mfn_v_Reset();
    m_DatabaseOption.mfn_v_Reset();
    m_DestinationOption.mfn_v_Reset();
    // Leaves the report options in their reset state; the default tree comes from
    // mfn_v_InitWebLogReportOptionData.
    m_ReportOption.mfn_v_Reset();
    m_vecTrackedFile.clear();
    m_bDNSReverseLookup = false;
    m_bGetPageTitle = false;
    m_bUniqueVisitorStat = false;
}

// The reset means that a load ending early leaves a partly filled profile, not a mix with the
// previous one, apart from the fields a reset leaves alone.
bool CProfileData::mfn_b_Load(CConfigNode* pNode) {
    mfn_v_Reset();
    KVSA_STEP(pNode);
    KVSA_STEP(pNode->mfn_b_GetValue("id", m_dwID));
    KVSA_STEP(pNode->mfn_b_GetValue("name", m_strName));
    KVSA_STEP(pNode->mfn_b_GetValue("defaultpage", m_strDefaultPage));
    KVSA_STEP(pNode->mfn_b_GetValue("extension", m_strExtension));
    KVSA_STEP(pNode->mfn_b_GetValue("language", m_strLanguage));
    KVSA_STEP(pNode->mfn_b_GetValue("template", m_strTemplate));
    KVSA_STEP(pNode->mfn_b_GetValue("dnsreverselookup", m_bDNSReverseLookup));
    KVSA_STEP(pNode->mfn_b_GetValue("getpagetitle", m_bGetPageTitle));
    KVSA_STEP(pNode->mfn_b_GetValue("datafolder", m_strDataFolder));

    // Old data gets 1 although a reset profile starts with 0. Version 0x31301 still takes the else
    // branch, 0x31302 must have the key.
    if (g_dwReadDatFileVer > kdwVerPageBreakMode)
        KVSA_STEP(pNode->mfn_b_GetValue("pagebreakmode", m_iPageBreakMode));
    else
        m_iPageBreakMode = 1;  // the one-page-per-category layout of older releases
    // Older data keeps the false set by the reset.
    if (g_dwReadDatFileVer > kdwVerUniqueVisitor)
        KVSA_STEP(pNode->mfn_b_GetValue("uniquevisitorstat", m_bUniqueVisitorStat));
    if (g_dwReadDatFileVer > kdwVerGenReport) KVSA_STEP(pNode->mfn_b_GetValue("genreport", m_strGenReport));

    // The time range's load keeps the mode to the known ones.
    KVSA_STEP(m_TimeRange.mfn_b_Load(pNode->mfn_p_GetChildNode("timerange")));
    // The section is fetched first and tested for null, so its absence ends the load.
    CConfigNode* pDatabase = pNode->mfn_p_GetChildNode("database");
    KVSA_STEP(pDatabase && m_DatabaseOption.mfn_b_Load(pDatabase));
    CConfigNode* pDestination = pNode->mfn_p_GetChildNode("destination");
    KVSA_STEP(pDestination && m_DestinationOption.mfn_b_Load(pDestination));

    // Takes the profile's own node, not a child, so the report tree code finds its sections
    // itself.
    KVSA_STEP(fn_b_LoadReportTree(pNode, m_ReportOption));

    // The filters are optional: no section means a null pointer and therefore no filter, not an
    // error.
    if (CConfigNode* pHits = pNode->mfn_p_GetChildNode("hitsfilter")) {
        // The member takes ownership before the load runs, so a node whose load fails is still
        // freed by the next reset or the destructor.
        m_pHitsFilter = new CFilterNode;
        KVSA_STEP(m_pHitsFilter->mfn_b_Load(pHits));
    }
    if (CConfigNode* pVisit = pNode->mfn_p_GetChildNode("visitorfilter")) {
        m_pVisitorFilter = new CFilterNode;
        KVSA_STEP(m_pVisitorFilter->mfn_b_Load(pVisit));
    }

    for (CConfigNode* p = pNode->mfn_p_GetChildNode("trackfile"); p; p = pNode->mfn_p_GetChildNode("trackfile", p)) {
        // A tracked file is appended after it has loaded completely; on a failure the earlier ones
        // stay in the list.
        CTrackedFileItem item;
        KVSA_STEP(item.mfn_b_Load(p));
        m_vecTrackedFile.push_back(item);
    }
    return true;
}

bool CProfileData::mfn_b_Save(CConfigNode* pNode) const {
    KVSA_STEP(pNode);
    KVSA_STEP(pNode->mfn_b_AddValue("id", m_dwID));
    KVSA_STEP(pNode->mfn_b_AddValue("name", m_strName));
    KVSA_STEP(pNode->mfn_b_AddValue("defaultpage", m_strDefaultPage));
    KVSA_STEP(pNode->mfn_b_AddValue("extension", m_strExtension));
    KVSA_STEP(pNode->mfn_b_AddValue("language", m_strLanguage));
    KVSA_STEP(pNode->mfn_b_AddValue("template", m_strTemplate));
    KVSA_STEP(pNode->mfn_b_AddValue("dnsreverselookup", m_bDNSReverseLookup));
    KVSA_STEP(pNode->mfn_b_AddValue("getpagetitle", m_bGetPageTitle));
    KVSA_STEP(pNode->mfn_b_AddValue("datafolder", m_strDataFolder));
    // This key and the two below are written without a version test, so data saved under the
    // current version word satisfies the checks in the load.
    KVSA_STEP(pNode->mfn_b_AddValue("genreport", m_strGenReport));
    KVSA_STEP(pNode->mfn_b_AddValue("uniquevisitorstat", m_bUniqueVisitorStat));
    KVSA_STEP(pNode->mfn_b_AddValue("pagebreakmode", m_iPageBreakMode));

    KVSA_STEP(SaveChild(pNode, "timerange", [&](CConfigNode* p) { return m_TimeRange.mfn_b_Save(p); }));
    KVSA_STEP(SaveChild(pNode, "database", [&](CConfigNode* p) { return m_DatabaseOption.mfn_b_Save(p); }));
    KVSA_STEP(SaveChild(pNode, "destination", [&](CConfigNode* p) { return m_DestinationOption.mfn_b_Save(p); }));

    KVSA_STEP(fn_b_SaveReportTree(pNode, m_ReportOption));

    // No empty section is written for a missing filter, which lets the load bring back a null
    // pointer.
    if (m_pHitsFilter)
        KVSA_STEP(SaveChild(pNode, "hitsfilter", [&](CConfigNode* p) { return m_pHitsFilter->mfn_b_Save(p); }));
    if (m_pVisitorFilter)
        KVSA_STEP(SaveChild(pNode, "visitorfilter", [&](CConfigNode* p) { return m_pVisitorFilter->mfn_b_Save(p); }));
    for (const CTrackedFileItem& item : m_vecTrackedFile)
        KVSA_STEP(SaveChild(pNode, "trackfile", [&](CConfigNode* p) { return item.mfn_b_Save(p); }));
    return true;
}

void CProfileData::mfn_v_InitWebLogReportOptionData() {
    // The reset comes first so the default tree is built on cleared options and not on top of an
    // existing tree.
    m_ReportOption.mfn_v_Reset();
    fn_v_BuildDefaultReportTree(m_ReportOption);
}

// Looks at the time range, the unique-visitor switch, the tracked files and the filters. A change
// of name, language, template or output settings does not count as a big difference.
bool CProfileData::mfn_b_IsBigDiff(const CProfileData& o) const {
    if (m_TimeRange != o.m_TimeRange) return true;
    if (m_bUniqueVisitorStat != o.m_bUniqueVisitorStat) return true;
    // Equal sizes are settled first so the index below is valid for both lists. Position matters:
    // the same files in another order count as different.
    if (m_vecTrackedFile.size() != o.m_vecTrackedFile.size()) return true;
    for (size_t i = 0; i < m_vecTrackedFile.size(); ++i)
        if (m_vecTrackedFile[i] != o.m_vecTrackedFile[i]) return true;
    return FiltersDiffer(m_pHitsFilter, o.m_pHitsFilter) || FiltersDiffer(m_pVisitorFilter, o.m_pVisitorFilter);
}

bool CProfileData::mfn_b_IsHaveData() const {
    // The empty test also protects the call of back() further down, which is undefined for an
    // empty string.
    if (m_strDataFolder.empty() || !fn_b_IsDir(m_strDataFolder)) return false;
    std::string sPath = m_strDataFolder;
    // "/data/p1" and "/data/p1/" both lead to "/data/p1/main.dat".
    if (sPath.back() != '/') sPath += '/';
    sPath += "main.dat";
    return fn_b_IsFileExist(sPath.c_str());
}

// Adds the item at the end of the chain of and-nodes. pRoot is a reference, so the first item
// becomes the caller's root; the new node then belongs to whoever owns that root.
void CProfileData::mfn_v_AddAndFilterNode(CFilterNode*& pRoot, const CFilterItem& item) {
    CFilterNode* pNew = new CFilterNode;
    pNew->m_FilterItem = item;
    if (!pRoot) {
        pRoot = pNew;
        return;
    }
    // Adding C to the chain A, B walks to B and links C behind it, so items keep the order in
    // which they were added.
    CFilterNode* pLast = pRoot;
    while (pLast->m_pAndNode) pLast = pLast->m_pAndNode;
    pLast->m_pAndNode = pNew;
    // The back link is set together with the forward link, so the chain can be followed both ways.
    pNew->m_pParentAndNode = pLast;
}
