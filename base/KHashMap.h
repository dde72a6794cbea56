// khash_map<K, V[, A]>: the standard hashed map with integer keys (the key
// is its own hash), plus operator+= and its archive form; A is the node
// allocator (the general heap unless named). kstringhash_map<V>: the
// standard hashed map with std::string keys under str_hash_function. Both
// live on the general heap and hold small tables (a period's days, the name
// table of the store's info file, report identifiers).
//
// Archive forms (CKArchive, little-endian):
// - khash_map: signed 32-bit count, then per entry the key and the value.
//   Reading clears the map (its bucket table keeps its size) and finds or
//   inserts each key before reading its value.
// - kstringhash_map: signed 32-bit count, then per entry the key (string
//   form) and the value. Reading does not clear the map: entries read replace
//   the values of keys already present.
// Counts are checked before use (see ArchiveCount.h): a negative count or
// one the rest of the file cannot hold throws CKException.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/ArchiveCount.h"
#include "base/KArchive.h"

template <class K, class V, class A = std::allocator<std::pair<const K, V>>>
class khash_map : public std::unordered_map<K, V, std::hash<K>, std::equal_to<K>, A> {
public:
    using std::unordered_map<K, V, std::hash<K>, std::equal_to<K>, A>::unordered_map;

    // Adds every entry of o into this map's entry of the same key (inserting
    // a default value first when missing).
    khash_map& operator+=(const khash_map& o) {
        for (const auto& kv : o) (*this)[kv.first] += kv.second;
        return *this;
    }
};

// The system's string hash: h = h * 4 + (signed char)byte over all bytes
// (32-bit arithmetic), made non-negative, modulo 1,073,741,827.
struct str_hash_function {
    unsigned int m_dwMod;
    str_hash_function() : m_dwMod(1073741827u) {}
    size_t operator()(const std::string& s) const {
        unsigned int h = 0;
        for (unsigned char c : s) h = h * 4 + static_cast<unsigned int>(static_cast<int>(static_cast<signed char>(c)));
        // Negate a negative value in 32-bit arithmetic (the lowest value
        // stays as it is and leaves a negative remainder, as a signed
        // remainder would).
        if (static_cast<int>(h) < 0) h = 0u - h;
        const int r = static_cast<int>(h) % static_cast<int>(m_dwMod);
        return static_cast<size_t>(static_cast<unsigned int>(r));
    }
};

template <class V>
class kstringhash_map : public std::unordered_map<std::string, V, str_hash_function> {
public:
    using std::unordered_map<std::string, V, str_hash_function>::unordered_map;
};

template <class K, class V, class A>
struct KArchiveMinBytes<khash_map<K, V, A>> {
    static constexpr unsigned int value = 4;  // the count
};

template <class K, class V, class A>
CKArchive& operator<<(CKArchive& ar, const khash_map<K, V, A>& m) {
    ar << static_cast<int>(m.size());
    for (const auto& kv : m) {
        ar << kv.first;
        ar << kv.second;
    }
    return ar;
}

template <class K, class V, class A>
CKArchive& operator>>(CKArchive& ar, khash_map<K, V, A>& m) {
    const int n = fn_i_ReadArchiveCount(ar, KArchiveMinBytes<K>::value + KArchiveMinBytes<V>::value);
    m.clear();
    for (int i = 0; i < n; ++i) {
        K key{};
        ar >> key;
        ar >> m[key];
    }
    return ar;
}

template <class V>
CKArchive& operator<<(CKArchive& ar, const kstringhash_map<V>& m) {
    ar << static_cast<int>(m.size());
    for (const auto& kv : m) {
        ar << kv.first;
        ar << kv.second;
    }
    return ar;
}

template <class V>
CKArchive& operator>>(CKArchive& ar, kstringhash_map<V>& m) {
    const int n = fn_i_ReadArchiveCount(ar, KArchiveMinBytes<std::string>::value + KArchiveMinBytes<V>::value);
    std::string key;
    for (int i = 0; i < n; ++i) {
        ar >> key;
        ar >> m[key];
    }
    return ar;
}
