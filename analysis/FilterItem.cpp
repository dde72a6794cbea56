/*
 * Carries one filter condition from its stored form to match data and display text. A load fills
 * the stored fields, mfn_v_InitTmpData then turns them into patterns, indexes, flags or names with
 * the help of the lists in sFilterContext, while saving, comparing and copying work on the stored
 * fields alone. The kind in m_eType decides which fields count at each step. Preparation must be
 * repeated after the stored fields change, because changing them does not refresh the match data.
 */
#include "analysis/FilterItem.h"

#include "app/EventLogManager.h"
#include "base/Globals.h"
#include "base/KException.h"
#include "config/ConfigFileManager.h"

// Indexed directly by the EFilterType value, so the order here must follow the enum.
// mfn_s_GetSummaryStr starts its text with these names.
const char* const g_aFilterName[kFilterTypeCount] = {
    "Requested File",
    "Return Code",
    "URL Parameter",
    "Referrer",
    "Visitors with specified entry page",
    "HTTP Method",
    "Day of Week",
    "Time",
    "Authenticated User",
    "Advertising",
    "Client Host IP",
    "Client Host Country/Region",
    "Client Host Domain",
    "Virtual Domain",
    "OS",
    "Browser",
    "Spider",
    "Agent",
    "Cookie",
    "Stolen Object",
    "Visitors with specified exit page",
    "Visitors who accessed speicified file",
    "Visitors who came from specify referrer",
    "Visitors who accessed speicified file type",
    "Visit depth",
    "File Type",
    "Visitors who came from specify search phrase",
};

namespace {

constexpr const char* kUnit = "FilterData";
// Entries a kind-19 file-type flag list is padded to when it is shorter.
constexpr size_t kStolenObjectMinFlags = 7;
// Name set of kind 15 starts with this many buckets.
constexpr size_t kNameSetBuckets = 193;

// Kinds whose parameters are the strarray patterns.
bool IsPatternKind(int t) {
    // A kind listed here gets its patterns straight from m_aStrArray and, through IsStrArrayKind,
    // is also compared and summarised by that array. Kinds 9, 14, 15 and 16 stay out because their
    // strings are names that must first be looked up in the context lists.
    switch (t) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 8:
        case 12:
        case 13:
        case 17:
        case 18:
        case 20:
        case 21:
        case 22:
        case 26: return true;
        default: return false;
    }
}

// Kinds that compare by strarray.
bool IsStrArrayKind(int t) { return IsPatternKind(t) || t == 9 || t == 14 || t == 15 || t == 16; }

// First identifier of a region id (ERegionID = 1000 + region index).
constexpr uint32_t kRegionIDBase = emRIDUnknown;

// Exact, case-sensitive search in which the first definition of a name wins. The pointer leads
// into the caller's list and holds only as long as that list is unchanged.
const CAgentSpecialData* FindDef(const kvector<CAgentSpecialData>* pDefs, const std::string& sName) {
    if (!pDefs) return nullptr;
    for (const CAgentSpecialData& d : *pDefs) {
        if (d.m_strName == sName) return &d;
    }
    return nullptr;
}

void AddPattern(kvector<CFileNameSearchString>& list, const std::string& s) {
    list.emplace_back(s);
    // The analysis runs on the element already in the list, so the stored pattern is the one that
    // is ready for matching.
    list.back().mfn_v_AnalyseString();
}

std::string Joined(const kvector<std::string>& items, const char* pcszSep) {
    std::string s;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) s += pcszSep;
        s += items[i];
    }
    return s;
}

}  // namespace

bool fn_b_IsVisitorFilter(EFilterType eType) {
    switch (eType) {
        case emFTEntryPage:
        case emFTExitPage:
        case emFTAccessedFile:
        case emFTVisitReferrer:
        case emFTAccessedFileType:
        case emFTVisitDepth:
        case emFTVisitSearchPhrase: return true;
        default: return false;
    }
}

size_t sFilterNameHash::operator()(const std::string& s) const {
    // For "ab" h goes from 97 to 97 * 4 + 98 = 486. Bytes above 127 count as negative, and the
    // remainder keeps the sign, so h can end below zero and is negated before the conversion to
    // size_t.
    long long h = 0;
    for (char c : s) h = (h * 4 + static_cast<signed char>(c)) % 1073741827LL;
    if (h < 0) h = -h;
    return static_cast<size_t>(h % 1073741827LL);
}

// A new condition starts with two IPv4 zero addresses, whereas a load without a usable "iprange"
// leaves them at family none.
CFilterItem::CFilterItem() : m_NameSet(kNameSetBuckets) { ResetRangeToZero(); }

CFilterItem::CFilterItem(const CFilterItem& o)
    : m_bNot(o.m_bNot),
      m_eType(o.m_eType),
      m_strParam(o.m_strParam),
      m_IPRange(o.m_IPRange),
      m_iFlags(o.m_iFlags),
      m_aStrArray(o.m_aStrArray),
      m_aDwArray(o.m_aDwArray),
      m_NameSet(kNameSetBuckets) {}

// The target's old match data still answers for its former parameters until mfn_v_InitTmpData runs
// again.
CFilterItem& CFilterItem::operator=(const CFilterItem& o) {
    if (this == &o) return *this;
    m_bNot = o.m_bNot;
    m_eType = o.m_eType;
    m_strParam = o.m_strParam;
    m_IPRange = o.m_IPRange;
    m_iFlags = o.m_iFlags;
    m_aStrArray = o.m_aStrArray;
    m_aDwArray = o.m_aDwArray;
    return *this;
}

void CFilterItem::ResetRangeToZero() {
    m_IPRange.mfn_v_Reset();
    m_IPRange.m_Start.mfn_v_SetFamily(CIPAddr::emFamilyIPV4);
    m_IPRange.m_End.mfn_v_SetFamily(CIPAddr::emFamilyIPV4);
}

void CFilterItem::ClearMatchData() {
    m_aSearchStrings.clear();
    m_aIdx.clear();
    m_NameSet.clear();
}

// m_bNot and m_iFlags are not touched here; a later successful load or an assignment sets both.
void CFilterItem::mfn_v_Release() {
    m_eType = emFTNone;
    m_strParam.clear();
    ResetRangeToZero();
    m_aStrArray.clear();
    m_aDwArray.clear();
    ClearMatchData();
}

bool CFilterItem::mfn_b_Load(CConfigNode* pNode) {
    int iType = 0;
    // Without a "type" the function returns before any field is changed.
    if (!pNode || !pNode->mfn_b_GetValue("type", iType)) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    // The number is not range-checked. Code that uses the kind as an index must test it first, as
    // mfn_s_GetSummaryStr does; the switches send unknown kinds to their default.
    m_eType = static_cast<EFilterType>(iType);
    if (!pNode->mfn_b_GetValue("not", m_bNot)) m_bNot = false;
    pNode->mfn_b_GetValue("strparam", m_strParam);  // a missing key empties it
    if (!pNode->mfn_b_GetValue("flags", m_iFlags)) m_iFlags = 0;
    if (!pNode->mfn_b_GetArray("strarray", m_aStrArray)) {
        // Missing key: empty. An unclosed quote keeps the items before it.
    }
    kvector<unsigned int> aDw;
    pNode->mfn_b_GetArray("dwarray", aDw);
    m_aDwArray.assign(aDw.begin(), aDw.end());
    // A stored list of 1, 0, 1 becomes 1, 0, 1, 0, 0, 0, 1. Lists with seven or more entries stay
    // as they are, including their entry 6.
    if (m_eType == emFTStolenObject && m_aDwArray.size() < kStolenObjectMinFlags) {
        m_aDwArray.resize(kStolenObjectMinFlags, 0);
        m_aDwArray[kStolenObjectMinFlags - 1] = 1;
    }
    CConfigNode* pRange = pNode->mfn_p_GetChildNode("iprange");
    bool bRangeOk = false;
    if (pRange) {
        try {
            bRangeOk = m_IPRange.mfn_b_Load(pRange);
        } catch (const CKException&) {
            // An unreadable address is a missing range, not a failed condition.
            bRangeOk = false;
        }
    }
    // Runs after a partial load as well, so a readable start address is not kept beside an
    // unreadable end address.
    if (!bRangeOk) m_IPRange.mfn_v_Reset();
    return true;
}

bool CFilterItem::mfn_b_Save(CConfigNode* pNode) const {
    if (!pNode || !pNode->mfn_b_AddValue("type", static_cast<int>(m_eType))) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    if (m_bNot && !pNode->mfn_b_AddValue("not", true)) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    if (!m_strParam.empty() && !pNode->mfn_b_AddValue("strparam", m_strParam)) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    if (m_iFlags != 0 && !pNode->mfn_b_AddValue("flags", static_cast<int>(m_iFlags))) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    // With the all-spiders flag set, the name list has no meaning and is left out. The flag itself
    // travels in "flags", so a load restores the condition as every spider.
    const bool bAllSpiders = m_eType == emFTSpider && mfn_b_IsAllSpiders();
    if (!m_aStrArray.empty() && !bAllSpiders && !pNode->mfn_b_AddArray("strarray", m_aStrArray)) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    if (!m_aDwArray.empty()) {
        kvector<unsigned int> aDw(m_aDwArray.begin(), m_aDwArray.end());
        if (!pNode->mfn_b_AddArray("dwarray", aDw)) {
            KVSA_DEBUG_ERROR_HERE();
            return false;
        }
    }
    // Only this kind writes the range, although mfn_b_Load looks for "iprange" in every kind.
    if (m_eType == emFTClientIP) {
        CConfigNode* pRange = pNode->mfn_p_AddChildNode("iprange");
        if (!m_IPRange.mfn_b_Save(pRange)) {
            KVSA_DEBUG_ERROR_HERE();
            return false;
        }
        pRange->mfn_b_EndSaveChildNode();
    }
    return true;
}

void CFilterItem::mfn_v_InitTmpData(const sFilterContext& ctx) {
    const int t = m_eType;
    if (IsPatternKind(t)) {
        // Each branch clears what it is about to fill, so preparing twice does not double the
        // entries.
        m_aSearchStrings.clear();
        for (const std::string& s : m_aStrArray) AddPattern(m_aSearchStrings, s);
        return;
    }
    switch (t) {
        case emFTAdvertising:
            m_aIdx.clear();
            if (!ctx.pAdverts) break;
            for (const std::string& s : m_aStrArray) {
                // Stores positions in the advertisement list, taking the first definition with a
                // matching name and dropping names that have none. The list must keep its order
                // while these indexes are in use.
                for (size_t i = 0; i < ctx.pAdverts->size(); ++i) {
                    if ((*ctx.pAdverts)[i].m_strName == s) {
                        m_aIdx.push_back(static_cast<uint32_t>(i));
                        break;
                    }
                }
            }
            break;
        case emFTClientCountry:
            // One flag per country, so a country named both directly and through a region is
            // simply set twice. Identifiers below the region base are country indexes, and those
            // at or above it stand for a whole region: with a base of 1000, 1003 is region index
            // 3. Values in the gap between the country count and the base are ignored.
            m_aIdx.assign(kCountryCount, 0);
            for (uint32_t v : m_aDwArray) {
                if (v < kRegionIDBase) {
                    if (v < static_cast<uint32_t>(kCountryCount)) m_aIdx[v] = 1;
                    continue;
                }
                const uint32_t uRegion = v - kRegionIDBase;
                if (uRegion >= static_cast<uint32_t>(kRegionCount) || !ctx.apRegionCountryData) continue;
                const int32_t* pMembers = ctx.apRegionCountryData[uRegion];
                if (!pMembers) continue;
                // A member list ends at 0; no list can hold more entries than
                // there are countries.
                for (int i = 0; i < kCountryCount && pMembers[i] != 0; ++i) {
                    if (pMembers[i] > 0 && pMembers[i] < kCountryCount) m_aIdx[pMembers[i]] = 1;
                }
            }
            break;
        case emFTOS:
        case emFTSpider: {
            m_aSearchStrings.clear();
            const kvector<CAgentSpecialData>* pDefs = t == emFTOS ? ctx.pOSDefs : ctx.pSpiderDefs;
            for (const std::string& s : m_aStrArray) {
                if (const CAgentSpecialData* pDef = FindDef(pDefs, s)) {
                    // One chosen name can expand into several patterns, one for each
                    // identification string of its definition. Names without a definition add
                    // nothing.
                    for (const std::string& id : pDef->m_vecIncStr) AddPattern(m_aSearchStrings, id);
                }
            }
            break;
        }
        case emFTBrowser:
            m_NameSet.clear();
            m_aSearchStrings.clear();
            for (const std::string& s : m_aStrArray) {
                if (const CAgentSpecialData* pDef = FindDef(ctx.pBrowserDefs, s)) {
                    for (const std::string& id : pDef->m_vecIncStr) AddPattern(m_aSearchStrings, id);
                } else {
                    // A name without a definition is kept as it is for lookup in the set, so the
                    // chosen browsers end up divided between patterns and names.
                    m_NameSet.insert(s);
                }
            }
            break;
        default:  // 6, 7, 10, 19, 23, 24, 25 and unknown kinds read their stored fields
            break;
    }
}

bool CFilterItem::mfn_b_IsBigDiff(const CFilterItem& o) const {
    if (m_eType != o.m_eType || m_bNot != o.m_bNot) return true;
    const int t = m_eType;
    if (IsStrArrayKind(t)) return m_aStrArray != o.m_aStrArray;
    switch (t) {
        case emFTDayOfWeek:
        case emFTTime: return m_iFlags != o.m_iFlags;
        case emFTClientIP: return m_IPRange != o.m_IPRange;
        case emFTClientCountry:
        case emFTStolenObject:
        case emFTAccessedFileType:
        case emFTFileType: return m_aDwArray != o.m_aDwArray;
        case emFTVisitDepth:
            // For visit depth the flags hold the comparison and entry 0 holds the depth. Further
            // entries count only through the array size.
            if (m_iFlags != o.m_iFlags || m_aDwArray.size() != o.m_aDwArray.size()) return true;
            return !m_aDwArray.empty() && m_aDwArray[0] != o.m_aDwArray[0];
        default: return false;
    }
}

std::string CFilterItem::mfn_s_GetSummaryStr(const sFilterContext& ctx) const {
    const int t = m_eType;
    // Guards the table access below and also covers an unset condition, whose kind is -1.
    if (t < 0 || t >= kFilterTypeCount) return "";
    std::string s = g_aFilterName[t];
    const bool bAllSpiders = t == emFTSpider && mfn_b_IsAllSpiders();
    // Example: kind 1 with the not flag and the strings 404 and 500 gives "Return Code NOT = 404
    // or 500".
    if (IsStrArrayKind(t) && !bAllSpiders) {
        if (m_bNot) s += " NOT";
        s += " = ";
        s += Joined(m_aStrArray, " or ");
        return s;
    }
    switch (t) {
        case emFTSpider:  // every spider
            if (m_bNot) s += " NOT";
            s += " = All spiders";
            return s;
        case emFTDayOfWeek:
        case emFTTime:
            if (m_bNot) s += " Not";
            s += " = as specified";
            return s;
        case emFTClientIP:
            if (m_bNot) s += " Not";
            s += " = " + m_IPRange.m_Start.mfn_s_GetStr() + " to " + m_IPRange.m_End.mfn_s_GetStr();
            return s;
        case emFTClientCountry:
            if (m_bNot) s += " Not";
            s += " = ";
            // Only the first entry is named, and " ..." follows even when it is the only one. An
            // identifier without a name still gets the dots.
            if (!m_aDwArray.empty()) {
                const uint32_t v = m_aDwArray[0];
                if (v < static_cast<uint32_t>(kCountryCount)) {
                    if (ctx.apcszCountryName && ctx.apcszCountryName[v]) s += ctx.apcszCountryName[v];
                } else if (v >= kRegionIDBase && v - kRegionIDBase < static_cast<uint32_t>(kRegionCount)) {
                    if (ctx.apcszRegionName && ctx.apcszRegionName[v - kRegionIDBase])
                        s += ctx.apcszRegionName[v - kRegionIDBase];
                }
                s += " ...";
            }
            return s;
        case emFTStolenObject:
        case emFTAccessedFileType:
        case emFTFileType: {
            const size_t nFileTypes = ctx.pFileTypes ? ctx.pFileTypes->size() : 0;
            // Entry 0 stands for the unknown type and entry i for file type i - 1, hence one flag
            // more than there are types. The test also protects the lookup below: with a null type
            // list it lets only a single entry through, and that one never reads the list.
            if (m_aDwArray.size() != nFileTypes + 1) {
                KVSA_DEBUG_ERROR_HERE();
                return "";
            }
            if (m_bNot) s += " Not";
            s += " = ";
            kvector<std::string> aNames;
            for (size_t i = 0; i < m_aDwArray.size(); ++i) {
                if (!m_aDwArray[i]) continue;
                aNames.push_back(i == 0 ? std::string("Unknown File Type") : (*ctx.pFileTypes)[i - 1].m_strName);
            }
            s += Joined(aNames, " or ");
            return s;
        }
        case emFTVisitDepth:
            if (m_bNot) s += " Not ";
            // Flags of -1 and 1 mean less and greater, and other values mean equal. Flags 1 with
            // depth 3 give "Visit depth> 3", or "Visit depth Not > 3" with the not flag.
            s += m_iFlags == -1 ? "<" : m_iFlags == 1 ? ">" : "==";
            if (m_aDwArray.empty()) {
                KVSA_DEBUG_ERROR_MSG("invalid filter visitor depth parameter");
            } else {
                s += fn_s_Format(" %d", static_cast<int>(m_aDwArray[0]));
            }
            return s;
        default: return "";
    }
}
