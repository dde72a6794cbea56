// Archive forms of the arena maps of statistics records.
//
// A statistics record T has a signed 64-bit m_i64Hits, a 32-bit m_dwFlags
// (bit 0: save) and its own operator<< / operator>> on CKArchive.
//
// - Statistics form (fn_v_Save/LoadFixedStringMap, fn_v_Save/LoadDwordPtrMap):
//   the entries whose save bit is set and whose hits are above 0, each as key
//   and record, closed by an empty key (the string form "", i.e. 01 00 00 00
//   00) or key 0, followed by a default record. Reading empties the map and
//   stops at the first pair of an empty key / key 0 with hits 0; any other
//   pair is stored (a repeated key keeps the last record).
// - Counted form (fn_v_Save/LoadSimpleFixedStringMap, CKInt values): a signed
//   32-bit count, then every entry as key and 32-bit value.
// - Counter form (fn_v_Save/LoadCounterPtrMap, unsigned values): the pairs
//   key, value whose value is not 0, closed by the pair 0, 0.
// - Nested form (fn_v_Save/LoadNestedStringMap, maps inside a record): each
//   written entry as key and record, closed by an empty string-form key and a
//   default record. The writer takes every entry or only those with the save
//   bit; it never writes an entry with an empty key and hits <= 0, which would
//   read back as the end mark and leave the rest of the map to be taken for
//   the record's next fields. The reader empties the map and stores every
//   pair until an empty key with hits <= 0.
// - List form (fn_b_Save/LoadDailyStringMapData, per-key day series): for
//   each chosen entry the bool true, the key in the string form and the series
//   (the khash_map form, which CDaySeries shares); closed by false.
// Keys read from a file are bounded like every archive string (length word
// 0..4096); counts are checked before use. Bad input throws CKException; the
// map then holds what was read before the fault.
#pragma once

#include <string>

#include "app/EventLogManager.h"
#include "base/FixedStringMap.h"
#include "base/Globals.h"
#include "base/KHashMap.h"
#include "base/PtrMap.h"

namespace kvsa_detail {
template <class T>
bool IsSaved(const T& rec) {
    return (rec.m_dwFlags & 1u) != 0 && rec.m_i64Hits > 0;
}
// The default record that closes a statistics map, save bit set.
template <class T>
void WriteClosingRecord(CKArchive& ar) {
    T rec;
    rec.m_dwFlags |= 1u;
    ar << rec;
}
}  // namespace kvsa_detail

template <class T, class ARG>
void fn_v_SaveFixedStringMap(CKArchive& ar, const kfixed_stringmap<T, ARG>& map) {
    for (auto* p = map.mfn_p_GetFirstAssoc(); p; p = map.mfn_p_GetNextAssoc(p)) {
        if (!kvsa_detail::IsSaved(p->value)) continue;
        WriteString(ar, p->key);
        ar << p->value;
    }
    ar << std::string();
    kvsa_detail::WriteClosingRecord<T>(ar);
}

template <class T, class ARG>
void fn_v_LoadFixedStringMap(CKArchive& ar, kfixed_stringmap<T, ARG>& map) {
    map.RemoveAll();
    for (;;) {
        const char* pKey = nullptr;
        const int nLen = ar.mfn_i_ReadStringInPlace(pKey);
        if (nLen < 0) return;
        if (nLen == 0) {
            T rec;
            ar >> rec;
            if (rec.m_i64Hits == 0) return;
            map[""] = rec;
            continue;
        }
        const unsigned int nBefore = map.GetCount();
        T& rec = map[pKey];
        if (map.GetCount() == nBefore) rec = T();  // a repeated key starts afresh
        ar >> rec;
    }
}

// bStringKeys writes the entries' keys in the string form (an empty key as
// 01 00 00 00 00) instead of the key form; both read back alike.
template <class T, class ARG>
void fn_v_SaveNestedStringMap(CKArchive& ar, const kfixed_stringmap<T, ARG>& map, bool bFlaggedOnly,
                              bool bStringKeys = false) {
    for (auto* p = map.mfn_p_GetFirstAssoc(); p; p = map.mfn_p_GetNextAssoc(p)) {
        if (bFlaggedOnly && (p->value.m_dwFlags & 1u) == 0) continue;
        if (p->key.mfn_b_IsEmpty() && p->value.m_i64Hits <= 0) continue;
        if (bStringKeys && p->key.mfn_b_IsEmpty())
            ar << std::string();
        else
            WriteString(ar, p->key);
        ar << p->value;
    }
    ar << std::string();
    ar << T();
}

template <class T, class ARG>
void fn_v_LoadNestedStringMap(CKArchive& ar, kfixed_stringmap<T, ARG>& map) {
    map.RemoveAll();
    for (;;) {
        const char* pKey = nullptr;
        const int nLen = ar.mfn_i_ReadStringInPlace(pKey);
        if (nLen < 0) return;
        if (nLen == 0) {
            T rec;
            ar >> rec;
            if (rec.m_i64Hits <= 0) return;
            map[""] = rec;
            continue;
        }
        ar >> map[pKey];  // each record's reader starts it afresh
    }
}

template <class T, class ARG>
void fn_v_SaveSimpleFixedStringMap(CKArchive& ar, const kfixed_stringmap<T, ARG>& map) {
    ar << static_cast<int>(map.GetCount());
    for (auto* p = map.mfn_p_GetFirstAssoc(); p; p = map.mfn_p_GetNextAssoc(p)) {
        WriteString(ar, p->key);
        ar << static_cast<int>(p->value);
    }
}

template <class T, class ARG>
void fn_v_LoadSimpleFixedStringMap(CKArchive& ar, kfixed_stringmap<T, ARG>& map) {
    const int n = fn_i_ReadArchiveCount(ar, KArchiveMinBytes<CFixedStrMapKeyString>::value + 4);
    map.RemoveAll();
    for (int i = 0; i < n; ++i) {
        const char* pKey = nullptr;
        if (ar.mfn_i_ReadStringInPlace(pKey, 4) < 0) return;
        int v = 0;
        ar >> v;  // read ahead with the key: pKey stays valid
        map[pKey] = v;
    }
}

template <class T, class ARG>
void fn_v_SaveDwordPtrMap(CKArchive& ar, const CPtrMap<unsigned int, unsigned int, T, ARG>& map) {
    for (auto* p = map.mfn_p_GetFirstAssoc(); p; p = map.mfn_p_GetNextAssoc(p)) {
        if (!kvsa_detail::IsSaved(p->value)) continue;
        ar << p->key;
        ar << p->value;
    }
    ar << 0u;
    kvsa_detail::WriteClosingRecord<T>(ar);
}

template <class T, class ARG>
void fn_v_LoadDwordPtrMap(CKArchive& ar, CPtrMap<unsigned int, unsigned int, T, ARG>& map) {
    map.RemoveAll();
    if (!ar.GetFile()) return;
    for (;;) {
        unsigned int key = 0;
        ar >> key;
        if (key == 0) {
            T rec;
            ar >> rec;
            if (rec.m_i64Hits == 0) return;
            map[0] = rec;
            continue;
        }
        const unsigned int nBefore = map.GetCount();
        T& rec = map[key];
        if (map.GetCount() == nBefore) rec = T();
        ar >> rec;
    }
}

template <class ARG>
void fn_v_SaveCounterPtrMap(CKArchive& ar, const CPtrMap<unsigned int, unsigned int, unsigned int, ARG>& map) {
    for (auto* p = map.mfn_p_GetFirstAssoc(); p; p = map.mfn_p_GetNextAssoc(p)) {
        if (p->value == 0) continue;
        ar << p->key << p->value;
    }
    ar << 0u << 0u;
}

template <class ARG>
void fn_v_LoadCounterPtrMap(CKArchive& ar, CPtrMap<unsigned int, unsigned int, unsigned int, ARG>& map) {
    map.RemoveAll();
    if (!ar.GetFile()) return;
    for (;;) {
        unsigned int key = 0, value = 0;
        ar >> key >> value;
        if (key == 0 && value == 0) return;
        map[key] = value;
    }
}

// Writes the series of every key of `daily` whose key is present in
// `summed` with its save bit set; a key missing there is skipped (logged in
// debug mode). Returns true.
template <class SERIES, class S, class ARGD, class ARGS>
bool fn_b_SaveDailyStringMapData(CKArchive& ar, const kfixed_stringmap<SERIES, ARGD>& daily,
                                 kfixed_stringmap<S, ARGS>& summed) {
    for (auto* p = daily.mfn_p_GetFirstAssoc(); p; p = daily.mfn_p_GetNextAssoc(p)) {
        auto* pSum = summed.IsEmpty() ? nullptr : summed.mfn_p_Lookup(p->key.c_str());
        if (!pSum) {
            fn_v_DebugErrorHere("WebReportData", 124);
            continue;
        }
        if ((pSum->value.m_dwFlags & 1u) == 0) continue;
        ar << true;
        // A key without text goes in the string form (01 00 00 00 00), not
        // as the map-key word 0; both read back as "".
        if (p->key.mfn_b_IsEmpty())
            ar << std::string();
        else
            WriteString(ar, p->key);
        ar << p->value;
    }
    ar << false;
    return true;
}

// Empties `daily`, then reads each key and its series until false.
template <class SERIES, class ARGD>
bool fn_b_LoadDailyStringMapData(CKArchive& ar, kfixed_stringmap<SERIES, ARGD>& daily) {
    daily.RemoveAll();
    if (!ar.GetFile()) return true;
    for (;;) {
        bool bMore = false;
        ar >> bMore;
        if (!bMore) return true;
        const char* pKey = nullptr;
        if (ar.mfn_i_ReadStringInPlace(pKey) < 0) return true;
        ar >> daily[pKey];
    }
}
