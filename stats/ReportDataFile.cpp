// File form of a period data set, used to trim a period that outgrows
// memory: the flagged part is written out, the set reset, and read back.
#include "app/EventLogManager.h"
#include "base/Globals.h"
#include "base/KException.h"
#include "base/MapArchive.h"
#include "stats/WebReportData.h"

namespace {
const char* const kUnit = "WebReportData";

// iLine is the caller's line, so the log points to the failing step and not to this helper.
// "failed in opening" and the path day.dat give "failed in opening day.dat" for both log and
// exception.
[[noreturn]] void ThrowFileError(const char* pcszWhat, const std::string& sPath, int iLine) {
    const std::string sMsg = fn_s_Format("%s %s", pcszWhat, sPath.c_str());
    fn_v_LogError(kUnit, iLine, sMsg);
    throw CKLoggedException(sMsg);
}
}  // namespace

// The order of the writes is the file format: no table is labelled here, so mfn_b_Load has to read
// in exactly this sequence. Two lines swapped on one side only would put site names into the
// server table.
bool CWebReportData::mfn_b_Save(CKArchive& ar) {
    ar << static_cast<const CExDayStatData&>(*this);
    ar << m_mapDayData << m_mapMonthData;
    ar << m_vecDayOfWeekData;
    ar << m_vecDailyFileType << m_vecDailySearchEngine << m_vecDailyRegion;
    // Writing takes the daily table and its namesake without days; the loading call takes the
    // daily one alone.
    fn_b_SaveDailyStringMapData(ar, m_mapDailyServerName, m_mapServerName);
    fn_b_SaveDailyStringMapData(ar, m_mapDailySiteName, m_mapSiteName);
    fn_b_SaveDailyStringMapData(ar, m_mapDailyIPPort, m_mapIPPort);
    fn_b_SaveDailyStringMapData(ar, m_mapDailyComputerName, m_mapComputerName);
    fn_b_SaveDailyStringMapData(ar, m_mapDailyHostName, m_mapHostName);
    fn_b_SaveDailyStringMapData(ar, m_mapDailyFile, m_mapFile);
    fn_b_SaveDailyStringMapData(ar, m_mapDailyDirectory, m_mapDirectory);
    fn_b_SaveDailyStringMapData(ar, m_mapDailyFileExt, m_mapFileExt);
    fn_b_SaveDailyStringMapData(ar, m_mapDailyHTTPError, m_mapHTTPError);
    fn_b_SaveDailyStringMapData(ar, m_mapDailyReferrerURL, m_mapReferrerURL);
    fn_b_SaveDailyStringMapData(ar, m_mapDailyReferrerSite, m_mapReferrerSite);
    fn_b_SaveDailyStringMapData(ar, m_mapDailyTrackedFile, m_mapTrackedFile);
    fn_b_SaveDailyStringMapData(ar, m_mapDailySearchKeyword, m_mapSearchKeyword);
    fn_b_SaveDailyStringMapData(ar, m_mapDailySearchPhrase, m_mapSearchPhrase);
    fn_b_SaveDailyStringMapData(ar, m_mapDailyOS, m_mapOS);
    fn_b_SaveDailyStringMapData(ar, m_mapDailySpider, m_mapSpider);
    fn_b_SaveDailyStringMapData(ar, m_mapDailyBrowser, m_mapBrowser);
    fn_b_SaveDailyStringMapData(ar, m_mapDailyDept, m_mapDept);
    return true;
}

bool CWebReportData::mfn_b_Load(CKArchive& ar) {
    // Empties the set first, so the result is the file's content and not a merge with it.
    mfn_v_Reset();
    // The file is always written in the current layout.
    g_dwReadProfileDatFileVer = g_dwProfileDatFileVer;
    // The version must be set before this first read, since record forms depend on it: with one of
    // 0x10100 or less, the 16 bytes of visit counts and stay in a referrer form would be left
    // unread and shift all that follows.
    ar >> static_cast<CExDayStatData&>(*this);
    ar >> m_mapDayData >> m_mapMonthData;
    ar >> m_vecDayOfWeekData;
    ar >> m_vecDailyFileType >> m_vecDailySearchEngine >> m_vecDailyRegion;
    fn_b_LoadDailyStringMapData(ar, m_mapDailyServerName);
    fn_b_LoadDailyStringMapData(ar, m_mapDailySiteName);
    fn_b_LoadDailyStringMapData(ar, m_mapDailyIPPort);
    fn_b_LoadDailyStringMapData(ar, m_mapDailyComputerName);
    fn_b_LoadDailyStringMapData(ar, m_mapDailyHostName);
    fn_b_LoadDailyStringMapData(ar, m_mapDailyFile);
    fn_b_LoadDailyStringMapData(ar, m_mapDailyDirectory);
    fn_b_LoadDailyStringMapData(ar, m_mapDailyFileExt);
    fn_b_LoadDailyStringMapData(ar, m_mapDailyHTTPError);
    fn_b_LoadDailyStringMapData(ar, m_mapDailyReferrerURL);
    fn_b_LoadDailyStringMapData(ar, m_mapDailyReferrerSite);
    fn_b_LoadDailyStringMapData(ar, m_mapDailyTrackedFile);
    fn_b_LoadDailyStringMapData(ar, m_mapDailySearchKeyword);
    fn_b_LoadDailyStringMapData(ar, m_mapDailySearchPhrase);
    fn_b_LoadDailyStringMapData(ar, m_mapDailyOS);
    fn_b_LoadDailyStringMapData(ar, m_mapDailySpider);
    fn_b_LoadDailyStringMapData(ar, m_mapDailyBrowser);
    fn_b_LoadDailyStringMapData(ar, m_mapDailyDept);
    return true;
}

void fn_v_SaveReportDataFile(const std::string& sPath, CWebReportData& set) {
    CKFile file;
    if (!file.mfn_b_OpenSafeWrite(sPath, kStatFileMode)) ThrowFileError("failed in creating", sPath, __LINE__);
    CKArchive ar(&file, CKArchive::store);
    set.mfn_b_Save(ar);
    ar.Close();
    // Reached only when saving and closing did not throw. The archive is closed first so that
    // nothing goes through it to the file after the commit.
    if (!file.mfn_b_CommitSafeWrite()) ThrowFileError("failed in writing", sPath, __LINE__);
}

void fn_v_LoadReportDataFile(const std::string& sPath, CWebReportData& set) {
    CKFile file;
    if (!file.mfn_b_Open(sPath, "rb")) ThrowFileError("failed in opening", sPath, __LINE__);
    // Declared after the file, so it is destroyed first, while the file it points to still exists.
    CKArchive ar(&file, CKArchive::load);
    // If reading throws, the old contents are already gone and the set may be partly filled; a
    // failed open leaves it untouched.
    set.mfn_b_Load(ar);
}
