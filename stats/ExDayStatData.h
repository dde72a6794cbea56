// CExDayStatData: one day as it is stored in its day file: CDayStatData plus
// the tables derived from it just before the day is written (search keywords
// and phrases, agents, domains, providers, departments, IPv4 networks, visit
// depths, address families, countries with regions and cities, unique
// visitors), and the pending visitor blocks a visit filter holds back.
//
// Ownership: every map owns its keys and records (arena memory); the region
// vector owns its countries and, through them, regions and cities; the
// pending-block table owns its blocks. The pending blocks are never written,
// copied or added.
//
// Sizes: after mfn_v_Reset the depth and region vectors are empty; mfn_v_Init
// gives 21 visit depths and 243 countries (one per country id). A record is
// reset and initialised again before it is reused: the derived-table step
// adds into some members.
#pragma once

#include <string>

#include "stats/DayStatData.h"

class CKArchive;
class CKFile;
struct CVisitStateIndex;
struct CVisitState;

using CReferrerStatMap = kfixed_stringmap<CReferrerStatData, CReferrerStatData&>;
using CNetworkMap = CPtrMap<unsigned int, unsigned int, CReferrerStatData, CReferrerStatData&>;
using CUniqueVisitorMap = kfixed_stringmap<CKInt, CKInt&>;

class CExDayStatData : public CDayStatData {
public:
    // Visit depths 0..20: visitors by the pages of their last closed visit.
    static constexpr size_t kVisitDepthCount = 21;
    // Country ids 0 ("Unknown") to 242.
    static constexpr size_t kRegionCount = 243;

    CExDayStatData() = default;
    // Default construction, then operator= (so no pending blocks).
    CExDayStatData(const CExDayStatData& o);
    ~CExDayStatData() override;

    void mfn_v_Reset() override;
    void mfn_v_Init(const CProjectData& project, const CProfileData& profile) override;
    void mfn_v_ClearTableFlags() override;
    void mfn_v_InfectTableFlags() override;

    // The base merge, then every derived table by key, the networks, depths
    // (index by index), address families, countries (skipped with a
    // debug-mode line when the region vectors differ in length) and unique
    // visitors; a non-empty unique-visitor table then sets the day's unique
    // visitor total to its entry count. o must not be this object.
    CExDayStatData& operator+=(const CExDayStatData& o);
    // The steps of the derived part of operator+=, each changing its own
    // members only, in its order; the country step logs a length mismatch.
    // The unique-visitor step also sets the unique visitor total, which the
    // base step kAddTotals adds to.
    enum EAddExPart : uint32_t {
        kAddSearchKeyword = 1u << 0,
        kAddSearchPhrase = 1u << 1,
        kAddOS = 1u << 2,
        kAddSpider = 1u << 3,
        kAddBrowser = 1u << 4,
        kAddTopDomain = 1u << 5,
        kAddDomain = 1u << 6,
        kAddISP = 1u << 7,
        kAddDept = 1u << 8,
        kAddClassANet = 1u << 9,
        kAddClassBNet = 1u << 10,
        kAddClassCNet = 1u << 11,
        kAddVisitDepth = 1u << 12,
        kAddAddressFamilies = 1u << 13,
        kAddRegion = 1u << 14,
        kAddUniqueVisitor = 1u << 15,
    };
    static constexpr uint32_t kAddAllExParts = (1u << 16) - 1;
    // The base steps named in dwParts (CDayStatData::mfn_v_AddParts), then
    // the derived steps named in dwExParts, in operator+='s order.
    void mfn_v_AddParts(const CExDayStatData& o, uint32_t dwParts, uint32_t dwExParts);
    // A copy of o's day and derived tables (and whether they were generated);
    // the pending blocks stay.
    CExDayStatData& operator=(const CExDayStatData& o);

    // ---- open visits (LiveVisitor.cpp) ----
    // Settles every visitor with hits and an id at time t: a visit idle for
    // "sessionlength" minutes (or every visit with bCloseAll) is closed and
    // counted; the others stay open (flag bit 1) with their page list and
    // referrer key prepared for "live.dat". The part of each visit up to its
    // last hit is credited as stay.
    void mfn_v_ProcessClientHostData(const CKTime& t, bool bCloseAll);
    // Closes the carried visits (visitors read from "live.dat" without a hit
    // in this day yet) that are idle at t by the session length, either way
    // in time; their exit counts in this day.
    void mfn_v_CloseIdleCarriedVisits(const CKTime& t);
    // Settles at t the visits that may still end on a page of the day
    // before (a page without a hit in this day: a carried visit, or one whose
    // visitor came back without asking for a page): those idle by the session
    // length are closed and counted now, as their next hit would close them.
    // Returns 0 when none is left open, otherwise the latest time (naive
    // seconds) at which one of them becomes idle.
    int64_t mfn_i64_SettleVisitsOfDayBefore(const CKTime& t);
    // A visitor's visit is marked open (after mfn_v_ProcessClientHostData).
    bool mfn_b_HasOpenVisit() const;
    // Moves the exits and bounces that this day's visits left on pages
    // without a hit here (pages of the day before) into those pages of
    // dayBefore, and clears them here; a page dayBefore lacks keeps them.
    void mfn_v_MoveExitsToDayBefore(CExDayStatData& dayBefore);
    // Replaces the file at sPath with every visitor whose visit is open
    // (also carried ones without a hit in this day yet). With iStateDay (the
    // day index the visits are open in, at the end of a run or a flush) the
    // file also holds the rest of each visit's state: search phrase and
    // referring site, visited items, last page time and the part of the
    // visit credited by the settle before (see LiveVisitor.cpp).
    // True; a failure throws CKException ("failed in creating %s" /
    // "failed in writing %s") and leaves the previous file as it was.
    bool mfn_b_SaveLiveVisitorData(const std::string& sPath, int iStateDay = 0);
    // The same bytes the file would hold, in memory (sName stands for them
    // in messages); throws as above when the memory runs out.
    std::string mfn_s_SaveLiveVisitorData(const std::string& sName, int iStateDay = 0);
    // Reads the visitors of "live.dat" into this day, with counters 0 and
    // relinked to this day's path tree, files and referring URLs. The visit
    // state is taken too when the file holds it for day iDay: the visits go
    // on in the day they are open in; a visit that goes on in a new day
    // starts its counts afresh there. With kLiveStateToClose (the day the
    // file was written for, taken up again only to end or carry its visits)
    // the state is taken whatever its day, but for the visited items: no
    // hit comes to that day, and their entries would stand empty beside the
    // stored ones.
    // True when there is no file or it was read to its end; false (logged)
    // when it cannot be opened or is damaged; the visitors read completely
    // before the damage stay.
    static constexpr int kLiveStateToClose = -1;
    bool mfn_b_LoadLiveVisitorData(const std::string& sPath, int iDay = 0);
    // The same from bytes that mfn_s_SaveLiveVisitorData returned.
    bool mfn_b_LoadLiveVisitorBytes(const std::string& sBytes, const std::string& sName, int iDay = 0);
    // ---- derived tables (ExDayDerived.cpp) ----
    // Builds the derived tables and then the sums, once per content: a
    // second call before the next mfn_v_Reset changes nothing (debug-mode
    // line), since the address families, depth buckets and most sums are
    // added to. The project is not used.
    // bFoldSites false: the referring sites are left unfolded (URLs folded
    // into them, the sites not yet into the engines and the referring-site
    // sum, m_bReferrerSitesOpen set), so that pieces of one day can be added
    // up and the day folded once (mfn_v_FoldOpenSites).
    void mfn_v_PreprocessData(const CProjectData& project, const CProfileData& profile, bool bFoldSites = true);
    // The derived tables in dependency order: referrer sites folded (no
    // visit filter only; with bFoldSites false the URLs only), departments,
    // networks, phrases, keywords, agents, domains, regions, providers,
    // visit depths, unique visitors.
    void mfn_v_GenerateExData(const CProfileData& profile, bool bFoldSites = true);
    // With m_bReferrerSitesOpen: the site half of the fold
    // (mfn_v_FoldReferrerSites), the sites added to an engine also going
    // into the engine sum, which was made without them; then clears the
    // mark. Otherwise nothing.
    void mfn_v_FoldOpenSites();
    // Each step on its own. Unguarded: the address families (IPMap), the
    // depth buckets and the sums are added into, the other tables replaced.
    // With no intranet records the department step does nothing; it attaches
    // each parsed visitor's intranet record, which domains, regions and
    // providers read.
    void mfn_v_GenerateIntranetDeptData();
    void mfn_v_GenerateIPMap();
    void mfn_v_GenerateSearchPhraseMap();
    // Phrases cut at blanks and double quotes; only when there are phrases.
    void mfn_v_GenerateSearchKeywordMap();
    // Agent texts longer than kMaxAgentScanLength are named by that prefix.
    void mfn_v_GenerateAgentsMap();
    void mfn_v_GenerateTopDomainsMap();
    void mfn_v_GenerateRegionMap();
    void mfn_v_GenerateISPMap();
    void mfn_v_GenerateDepthVisit();
    // Only with "uniquevisitorstat" on.
    void mfn_v_GenerateUniqueVisitorData(const CProfileData& profile);
    void mfn_v_GenerateSumData();
    // Agents are named from at most this many leading bytes: the trie is
    // tried at every position, so naming costs grow with the square of the
    // length, and real agents stay far below it.
    static constexpr size_t kMaxAgentScanLength = 512;
    // Set by mfn_v_PreprocessData, cleared by mfn_v_Reset.
    bool mfn_b_IsPreprocessed() const { return m_bPreprocessed; }

    // With "ignoreinternalreferrer" on: referrer URLs and sites marked
    // internal (flag bit 2) get their counters zeroed.
    void mfn_v_ResetInternalReferrerData();
    // With "showseinreferrer" off: referrer URLs of a search and engine sites
    // are reset.
    void mfn_v_ResetInternalSEReferrerData();

    kfixed_stringmap<CDayStatData, CDayStatData&> m_mapVisitorDayData;
    CBaseStatMap m_mapSearchKeyword;
    CReferrerStatMap m_mapSearchPhrase;
    CBaseStatMap m_mapOS;
    CBaseStatMap m_mapSpider;
    CBaseStatMap m_mapBrowser;
    CBaseStatMap m_mapTopDomain;
    CBaseStatMap m_mapDomain;
    CBaseStatMap m_mapISP;
    CReferrerStatMap m_mapDept;
    CNetworkMap m_mapClassCNet;  // IPv4 address & 0xFFFFFF00
    CNetworkMap m_mapClassBNet;  // & 0xFFFF0000
    CNetworkMap m_mapClassANet;  // & 0xFF000000
    kvector<int64_t> m_vecVisitDepth;
    CWebBaseStatData m_IPv4Data;
    CWebBaseStatData m_IPv6Data;
    CWebBaseStatData m_IPv6TunnelData;  // 6to4 addresses (2002::/16)
    kvector<CRegionData> m_vecRegion;
    CUniqueVisitorMap m_mapUniqueVisitor;  // visitor id -> visits
    // The referring sites hold the folded URLs but are not folded into the
    // engines and the referring-site sum yet, and the day's sums are made
    // without them (the site's search visits are kept for that fold). Only
    // a day that is not closed: its open-day state says so (DayFile.h).
    bool m_bReferrerSitesOpen = false;

private:
    // The visitor list of "live.dat" (LiveVisitor.cpp), whatever holds it.
    void WriteLiveVisitors(CKArchive& ar, int iStateDay);
    bool ReadLiveVisitors(CKFile& file, int iDay);
    void BuildVisitStateIndex(CVisitStateIndex& index) const;
    void WriteVisitState(CKArchive& ar, const CClientHostStatData& v, const CVisitStateIndex& index) const;
    void ApplyVisitState(CClientHostStatData& v, const CVisitState& st, bool bItems);
    bool m_bPreprocessed = false;
};

// Fields 2 to 50 of a day file; see DayFile.h.
CKArchive& operator<<(CKArchive& ar, const CExDayStatData& d);
CKArchive& operator>>(CKArchive& ar, CExDayStatData& d);
