// CVisitSteps: the visitor side of a record's counting steps (visitors,
// addresses, visits, paths, hours, users, visit referrers, advertisement
// visits, servers), written once for both places they run in.
//
// Each step takes the state it runs on, TState:
//   - CLogFileAnalyzer, when the engine counts the whole record on its own
//     thread: the steps write every counter into the entries and the
//     block's totals;
//   - CVisitLaneWorker (VisitLane.h), the lane's worker state: the steps
//     write the counters of entries the hit side also writes (files,
//     directories, agents, referring URLs, search phrases, the day's
//     totals) into the lane's shadows (CLaneShadows) instead.
// The choice is made once per run, by the state the run hands the steps, so
// the steps themselves hold no test of the mode.
//
// A state has the record's current-item members under the engine's names
// (m_tmRecord, m_pCurFile, m_pCurVisitor, ... as LogFileAnalyzer.h
// describes them, plus m_StolenObjectBatch and m_aServerNote) and its
// counter target:
//   VisitTotals(block)      the day's totals the visit counts go to
//   CurFileDir(), CurAttackIndex(), CurAgentFlags(), CurFileIsPage(),
//   CurFileShadow(), PathKeyText()
//                           what the steps read of the current file and agent
//   FileEntries(f), FileVisits(f), FileFlags(f), PageStay(v), EntryVisits(e)
//                           the counter a step adds to
//   AddVisit(e), CountVisitReferrers(v, bytes), SettleVisitCounts(v)
//                           the visits and hits of the visit's referrer and
//                           search phrase
//   CountClosedVisit(v, block), PrefetchPageStay(v, file, bGoesOn)
//   ServerKeyBuffer()       a buffer of CLogFileAnalyzer::kURLBufferSize bytes
//
// Failures: as the engine's steps (a map's allocation failure throws).
// Threads: a state's steps run on one thread at a time.
#pragma once

#include <cstdint>

#include "loginput/LogField.h"
#include "stats/DayStatData.h"

struct CVisitSteps {
    // The steps, in the order a record runs them.
    template <class TState>
    static void Visitor(TState& s, CKField* pRecord, CDayStatData& block);
    template <class TState>
    static void Hour(TState& s, CKField* pRecord, CDayStatData& block);
    template <class TState>
    static void ReferrerVisit(TState& s, CKField* pRecord, CDayStatData& block);
    template <class TState>
    static void User(TState& s, CKField* pRecord, CDayStatData& block);
    template <class TState>
    static void Advert(TState& s, CKField* pRecord, CDayStatData& block);
    template <class TState>
    static void Visits(TState& s, CKField* pRecord, CDayStatData& block);
    template <class TState>
    static void Server(TState& s, CKField* pRecord, CDayStatData& block);

    // Asks for the visitor's last agent and referrer and its address entry
    // (or takes the address's hash and asks for its bucket) ahead of the
    // steps.
    template <class TState>
    static void PrefetchRecordEntries(TState& s, const CKField* pRecord, const CClientHostStatData* pVisitor,
                                      const CDayStatData& block);
    // Asks for the path node or root bucket and the previous page of
    // s.m_pPathKeyFile's visit (its path key's hash taken).
    template <class TState>
    static void PrefetchVisitSlots(TState& s, const CClientHostStatData& v, const CDayStatData& block);

    // The bodies of Visitor, Visits and User, inline where they are called
    // with them in AnalyzerVisits.cpp (the lane's record handling): one
    // call per record there instead of one per step.
    template <class TState>
    [[gnu::always_inline]] static inline void VisitorInline(TState& s, CKField* pRecord, CDayStatData& block);
    template <class TState>
    [[gnu::always_inline]] static inline void VisitsInline(TState& s, CKField* pRecord, CDayStatData& block);
    template <class TState>
    [[gnu::always_inline]] static inline void UserInline(TState& s, CKField* pRecord, CDayStatData& block);

    // True when the item was not yet in the visit's set (it is entered).
    static bool FirstInVisit(CClientHostStatData& v, void* pKey) { return v.m_mapVisitedItem.mfn_b_Insert(pKey); }

private:
    template <class TState>
    static void CloseVisit(TState& s, CClientHostStatData& v, CDayStatData& block);
    template <class TState>
    [[gnu::always_inline]] static inline void VisitedFile(TState& s, CKField* pRecord, CDayStatData& block,
                                                          CClientHostStatData& v);
    template <class TState>
    static void ServerAttack(TState& s, CKField* pRecord, CDayStatData& block, CClientHostStatData& v);
    template <class TState>
    static void TrackedQuery(TState& s, CKField* pRecord, CClientHostStatData& v);
};
