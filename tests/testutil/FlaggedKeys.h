// The keys of a map's records that carry the save flag: the day trim's mark
// of what a day file keeps. Any map with the kvsa map walk
// (mfn_p_GetFirstAssoc / mfn_p_GetNextAssoc, records with m_dwFlags).
#pragma once

#include <set>
#include <string>

#include "stats/BaseStatData.h"

namespace kvsatest {

template <class M>
std::set<std::string> FlaggedKeys(const M& map) {
    std::set<std::string> out;
    for (auto* a = map.mfn_p_GetFirstAssoc(); a; a = map.mfn_p_GetNextAssoc(a))
        if (a->value.m_dwFlags & kStatFlagSave) out.insert(a->key.c_str());
    return out;
}

}  // namespace kvsatest
