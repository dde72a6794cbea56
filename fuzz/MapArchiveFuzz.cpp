// Damaged data files against the map and vector archive readers: the first
// byte picks a reader, the rest is the file. A reader may throw CKException;
// it must never crash, leak or allocate by an unchecked count.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/DaySeries.h"
#include "base/KException.h"
#include "base/KVector.h"
#include "base/MapArchive.h"

namespace {

// The record type the map and vector readers below are filled with; its stream form is the one
// operator>> defines, a single long.
struct CFuzzStat {
    int64_t m_i64Hits = 0;
    unsigned int m_dwFlags = 0;
};
// Only the hit count is in the stream. The flags are set to 0 here, so a record that is read over
// an older one keeps nothing of it.
CKArchive& operator>>(CKArchive& ar, CFuzzStat& r) {
    long h = 0;
    ar >> h;
    r.m_i64Hits = h;
    r.m_dwFlags = 0;
    return ar;
}

// Each case builds an empty container of its own, so a load that throws halfway destroys a partly
// filled one during unwinding. Any byte selects a reader: 13 % 8 is 5, the string hash map, and a
// remainder of 7 falls to default.
void Read(int iKind, CKArchive& ar) {
    switch (iKind % 8) {
        case 0: {
            kfixed_stringmap<CFuzzStat, CFuzzStat&> m;
            fn_v_LoadFixedStringMap(ar, m);
            break;
        }
        case 1: {
            CPtrMap<unsigned int, unsigned int, CFuzzStat, CFuzzStat&> m;
            fn_v_LoadDwordPtrMap(ar, m);
            break;
        }
        case 2: {
            kfixed_stringmap<CKInt, CKInt&> m;
            fn_v_LoadSimpleFixedStringMap(ar, m);
            break;
        }
        case 3: {
            CPtrMap<unsigned int, unsigned int, unsigned int, unsigned int&> m;
            fn_v_LoadCounterPtrMap(ar, m);
            break;
        }
        case 4: {
            kvector<khash_map<int, CFuzzStat>> v;
            ar >> v;
            break;
        }
        case 5: {
            kstringhash_map<int> m;
            ar >> m;
            break;
        }
        case 6: {
            kvector<CFixedStrMapKeyString> v;
            fn_v_LoadVector(ar, v);
            break;
        }
        default: {
            kfixed_stringmap<CDaySeries<CFuzzStat>, CDaySeries<CFuzzStat>&> m;
            fn_b_LoadDailyStringMapData(ar, m);
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    // Without a first byte there is no reader to pick, and nSize - 1 below would wrap around.
    if (nSize == 0) return 0;
    // The process id keeps parallel fuzz processes off each other's file. The name is built once,
    // and "wb" empties the file for each input.
    static const std::string sPath = "/tmp/kvsa-fuzz-maparchive-" + std::to_string(getpid()) + ".dat";
    FILE* f = fopen(sPath.c_str(), "wb");
    if (!f) return 0;
    fwrite(pData + 1, 1, nSize - 1, f);
    fclose(f);
    CKFile file;
    if (!file.mfn_b_Open(sPath, "rb")) return 0;
    // The archive keeps using the file, so it is declared after it and destroyed first.
    CKArchive ar(&file, CKArchive::load);
    try {
        Read(pData[0], ar);
    } catch (const CKException&) {
    }
    return 0;
}
