// CWebVisitPathItem: one node of a day's visit-path tree. The path from the
// root down to a node is the page sequence of one visit; each node counts the
// visits whose sequence ended exactly there (m_dwHits). Children are keyed by
// page name and live inside the node's map, which owns them; m_pParent is
// not owned. A child's depth is its parent's plus 1 (the root is 0). A node's
// page name is its key in the parent's map (no copy of its own).
//
// Archive form: uint32 hits; then for each child with the save flag, in map
// order: bool 1, page name (string form), the child's form; then bool 0. An
// unflagged child is left out with its whole subtree. Depth, flags, parent
// and the node's own name are not stored. The reader empties the node's
// children first, keeps its depth and flags, and refuses nesting deeper than
// kMaxReadDepth (a damaged file would otherwise recurse without bound) with
// CKException.
#pragma once

#include <cstdint>

#include "base/FixedStrMapKeyString.h"
#include "base/KVector.h"
#include "stats/VisitPathChildMap.h"

// The page name of a path node: a view of the node's key in its parent's
// child map, which lives exactly as long as the node; empty (c_str() "")
// for a root or a node the map made without mfn_p_GetChild.
class CVisitPathPageName {
public:
    const char* c_str() const { return m_pKey ? m_pKey->c_str() : ""; }
    uint64_t mfn_n_GetLength() const { return m_pKey ? m_pKey->mfn_n_GetLength() : 0; }
    bool mfn_b_IsEmpty() const { return mfn_n_GetLength() == 0; }
    // The key's hash (fn_dw_HashFixedStrMapKey of the name as the map holds
    // it), 0 for an empty name.
    unsigned int mfn_dw_GetHash() const { return m_pKey ? m_pKey->m_dwHash : 0; }
    void mfn_v_Set(const CVisitPathKey* pKey) { m_pKey = pKey; }

private:
    const CVisitPathKey* m_pKey = nullptr;
};

class CWebVisitPathItem {
public:
    // Far above any "maxpathdepth" a profile uses (20 by default).
    static constexpr int kMaxReadDepth = 1024;

    using CChildMap = kvisitpath_childmap<CWebVisitPathItem>;
    using CChildAssoc = CChildMap::CAssoc;

    CWebVisitPathItem() = default;
    // An empty node without parent or name, then operator=.
    CWebVisitPathItem(const CWebVisitPathItem& o) { *this = o; }
    // Drops this node's children, copies hits, depth and flags and then the
    // other's subtree; this node's own name and parent stay.
    CWebVisitPathItem& operator=(const CWebVisitPathItem& o);
    // Adds hits (wrapping), takes the other's depth, ORs flags and adds the
    // other's children recursively, creating missing ones.
    CWebVisitPathItem& operator+=(const CWebVisitPathItem& o);

    // Children removed; counts, depth and flags 0; no parent; no name.
    void mfn_v_Reset();
    // Children removed; nothing else changes.
    void mfn_v_Release() { m_ChildMap.RemoveAll(); }

    // The child for pcszPage, created (depth + 1, own copy of the name,
    // parent this) when missing; an existing child is returned unchanged.
    // Null only when creating it failed (logged in debug mode).
    CWebVisitPathItem* mfn_p_GetChild(const char* pcszPage);
    // The same for a name of nLen bytes (no NUL among them) whose
    // fn_dw_HashFixedStrMapKey hash the caller already has.
    CWebVisitPathItem* mfn_p_GetChild(const char* pText, size_t nLen, unsigned int h);
    // The child named by nLen bytes of pText (no NUL among them) whose
    // fn_dw_HashFixedStrMapKey hash is h, created as above when missing.
    // Throws std::bad_alloc when creating it fails.
    CWebVisitPathItem& mfn_x_GetChildLike(const char* pText, size_t nLen, unsigned int h);

    int64_t mfn_i64_GetHitsCount() const;  // this node and all below
    int64_t mfn_i64_GetSingleAccessHitsCount() const;  // direct children only
    int mfn_i_GetNodeCount() const;  // this node and all below
    int mfn_i_GetMaxDepth() const;

    void mfn_v_ClearFlags();  // this node and every descendant
    void mfn_v_InfectFlags();  // every node gets the OR of its descendants' flags

    // Appends, in pre-order, the nodes that end at least one visit; with
    // bTopLevelOnly nothing deeper than depth 1 is visited.
    void mfn_v_BuildPathItemArray(kvector<CWebVisitPathItem*>& vec, bool bTopLevelOnly);
    // For the root: appends as above and sorts what it appended by path-end
    // count, larger first. Equal counts come out in an order of their paths
    // alone (a hash of the names, then the names), not of the walk order of
    // the child maps: the day trim's choice among equal counts is then the
    // same for a day filled in pieces or read back as for one run.
    void mfn_v_GetSortedPathItemArray(kvector<CWebVisitPathItem*>& vec, bool bTopLevelOnly);
    // For the root: as mfn_v_GetSortedPathItemArray(vec, false), and the one
    // walk of the tree also clears every node's flags (mfn_v_ClearFlags).
    void mfn_v_ClearFlagsAndGetSortedPathItemArray(kvector<CWebVisitPathItem*>& vec);
    // ORs dwFlags into this node and its ancestors, up to the first ancestor
    // that has them all. Used on a cleared tree for every node it marks, it
    // leaves each node the OR of its own and its descendants' marks, as
    // mfn_v_InfectFlags would, without walking the unmarked nodes.
    void mfn_v_AddFlagsUpward(unsigned int dwFlags);
    // Appends the page names from the first page of the path to this node.
    void mfn_v_BuildPageFileNameArray(kvector<CFixedStrMapKeyString>& vec) const;

    CWebVisitPathItem* m_pParent = nullptr;
    CChildMap m_ChildMap;
    unsigned int m_dwHits = 0;
    int m_iDepth = 0;
    unsigned int m_dwFlags = 0;
    CVisitPathPageName m_PageName;
};

struct CDescendingPagePathItemSortByHits {
    bool operator()(const CWebVisitPathItem* a, const CWebVisitPathItem* b) const { return a->m_dwHits > b->m_dwHits; }
};

// Logs "invalid visit path nesting" and throws it as CKException: a reader
// of the archive form went deeper than CWebVisitPathItem::kMaxReadDepth.
[[noreturn]] void fn_v_ThrowVisitPathNesting();

CKArchive& operator<<(CKArchive& ar, const CWebVisitPathItem& r);
CKArchive& operator>>(CKArchive& ar, CWebVisitPathItem& r);
