// The first n records of a pointer array after a sequence of in-place sorts,
// without paying for every sort.
//
// Some keep rules sort one array again for each report and flag its first n
// entries; the order one sort leaves is the input of the next, and records
// that rank level end where the sort happens to put them. CLazyRanking gives
// exactly the records those sorts would give, but sorts only when it must:
// when the first n are decided by the measure alone (no record level with
// the one just past the cut, or n covers the array) they are found by a
// linear selection and the sort is only noted; the noted sorts are run, in
// order, when a later cut falls inside a run of level records or a report
// takes the array in its present order.
//
// Made stable, the sorts keep level records in the order the array had, so
// that the records a cut takes out of a run of level ones depend only on
// that order and on their own measures (an array in key order then gives
// the same records whatever else the table holds).
//
// The array is borrowed and must not change elsewhere while the ranking is
// used; records are never copied. Not thread-safe (like the whole store).
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

#include "base/KVector.h"

template <class T>
class CLazyRanking {
public:
    explicit CLazyRanking(kvector<T*>& vec, bool bStable = false) : m_vec(vec), m_bStable(bStable) {}
    CLazyRanking(const CLazyRanking&) = delete;
    CLazyRanking& operator=(const CLazyRanking&) = delete;

    // As std::sort(array, cmp) followed by f on each of the first n records
    // (n is held to the array's size); f is called in no particular order.
    template <class Cmp, class F>
    void mfn_v_SortAndTakeFirst(Cmp cmp, size_t n, F f) {
        n = std::min(n, m_vec.size());
        if (n < m_vec.size() && n > 0) {
            m_scratch.assign(m_vec.begin(), m_vec.end());
            const auto itCut = m_scratch.begin() + static_cast<std::ptrdiff_t>(n);
            std::nth_element(m_scratch.begin(), itCut, m_scratch.end(), cmp);
            const T* pNext = *itCut;
            const bool bDecided =
                std::all_of(m_scratch.begin(), itCut, [&](const T* p) { return cmp(p, pNext); });
            if (!bDecided) {
                mfn_v_Settle();
                Sort(cmp);
                for (size_t i = 0; i < n; ++i) f(m_vec[i]);
                return;
            }
            for (auto it = m_scratch.begin(); it != itCut; ++it) f(*it);
        } else {
            for (size_t i = 0; i < n; ++i) f(m_vec[i]);
        }
        m_owed.push_back([this, cmp] { Sort(cmp); });
    }

    // f on each of the first n records of the array in the order the earlier
    // sorts left it (n is held to the array's size).
    template <class F>
    void mfn_v_TakeFirst(size_t n, F f) {
        n = std::min(n, m_vec.size());
        if (n < m_vec.size()) mfn_v_Settle();
        for (size_t i = 0; i < n; ++i) f(m_vec[i]);
    }

    // Runs the noted sorts, so the array holds the order they leave.
    void mfn_v_Settle() {
        for (const auto& sort : m_owed) sort();
        m_owed.clear();
    }

private:
    template <class Cmp>
    void Sort(Cmp cmp) {
        if (m_bStable)
            std::stable_sort(m_vec.begin(), m_vec.end(), cmp);
        else
            std::sort(m_vec.begin(), m_vec.end(), cmp);
    }

    kvector<T*>& m_vec;
    bool m_bStable = false;
    kvector<T*> m_scratch;
    std::vector<std::function<void()>> m_owed;
};
