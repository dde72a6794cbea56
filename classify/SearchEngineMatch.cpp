/*
 * Fills the trie from the engine list and searches a host from one word start to the next, left to
 * right, until a hit ends at a word boundary. Ids are list positions, so the trie must be rebuilt
 * after the engine list or its host entries change order or number.
 */
#include "classify/SearchEngineMatch.h"

void fn_v_BuildSearchEngineSearchTree(CAsciiStrSearchTreeItem& root, const kvector<CSearchEngineData>& vecEngine) {
    root.mfn_v_Release();
    for (size_t j = 0; j < vecEngine.size(); ++j) {
        const CSearchEngineData& engine = vecEngine[j];
        for (size_t k = 0; k < engine.m_vecSpecial.size(); ++k)
            root.mfn_v_AddTree(engine.m_vecSpecial[k].m_strURLID.c_str(), engine.m_strName,
                               fn_dw_SearchEngineTreeID(static_cast<int>(j), static_cast<int>(k)), 0);
    }
}

namespace {

inline bool IsWordChar(char c) { return (c >= 'a' && c <= 'z') || c == '_'; }

}  // namespace

void fn_v_ParseSearchEngineStr(const CAsciiStrSearchTreeItem& root, const char* pcszHost, int& iEngine, int& iEntry) {
    iEngine = -1;
    if (!pcszHost || !*pcszHost) return;
    const char* p = pcszHost;
    for (;;) {
        const CAsciiStrSearchTreeItem* pNode = root.mfn_p_Search(p);
        // With host text "abc", "abc.com" passes because '.' follows the hit, while "abcd.com"
        // fails on 'd'.
        if (pNode && !IsWordChar(p[pNode->mfn_i_GetDepth()])) {
            // Undoes the packing of the build: id 0x00020005 gives engine 5, entry 2.
            iEngine = static_cast<int>(pNode->mfn_dw_GetID() & 0xFFFFu);
            iEntry = static_cast<int>(pNode->mfn_dw_GetID() >> 16);
            return;
        }
        // On to the next word start: just past the next separator.
        while (*p && IsWordChar(*p)) ++p;
        if (!*p || !p[1]) return;
        ++p;
    }
}
