// Report tree node: construction, names, file stems and tree operations.
// Loading and saving live in ReportOptionStore.cpp.
#include "report/ReportOption.h"

#include "app/EventLogManager.h"
#include "base/Globals.h"
#include "base/TextUtil.h"
#include "report/LanguageManager.h"

#include <algorithm>
#include <cstdint>

namespace {
constexpr const char* kUnit = "ReportOption";

// Display names come from the current language, falling back to English.
std::string fn_s_QueryLanguage(const char* pcszSection, const std::string& sEnglish) {
    return CLanguageManager::mfn_x_GetInstance().mfn_s_Query(pcszSection, sEnglish.c_str());
}

// Starts at the built-in lookup and is never null, because fn_v_SetReportTextQuery puts that
// lookup back when given nullptr. Callers therefore use it without a check.
PFN_QueryReportText gs_pfnQueryReportText = &fn_s_QueryLanguage;

// English prefix of a per-tracked-file report; nullptr for other identifiers.
const char* fn_pcsz_TrackedFilePrefix(EReportID eID) {
    // These texts do two jobs: mfn_s_GetName passes them to the language query as keys, and
    // mfn_s_GetEngName puts them into names from which file stems are made. Changing one letter
    // changes both the lookup and the file names.
    switch (static_cast<int>(eID)) {
        case 138: return "General Statistics for";
        case 139:
        case 140: return "Daily Activity for";
        case 141: return "Referrers of";
        case 142: return "Referrers of Visitors Who Accessed";
        case 159: return "Top Paramerters of";
        case 160: return "Paramerter Analysis of";
        case 161: return "Top Previous Page of";
        case 162: return "Top Next Page of";
        case 163: return "Top Path Include";
        default: return nullptr;
    }
}

// Longest file stem; a longer encoding is cut and ends in a digest so that
// page and chart files stay well inside the 255-byte name limit.
constexpr size_t kMaxStemLen = 200;
// Sixteen hex digits of four bits each hold the full 64-bit digest.
constexpr size_t kDigestLen = 16;

uint64_t fn_i64_Fnv1a(const std::string& s) {
    uint64_t h = 1469598103934665603ull;
    // Reading the bytes as unsigned keeps values from 0x80 up from being sign-extended into the
    // upper bits of h.
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace

void fn_v_SetReportTextQuery(PFN_QueryReportText pfn) { gs_pfnQueryReportText = pfn ? pfn : &fn_s_QueryLanguage; }

std::string fn_s_QueryReportText(const std::string& sEnglish) { return gs_pfnQueryReportText("Report", sEnglish); }

std::unordered_map<EReportID, std::string> CReportOption::m_ReportID2EngNameMap;

void CReportOption::mfn_v_BuildReportID2EngNameMap() {
    m_ReportID2EngNameMap.clear();
    for (int i = 0; i < g_nReportIDEngNameCount; ++i)
        m_ReportID2EngNameMap[g_aReportIDEngName[i].eID] = g_aReportIDEngName[i].pcszName;
}

// An empty map means not built yet, so the table is read once, on first use, and later calls cost
// one check.
void CReportOption::mfn_v_EnsureEngNameMap() {
    if (m_ReportID2EngNameMap.empty()) mfn_v_BuildReportID2EngNameMap();
}

// Uses find rather than operator[], so asking for an unlisted identifier returns an empty string
// and adds nothing to the shared map.
std::string CReportOption::mfn_s_GetReportIDEngName(EReportID eID) {
    mfn_v_EnsureEngNameMap();
    const auto it = m_ReportID2EngNameMap.find(eID);
    return it == m_ReportID2EngNameMap.end() ? std::string() : it->second;
}

CReportOption::CReportOption() { mfn_v_EnsureEngNameMap(); }

// The identifier must be in place before mfn_v_ResetByRptID runs, since the defaults depend on it.
// The export flag is the caller's choice and is not replaced by the identifier's default.
CReportOption::CReportOption(const std::string& sName, const std::string& sEngName, EReportID eID, bool bExport)
    : m_sName(sName), m_sEngName(sEngName), m_eReportID(eID), m_bExport(bExport) {
    mfn_v_EnsureEngNameMap();
    mfn_v_ResetByRptID();
}

// Delegates to operator=, which keeps the field list in one place. A new member has to be added
// there, or copies silently lose it.
CReportOption::CReportOption(const CReportOption& src) {
    mfn_v_EnsureEngNameMap();
    *this = src;
}

CReportOption& CReportOption::operator=(const CReportOption& src) {
    if (this == &src) return *this;
    m_sName = src.m_sName;
    m_sEngName = src.m_sEngName;
    m_eReportID = src.m_eReportID;
    m_eReportType = src.m_eReportType;
    m_iItemCount = src.m_iItemCount;
    m_eSortFieldType = src.m_eSortFieldType;
    m_eSortType = src.m_eSortType;
    m_arrAcceptedSortField = src.m_arrAcceptedSortField;
    // Copy first: src may be one of our own descendants.
    std::vector<CReportOption> children(src.m_arrChildReport);
    // Swapping instead of assigning keeps the old children alive in the local vector until the
    // function returns. If src is one of them, the reads from it below still see a living object.
    m_arrChildReport.swap(children);
    m_bExport = src.m_bExport;
    m_sReportFileName = src.m_sReportFileName;
    m_szChart = src.m_szChart;
    m_bNeedExport = src.m_bNeedExport;
    m_sTrackedFileName = src.m_sTrackedFileName;
    return *this;
}

CReportOption::~CReportOption() = default;

// Compares names, settings and children recursively. The report file name, chart size,
// m_bNeedExport and tracked-file name do not take part, so nodes that differ only in those are
// equal.
bool CReportOption::operator==(const CReportOption& o) const {
    return m_sName == o.m_sName && m_sEngName == o.m_sEngName && m_eReportID == o.m_eReportID &&
           m_eReportType == o.m_eReportType && m_iItemCount == o.m_iItemCount &&
           m_eSortFieldType == o.m_eSortFieldType && m_eSortType == o.m_eSortType &&
           m_arrAcceptedSortField == o.m_arrAcceptedSortField && m_bExport == o.m_bExport &&
           m_arrChildReport == o.m_arrChildReport;
}

void CReportOption::mfn_v_SetName(const char* pcsz) {
    m_sName = pcsz ? pcsz : "";
    m_sEngName = m_sName;
}

// ---- Children.

CReportOption* CReportOption::mfn_p_GetChildReportOption(int i) {
    // The range is checked while i is still signed; after the cast below, a negative index would
    // look like a huge one.
    if (i < 0 || i >= mfn_i_GetChildReportsCount()) {
        KVSA_DEBUG_ERROR_HERE();
        return nullptr;
    }
    return &m_arrChildReport[static_cast<size_t>(i)];
}

const CReportOption* CReportOption::mfn_p_GetChildReportOption(int i) const {
    // The non-const overload only reads this node, so casting const away here modifies nothing.
    return const_cast<CReportOption*>(this)->mfn_p_GetChildReportOption(i);
}

bool CReportOption::mfn_b_GetChildReportOptionPointer(int i, CReportOption*& p) {
    // p is overwritten even on failure, so a bad index leaves it null rather than at its earlier
    // value.
    p = mfn_p_GetChildReportOption(i);
    return p != nullptr;
}

bool CReportOption::mfn_b_GetChildReportOption(int i, CReportOption& rpt) const {
    const CReportOption* p = mfn_p_GetChildReportOption(i);
    if (!p) return false;
    // Copies the whole subtree. With a bad index rpt keeps its old contents.
    rpt = *p;
    return true;
}

bool CReportOption::mfn_b_SetChildReport(int i, const CReportOption& rpt) {
    CReportOption* p = mfn_p_GetChildReportOption(i);
    if (!p) return false;
    *p = rpt;
    return true;
}

CReportOption* CReportOption::mfn_p_AddChildReport(const CReportOption& rpt) {
    CReportOption copy(rpt);  // rpt may live inside this vector
    m_arrChildReport.push_back(std::move(copy));
    // The pointer refers to an element of the vector, so adding another child may reallocate and
    // leave it dangling.
    return &m_arrChildReport.back();
}

// ---- Names and files.

std::string CReportOption::mfn_s_GetEngName() const {
    // For a tracked file "/a.zip", identifier 137 yields "/a.zip" and 138 yields "General
    // Statistics for /a.zip". Identifiers without a prefix ignore the tracked file and use the
    // node's own name.
    const std::string& sOwn = m_sEngName.empty() ? m_sName : m_sEngName;
    if (m_sTrackedFileName.empty()) return sOwn;
    if (m_eReportID == 137) return m_sTrackedFileName;
    const char* pcszPrefix = fn_pcsz_TrackedFilePrefix(m_eReportID);
    if (!pcszPrefix) return sOwn;
    return std::string(pcszPrefix) + " " + m_sTrackedFileName;
}

std::string CReportOption::mfn_s_GetName() const {
    if (!m_sTrackedFileName.empty()) {
        if (m_eReportID == 137) return m_sTrackedFileName;
        if (const char* pcszPrefix = fn_pcsz_TrackedFilePrefix(m_eReportID))
            return fn_s_QueryReportText(pcszPrefix) + " " + m_sTrackedFileName;
    }
    // The displayed name comes from the identifier's catalogue entry, not from m_sName. In the
    // tracked-file case above, only the prefix is translated and the path is appended unchanged.
    return fn_s_QueryReportText(mfn_s_GetReportIDEngName(m_eReportID));
}

std::string CReportOption::mfn_s_GetReportLinkUpName() const {
    const std::string sEng = mfn_s_GetEngName();
    // A node without a name takes "Report-id" and its identifier: neither
    // rule below makes '-' before a lower-case letter, so that stem is free.
    if (sEng.empty()) return "Report-id" + std::to_string(static_cast<int>(m_eReportID));
    // Built-in and profile names: letters, digits and bytes from 0x80 stay,
    // every other character becomes '_' ("Browsers & Platforms" gives
    // Browsers___Platforms). No two names of the catalogue meet under it.
    if (!mfn_b_NamesTrackedFile()) return fn_s_TranslateStrToFileName(sEng, "");
    // A tracked file's name is any path, and paths that differ only in
    // punctuation ("/dl/a.zip", "/dl_a.zip") must keep their own files: letters
    // and digits stay, a blank becomes '_', any other byte '-' and two
    // upper-case hex digits, an encoding that can be read back.
    static const char kHex[] = "0123456789ABCDEF";
    std::string sStem;
    sStem.reserve(sEng.size());
    // The unsigned type matters: with a negative char, c >> 4 would index outside kHex. As an
    // example, "Daily Activity for /a.zip" becomes Daily_Activity_for_-2Fa-2Ezip.
    for (unsigned char c : sEng) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            sStem += static_cast<char>(c);
        } else if (c == ' ') {
            sStem += '_';
        } else {
            sStem += '-';
            sStem += kHex[c >> 4];
            sStem += kHex[c & 0xF];
        }
    }
    // A stem of exactly 200 characters is left whole. A longer one keeps its first 182, and "-h"
    // plus 16 digits bring it back to 200.
    if (sStem.size() > kMaxStemLen) {
        // Cut, then "-h" and the digest of the whole name ("-h" is never
        // produced by the encoding, so cut stems cannot meet uncut ones).
        sStem.resize(kMaxStemLen - kDigestLen - 2);
        sStem += "-h";
        const uint64_t h = fn_i64_Fnv1a(sEng);
        // Writes the highest four bits first, with shifts from 60 down to 0, and keeps leading
        // zeros so the digest has a fixed width.
        for (int i = static_cast<int>(kDigestLen) - 1; i >= 0; --i) sStem += kHex[(h >> (4 * i)) & 0xF];
    }
    return sStem;
}

// Must accept exactly the cases in which mfn_s_GetEngName builds its result from the tracked file,
// because this decides which encoding the stem gets.
bool CReportOption::mfn_b_NamesTrackedFile() const {
    return !m_sTrackedFileName.empty() && (m_eReportID == emRIDFileGroup || fn_pcsz_TrackedFilePrefix(m_eReportID));
}

std::string CReportOption::mfn_s_GetReportChartFileName() const { return mfn_s_GetReportLinkUpName() + ".xml"; }

void CReportOption::mfn_v_SetReportFileNameFromName(const std::string& sExt) {
    // sExt comes without its dot. The name is a snapshot, so later changes to the node's names do
    // not reach it. Passing "xml" would give the page the same name as the chart file.
    m_sReportFileName = mfn_s_GetReportLinkUpName() + "." + sExt;
}

// ---- Resets.

void CReportOption::mfn_v_Reset() {
    // Names, report type, item count, sort settings, m_bNeedExport and the tracked-file name keep
    // their values. Defaults for a new identifier come from mfn_v_ResetByRptID.
    m_arrChildReport.clear();
    m_bExport = true;
    m_eReportID = emRIDNone;
    m_szChart = CKSize(0, 0);
    m_sReportFileName.clear();
}

void CReportOption::mfn_v_ResetByRptID() {
    m_eReportType = mfn_e_GetDefReportType();
    m_iItemCount = mfn_i_GetDefItemCount();
    m_eSortFieldType = mfn_e_GetDefSortFieldType();
    m_eSortType = mfn_e_GetDefSortType();
    fn_v_GetAcceptedSortFieldArrayByID(m_eReportID, m_arrAcceptedSortField);
}

// ---- Tree operations.

void CReportOption::mfn_v_ExportAll() {
    // Sets the flag on folders as well as leaves but leaves m_bNeedExport alone, so mfn_b_IsExport
    // can still be false afterwards.
    m_bExport = true;
    for (CReportOption& c : m_arrChildReport) c.mfn_v_ExportAll();
}

// Only leaves are judged; a folder's own settings are ignored. Report type and sort order are not
// compared either.
bool CReportOption::mfn_b_IsAll() const {
    if (m_arrChildReport.empty())
        return m_iItemCount == mfn_i_GetDefItemCount() && m_eSortFieldType == mfn_e_GetDefSortFieldType() && m_bExport;
    for (const CReportOption& c : m_arrChildReport)
        if (!c.mfn_b_IsAll()) return false;
    return true;
}

// Differs from mfn_b_IsAll in the export test: a leaf that is off by default and still off counts
// as default here, but not as "all" there.
bool CReportOption::mfn_b_IsDefault() const {
    if (m_arrChildReport.empty())
        return m_iItemCount == mfn_i_GetDefItemCount() && m_eSortFieldType == mfn_e_GetDefSortFieldType() &&
               m_bExport == mfn_b_IsDefExport();
    for (const CReportOption& c : m_arrChildReport)
        if (!c.mfn_b_IsDefault()) return false;
    return true;
}

void CReportOption::mfn_v_InfectNeedExportFlag() {
    for (CReportOption& c : m_arrChildReport) {
        // Children go first, so one call carries the flag from the deepest leaf up to this node.
        // The flag is only ever raised, so a value left from an earlier pass stays.
        c.mfn_v_InfectNeedExportFlag();
        m_bNeedExport = m_bNeedExport || c.m_bNeedExport;
    }
}

void CReportOption::mfn_v_InfectExportFlag() {
    for (CReportOption& c : m_arrChildReport) {
        c.mfn_v_InfectExportFlag();
        // Unlike mfn_v_InfectNeedExportFlag, a needed leaf whose m_bExport is off does not mark
        // its parents.
        m_bNeedExport = m_bNeedExport || c.mfn_b_IsExport();
    }
}

bool CReportOption::mfn_b_IsExport() const {
    // A leaf needs both flags. A folder's own flags are not read; one exported leaf anywhere below
    // is enough.
    if (m_arrChildReport.empty()) return m_bExport && m_bNeedExport;
    for (const CReportOption& c : m_arrChildReport)
        if (c.mfn_b_IsExport()) return true;
    return false;
}

int CReportOption::mfn_i_GetLeafReportCount() const {
    // A node without children counts itself, so an empty tree gives 1, not 0.
    if (m_arrChildReport.empty()) return 1;
    int n = 0;
    for (const CReportOption& c : m_arrChildReport) n += c.mfn_i_GetLeafReportCount();
    return n;
}

int CReportOption::mfn_i_GetNeedExportChildReportsCount() const {
    // Looks at m_bExport alone, so the total can exceed the number of leaves for which
    // mfn_b_IsExport is true.
    if (m_arrChildReport.empty()) return m_bExport ? 1 : 0;
    int n = 0;
    for (const CReportOption& c : m_arrChildReport) n += c.mfn_i_GetNeedExportChildReportsCount();
    return n;
}

int CReportOption::mfn_i_GetDeepth() const {
    int iMax = 0;
    for (const CReportOption& c : m_arrChildReport) iMax = std::max(iMax, c.mfn_i_GetDeepth());
    return 1 + iMax;
}

bool CReportOption::mfn_b_IsNeedNewFile(EPageBreakMode eMode) const {
    // A leaf never gets a page of its own, not even a childless 133.
    if (m_arrChildReport.empty()) return false;
    // Number of levels below this node along its longest branch: 1 for a folder holding only
    // leaves. The tests below need an exact match, so in emPBMPerCategory such a folder gets no
    // page, while one with a further folder level does.
    const int iDeepest = mfn_i_GetDeepth() - 1;
    switch (eMode) {
        case emPBMPerCategory: return iDeepest == 2;
        case emPBMSinglePage: return iDeepest == 3;
        default: return iDeepest == 1 || m_eReportID == 133;
    }
}

CReportOption* CReportOption::mfn_p_GetFirstVisibleChildReportOption() {
    for (CReportOption& c : m_arrChildReport)
        if (c.mfn_b_IsExport()) return &c;
    return nullptr;
}

void CReportOption::mfn_v_BuildID2RptPtrMap(CReportID2RptPtrMap& map) const {
    // Entries already in the map stay, and when an identifier occurs twice the node visited later
    // wins. The map holds plain pointers into the tree, so adding or replacing children can
    // invalidate them.
    map[m_eReportID] = this;
    for (const CReportOption& c : m_arrChildReport) c.mfn_v_BuildID2RptPtrMap(map);
}

void CReportOption::mfn_v_BuildID2ItemCountMap(CReportID2ItemCountMap& map) const {
    // A negative count wraps to a very large unsigned value; -1 becomes the maximum of unsigned
    // long.
    map[m_eReportID] = static_cast<unsigned long>(static_cast<long>(m_iItemCount));
    for (const CReportOption& c : m_arrChildReport) c.mfn_v_BuildID2ItemCountMap(map);
}

void CReportOption::mfn_v_ApplyOptionElementChange2Report(EReportType eType, int iNewCount, int iOldCount) {
    if (m_arrChildReport.empty()) {
        // Only a leaf still holding the old count follows the change. When grids go from 50 to
        // 100, a grid at 50 becomes 100 and one set to 30 stays. A leaf deliberately set to 50
        // cannot be told apart and moves too.
        if (m_eReportType == eType && m_iItemCount == iOldCount) m_iItemCount = iNewCount;
        return;
    }
    for (CReportOption& c : m_arrChildReport) c.mfn_v_ApplyOptionElementChange2Report(eType, iNewCount, iOldCount);
}
