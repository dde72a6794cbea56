/*
 * Copies, merges, resets, flags and archives the statistics records for URLs, errors, referrers,
 * parameters and tracked files. Copy, merge, reset and archive steps handle the base-class part
 * first, then the record's own fields and sub-maps; a sub-map entry with maps of its own repeats
 * the step one level down. Where a save filters by flag, the save flag has to be set on the wanted
 * entries and carried up by mfn_v_InfectFlags before operator<< runs. Fields carry no tags in the
 * archive, so each reader depends on taking them in the order its writer put them.
 */
#include "stats/FileStatData.h"

#include <string>

#include "base/MapArchive.h"

namespace {
// Adds each src entry to the dst entry of the same key. The result of mfn_p_GetAssocLike is used
// unchecked, so a key new to dst must get an entry there. Values with sub-maps merge them through
// their own operator+=: one referrer with 2 hits here and 3 in src ends with 5.
template <class M>
void MergeMap(M& dst, const M& src) {
    for (auto* p = src.mfn_p_GetFirstAssoc(); p; p = src.mfn_p_GetNextAssoc(p))
        dst.mfn_p_GetAssocLike(*p)->value += p->value;
}
template <class M>
void ClearMapFlags(M& m) {
    // Called on the entry instead of zeroing m_dwFlags here, so that an entry with a sub-map
    // clears that as well.
    for (auto& e : m) e.value.mfn_v_ClearFlags();
}
// Infects every entry first, then ORs its flags into dwFlags.
template <class M>
void InfectFromMap(M& m, unsigned int& dwFlags) {
    for (auto& e : m) {
        // Must precede the OR: a flag on a referrer first reaches its file entry, and only then
        // can the file entry pass it to the error.
        e.value.mfn_v_InfectFlags();
        dwFlags |= e.value.m_dwFlags;
    }
}
}  // namespace

// --- CBaseWebFileStatData ---

CBaseWebFileStatData& CBaseWebFileStatData::operator+=(const CBaseWebFileStatData& o) {
    CWebBaseStatData::operator+=(o);
    m_dwEntries += o.m_dwEntries;
    m_dwExits += o.m_dwExits;
    m_dwBounces += o.m_dwBounces;
    m_i64StayLength += o.m_i64StayLength;
    m_i64TimeTaken += o.m_i64TimeTaken;
    // These two are replaced, not summed, so merge order matters: a record of type 0 that takes in
    // one of type -2 ends as -2.
    m_iFileType = o.m_iFileType;
    m_iAttackIndex = o.m_iAttackIndex;
    return *this;
}

CKArchive& operator<<(CKArchive& ar, const CBaseWebFileStatData& r) {
    // The file type goes out before the two 64-bit sums, unlike the member order. The fields add
    // 36 bytes to the base form's 32, which gives the 68 of KArchiveMinBytes; a new field changes
    // writer, reader and that constant together.
    return ar << static_cast<const CWebBaseStatData&>(r) << r.m_dwEntries << r.m_dwExits << r.m_dwBounces
              << r.m_iFileType << r.m_i64StayLength << r.m_i64TimeTaken << r.m_iAttackIndex;
}

CKArchive& operator>>(CKArchive& ar, CBaseWebFileStatData& r) {
    return ar >> static_cast<CWebBaseStatData&>(r) >> r.m_dwEntries >> r.m_dwExits >> r.m_dwBounces >> r.m_iFileType >>
           r.m_i64StayLength >> r.m_i64TimeTaken >> r.m_iAttackIndex;
}

// --- CWebFileStatData ---

CWebFileStatData& CWebFileStatData::operator=(const CWebFileStatData& o) {
    if (this == &o) return *this;
    CBaseWebFileStatData::operator=(o);
    m_dwFileFlags = o.m_dwFileFlags;
    m_dwSearched = o.m_dwSearched;
    m_mapSearchPhrase = o.m_mapSearchPhrase;
    return *this;
}

CWebFileStatData& CWebFileStatData::operator+=(const CWebFileStatData& o) {
    CBaseWebFileStatData::operator+=(o);
    m_dwFileFlags |= o.m_dwFileFlags;
    m_dwSearched += o.m_dwSearched;
    MergeMap(m_mapSearchPhrase, o.m_mapSearchPhrase);
    return *this;
}

void CWebFileStatData::mfn_v_Reset() {
    // Resets only the base part, since the assignment inside it works on a CBaseWebFileStatData.
    // Everything declared in this class has to be cleared below, including the links that
    // operator= leaves alone.
    CBaseWebFileStatData::mfn_v_Reset();
    m_dwFileFlags = m_dwSearched = 0;
    m_mapSearchPhrase.RemoveAll();
    m_iDefaultPagePos = 0;
    m_pDirectory = m_pFileExt = nullptr;
    m_pAliasOf = nullptr;
    m_pStolenObject = nullptr;
    m_pLaneShadow = nullptr;
}

void CWebFileStatData::mfn_v_ClearFlags() {
    m_dwFlags = 0;
    ClearMapFlags(m_mapSearchPhrase);
}

CKArchive& operator<<(CKArchive& ar, const CWebFileStatData& r) {
    ar << static_cast<const CBaseWebFileStatData&>(r) << r.m_dwFileFlags << r.m_dwSearched;
    for (auto* p = r.m_mapSearchPhrase.mfn_p_GetFirstAssoc(); p; p = r.m_mapSearchPhrase.mfn_p_GetNextAssoc(p)) {
        // Phrases without the save flag are dropped here, so the flags must be set before the
        // record is written.
        if ((p->value.m_dwFlags & kStatFlagSave) == 0) continue;
        if (p->key.mfn_b_IsEmpty() && p->value.m_i64Hits <= 0) continue;  // would read back as the end mark
        if (p->key.mfn_b_IsEmpty())
            ar << std::string();
        else
            WriteString(ar, p->key);
        // Hits are the only counter stored for a phrase; its other numbers are gone after a
        // reload.
        ar << p->value.m_i64Hits;
    }
    // The cast keeps the closing count at eight bytes, the size the reader takes after every key.
    return ar << std::string() << int64_t(0);
}

CKArchive& operator>>(CKArchive& ar, CWebFileStatData& r) {
    r.mfn_v_Reset();
    ar >> static_cast<CBaseWebFileStatData&>(r) >> r.m_dwFileFlags >> r.m_dwSearched;
    for (;;) {
        const char* pKey = nullptr;
        // Asks for the eight bytes of the count along with the key, because pKey points into the
        // archive's own buffer and is still needed after the count is read.
        const int nLen = ar.mfn_i_ReadStringInPlace(pKey, sizeof(int64_t));
        if (nLen < 0) break;
        int64_t i64Hits = 0;
        ar >> i64Hits;  // read ahead with the key: pKey stays valid
        // Both conditions are needed: an empty phrase with 3 hits is a real entry, an empty one
        // with 0 ends the list.
        if (nLen == 0 && i64Hits <= 0) break;
        CWebBaseStatData& phrase = r.m_mapSearchPhrase[pKey];
        // Should a phrase occur twice, the later count replaces the earlier: 3 and then 5 leaves
        // 5, not 8.
        phrase.mfn_v_Reset();
        phrase.m_i64Hits = i64Hits;
    }
    return ar;
}

// --- CFileReferrerStataData ---

CFileReferrerStataData& CFileReferrerStataData::operator=(const CFileReferrerStataData& o) {
    if (this == &o) return *this;
    CWebBaseStatData::operator=(o);
    // Emptied before the map is replaced, as the table holds pointers to the map's old entries.
    // The self-assignment check above keeps a record from losing its table for nothing.
    m_mapReferrerByURLEntry.RemoveAll();
    m_nPairsMadeByURLEntry = 0;
    m_mapReferrer = o.m_mapReferrer;
    return *this;
}

CFileReferrerStataData& CFileReferrerStataData::operator+=(const CFileReferrerStataData& o) {
    CWebBaseStatData::operator+=(o);
    // The lookup table is not extended. New referrers raise the map's count but not
    // m_nPairsMadeByURLEntry: with 3 pairs made and 2 merged in, 5 no longer equals 3, so a miss
    // in the table stops proving that a pair is absent.
    MergeMap(m_mapReferrer, o.m_mapReferrer);
    return *this;
}

void CFileReferrerStataData::mfn_v_Reset() {
    CWebBaseStatData::mfn_v_Reset();
    m_mapReferrerByURLEntry.mfn_v_Release();
    m_nPairsMadeByURLEntry = 0;
    m_mapReferrer.RemoveAll();
}

void CFileReferrerStataData::mfn_v_ClearFlags() {
    m_dwFlags = 0;
    ClearMapFlags(m_mapReferrer);
}

// Adds to the flags the record already has, so one set directly on it survives.
void CFileReferrerStataData::mfn_v_InfectFlags() { InfectFromMap(m_mapReferrer, m_dwFlags); }

CKArchive& operator<<(CKArchive& ar, const CFileReferrerStataData& r) {
    ar << static_cast<const CWebBaseStatData&>(r);
    fn_v_SaveNestedStringMap(ar, r.m_mapReferrer, true);
    return ar;
}

CKArchive& operator>>(CKArchive& ar, CFileReferrerStataData& r) {
    r.mfn_v_Reset();
    ar >> static_cast<CWebBaseStatData&>(r);
    fn_v_LoadNestedStringMap(ar, r.m_mapReferrer);
    return ar;
}

// --- CErrorStatData ---

CErrorStatData& CErrorStatData::operator=(const CErrorStatData& o) {
    if (this == &o) return *this;
    CWebBaseStatData::operator=(o);
    m_mapFile = o.m_mapFile;
    return *this;
}

CErrorStatData& CErrorStatData::operator+=(const CErrorStatData& o) {
    CWebBaseStatData::operator+=(o);
    MergeMap(m_mapFile, o.m_mapFile);
    return *this;
}

void CErrorStatData::mfn_v_Reset() {
    CWebBaseStatData::mfn_v_Reset();
    m_mapFile.RemoveAll();
}

void CErrorStatData::mfn_v_ClearFlags() {
    m_dwFlags = 0;
    ClearMapFlags(m_mapFile);
}

void CErrorStatData::mfn_v_InfectFlags() { InfectFromMap(m_mapFile, m_dwFlags); }

CKArchive& operator<<(CKArchive& ar, const CErrorStatData& r) {
    ar << static_cast<const CWebBaseStatData&>(r);
    // Filters by save flag at both levels: a flagged referrer under an unflagged file is lost with
    // that file, which is why the flags have to be carried up first.
    fn_v_SaveNestedStringMap(ar, r.m_mapFile, true);
    return ar;
}

CKArchive& operator>>(CKArchive& ar, CErrorStatData& r) {
    r.mfn_v_Reset();
    ar >> static_cast<CWebBaseStatData&>(r);
    fn_v_LoadNestedStringMap(ar, r.m_mapFile);
    return ar;
}

// --- CSplittedParameterStatData ---

CSplittedParameterStatData& CSplittedParameterStatData::operator=(const CSplittedParameterStatData& o) {
    if (this == &o) return *this;
    CWebBaseStatData::operator=(o);
    m_mapValue = o.m_mapValue;
    return *this;
}

CSplittedParameterStatData& CSplittedParameterStatData::operator+=(const CSplittedParameterStatData& o) {
    CWebBaseStatData::operator+=(o);
    MergeMap(m_mapValue, o.m_mapValue);
    return *this;
}

void CSplittedParameterStatData::mfn_v_Reset() {
    CWebBaseStatData::mfn_v_Reset();
    m_mapValue.RemoveAll();
}

void CSplittedParameterStatData::mfn_v_ClearFlags() {
    m_dwFlags = 0;
    ClearMapFlags(m_mapValue);
}

void CSplittedParameterStatData::mfn_v_InfectFlags() {
    // Drops the parameter's own flags first: with 2 set here and 1 on a value, the result is 1,
    // where the other records would get 3.
    m_dwFlags = 0;
    InfectFromMap(m_mapValue, m_dwFlags);
}

CKArchive& operator<<(CKArchive& ar, const CSplittedParameterStatData& r) {
    ar << static_cast<const CWebBaseStatData&>(r);
    // Unfiltered, so values are written whatever their flags.
    fn_v_SaveNestedStringMap(ar, r.m_mapValue, false);
    return ar;
}

CKArchive& operator>>(CKArchive& ar, CSplittedParameterStatData& r) {
    r.mfn_v_Reset();
    ar >> static_cast<CWebBaseStatData&>(r);
    fn_v_LoadNestedStringMap(ar, r.m_mapValue);
    return ar;
}

// --- CTrackedFilesStatData ---

CTrackedFilesStatData& CTrackedFilesStatData::operator=(const CTrackedFilesStatData& o) {
    if (this == &o) return *this;
    CWebBaseStatData::operator=(o);
    m_mapFileReferrer = o.m_mapFileReferrer;
    m_mapVisitReferrer = o.m_mapVisitReferrer;
    m_mapQueryString = o.m_mapQueryString;
    m_mapParameter = o.m_mapParameter;
    return *this;
}

CTrackedFilesStatData& CTrackedFilesStatData::operator+=(const CTrackedFilesStatData& o) {
    CWebBaseStatData::operator+=(o);
    MergeMap(m_mapFileReferrer, o.m_mapFileReferrer);
    MergeMap(m_mapVisitReferrer, o.m_mapVisitReferrer);
    // kMaxQueryStrings is not applied in a merge: 4000 and 3000 distinct query strings give 7000.
    MergeMap(m_mapQueryString, o.m_mapQueryString);
    MergeMap(m_mapParameter, o.m_mapParameter);
    return *this;
}

void CTrackedFilesStatData::mfn_v_Reset() {
    CWebBaseStatData::mfn_v_Reset();
    m_mapFileReferrer.RemoveAll();
    m_mapVisitReferrer.RemoveAll();
    m_mapQueryString.RemoveAll();
    m_mapParameter.RemoveAll();
}

void CTrackedFilesStatData::mfn_v_ClearFlags() {
    m_dwFlags = 0;
    ClearMapFlags(m_mapFileReferrer);
    ClearMapFlags(m_mapVisitReferrer);
    ClearMapFlags(m_mapQueryString);
    ClearMapFlags(m_mapParameter);
}

void CTrackedFilesStatData::mfn_v_InfectFlags() {
    InfectFromMap(m_mapFileReferrer, m_dwFlags);
    InfectFromMap(m_mapVisitReferrer, m_dwFlags);
    // Parameters come with flags already rebuilt from their values, so only a flagged value lets a
    // parameter flag this record.
    InfectFromMap(m_mapQueryString, m_dwFlags);
    InfectFromMap(m_mapParameter, m_dwFlags);
}

CKArchive& operator<<(CKArchive& ar, const CTrackedFilesStatData& r) {
    ar << static_cast<const CWebBaseStatData&>(r);
    fn_v_SaveNestedStringMap(ar, r.m_mapFileReferrer, false);
    fn_v_SaveNestedStringMap(ar, r.m_mapVisitReferrer, false);
    fn_v_SaveNestedStringMap(ar, r.m_mapQueryString, false);
    fn_v_SaveNestedStringMap(ar, r.m_mapParameter, false);
    return ar;
}

CKArchive& operator>>(CKArchive& ar, CTrackedFilesStatData& r) {
    r.mfn_v_Reset();
    ar >> static_cast<CWebBaseStatData&>(r);
    // The first three maps share one entry type, so a changed order would load without an error
    // and put the counters in the wrong map.
    fn_v_LoadNestedStringMap(ar, r.m_mapFileReferrer);
    fn_v_LoadNestedStringMap(ar, r.m_mapVisitReferrer);
    fn_v_LoadNestedStringMap(ar, r.m_mapQueryString);
    fn_v_LoadNestedStringMap(ar, r.m_mapParameter);
    return ar;
}
