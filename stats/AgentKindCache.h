// CAgentKindCache: the names (operating system, spider, browser) the agent
// trie gave the agent texts of the days closed so far, so that a day's close
// walks the trie only for agents no earlier day had: on a site of small
// days nearly every agent of a day is one of the day before, and a walk
// tries the trie at every position of the text. The entries follow the
// trie: a rebuilt trie (other agent lists) has a new generation, and the
// first look-up with it empties the cache. Bounded as the engine's agent
// marks are: a full cache is emptied before the next text is added (the
// texts are named again, which gives the same names).
//
// Not shared between threads: each closing thread has its own
// (mfn_x_ForThisThread), so look-ups take no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "classify/AgentMatch.h"
#include "config/WebLogOption.h"

class CAgentKindCache {
public:
    static constexpr size_t kMaxEntries = 4096;

    struct SKinds {
        std::string asName[kAgentKindCount];
        bool abHas[kAgentKindCount] = {};
    };

    // The calling thread's cache.
    static CAgentKindCache& mfn_x_ForThisThread() {
        thread_local CAgentKindCache cache;
        return cache;
    }

    // Empties the cache when the trie's generation is another than the one
    // its entries were named with.
    void mfn_v_Follow(uint64_t u64Generation) {
        if (u64Generation == m_u64Generation) return;
        m_map.clear();
        m_u64Generation = u64Generation;
    }
    // The names of the text (as the trie read it); null when not cached.
    // The pointer holds until the next mfn_p_Add or mfn_v_Follow.
    const SKinds* mfn_p_Find(std::string_view svAgent) const {
        const auto it = m_map.find(svAgent);
        return it == m_map.end() ? nullptr : &it->second;
    }
    // Keeps the names the trie gave the text; returns the entry (valid as
    // mfn_p_Find's).
    const SKinds* mfn_p_Add(std::string_view svAgent, const CAgentNames& names) {
        if (m_map.size() >= kMaxEntries) m_map.clear();
        SKinds& k = m_map[std::string(svAgent)];
        for (int i = 0; i < kAgentKindCount; ++i) {
            k.abHas[i] = names.mfn_b_Has(i);
            if (k.abHas[i]) k.asName[i].assign(names.mfn_sv_Get(i));
        }
        return &k;
    }
    size_t mfn_n_GetCount() const { return m_map.size(); }

private:
    std::unordered_map<std::string, SKinds, sStringKeyHash, std::equal_to<>> m_map;
    uint64_t m_u64Generation = 0;
};
