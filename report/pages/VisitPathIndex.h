// The index of a report set's visit-path tree, built once per set and
// shared by every report that reads paths: the top paths (97) and the
// tracked-file path reports (previous and next pages, paths through a file).
//
// Numbering: nodes are numbered in pre-order, the root 0, the children of a
// node visited in byte order of their page names. So
//   - the subtree of node i is the range [i, end(i));
//   - the children of i are j = i + 1, then j = end(j), while j < end(i);
//   - the numbers follow the byte order of the page sequences (a path before
//     its extensions), which every ranking here uses to break ties, so the
//     same data always gives the same page.
// Per node: the tree node, its page name (the key in its parent's table,
// "" for the root), its parent's number and its subtree sum: the path-end
// counts at and below it, that is the visits whose path passed through it.
//
// Page to nodes: the numbers of the nodes of one page name (exact bytes),
// ascending; that table is built on the first page query, so a set without
// tracked files never pays for it.
//
// Validity: the index points into the tree and is valid while the tree is
// unchanged (a set's period data does not change while its reports are
// written). Building walks the tree without recursion; 40 bytes a node.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

class CReportGenerator;
class CWebVisitPathItem;

// What tells the set an index was made for from the next one.
struct SVisitPathSetKey {
    const void* pPeriod = nullptr;
    const void* pRoot = nullptr;
    int iDayIdx = 0;
    int64_t i64PathHits = 0;
    unsigned int nRootChildren = 0;
    bool operator==(const SVisitPathSetKey&) const = default;
};

class CVisitPathIndex {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    // nThreads threads (this one among them) number the subtrees of the
    // root's children side by side; the numbers are the same for any count.
    // Throws what allocation throws; a thread that cannot be started leaves
    // its share to the others.
    explicit CVisitPathIndex(const CWebVisitPathItem& root, unsigned int nThreads = 1);

    uint32_t mfn_dw_GetNodeCount() const { return static_cast<uint32_t>(m_vecNode.size()); }
    const CWebVisitPathItem& mfn_x_GetNode(uint32_t i) const { return *m_vecNode[i].pNode; }
    const char* mfn_pcsz_GetPage(uint32_t i) const { return m_vecNode[i].pcszPage; }
    uint32_t mfn_dw_GetParent(uint32_t i) const { return m_vecNode[i].dwParent; }  // kNone for the root
    uint32_t mfn_dw_GetSubtreeEnd(uint32_t i) const { return m_vecNode[i].dwEnd; }
    int64_t mfn_i64_GetSubtreeHits(uint32_t i) const { return m_vecNode[i].i64SubtreeHits; }
    // The node's own path-end count: the visits whose path ended there.
    unsigned int mfn_dw_GetPathEnds(uint32_t i) const;

    // Replaces vec with the numbers of the nodes of page sPage, ascending.
    void mfn_v_GetPageNodes(std::string_view sPage, std::vector<uint32_t>& vec) const;
    // Replaces vec with the numbers of the nodes that end a path, ascending.
    void mfn_v_GetPathEnds(std::vector<uint32_t>& vec) const;
    // Replaces vec with the path ends whose path passes through page sPage
    // (at the end node or above it), ascending; each visit counts once even
    // when the page occurs twice on its path.
    void mfn_v_GetPathEndsThroughPage(std::string_view sPage, std::vector<uint32_t>& vec) const;
    // Orders the first nTop numbers of vec by path-end count, larger first,
    // equal counts by number; the rest follow in no order.
    void mfn_v_RankPathEnds(std::vector<uint32_t>& vec, size_t nTop) const;

    SVisitPathSetKey m_SetKey;  // set by fn_x_GetVisitPathIndex

private:
    struct SNode {
        const CWebVisitPathItem* pNode;
        const char* pcszPage;
        int64_t i64SubtreeHits;
        uint32_t dwParent;
        uint32_t dwEnd;
        // The node's path-end count, copied so that rankings and scans
        // stay in this array instead of visiting the tree's nodes.
        unsigned int dwEnds;
    };
    // Appends the subtree of top to vec in pre-order, numbered from 0 (top
    // has parent kNone), with subtree ends and sums.
    // An allocator that leaves a new node unwritten (resize before a copy
    // writes each node once, on the thread that copies it).
    struct SNoInit : std::allocator<SNode> {
        template <class U>
        struct rebind {
            using other = std::conditional_t<std::is_same_v<U, SNode>, SNoInit, std::allocator<U>>;
        };
        void construct(SNode* p) noexcept { ::new (static_cast<void*>(p)) SNode; }
        template <class... A>
        void construct(SNode* p, A&&... a) {
            ::new (static_cast<void*>(p)) SNode{std::forward<A>(a)...};
        }
    };
    using CNodes = std::vector<SNode, SNoInit>;
    static void NumberSubtree(const CWebVisitPathItem& top, const char* pcszPage, CNodes& vec);
    void mfn_v_BuildPageTable() const;

    CNodes m_vecNode;
    // Page name -> its first node; m_vecNextOfPage chains the others.
    // Built once, also when reports of one set ask from several threads.
    mutable std::unordered_map<std::string_view, uint32_t> m_mapFirstOfPage;
    mutable std::vector<uint32_t> m_vecNextOfPage;
    mutable std::once_flag m_PageTableOnce;
};

// The index of the generator's current set (its period's tree), built on
// first use in the set and kept by the generator until the next set. The
// generators writing the pages of one set side by side each take the one
// index their set started (fn_v_StartVisitPathIndex; the shared future is
// copied to them), and make their own only when there is none.
const CVisitPathIndex& fn_x_GetVisitPathIndex(CReportGenerator& gen);
// Starts making the index of the generator's current set on a thread of its
// own, for fn_x_GetVisitPathIndex to take (it makes its own when the set
// changed meanwhile). The tree must not change until fn_v_EndVisitPathIndex,
// which waits for the thread; nothing starts when no thread can be had.
void fn_v_StartVisitPathIndex(CReportGenerator& gen);
void fn_v_EndVisitPathIndex(CReportGenerator& gen);
