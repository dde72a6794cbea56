#include "report/pages/VisitPathIndex.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <future>
#include <memory>
#include <system_error>

#include "base/ForkJoin.h"
#include "report/ReportGenerator.h"
#include "report/SortHelpers.h"
#include "stats/VisitPathItem.h"
#include "stats/WebReportData.h"
#include "store/StatDataManager.h"

namespace {
using CChildAssoc = CWebVisitPathItem::CChildAssoc;

// The children of a node, in descending byte order of their page names.
void ChildrenDescending(const CWebVisitPathItem& node, std::vector<const CChildAssoc*>& vec) {
    vec.clear();
    const auto& map = node.m_ChildMap;
    for (const CChildAssoc* p = map.mfn_p_GetFirstAssoc(); p; p = map.mfn_p_GetNextAssoc(p)) vec.push_back(p);
    std::sort(vec.begin(), vec.end(), [](const CChildAssoc* a, const CChildAssoc* b) {
        return std::strcmp(a->key.c_str(), b->key.c_str()) > 0;
    });
}
}  // namespace

void CVisitPathIndex::NumberSubtree(const CWebVisitPathItem& top, const char* pcszPage, CNodes& vec) {
    // Pre-order by an explicit stack: a node is numbered when popped, its
    // children pushed in descending name order so the smallest comes next.
    struct SPending {
        const CWebVisitPathItem* pNode;
        const char* pcszPage;
        uint32_t dwParent;
    };
    std::vector<SPending> stack{{&top, pcszPage, kNone}};
    std::vector<const CChildAssoc*> children;
    while (!stack.empty()) {
        const SPending cur = stack.back();
        stack.pop_back();
        const uint32_t dwSelf = static_cast<uint32_t>(vec.size());
        const unsigned int dwEnds = cur.pNode->m_dwHits;
        vec.push_back({cur.pNode, cur.pcszPage, dwEnds, cur.dwParent, 1, dwEnds});
        ChildrenDescending(*cur.pNode, children);
        for (const CChildAssoc* p : children) stack.push_back({&p->value, p->key.c_str(), dwSelf});
    }
    // Children carry higher numbers than their parent: one backward pass
    // adds each subtree into its parent (dwEnd holds the size meanwhile).
    for (size_t i = vec.size(); i-- > 1;) {
        SNode& parent = vec[vec[i].dwParent];
        parent.dwEnd += vec[i].dwEnd;
        parent.i64SubtreeHits += vec[i].i64SubtreeHits;
    }
    for (size_t i = 0; i < vec.size(); ++i) vec[i].dwEnd += static_cast<uint32_t>(i);
}

CVisitPathIndex::CVisitPathIndex(const CWebVisitPathItem& root, unsigned int nThreads) {
    std::vector<const CChildAssoc*> tops;
    ChildrenDescending(root, tops);
    if (nThreads < 2 || tops.size() < 2) {
        NumberSubtree(root, "", m_vecNode);
        return;
    }
    // The subtrees of the root's children are numbered side by side, each
    // from 0 in a vector of its own, then copied end to end behind the root
    // in ascending name order: the numbers are those of one walk, while the
    // threads wait for their nodes' memory at the same time.
    std::reverse(tops.begin(), tops.end());
    nThreads = static_cast<unsigned int>(std::min<size_t>(nThreads, tops.size()));
    std::vector<CNodes> parts(tops.size());
    fn_v_ForEachIndex(tops.size(), nThreads,
                      [&](size_t i) { NumberSubtree(tops[i]->value, tops[i]->key.c_str(), parts[i]); });

    std::vector<uint32_t> vecOffset(parts.size());
    size_t nTotal = 1;
    const unsigned int dwRootEnds = root.m_dwHits;
    int64_t i64RootHits = dwRootEnds;
    for (size_t i = 0; i < parts.size(); ++i) {
        vecOffset[i] = static_cast<uint32_t>(nTotal);
        nTotal += parts[i].size();
        i64RootHits += parts[i][0].i64SubtreeHits;
    }
    m_vecNode.resize(nTotal);
    m_vecNode[0] = {&root, "", i64RootHits, kNone, static_cast<uint32_t>(nTotal), dwRootEnds};
    fn_v_ForEachIndex(parts.size(), nThreads, [&](size_t i) {
        const uint32_t dwOffset = vecOffset[i];
        SNode* pOut = &m_vecNode[dwOffset];
        for (SNode n : parts[i]) {
            n.dwParent = n.dwParent == kNone ? 0 : n.dwParent + dwOffset;
            n.dwEnd += dwOffset;
            *pOut++ = n;
        }
        CNodes().swap(parts[i]);
    });
}

unsigned int CVisitPathIndex::mfn_dw_GetPathEnds(uint32_t i) const { return m_vecNode[i].dwEnds; }

void CVisitPathIndex::mfn_v_BuildPageTable() const {
    m_vecNextOfPage.assign(m_vecNode.size(), kNone);
    for (size_t i = m_vecNode.size(); i-- > 0;) {
        auto [it, bNew] = m_mapFirstOfPage.try_emplace(m_vecNode[i].pcszPage, static_cast<uint32_t>(i));
        if (!bNew) {
            m_vecNextOfPage[i] = it->second;
            it->second = static_cast<uint32_t>(i);
        }
    }
}

void CVisitPathIndex::mfn_v_GetPageNodes(std::string_view sPage, std::vector<uint32_t>& vec) const {
    vec.clear();
    std::call_once(m_PageTableOnce, [this] { mfn_v_BuildPageTable(); });
    const auto it = m_mapFirstOfPage.find(sPage);
    if (it == m_mapFirstOfPage.end()) return;
    for (uint32_t i = it->second; i != kNone; i = m_vecNextOfPage[i]) vec.push_back(i);
}

void CVisitPathIndex::mfn_v_GetPathEnds(std::vector<uint32_t>& vec) const {
    vec.clear();
    for (size_t i = 0; i < m_vecNode.size(); ++i)
        if (m_vecNode[i].dwEnds > 0) vec.push_back(static_cast<uint32_t>(i));
}

void CVisitPathIndex::mfn_v_GetPathEndsThroughPage(std::string_view sPage, std::vector<uint32_t>& vec) const {
    std::vector<uint32_t> vecPage;
    mfn_v_GetPageNodes(sPage, vecPage);
    vec.clear();
    uint32_t dwCovered = 0;  // nodes below this number lie in a subtree already taken
    for (uint32_t dwTop : vecPage) {
        if (dwTop < dwCovered) continue;  // the page occurs higher on this path
        dwCovered = m_vecNode[dwTop].dwEnd;
        for (uint32_t i = dwTop; i < dwCovered; ++i)
            if (m_vecNode[i].dwEnds > 0) vec.push_back(i);
    }
}

void CVisitPathIndex::mfn_v_RankPathEnds(std::vector<uint32_t>& vec, size_t nTop) const {
    const auto cmp = [this](uint32_t a, uint32_t b) {
        const unsigned int ha = m_vecNode[a].dwEnds;
        const unsigned int hb = m_vecNode[b].dwEnds;
        return ha != hb ? ha > hb : a < b;
    };
    kvsa_detail::SortRankingPrefix(vec, nTop, cmp);
}

namespace {
const CWebVisitPathItem gs_EmptyTree;

const CWebVisitPathItem& RootOf(const CReportGenerator& gen) {
    return gen.m_pReportData ? gen.m_pReportData->m_PathTree : gs_EmptyTree;
}

SVisitPathSetKey KeyOf(const CReportGenerator& gen) {
    const CWebVisitPathItem& root = RootOf(gen);
    SVisitPathSetKey key;
    key.pPeriod = gen.m_pReportData;
    key.pRoot = &root;
    key.iDayIdx = gen.m_nCurDayIdx;
    key.i64PathHits = gen.m_pReportData ? gen.m_pReportData->m_TotalData.m_i64PathHits : 0;
    key.nRootChildren = root.m_ChildMap.GetCount();
    return key;
}
}  // namespace

void fn_v_StartVisitPathIndex(CReportGenerator& gen) {
    fn_v_EndVisitPathIndex(gen);
    const CWebVisitPathItem* pRoot = &RootOf(gen);
    const SVisitPathSetKey key = KeyOf(gen);
    try {
        // A large tree is numbered on several threads (the set's other
        // pages go on meanwhile on theirs); below the plan's bound the
        // threads would cost more than they save.
        const unsigned int nThreads =
            (gen.m_pStatDataManager ? gen.m_pStatDataManager->mfn_x_GetThreadPlan() : CThreadPlan())
                .mfn_n_VisitPathIndexThreads(key.i64PathHits);
        gen.m_futVisitPathIndex = std::async(std::launch::async, [pRoot, key, nThreads] {
                                      auto p = std::make_shared<CVisitPathIndex>(*pRoot, nThreads);
                                      p->m_SetKey = key;
                                      return p;
                                  }).share();
    } catch (const std::system_error&) {
        // Made on first use instead.
    }
}

void fn_v_EndVisitPathIndex(CReportGenerator& gen) {
    if (gen.m_futVisitPathIndex.valid()) gen.m_futVisitPathIndex.wait();
    gen.m_futVisitPathIndex = {};
}

const CVisitPathIndex& fn_x_GetVisitPathIndex(CReportGenerator& gen) {
    const CWebVisitPathItem& root = RootOf(gen);
    const SVisitPathSetKey key = KeyOf(gen);
    // What the thread threw (no memory) is thrown here, as making it here
    // would have.
    if (gen.m_futVisitPathIndex.valid()) {
        // Taken once: also what it threw is thrown only here.
        const auto fut = std::move(gen.m_futVisitPathIndex);
        gen.m_futVisitPathIndex = {};
        gen.m_pVisitPathIndex = fut.get();
    }
    if (!gen.m_pVisitPathIndex || !(gen.m_pVisitPathIndex->m_SetKey == key)) {
        gen.m_pVisitPathIndex = std::make_shared<CVisitPathIndex>(root);
        gen.m_pVisitPathIndex->m_SetKey = key;
    }
    return *gen.m_pVisitPathIndex;
}
