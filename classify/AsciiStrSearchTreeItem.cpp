#include "classify/AsciiStrSearchTreeItem.h"

namespace {

// The text's character as the trie sees it: '+' stands for a blank (log
// formats that write blanks as '+'), everything else by its low seven bits.
inline unsigned int Slot(char ch) {
    if (ch == '+') return ' ';
    return static_cast<unsigned char>(ch) & 0x7Fu;
}

inline bool IsAsciiLetter(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }

}  // namespace

void CAsciiStrSearchTreeItem::mfn_v_AddTree(const char* pcszPattern, const std::string& strValue, uint32_t dwID,
                                            int32_t iDepth) {
    // Iterative: each step either stays on the node (a '*') or moves to the
    // child, exactly as a recursive insertion of the rest would.
    const char* p = pcszPattern ? pcszPattern : "";
    CAsciiStrSearchTreeItem* pNode = this;
    for (;;) {
        pNode->m_iDepth = iDepth;
        unsigned int c = static_cast<unsigned char>(*p) & 0x7Fu;
        if (c == 0) {
            pNode->m_strValue = strValue;
            pNode->m_dwID = dwID;
            return;
        }
        ++p;
        if (c == '*') {
            pNode->m_iWildcard = 1;
            continue;
        }
        std::unique_ptr<CAsciiStrSearchTreeItem>& slot = pNode->m_apChild[c];
        if (!slot) slot = std::make_unique<CAsciiStrSearchTreeItem>();
        pNode = slot.get();
        ++iDepth;
    }
}

const CAsciiStrSearchTreeItem* CAsciiStrSearchTreeItem::mfn_p_Search(const char* pcszText) const {
    if (!pcszText) return nullptr;
    const CAsciiStrSearchTreeItem* pNode = this;
    const char* p = pcszText;
    for (;;) {
        const char ch = *p == '+' ? ' ' : *p;
        if (pNode->m_iWildcard) {
            // The '*' spans text[p, q); try the shortest span first. The
            // end of the text has no child, so q stops before the NUL.
            for (const char* q = p; *q; ++q) {
                const CAsciiStrSearchTreeItem* pChild = pNode->Child(Slot(*q));
                if (pChild) {
                    const CAsciiStrSearchTreeItem* pFound = pChild->mfn_p_Search(q + 1);
                    if (pFound) return pFound;
                }
            }
        }
        const unsigned int c = Slot(*p);
        const CAsciiStrSearchTreeItem* pChild = c ? pNode->Child(c) : nullptr;
        if (!pNode->m_strValue.empty() && !IsAsciiLetter(ch)) {
            if (pChild) {
                const CAsciiStrSearchTreeItem* pLonger = pChild->mfn_p_Search(p + 1);
                if (pLonger) return pLonger;
            }
            return pNode;
        }
        if (!pChild) return nullptr;
        pNode = pChild;
        ++p;
    }
}

void CAsciiStrSearchTreeItem::mfn_v_Release() {
    for (auto& slot : m_apChild) slot.reset();
}

bool CAsciiStrSearchTreeItem::mfn_b_IsBuildTree() const {
    for (const auto& slot : m_apChild)
        if (slot) return true;
    return false;
}

int CAsciiStrSearchTreeItem::mfn_i_GetMemCount() const {
    int n = static_cast<int>(sizeof(CAsciiStrSearchTreeItem));
    for (const auto& slot : m_apChild)
        if (slot) n += slot->mfn_i_GetMemCount();
    return n;
}
