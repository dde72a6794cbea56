/*
 * Moves one search engine between memory and a configuration node: the name sits on the engine's
 * own node, each host entry on a child node. The engine-level load and save pass every child to
 * the entry-level ones, and a failure at either level ends the whole operation with false. Both
 * directions share the same key and node names, so changing one without the other leaves saved
 * data unreadable.
 */
#include "classify/SearchEngineData.h"

#include "classify/AgentSpecialData.h"
#include "app/EventLogManager.h"
#include "config/ConfigFileManager.h"

namespace {
// The child node of one host entry, the stored form's own key.
const char* const kHostEntryNode = "specification";
}  // namespace

bool fn_i_CompareSearchEngineData(const CSearchEngineData& a, const CSearchEngineData& b) {
    // Strictly less, as sorting needs: "Abc" and "abc" compare as equal, neither before the other.
    return fn_i_CompareNoCase(a.m_strName, b.m_strName) < 0;
}

bool CSearchEngineSpecialData::mfn_b_Load(CConfigNode* pNode) {
    // Stops at the first key that fails; fields read before it already hold their new values.
    if (!pNode->mfn_b_GetValue("urlid", m_strURLID) || !pNode->mfn_b_GetValue("defcodepageid", m_strDefCodePageID) ||
        !pNode->mfn_b_GetValue("codepageheader", m_strCodePageHeader) ||
        !pNode->mfn_b_GetArray("phraseheader", m_vecPhraseHeader)) {
        fn_v_DebugErrorHere("SearchEngineSpecialData", __LINE__);
        return false;
    }
    return true;
}

bool CSearchEngineSpecialData::mfn_b_Save(CConfigNode* pNode) const {
    // An empty codepageheader is still passed on for writing, because the load requires the key.
    if (!pNode->mfn_b_AddValue("urlid", m_strURLID) || !pNode->mfn_b_AddValue("defcodepageid", m_strDefCodePageID) ||
        !pNode->mfn_b_AddValue("codepageheader", m_strCodePageHeader) ||
        !pNode->mfn_b_AddArray("phraseheader", m_vecPhraseHeader)) {
        fn_v_DebugErrorHere("SearchEngineSpecialData", __LINE__);
        return false;
    }
    return true;
}

bool CSearchEngineData::mfn_b_Load(CConfigNode* pNode) {
    // The loop below only appends, so without this a repeated load would double the host entries.
    m_vecSpecial.clear();
    if (!pNode->mfn_b_GetValue("name", m_strName)) {
        fn_v_DebugErrorHere("SearchEngineData", __LINE__);
        return false;
    }
    // Passing the previous child fetches the next one; an engine without host entries loads as an
    // empty list.
    for (CConfigNode* p = pNode->mfn_p_GetChildNode(kHostEntryNode); p;
         p = pNode->mfn_p_GetChildNode(kHostEntryNode, p)) {
        CSearchEngineSpecialData s;
        if (!s.mfn_b_Load(p)) {
            fn_v_DebugErrorHere("SearchEngineData", __LINE__);
            return false;
        }
        m_vecSpecial.push_back(s);
    }
    return true;
}

bool CSearchEngineData::mfn_b_Save(CConfigNode* pNode) const {
    if (!pNode->mfn_b_AddValue("name", m_strName)) {
        fn_v_DebugErrorHere("SearchEngineData", __LINE__);
        return false;
    }
    for (const CSearchEngineSpecialData& s : m_vecSpecial) {
        CConfigNode* pChild = pNode->mfn_p_AddChildNode(kHostEntryNode);
        // The child is closed only after its values are written, and before the next child is
        // added.
        if (!pChild || !s.mfn_b_Save(pChild) || !pChild->mfn_b_EndSaveChildNode()) {
            fn_v_DebugErrorHere("SearchEngineData", __LINE__);
            return false;
        }
    }
    return true;
}
