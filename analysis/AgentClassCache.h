// CAgentClassCache: the spider marks of agent texts already classified in
// this run, so that each distinct agent walks the agent trie once, however
// many days and visitor blocks it appears in. Bounded: a hostile log can
// hold millions of distinct agents, so a full cache is emptied before the
// next text is added (the texts are classified again, which gives the same
// marks).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "config/WebLogOption.h"

class CAgentClassCache {
public:
    // Entries the cache holds before it is emptied.
    static constexpr size_t kMaxEntries = 16384;

    // The cached flag word of the text; false when it is not cached.
    // Allocates nothing.
    bool mfn_b_Lookup(std::string_view svAgent, unsigned int& dwFlags) const {
        const auto it = m_map.find(svAgent);
        if (it == m_map.end()) return false;
        dwFlags = it->second;
        return true;
    }
    void mfn_v_Add(std::string_view svAgent, unsigned int dwFlags) {
        if (m_map.size() >= kMaxEntries) m_map.clear();
        m_map.emplace(std::string(svAgent), dwFlags);
    }
    void mfn_v_Reset() { m_map.clear(); }
    size_t mfn_n_GetCount() const { return m_map.size(); }

private:
    std::unordered_map<std::string, unsigned int, sStringKeyHash, std::equal_to<>> m_map;
};
