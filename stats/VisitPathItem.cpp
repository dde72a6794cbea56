#include "stats/VisitPathItem.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "app/EventLogManager.h"
#include "base/Globals.h"
#include "base/KException.h"
#include "stats/BaseStatData.h"

namespace {
const char* const kUnit = "VisitPathItem";

// mfn_p_GetChild that reports a failure as the allocation failure it was.
CWebVisitPathItem& ChildOf(CWebVisitPathItem& node, const char* pcszPage) {
    CWebVisitPathItem* p = node.mfn_p_GetChild(pcszPage);
    if (!p) throw std::bad_alloc();
    return *p;
}

void ReadNode(CKArchive& ar, CWebVisitPathItem& node, int iDepth, char* pKeyBuf) {
    if (iDepth > CWebVisitPathItem::kMaxReadDepth) {
        KVSA_LOG_ERROR("invalid visit path nesting");
        throw CKException("invalid visit path nesting");
    }
    node.mfn_v_Release();
    ar >> node.m_dwHits;
    for (;;) {
        bool bChild = false;
        ar >> bChild;
        if (!bChild) return;
        if (fn_i_ReadArchiveKey(ar, pKeyBuf) < 0) return;
        ReadNode(ar, ChildOf(node, pKeyBuf), iDepth + 1, pKeyBuf);
    }
}
}  // namespace

CWebVisitPathItem& CWebVisitPathItem::operator=(const CWebVisitPathItem& o) {
    if (this == &o) return *this;
    m_ChildMap.RemoveAll();
    m_dwHits = o.m_dwHits;
    m_iDepth = o.m_iDepth;
    m_dwFlags = o.m_dwFlags;
    for (auto* p = o.m_ChildMap.mfn_p_GetFirstAssoc(); p; p = o.m_ChildMap.mfn_p_GetNextAssoc(p))
        ChildOf(*this, p->key.c_str()) = p->value;
    return *this;
}

CWebVisitPathItem& CWebVisitPathItem::operator+=(const CWebVisitPathItem& o) {
    m_dwHits += o.m_dwHits;
    m_iDepth = o.m_iDepth;
    m_dwFlags |= o.m_dwFlags;
    for (auto* p = o.m_ChildMap.mfn_p_GetFirstAssoc(); p; p = o.m_ChildMap.mfn_p_GetNextAssoc(p))
        ChildOf(*this, p->key.c_str()) += p->value;
    return *this;
}

void CWebVisitPathItem::mfn_v_Reset() {
    m_ChildMap.RemoveAll();
    m_dwHits = 0;
    m_iDepth = 0;
    m_dwFlags = 0;
    m_pParent = nullptr;
    m_PageName.mfn_v_Empty();
}

CWebVisitPathItem* CWebVisitPathItem::mfn_p_GetChild(const char* pcszPage) {
    try {
        CWebVisitPathItem& child = m_ChildMap[pcszPage];
        if (child.m_pParent) return &child;
        child.m_iDepth = m_iDepth + 1;
        if (pcszPage) child.m_PageName.mfn_v_Assign(pcszPage, std::strlen(pcszPage));
        child.m_pParent = this;
        return &child;
    } catch (...) {
        KVSA_DEBUG_ERROR_MSG("Exception is catched in GetChild");
        return nullptr;
    }
}

int64_t CWebVisitPathItem::mfn_i64_GetHitsCount() const {
    int64_t n = m_dwHits;
    for (const auto& e : m_ChildMap) n += e.value.mfn_i64_GetHitsCount();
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
    if (bTopLevelOnly && m_iDepth > 1) return;
    if (m_dwHits != 0) vec.push_back(this);
    for (auto& e : m_ChildMap) e.value.mfn_v_BuildPathItemArray(vec, bTopLevelOnly);
}

void CWebVisitPathItem::mfn_v_GetSortedPathItemArray(kvector<CWebVisitPathItem*>& vec, bool bTopLevelOnly) {
    if (m_pParent) KVSA_DEBUG_ERROR_MSG("this function shoud be only called from root node");
    vec.reserve(vec.size() + static_cast<size_t>(mfn_i_GetNodeCount()));
    mfn_v_BuildPathItemArray(vec, bTopLevelOnly);
    std::sort(vec.begin(), vec.end(), CDescendingPagePathItemSortByHits());
}

void CWebVisitPathItem::mfn_v_BuildPageFileNameArray(kvector<CFixedStrMapKeyString>& vec) const {
    if (!m_pParent) return;
    m_pParent->mfn_v_BuildPageFileNameArray(vec);
    vec.push_back(m_PageName);
}

CKArchive& operator<<(CKArchive& ar, const CWebVisitPathItem& r) {
    ar << r.m_dwHits;
    for (auto* p = r.m_ChildMap.mfn_p_GetFirstAssoc(); p; p = r.m_ChildMap.mfn_p_GetNextAssoc(p)) {
        if ((p->value.m_dwFlags & kStatFlagSave) == 0) continue;
        ar << true;
        if (p->key.mfn_b_IsEmpty())
            ar << std::string();
        else
            WriteString(ar, p->key);
        ar << p->value;
    }
    return ar << false;
}

CKArchive& operator>>(CKArchive& ar, CWebVisitPathItem& r) {
    char buf[CKArchive::kMaxStringWord + 8];
    ReadNode(ar, r, 0, buf);
    return ar;
}
