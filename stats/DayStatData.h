// CDayStatData: everything counted for one calendar day: its time span, the
// totals, eighteen string-keyed tables, the visit-length table, five vectors
// and the visit-path tree. The same class is the live day of an analysis (as
// the base of CExDayStatData), a visitor block (one visitor's requests held
// apart while a visit filter decides whether they count) and a stored day or
// a report period's sum.
//
// Ownership: the object owns every table, vector and the tree; the keys and
// nodes of the tables come from g_FixedStrMapAllocator. Visitor records and
// URL records hold links into this object's own tables and tree (current
// page, path node, referring URL, site, phrase); they stay valid until the
// object is reset or destroyed and are never copied or merged.
//
// Sizes: after mfn_v_Reset every vector is empty; mfn_v_Init gives the file
// types (program options) + 1, the search engines (program options), the
// project's advertisements and 24 hours; the attack list grows as attacks
// are found. Anything that counts a record into a day initialises it first.
//
// Not thread-safe (the arena is process-wide).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "base/FixedStringMap.h"
#include "base/KTime.h"
#include "base/KVector.h"
#include "base/PtrMap.h"
#include "stats/DailyStatData.h"
#include "stats/DayAddressSet.h"
#include "stats/FileStatData.h"
#include "stats/RefererStatData.h"
#include "stats/RegionStatData.h"
#include "stats/VisitPathItem.h"
#include "stats/VisitorStatData.h"

class CProjectData;
class CProfileData;

using CClientHostMap = kfixed_stringmap<CClientHostStatData, CClientHostStatData&>;
using CUserMap = kfixed_stringmap<CUserStatData, CUserStatData&>;
using CWebFileMap = kfixed_stringmap<CWebFileStatData, CWebFileStatData&>;
using CErrorMap = kfixed_stringmap<CErrorStatData, CErrorStatData&>;
using CFileReferrerMap = kfixed_stringmap<CFileReferrerStataData, CFileReferrerStataData&>;
using CReferrerSiteMap = kfixed_stringmap<CReferrerSiteStatData, CReferrerSiteStatData&>;
using CTrackedFileMap = kfixed_stringmap<CTrackedFilesStatData, CTrackedFilesStatData&>;
// Whole minutes of a finished visit -> number of such visits.
using CStayLengthMap = CPtrMap<unsigned int, unsigned int, unsigned int, unsigned int&>;

class CDayStatData {
public:
    // Every table empty, then mfn_v_Reset.
    CDayStatData();
    // Empty members, then operator=.
    CDayStatData(const CDayStatData& o);
    virtual ~CDayStatData();

    // Times 0, no data, reserved word -1, referrer kinds 0, totals zeroed,
    // every table emptied (each keeps its grown bucket count), every vector
    // emptied, the path tree reset.
    virtual void mfn_v_Reset();
    // Sizes the vectors (see above), keeping existing elements; a longer
    // vector is cut. The profile is not used here.
    virtual void mfn_v_Init(const CProjectData& project, const CProfileData& profile);
    // Every flag word of every table entry (nested entries included), of the
    // search engines and of the path tree becomes 0.
    void mfn_v_ClearAllFlags() {
        mfn_v_ClearTableFlags();
        m_PathTree.mfn_v_ClearFlags();
    }
    // The same walk: each record takes the flags of its nested entries.
    void mfn_v_InfectAllFlags() {
        mfn_v_InfectTableFlags();
        m_PathTree.mfn_v_InfectFlags();
    }
    // The two above without the path tree (the day trim clears and marks
    // the tree in the walk that ranks its nodes).
    virtual void mfn_v_ClearTableFlags();
    virtual void mfn_v_InfectTableFlags();

    // Replaces everything with a copy of o (links into o are not copied).
    CDayStatData& operator=(const CDayStatData& o);
    // Adds o: time span widened, referrer kinds ORed, totals, tables (by key),
    // visit lengths, vectors (element by element, skipped with a debug-mode
    // line when the sizes differ), attack lists joined, the path tree.
    // The reserved word stays. o must not be this object.
    CDayStatData& operator+=(const CDayStatData& o);

    // The steps of operator+=, each changing its own members only (so that
    // steps of one addition may run on different threads at once), in the
    // order operator+= takes them. The vector steps log a size mismatch.
    enum EAddPart : uint32_t {
        kAddTotals = 1u << 0,  // time span, referrer kinds, totals
        kAddClientHost = 1u << 1,
        kAddRemoteHost = 1u << 2,
        kAddUser = 1u << 3,
        kAddFile = 1u << 4,
        kAddDirectory = 1u << 5,
        kAddFileExt = 1u << 6,
        kAddAgent = 1u << 7,
        kAddHTTPError = 1u << 8,
        kAddWin32Error = 1u << 9,
        kAddFileReferrer = 1u << 10,
        kAddReferrerURL = 1u << 11,
        kAddReferrerSite = 1u << 12,
        kAddTrackedFile = 1u << 13,
        kAddStayLength = 1u << 14,
        kAddFileType = 1u << 15,
        kAddSearchEngine = 1u << 16,
        kAddServerAttack = 1u << 17,
        kAddAdvertising = 1u << 18,
        kAddHour = 1u << 19,
        kAddPathTree = 1u << 20,
        kAddIPPort = 1u << 21,
        kAddSiteName = 1u << 22,
        kAddServerName = 1u << 23,
        kAddComputerName = 1u << 24,
        kAddHostName = 1u << 25,
    };
    static constexpr uint32_t kAddAllParts = (1u << 26) - 1;
    // The steps of operator+= named in dwParts, in its order.
    void mfn_v_AddParts(const CDayStatData& o, uint32_t dwParts);

    // ---- visitor blocks ----
    // Closes the open visit of every visitor with hits (exit page, path end,
    // single- or multi-page visit, bounce, stay), then folds the block's
    // referrers (mfn_v_RefreshRefererSiteData). Used on a visitor block that
    // passed the visit filter, right before it is added to the live day:
    // with a visit filter the live day is not folded again.
    void mfn_v_RefreshVisitorBeforeAdd();
    // Closes one visitor's visit like the above, without its stay.
    void mfn_v_RefreshClientHostBeforeAdd(CClientHostStatData& visitor);
    // Folds referring URLs into their sites and sites into the search
    // engines and the referring-site sum, and applies "showseinreferrer" and
    // "ignoreinternalreferrer". "about:blank" and empty referrers are emptied
    // (the tables cannot drop single entries, and visitors link to them).
    void mfn_v_RefreshRefererSiteData();
    // The URL half of the fold: each URL with hits is added to its site (its
    // visits to the site's search visits when it carries a phrase). Additive:
    // pieces of a day may each fold their own URLs.
    void mfn_v_RefreshRefererURLData();
    // The site half: each site to its search engine (only a site with search
    // visits) and to the referring-site sum, or emptied. Not additive: a
    // site without search visits in one piece may get them from another, so
    // it runs once over the whole day. pEngineSum: also gets every site
    // added to an engine (the day's engine sum, when that was made before).
    void mfn_v_FoldReferrerSites(CReferrerStatSumData* pEngineSum = nullptr);
    // Joins o's attack list to this one (see the .cpp); entries are copied.
    void mfn_v_AddServerAttackData(const CDayStatData& o);

    CKTime m_tmFirst;
    CKTime m_tmLast;
    bool m_bHasData = false;
    int m_iReserved = -1;
    // Referrer kinds seen: bit 0 another site, bit 1 an internal site, bit 2
    // a search engine.
    unsigned int m_dwReferrerFlags = 0;
    CWebDailyStatData m_TotalData;
    // While the analysis's visitor lane runs, the tables below up to the
    // next gap are the lane's and the others the record thread's (see
    // analysis/VisitLane.h): each gap keeps the two groups' table headers
    // off each other's cache lines.
    char m_aLaneGap1[64] = {};
    CBaseStatMap m_mapComputerName;
    CBaseStatMap m_mapHostName;
    CBaseStatMap m_mapIPPort;
    CBaseStatMap m_mapServerName;
    CBaseStatMap m_mapSiteName;
    CClientHostMap m_mapClientHost;
    CBaseStatMap m_mapRemoteHost;
    CUserMap m_mapUser;
    char m_aLaneGap2[64] = {};
    CWebFileMap m_mapFile;
    CBaseStatMap m_mapDirectory;
    CBaseStatMap m_mapFileExt;
    CBaseStatMap m_mapAgent;
    CErrorMap m_mapHTTPError;
    CErrorMap m_mapWin32Error;
    char m_aLaneGap3[64] = {};
    CFileReferrerMap m_mapFileReferrer;
    CReferrerURLMap m_mapReferrerURL;
    CReferrerSiteMap m_mapReferrerSite;
    CTrackedFileMap m_mapTrackedFile;
    CStayLengthMap m_mapStayLength;
    kvector<CWebBaseStatData> m_vecFileType;
    kvector<CSearchEngineStatData> m_vecSearchEngine;
    kvector<CServerAttackStatData> m_vecServerAttack;
    kvector<CAdvertisingStatData> m_vecAdvertising;
    kvector<CWebDailyStatData> m_vecHourData;
    CWebVisitPathItem m_PathTree;
    // The day's client addresses as digests, for the unique-visitor count of
    // a day analysed in pieces; built by the day close from m_mapRemoteHost,
    // kept at the end of the day file. Adding a day unites the sets (not
    // known once either is not).
    CDayAddressSet m_AddressSet;
    // Ends of visits carried in from the day before that ended on the page
    // they came with (mfn_b_OnCarriedPage): the page's key and the visitor
    // record of this block; also counted on the page's and the visitor's
    // rows here. Such a visit ends in the day its page was viewed in: the
    // close of the day before moves exactly these there
    // (mfn_v_MoveExitsToDayBefore, or the store's amendment of that day's
    // file), whatever hits other visitors give the page, or the visitor's
    // next visit gives the visitor, here. Not stored; added with the block
    // (visitor blocks).
    struct CCarriedEnd {
        CFixedStrMapKeyString m_strPage;
        CClientHostStatData* m_pVisitor = nullptr;
        bool m_bBounce = false;
    };
    std::vector<CCarriedEnd> m_vecCarriedEnd;

    // Credits the part of a visit from its start to its last access (when
    // above 0 seconds) to the visitor, the day and the hour the part began,
    // the visit-length table, the referring URL and phrase and the visit's
    // user. Returns the seconds credited.
    int64_t CreditStay(CClientHostStatData& v);
    // Takes back what CreditStay credited for the part of v's visit from
    // tFrom to v's visit start (the day total, the hour tFrom lies in, the
    // visit-length entry, the visitor, the referring URL and phrase) and
    // starts the visit at tFrom again. Nothing when tFrom is not before the
    // visit start. The day's figures may go below zero here until the part
    // is credited again; the stored day that holds the part makes them whole.
    void TakeBackStay(CClientHostStatData& v, const CKTime& tFrom);

    // Where closing a visit counts the page's exit and bounce and the day's
    // totals, and notes a carried visit's end: by default the entries and
    // the day themselves. The analysis's visitor lane passes counters of its
    // own (the entries belong to another thread then) that it adds to the
    // entries later; a sink has the same four calls.
    struct CDirectSink {
        CDayStatData& m_Day;
        unsigned int& Exits(CWebFileStatData& f) { return f.m_dwExits; }
        unsigned int& Bounces(CWebFileStatData& f) { return f.m_dwBounces; }
        CWebDailyStatData& Totals() { return m_Day.m_TotalData; }
        void CarriedEnd(CCarriedEnd e) { m_Day.m_vecCarriedEnd.push_back(std::move(e)); }
    };
    // CountClosedVisit and CreditStay with the sink given.
    template <class TSink>
    void CountClosedVisitTo(CClientHostStatData& v, TSink& sink);
    template <class TSink>
    int64_t CreditStayTo(CClientHostStatData& v, TSink& sink);

protected:
    // Counts a closed visit: exit page, path end, and a bounce and
    // single-page visit (one page) or a multi-page visit.
    void CountClosedVisit(CClientHostStatData& v) {
        CDirectSink sink{*this};
        CountClosedVisitTo(v, sink);
    }
};

template <class TSink>
void CDayStatData::CountClosedVisitTo(CClientHostStatData& v, TSink& sink) {
    CWebFileStatData* pPage = v.m_pCurPage;
    if (!pPage) return;
    CWebVisitPathItem* pNode = v.m_pPathNode;  // set with the page by the analysis
    ++sink.Exits(*pPage);
    if (pNode) ++pNode->m_dwHits;
    CReferrerURLStatData* pURL = v.m_pReferrerURL ? &v.m_pReferrerURL->value : nullptr;
    const bool bBounce = !pNode || pNode->m_iDepth < 2;
    // The page's key is the last of the carried path (its row was found by it).
    if (v.mfn_b_OnCarriedPage() && !v.m_vecPageFile.empty())
        sink.CarriedEnd(CCarriedEnd{v.m_vecPageFile.back(), &v, bBounce});
    if (bBounce) {
        ++sink.Bounces(*pPage);
        if (pURL) {
            ++pURL->m_dwSinglePageVisits;
            if (v.m_pSearchPhrase) ++v.m_pSearchPhrase->m_dwSinglePageVisits;
        }
        ++sink.Totals().m_i64Bounces;
        ++v.m_dwSinglePageVisits;
    } else {
        if (pURL) {
            ++pURL->m_dwMultiPageVisits;
            if (v.m_pSearchPhrase) ++v.m_pSearchPhrase->m_dwMultiPageVisits;
        }
        ++v.m_dwMultiPageVisits;
    }
}

template <class TSink>
int64_t CDayStatData::CreditStayTo(CClientHostStatData& v, TSink& sink) {
    const int64_t s = (v.m_tmLastAccess - v.m_tmVisitStart).GetTotalSeconds();
    if (s <= 0) return 0;
    v.m_i64StayLength += s;
    sink.Totals().m_i64StayLength += s;
    const int iHour = v.m_tmVisitStart.GetHour();
    if (iHour >= 0 && static_cast<size_t>(iHour) < m_vecHourData.size()) m_vecHourData[iHour].m_i64StayLength += s;
    ++m_mapStayLength[static_cast<unsigned int>(s / 60)];
    if (v.m_pReferrerURL) {
        v.m_pReferrerURL->value.m_i64StayLength += s;
        if (v.m_pSearchPhrase) v.m_pSearchPhrase->m_i64StayLength += s;
    }
    if (v.m_pUser) v.m_pUser->m_i64StayLength += s;
    return s;
}

// Day archive form (fields 2 to 32 of a day file); see DayFile.h.
CKArchive& operator<<(CKArchive& ar, const CDayStatData& d);
CKArchive& operator>>(CKArchive& ar, CDayStatData& d);
