// One filter condition (CFilterItem) of a hit or visit filter tree, the 27
// condition kinds (EFilterType) with their display names, and the lookup
// data the conditions prepare their match data from (sFilterContext).
//
// A condition has stored fields (loaded, saved, copied, compared) and match
// data built by mfn_v_InitTmpData once per run; match data is never stored
// or copied, so a copied condition must be prepared again before use.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>

#include "base/KVector.h"
#include "classify/AdvertisingDefinition.h"
#include "classify/AgentSpecialData.h"
#include "classify/FileType.h"
#include "classify/IPAddr.h"
#include "classify/KavroCountry.h"
#include "loginput/FileNameSearchString.h"

class CConfigNode;

enum EFilterType : int32_t {
    emFTNone = -1,
    emFTRequestedFile = 0,
    emFTReturnCode = 1,
    emFTURLParameter = 2,
    emFTReferrer = 3,
    emFTEntryPage = 4,  // visit kind
    emFTHTTPMethod = 5,
    emFTDayOfWeek = 6,
    emFTTime = 7,
    emFTAuthUser = 8,
    emFTAdvertising = 9,
    emFTClientIP = 10,
    emFTClientCountry = 11,
    emFTClientDomain = 12,
    emFTVirtualDomain = 13,
    emFTOS = 14,
    emFTBrowser = 15,
    emFTSpider = 16,
    emFTAgent = 17,
    emFTCookie = 18,
    emFTStolenObject = 19,
    emFTExitPage = 20,  // visit kind
    emFTAccessedFile = 21,  // visit kind
    emFTVisitReferrer = 22,  // visit kind
    emFTAccessedFileType = 23,  // visit kind
    emFTVisitDepth = 24,  // visit kind
    emFTFileType = 25,
    emFTVisitSearchPhrase = 26,  // visit kind
};

constexpr int kFilterTypeCount = 27;
// Display names of the kinds 0..26, in kind order.
extern const char* const g_aFilterName[kFilterTypeCount];

// True for the visit kinds 4, 20, 21, 22, 23, 24 and 26.
bool fn_b_IsVisitorFilter(EFilterType eType);

// What conditions read of the project and of the program-wide lists when
// they prepare match data and summaries; nothing is owned. The analysis run
// points the lists at the analysed project's advertisement definitions and
// the program options' operating-system, spider, browser and file-type
// lists; a null list reads as empty. The country and region tables default
// to the classification tables (kCountryCount names, kRegionCount names and,
// per region index, a 0-terminated member list or null); null tables make
// the kinds that need them prepare nothing and name nothing.
struct sFilterContext {
    const kvector<CAdvertisingDefinition>* pAdverts = nullptr;
    const kvector<CAgentSpecialData>* pOSDefs = nullptr;
    const kvector<CAgentSpecialData>* pSpiderDefs = nullptr;
    const kvector<CAgentSpecialData>* pBrowserDefs = nullptr;
    const kvector<CFileType>* pFileTypes = nullptr;
    const char* const* apcszCountryName = g_apcszCountryName;
    const char* const* apcszRegionName = g_apcszRegionName;
    const int32_t* const* apRegionCountryData = g_apRegionCountryData;
};

// Hash of the general-browser name set: h = 4*h + signed byte, made
// non-negative, modulo 1073741827.
struct sFilterNameHash {
    size_t operator()(const std::string& s) const;
};

class CFilterItem {
public:
    CFilterItem();
    // Copies the stored fields; the copy's match data is empty.
    CFilterItem(const CFilterItem& o);
    // Copies the stored fields; the target's match data stays as it was.
    CFilterItem& operator=(const CFilterItem& o);
    virtual ~CFilterItem() = default;

    // "type" is required (debug error line and false when missing); "not",
    // "strparam", "flags", "strarray", "dwarray" and the child "iprange" are
    // optional. A kind-19 "dwarray" shorter than 7 entries is padded to 7
    // with entry 6 set to 1. A missing or unreadable "iprange" leaves both
    // addresses family none and does not fail the load.
    bool mfn_b_Load(CConfigNode* pNode);
    // "type" always; the other keys only when they carry something (see the
    // source for the rules); kind 10 adds the child "iprange". False after a
    // debug error line when a key cannot be written.
    bool mfn_b_Save(CConfigNode* pNode) const;

    // Builds the match data of the condition's kind from ctx.
    void mfn_v_InitTmpData(const sFilterContext& ctx);
    // True when the two conditions differ in a way that changes what they
    // select (kind, not flag, and the parameters the kind reads).
    bool mfn_b_IsBigDiff(const CFilterItem& o) const;
    // One-line text of the condition: the kind's name and its parameters.
    std::string mfn_s_GetSummaryStr(const sFilterContext& ctx) const;
    // Type -1, strparam, strarray, dwarray and all match data emptied, the
    // range back to two IPv4 zero addresses.
    void mfn_v_Release();

    // True when the kind-16 condition means every spider (low byte of flags).
    bool mfn_b_IsAllSpiders() const { return (m_iFlags & 0xFF) != 0; }

    // ---- stored fields ----
    bool m_bNot = false;
    EFilterType m_eType = emFTNone;
    std::string m_strParam;  // free text kept with the condition; never evaluated
    CIPRange m_IPRange;
    int32_t m_iFlags = 0;
    kvector<std::string> m_aStrArray;
    kvector<uint32_t> m_aDwArray;

    // ---- match data (mfn_v_InitTmpData) ----
    kvector<CFileNameSearchString> m_aSearchStrings;  // patterns
    // Kind 9: advertisement indexes; kind 11: kCountryCount country flags.
    kvector<uint32_t> m_aIdx;
    // Kind 15: general browser names ("Internet Explorer 6.x").
    std::unordered_set<std::string, sFilterNameHash> m_NameSet;

private:
    void ClearMatchData();
    void ResetRangeToZero();
};
