#include "stats/DayFile.h"

#include "app/EventLogManager.h"
#include "base/Globals.h"
#include "base/KException.h"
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

[[noreturn]] void ThrowFileError(const char* pcszWhat, const std::string& sPath, int iLine) {
    const std::string sMsg = fn_s_Format("%s %s", pcszWhat, sPath.c_str());
    fn_v_LogError(kUnit, iLine, sMsg);
    throw CKException(sMsg);
}
}  // namespace

CKArchive& operator<<(CKArchive& ar, const CDayStatData& d) {
    ar << d.m_tmFirst << d.m_tmLast << d.m_bHasData << d.m_iReserved << d.m_dwReferrerFlags << d.m_TotalData;
    fn_v_SaveFixedStringMap(ar, d.m_mapClientHost);
    fn_v_SaveFixedStringMap(ar, d.m_mapRemoteHost);
    fn_v_SaveFixedStringMap(ar, d.m_mapUser);
    fn_v_SaveFixedStringMap(ar, d.m_mapFile);
    fn_v_SaveFixedStringMap(ar, d.m_mapDirectory);
    fn_v_SaveFixedStringMap(ar, d.m_mapFileExt);
    fn_v_SaveFixedStringMap(ar, d.m_mapAgent);
    fn_v_SaveFixedStringMap(ar, d.m_mapHTTPError);
    fn_v_SaveFixedStringMap(ar, d.m_mapWin32Error);
    fn_v_SaveFixedStringMap(ar, d.m_mapFileReferrer);
    fn_v_SaveFixedStringMap(ar, d.m_mapReferrerURL);
    fn_v_SaveFixedStringMap(ar, d.m_mapReferrerSite);
    fn_v_SaveFixedStringMap(ar, d.m_mapTrackedFile);
    fn_v_SaveCounterPtrMap(ar, d.m_mapStayLength);
    ar << d.m_vecSearchEngine << d.m_PathTree << d.m_vecServerAttack << d.m_vecAdvertising << d.m_vecHourData
       << d.m_vecFileType;
    fn_v_SaveFixedStringMap(ar, d.m_mapServerName);
    fn_v_SaveFixedStringMap(ar, d.m_mapSiteName);
    fn_v_SaveFixedStringMap(ar, d.m_mapIPPort);
    fn_v_SaveFixedStringMap(ar, d.m_mapComputerName);
    fn_v_SaveFixedStringMap(ar, d.m_mapHostName);
    return ar;
}

namespace {
// The day part's reader; the path tree goes into pPath when given (d's own
// tree is then left as it is).
void ReadDayPart(CKArchive& ar, CDayStatData& d, CPackedPathTree* pPath) {
    ar >> d.m_tmFirst >> d.m_tmLast >> d.m_bHasData >> d.m_iReserved >> d.m_dwReferrerFlags >> d.m_TotalData;
    fn_v_LoadFixedStringMap(ar, d.m_mapClientHost);
    fn_v_LoadFixedStringMap(ar, d.m_mapRemoteHost);
    fn_v_LoadFixedStringMap(ar, d.m_mapUser);
    fn_v_LoadFixedStringMap(ar, d.m_mapFile);
    fn_v_LoadFixedStringMap(ar, d.m_mapDirectory);
    fn_v_LoadFixedStringMap(ar, d.m_mapFileExt);
    fn_v_LoadFixedStringMap(ar, d.m_mapAgent);
    fn_v_LoadFixedStringMap(ar, d.m_mapHTTPError);
    fn_v_LoadFixedStringMap(ar, d.m_mapWin32Error);
    fn_v_LoadFixedStringMap(ar, d.m_mapFileReferrer);
    fn_v_LoadFixedStringMap(ar, d.m_mapReferrerURL);
    fn_v_LoadFixedStringMap(ar, d.m_mapReferrerSite);
    fn_v_LoadFixedStringMap(ar, d.m_mapTrackedFile);
    fn_v_LoadCounterPtrMap(ar, d.m_mapStayLength);
    ar >> d.m_vecSearchEngine;
    if (pPath)
        pPath->mfn_v_Read(ar);
    else
        ar >> d.m_PathTree;
    ar >> d.m_vecServerAttack >> d.m_vecAdvertising >> d.m_vecHourData >> d.m_vecFileType;
    fn_v_LoadFixedStringMap(ar, d.m_mapServerName);
    fn_v_LoadFixedStringMap(ar, d.m_mapSiteName);
    fn_v_LoadFixedStringMap(ar, d.m_mapIPPort);
    fn_v_LoadFixedStringMap(ar, d.m_mapComputerName);
    fn_v_LoadFixedStringMap(ar, d.m_mapHostName);
}
}  // namespace

CKArchive& operator<<(CKArchive& ar, const CExDayStatData& d) {
    ar << static_cast<const CDayStatData&>(d);
    fn_v_SaveFixedStringMap(ar, d.m_mapSearchKeyword);
    fn_v_SaveFixedStringMap(ar, d.m_mapSearchPhrase);
    fn_v_SaveFixedStringMap(ar, d.m_mapOS);
    fn_v_SaveFixedStringMap(ar, d.m_mapSpider);
    fn_v_SaveFixedStringMap(ar, d.m_mapBrowser);
    fn_v_SaveFixedStringMap(ar, d.m_mapTopDomain);
    fn_v_SaveFixedStringMap(ar, d.m_mapDomain);
    fn_v_SaveFixedStringMap(ar, d.m_mapISP);
    fn_v_SaveFixedStringMap(ar, d.m_mapDept);
    fn_v_SaveDwordPtrMap(ar, d.m_mapClassCNet);
    fn_v_SaveDwordPtrMap(ar, d.m_mapClassBNet);
    fn_v_SaveDwordPtrMap(ar, d.m_mapClassANet);
    ar << d.m_vecVisitDepth << d.m_IPv4Data << d.m_IPv6Data << d.m_IPv6TunnelData << d.m_vecRegion;
    if (d.m_vecRegion.size() != CExDayStatData::kRegionCount) KVSA_DEBUG_ERROR_HERE();
    fn_v_SaveSimpleFixedStringMap(ar, d.m_mapUniqueVisitor);
    return ar;
}

namespace {
void ReadDay(CKArchive& ar, CExDayStatData& d, CPackedPathTree* pPath) {
    ReadDayPart(ar, d, pPath);
    fn_v_LoadFixedStringMap(ar, d.m_mapSearchKeyword);
    fn_v_LoadFixedStringMap(ar, d.m_mapSearchPhrase);
    fn_v_LoadFixedStringMap(ar, d.m_mapOS);
    fn_v_LoadFixedStringMap(ar, d.m_mapSpider);
    fn_v_LoadFixedStringMap(ar, d.m_mapBrowser);
    fn_v_LoadFixedStringMap(ar, d.m_mapTopDomain);
    fn_v_LoadFixedStringMap(ar, d.m_mapDomain);
    fn_v_LoadFixedStringMap(ar, d.m_mapISP);
    fn_v_LoadFixedStringMap(ar, d.m_mapDept);
    fn_v_LoadDwordPtrMap(ar, d.m_mapClassCNet);
    fn_v_LoadDwordPtrMap(ar, d.m_mapClassBNet);
    fn_v_LoadDwordPtrMap(ar, d.m_mapClassANet);
    ar >> d.m_vecVisitDepth >> d.m_IPv4Data >> d.m_IPv6Data >> d.m_IPv6TunnelData >> d.m_vecRegion;
    d.m_mapUniqueVisitor.RemoveAll();
    if (g_dwReadProfileDatFileVer > 0x100FF) {
        fn_v_LoadSimpleFixedStringMap(ar, d.m_mapUniqueVisitor);
        if (!d.m_mapUniqueVisitor.IsEmpty()) d.m_TotalData.m_i64UniqueVisitors = d.m_mapUniqueVisitor.GetCount();
    }
}

// The version word, then the day; the file must end with it.
void LoadDayFile(const std::string& sPath, CExDayStatData& day, CPackedPathTree* pPath) {
    CKFile file;
    if (!file.mfn_b_Open(sPath, "rb")) ThrowFileError("failed in opening", sPath, __LINE__);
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
    if (ar.mfn_i64_GetBytesLeft() != 0) throw CKException(fn_s_Format("bytes after the end of %s", sPath.c_str()));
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

void fn_v_SaveDayFile(const std::string& sPath, const CExDayStatData& day) {
    CKFile file;
    if (!file.mfn_b_OpenSafeWrite(sPath, kStatFileMode)) ThrowFileError("failed in creating", sPath, __LINE__);
    CKArchive ar(&file, CKArchive::store);
    ar << g_dwProfileDatFileVer << day;
    ar.Close();
    if (!file.mfn_b_CommitSafeWrite()) ThrowFileError("failed in writing", sPath, __LINE__);
}

void fn_v_LoadDayFile(const std::string& sPath, CExDayStatData& day) { LoadDayFile(sPath, day, nullptr); }

void fn_v_LoadDayFileForSum(const std::string& sPath, CExDayStatData& day, CPackedPathTree& path) {
    LoadDayFile(sPath, day, &path);
}
