#include "stats/PackedPathTree.h"

#include <cstring>

#include "base/FixedStrMapKeyString.h"
#include "base/FixedStringMap.h"
#include "base/MapSizing.h"
#include "stats/VisitPathItem.h"

void CPackedPathTree::mfn_v_Clear() {
    m_vecNode.assign(1, SNode());
    m_sKeys.clear();
    m_vecChild.clear();
    m_vecEvent.clear();
}

void CPackedPathTree::mfn_v_Read(CKArchive& ar) {
    mfn_v_Clear();
    char buf[CKArchive::kMaxStringWord + 8];
    ReadNode(ar, 0, 0, buf);
}

// As the tree reader: hits, then (true, page name, child) until false; a key
// that cannot be read ends the node's children.
void CPackedPathTree::ReadNode(CKArchive& ar, uint32_t iNode, int iDepth, char* pKeyBuf) {
    if (iDepth > CWebVisitPathItem::kMaxReadDepth) fn_v_ThrowVisitPathNesting();
    ar >> m_vecNode[iNode].dwHits;
    const size_t nFirstEvent = m_vecEvent.size();
    for (;;) {
        bool bChild = false;
        ar >> bChild;
        if (!bChild) break;
        if (fn_i_ReadArchiveKey(ar, pKeyBuf) < 0) break;
        SNode child;
        size_t nLen = 0;
        child.dwHash = fn_dw_HashFixedStrMapKey(pKeyBuf, nLen);
        child.nKeyOff = static_cast<uint32_t>(m_sKeys.size());
        child.nKeyLen = static_cast<uint32_t>(nLen);
        child.iDepth = iDepth + 1;
        m_sKeys.append(pKeyBuf, nLen);
        const auto iChild = static_cast<uint32_t>(m_vecNode.size());
        m_vecNode.push_back(child);
        m_vecEvent.push_back(iChild);
        ReadNode(ar, iChild, iDepth + 1, pKeyBuf);
    }
    OrderChildren(iNode, nFirstEvent);
}

bool CPackedPathTree::SameKey(const SNode& a, const SNode& b) const {
    return a.dwHash == b.dwHash && a.nKeyLen == b.nKeyLen &&
           std::memcmp(m_sKeys.data() + a.nKeyOff, m_sKeys.data() + b.nKeyOff, a.nKeyLen) == 0;
}

// The child map's own steps over slots: a found key moves to the front of
// its bucket and takes the newer subtree; a new key grows the table first
// when the count exceeds the bucket count (every slot, in walk order, to the
// front of its new bucket), then goes to the front of its bucket. The walk
// is bucket by bucket, each from its front.
void CPackedPathTree::OrderChildren(uint32_t iNode, size_t nFirstEvent) {
    // Most nodes end a path or go on to one page only.
    const size_t nEvents = m_vecEvent.size() - nFirstEvent;
    if (nEvents <= 1) {
        SNode& node = m_vecNode[iNode];
        node.nFirst = static_cast<uint32_t>(m_vecChild.size());
        node.nCount = static_cast<uint32_t>(nEvents);
        if (nEvents == 1) m_vecChild.push_back(m_vecEvent[nFirstEvent]);
        m_vecEvent.resize(nFirstEvent);
        return;
    }
    unsigned int nBuckets = kMapInitialHashSize;
    m_vecHead.assign(nBuckets, -1);
    m_vecNext.clear();
    m_vecSlotNode.clear();
    for (size_t e = nFirstEvent; e < m_vecEvent.size(); ++e) {
        const uint32_t iChild = m_vecEvent[e];
        const SNode& child = m_vecNode[iChild];
        unsigned int b = child.dwHash % nBuckets;
        int32_t iPrev = -1;
        int32_t s = m_vecHead[b];
        for (; s != -1 && !SameKey(m_vecNode[m_vecSlotNode[static_cast<size_t>(s)]], child);
             iPrev = s, s = m_vecNext[static_cast<size_t>(s)]) {
        }
        if (s != -1) {
            m_vecSlotNode[static_cast<size_t>(s)] = iChild;
            if (iPrev != -1) {
                m_vecNext[static_cast<size_t>(iPrev)] = m_vecNext[static_cast<size_t>(s)];
                m_vecNext[static_cast<size_t>(s)] = m_vecHead[b];
                m_vecHead[b] = s;
            }
            continue;
        }
        if (m_vecSlotNode.size() > nBuckets) {
            const unsigned int nNew = fn_dw_NextMapHashSize(nBuckets);
            if (nNew != 0) {
                m_vecWalk.clear();
                for (unsigned int i = 0; i < nBuckets; ++i)
                    for (int32_t t = m_vecHead[i]; t != -1; t = m_vecNext[static_cast<size_t>(t)])
                        m_vecWalk.push_back(static_cast<uint32_t>(t));
                m_vecHeadNew.assign(nNew, -1);
                for (uint32_t t : m_vecWalk) {
                    int32_t& rHead = m_vecHeadNew[m_vecNode[m_vecSlotNode[t]].dwHash % nNew];
                    m_vecNext[t] = rHead;
                    rHead = static_cast<int32_t>(t);
                }
                m_vecHead.swap(m_vecHeadNew);
                nBuckets = nNew;
                b = child.dwHash % nBuckets;
            }
        }
        m_vecSlotNode.push_back(iChild);
        m_vecNext.push_back(m_vecHead[b]);
        m_vecHead[b] = static_cast<int32_t>(m_vecSlotNode.size() - 1);
    }
    SNode& node = m_vecNode[iNode];
    node.nFirst = static_cast<uint32_t>(m_vecChild.size());
    for (unsigned int i = 0; i < nBuckets; ++i)
        for (int32_t t = m_vecHead[i]; t != -1; t = m_vecNext[static_cast<size_t>(t)])
            m_vecChild.push_back(m_vecSlotNode[static_cast<size_t>(t)]);
    node.nCount = static_cast<uint32_t>(m_vecChild.size()) - node.nFirst;
    m_vecEvent.resize(nFirstEvent);
}

// As CWebVisitPathItem::operator+= with the node the reader would have made
// (flags clear, depth its parent's plus 1).
void CPackedPathTree::AddNode(CWebVisitPathItem& dst, const SNode& n) const {
    dst.m_dwHits += n.dwHits;
    dst.m_iDepth = n.iDepth;
    for (uint32_t i = n.nFirst; i < n.nFirst + n.nCount; ++i) {
        const SNode& child = m_vecNode[m_vecChild[i]];
        AddNode(dst.mfn_x_GetChildLike(m_sKeys.data() + child.nKeyOff, child.nKeyLen, child.dwHash), child);
    }
}

void CPackedPathTree::mfn_v_AddTo(CWebVisitPathItem& root) const {
    if (m_vecNode.empty()) return;
    AddNode(root, m_vecNode[0]);
}

unsigned int CPackedPathTree::fn_n_RootPart(const CWebVisitPathItem& child) {
    return child.m_PageName.mfn_dw_GetHash() % 2;
}

void CPackedPathTree::mfn_v_AddRootAndFirstPart(CWebVisitPathItem& root,
                                                std::vector<CWebVisitPathItem*>& vecRoot) const {
    vecRoot.clear();
    if (m_vecNode.empty()) return;
    // AddNode of the root, its children's subtrees of part 1 left out.
    const SNode& n = m_vecNode[0];
    root.m_dwHits += n.dwHits;
    root.m_iDepth = n.iDepth;
    for (uint32_t i = n.nFirst; i < n.nFirst + n.nCount; ++i) {
        const SNode& child = m_vecNode[m_vecChild[i]];
        CWebVisitPathItem& dst = root.mfn_x_GetChildLike(m_sKeys.data() + child.nKeyOff, child.nKeyLen, child.dwHash);
        vecRoot.push_back(&dst);
        if (fn_n_RootPart(dst) == 0) AddNode(dst, child);
    }
}

void CPackedPathTree::mfn_v_AddSecondPart(const std::vector<CWebVisitPathItem*>& vecRoot) const {
    if (m_vecNode.empty()) return;
    const SNode& n = m_vecNode[0];
    for (uint32_t i = 0; i < n.nCount && i < vecRoot.size(); ++i)
        if (fn_n_RootPart(*vecRoot[i]) == 1) AddNode(*vecRoot[i], m_vecNode[m_vecChild[n.nFirst + i]]);
}
