// Damaged day-file bytes against the statistics record readers: the first
// byte picks a record table (and the file version word the readers test),
// the rest is the file. For the visit-path tree the node reader and the flat
// reader of a period sum must also fail alike or add alike. A reader may throw CKException; it must never crash,
// leak, recurse without bound or allocate by an unchecked count.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/KException.h"
#include "base/KVector.h"
#include "base/MapArchive.h"
#include "stats/DailyStatData.h"
#include "stats/FileStatData.h"
#include "stats/PackedPathTree.h"
#include "stats/RegionStatData.h"
#include "stats/VisitPathItem.h"
#include "stats/VisitorStatData.h"

namespace {

template <class T>
void ReadTable(CKArchive& ar) {
    kfixed_stringmap<T, T&> m;
    fn_v_LoadFixedStringMap(ar, m);
}

// Both trees walked in step: same pages, counts and depths in walk order.
bool SameTree(const CWebVisitPathItem& a, const CWebVisitPathItem& b) {
    if (a.m_dwHits != b.m_dwHits || a.m_iDepth != b.m_iDepth || a.m_ChildMap.GetCount() != b.m_ChildMap.GetCount())
        return false;
    auto* p = a.m_ChildMap.mfn_p_GetFirstAssoc();
    auto* q = b.m_ChildMap.mfn_p_GetFirstAssoc();
    for (; p && q; p = a.m_ChildMap.mfn_p_GetNextAssoc(p), q = b.m_ChildMap.mfn_p_GetNextAssoc(q))
        if (std::strcmp(p->key.c_str(), q->key.c_str()) != 0 || !SameTree(p->value, q->value)) return false;
    return !p && !q;
}

// The node reader and the flat reader of a period sum: the same bytes must
// fail alike or add alike.
void ReadPathTree(const std::string& sPath) {
    CWebVisitPathItem read;
    CPackedPathTree packed;
    bool bRead = true, bPacked = true;
    {
        CKFile file;
        if (!file.mfn_b_Open(sPath, "rb")) return;
        CKArchive ar(&file, CKArchive::load);
        try {
            ar >> read;
        } catch (const CKException&) {
            bRead = false;
        }
    }
    {
        CKFile file;
        if (!file.mfn_b_Open(sPath, "rb")) return;
        CKArchive ar(&file, CKArchive::load);
        try {
            packed.mfn_v_Read(ar);
        } catch (const CKException&) {
            bPacked = false;
        }
    }
    if (bRead != bPacked) std::abort();
    if (!bRead) return;
    CWebVisitPathItem byNodes, byPacked;
    byNodes += read;
    packed.mfn_v_AddTo(byPacked);
    if (!SameTree(byNodes, byPacked)) std::abort();
}

void Read(int iKind, CKArchive& ar) {
    switch (iKind % 12) {
        case 0: ReadTable<CClientHostStatData>(ar); break;
        case 1: ReadTable<CUserStatData>(ar); break;
        case 2: ReadTable<CWebFileStatData>(ar); break;
        case 3: ReadTable<CErrorStatData>(ar); break;
        case 4: ReadTable<CReferrerSiteStatData>(ar); break;
        case 5: ReadTable<CTrackedFilesStatData>(ar); break;
        case 6: {
            kvector<CSearchEngineStatData> v;
            fn_v_LoadVector(ar, v);
            break;
        }
        case 7: {
            kvector<CRegionData> v;
            fn_v_LoadVector(ar, v);
            break;
        }
        case 8: {
            kvector<CServerAttackStatData> v;
            fn_v_LoadVector(ar, v);
            break;
        }
        case 9: {
            kvector<CWebDailyStatData> v;
            fn_v_LoadVector(ar, v);
            break;
        }
        case 10: {
            CPtrMap<unsigned int, unsigned int, CReferrerStatData, CReferrerStatData&> m;
            fn_v_LoadDwordPtrMap(ar, m);
            break;
        }
        default: {
            CWebVisitPathItem root;
            ar >> root;
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    if (nSize == 0) return 0;
    static const std::string sPath = "/tmp/kvsa-fuzz-statrecord-" + std::to_string(getpid()) + ".dat";
    FILE* f = fopen(sPath.c_str(), "wb");
    if (!f) return 0;
    fwrite(pData + 1, 1, nSize - 1, f);
    fclose(f);
    if (pData[0] % 12 == 11) {
        ReadPathTree(sPath);
        return 0;
    }
    CKFile file;
    if (!file.mfn_b_Open(sPath, "rb")) return 0;
    static const unsigned int kVersions[] = {0x10100, 0x10101, 0x10102, 0x10103};
    g_dwReadProfileDatFileVer = kVersions[(pData[0] / 12) % 4];
    CKArchive ar(&file, CKArchive::load);
    try {
        Read(pData[0], ar);
    } catch (const CKException&) {
    }
    return 0;
}
