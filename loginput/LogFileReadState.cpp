#include "loginput/LogFileReadState.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/EventLogManager.h"
#include "base/FileUtil.h"
#include "base/Globals.h"
#include "base/KArchive.h"
#include "base/MD5Util.h"
#include "base/PathUtil.h"

namespace {

// Smallest stored item: four empty strings (4 bytes each), five 8-byte
// numbers and the flag byte. Bounds counts read from damaged files.
constexpr unsigned int kMinItemBytes = 4 * 4 + 5 * 8 + 1;
constexpr unsigned int kMinStateBytes = 8 + 8 + 4;

}  // namespace

CKArchive& operator<<(CKArchive& ar, const CLogFileReadState& state) {
    ar << state.m_Time << static_cast<long>(state.m_i64Value);
    ar << static_cast<int>(state.m_aItems.size());
    for (const CLogFileItem& item : state.m_aItems) ar << item;
    return ar;
}

CKArchive& operator>>(CKArchive& ar, CLogFileReadState& state) {
    long lValue = 0;
    ar >> state.m_Time >> lValue;
    state.m_i64Value = lValue;
    const int n = ar.mfn_i_ReadCount(kMinItemBytes);
    state.m_aItems.clear();
    state.m_aItems.resize(static_cast<size_t>(n));
    for (CLogFileItem& item : state.m_aItems) ar >> item;
    return ar;
}

CKArchive& operator<<(CKArchive& ar, const kvector<CLogFileReadState>& aStates) {
    ar << static_cast<int>(aStates.size());
    for (const CLogFileReadState& state : aStates) ar << state;
    return ar;
}

CKArchive& operator>>(CKArchive& ar, kvector<CLogFileReadState>& aStates) {
    const int n = ar.mfn_i_ReadCount(kMinStateBytes);
    aStates.clear();
    aStates.resize(static_cast<size_t>(n));
    for (CLogFileReadState& state : aStates) ar >> state;
    return ar;
}

void fn_v_CombineLogFileStateArray(const kvector<CLogFileReadState>& aStates, CLogFileReadState& out) {
    out.m_Time = CKTime(0L);
    out.m_i64Value = 0;
    out.m_aItems.clear();
    size_t nTotal = 0;
    for (const CLogFileReadState& state : aStates) nTotal += state.m_aItems.size();
    out.m_aItems.reserve(nTotal);
    std::unordered_set<std::string> seen;
    seen.reserve(std::max<size_t>(nTotal, 100));
    for (const CLogFileReadState& state : aStates)
        for (const CLogFileItem& item : state.m_aItems)
            if (seen.insert(fn_s_LogFileItemKey(item)).second) out.m_aItems.push_back(item);
}

void fn_v_SortLogFileItems(kvector<CLogFileItem>& aItems) {
    for (CLogFileItem& item : aItems) item.m_sBaseName = fn_cp_cfPathFindFileName(item.m_sPath.c_str());
    std::sort(aItems.begin(), aItems.end(), fn_i_CompareLogFileItem);
}

namespace {

void TakeStoredState(CLogFileItem& item, const CLogFileItem& stored) {
    item.m_LastModTime = stored.m_ModTime;
    item.m_sHeadDigest = stored.m_sHeadDigest;
    item.m_bFinished = stored.m_bFinished;
    item.m_i64LastSize = stored.m_i64Size;
    item.m_i64Position = 0;
    item.m_i64Offset = stored.m_i64Position > 0 ? stored.m_i64Position : stored.m_i64Offset;
}

// Bytes a stored head digest was made from.
size_t StoredHeadLength(const CLogFileItem& stored) {
    if (stored.m_i64Size < 0) return kLogFileHeadDigestBytes;
    return static_cast<size_t>(std::min<int64_t>(stored.m_i64Size, kLogFileHeadDigestBytes));
}

bool HeadMatches(const std::string& sHead, const CLogFileItem& stored) {
    const size_t nLen = StoredHeadLength(stored);
    return sHead.size() >= nLen && fn_s_MD5Buf(sHead.data(), static_cast<int>(nLen)) == stored.m_sHeadDigest;
}

// Forgets the stored state a list item took by its name, when its file is
// known to be another one: read from its start unless it takes the state of
// a moved file.
void DropStoredState(CLogFileItem& item) {
    item.m_LastModTime = CKTime(0L);
    item.m_sHeadDigest.clear();
    item.m_bFinished = false;
    item.m_i64LastSize = -1;
    item.m_i64Position = 0;
    item.m_i64Offset = 0;
}

// The modification time and (where both are known) the size as stored.
bool SameTimeAndSize(const CLogFileItem& item, const CLogFileItem& stored) {
    if (item.m_ModTime.GetTime() != stored.m_ModTime.GetTime()) return false;
    return item.m_i64Size < 0 || stored.m_i64Size < 0 || item.m_i64Size == stored.m_i64Size;
}

// Gives the states of stored files that moved (rotated logs) to the list
// items that now hold them (see the header). aiStored[i] is the stored item
// that list item i took by name, or npos.
void MatchMovedFiles(kvector<CLogFileItem>& aItems, const std::vector<size_t>& aiStored, const CLogFileReadState& state,
                     const FnReadLogFileHead& readHead) {
    constexpr size_t npos = static_cast<size_t>(-1);
    const size_t nStored = state.m_aItems.size();
    // A stored item is "in place" while the list item of its name holds its file.
    std::vector<bool> abInPlace(nStored, false);
    // Stored items taken as in place without reading a head: the list item
    // of their name, else npos.
    std::vector<size_t> aiUnread(nStored, npos);
    std::vector<size_t> aiSeeking;  // list items that may hold a moved file
    std::vector<std::string> asHeads;
    for (size_t i = 0; i < aItems.size(); ++i) {
        const size_t s = aiStored[i];
        // Modification time and size as stored: the same file (it is skipped
        // or resumed by the usual rules); nothing is read. A file that grew
        // within the second of the last read keeps its time, so the size
        // must agree too.
        if (s != npos && SameTimeAndSize(aItems[i], state.m_aItems[s])) {
            abInPlace[s] = true;
            aiUnread[s] = i;
            continue;
        }
        std::string sHead;
        if (!readHead(aItems[i], sHead)) {
            if (s != npos) abInPlace[s] = true;
            continue;
        }
        if (s != npos && HeadMatches(sHead, state.m_aItems[s])) {
            abInPlace[s] = true;  // grown or touched, not replaced
            continue;
        }
        aiSeeking.push_back(i);
        asHeads.push_back(std::move(sHead));
    }
    if (aiSeeking.empty()) return;

    // A file renamed within the second of the last read, with a file of its
    // old size put under its name, leaves that name's time and size as
    // stored. So where a seeking file has the head of a stored file taken as
    // in place unread, the head under that stored file's name is read; when
    // it no longer matches, that file seeks a state too (and may itself hold
    // a moved file, so the check goes on over the files it adds).
    std::unordered_map<size_t, std::unordered_multimap<std::string, size_t>> unreadByHead;
    for (size_t s = 0; s < nStored; ++s)
        if (aiUnread[s] != npos && !state.m_aItems[s].m_sHeadDigest.empty())
            unreadByHead[StoredHeadLength(state.m_aItems[s])].emplace(state.m_aItems[s].m_sHeadDigest, s);
    for (size_t k = 0; k < aiSeeking.size() && !unreadByHead.empty(); ++k) {
        std::vector<size_t> aiSuspects;
        for (const auto& [nLen, digests] : unreadByHead) {
            if (asHeads[k].size() < nLen) continue;
            auto range = digests.equal_range(fn_s_MD5Buf(asHeads[k].data(), static_cast<int>(nLen)));
            for (auto it = range.first; it != range.second; ++it) aiSuspects.push_back(it->second);
        }
        for (size_t s : aiSuspects) {
            const size_t i = aiUnread[s];
            if (i == npos) continue;  // checked already
            aiUnread[s] = npos;
            std::string sHead;
            if (!readHead(aItems[i], sHead) || HeadMatches(sHead, state.m_aItems[s])) continue;
            abInPlace[s] = false;
            DropStoredState(aItems[i]);
            aiSeeking.push_back(i);
            asHeads.push_back(std::move(sHead));
        }
    }
    // A stored file whose name this list lacks but which still exists belongs
    // to another source (or pattern): it has not moved.
    std::vector<bool> abNamed(nStored, false);
    for (size_t s : aiStored)
        if (s != npos) abNamed[s] = true;
    for (size_t s = 0; s < nStored; ++s)
        if (!abNamed[s] && fn_b_IsFileExist(state.m_aItems[s].m_sPath.c_str())) abInPlace[s] = true;

    // Stored items not in place, by (head length, digest); npos marks a
    // digest that several of them share.
    std::unordered_map<size_t, std::unordered_map<std::string, size_t>> byHead;
    for (size_t s = 0; s < nStored; ++s) {
        const CLogFileItem& stored = state.m_aItems[s];
        if (abInPlace[s] || stored.m_sHeadDigest.empty()) continue;
        auto [it, bNew] = byHead[StoredHeadLength(stored)].emplace(stored.m_sHeadDigest, s);
        if (!bNew && it->second != s) it->second = npos;
    }
    std::vector<bool> abClaimed(nStored, false);
    for (size_t k = 0; k < aiSeeking.size(); ++k) {
        const std::string& sHead = asHeads[k];
        size_t nFound = npos;
        int nHits = 0;
        for (const auto& [nLen, digests] : byHead) {
            if (sHead.size() < nLen) continue;
            auto it = digests.find(fn_s_MD5Buf(sHead.data(), static_cast<int>(nLen)));
            if (it == digests.end()) continue;
            nFound = it->second;
            ++nHits;
        }
        // Only one clear match is taken; otherwise the file is read as the
        // usual rules say (from its start, its head having changed).
        if (nHits != 1 || nFound == npos || abClaimed[nFound]) continue;
        abClaimed[nFound] = true;
        TakeStoredState(aItems[aiSeeking[k]], state.m_aItems[nFound]);
    }
}

}  // namespace

void fn_v_ApplyLogFileReadState(kvector<CLogFileItem>& aItems, const CLogFileReadState& state,
                                const FnReadLogFileHead& readHead) {
    constexpr size_t npos = static_cast<size_t>(-1);
    std::unordered_map<std::string, size_t> index;
    index.reserve(std::max<size_t>(aItems.size(), 100));
    for (size_t i = 0; i < aItems.size(); ++i) index.emplace(fn_s_LogFileItemKey(aItems[i]), i);
    std::vector<size_t> aiStored(aItems.size(), npos);
    for (size_t s = 0; s < state.m_aItems.size(); ++s) {
        const CLogFileItem& stored = state.m_aItems[s];
        auto it = index.find(fn_s_LogFileItemKey(stored));
        if (it == index.end()) continue;
        TakeStoredState(aItems[it->second], stored);
        aiStored[it->second] = s;
    }
    if (readHead && !state.m_aItems.empty()) MatchMovedFiles(aItems, aiStored, state, readHead);
    fn_v_SortLogFileItems(aItems);
}

bool fn_b_IsLogFileItemUnchanged(const CLogFileItem& item) {
    if (!item.m_bFinished || item.m_ModTime.GetTime() != item.m_LastModTime.GetTime()) return false;
    // Modification times are whole seconds: lines appended within the second
    // of the last read leave the time as it was, so a file whose size moved
    // is read again (resumed by its head and offset).
    if (item.m_i64Size >= 0 && item.m_i64LastSize >= 0 && item.m_i64Size != item.m_i64LastSize) return false;
    fn_v_DebugLine("%s %s is not modified from last analyzing ", item.m_sPath.c_str(), item.m_sMember.c_str());
    return true;
}

int64_t fn_i64_GetResumeOffset(CLogFileItem& item, const char* pHead, int64_t iValidLen) {
    const int iHead = static_cast<int>(std::clamp<int64_t>(iValidLen, 0, kLogFileHeadDigestBytes));
    std::string sNew = fn_s_MD5Buf(pHead, iHead);
    bool bSameHead = item.m_sHeadDigest == sNew;
    // A digest made while the file was shorter than 4096 bytes covers only
    // the bytes it had then: compare the same number of leading bytes, so a
    // short file that grew is read on rather than counted twice.
    if (!bSameHead && item.m_i64LastSize >= 0 && item.m_i64LastSize < iHead)
        bSameHead = item.m_sHeadDigest == fn_s_MD5Buf(pHead, static_cast<int>(item.m_i64LastSize));
    const int64_t iOffset = item.m_i64Offset;
    item.m_sHeadDigest = std::move(sNew);
    // A member of unknown size (a gzip stream) is bounded by its seek: a
    // rotated file compressed after lines were added to it resumes where
    // the plain file was left instead of being read again.
    if (iOffset > 0 && bSameHead && (item.m_i64Size < 0 || iOffset <= item.m_i64Size)) return iOffset;
    return 0;
}
