// CDWordSortItem: a sort record led by a 32-bit unsigned value, and its
// qsort-style comparison (unsigned: 0 equal, -1 first smaller, 1 otherwise).
#pragma once

struct CDWordSortItem {
    unsigned int m_dwValue = 0;
};

inline int fn_i_DWordItemCompare(const void* p1, const void* p2) {
    const unsigned int a = static_cast<const CDWordSortItem*>(p1)->m_dwValue;
    const unsigned int b = static_cast<const CDWordSortItem*>(p2)->m_dwValue;
    if (a == b) return 0;
    return a < b ? -1 : 1;
}
