/*
 * Builds, ranks and hands out rows that join a file with the pages that referred to it: failing
 * requests by class, and stolen-object pairs. Collecting walks the nested tables of the period and
 * stores pointers to their nodes, so rows stay valid only while those nodes do. The Get functions
 * copy the cached list; the Take functions rank it in place and copy its leading part, both inside
 * the cache callback. Ranking only reorders, so the shared list keeps all its rows whichever
 * report comes first.
 */
#include "report/pages/FileReferrerPairs.h"

#include <algorithm>
#include <cstring>

#include "report/ReportGenerator.h"
#include "report/SortFieldTable.h"
#include "report/SortHelpers.h"

namespace {

// The status-code tables' field (hits, larger first), then the keys of the
// payload nodes in byte order.
struct CFailingFileOrder {
    bool operator()(const CFailingFileItem& a, const CFailingFileItem& b) const {
        using Cmp = CStatusCodeSortFields::CCmp<CStatusCodeSortFields::kFallback>;
        if (Cmp()(a.m_pData, b.m_pData)) return true;
        if (Cmp()(b.m_pData, a.m_pData)) return false;
        if (int c = std::strcmp(a.m_Payload1->key.c_str(), b.m_Payload1->key.c_str())) return c < 0;
        if (int c = std::strcmp(a.m_Payload2->key.c_str(), b.m_Payload2->key.c_str())) return c < 0;
        return std::strcmp(a.m_Payload3->key.c_str(), b.m_Payload3->key.c_str()) < 0;
    }
};

// cmp first (a field of the stolen-object pairs), then the referrer and the
// object keys in byte order.
template <class Cmp>
struct CFileReferrerOrder {
    bool operator()(const CFileReferrerItem& a, const CFileReferrerItem& b) const {
        if (Cmp()(a.m_pData, b.m_pData)) return true;
        if (Cmp()(b.m_pData, a.m_pData)) return false;
        // Payload2 is the file node and Payload1 the referrer node, so ties go by file first, then
        // by referrer.
        if (int c = std::strcmp(a.m_Payload2->key.c_str(), b.m_Payload2->key.c_str())) return c < 0;
        return std::strcmp(a.m_Payload1->key.c_str(), b.m_Payload1->key.c_str()) < 0;
    }
};

// Calls f(file node, referrer node) for every referrer of every file of a
// file table, in table order.
template <class F>
void ForEachFileReferrer(CFileReferrerMap& files, F f) {
    for (CFileReferrerMap::CAssoc* pFile = files.mfn_p_GetFirstAssoc(); pFile;
         pFile = files.mfn_p_GetNextAssoc(pFile)) {
        // A file without referrer entries yields no row.
        CBaseStatMap& refs = pFile->value.m_mapReferrer;
        for (CBaseStatMap::CAssoc* pRef = refs.mfn_p_GetFirstAssoc(); pRef; pRef = refs.mfn_p_GetNextAssoc(pRef))
            f(pFile, pRef);
    }
}

void CollectTable(CErrorMap& map, bool bWindows, SFailingFileRows& out) {
    for (CErrorMap::CAssoc* pCode = map.mfn_p_GetFirstAssoc(); pCode; pCode = map.mfn_p_GetNextAssoc(pCode)) {
        // Windows codes all go to one class without a look at the code. An HTTP code that belongs
        // to no class, such as 302, gives -1 and its files are skipped.
        const int iClass = bWindows ? emFCWindows : fn_i_GetHTTPFailureClass(pCode->key.c_str());
        if (iClass < 0) continue;
        kvector<CFailingFileItem>& rows = out.aRows[iClass];
        ForEachFileReferrer(pCode->value.m_mapFile, [&](CFileReferrerMap::CAssoc* pFile, CBaseStatMap::CAssoc* pRef) {
            CFailingFileItem item;
            item.m_pData = &pRef->value;
            item.m_Payload1 = pCode;
            item.m_Payload2 = pFile;
            item.m_Payload3 = pRef;
            rows.push_back(item);
        });
    }
}

}  // namespace

int fn_i_GetHTTPFailureClass(const char* pcszCode) {
    if (!pcszCode || std::strlen(pcszCode) < 3) return -1;
    // Must come before the test for '4', which would take 404 as well. Only the prefix is
    // compared, so "404.3" is class 0 too; "403" gives 1, "503" gives 2 and "301" gives -1.
    if (std::strncmp(pcszCode, "404", 3) == 0) return emFCNotFound;
    if (pcszCode[0] == '4') return emFCOtherClient;
    if (pcszCode[0] == '5') return emFCServer;
    return -1;
}

SFailingFileRows fn_x_CollectFailingFileRows(CWebReportData& data) {
    SFailingFileRows out;
    for (kvector<CFailingFileItem>& v : out.aRows) v.reserve(10000);
    CollectTable(data.m_mapHTTPError, false, out);
    // The HTTP table never yields emFCWindows, so the two calls fill separate classes and their
    // rows do not mix.
    CollectTable(data.m_mapWin32Error, true, out);
    return out;
}

// The rows come in whatever order the cached list has, which an earlier
// fn_x_TakeTopFailingRequestRows may have changed; a caller that needs an order must rank its
// copy. e indexes the array, so it has to be below emFCCount.
kvector<CFailingFileItem> fn_x_GetFailingRequestRows(CReportGenerator& gen, EFailureClass e) {
    CWebReportData* pData = gen.m_pReportData;
    return gen.m_SetCache.mfn_x_Read<SFailingFileRows>(
        pData, [pData] { return fn_x_CollectFailingFileRows(*pData); },
        [e](const SFailingFileRows& rows) { return rows.aRows[e]; });
}

namespace {
template <class Item>
kvector<Item> FirstOf(const kvector<Item>& vec, size_t nTop) {
    // The smaller of the two counts keeps the end in range: asking for 10 of 3 rows gives 3.
    return kvector<Item>(vec.begin(), vec.begin() + static_cast<std::ptrdiff_t>(std::min(nTop, vec.size())));
}
}  // namespace

kvector<CFailingFileItem> fn_x_TakeTopFailingRequestRows(CReportGenerator& gen, EFailureClass e, size_t nTop) {
    CWebReportData* pData = gen.m_pReportData;
    kvector<CFailingFileItem> out;
    gen.m_SetCache.mfn_v_Use<SFailingFileRows>(
        pData, [pData] { return fn_x_CollectFailingFileRows(*pData); },
        [&](SFailingFileRows& rows) {
            // Ranking has to come before the copy, and both stay inside the callback so that no
            // other page reorders the list between them.
            fn_v_RankFailingFileRows(rows.aRows[e], nTop);
            out = FirstOf(rows.aRows[e], nTop);
        });
    return out;
}

void fn_v_RankFailingFileRows(kvector<CFailingFileItem>& vec, size_t nTop) {
    kvsa_detail::SortRankingPrefix(vec, nTop, CFailingFileOrder());
}

kvector<CFileReferrerItem> fn_x_CollectFileReferrerPairs(CFileReferrerMap& map) {
    kvector<CFileReferrerItem> vec;
    vec.reserve(100000);
    ForEachFileReferrer(map, [&](CFileReferrerMap::CAssoc* pFile, CBaseStatMap::CAssoc* pRef) {
        CFileReferrerItem item;
        item.m_pData = &pRef->value;
        item.m_Payload1 = pRef;
        item.m_Payload2 = pFile;
        vec.push_back(item);
    });
    return vec;
}

void fn_v_RankFileReferrerPairs(kvector<CFileReferrerItem>& vec, ERptSortFieldType eSort, size_t nTop) {
    // The visitor turns the field into a comparator type once, so the sort need not test the field
    // at each comparison.
    CStolenPairSortFields::mfn_b_Visit(CStolenPairSortFields::mfn_e_RankingField(eSort), [&](auto cmp) {
        kvsa_detail::SortRankingPrefix(vec, nTop, CFileReferrerOrder<decltype(cmp)>());
    });
}

// Collects afresh and leaves m_SetCache alone, so it can serve a table other than the period's
// stolen objects.
void fn_v_GetFileReferrerSortedVector(CFileReferrerMap& map, kvector<CFileReferrerItem>& vec, ERptSortFieldType eSort,
                                      size_t nTop) {
    vec = fn_x_CollectFileReferrerPairs(map);
    fn_v_RankFileReferrerPairs(vec, eSort, nTop);
}

kvector<CFileReferrerItem> fn_x_GetStolenObjectPairs(CReportGenerator& gen) {
    CWebReportData* pData = gen.m_pReportData;
    return gen.m_SetCache.mfn_x_Read<kvector<CFileReferrerItem>>(
        pData, [pData] { return fn_x_CollectFileReferrerPairs(pData->m_mapFileReferrer); },
        [](const kvector<CFileReferrerItem>& pairs) { return pairs; });
}

kvector<CFileReferrerItem> fn_x_TakeTopStolenObjectPairs(CReportGenerator& gen, ERptSortFieldType eSort, size_t nTop) {
    CWebReportData* pData = gen.m_pReportData;
    kvector<CFileReferrerItem> out;
    gen.m_SetCache.mfn_v_Use<kvector<CFileReferrerItem>>(
        pData, [pData] { return fn_x_CollectFileReferrerPairs(pData->m_mapFileReferrer); },
        [&](kvector<CFileReferrerItem>& pairs) {
            // An earlier call may have ranked the shared list by another field, so it is ranked
            // again each time.
            fn_v_RankFileReferrerPairs(pairs, eSort, nTop);
            out = FirstOf(pairs, nTop);
        });
    return out;
}
