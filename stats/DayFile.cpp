#include "stats/DayFile.h"

#include <cerrno>
#include <exception>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "app/EventLogManager.h"
#include "base/CapturedLogLines.h"
#include "base/ErrnoText.h"
#include "base/ForkJoin.h"
#include "base/Globals.h"
#include "base/KException.h"
#include "base/KFile.h"
#include "base/MapArchive.h"
#include "stats/PackedPathTree.h"

namespace {
const char* const kUnit = "ExDayStatData";

// Sets the version word of the file being read for one scope.
class CReadVersionScope {
public:
    explicit CReadVersionScope(unsigned int dwVer) : m_dwOld(g_dwReadProfileDatFileVer) {
        g_dwReadProfileDatFileVer = dwVer;
    }
    ~CReadVersionScope() { g_dwReadProfileDatFileVer = m_dwOld; }
    CReadVersionScope(const CReadVersionScope&) = delete;
    CReadVersionScope& operator=(const CReadVersionScope&) = delete;

private:
    unsigned int m_dwOld;
};

[[noreturn]] void ThrowFileError(const char* pcszWhat, const std::string& sPath, int iLine, int iErr = 0) {
    const std::string sMsg = fn_s_WithErrnoText(fn_s_Format("%s %s", pcszWhat, sPath.c_str()), iErr);
    fn_v_LogError(kUnit, iLine, sMsg);
    throw CKLoggedException(sMsg);
}
}  // namespace

namespace {
// The archive form of a day as pieces that follow each other: f(piece) for
// each in file order, piece(ar) writing its part. The one list both for the
// writers on one archive and for pieces written side by side (WriteDay); the
// large tables are pieces of their own.
template <class F>
void DayPartPieces(const CDayStatData& d, F f) {
    f([&d](CKArchive& ar) {
        ar << d.m_tmFirst << d.m_tmLast << d.m_bHasData << d.m_iReserved << d.m_dwReferrerFlags << d.m_TotalData;
        fn_v_SaveFixedStringMap(ar, d.m_mapClientHost);
    });
    f([&d](CKArchive& ar) {
        fn_v_SaveFixedStringMap(ar, d.m_mapRemoteHost);
        fn_v_SaveFixedStringMap(ar, d.m_mapUser);
    });
    f([&d](CKArchive& ar) { fn_v_SaveFixedStringMap(ar, d.m_mapFile); });
    f([&d](CKArchive& ar) {
        fn_v_SaveFixedStringMap(ar, d.m_mapDirectory);
        fn_v_SaveFixedStringMap(ar, d.m_mapFileExt);
        fn_v_SaveFixedStringMap(ar, d.m_mapAgent);
        fn_v_SaveFixedStringMap(ar, d.m_mapHTTPError);
        fn_v_SaveFixedStringMap(ar, d.m_mapWin32Error);
        fn_v_SaveFixedStringMap(ar, d.m_mapFileReferrer);
    });
    f([&d](CKArchive& ar) { fn_v_SaveFixedStringMap(ar, d.m_mapReferrerURL); });
    f([&d](CKArchive& ar) {
        fn_v_SaveFixedStringMap(ar, d.m_mapReferrerSite);
        fn_v_SaveFixedStringMap(ar, d.m_mapTrackedFile);
        fn_v_SaveCounterPtrMap(ar, d.m_mapStayLength);
        ar << d.m_vecSearchEngine;
    });
    f([&d](CKArchive& ar) {
        ar << d.m_PathTree << d.m_vecServerAttack << d.m_vecAdvertising << d.m_vecHourData << d.m_vecFileType;
        fn_v_SaveFixedStringMap(ar, d.m_mapServerName);
        fn_v_SaveFixedStringMap(ar, d.m_mapSiteName);
        fn_v_SaveFixedStringMap(ar, d.m_mapIPPort);
        fn_v_SaveFixedStringMap(ar, d.m_mapComputerName);
        fn_v_SaveFixedStringMap(ar, d.m_mapHostName);
    });
}

template <class F>
void DayPieces(const CExDayStatData& d, F f) {
    DayPartPieces(d, f);
    f([&d](CKArchive& ar) {
        fn_v_SaveFixedStringMap(ar, d.m_mapSearchKeyword);
        fn_v_SaveFixedStringMap(ar, d.m_mapSearchPhrase);
        fn_v_SaveFixedStringMap(ar, d.m_mapOS);
        fn_v_SaveFixedStringMap(ar, d.m_mapSpider);
        fn_v_SaveFixedStringMap(ar, d.m_mapBrowser);
        fn_v_SaveFixedStringMap(ar, d.m_mapTopDomain);
        fn_v_SaveFixedStringMap(ar, d.m_mapDomain);
        fn_v_SaveFixedStringMap(ar, d.m_mapISP);
        fn_v_SaveFixedStringMap(ar, d.m_mapDept);
    });
    f([&d](CKArchive& ar) {
        fn_v_SaveDwordPtrMap(ar, d.m_mapClassCNet);
        fn_v_SaveDwordPtrMap(ar, d.m_mapClassBNet);
        fn_v_SaveDwordPtrMap(ar, d.m_mapClassANet);
        ar << d.m_vecVisitDepth << d.m_IPv4Data << d.m_IPv6Data << d.m_IPv6TunnelData << d.m_vecRegion;
        if (d.m_vecRegion.size() != CExDayStatData::kRegionCount) KVSA_DEBUG_ERROR_HERE();
        fn_v_SaveSimpleFixedStringMap(ar, d.m_mapUniqueVisitor);
    });
}

// Writes each piece on ar at once.
auto OnArchive(CKArchive& ar) {
    return [&ar](auto&& piece) { piece(ar); };
}
}  // namespace

CKArchive& operator<<(CKArchive& ar, const CDayStatData& d) {
    DayPartPieces(d, OnArchive(ar));
    return ar;
}

namespace {
thread_local IDayTableSizer* t_pSizer = nullptr;

// Calls f(table) for the top-level tables of d in file order (the first 19
// for the day part alone).
template <class D, class F>
void ForEachDayPartTable(D& d, F f) {
    f(d.m_mapClientHost);
    f(d.m_mapRemoteHost);
    f(d.m_mapUser);
    f(d.m_mapFile);
    f(d.m_mapDirectory);
    f(d.m_mapFileExt);
    f(d.m_mapAgent);
    f(d.m_mapHTTPError);
    f(d.m_mapWin32Error);
    f(d.m_mapFileReferrer);
    f(d.m_mapReferrerURL);
    f(d.m_mapReferrerSite);
    f(d.m_mapTrackedFile);
    f(d.m_mapStayLength);
    f(d.m_mapServerName);
    f(d.m_mapSiteName);
    f(d.m_mapIPPort);
    f(d.m_mapComputerName);
    f(d.m_mapHostName);
}
template <class D, class F>
void ForEachDayTable(D& d, F f) {
    ForEachDayPartTable(d, f);
    f(d.m_mapSearchKeyword);
    f(d.m_mapSearchPhrase);
    f(d.m_mapOS);
    f(d.m_mapSpider);
    f(d.m_mapBrowser);
    f(d.m_mapTopDomain);
    f(d.m_mapDomain);
    f(d.m_mapISP);
    f(d.m_mapDept);
    f(d.m_mapClassCNet);
    f(d.m_mapClassBNet);
    f(d.m_mapClassANet);
    f(d.m_mapUniqueVisitor);
}

// Reads top-level table iTable with load(), sized by the thread's sizer.
template <class M, class F>
void LoadTable(int iTable, M& map, F load) {
    IDayTableSizer* pSizer = t_pSizer;
    if (pSizer) map.mfn_v_SetEmptyTableSize(pSizer->mfn_n_Before(iTable));
    load();
    if (pSizer) pSizer->mfn_v_After(iTable, map.GetHashTableSize());
}

// The day part's reader; the path tree goes into pPath when given (d's own
// tree is then left as it is).
void ReadDayPart(CKArchive& ar, CDayStatData& d, CPackedPathTree* pPath) {
    ar >> d.m_tmFirst >> d.m_tmLast >> d.m_bHasData >> d.m_iReserved >> d.m_dwReferrerFlags >> d.m_TotalData;
    int i = 0;
    auto str = [&](auto& map) { LoadTable(i++, map, [&] { fn_v_LoadFixedStringMap(ar, map); }); };
    str(d.m_mapClientHost);
    str(d.m_mapRemoteHost);
    str(d.m_mapUser);
    str(d.m_mapFile);
    str(d.m_mapDirectory);
    str(d.m_mapFileExt);
    str(d.m_mapAgent);
    str(d.m_mapHTTPError);
    str(d.m_mapWin32Error);
    str(d.m_mapFileReferrer);
    str(d.m_mapReferrerURL);
    str(d.m_mapReferrerSite);
    str(d.m_mapTrackedFile);
    LoadTable(i++, d.m_mapStayLength, [&] { fn_v_LoadCounterPtrMap(ar, d.m_mapStayLength); });
    ar >> d.m_vecSearchEngine;
    if (pPath)
        pPath->mfn_v_Read(ar);
    else
        ar >> d.m_PathTree;
    ar >> d.m_vecServerAttack >> d.m_vecAdvertising >> d.m_vecHourData >> d.m_vecFileType;
    str(d.m_mapServerName);
    str(d.m_mapSiteName);
    str(d.m_mapIPPort);
    str(d.m_mapComputerName);
    str(d.m_mapHostName);
}
}  // namespace

void fn_v_SetDayTableSizer(IDayTableSizer* pSizer) { t_pSizer = pSizer; }

unsigned int fn_n_GetDayTableSize(const CExDayStatData& day, int iTable) {
    int i = 0;
    unsigned int n = 0;
    ForEachDayTable(day, [&](const auto& map) {
        if (i++ == iTable) n = map.GetHashTableSize();
    });
    return n;
}

CKArchive& operator<<(CKArchive& ar, const CExDayStatData& d) {
    DayPieces(d, OnArchive(ar));
    return ar;
}

namespace {
void ReadDay(CKArchive& ar, CExDayStatData& d, CPackedPathTree* pPath) {
    ReadDayPart(ar, d, pPath);
    int i = 19;
    auto str = [&](auto& map) { LoadTable(i++, map, [&] { fn_v_LoadFixedStringMap(ar, map); }); };
    auto net = [&](auto& map) { LoadTable(i++, map, [&] { fn_v_LoadDwordPtrMap(ar, map); }); };
    str(d.m_mapSearchKeyword);
    str(d.m_mapSearchPhrase);
    str(d.m_mapOS);
    str(d.m_mapSpider);
    str(d.m_mapBrowser);
    str(d.m_mapTopDomain);
    str(d.m_mapDomain);
    str(d.m_mapISP);
    str(d.m_mapDept);
    net(d.m_mapClassCNet);
    net(d.m_mapClassBNet);
    net(d.m_mapClassANet);
    ar >> d.m_vecVisitDepth >> d.m_IPv4Data >> d.m_IPv6Data >> d.m_IPv6TunnelData;
    // Read into the records the day already has (each is made new first).
    fn_v_LoadVector(ar, d.m_vecRegion);
    d.m_mapUniqueVisitor.RemoveAll();
    LoadTable(i++, d.m_mapUniqueVisitor, [&] {
        if (g_dwReadProfileDatFileVer > 0x100FF) fn_v_LoadSimpleFixedStringMap(ar, d.m_mapUniqueVisitor);
    });
    if (!d.m_mapUniqueVisitor.IsEmpty()) d.m_TotalData.m_i64UniqueVisitors = d.m_mapUniqueVisitor.GetCount();
}

// The mark of an open-day state whose referring sites are not folded yet,
// after the day: the search visits of its sites follow.
constexpr unsigned int kOpenSitesMark = 0x4E45504F;  // "OPEN"

void WriteOpenSites(CKArchive& ar, const CExDayStatData& day) {
    kfixed_stringmap<int> visits;
    for (auto& e : day.m_mapReferrerSite)
        if (e.value.m_i64Hits > 0 && e.value.m_iSearchVisits != 0) visits[e.key.c_str()] = e.value.m_iSearchVisits;
    ar << kOpenSitesMark;
    fn_v_SaveSimpleFixedStringMap(ar, visits);
}

void ReadOpenSites(CKArchive& ar, CExDayStatData& day, const std::string& sPath) {
    unsigned int dwMark = 0;
    ar >> dwMark;
    if (dwMark != kOpenSitesMark) throw CKException(fn_s_Format("bytes after the end of %s", sPath.c_str()));
    kfixed_stringmap<int> visits;
    fn_v_LoadSimpleFixedStringMap(ar, visits);
    for (auto& e : visits) {
        CReferrerSiteStatData* pSite = nullptr;
        if (day.m_mapReferrerSite.Lookup(e.key.c_str(), pSite)) pSite->m_iSearchVisits = e.value;
    }
    day.m_bReferrerSitesOpen = true;
}

// The visit-depth buckets the day counts its stored visitors in: int32
// count, then per visitor its key, the int32 bucket and the int32 depth of
// its last visit (m_iLastVisitDepth). Only visitors the client-host table
// holds are written; a key it does not hold is skipped.
void WriteDepthsCounted(CKArchive& ar, const CExDayStatData& d) {
    int n = 0;
    for (auto& e : d.m_mapClientHost)
        if (kvsa_detail::IsSaved(e.value) && e.value.m_iDepthCounted >= 0) ++n;
    ar << n;
    for (auto& e : d.m_mapClientHost) {
        if (!kvsa_detail::IsSaved(e.value) || e.value.m_iDepthCounted < 0) continue;
        WriteString(ar, e.key);
        ar << e.value.m_iDepthCounted << e.value.m_iLastVisitDepth;
    }
}

void ReadDepthsCounted(CKArchive& ar, CExDayStatData& d) {
    const int n = fn_i_ReadArchiveCount(ar, KArchiveMinBytes<CFixedStrMapKeyString>::value + 8);
    const int iMax = static_cast<int>(CExDayStatData::kVisitDepthCount) - 1;
    for (int i = 0; i < n; ++i) {
        const char* pKey = nullptr;
        if (ar.mfn_i_ReadStringInPlace(pKey, 8) < 0) throw CKException("damaged visit depths");
        int iBucket = -1, iLast = -1;
        ar >> iBucket >> iLast;  // read ahead with the key: pKey stays valid
        CClientHostStatData* pV = nullptr;
        if (iBucket < 0 || iBucket > iMax || !d.m_mapClientHost.Lookup(pKey, pV)) continue;
        pV->m_iDepthCounted = iBucket;
        pV->m_iLastVisitDepth = iLast >= 0 && iLast <= iMax ? iLast : -1;
    }
}

// The version word, then the day; the file must end with it (an open-day
// state, bOpenState, may go on with its unfolded sites).
// file is open for reading at its start; sPath names it in messages.
void LoadDayFrom(CKFile& file, const std::string& sPath, CExDayStatData& day, CPackedPathTree* pPath, bool bOpenState) {
    CKArchive ar(&file, CKArchive::load);
    unsigned int dwVer = 0;
    ar >> dwVer;
    // A newer writer's layout is unknown here, and bytes after the last
    // field mean the file is not what its version says: both are damage,
    // not data to guess at.
    if (dwVer > g_dwProfileDatFileVer)
        throw CKException(fn_s_Format("unknown version 0x%x of %s", dwVer, sPath.c_str()));
    CReadVersionScope version(dwVer);
    ReadDay(ar, day, pPath);
    if (dwVer > 0x10103)
        ar >> day.m_AddressSet;
    else
        day.m_AddressSet.mfn_v_Reset();
    if (dwVer > 0x10104) ReadDepthsCounted(ar, day);
    day.m_bReferrerSitesOpen = false;
    if (bOpenState && ar.mfn_i64_GetBytesLeft() != 0) ReadOpenSites(ar, day, sPath);
    if (ar.mfn_i64_GetBytesLeft() != 0) throw CKException(fn_s_Format("bytes after the end of %s", sPath.c_str()));
}

void LoadDayFile(const std::string& sPath, CExDayStatData& day, CPackedPathTree* pPath, bool bOpenState = false) {
    CKFile file;
    if (!file.mfn_b_Open(sPath, "rb")) ThrowFileError("failed in opening", sPath, __LINE__);
    LoadDayFrom(file, sPath, day, pPath, bOpenState);
}
}  // namespace

CKArchive& operator>>(CKArchive& ar, CDayStatData& d) {
    ReadDayPart(ar, d, nullptr);
    return ar;
}

CKArchive& operator>>(CKArchive& ar, CExDayStatData& d) {
    ReadDay(ar, d, nullptr);
    return ar;
}

namespace {
// The pieces of a day file: the version word, the day, its address set and
// depths; an open-day state (bOpenState) goes on with the sites it has not
// folded yet.
template <class F>
void DayFilePieces(const CExDayStatData& day, bool bOpenState, F f) {
    f([](CKArchive& ar) { ar << g_dwProfileDatFileVer; });
    DayPieces(day, f);
    f([&day, bOpenState](CKArchive& ar) {
        ar << day.m_AddressSet;
        WriteDepthsCounted(ar, day);
        if (bOpenState && day.m_bReferrerSitesOpen) WriteOpenSites(ar, day);
    });
}

// The bytes of each piece, encoded on up to nThreads threads into memory
// archives of their own. The pieces only read the day. The lines of the
// other threads (an archive's error) are written here, in piece order,
// before the first failure is thrown; the calling thread's go out at once
// (a thread has one capture at a time, and the caller may be in its own).
std::vector<std::string> PieceBytes(const CExDayStatData& day, bool bOpenState, size_t nThreads,
                                    const std::string& sPath) {
    std::vector<std::function<void(CKArchive&)>> vecPieces;
    DayFilePieces(day, bOpenState, [&vecPieces](auto&& piece) { vecPieces.emplace_back(piece); });
    std::vector<std::string> vecBytes(vecPieces.size());
    std::vector<CCapturedLogLines> vecLines(vecPieces.size());
    std::exception_ptr pError;
    try {
        const std::thread::id caller = std::this_thread::get_id();
        fn_v_ForEachIndex(vecPieces.size(), nThreads, [&](size_t i) {
            std::optional<CCapturedLogLines::CCapture> capture;
            if (std::this_thread::get_id() != caller) capture.emplace(vecLines[i]);
            CKFile file;
            if (!file.mfn_b_OpenMemoryWrite(sPath)) ThrowFileError("failed in creating", sPath, __LINE__, ENOMEM);
            CKArchive ar(&file, CKArchive::store);
            vecPieces[i](ar);
            ar.Close();
            vecBytes[i] = file.mfn_s_CloseMemoryWrite();
        });
    } catch (...) {
        pError = std::current_exception();
    }
    for (CCapturedLogLines& lines : vecLines) lines.mfn_v_Replay();
    if (pError) std::rethrow_exception(pError);
    return vecBytes;
}

// The version word and the day, on one thread or (nThreads > 1) in pieces
// side by side, appended in their order: the same bytes either way.
void WriteDay(CKArchive& ar, const CExDayStatData& day, bool bOpenState, size_t nThreads, const std::string& sPath) {
    if (nThreads <= 1) {
        DayFilePieces(day, bOpenState, OnArchive(ar));
    } else {
        for (const std::string& s : PieceBytes(day, bOpenState, nThreads, sPath))
            ar.Write(s.data(), static_cast<unsigned int>(s.size()));
    }
    ar.Close();
}

// The day file of day at sPath through a safe write.
void SaveDay(const std::string& sPath, const CExDayStatData& day, bool bOpenState, size_t nThreads) {
    CKFile file;
    if (!file.mfn_b_OpenSafeWrite(sPath, kStatFileMode))
        ThrowFileError("failed in creating", sPath, __LINE__, file.mfn_i_GetLastError());
    CKArchive ar(&file, CKArchive::store);
    WriteDay(ar, day, bOpenState, nThreads, sPath);
    if (!file.mfn_b_CommitSafeWrite()) ThrowFileError("failed in writing", sPath, __LINE__, file.mfn_i_GetLastError());
}
}  // namespace

void fn_v_SaveDayFile(const std::string& sPath, const CExDayStatData& day, size_t nThreads) {
    SaveDay(sPath, day, false, nThreads);
}

void fn_v_SaveOpenDayFile(const std::string& sPath, const CExDayStatData& day, size_t nThreads) {
    SaveDay(sPath, day, true, nThreads);
}

std::string fn_s_GetDayFileBytes(const std::string& sPath, const CExDayStatData& day, size_t nThreads) {
    CKFile file;
    if (!file.mfn_b_OpenMemoryWrite(sPath)) ThrowFileError("failed in creating", sPath, __LINE__, ENOMEM);
    CKArchive ar(&file, CKArchive::store);
    WriteDay(ar, day, false, nThreads, sPath);
    return file.mfn_s_CloseMemoryWrite();
}

void fn_v_WriteDayFileInPlace(const std::string& sPath, const std::string& sBytes) {
    CKFile file;
    if (!file.mfn_b_OpenNewInPlace(sPath, kStatFileMode))
        ThrowFileError("failed in creating", sPath, __LINE__, file.mfn_i_GetLastError());
    const auto n = static_cast<unsigned int>(sBytes.size());
    if (file.Write(sBytes.data(), n) != n || !file.mfn_b_CommitSafeWrite())
        ThrowFileError("failed in writing", sPath, __LINE__, file.mfn_i_GetLastError());
}

void fn_v_LoadDayFile(const std::string& sPath, CExDayStatData& day) { LoadDayFile(sPath, day, nullptr); }

void fn_v_LoadOpenDayFile(const std::string& sPath, CExDayStatData& day) { LoadDayFile(sPath, day, nullptr, true); }

void fn_v_LoadDayFileForSum(const std::string& sPath, CExDayStatData& day, CPackedPathTree& path) {
    LoadDayFile(sPath, day, &path);
}

void fn_v_LoadDayBytesForSum(const std::string& sBytes, const std::string& sPath, CExDayStatData& day,
                             CPackedPathTree& path) {
    CKFile file;
    if (!file.mfn_b_OpenMemoryRead(sBytes, sPath)) ThrowFileError("failed in opening", sPath, __LINE__);
    LoadDayFrom(file, sPath, day, &path, false);
}
