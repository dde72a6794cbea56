// Sizing rules shared by the arena maps (kfixed_stringmap, CPtrMap): the
// ladder of bucket counts and the node-block size chosen from the entry count.
#pragma once

// Bucket count of a new map.
constexpr unsigned int kMapInitialHashSize = 17;
// Largest bucket count; a map of this size never grows again.
constexpr unsigned int kMapMaxHashSize = 90523;

// The next bucket count of the ladder 17, 163, 683, 3001, 12007, 48017,
// 90523; 0 when a map of nSize buckets does not grow any more (above 90522).
constexpr unsigned int fn_dw_NextMapHashSize(unsigned int nSize) {
    if (nSize <= 37) return 163;
    if (nSize <= 163) return 683;
    if (nSize <= 683) return 3001;
    if (nSize <= 3001) return 12007;
    if (nSize <= 12007) return 48017;
    if (nSize <= 90522) return kMapMaxHashSize;
    return 0;
}

// Nodes per new node block for a map that holds nCount entries.
constexpr unsigned int fn_dw_MapBlockSize(unsigned int nCount) {
    if (nCount <= 31) return 16;
    if (nCount <= 95) return 32;
    if (nCount <= 287) return 96;
    if (nCount <= 863) return 288;
    return 864;
}
