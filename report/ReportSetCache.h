// Tables that several reports of one report set derive from the period
// data (the failing-request rows of the error pages, the object/referrer
// pairs of the stolen objects): made by the first report that needs them
// and reused by the others of the set.
//
// The report run empties the cache when a set begins. An entry also
// remembers the period it was made from, so a generator pointed at another
// period (tests do that) never reads a table of the previous one. Entries
// hold pointers into the period data and must not outlive it.
#pragma once

#include <memory>
#include <typeindex>
#include <unordered_map>

class CWebReportData;

class CReportSetCache {
public:
    // The entry of type T made from pPeriod; made by make() (returning a T)
    // when there is none yet or the one held was made from another period.
    template <class T, class Make>
    T& mfn_x_Get(const CWebReportData* pPeriod, Make make) {
        SEntry& e = m_map[std::type_index(typeid(T))];
        if (!e.pValue || e.pPeriod != pPeriod) {
            e.pValue = std::make_shared<T>(make());
            e.pPeriod = pPeriod;
        }
        return *static_cast<T*>(e.pValue.get());
    }

    void mfn_v_Clear() { m_map.clear(); }

private:
    struct SEntry {
        const CWebReportData* pPeriod = nullptr;
        std::shared_ptr<void> pValue;
    };
    std::unordered_map<std::type_index, SEntry> m_map;
};
