// CAsciiStrSearchTreeItem: a character trie whose patterns may hold '*' as a
// wildcard, used to name user agents and to find search engines by host.
//
// One node per distinct pattern prefix, 128 child slots indexed by the low
// seven bits of a character (a byte of 0x80 or more shares the slot of that
// byte minus 0x80). A node whose value is not empty ends a pattern; its id is
// the caller's payload and its depth the number of literal pattern
// characters from the root to it ('*' does not count).
//
// Matching (mfn_p_Search) reads a '+' in the text as a blank, accepts a
// pattern only where the text continues with a non-letter or ends, and of
// nested patterns returns the longest that does. A wildcard node lets its
// children match after any run of text, the shortest run first.
//
// Ownership: a node owns its whole subtree. Lookups allocate nothing and
// never read past the text's terminating NUL.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CAsciiStrSearchTreeItem {
public:
    static constexpr int kSlotCount = 128;

    CAsciiStrSearchTreeItem() = default;
    virtual ~CAsciiStrSearchTreeItem() = default;
    CAsciiStrSearchTreeItem(const CAsciiStrSearchTreeItem&) = delete;
    CAsciiStrSearchTreeItem& operator=(const CAsciiStrSearchTreeItem&) = delete;

    // Inserts pcszPattern below this node with the given value and id;
    // callers pass the root and depth 0. An empty pattern sets this node's
    // own value and id; inserting a pattern again overwrites both. A null
    // pattern is taken as empty.
    void mfn_v_AddTree(const char* pcszPattern, const std::string& strValue, uint32_t dwID, int32_t iDepth);

    // The matching node for the text from its start, or null (also for a
    // null text). The node stays valid until the trie is released.
    const CAsciiStrSearchTreeItem* mfn_p_Search(const char* pcszText) const;

    // Destroys every child and clears all slots; the node's own value,
    // depth, wildcard flag and id stay.
    void mfn_v_Release();

    // True when the node has at least one child.
    bool mfn_b_IsBuildTree() const;

    // Node size times the number of nodes of the subtree, this one included.
    int mfn_i_GetMemCount() const;

    const std::string& mfn_s_GetValue() const { return m_strValue; }
    uint32_t mfn_dw_GetID() const { return m_dwID; }
    int32_t mfn_i_GetDepth() const { return m_iDepth; }
    bool mfn_b_IsWildcard() const { return m_iWildcard != 0; }
    // Whether a search from a text starting with ch can find anything: false
    // only when this node is neither a match nor a wildcard and has no child
    // for ch. Lets a scan over many start positions skip most of them cheaply.
    bool mfn_b_CanMatchAt(char ch) const {
        return m_iWildcard || !m_strValue.empty() || Child(ch == '+' ? ' ' : static_cast<unsigned char>(ch));
    }

private:
    const CAsciiStrSearchTreeItem* Child(unsigned int c) const { return m_apChild[c & 0x7F].get(); }

    std::unique_ptr<CAsciiStrSearchTreeItem> m_apChild[kSlotCount];
    std::string m_strValue;
    int32_t m_iDepth = 0;
    int32_t m_iWildcard = 0;
    uint32_t m_dwID = 0;
};
