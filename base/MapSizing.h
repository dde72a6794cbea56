// Sizing rules shared by the arena maps (kfixed_stringmap, CPtrMap): the
// ladder of bucket counts and the node-block size chosen from the entry count.
#pragma once

// Bucket count of a new map.
constexpr unsigned int kMapInitialHashSize = 17;
// Largest bucket count; a map of this size never grows again. Each step past
// 90523 is the first prime at or above four times the one before (the growth
// of the steps from 163 to 48017); one more step (about 371 million buckets,
// 2.97 GB) would not fit one arena item.
constexpr unsigned int kMapMaxHashSize = 92696927;

// The next bucket count of the ladder 17, 163, 683, 3001, 12007, 48017,
// 90523, 362093, 1448387, 5793553, 23174227, 92696927; 0 when a map of nSize
// buckets does not grow any more. A map grows when it holds more entries than
// buckets, so chains stay about one node long up to tens of millions of keys.
constexpr unsigned int fn_dw_NextMapHashSize(unsigned int nSize) {
    if (nSize <= 37) return 163;
    if (nSize <= 163) return 683;
    if (nSize <= 683) return 3001;
    if (nSize <= 3001) return 12007;
    if (nSize <= 12007) return 48017;
    if (nSize <= 90522) return 90523;
    if (nSize < 362093) return 362093;
    if (nSize < 1448387) return 1448387;
    if (nSize < 5793553) return 5793553;
    if (nSize < 23174227) return 23174227;
    if (nSize < kMapMaxHashSize) return kMapMaxHashSize;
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
