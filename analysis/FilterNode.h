// CFilterNode: one node of a hit or visit filter tree, and the reader of
// filter files.
//
// A node holds one condition, an "and" node that must also hold and an "or"
// node that is the alternative to this condition together with the rest of
// its "and" chain. A node owns its "and" and "or" nodes and with them their
// whole subtrees. The two back links point at the node whose "and" chain
// (m_pParentAndNode) or "or" alternative (m_pParentOrNode) this node is; they
// are set by copying and by the profile's append helper, null after loading,
// and read by nothing.
//
// Stored form: a child section "data" with the condition's keys, then, when
// present, a section "and" and a section "or", each again a node. A tree
// nested deeper than kMaxFilterTreeDepth sections is refused on load, so a
// hostile file cannot exhaust the stack.
#pragma once

#include <string>

#include "analysis/FilterItem.h"

class CConfigNode;

// Deepest nesting of filter nodes a load accepts (the root is depth 1).
constexpr int kMaxFilterTreeDepth = 1000;

class CFilterNode {
public:
    CFilterNode() = default;
    // Deep copy of the tree below o; the copies' back links point at their
    // copied parents, this node's own back links stay null. Match data is
    // not copied.
    CFilterNode(const CFilterNode& o);
    // Deletes this node's subtrees, then copies o's tree below as the copy
    // constructor does; this node's back links stay as they were.
    CFilterNode& operator=(const CFilterNode& o);
    virtual ~CFilterNode();

    // Deletes the old subtrees and clears both back links, then loads the
    // condition from the required child "data" and the optional children
    // "and" and "or" into new nodes. False after a debug error line on the
    // first failure (what was attached before it stays attached), and for a
    // tree nested deeper than kMaxFilterTreeDepth.
    bool mfn_b_Load(CConfigNode* pNode);
    // Writes "data", then "and" and "or" when present, each closed.
    bool mfn_b_Save(CConfigNode* pNode) const;

    // Prepares the match data of every condition of the tree.
    void mfn_v_InitTmpData(const sFilterContext& ctx);

    // Equal when the conditions do not differ (CFilterItem::mfn_b_IsBigDiff)
    // and the "and" and "or" nodes are both absent or both present and equal.
    bool operator==(const CFilterNode& o) const;
    bool operator!=(const CFilterNode& o) const { return !(*this == o); }

    // Deletes both subtrees and clears both back links; the condition stays.
    void mfn_v_Reset();
    // Deletes both subtrees; the back links stay.
    void mfn_v_Release();

    CFilterItem m_FilterItem;
    CFilterNode* m_pParentOrNode = nullptr;  // not owned
    CFilterNode* m_pOrNode = nullptr;  // owned
    CFilterNode* m_pParentAndNode = nullptr;  // not owned
    CFilterNode* m_pAndNode = nullptr;  // owned

private:
    bool LoadAt(CConfigNode* pNode, int iDepth);
    void CopyChildrenFrom(const CFilterNode& o);
};

// Reads the filter file at sPath into a new tree: its root section must hold
// "hitsfilter" (bHitFilter) or "visitorfilter". True with pOut owning the new
// tree; false with pOut null when the file cannot be read or parsed, lacks
// the section or holds a bad or too deeply nested tree. sErr is set in every
// case to "<path> is not valid Kavro hit filter file." (or "visit filter"),
// which only a false result gives meaning to.
bool fn_b_ImportFilterFile(bool bHitFilter, CFilterNode*& pOut, const std::string& sPath, std::string& sErr);
