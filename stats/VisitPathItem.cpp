#include "stats/VisitPathItem.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/EventLogManager.h"
#include "base/Globals.h"
#include "base/KException.h"
#include "stats/BaseStatData.h"

namespace {
const char* const kUnit = "VisitPathItem";

// A fresh child (inserted now, or made by the map's operator[] alone) takes
// its depth, parent and name; an existing child is left as it is.
CWebVisitPathItem& Adopt(CWebVisitPathItem& parent, CWebVisitPathItem::CChildAssoc& a) {
    CWebVisitPathItem& child = a.value;
    if (child.m_pParent) return child;
    child.m_iDepth = parent.m_iDepth + 1;
    child.m_PageName.mfn_v_Set(&a.key);
    child.m_pParent = &parent;
    return child;
}

// The child of node named like another tree's node src (its hash and length
// reused, no rehash); a failure throws as the allocation failure it is.
CWebVisitPathItem& ChildLike(CWebVisitPathItem& node, const CWebVisitPathItem::CChildAssoc& src) {
    return node.mfn_x_GetChildLike(src.key.m_pszText, src.key.m_nLength, src.key.m_dwHash);
}

void ReadNode(CKArchive& ar, CWebVisitPathItem& node, int iDepth, char* pKeyBuf) {
    if (iDepth > CWebVisitPathItem::kMaxReadDepth) fn_v_ThrowVisitPathNesting();
    node.mfn_v_Release();
    ar >> node.m_dwHits;
    for (;;) {
        bool bChild = false;
        ar >> bChild;
        if (!bChild) return;
        if (fn_i_ReadArchiveKey(ar, pKeyBuf) < 0) return;
        bool bNew = false;
        ReadNode(ar, Adopt(node, *node.m_ChildMap.mfn_p_GetAssoc(pKeyBuf, bNew)), iDepth + 1, pKeyBuf);
    }
}

// Pre-order from node, children in walk order: the nodes that end a visit.
void AppendPathEnds(CWebVisitPathItem& node, kvector<CWebVisitPathItem*>& vec, bool bTopLevelOnly) {
    if (bTopLevelOnly && node.m_iDepth > 1) return;
    if (node.m_dwHits != 0) vec.push_back(&node);
    for (auto& e : node.m_ChildMap) AppendPathEnds(e.value, vec, bTopLevelOnly);
}

// The sort key beside its node, so that ranking reads no node.
struct SRankedEnd {
    unsigned int dwHits;
    uint64_t qwPath;
    CWebVisitPathItem* pNode;
};
}  // namespace

CWebVisitPathItem& CWebVisitPathItem::operator=(const CWebVisitPathItem& o) {
    if (this == &o) return *this;
    m_ChildMap.RemoveAll();
    m_dwHits = o.m_dwHits;
    m_iDepth = o.m_iDepth;
    m_dwFlags = o.m_dwFlags;
    for (auto* p = o.m_ChildMap.mfn_p_GetFirstAssoc(); p; p = o.m_ChildMap.mfn_p_GetNextAssoc(p))
        ChildLike(*this, *p) = p->value;
    return *this;
}

CWebVisitPathItem& CWebVisitPathItem::operator+=(const CWebVisitPathItem& o) {
    m_dwHits += o.m_dwHits;
    m_iDepth = o.m_iDepth;
    m_dwFlags |= o.m_dwFlags;
    for (auto* p = o.m_ChildMap.mfn_p_GetFirstAssoc(); p; p = o.m_ChildMap.mfn_p_GetNextAssoc(p))
        ChildLike(*this, *p) += p->value;
    return *this;
}

void CWebVisitPathItem::mfn_v_Reset() {
    m_ChildMap.RemoveAll();
    m_dwHits = 0;
    m_iDepth = 0;
    m_dwFlags = 0;
    m_pParent = nullptr;
    m_PageName.mfn_v_Set(nullptr);
}

CWebVisitPathItem* CWebVisitPathItem::mfn_p_GetChild(const char* pcszPage) {
    if (!pcszPage) pcszPage = "";
    size_t nLen = 0;
    const unsigned int h = fn_dw_HashFixedStrMapKey(pcszPage, nLen);
    return mfn_p_GetChild(pcszPage, nLen, h);
}

CWebVisitPathItem* CWebVisitPathItem::mfn_p_GetChild(const char* pText, size_t nLen, unsigned int h) {
    try {
        return &mfn_x_GetChildLike(pText, nLen, h);
    } catch (...) {
        KVSA_DEBUG_ERROR_MSG("Exception is catched in GetChild");
        return nullptr;
    }
}

CWebVisitPathItem& CWebVisitPathItem::mfn_x_GetChildLike(const char* pText, size_t nLen, unsigned int h) {
    bool bNew = false;
    return Adopt(*this, *m_ChildMap.mfn_p_GetAssoc(pText, nLen, h, bNew));
}

void fn_v_ThrowVisitPathNesting() {
    KVSA_LOG_ERROR("invalid visit path nesting");
    throw CKException("invalid visit path nesting");
}

int64_t CWebVisitPathItem::mfn_i64_GetHitsCount() const {
    // A day's tree is far larger than the cache and nearly every node is a
    // miss: the next sibling is asked for before the walk goes down into
    // this one, so that its load overlaps the subtree's.
    int64_t n = m_dwHits;
    for (const CChildAssoc* p = m_ChildMap.mfn_p_GetFirstAssoc(); p;) {
        const CChildAssoc* pNext = m_ChildMap.mfn_p_GetNextAssoc(p);
        if (pNext) __builtin_prefetch(pNext);
        n += p->value.mfn_i64_GetHitsCount();
        p = pNext;
    }
    return n;
}

int64_t CWebVisitPathItem::mfn_i64_GetSingleAccessHitsCount() const {
    int64_t n = 0;
    for (const auto& e : m_ChildMap) n += e.value.m_dwHits;
    return n;
}

int CWebVisitPathItem::mfn_i_GetNodeCount() const {
    int n = 1;
    for (const auto& e : m_ChildMap) n += e.value.mfn_i_GetNodeCount();
    return n;
}

int CWebVisitPathItem::mfn_i_GetMaxDepth() const {
    if (m_ChildMap.IsEmpty()) return m_iDepth;
    int iMax = 0;
    for (const auto& e : m_ChildMap) iMax = std::max(iMax, e.value.mfn_i_GetMaxDepth());
    return iMax;
}

void CWebVisitPathItem::mfn_v_ClearFlags() {
    m_dwFlags = 0;
    for (auto& e : m_ChildMap) e.value.mfn_v_ClearFlags();
}

void CWebVisitPathItem::mfn_v_InfectFlags() {
    for (auto& e : m_ChildMap) {
        e.value.mfn_v_InfectFlags();
        m_dwFlags |= e.value.m_dwFlags;
    }
}

void CWebVisitPathItem::mfn_v_BuildPathItemArray(kvector<CWebVisitPathItem*>& vec, bool bTopLevelOnly) {
    AppendPathEnds(*this, vec, bTopLevelOnly);
}

namespace {
// The path ends below node in pre-order (children in walk order) with their
// counts and a hash of their path (the names from the root down), which
// does not depend on the order the tree was filled in. With bClear every
// node visited has its flags cleared on the way.
template <bool bClear>
void AppendRankedEnds(CWebVisitPathItem& node, uint64_t qwPath, std::vector<SRankedEnd>& ranked, bool bTopLevelOnly) {
    if (bTopLevelOnly && node.m_iDepth > 1) return;
    if constexpr (bClear) node.m_dwFlags = 0;
    if (node.m_dwHits != 0) ranked.push_back({node.m_dwHits, qwPath, &node});
    // As in mfn_i64_GetHitsCount: the next sibling is asked for before the
    // walk goes down into this one.
    const auto& map = node.m_ChildMap;
    for (auto* p = map.mfn_p_GetFirstAssoc(); p;) {
        auto* pNext = map.mfn_p_GetNextAssoc(p);
        if (pNext) __builtin_prefetch(pNext);
        const uint64_t qwChild = (qwPath ^ (p->key.m_dwHash + 0x632BE59BD9B4E019ull)) * 0x9E3779B97F4A7C15ull;
        AppendRankedEnds<bClear>(p->value, qwChild ^ (qwChild >> 29), ranked, bTopLevelOnly);
        p = pNext;
    }
}

// The names from the root down to node.
void PathOf(const CWebVisitPathItem& node, std::vector<const CWebVisitPathItem*>& chain) {
    chain.clear();
    for (const CWebVisitPathItem* p = &node; p && p->m_pParent; p = p->m_pParent) chain.push_back(p);
    std::reverse(chain.begin(), chain.end());
}

// Whether a's path sorts before b's, name by name in byte order (a path
// before its longer ones).
bool PathBefore(const CWebVisitPathItem& a, const CWebVisitPathItem& b) {
    std::vector<const CWebVisitPathItem*> ca, cb;
    PathOf(a, ca);
    PathOf(b, cb);
    for (size_t i = 0; i < ca.size() && i < cb.size(); ++i) {
        const int c = std::strcmp(ca[i]->m_PageName.c_str(), cb[i]->m_PageName.c_str());
        if (c != 0) return c < 0;
    }
    return ca.size() < cb.size();
}

// Sorts the path ends by count, larger first; equal counts by their path's
// hash, and equal hashes (different paths, rarely) by the paths themselves,
// so that the same tree gives the same order whatever order it was filled
// in (a day made of pieces, or read back from a file, against one run).
void SortRankedEnds(std::vector<SRankedEnd>& ranked, kvector<CWebVisitPathItem*>& vec) {
    std::sort(ranked.begin(), ranked.end(), [](const SRankedEnd& a, const SRankedEnd& b) {
        if (a.dwHits != b.dwHits) return a.dwHits > b.dwHits;
        if (a.qwPath != b.qwPath) return a.qwPath < b.qwPath;
        return a.pNode != b.pNode && PathBefore(*a.pNode, *b.pNode);
    });
    const size_t nBase = vec.size();
    vec.resize(nBase + ranked.size());
    for (size_t i = 0; i < ranked.size(); ++i) vec[nBase + i] = ranked[i].pNode;
}
}  // namespace

void CWebVisitPathItem::mfn_v_GetSortedPathItemArray(kvector<CWebVisitPathItem*>& vec, bool bTopLevelOnly) {
    if (m_pParent) KVSA_DEBUG_ERROR_MSG("this function shoud be only called from root node");
    std::vector<SRankedEnd> ranked;
    AppendRankedEnds<false>(*this, 0, ranked, bTopLevelOnly);
    SortRankedEnds(ranked, vec);
}

void CWebVisitPathItem::mfn_v_ClearFlagsAndGetSortedPathItemArray(kvector<CWebVisitPathItem*>& vec) {
    if (m_pParent) KVSA_DEBUG_ERROR_MSG("this function shoud be only called from root node");
    std::vector<SRankedEnd> ranked;
    AppendRankedEnds<true>(*this, 0, ranked, false);
    SortRankedEnds(ranked, vec);
}

void CWebVisitPathItem::mfn_v_AddFlagsUpward(unsigned int dwFlags) {
    for (CWebVisitPathItem* p = this; p && (p->m_dwFlags & dwFlags) != dwFlags; p = p->m_pParent)
        p->m_dwFlags |= dwFlags;
}

void CWebVisitPathItem::mfn_v_BuildPageFileNameArray(kvector<CFixedStrMapKeyString>& vec) const {
    if (!m_pParent) return;
    m_pParent->mfn_v_BuildPageFileNameArray(vec);
    vec.emplace_back();
    if (!m_PageName.mfn_b_IsEmpty()) vec.back().mfn_v_Assign(m_PageName.c_str(), m_PageName.mfn_n_GetLength());
}

CKArchive& operator<<(CKArchive& ar, const CWebVisitPathItem& r) {
    ar << r.m_dwHits;
    for (auto* p = r.m_ChildMap.mfn_p_GetFirstAssoc(); p; p = r.m_ChildMap.mfn_p_GetNextAssoc(p)) {
        if ((p->value.m_dwFlags & kStatFlagSave) == 0) continue;
        ar << true;
        if (p->key.mfn_b_IsEmpty())
            ar << std::string();
        else
            WriteMapKey(ar, p->key.m_pszText, p->key.m_nLength);
        ar << p->value;
    }
    return ar << false;
}

CKArchive& operator>>(CKArchive& ar, CWebVisitPathItem& r) {
    char buf[CKArchive::kMaxStringWord + 8];
    ReadNode(ar, r, 0, buf);
    return ar;
}
