// CAgentNamesCache: the names (operating system, spider, browser) the agent
// trie gave the agent texts named so far on this thread, so that each
// distinct agent walks the trie once a run, not once a day: the engine's
// spider marks and every day's agent table name the same texts again, and a
// walk tries the trie at every position of the text. Keyed by the whole text
// as given (the callers cap it). The entries follow the trie: a rebuilt trie
// (other agent lists) has a new generation, and the first look-up with it
// empties the cache. Bounded: a full cache is emptied before the next text
// is added (the texts are named again, which gives the same names).
//
// Used by CLogDataManager::mfn_v_ParseAgentStr only. Not shared between
// threads: each thread has its own (mfn_x_ForThisThread), so look-ups take
// no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "classify/AgentMatch.h"
#include "config/WebLogOption.h"

class CAgentNamesCache {
public:
    static constexpr size_t kMaxEntries = 4096;

    struct SNames {
        std::string asName[kAgentKindCount];
        bool abHas[kAgentKindCount] = {};
    };

    // The calling thread's cache.
    static CAgentNamesCache& mfn_x_ForThisThread() {
        thread_local CAgentNamesCache cache;
        return cache;
    }

    // Empties the cache when the trie's generation is another than the one
    // its entries were named with.
    void mfn_v_Follow(uint64_t u64Generation) {
        if (u64Generation == m_u64Generation) return;
        m_map.clear();
        m_u64Generation = u64Generation;
    }
    // The names of the text; null when not cached. The entry holds until
    // the next mfn_p_Add or mfn_v_Follow.
    const SNames* mfn_p_Find(std::string_view svAgent) const {
        const auto it = m_map.find(svAgent);
        return it == m_map.end() ? nullptr : &it->second;
    }
    // Keeps the names the trie gave the text; returns the entry (valid as
    // mfn_p_Find's).
    const SNames* mfn_p_Add(std::string_view svAgent, const CAgentNames& names) {
        if (m_map.size() >= kMaxEntries) m_map.clear();
        SNames& e = m_map[std::string(svAgent)];
        for (int i = 0; i < kAgentKindCount; ++i) {
            e.abHas[i] = names.mfn_b_Has(i);
            if (e.abHas[i]) e.asName[i].assign(names.mfn_sv_Get(i));
        }
        return &e;
    }

private:
    std::unordered_map<std::string, SNames, sStringKeyHash, std::equal_to<>> m_map;
    uint64_t m_u64Generation = 0;
};
