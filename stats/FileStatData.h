// Records of requested URLs:
// - CBaseWebFileStatData: the per-URL numbers (entries, exits, bounces, file
//   type, stay, time taken, attack pattern); also a URL's value per day in
//   the report data file.
// - CWebFileStatData: one URL of the day's file map, with its spider flag,
//   searched count and the search phrases that led to it, and run-time links
//   to its directory, extension and default-document alias records (not
//   owned, not copied, not stored).
// - CErrorStatData: one status code with the files that failed with it.
// - CFileReferrerStataData: one file with the URLs that referred to it (under
//   an error, and as a stolen object).
// - CSplittedParameterStatData: one URL parameter of a tracked file with its
//   values.
// - CTrackedFilesStatData: one tracked file with its referrers, visit
//   referrers, query strings and parameters.
//
// Archive forms: the base form, the record's own fields, then each sub-map
// as key (key form) and entry, closed by an empty string-form key and a
// default entry. Error and file-referrer records write only sub-entries with
// the save flag, parameter and tracked-file records every sub-entry; a file
// record writes its flagged phrases as string-form phrase and int64 hits,
// closed by an empty string and int64 0. No sub-entry whose empty key and
// hits <= 0 would read back as the end mark is written. Readers reset the
// record first; every record read has flags 0.
#pragma once

#include "base/FixedStringMap.h"
#include "base/FlatPtrMap.h"
#include "base/PtrMap.h"
#include "stats/BaseStatData.h"

using CBaseStatMap = kfixed_stringmap<CWebBaseStatData, CWebBaseStatData&>;

class CBaseWebFileStatData : public CWebBaseStatData {
public:
    static constexpr int kFileTypeUnclassified = -2;
    static constexpr int kFileTypeUnknown = -1;

    void mfn_v_Reset() { *this = CBaseWebFileStatData(); }
    // Counts added; file type and attack index taken from o.
    CBaseWebFileStatData& operator+=(const CBaseWebFileStatData& o);

    unsigned int m_dwEntries = 0;
    unsigned int m_dwExits = 0;
    unsigned int m_dwBounces = 0;
    int m_iFileType = kFileTypeUnclassified;  // index in the file-type list; 0 page files
    int64_t m_i64StayLength = 0;  // seconds
    int64_t m_i64TimeTaken = 0;  // sum of the time-taken field
    int m_iAttackIndex = -1;  // server-attack pattern in the URL, -1 none
};
CKArchive& operator<<(CKArchive& ar, const CBaseWebFileStatData& r);
CKArchive& operator>>(CKArchive& ar, CBaseWebFileStatData& r);
template <>
struct KArchiveMinBytes<CBaseWebFileStatData> {
    static constexpr unsigned int value = 68;
};

class CFileReferrerStataData;
struct CLaneShadow;

class CWebFileStatData final : public CBaseWebFileStatData {
public:
    static constexpr unsigned int kFileFlagSpider = 1u;  // requested by a spider

    CWebFileStatData() = default;
    CWebFileStatData(const CWebFileStatData& o) : CBaseWebFileStatData() { *this = o; }
    // Copies the numbers and phrases; the links and m_iDefaultPagePos stay.
    CWebFileStatData& operator=(const CWebFileStatData& o);
    CWebFileStatData& operator+=(const CWebFileStatData& o);
    void mfn_v_Reset();
    void mfn_v_ClearFlags() override;

    unsigned int m_dwFileFlags = 0;
    unsigned int m_dwSearched = 0;  // requests that came with a search phrase
    CBaseStatMap m_mapSearchPhrase;
    int m_iDefaultPagePos = 0;  // length before the default document name
    CWebBaseStatData* m_pDirectory = nullptr;
    CWebBaseStatData* m_pFileExt = nullptr;
    CWebFileStatData* m_pAliasOf = nullptr;
    // The same day's stolen-object entry of this file once the analysis has
    // made it; not copied or stored.
    CFileReferrerStataData* m_pStolenObject = nullptr;
    // The counters the analysis's visitor lane keeps for this entry while it
    // runs (analysis/LaneShadows.h); not copied or stored.
    CLaneShadow* m_pLaneShadow = nullptr;
};
CKArchive& operator<<(CKArchive& ar, const CWebFileStatData& r);
CKArchive& operator>>(CKArchive& ar, CWebFileStatData& r);
template <>
struct KArchiveMinBytes<CWebFileStatData> {
    static constexpr unsigned int value = 68 + 8 + 5 + 8;
};

class CFileReferrerStataData final : public CWebBaseStatData {
public:
    CFileReferrerStataData() = default;
    CFileReferrerStataData(const CFileReferrerStataData& o) : CWebBaseStatData() { *this = o; }
    CFileReferrerStataData& operator=(const CFileReferrerStataData& o);
    CFileReferrerStataData& operator+=(const CFileReferrerStataData& o);
    void mfn_v_Reset();
    void mfn_v_ClearFlags() override;
    void mfn_v_InfectFlags() override;

    CBaseStatMap m_mapReferrer;  // referring URL ("" when none) -> counters
    // Entries of m_mapReferrer by the address of the same day's
    // referrer-URL entry of their key, so that the analysis finds a pair it
    // has met before without a string lookup. Run-time only: never copied,
    // merged or stored, emptied whenever m_mapReferrer is replaced or
    // emptied.
    CFlatPtrMap<CWebBaseStatData*> m_mapReferrerByURLEntry;
    // Pairs the analysis made for a URL entry m_mapReferrerByURLEntry did
    // not know, from a key without a NUL; reset with that table. While it
    // equals m_mapReferrer's count, every pair is the pair of a URL entry
    // that table knows, so a URL entry it does not know (with a NUL-free
    // key) has no pair yet.
    unsigned int m_nPairsMadeByURLEntry = 0;
};
CKArchive& operator<<(CKArchive& ar, const CFileReferrerStataData& r);
CKArchive& operator>>(CKArchive& ar, CFileReferrerStataData& r);
template <>
struct KArchiveMinBytes<CFileReferrerStataData> {
    static constexpr unsigned int value = 32 + 5 + 32;
};

class CErrorStatData final : public CWebBaseStatData {
public:
    CErrorStatData() = default;
    CErrorStatData(const CErrorStatData& o) : CWebBaseStatData() { *this = o; }
    CErrorStatData& operator=(const CErrorStatData& o);
    CErrorStatData& operator+=(const CErrorStatData& o);
    void mfn_v_Reset();
    void mfn_v_ClearFlags() override;
    void mfn_v_InfectFlags() override;

    // Failing file ("" when the record had none) -> counters and referrers.
    kfixed_stringmap<CFileReferrerStataData, CFileReferrerStataData&> m_mapFile;
};
CKArchive& operator<<(CKArchive& ar, const CErrorStatData& r);
CKArchive& operator>>(CKArchive& ar, CErrorStatData& r);
template <>
struct KArchiveMinBytes<CErrorStatData> {
    static constexpr unsigned int value = 32 + 5 + 69;
};

class CSplittedParameterStatData final : public CWebBaseStatData {
public:
    CSplittedParameterStatData() = default;
    CSplittedParameterStatData(const CSplittedParameterStatData& o) : CWebBaseStatData() { *this = o; }
    CSplittedParameterStatData& operator=(const CSplittedParameterStatData& o);
    CSplittedParameterStatData& operator+=(const CSplittedParameterStatData& o);
    void mfn_v_Reset();
    void mfn_v_ClearFlags() override;
    // Own flags become exactly the OR of the values' flags.
    void mfn_v_InfectFlags() override;

    CBaseStatMap m_mapValue;  // parameter value -> counters
};
CKArchive& operator<<(CKArchive& ar, const CSplittedParameterStatData& r);
CKArchive& operator>>(CKArchive& ar, CSplittedParameterStatData& r);
template <>
struct KArchiveMinBytes<CSplittedParameterStatData> {
    static constexpr unsigned int value = 32 + 5 + 32;
};

class CTrackedFilesStatData final : public CWebBaseStatData {
public:
    // The analysis counts query strings only while fewer keys than this exist.
    static constexpr unsigned int kMaxQueryStrings = 5000;

    CTrackedFilesStatData() = default;
    CTrackedFilesStatData(const CTrackedFilesStatData& o) : CWebBaseStatData() { *this = o; }
    CTrackedFilesStatData& operator=(const CTrackedFilesStatData& o);
    CTrackedFilesStatData& operator+=(const CTrackedFilesStatData& o);
    void mfn_v_Reset();
    void mfn_v_ClearFlags() override;
    void mfn_v_InfectFlags() override;

    CBaseStatMap m_mapFileReferrer;  // referrer of the request -> counters
    CBaseStatMap m_mapVisitReferrer;  // referrer that started the visit -> counters
    CBaseStatMap m_mapQueryString;  // whole query string -> counters
    kfixed_stringmap<CSplittedParameterStatData, CSplittedParameterStatData&> m_mapParameter;
};
CKArchive& operator<<(CKArchive& ar, const CTrackedFilesStatData& r);
CKArchive& operator>>(CKArchive& ar, CTrackedFilesStatData& r);
template <>
struct KArchiveMinBytes<CTrackedFilesStatData> {
    static constexpr unsigned int value = 32 + 3 * 37 + 5 + 69;
};
