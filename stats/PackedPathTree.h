// CPackedPathTree: a day's visit-path tree as read from a day file, held in
// a few flat arrays instead of arena nodes, for adding it to a period's tree.
// Summing a period used to build every day's tree node by node in the arena,
// walk it once to add it and free it node by node; the flat form costs no
// arena call and no lock, and the reused arrays allocate nothing once grown.
//
// mfn_v_AddTo gives the period tree exactly what adding the tree
// CWebVisitPathItem's reader builds would give it, walk order of every child
// map included: the children of each node are added in the order that
// reader's child map would walk them (the map's bucket ladder, front
// insertion and growth replayed over the children's hashes; a page repeated
// under one node replaces its earlier subtree and moves to the front of its
// bucket, as the reader does).
//
// Not thread-safe; one object is reused for day after day.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/KArchive.h"

class CWebVisitPathItem;

class CPackedPathTree {
public:
    // Replaces the held tree with the one in the archive form of
    // CWebVisitPathItem (what operator>> reads for a root). A short or
    // damaged form throws as that reader does (CKException); the object
    // then holds a partial tree that only mfn_v_Read or mfn_v_Clear may
    // follow.
    void mfn_v_Read(CKArchive& ar);
    // Holds the empty tree (a root without hits or children).
    void mfn_v_Clear();
    // Adds the held tree into root, creating missing nodes (see above).
    // Throws std::bad_alloc when the arena is exhausted.
    void mfn_v_AddTo(CWebVisitPathItem& root) const;
    // mfn_v_AddTo in two halves, for two threads: the first adds the root's
    // own hits and finds or makes root's child for each of the held root's
    // children (vecRoot gets them, in walk order), then adds the subtrees
    // of the children of part 0; the second adds those of part 1 into the
    // nodes vecRoot names. A child of root is of part (hash of its name) % 2
    // (RootPart), the same node in the same part for every day.
    // The second half of a day may run beside the first half of a later
    // day into the same root: they touch other subtrees, and only the first
    // half touches root and its child map (which never moves a node). Each
    // half ends with what mfn_v_AddTo gives once both have run for every
    // day in day order. Throw as mfn_v_AddTo.
    void mfn_v_AddRootAndFirstPart(CWebVisitPathItem& root, std::vector<CWebVisitPathItem*>& vecRoot) const;
    void mfn_v_AddSecondPart(const std::vector<CWebVisitPathItem*>& vecRoot) const;
    static unsigned int fn_n_RootPart(const CWebVisitPathItem& child);

private:
    struct SNode {
        uint32_t nKeyOff = 0;  // into m_sKeys
        uint32_t nKeyLen = 0;
        unsigned int dwHash = 0;  // fn_dw_HashFixedStrMapKey of the key
        unsigned int dwHits = 0;
        int iDepth = 0;
        uint32_t nFirst = 0;  // children: m_vecChild[nFirst, nFirst + nCount) in walk order
        uint32_t nCount = 0;
    };

    void ReadNode(CKArchive& ar, uint32_t iNode, int iDepth, char* pKeyBuf);
    // Orders the children read for iNode (m_vecEvent from nFirstEvent on,
    // in file order) as the reader's child map walks them.
    void OrderChildren(uint32_t iNode, size_t nFirstEvent);
    bool SameKey(const SNode& a, const SNode& b) const;
    void AddNode(CWebVisitPathItem& dst, const SNode& n) const;

    std::vector<SNode> m_vecNode;  // [0] is the root
    std::string m_sKeys;
    std::vector<uint32_t> m_vecChild;
    std::vector<uint32_t> m_vecEvent;  // children read, per open node, in file order
    // Replay of one child map: bucket heads and links over slots, the node
    // each slot holds.
    std::vector<int32_t> m_vecHead, m_vecHeadNew, m_vecNext;
    std::vector<uint32_t> m_vecSlotNode, m_vecWalk;
};
