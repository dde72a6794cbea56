// One record: the day it belongs to, the time window, the visitor identity,
// the block it counts into, the hit filter and then the counting steps in
// their fixed order. The record's texts are changed in place.
#include <cstring>
#include <exception>

#include "analysis/AnalyzerPreWorkHash.h"
#include "analysis/LogFileAnalyzer.h"
#include "analysis/VisitLane.h"
#include "analysis/VisitSteps.h"
#include "app/EventLogManager.h"
#include "base/KException.h"
#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "loginput/LogFileManager.h"
#include "store/LogDataManager.h"

namespace {
const char* const kUnit = "LogFileAnalyzer";

int64_t Value(const CKField* p, ELogFileFieldType e) { return p->mfn_i64_GetValue(e); }

void LowerInPlace(char* p) {
    for (; *p; ++p)
        if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p + ('a' - 'A'));
}
}  // namespace

char* fn_psz_VisitorIDOf(CKField* pRecord, const CCookieOption& cookie) {
    char* pszHost = pRecord->m_aValue[emLFFTRemoteHost].m_pch;
    char* pszCookie = pRecord->m_aValue[emLFFTCookie].m_pch;
    if (!pszCookie) return pszHost;
    if (cookie.m_iVisitorIDMode == 2) return pszCookie;
    if (cookie.m_iVisitorIDMode != 1 || cookie.m_strIdentText.empty()) return pszHost;
    char* p = std::strstr(pszCookie, cookie.m_strIdentText.c_str());
    if (!p) return pszHost;
    p += cookie.m_strIdentText.size();
    if (*p == '=') ++p;
    if (char* pEnd = std::strchr(p, ';')) *pEnd = 0;
    return p;
}

void CAnalyzerPreWork::mfn_v_Setup(bool bLowerPath, bool bIgnoreParameter, const CCookieOption& cookie,
                                   const kvector<CAnalyzerAdItem>& aAdItems) {
    m_bLowerPath = bLowerPath;
    m_bIgnoreParameter = bIgnoreParameter;
    m_Cookie = cookie;
    m_pAdItems = &aAdItems;
    for (uint64_t& w : m_aAdPathBits) w = 0;
    for (const CAnalyzerAdItem& item : aAdItems) {
        const unsigned int h = fn_dw_HashFixedStrMapText(item.m_strPath.data(), item.m_strPath.size());
        m_aAdPathBits[(h % kAdPathBits) / 64] |= uint64_t{1} << (h % 64);
    }
}

bool CAnalyzerPreWork::PrepareCore(CKField& rRecord, uint64_t& w) const {
    CKFieldPrepared& pre = rRecord.m_Prepared;
    char* pszPath = rRecord.m_aValue[emLFFTFileName].m_pch;
    if (pszPath && m_bLowerPath) LowerInPlace(pszPath);

    // The path's length and hash serve the advertisement test and the file
    // key.
    const size_t nPath = pszPath ? std::strlen(pszPath) : 0;
    const unsigned int hPath = pszPath ? fn_dw_PreWorkHashText(pszPath, nPath) : 0;
    int iAdIdx = -1;
    bool bView = false;
    if (m_pAdItems && pszPath && (m_aAdPathBits[(hPath % kAdPathBits) / 64] >> (hPath % 64) & 1))
        fn_v_FindAdIndexIn(*m_pAdItems, &rRecord, iAdIdx, bView);
    pre.m_iAdIdx = iAdIdx;
    pre.m_bAdView = bView;

    // Lengths beyond 32 bits cannot come from a line; such a record is left
    // to the engine (lowering and cutting the cookie again change nothing).
    constexpr size_t kMaxLen = 0xFFFFFFFFu;
    pre.m_pszVisitorID = fn_psz_VisitorIDOf(&rRecord, m_Cookie);
    if (pre.m_pszVisitorID) {
        const size_t n = std::strlen(pre.m_pszVisitorID);
        pre.m_dwVisitorHash = fn_dw_PreWorkHashText(pre.m_pszVisitorID, n);
        if (n > kMaxLen) return false;
        pre.m_nVisitorID = static_cast<uint32_t>(n);
    }

    // The file key as PrepareFileKey joins it, when it needs no cut; the
    // engine copies it into its URL buffer.
    pre.m_bFileKey = 0;
    if (pszPath && *pszPath) {
        const char* pcszQuery = rRecord.m_aValue[emLFFTQueryString].m_pch;
        const bool bQuery = !m_bIgnoreParameter && pcszQuery;
        unsigned int h = hPath;
        size_t nKey = nPath;
        if (bQuery) {
            const size_t nQuery = std::strlen(pcszQuery);
            h = fn_dw_PreWorkHashText(pcszQuery, nQuery, h * 33u + static_cast<unsigned int>('?'));
            nKey += 1 + nQuery;
        }
        static_assert(CKFieldPrepared::kMaxPreparedKey <= CLogFileAnalyzer::kURLBufferSize);
        if (nKey < CKFieldPrepared::kMaxPreparedKey) {
            pre.m_nPath = static_cast<uint16_t>(nPath);
            pre.m_nFileKey = static_cast<uint16_t>(nKey);
            pre.m_dwFileKeyHash = h;
            pre.m_bFileKeyHasQuery = bQuery;
            pre.m_bFileKey = 1;
        }
    }
    w = (static_cast<uint64_t>(pre.m_dwVisitorHash) << 32) | pre.m_dwFileKeyHash;
    return true;
}

uint64_t CAnalyzerPreWork::mfn_u64_PrepareLean(CKField& rRecord) const {
    CKFieldPrepared& pre = rRecord.m_Prepared;
    uint64_t w = 0;
    if (!PrepareCore(rRecord, w)) return 0;
    pre.m_nAgent = CKFieldPrepared::kUnknownLength;
    pre.m_nReferrer = CKFieldPrepared::kUnknownLength;
    pre.m_dwReferrerHash = 0;
    pre.m_bDone = 1;
    return w;
}

uint64_t CAnalyzerPreWork::mfn_u64_Prepare(CKField& rRecord) const {
    CKFieldPrepared& pre = rRecord.m_Prepared;
    uint64_t w = 0;
    if (!PrepareCore(rRecord, w)) return 0;
    auto lengthOf = [&](ELogFileFieldType e) -> uint16_t {
        const char* p = rRecord.m_aValue[e].m_pch;
        if (!p) return CKFieldPrepared::kUnknownLength;
        const size_t n = strnlen(p, CKFieldPrepared::kUnknownLength);
        return static_cast<uint16_t>(n);
    };
    pre.m_nAgent = lengthOf(emLFFTUserAgent);
    pre.m_nReferrer = lengthOf(emLFFTReferrer);
    // The referrer URL's lookup then needs no pass of its own over the text
    // on the engine's side, and its table is asked for ahead (the hash is of
    // the text the map keeps of a long one).
    if (pre.m_nReferrer == CKFieldPrepared::kUnknownLength) {
        pre.m_dwReferrerHash = 0;
    } else {
        const char* pcszReferrer = rRecord.m_aValue[emLFFTReferrer].m_pch;
        pre.m_dwReferrerHash =
            fn_dw_PreWorkHashText(pcszReferrer, fn_n_FixedStrMapKeyLength(pcszReferrer, pre.m_nReferrer));
    }
    pre.m_bDone = 1;
    return w;
}

template <bool kLane>
void CLogFileAnalyzer::PrefetchAhead(const CLogFileManager& logManager) const {
    // The records come from the read-ahead worker's core: a record's fields
    // are asked for kPrefetchAhead records early, the texts the steps
    // compare first half as early, once its fields are likely here.
    const CDayStatData* pBlock = m_pLiveDayData;
    // The referring URL's hash the worker took (null without one).
    auto referrerHashed = [](const CKField& r) {
        const CKFieldPrepared& pre = r.m_Prepared;
        return pre.m_bDone && pre.m_nReferrer != CKFieldPrepared::kUnknownLength ? &pre.m_dwReferrerHash : nullptr;
    };
    size_t nRecords = 0;
    if (const CKField* pAhead = logManager.mfn_p_GetRecordsAhead(nRecords)) {
        if (nRecords > kPrefetchAhead) {
            const char* p = reinterpret_cast<const char*>(pAhead + kPrefetchAhead);
            for (size_t i = 0; i < sizeof(CKField); i += 64) __builtin_prefetch(p + i);
        }
        if (nRecords > kPrefetchAhead / 2) {
            const CKField& r = pAhead[kPrefetchAhead / 2];
            for (const ELogFileFieldType e : {emLFFTRemoteHost, emLFFTFileName, emLFFTUserAgent, emLFFTReferrer})
                if (const char* t = r.m_aValue[e].m_pch) __builtin_prefetch(t);
            // The referring URL's bucket, and its chain a few records later.
            if (const unsigned int* pHash = referrerHashed(r); pHash && pBlock)
                pBlock->m_mapReferrerURL.mfn_v_PrefetchBucket(*pHash);
        }
        if (nRecords > kPrefetchAhead / 4) {
            if (const unsigned int* pHash = referrerHashed(pAhead[kPrefetchAhead / 4]); pHash && pBlock)
                pBlock->m_mapReferrerURL.mfn_v_PrefetchChain(*pHash);
        }
    }
    size_t n = 0;
    const uint64_t* pHints = logManager.mfn_p_GetHints(n);
    if (!pBlock || !pHints) return;
    // The words were written on the worker's core: asked for early too.
    if (n > 4 * kPrefetchAhead) __builtin_prefetch(pHints + 4 * kPrefetchAhead);
    // With a lane the visitor table is the lane's: only the record's slot
    // is asked for here.
    if (n > kPrefetchAhead) {
        const uint64_t w = pHints[kPrefetchAhead];
        const unsigned int dwVisitor = static_cast<unsigned int>(w >> 32);
        if constexpr (kLane)
            __builtin_prefetch(&m_aLaneSlot[dwVisitor & (kLaneSlots - 1)]);
        else
            pBlock->m_mapClientHost.mfn_v_PrefetchBucket(dwVisitor);
        pBlock->m_mapFile.mfn_v_PrefetchBucket(static_cast<unsigned int>(w));
    }
    if (n > kPrefetchAhead / 2) {
        const uint64_t w = pHints[kPrefetchAhead / 2];
        if constexpr (!kLane) pBlock->m_mapClientHost.mfn_v_PrefetchChain(static_cast<unsigned int>(w >> 32));
        pBlock->m_mapFile.mfn_v_PrefetchChain(static_cast<unsigned int>(w));
    }
}

void CLogFileAnalyzer::mfn_v_ResetTmpVar() {
    m_bIsError = false;
    m_bIsNewVisit = false;
    m_bIsView = false;
    m_iIsPage = 0;
    m_iAdIdx = 0;
    if (m_bufURL.pch()) m_bufURL.pch()[0] = 0;
    m_pszVisitorID = nullptr;
    m_pCurFile = nullptr;
    m_pCurTrackedFile = nullptr;
    m_pCurTrackedQuery = nullptr;
    m_pCurTrackedFileReferrer = nullptr;
    m_pCurVisitor = nullptr;
    m_pCurReferrerURL = nullptr;
    m_pCurReferrerURLAssoc = nullptr;
    m_pCurReferrerSite = nullptr;
    m_pCurSearchEngine = nullptr;
    m_pCurSearchPhrase = nullptr;
    m_pCurStolenObject = nullptr;
    m_pCurStolenHit = nullptr;
    m_pCurAgent = nullptr;
    m_pCurFileShadow = nullptr;
    m_pLaneSlot = nullptr;
    m_bFileKeyReady = false;
    m_bHostKeyReady = false;
}

template <class TState>
void CVisitSteps::PrefetchRecordEntries(TState& s, const CKField* pRecord, const CClientHostStatData* pVisitor,
                                        const CDayStatData& block) {
    if (pVisitor) {
        if (pVisitor->m_pLastAgent) __builtin_prefetch(pVisitor->m_pLastAgent);
        if (pVisitor->m_pLastReferrerURL) __builtin_prefetch(pVisitor->m_pLastReferrerURL);
        const char* pcszHost = pRecord->mfn_pcsz_GetText(emLFFTRemoteHost);
        if (pVisitor->m_pAddressEntry && s.m_pszVisitorID == pcszHost) {
            __builtin_prefetch(pVisitor->m_pAddressEntry);
        } else if (pcszHost) {
            const CKFieldPrepared& pre = pRecord->m_Prepared;
            if (pre.m_bDone && pre.m_pszVisitorID == pcszHost) {
                s.m_nHostKey = pre.m_nVisitorID;
                s.m_dwHostKeyHash = pre.m_dwVisitorHash;
            } else {
                s.m_dwHostKeyHash = fn_dw_HashFixedStrMapKey(pcszHost, s.m_nHostKey);
            }
            s.m_bHostKeyReady = true;
            block.m_mapRemoteHost.mfn_v_PrefetchBucket(s.m_dwHostKeyHash);
        }
    }
}

char* CLogFileAnalyzer::mfn_p_GetVisitorID(CKField* pRecord) {
    return fn_psz_VisitorIDOf(pRecord, m_pProject->m_CookieOption);
}

void CLogFileAnalyzer::mfn_v_RefreshRangeData(const CKField* /*pRecord*/) {
    auto widen = [this](CDayStatData& d) {
        if (!d.m_bHasData) {
            d.m_bHasData = true;
            d.m_tmFirst = d.m_tmLast = m_tmRecord;
            return;
        }
        if (d.m_tmFirst > m_tmRecord) d.m_tmFirst = m_tmRecord;
        if (d.m_tmLast < m_tmRecord) d.m_tmLast = m_tmRecord;
    };
    widen(*m_pLiveDayData);
    if (m_pCurBaseData && m_pCurBaseData != m_pLiveDayData) widen(*m_pCurBaseData);
}

template <class TState>
void CVisitSteps::Hour(TState& s, CKField* pRecord, CDayStatData& block) {
    const int64_t nInDay = static_cast<int64_t>(s.m_tmRecord.GetTime()) - s.m_i64DayStart;
    const int iHour = (nInDay >= 0 && nInDay < 86400) ? static_cast<int>(nInDay / 3600) : s.m_tmRecord.GetHour();
    if (iHour < 0 || static_cast<size_t>(iHour) >= block.m_vecHourData.size()) return;
    CWebDailyStatData& h = block.m_vecHourData[iHour];
    ++h.m_i64Hits;
    h.m_i64ServerBytes += Value(pRecord, emLFFTSCBytes);
    h.m_i64ClientBytes += Value(pRecord, emLFFTCSBytes);
    const int64_t nTaken = Value(pRecord, emLFFTTimeTaken);
    h.m_i64TimeTaken += nTaken;
    if (s.m_iIsPage) {
        ++h.m_i64PageViews;
        h.m_i64PageTimeTaken += nTaken;
    }
    if (s.m_bIsNewVisit) ++h.m_i64Visits;
    if (s.m_bIsError) ++h.m_i64HTTPErrors;
}

template void CVisitSteps::Hour(CLogFileAnalyzer&, CKField*, CDayStatData&);
template void CVisitSteps::Hour(CVisitLaneWorker&, CKField*, CDayStatData&);
template void CVisitSteps::PrefetchRecordEntries(CLogFileAnalyzer&, const CKField*, const CClientHostStatData*,
                                                 const CDayStatData&);
template void CVisitSteps::PrefetchRecordEntries(CVisitLaneWorker&, const CKField*, const CClientHostStatData*,
                                                 const CDayStatData&);

void CLogFileAnalyzer::mfn_v_StatHourData(CKField* pRecord, CDayStatData& block) {
    CVisitSteps::Hour(*this, pRecord, block);
}

bool CLogFileAnalyzer::mfn_b_ProcessRecord(CKField* pRecord) {
    return m_pLane ? ProcessRecordWith<true>(pRecord) : ProcessRecordWith<false>(pRecord);
}

template <bool kLane>
bool CLogFileAnalyzer::ProcessRecordWith(CKField* pRecord) {
    try {
        mfn_v_ResetTmpVar();
        // The line was split on the reader's thread: ask for the texts the
        // steps hash and compare (address, path, and the two lines of the
        // long agent and referrer) before they are needed.
        for (const ELogFileFieldType e : {emLFFTRemoteHost, emLFFTFileName, emLFFTUserAgent, emLFFTReferrer}) {
            if (const char* p = pRecord->m_aValue[e].m_pch) __builtin_prefetch(p);
        }
        for (const ELogFileFieldType e : {emLFFTUserAgent, emLFFTReferrer}) {
            if (const char* p = pRecord->m_aValue[e].m_pch) __builtin_prefetch(p + 64);
        }
        m_tmRecord = pRecord->mfn_t_GetTime();
        // Calendar days are 86,400 naive seconds: a record of the live day
        // needs no calendar conversion.
        const int64_t nInDay = static_cast<int64_t>(m_tmRecord.GetTime()) - m_i64DayStart;
        const int iDay = (m_pLiveDayData && nInDay >= 0 && nInDay < 86400) ? m_iDayIdx : m_tmRecord.GetDayIdx();
        if (!m_pLiveDayData) {
            m_i64RecordsSinceFlush = 0;
            m_iDayIdx = iDay;
            SwitchDay(iDay);
        } else if (iDay != m_iDayIdx) {
            SwitchDay(iDay);
        } else if (static_cast<int64_t>(m_tmRecord.GetTime()) >= m_i64HeldDayDueAt) {
            DecideHeldDay();
        }
        if (m_pLiveDayData->m_vecHourData.empty()) m_pLiveDayData->mfn_v_Init(*m_pProject, *m_pProfile);

        // A record the read-ahead worker prepared has its path lowered, its
        // advertisement and visitor found and hashed already.
        const CKFieldPrepared& pre = pRecord->m_Prepared;
        char* pszPath = pRecord->m_aValue[emLFFTFileName].m_pch;
        if (!pre.m_bDone && pszPath &&
            g_pDataManager->mfn_x_GetWebLogOption().m_AnalyzeOption.m_bConvertFileNameToLowCase)
            LowerInPlace(pszPath);

        if (m_pProfile->m_TimeRange.mfn_i_GetMode() != 0 && (m_tmRecord < m_tmLimitStart || m_tmRecord > m_tmLimitEnd))
            return true;

        if (pre.m_bDone) {
            m_iAdIdx = pre.m_iAdIdx;
            m_bIsView = pre.m_bAdView;
            m_pszVisitorID = pre.m_pszVisitorID;
        } else {
            mfn_v_FindAdIndex(pRecord, m_iAdIdx, m_bIsView);
            m_pszVisitorID = mfn_p_GetVisitorID(pRecord);
        }
        m_pCurBaseData = mfn_p_GetBaseStatData(pRecord, m_pszVisitorID);
        CDayStatData& block = *m_pCurBaseData;
        if (HasHitFilter() && !mfn_b_IsAccordHitFilterNode(block, pRecord, m_iAdIdx, m_pProfile->m_pHitsFilter))
            return true;
        // The visitor's and the file's buckets are fetched while the status
        // and totals are counted.
        size_t nVisitorID = 0;
        unsigned int dwVisitorHash = 0;
        if (m_pszVisitorID) {
            if (pre.m_bDone) {
                nVisitorID = pre.m_nVisitorID;
                dwVisitorHash = pre.m_dwVisitorHash;
            } else {
                dwVisitorHash = fn_dw_HashFixedStrMapKey(m_pszVisitorID, nVisitorID);
            }
            // With a lane, the visitor table is the lane's alone.
            if constexpr (kLane)
                TakeLaneSlot(dwVisitorHash);
            else
                block.m_mapClientHost.mfn_v_PrefetchBucket(dwVisitorHash);
        }
        if (PrepareFileKey(pRecord)) block.m_mapFile.mfn_v_PrefetchBucket(m_dwFileKeyHash);
        mfn_v_RefreshRangeData(pRecord);

        mfn_v_StatHTTPStatusData(pRecord, block);
        mfn_v_StatWin32StatusData(pRecord, block);
        ++block.m_TotalData.m_i64Hits;
        block.m_TotalData.m_i64ServerBytes += Value(pRecord, emLFFTSCBytes);
        block.m_TotalData.m_i64ClientBytes += Value(pRecord, emLFFTCSBytes);
        if constexpr (kLane) {
            // The hit side here, in the order of the steps below; the lane
            // counts the visitor side. The referrer step's first half needs
            // nothing the visitor steps set but the visitor's last referrer,
            // which the lane slot remembers instead.
            StatFile<true>(pRecord, block);
            StatAgent<true>(pRecord, block);
            StatReferrerItems<true>(pRecord, block);
            HandToLane(pRecord, block, nVisitorID, dwVisitorHash);
            return true;
        }
        // The visitor entry is found once, before the steps that reuse it;
        // the guard clears it however the steps end.
        struct CRecordVisitorScope {
            CClientHostStatData*& m_p;
            ~CRecordVisitorScope() { m_p = nullptr; }
        } visitorScope{m_pRecordVisitor};
        m_pRecordVisitor = m_pszVisitorID
                               ? &block.m_mapClientHost.mfn_p_GetAssocHashed(m_pszVisitorID, nVisitorID, dwVisitorHash)->value
                               : nullptr;
        CVisitSteps::PrefetchRecordEntries(*this, pRecord, m_pRecordVisitor, block);
        // The counting steps after the totals, in the order each relies on
        // the current items the earlier ones set.
        StatFile<false>(pRecord, block);
        StatAgent<false>(pRecord, block);
        CVisitSteps::Visitor(*this, pRecord, block);
        CVisitSteps::Hour(*this, pRecord, block);
        StatReferrerItems<false>(pRecord, block);
        CVisitSteps::ReferrerVisit(*this, pRecord, block);
        CVisitSteps::User(*this, pRecord, block);
        CVisitSteps::Advert(*this, pRecord, block);
        CVisitSteps::Visits(*this, pRecord, block);
        CVisitSteps::Server(*this, pRecord, block);
        return true;
    } catch (const CKException& e) {
        KVSA_DEBUG_ERROR_MSG("exception catched");
        KVSA_DEBUG_ERROR_MSG(e.what());
        // A store write that failed during a day switch must end the run.
        if (m_StatDataManager.m_bWriteFailed) throw;
    } catch (const std::exception&) {
        KVSA_DEBUG_ERROR_MSG("exception catched");
    }
    return false;
}

template void CLogFileAnalyzer::PrefetchAhead<false>(const CLogFileManager&) const;
template void CLogFileAnalyzer::PrefetchAhead<true>(const CLogFileManager&) const;
template bool CLogFileAnalyzer::ProcessRecordWith<false>(CKField*);
template bool CLogFileAnalyzer::ProcessRecordWith<true>(CKField*);
