// Day switches, the unique-address set and the visitor buffers a visit
// filter holds back until a visit is over.
#include <exception>

#include "analysis/LogFileAnalyzer.h"
#include "app/EventLogManager.h"
#include "base/KException.h"
#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "store/LogDataManager.h"

namespace {
const char* const kUnit = "LogFileAnalyzer";
}  // namespace

bool CLogFileAnalyzer::HasVisitFilter() const { return m_pProfile && m_pProfile->m_pVisitorFilter; }

bool CLogFileAnalyzer::HasHitFilter() const { return m_pProfile && m_pProfile->m_pHitsFilter; }

void CLogFileAnalyzer::mfn_v_AppendUniqueIPMap() {
    if (!m_pLiveDayData) return;
    CStatDataManager& store = m_StatDataManager;
    if (store.m_iUniqueIPDayIdx != m_iDayIdx) {
        store.m_mapUniqueIP.RemoveAll();
        store.m_iUniqueIPDayIdx = m_iDayIdx;
    }
    // Each address node's stored hash serves the set's insert.
    const auto& hosts = m_pLiveDayData->m_mapRemoteHost;
    for (auto* p = hosts.mfn_p_GetFirstAssoc(); p; p = hosts.mfn_p_GetNextAssoc(p))
        if (p->value.m_i64Hits > 0) store.m_mapUniqueIP.mfn_p_GetAssocLike(*p)->value = 1;
}

void CLogFileAnalyzer::SettleUniqueAddresses(int iNewDayIdx) {
    if (m_pProfile->m_bUniqueVisitorStat) return;
    CStatDataManager& store = m_StatDataManager;
    // The set holds the finished day's addresses of earlier runs when
    // "ip.dat" was of that day; with this run's added it is the day's union.
    mfn_v_AppendUniqueIPMap();
    m_pLiveDayData->m_TotalData.m_i64UniqueVisitors = store.m_mapUniqueIP.GetCount();
    // "ip.dat" keeps the set of the day finished last, so that the log
    // coming back to it (days 1, 2, 1) or the next run continuing it counts
    // each address once. The new day's stored set is taken out first.
    kfixed_stringmap<int> next;
    int iNextDay = 0;
    if (iNewDayIdx == store.m_iStoredUniqueIPDayIdx) {
        kfixed_stringmap<int> finished;
        finished = store.m_mapUniqueIP;
        const int iFinishedDay = store.m_iUniqueIPDayIdx;
        try {
            store.mfn_b_LoadUniqueIPData();
            next = store.m_mapUniqueIP;
            iNextDay = store.m_iUniqueIPDayIdx;
        } catch (const CKException&) {
            // Logged by the loader; the new day starts with an empty set.
        }
        store.m_mapUniqueIP = finished;
        store.m_iUniqueIPDayIdx = iFinishedDay;
    }
    // Written at the save point, or before "ip.dat" is next read.
    store.mfn_v_HandOverUniqueIPData(next, iNextDay);
}

void CLogFileAnalyzer::SwitchDay(int iNewDayIdx) {
    mfn_v_FlushStolenObjects();
    CStatDataManager& store = m_StatDataManager;
    // The day before the finished one may still be closing on the store's
    // worker. The store waits for it where the switch first needs it (the
    // close of the finished day, or a read of the address set), so that it
    // goes on while the lane drains and the visits are settled; nothing the
    // switch does before writes to the store, and a close that failed stops
    // the switch's writes (CheckStoreWrites below then fails the run).
    CheckStoreWrites();
    if (m_pLiveDayData) {
        mfn_v_ApplyVisitorFilter(true);
        SettleUniqueAddresses(iNewDayIdx);
    } else if (iNewDayIdx == store.m_iStoredUniqueIPDayIdx && !m_pProfile->m_bUniqueVisitorStat) {
        // The run continues the day of the stored address set.
        try {
            store.mfn_b_LoadUniqueIPData();
        } catch (const CKException&) {
            // Logged by the loader; the day starts with an empty set.
        }
    }
    m_i64RecordsSinceFlush = 0;
    // Switched at the new day's first record, so that visits idle by then
    // close in the finished day and only the others are carried.
    m_pLiveDayData = store.mfn_p_GetLiveDayStatData(m_tmRecord);
    CheckStoreWrites();  // the close before failed: nothing more is written
    // While an analysis runs the address set waits for the save point, the
    // next read of "ip.dat" or the next day's set; outside, it is written now.
    if (!store.m_bLiveStatus) store.mfn_v_WriteHandedUniqueIPData();
    m_iDayIdx = iNewDayIdx;
    m_i64DayStart = store.m_tmDataStart.GetTime();
    m_i64HeldDayDueAt = store.mfn_i64_HeldDayDueAt();
    CheckStoreWrites();
}

void CLogFileAnalyzer::DecideHeldDay() {
    // The visitors of the live day are read and closed here: the lane's
    // work is done and folded first.
    mfn_v_FlushStolenObjects();
    CheckStoreWrites();
    m_StatDataManager.mfn_b_DecideHeldDay(m_tmRecord, false);
    m_i64HeldDayDueAt = m_StatDataManager.mfn_i64_HeldDayDueAt();
    CheckStoreWrites();
}

CDayStatData* CLogFileAnalyzer::VisitorBufferOf(const char* pcszVisitorID) {
    return &m_pLiveDayData->m_mapVisitorDayData[pcszVisitorID];
}

void CLogFileAnalyzer::JudgeVisitorBuffer(CDayStatData& buffer) {
    mfn_v_FlushStolenObjects();  // before the buffer is merged or emptied
    if (mfn_b_IsAccordVisitsFilterNode(buffer, m_pProfile->m_pVisitorFilter)) {
        buffer.mfn_v_RefreshVisitorBeforeAdd();
        m_pLiveDayData->CDayStatData::operator+=(buffer);
    }
}

CDayStatData* CLogFileAnalyzer::mfn_p_GetBaseStatData(CKField* /*pRecord*/, const char* pcszVisitorID) {
    if (!HasVisitFilter() || !pcszVisitorID) return m_pLiveDayData;
    CDayStatData* pBuffer = VisitorBufferOf(pcszVisitorID);
    if (pBuffer->m_bHasData) {
        const int64_t nMinutes = (m_tmRecord - pBuffer->m_tmLast).GetTotalMinutes();
        if (nMinutes >= m_i64SessionMinutes || nMinutes < -m_i64SessionMinutes) {
            JudgeVisitorBuffer(*pBuffer);
            pBuffer->mfn_v_Reset();
        }
    }
    if (pBuffer->m_vecSearchEngine.empty()) {
        pBuffer->m_vecSearchEngine.resize(g_pDataManager->mfn_x_GetWebLogOption().m_vecSearchEngine.size());
        pBuffer->m_vecAdvertising.resize(m_pProject->m_vecAdvertisingDefinition.size());
    }
    if (pBuffer->m_vecHourData.empty()) pBuffer->mfn_v_Init(*m_pProject, *m_pProfile);
    return pBuffer;
}

void CLogFileAnalyzer::mfn_v_ApplyVisitorFilter(bool bAll) {
    if (!HasVisitFilter() || !m_pLiveDayData) return;
    auto& buffers = m_pLiveDayData->m_mapVisitorDayData;
    try {
        if (bAll) {
            for (auto& e : buffers)
                if (e.value.m_bHasData) JudgeVisitorBuffer(e.value);
            buffers.RemoveAll();
            return;
        }
        const CKTime tLast = m_pLiveDayData->m_tmLast;
        // The table cannot drop single entries: a judged buffer is emptied
        // and its (small) entry reused by the visitor's next visit.
        for (auto& e : buffers) {
            if (!e.value.m_bHasData) continue;
            if ((tLast - e.value.m_tmLast).GetTotalMinutes() < m_i64SessionMinutes) continue;
            JudgeVisitorBuffer(e.value);
            e.value.mfn_v_Reset();
        }
    } catch (const std::exception&) {
        KVSA_DEBUG_ERROR_MSG("Apply Visitor Filter failed");
    }
}
