// Tables that several reports of one report set derive from the period
// data (the failing-request rows of the error pages, the object/referrer
// pairs of the stolen objects): made by the first report that needs them
// and reused by the others of the set.
//
// The report run empties the cache when a set begins. An entry also
// remembers the period it was made from, so a generator pointed at another
// period (tests do that) never reads a table of the previous one. Entries
// hold pointers into the period data and must not outlive it.
//
// Threads: the generators that write the pages of one set side by side
// share their set's cache (mfn_v_ShareWith). An entry is made once, by the
// first thread that asks for it, while the others asking for it wait; the
// map of entries has a lock of its own. An entry is reached only under its
// lock: mfn_x_Read hands the reader a const T& for the length of its call,
// mfn_v_Use a T& for the readers that reorder the table in place (a
// ranking), so no reference to an entry outlives the lock. Emptying the
// cache, and sharing it, must not overlap its use.
#pragma once

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

class CWebReportData;

class CReportSetCache {
public:
    // read(const T&) with the entry of type T made from pPeriod, under the
    // entry's lock; returns what read returns (which must not point into the
    // entry: copy what is kept). The entry is made by make() (returning a T)
    // when there is none yet or the one held was made from another period.
    template <class T, class Make, class Read>
    auto mfn_x_Read(const CWebReportData* pPeriod, Make make, Read read) {
        SEntry& e = Entry(typeid(T));
        std::lock_guard<std::mutex> lock(e.mutex);
        return read(static_cast<const T&>(Made<T>(e, pPeriod, make)));
    }

    // use(T&) with the entry (made as by mfn_x_Read) under its lock: for the
    // readers that reorder the table in place.
    template <class T, class Make, class Use>
    void mfn_v_Use(const CWebReportData* pPeriod, Make make, Use use) {
        SEntry& e = Entry(typeid(T));
        std::lock_guard<std::mutex> lock(e.mutex);
        use(Made<T>(e, pPeriod, make));
    }

    void mfn_v_Clear() {
        std::lock_guard<std::mutex> lock(m_pShared->mutex);
        m_pShared->map.clear();
    }

    // From now on this cache is other's (the entries this one held are
    // dropped).
    void mfn_v_ShareWith(const CReportSetCache& other) { m_pShared = other.m_pShared; }

private:
    struct SEntry {
        std::mutex mutex;
        const CWebReportData* pPeriod = nullptr;
        std::shared_ptr<void> pValue;
    };
    struct SShared {
        std::mutex mutex;
        std::unordered_map<std::type_index, std::unique_ptr<SEntry>> map;
    };

    SEntry& Entry(const std::type_info& type) {
        std::lock_guard<std::mutex> lock(m_pShared->mutex);
        std::unique_ptr<SEntry>& p = m_pShared->map[std::type_index(type)];
        if (!p) p = std::make_unique<SEntry>();
        return *p;
    }

    template <class T, class Make>
    static T& Made(SEntry& e, const CWebReportData* pPeriod, Make& make) {
        if (!e.pValue || e.pPeriod != pPeriod) {
            e.pValue = std::make_shared<T>(make());
            e.pPeriod = pPeriod;
        }
        return *static_cast<T*>(e.pValue.get());
    }

    std::shared_ptr<SShared> m_pShared = std::make_shared<SShared>();
};
