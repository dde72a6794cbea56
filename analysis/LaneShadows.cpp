/*
 * Keeps the visitor lane's counts in side records and adds them to the real entries in one fold.
 * Lookups go through a hash table of pointers keyed by entry address, while the shadows sit in
 * deques, so the table can be rebuilt without moving them. Referrer and phrase counts instead
 * queue in groups that are written out as they fill, the fold taking the rest.
 */
#include "analysis/LaneShadows.h"

#include <algorithm>

namespace {
constexpr size_t kInitialSlots = 4096;
}

// The table is made by the lane's thread on its first lookup, in memory of
// that thread's own.
CLaneShadows::CLaneShadows() = default;

CLaneShadow& CLaneShadows::mfn_r_NewForFile(CWebFileStatData& f) {
    CLaneShadow& s = m_aFileShadow.emplace_back();
    s.m_pKey = &f;
    s.m_bFile = true;
    s.m_pDirectory = f.m_pDirectory;
    s.m_iAttackIndex = f.m_iAttackIndex;
    f.m_pLaneShadow = &s;
    return s;
}

void CLaneShadows::Grow() {
    // Sizes stay powers of two because m_nMask selects slots by masking. Of fills at most half:
    // 4096 slots take 2048 shadows and the next one doubles the table, so a probe always meets an
    // empty slot.
    std::vector<CSlot> aOld(m_aSlot.empty() ? kInitialSlots : m_aSlot.size() * 2);
    aOld.swap(m_aSlot);
    m_nMask = m_aSlot.size() - 1;
    for (const CSlot& s : aOld) {
        if (!s.m_pKey) continue;
        size_t i = Slot(s.m_pKey);
        while (m_aSlot[i].m_pKey) i = (i + 1) & m_nMask;
        m_aSlot[i] = s;
    }
}

void CLaneShadows::FoldOne(CLaneShadow& s) {
    if (!s.m_bFile) {
        static_cast<CWebBaseStatData*>(s.m_pKey)->m_i64Visits += s.m_i64Visits;
        return;
    }
    auto& f = *static_cast<CWebFileStatData*>(s.m_pKey);
    f.m_i64Visits += s.m_i64Visits;
    f.m_i64StayLength += s.m_i64StayLength;
    f.m_dwEntries += s.m_dwEntries;
    f.m_dwExits += s.m_dwExits;
    f.m_dwBounces += s.m_dwBounces;
    // Flags are merged as bits, so a file with two shadows may be folded twice in either order.
    f.m_dwFileFlags |= s.m_dwFileFlags;
    f.m_pLaneShadow = nullptr;
}

void CLaneShadows::AddCounts() {
    for (const CCounts& c : m_aCounts) __builtin_prefetch(&c.m_pEntry->m_i64Hits, 1);
    for (const CCounts& c : m_aCounts) {
        CWebBaseStatData& e = *c.m_pEntry;
        e.m_i64Hits += c.m_i64Hits;
        e.m_i64Bandwidth += c.m_i64Bandwidth;
        e.m_i64PageViews += c.m_i64PageViews;
        e.m_i64Visits += c.m_i64Visits;
    }
    m_aCounts.clear();
}

void CLaneShadows::mfn_v_Fold(CDayStatData& block) {
    for (CLaneShadow& s : m_aFileShadow) FoldOne(s);
    for (CLaneShadow& s : m_aShadow) FoldOne(s);
    m_aFileShadow.clear();
    m_aShadow.clear();
    // The slots point at the shadows just dropped. The table keeps its size, so m_nMask still
    // fits.
    std::fill(m_aSlot.begin(), m_aSlot.end(), CSlot{});
    for (auto& e : block.m_mapClientHost) {
        e.value.m_pCurPageShadow = nullptr;
        // Settling may fill a group and write it out at once; the AddCounts after the loop takes
        // the remainder, fewer than 64.
        mfn_v_SettleVisitCounts(e.value);
    }
    AddCounts();
    CWebDailyStatData& t = block.m_TotalData;
    t.m_i64Visits += m_Totals.m_i64Visits;
    t.m_i64Entries += m_Totals.m_i64Entries;
    t.m_i64Bounces += m_Totals.m_i64Bounces;
    t.m_i64StayLength += m_Totals.m_i64StayLength;
    t.m_i64StolenObjectVisits += m_Totals.m_i64StolenObjectVisits;
    // Zeroed so that the next fold does not add these totals again.
    m_Totals = CWebDailyStatData{};
    block.m_vecCarriedEnd.insert(block.m_vecCarriedEnd.end(), m_aCarriedEnd.begin(), m_aCarriedEnd.end());
    m_aCarriedEnd.clear();
}
