// Finding the search engine of a referrer host with the search-engine trie.
//
// The data manager owns the trie and forwards its build and match
// operations to the functions here. Matching allocates nothing.
#pragma once

#include <cstdint>

#include "base/KVector.h"
#include "classify/AsciiStrSearchTreeItem.h"
#include "classify/SearchEngineData.h"

// Trie id of host entry k of engine j: (k << 16) | (j & 0xFFFF).
inline uint32_t fn_dw_SearchEngineTreeID(int iEngine, int iEntry) {
    return (static_cast<uint32_t>(iEntry) << 16) | (static_cast<uint32_t>(iEngine) & 0xFFFFu);
}

// Rebuilds the trie: releases the root's children, then inserts the "urlid"
// host text of every host entry of every engine in list order, with the
// engine's name as value. Where two entries share a host text the one
// inserted last keeps it.
void fn_v_BuildSearchEngineSearchTree(CAsciiStrSearchTreeItem& root, const kvector<CSearchEngineData>& vecEngine);

// Matches a lower-cased referrer host: a host text counts only at the start
// of the host or right after a character other than a-z and '_' (a '.', '-'
// or digit), and only where it is followed by such a character or the end.
// iEngine is the engine's list index or -1; on a match iEntry is the host
// entry's index within the engine, otherwise it is left unchanged. A null or
// empty host gives -1.
void fn_v_ParseSearchEngineStr(const CAsciiStrSearchTreeItem& root, const char* pcszHost, int& iEngine, int& iEntry);
