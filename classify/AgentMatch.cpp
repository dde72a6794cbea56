/*
 * Builds the agent trie and names user agents with it. A parse first collects trie matches over
 * the whole text, one name per kind, and turns to the word and version rules if neither a browser
 * nor a spider was found. Names are views into the trie or the agent text, except for formatted
 * versions, which sit in the result's own buffer. The trie must therefore be built before a parse
 * and stay unchanged while the names are in use.
 */
#include "classify/AgentMatch.h"

#include <cstdio>
#include <cstring>

void CAgentNames::mfn_v_Reset() {
    for (int k = 0; k < kAgentKindCount; ++k) {
        m_apText[k] = nullptr;
        // The length alone marks a kind as absent; a null pointer with a length of 0 or more means
        // the own buffer.
        m_aLen[k] = -1;
    }
}

std::string_view CAgentNames::mfn_sv_Get(int iKind) const {
    if (!mfn_b_Has(iKind)) return {};
    // This view points into the object itself, so it lasts only as long as the object and its
    // buffer stay unchanged.
    if (m_apText[iKind] == nullptr) return std::string_view(m_szOwn, static_cast<size_t>(m_aLen[iKind]));
    return std::string_view(m_apText[iKind], static_cast<size_t>(m_aLen[iKind]));
}

int CAgentNames::mfn_n_GetCount() const {
    int n = 0;
    for (int k = 0; k < kAgentKindCount; ++k) n += mfn_b_Has(k) ? 1 : 0;
    return n;
}

void CAgentNames::mfn_v_Set(int iKind, std::string_view sv) {
    if (iKind < 0 || iKind >= kAgentKindCount) return;
    // A null pointer marks the own buffer, so an empty view gets a non-null
    // stand-in.
    m_apText[iKind] = sv.data() ? sv.data() : "";
    m_aLen[iKind] = static_cast<int>(sv.size());
}

void CAgentNames::mfn_v_SetVersioned(int iKind, const char* pcszName, char chVersion) {
    // The longest name used here, "Internet Explorer 6.x", takes 21 characters and fits the
    // 32-byte buffer.
    if (iKind < 0 || iKind >= kAgentKindCount) return;
    // Only the browser rules format names, so one buffer serves all kinds.
    int n = std::snprintf(m_szOwn, sizeof(m_szOwn), "%s %c.x", pcszName, chVersion);
    if (n < 0) n = 0;
    // snprintf returns the length the full text would have had, so a cut name is held to the 31
    // characters really stored.
    if (n >= static_cast<int>(sizeof(m_szOwn))) n = static_cast<int>(sizeof(m_szOwn)) - 1;
    // Another kind whose name was in the buffer has just lost its text, so it becomes absent
    // rather than showing the new name.
    for (int k = 0; k < kAgentKindCount; ++k)
        if (k != iKind && m_aLen[k] >= 0 && m_apText[k] == nullptr) m_aLen[k] = -1;
    m_apText[iKind] = nullptr;
    m_aLen[iKind] = n;
}

void fn_v_BuildAgentSearchTree(CAsciiStrSearchTreeItem& root, const kvector<CAgentSpecialData>& vecOS,
                               const kvector<CAgentSpecialData>& vecSpider,
                               const kvector<CAgentSpecialData>& vecBrowser) {
    root.mfn_v_Release();
    // The list order must follow EAgentKind, because the index is stored as the trie id and later
    // used as the kind.
    const kvector<CAgentSpecialData>* apLists[kAgentKindCount] = {&vecOS, &vecSpider, &vecBrowser};
    for (int k = 0; k < kAgentKindCount; ++k)
        for (const CAgentSpecialData& def : *apLists[k])
            for (const std::string& pattern : def.m_vecIncStr)
                root.mfn_v_AddTree(pattern.c_str(), def.m_strName, static_cast<uint32_t>(k), 0);
}

namespace {

inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether sv holds the lower-case word pcszWord, ignoring ASCII case of sv.
bool ContainsNoCase(std::string_view sv, const char* pcszWord) {
    const size_t n = std::strlen(pcszWord);
    // Without this a word longer than the text would still be tried by no position; the early
    // return just says so.
    if (n > sv.size()) return false;
    for (size_t i = 0; i + n <= sv.size(); ++i) {
        size_t j = 0;
        while (j < n && LowerAscii(sv[i + j]) == pcszWord[j]) ++j;
        if (j == n) return true;
    }
    return false;
}

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool fn_b_NameMozillaBrowserByVersion(std::string_view agent, CAgentNames& out) {
    if (agent.compare(0, 7, "Mozilla") != 0) return false;
    // Skips "Mozilla" and the character after it, so "Mozilla/4.7" leaves "4.7".
    const std::string_view r = agent.size() > 8 ? agent.substr(8) : std::string_view();
    size_t pos;
    // This test must come before the 0 to 4 test: "Mozilla/4.0 (compatible; MSIE 6.0)" also starts
    // with 4 and would be named Netscape 4.x.
    if ((pos = r.find("compatible")) != std::string_view::npos) {
        // The version is the character five places after "MSIE" ("MSIE 6.0").
        const size_t msie = r.find("MSIE", pos + 10);
        if (msie == std::string_view::npos || msie + 5 >= r.size()) return false;
        out.mfn_v_SetVersioned(emAKBrowser, "Internet Explorer", r[msie + 5]);
        return true;
    }
    if (!r.empty() && r[0] >= '0' && r[0] <= '4') {
        out.mfn_v_SetVersioned(emAKBrowser, "Netscape", r[0]);
        return true;
    }
    if ((pos = r.find("Netscape")) != std::string_view::npos) {
        const size_t after = pos + 8;
        // The digit may follow the mark directly, as in "Netscape6/6.2", or after one separator,
        // as in "Netscape/7.1", which the next test takes.
        if (after < r.size() && IsDigit(r[after])) {
            out.mfn_v_SetVersioned(emAKBrowser, "Netscape", r[after]);
            return true;
        }
        if (after + 1 < r.size() && IsDigit(r[after + 1])) {
            out.mfn_v_SetVersioned(emAKBrowser, "Netscape", r[after + 1]);
            return true;
        }
        return false;
    }
    // "rv:1.7" gives "Mozilla 1.x".
    if ((pos = r.find("rv:")) != std::string_view::npos) {
        if (pos + 3 >= r.size() || !IsDigit(r[pos + 3])) return false;
        out.mfn_v_SetVersioned(emAKBrowser, "Mozilla", r[pos + 3]);
        return true;
    }
    if (r.find(" 0.") == std::string_view::npos) return false;
    // A fixed literal outlives the result, so no buffer is needed.
    out.mfn_v_Set(emAKBrowser, "Mozilla 0.x");
    return true;
}

namespace {

// Names a "Mozilla..." agent that no pattern named: by its version marks,
// else by its whole text.
void NameMozillaBrowser(std::string_view agent, CAgentNames& out) {
    if (!fn_b_NameMozillaBrowserByVersion(agent, out)) out.mfn_v_Set(emAKBrowser, agent);
}

}  // namespace

void fn_v_ParseAgentStr(const CAsciiStrSearchTreeItem& root, const char* pcszAgent, CAgentNames& out) {
    out.mfn_v_Reset();
    const char* const pcszText = pcszAgent ? pcszAgent : "";
    const char* p = pcszText;
    while (*p) {
        // A position the root rules out is passed over without a search.
        if (!root.mfn_b_CanMatchAt(*p)) {
            ++p;
            continue;
        }
        const CAsciiStrSearchTreeItem* pNode = root.mfn_p_Search(p);
        if (pNode) {
            out.mfn_v_Set(static_cast<int>(pNode->mfn_dw_GetID()), pNode->mfn_s_GetValue());
            // The depth counts literal characters the match consumed, so it
            // never reaches past the end of the text.
            p += pNode->mfn_i_GetDepth();
        }
        // Also steps over the character after a match: "Opera" in "Opera/8" has depth 5, so the
        // scan goes on at "8". At the end of the text it stays on the NUL.
        if (*p) ++p;
    }
    // An operating system match alone does not end the parse; the browser or spider is still
    // worked out below.
    if (out.mfn_b_Has(emAKBrowser) || out.mfn_b_Has(emAKSpider)) return;

    // The scan has stopped at the NUL, so the distance walked is the text's length.
    const std::string_view agent(pcszText, static_cast<size_t>(p - pcszText));
    // Tested before the "Mozilla" rules, so "Mozilla/5.0 (compatible; XBot/1.0)" becomes a spider,
    // not a browser.
    if (ContainsNoCase(agent, "spider") || ContainsNoCase(agent, "bot") || ContainsNoCase(agent, "crawler")) {
        out.mfn_v_Set(emAKSpider, agent);
        return;
    }
    // An empty agent also ends here and gets a present but empty browser name.
    if (agent.compare(0, 7, "Mozilla") != 0) {
        out.mfn_v_Set(emAKBrowser, agent);
        return;
    }
    NameMozillaBrowser(agent, out);
}
