// CLaneShadows: what the visitor side adds to entries of the hit side's
// tables while the two run on different threads (see VisitLane.h).
//
// Files, directories, agents, referring URLs and search phrases are looked
// up and counted by the hit side; the visitor side adds visits, entries,
// exits, bounces, view time and spider marks to the same entries, and
// visits, entries, bounces and stay to the day's totals. Written into the
// entries, those would keep the entries' cache lines moving between the two
// cores for nearly every record. Here they go into counters of their own
// (CLaneShadow), and mfn_v_Fold adds them to the entries once the lane has
// been waited for, before anything reads or closes the block.
//
// A file's shadow is made by the hit side when it counts the file and is
// handed to the lane with each record; the lane finds those of directories,
// agents and of files met otherwise (a page carried from before) by the
// entry's address. One entry may have both kinds: the fold adds both.
//
// Threads: mfn_r_NewForFile on the hit side's thread; the lookups and the
// counters on the lane's; mfn_v_Fold on the hit side's with the lane idle.
// The shadows are folded and dropped before their block is closed, saved or
// emptied, so an entry always outlives its shadow.
//
// A visit's hits also count on its referring URL and search phrase: the lane
// adds them up on the visitor's record (hot for every record of the
// visitor), takes them from there when one of the visitor's links changes
// (mfn_v_SettleVisitCounts) and adds them, and the visits of those entries,
// into the entries a group at a time, each group's entries asked for at
// once; the fold adds the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "stats/DayStatData.h"

// One entry's added counters (another entry than a file uses the visits
// only).
struct CLaneShadow {
    // What the lane reads and adds for nearly every record first, on the
    // shadow's first cache line.
    void* m_pKey = nullptr;  // the entry
    // The file's directory and attack index as the hit side made the
    // shadow (both set when a file is first counted), for the lane to read
    // here instead of in the entry.
    CWebBaseStatData* m_pDirectory = nullptr;
    int m_iAttackIndex = -1;
    unsigned int m_dwEntries = 0;
    int64_t m_i64Visits = 0;
    int64_t m_i64StayLength = 0;
    unsigned int m_dwExits = 0;
    unsigned int m_dwBounces = 0;
    unsigned int m_dwFileFlags = 0;
    bool m_bFile = false;
};

class CLaneShadows {
public:
    CLaneShadows();

    // Hit side: a new shadow for a file entry that has none
    // (f.m_pLaneShadow is set to it).
    CLaneShadow& mfn_r_NewForFile(CWebFileStatData& f);
    // Lane: the shadow of a file, directory or agent entry by its address
    // (made on first use), and the shadow of the visitor's current page.
    CLaneShadow& mfn_r_OfFile(CWebFileStatData& f) { return Of(&f, true); }
    CLaneShadow& mfn_r_OfEntry(CWebBaseStatData& e) { return Of(&e, false); }
    // Lane: takes v's pending counts for its visit referrer and search
    // phrase, to be added with a group of others, and clears them. Due
    // before either link of v changes.
    void mfn_v_SettleVisitCounts(CClientHostStatData& v) {
        if (v.m_i64PendingHits == 0 && v.m_i64PendingBandwidth == 0 && v.m_i64PendingPageViews == 0) return;
        const CCounts c{nullptr, v.m_i64PendingHits, v.m_i64PendingBandwidth, v.m_i64PendingPageViews, 0};
        v.m_i64PendingHits = v.m_i64PendingBandwidth = v.m_i64PendingPageViews = 0;
        if (v.m_pReferrerURL) AddLater(&v.m_pReferrerURL->value, c);
        if (v.m_pSearchPhrase) AddLater(v.m_pSearchPhrase, c);
    }
    // Lane: a visit of a referring URL or search phrase entry, added the
    // same way.
    void mfn_v_AddVisitLater(CWebBaseStatData& e) { AddLater(&e, CCounts{nullptr, 0, 0, 0, 1}); }
    CLaneShadow& mfn_r_OfPage(CClientHostStatData& v) {
        CLaneShadow* p = v.m_pCurPageShadow;
        return p && p->m_pKey == v.m_pCurPage ? *p : mfn_r_OfFile(*v.m_pCurPage);
    }
    // The day's totals the visitor side added to.
    CWebDailyStatData& mfn_r_Totals() { return m_Totals; }

    // Adds everything to the entries and the block's totals, unlinks the
    // shadows from the block's files and visitors, and drops them.
    void mfn_v_Fold(CDayStatData& block);

    // The sink CDayStatData's visit closing writes to, for visitor v.
    struct CSink {
        CLaneShadows& m_Shadows;
        CClientHostStatData& m_Visitor;
        unsigned int& Exits(CWebFileStatData&) { return m_Shadows.mfn_r_OfPage(m_Visitor).m_dwExits; }
        unsigned int& Bounces(CWebFileStatData&) { return m_Shadows.mfn_r_OfPage(m_Visitor).m_dwBounces; }
        CWebDailyStatData& Totals() { return m_Shadows.mfn_r_Totals(); }
        void CarriedEnd(CDayStatData::CCarriedEnd e) { m_Shadows.m_aCarriedEnd.push_back(std::move(e)); }
    };

private:
    struct CSlot {
        const void* m_pKey = nullptr;
        CLaneShadow* m_pShadow = nullptr;
    };
    CLaneShadow& Of(void* pKey, bool bFile) {
        if (m_aSlot.empty()) Grow();
        size_t i = Slot(pKey);
        for (;; i = (i + 1) & m_nMask) {
            const CSlot& s = m_aSlot[i];
            if (s.m_pKey == pKey) return *s.m_pShadow;
            if (!s.m_pKey) break;
        }
        if ((m_aShadow.size() + 1) * 2 > m_aSlot.size()) {
            Grow();
            return Of(pKey, bFile);
        }
        CLaneShadow& r = m_aShadow.emplace_back();
        r.m_pKey = pKey;
        r.m_bFile = bFile;
        m_aSlot[i] = CSlot{pKey, &r};
        return r;
    }
    size_t Slot(const void* p) const {
        return static_cast<size_t>((reinterpret_cast<uintptr_t>(p) >> 3) * 0x9E3779B97F4A7C15ull >> 20) & m_nMask;
    }
    void Grow();
    static void FoldOne(CLaneShadow& s);
    // Adds the counts taken (their entries asked for first, all at once:
    // each is likely far from every cache) and empties the group.
    void AddCounts();
    struct CCounts {
        CWebBaseStatData* m_pEntry;
        int64_t m_i64Hits, m_i64Bandwidth, m_i64PageViews, m_i64Visits;
    };
    void AddLater(CWebBaseStatData* pEntry, CCounts c) {
        c.m_pEntry = pEntry;
        m_aCounts.push_back(c);
        if (m_aCounts.size() >= kCountsGroup) AddCounts();
    }
    static constexpr size_t kCountsGroup = 64;

    // Lane's.
    std::vector<CSlot> m_aSlot;  // open addressing by the entry's address
    size_t m_nMask = 0;
    std::deque<CLaneShadow> m_aShadow;  // stable addresses
    CWebDailyStatData m_Totals;
    std::vector<CCounts> m_aCounts;
    std::vector<CDayStatData::CCarriedEnd> m_aCarriedEnd;  // rare: visits carried in
    // Hit side's.
    alignas(64) std::deque<CLaneShadow> m_aFileShadow;
};
