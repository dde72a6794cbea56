// Loading and saving a list of definition records as repeated child
// sections of one name ("filetype", "searchengine", "os", "browser",
// "spider", "serverattack", "advertspec"), each section holding one
// record's keys. The option set and the projects store their lists this way.
#pragma once

#include "base/KVector.h"
#include "classify/AgentSpecialData.h"
#include "classify/BuiltinLists.h"
#include "config/ConfigFileManager.h"

// Appends one record per child section pcszName of pNode, in file order;
// false at the first record that fails to load (the records before it stay).
template <typename T>
bool fn_b_LoadDefinitionList(CConfigNode* pNode, const char* pcszName, kvector<T>& vec) {
    for (CConfigNode* p = pNode->mfn_p_GetChildNode(pcszName); p; p = pNode->mfn_p_GetChildNode(pcszName, p)) {
        T item;
        if (!item.mfn_b_Load(p)) return false;
        vec.push_back(item);
    }
    return true;
}

// One child section pcszName per record, each closed after its keys.
template <typename T>
bool fn_b_SaveDefinitionList(CConfigNode* pNode, const char* pcszName, const kvector<T>& vec) {
    for (const T& item : vec) {
        CConfigNode* p = pNode->mfn_p_AddChildNode(pcszName);
        if (!p || !item.mfn_b_Save(p) || !p->mfn_b_EndSaveChildNode()) return false;
    }
    return true;
}

// The attack list as stored: the records do not store their ids, so the
// loaded list is numbered again (position + 1), as after building it.
inline bool fn_b_LoadServerAttackList(CConfigNode* pNode, kvector<CAgentSpecialData>& vec) {
    bool bOK = fn_b_LoadDefinitionList(pNode, "serverattack", vec);
    fn_v_NumberServerAttacks(vec);
    return bOK;
}
