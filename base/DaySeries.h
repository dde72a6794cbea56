// CDaySeries<V>: one key's counters per day of a report period, by day index
// (YYYYMMDD), kept as an array sorted by day.
//
// A period is summed day after day, so nearly every addition is to the last
// day or a new day after it: an append, where a hashed map paid a division,
// a node and, as the series grew, its rehashes. Lookups are a binary search.
// An addition out of day order inserts in place and += merges two series in
// one pass, so the order never depends on the order of the additions. A
// series of one day is one array element, and clear() frees the array.
//
// The interface is the part of a std::unordered_map<int, V> the period
// tables use: operator[] inserts a default value, find/count/at look up,
// erase removes a day, and iteration visits the days in ascending order;
// entries are named first (the day) and second (the counters). Pointers and
// iterators are invalidated by any insertion, erase or clear().
//
// Archive form (CKArchive, as khash_map's): signed 32-bit count, then per
// entry the day and the value, written in day order. Reading clears the
// series and takes the entries in any order (a day read twice keeps the
// value read last, as khash_map does); the count is checked before use
// (ArchiveCount.h). Exhausted memory throws std::bad_alloc. Not thread-safe.
#pragma once

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <utility>
#include <vector>

#include "base/ArchiveCount.h"
#include "base/KArchive.h"

template <class V>
class CDaySeries {
public:
    struct SEntry {
        int first = 0;
        V second{};
    };
    using iterator = SEntry*;
    using const_iterator = const SEntry*;

    // The day's counters, a default value appended or inserted when missing.
    V& operator[](int iDay) {
        if (m_vec.empty() || m_vec.back().first < iDay) return Append(iDay);
        auto it = LowerBound(iDay);
        if (it != m_vec.end() && it->first == iDay) return it->second;
        return m_vec.insert(it, SEntry{iDay, V{}})->second;
    }

    iterator find(int iDay) {
        auto it = LowerBound(iDay);
        return it != m_vec.end() && it->first == iDay ? &*it : end();
    }
    const_iterator find(int iDay) const { return const_cast<CDaySeries*>(this)->find(iDay); }
    size_t count(int iDay) const { return find(iDay) == end() ? 0 : 1; }
    // Throws std::out_of_range for a day without counters.
    const V& at(int iDay) const {
        const_iterator it = find(iDay);
        if (it == end()) throw std::out_of_range("CDaySeries::at");
        return it->second;
    }

    iterator begin() { return m_vec.data(); }
    iterator end() { return m_vec.data() + m_vec.size(); }
    const_iterator begin() const { return m_vec.data(); }
    const_iterator end() const { return m_vec.data() + m_vec.size(); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    size_t size() const { return m_vec.size(); }
    bool empty() const { return m_vec.empty(); }
    // Removes the day's counters; the number removed (0 or 1).
    size_t erase(int iDay) {
        auto it = LowerBound(iDay);
        if (it == m_vec.end() || it->first != iDay) return 0;
        m_vec.erase(it);
        return 1;
    }
    // Empties the series and frees its array.
    void clear() { std::vector<SEntry>().swap(m_vec); }

    // Adds every day of o into this series' entry of the same day.
    CDaySeries& operator+=(const CDaySeries& o) {
        if (o.m_vec.empty()) return *this;
        if (m_vec.empty() || m_vec.back().first < o.m_vec.front().first) {
            m_vec.insert(m_vec.end(), o.m_vec.begin(), o.m_vec.end());
            return *this;
        }
        std::vector<SEntry> merged;
        merged.reserve(m_vec.size() + o.m_vec.size());
        auto a = m_vec.begin();
        auto b = o.m_vec.begin();
        while (a != m_vec.end() || b != o.m_vec.end()) {
            if (b == o.m_vec.end() || (a != m_vec.end() && a->first < b->first)) {
                merged.push_back(std::move(*a++));
            } else if (a == m_vec.end() || b->first < a->first) {
                merged.push_back(*b++);
            } else {
                merged.push_back(std::move(*a++));
                merged.back().second += (b++)->second;
            }
        }
        m_vec.swap(merged);
        return *this;
    }

private:
    V& Append(int iDay) {
        m_vec.push_back(SEntry{iDay, V{}});
        return m_vec.back().second;
    }
    typename std::vector<SEntry>::iterator LowerBound(int iDay) {
        return std::lower_bound(m_vec.begin(), m_vec.end(), iDay, [](const SEntry& e, int d) { return e.first < d; });
    }

    std::vector<SEntry> m_vec;
};

template <class V>
struct KArchiveMinBytes<CDaySeries<V>> {
    static constexpr unsigned int value = 4;  // the count
};

template <class V>
CKArchive& operator<<(CKArchive& ar, const CDaySeries<V>& s) {
    ar << static_cast<int>(s.size());
    for (const auto& e : s) {
        ar << e.first;
        ar << e.second;
    }
    return ar;
}

template <class V>
CKArchive& operator>>(CKArchive& ar, CDaySeries<V>& s) {
    const int n = fn_i_ReadArchiveCount(ar, KArchiveMinBytes<int>::value + KArchiveMinBytes<V>::value);
    s.clear();
    for (int i = 0; i < n; ++i) {
        int iDay = 0;
        ar >> iDay;
        ar >> s[iDay];
    }
    return ar;
}
