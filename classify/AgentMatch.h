// Naming a user agent: up to three names (operating system, spider,
// browser) from the agent trie, with fallback rules for agents that no
// pattern names.
//
// The data manager owns the agent trie and forwards its build and parse
// operations to the functions here; the analysis engine calls the parse once
// per record, so it allocates nothing: the names are views into the trie's
// values, into the agent text, or into the result's own small buffer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/KVector.h"
#include "classify/AgentSpecialData.h"
#include "classify/AsciiStrSearchTreeItem.h"

// Agent kinds: the ids stored in the agent trie and the keys of the result.
enum EAgentKind : int32_t {
    emAKOperatingSystem = 0,
    emAKSpider = 1,
    emAKBrowser = 2,
};
constexpr int kAgentKindCount = 3;

// The names found for one agent text. A name is valid while the agent text
// and the trie it was parsed with are unchanged (a record's texts live until
// the next record is read; a trie until its next build). Copies are safe:
// a formatted name lives in the object itself.
class CAgentNames {
public:
    // Empties all three kinds.
    void mfn_v_Reset();

    bool mfn_b_Has(int iKind) const { return iKind >= 0 && iKind < kAgentKindCount && m_aLen[iKind] >= 0; }
    // The name of a kind; empty when the kind is absent (see mfn_b_Has: an
    // empty agent gives a present, empty browser name).
    std::string_view mfn_sv_Get(int iKind) const;
    // Number of kinds present (0 to 3).
    int mfn_n_GetCount() const;

    void mfn_v_Set(int iKind, std::string_view sv);
    // Sets the kind to "<name> <digit>.x" held in the object's buffer.
    void mfn_v_SetVersioned(int iKind, const char* pcszName, char chVersion);

    // Copies the names into a map from int to string keyed by kind (the
    // result form of the data manager's parse); the map is emptied first.
    template <typename Map>
    void mfn_v_CopyTo(Map& map) const {
        map.clear();
        for (int k = 0; k < kAgentKindCount; ++k)
            if (mfn_b_Has(k)) map[k] = std::string(mfn_sv_Get(k));
    }

private:
    static constexpr int kOwnBuffer = -2;  // m_apText value: name is in m_szOwn

    const char* m_apText[kAgentKindCount] = {};
    int m_aLen[kAgentKindCount] = {-1, -1, -1};  // -1 absent
    char m_szOwn[32] = {};
};

// Rebuilds the agent trie: releases the root's children, then inserts every
// pattern of the operating-system (kind 0), spider (1) and browser (2) lists
// in list order with the definition's name as value and the kind as id.
// Where two definitions share a pattern the one inserted last keeps it.
void fn_v_BuildAgentSearchTree(CAsciiStrSearchTreeItem& root, const kvector<CAgentSpecialData>& vecOS,
                               const kvector<CAgentSpecialData>& vecSpider,
                               const kvector<CAgentSpecialData>& vecBrowser);

// Names the agent text (case-sensitive, tried at every position; the last
// match of each kind wins). Without a spider or browser match: an agent
// holding "spider", "bot" or "crawler" in any case is a spider by its whole
// text; one not starting with "Mozilla" is a browser by its whole text; a
// "Mozilla" agent is named from its compatible/MSIE, Netscape, "rv:" or
// " 0." marks. A null text is taken as empty.
void fn_v_ParseAgentStr(const CAsciiStrSearchTreeItem& root, const char* pcszAgent, CAgentNames& out);

// The general browser name of a "Mozilla" agent from its version marks, as
// the browser of out: "Internet Explorer <d>.x" (compatible, MSIE), "Netscape
// <d>.x" (a version 0 to 4, or a Netscape mark), "Mozilla <d>.x" ("rv:") or
// "Mozilla 0.x". False, out unchanged, for an agent that does not begin with
// "Mozilla" or carries none of these marks (or a mark without its digit).
bool fn_b_NameMozillaBrowserByVersion(std::string_view agent, CAgentNames& out);
