/*
 * Manages a binary tree of filter conditions in which each node owns an "and" child and an "or"
 * child. Loading, saving, copying, preparing and comparing walk the tree recursively and leave the
 * condition itself to CFilterItem, while deletion uses an explicit list. fn_b_ImportFilterFile
 * builds such a tree from a file and hands it to the caller. A loaded or copied tree needs
 * mfn_v_InitTmpData before its conditions can be matched.
 */
#include "analysis/FilterNode.h"

#include <vector>

#include "app/EventLogManager.h"
#include "base/Globals.h"
#include "base/KException.h"
#include "config/ConfigFileManager.h"

namespace {

constexpr const char* kUnit = "FilterNode";

// Deletes a subtree without recursion.
void DeleteTree(CFilterNode* pRoot) {
    std::vector<CFilterNode*> pending;
    if (pRoot) pending.push_back(pRoot);
    while (!pending.empty()) {
        CFilterNode* p = pending.back();
        pending.pop_back();
        if (p->m_pAndNode) pending.push_back(p->m_pAndNode);
        if (p->m_pOrNode) pending.push_back(p->m_pOrNode);
        // The child links must be cleared before the delete. The destructor calls mfn_v_Release,
        // which would otherwise delete children that are already on the pending list.
        p->m_pAndNode = nullptr;
        p->m_pOrNode = nullptr;
        delete p;
    }
}

bool SameShapeAndEqual(const CFilterNode* a, const CFilterNode* b) {
    // Two missing children are equal; a missing and a present one are not.
    if (!a || !b) return a == b;
    return *a == *b;
}

}  // namespace

CFilterNode::CFilterNode(const CFilterNode& o) : m_FilterItem(o.m_FilterItem) { CopyChildrenFrom(o); }

CFilterNode& CFilterNode::operator=(const CFilterNode& o) {
    if (this == &o) return *this;
    // The old children are deleted before o is read, so o must not be a node below this one. The
    // parent links of this node stay as they are, so it keeps its place in its own tree.
    mfn_v_Release();
    m_FilterItem = o.m_FilterItem;
    CopyChildrenFrom(o);
    return *this;
}

void CFilterNode::CopyChildrenFrom(const CFilterNode& o) {
    if (o.m_pAndNode) {
        m_pAndNode = new CFilterNode(*o.m_pAndNode);
        // The copied child is linked to the new parent; a link taken from the source would lead
        // into the other tree.
        m_pAndNode->m_pParentAndNode = this;
    }
    if (o.m_pOrNode) {
        m_pOrNode = new CFilterNode(*o.m_pOrNode);
        m_pOrNode->m_pParentOrNode = this;
    }
}

CFilterNode::~CFilterNode() { mfn_v_Release(); }

void CFilterNode::mfn_v_Release() {
    DeleteTree(m_pAndNode);
    DeleteTree(m_pOrNode);
    m_pAndNode = nullptr;
    m_pOrNode = nullptr;
}

void CFilterNode::mfn_v_Reset() {
    mfn_v_Release();
    m_pParentAndNode = nullptr;
    m_pParentOrNode = nullptr;
}

bool CFilterNode::mfn_b_Load(CConfigNode* pNode) { return LoadAt(pNode, 1); }

// The root counts as depth 1, and a node at exactly kMaxFilterTreeDepth is still accepted. After a
// failure the part read so far remains attached and is freed by the next reset or by the
// destructor.
bool CFilterNode::LoadAt(CConfigNode* pNode, int iDepth) {
    mfn_v_Reset();
    if (iDepth > kMaxFilterTreeDepth) {
        KVSA_DEBUG_ERROR_MSG("filter tree is nested too deeply");
        return false;
    }
    // A null pNode leaves pData null and returns below, so the later child lookups have a valid
    // node.
    CConfigNode* pData = pNode ? pNode->mfn_p_GetChildNode("data") : nullptr;
    if (!pData || !m_FilterItem.mfn_b_Load(pData)) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    if (CConfigNode* pAnd = pNode->mfn_p_GetChildNode("and")) {
        // The child is attached before it is loaded, so this node already owns it if the load
        // fails or throws.
        m_pAndNode = new CFilterNode;
        if (!m_pAndNode->LoadAt(pAnd, iDepth + 1)) {
            KVSA_DEBUG_ERROR_HERE();
            return false;
        }
    }
    if (CConfigNode* pOr = pNode->mfn_p_GetChildNode("or")) {
        m_pOrNode = new CFilterNode;
        if (!m_pOrNode->LoadAt(pOr, iDepth + 1)) {
            KVSA_DEBUG_ERROR_HERE();
            return false;
        }
    }
    return true;
}

bool CFilterNode::mfn_b_Save(CConfigNode* pNode) const {
    if (!pNode) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    CConfigNode* pData = pNode->mfn_p_AddChildNode("data");
    if (!m_FilterItem.mfn_b_Save(pData)) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    pData->mfn_b_EndSaveChildNode();
    const struct {
        const char* pcszName;
        const CFilterNode* pChild;
    } children[2] = {{"and", m_pAndNode}, {"or", m_pOrNode}};
    for (const auto& c : children) {
        if (!c.pChild) continue;
        CConfigNode* pChildNode = pNode->mfn_p_AddChildNode(c.pcszName);
        if (!c.pChild->mfn_b_Save(pChildNode)) {
            KVSA_DEBUG_ERROR_HERE();
            return false;
        }
        pChildNode->mfn_b_EndSaveChildNode();
    }
    return true;
}

void CFilterNode::mfn_v_InitTmpData(const sFilterContext& ctx) {
    m_FilterItem.mfn_v_InitTmpData(ctx);
    if (m_pOrNode) m_pOrNode->mfn_v_InitTmpData(ctx);
    if (m_pAndNode) m_pAndNode->mfn_v_InitTmpData(ctx);
}

bool CFilterNode::operator==(const CFilterNode& o) const {
    // Equality follows mfn_b_IsBigDiff, so stored fields that the kind does not use are ignored.
    // Position matters: the same conditions arranged differently under "and" and "or" compare as
    // unequal.
    if (m_FilterItem.mfn_b_IsBigDiff(o.m_FilterItem)) return false;
    return SameShapeAndEqual(m_pAndNode, o.m_pAndNode) && SameShapeAndEqual(m_pOrNode, o.m_pOrNode);
}

bool fn_b_ImportFilterFile(bool bHitFilter, CFilterNode*& pOut, const std::string& sPath, std::string& sErr) {
    pOut = nullptr;
    // The message is set before anything is tried and remains set on success, so callers must go
    // by the return value and not by an empty sErr.
    sErr =
        fn_s_Format(bHitFilter ? "%s is not valid Kavro hit filter file." : "%s is not valid Kavro visit filter file.",
                    sPath.c_str());
    CConfigFileManager mgr;
    // A misspelt flag ("not = true" reads as 0) would turn a filter around
    // without a word: values not of their kind are named.
    mgr.mfn_v_SetWarnOddValues(true);
    // Declared outside the try block so that the handler can delete a tree whose load threw
    // halfway. It is null if the exception came earlier, and deleting null does nothing.
    CFilterNode* pNew = nullptr;
    try {
        if (!mgr.mfn_b_Read(sPath)) {
            KVSA_DEBUG_ERROR_HERE();
            return false;
        }
        CConfigNode* pRoot = mgr.mfn_p_GetRootNode();
        // The two filter types use different node names, so a visit filter file offered as a hit
        // filter fails here unless it also holds a "hitsfilter" node.
        CConfigNode* pTree = pRoot ? pRoot->mfn_p_GetChildNode(bHitFilter ? "hitsfilter" : "visitorfilter") : nullptr;
        if (!pTree) {
            KVSA_DEBUG_ERROR_HERE();
            return false;
        }
        pNew = new CFilterNode;
        if (!pNew->mfn_b_Load(pTree)) {
            delete pNew;
            pNew = nullptr;
            KVSA_DEBUG_ERROR_HERE();
            return false;
        }
    } catch (const CKException& e) {
        // A file the parser rejects is as invalid as one without a tree.
        delete pNew;
        KVSA_DEBUG_ERROR(e.what());
        return false;
    }
    // pOut is set only once the whole tree has loaded, and from then on the caller owns it and
    // must delete it. On every failing return it stays null.
    pOut = pNew;
    return true;
}
