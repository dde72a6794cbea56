// kvector<T>: the system's vector (the standard vector, nothing added) and
// its archive readers. A vector is archived as a signed 32-bit count followed
// by its elements in order, each in its own form.
//
// Counts are checked before anything is sized (see ArchiveCount.h): a
// negative count or one the rest of the file cannot hold throws CKException.
#pragma once

#include <vector>

#include "base/ArchiveCount.h"
#include "base/KArchive.h"

template <class T>
class kvector : public std::vector<T> {
public:
    using std::vector<T>::vector;
};

template <class T>
struct KArchiveMinBytes<kvector<T>> {
    static constexpr unsigned int value = 4;  // the count
};

namespace kvsa_detail {
// Reads elements 0..n-1 of v in place, appending default elements past its
// end as they are reached (room for n is reserved once).
template <class T>
void ReadVectorElements(CKArchive& ar, std::vector<T>& v, int n) {
    const size_t nCount = static_cast<size_t>(n);
    if (v.size() > nCount) v.resize(nCount);
    v.reserve(nCount);
    for (size_t i = 0; i < nCount; ++i) {
        if (i == v.size()) v.emplace_back();
        ar >> v[i];
    }
}
}  // namespace kvsa_detail

// Reads the count n, keeps the first n elements (dropping the rest, adding
// default ones up to n) and reads elements 0..n-1 in place.
template <class T>
void fn_v_LoadVector(CKArchive& ar, std::vector<T>& v) {
    const int n = fn_i_ReadArchiveCount(ar, KArchiveMinBytes<T>::value);
    kvsa_detail::ReadVectorElements(ar, v, n);
}

// Empties the vector, reads the count n and then n default elements in turn.
template <class T>
CKArchive& operator>>(CKArchive& ar, kvector<T>& v) {
    const int n = fn_i_ReadArchiveCount(ar, KArchiveMinBytes<T>::value);
    v.clear();
    kvsa_detail::ReadVectorElements(ar, v, n);
    return ar;
}

// The count, then every element.
template <class T>
CKArchive& operator<<(CKArchive& ar, const kvector<T>& v) {
    ar << static_cast<int>(v.size());
    for (const T& e : v) ar << e;
    return ar;
}
