// Report identifiers and the per-identifier defaults of a report node.
//
// EReportID is the whole vocabulary of reports: 0 to 219 are reports (tree
// leaves; 133 and 137 also serve as folders of the tracked-file branch),
// 10001 to 10077 are folders, -1 is no identifier (the root of every tree).
// Only the numbers are stored in profiles; any other value read from a file
// is kept as it is and gets the defaults of an identifier nobody lists.
#pragma once

#include <cstdint>
#include <string>
#include "base/KVector.h"

enum EReportID : int32_t {
    emRIDNone = -1,
    emRIDGeneralStatistics = 0,
    emRIDSummary = 1,
    emRIDUnnamed2 = 2,
    emRIDUnnamed3 = 3,
    emRIDDailyVisits = 4,
    emRIDDailyHits = 5,
    emRIDUnnamed6 = 6,
    emRIDDailyStayLengthPerVisit = 7,
    emRIDDailyPageViews = 8,
    emRIDDailyPageViewPerVisit = 9,
    emRIDDailyBandwidth = 10,
    emRIDUnnamed11 = 11,
    emRIDDailyActivity = 12,
    emRIDVisitsByMonth = 13,
    emRIDHitsByMonth = 14,
    emRIDStayLengthByMonth = 15,
    emRIDStayLengthPerVisitByMonth = 16,
    emRIDPageViewsByMonth = 17,
    emRIDBandwidthByMonth = 18,
    emRIDUnnamed19 = 19,
    emRIDUnnamed20 = 20,
    emRIDUnnamed21 = 21,
    emRIDActivityByMonth = 22,
    emRIDHitsByDayOfWeek = 23,
    emRIDVisitsByDayOfWeek = 24,
    emRIDUnnamed25 = 25,
    emRIDUnnamed26 = 26,
    emRIDUnnamed27 = 27,
    emRIDBandwidthByDayOfWeek = 28,
    emRIDUnnamed29 = 29,
    emRIDUnnamed30 = 30,
    emRIDUnnamed31 = 31,
    emRIDActivityByDayOfWeek = 32,
    emRIDHitsByHourOfDay = 33,
    emRIDVisitsByHourOfDay = 34,
    emRIDUnnamed35 = 35,
    emRIDUnnamed36 = 36,
    emRIDUnnamed37 = 37,
    emRIDBandwidthByHourOfDay = 38,
    emRIDUnnamed39 = 39,
    emRIDUnnamed40 = 40,
    emRIDUnnamed41 = 41,
    emRIDActivityByHourOfDay = 42,
    emRIDMostRecentVisits = 43,
    emRIDTopAuthenticatedUsers = 44,
    emRIDVisitorsWhoHadTheMostHits = 45,
    emRIDTopVisits = 46,
    emRIDDepthOfVisitsBar = 47,
    emRIDDepthOfVisitsGrid = 48,
    emRIDVisitorsWhoUsedTheMostBandwidth = 49,
    emRIDVisitorsWhoSpentTheMostTime = 50,
    emRIDStayLengthOfVisitsBar = 51,
    emRIDStayLengthOfVisitsGrid = 52,
    emRIDMostActiveCountriesPie = 53,
    emRIDDailyVisitorCountries = 54,
    emRIDMostActiveCountriesGrid = 55,
    emRIDMostActiveUSStatesBar = 56,
    emRIDMostActiveUSStatesGrid = 57,
    emRIDMostActiveChinaProvincesBar = 58,
    emRIDMostActiveChinaProvincesGrid = 59,
    emRIDMostActiveCitiesBar = 60,
    emRIDMostActiveCitiesGrid = 61,
    emRIDDailyURLAccess = 62,
    emRIDTopURLAccessBar = 63,
    emRIDTopURLAccessGrid = 64,
    emRIDTopPageAccessBar = 65,
    emRIDTopPageAccessGrid = 66,
    emRIDDailyPageAccess = 67,
    emRIDDailyDownloadedFileAccess = 68,
    emRIDTopDownloadedFileAccessBar = 69,
    emRIDTopDownloadedFileAccessGrid = 70,
    emRIDDailyImageAccess = 71,
    emRIDTopImageAccessBar = 72,
    emRIDTopImageAccessGrid = 73,
    emRIDDailyVideoFileAccess = 74,
    emRIDTopVideoFileAccessBar = 75,
    emRIDTopVideoFileAccessGrid = 76,
    emRIDDailyAudioFileAccess = 77,
    emRIDTopAudioFileAccessBar = 78,
    emRIDTopAudioFileAccessGrid = 79,
    emRIDDailyDirectoryAccess = 80,
    emRIDTopDirectoryAccessBar = 81,
    emRIDTopDirectoryAccessGrid = 82,
    emRIDTopBouncePagesBar = 83,
    emRIDTopBouncePagesGrid = 84,
    emRIDDailyEntryPageAccess = 85,
    emRIDTopEntryPageAccessBar = 86,
    emRIDTopEntryPageAccessGrid = 87,
    emRIDDailyExitPageAccess = 88,
    emRIDTopExitPageAccessBar = 89,
    emRIDTopExitPageAccessGrid = 90,
    emRIDDailyFileTypeAccess = 91,
    emRIDTopFileTypeAccessPie = 92,
    emRIDTopFileTypeAccessGrid = 93,
    emRIDDailyFileExtensionAccess = 94,
    emRIDTopFileExtensionAccessBar = 95,
    emRIDTopFileExtensionAccessGrid = 96,
    emRIDTopPathThroughAccess = 97,
    emRIDTopReferringSitesBar = 98,
    emRIDDailyReferringSites = 99,
    emRIDTopReferringURLBar = 100,
    emRIDDailyReferringURL = 101,
    emRIDTopReferringSitesGrid = 102,
    emRIDTopReferringURLGrid = 103,
    emRIDTopSearchEnginesBar = 104,
    emRIDDailySearchEngines = 105,
    emRIDTopSearchEnginesGrid = 106,
    emRIDPhraseBySearchEngines = 107,
    emRIDTopSearchPhrasesBar = 108,
    emRIDDailySearchPhrases = 109,
    emRIDTopSearchPhrasesGrid = 110,
    emRIDTopSearchKeywordsBar = 111,
    emRIDDailySearchKeywords = 112,
    emRIDTopSearchKeywordsGrid = 113,
    emRIDTopBrowsersPie = 114,
    emRIDDailyBrowsers = 115,
    emRIDTopBrowsersGrid = 116,
    emRIDTopPlatformsPie = 117,
    emRIDDailyPlatforms = 118,
    emRIDTopPlatformsGrid = 119,
    emRIDTopSpidersBar = 120,
    emRIDDailySpiderActivity = 121,
    emRIDTopSpidersGrid = 122,
    emRIDTopErrorsPie = 123,
    emRIDDailyErrors = 124,
    emRIDTopErrorsGrid = 125,
    emRIDWindowsErrorsGrid126 = 126,
    emRIDE404PageNotFoundErrors = 127,
    emRIDUnnamed128 = 128,
    emRIDUnnamed129 = 129,
    emRIDOtherClientErrors = 130,
    emRIDServerErrors = 131,
    emRIDWindowsErrorsGrid132 = 132,
    emRIDTrackedFiles = 133,
    emRIDTopTrackedFilesAccessBar = 134,
    emRIDDailyTrackedFilesAccess = 135,
    emRIDTopTrackedFilesAccessGrid = 136,
    emRIDFileGroup = 137,
    emRIDFileGeneralStatistics = 138,
    emRIDFileDailyActivityLine = 139,
    emRIDFileDailyActivityGrid = 140,
    emRIDReferrersOfFile = 141,
    emRIDReferrersOfVisitsWhoAccessedFile = 142,
    emRIDAdvertisingViewsAndClicks = 143,
    emRIDAdvertisingViewsBar = 144,
    emRIDAdvertisingViewsGrid = 145,
    emRIDAdvertisingClicksBar = 146,
    emRIDAdvertisingClicksGrid = 147,
    emRIDTopStolenObjectBar = 148,
    emRIDTopStolenObjectGrid = 149,
    emRIDTopClassAIPBar = 150,
    emRIDTopClassAIPGrid = 151,
    emRIDTopClassBIPBar = 152,
    emRIDTopClassBIPGrid = 153,
    emRIDTopClassCIPBar = 154,
    emRIDTopClassCIPGrid = 155,
    emRIDMostRecentServerAttack = 156,
    emRIDTopIPTypePie = 157,
    emRIDTopIPTypeGrid = 158,
    emRIDTopParameters = 159,
    emRIDParameterAnalysis = 160,
    emRIDTopPreviousPage = 161,
    emRIDTopNextPage = 162,
    emRIDTopPathIncludeFile = 163,
    emRIDTopDomainNamesBar = 164,
    emRIDTopDomainNamesGrid = 165,
    emRIDTopLevelDomainByVisits = 166,
    emRIDTopLevelDomainBar = 167,
    emRIDTopLevelDomainGrid = 168,
    emRIDTopISPBar = 169,
    emRIDTopISPGrid = 170,
    emRIDUnnamed171 = 171,
    emRIDDailyTimeTakenURLs = 172,
    emRIDTopTimeTakenURLsBar = 173,
    emRIDTopTimeTakenURLsGrid = 174,
    emRIDDailyTimeTakenPages = 175,
    emRIDTopTimeTakenPagesBar = 176,
    emRIDTopTimeTakenPagesGrid = 177,
    emRIDDailyAveragePageTimeTaken = 178,
    emRIDDailyServers = 179,
    emRIDTopServersBar = 180,
    emRIDTopServersGrid = 181,
    emRIDDailySites = 182,
    emRIDTopSitesBar = 183,
    emRIDTopSitesGrid = 184,
    emRIDDailyIPPort = 185,
    emRIDTopIPPortBar = 186,
    emRIDTopIPPortGrid = 187,
    emRIDDailyStayLength = 188,
    emRIDDailyStayLengthPages = 189,
    emRIDTopStayLengthPagesBar = 190,
    emRIDTopStayLengthPagesGrid = 191,
    emRIDDailyComputers = 192,
    emRIDTopComputersBar = 193,
    emRIDTopComputersGrid = 194,
    emRIDDailyHost = 195,
    emRIDTopHostBar = 196,
    emRIDTopHostGrid = 197,
    emRIDDailyUniqueVisitors = 198,
    emRIDTopSpiderIP = 199,
    emRIDTopPagesWhichAreNeverAccessedBySpider = 200,
    emRIDTopSearchedFiles = 201,
    emRIDTopSearchedFilesAndPhrase = 202,
    emRIDDailyDept = 203,
    emRIDTopDeptBar = 204,
    emRIDTopDeptGrid = 205,
    emRIDDailyBouncePages = 206,
    emRIDDailyBounceRate = 207,
    emRIDPageViewPerVisitByMonth = 208,
    emRIDBounceRateByMonth = 209,
    emRIDAveragePageTimeTakenByMonth = 210,
    emRIDUnnamed211 = 211,
    emRIDNumberOfVisitsBar = 212,
    emRIDNumberOfVisitsGrid = 213,
    emRIDDailyFlashFileAccess = 214,
    emRIDTopFlashFileAccessBar = 215,
    emRIDTopFlashFileAccessGrid = 216,
    emRIDTopStatusCodes217 = 217,
    emRIDDailyStatusCodes = 218,
    emRIDTopStatusCodes219 = 219,
    emRIDFolderGeneralStatistics = 10001,
    emRIDFolderActivityStatistics = 10002,
    emRIDFolderActivitySummary = 10003,
    emRIDFolderDaily = 10004,
    emRIDFolderByHourOfDay = 10005,
    emRIDFolderByDayOfWeek = 10006,
    emRIDFolderByMonth = 10007,
    emRIDFolderResourcesAccessed = 10008,
    emRIDFolderURLs = 10009,
    emRIDFolderPages = 10010,
    emRIDFolderImages = 10011,
    emRIDFolderDownloadedFiles = 10012,
    emRIDFolderVideoFiles = 10013,
    emRIDFolderAudioFiles = 10014,
    emRIDFolderDirectories = 10015,
    emRIDFolderEntryPages = 10016,
    emRIDFolderExitPages = 10017,
    emRIDFolderFileTypes = 10018,
    emRIDFolderFileExtension = 10019,
    emRIDFolderPathsThrough = 10020,
    emRIDFolderStolenObject = 10021,
    emRIDFolderAdvertising = 10022,
    emRIDFolderViewsAndClicks = 10023,
    emRIDFolderViews = 10024,
    emRIDFolderMostRecent = 10025,
    emRIDFolderClicks = 10026,
    emRIDFolderVisitorAndDemographics = 10027,
    emRIDFolderByHits = 10028,
    emRIDFolderByVisits = 10029,
    emRIDFolderByBandwidth = 10030,
    emRIDFolderByStayLength = 10031,
    emRIDFolderByAuthenticatedUsers = 10032,
    emRIDFolderByCountries = 10033,
    emRIDFolderByUSStates = 10034,
    emRIDFolderByChinaProvinces = 10035,
    emRIDFolderByCities = 10036,
    emRIDFolderTopClassAIP = 10037,
    emRIDFolderTopClassBIP = 10038,
    emRIDFolderTopClassCIP = 10039,
    emRIDFolderDailyClassCIP = 10040,
    emRIDFolderIPV6 = 10041,
    emRIDFolderDomain = 10042,
    emRIDFolderReferrers = 10043,
    emRIDFolderTopReferringSites = 10044,
    emRIDFolderTopReferringURLs = 10045,
    emRIDFolderSearchEngines = 10046,
    emRIDFolderTopSearchEngines = 10047,
    emRIDFolderTopSearchPhrases = 10048,
    emRIDFolderTopSearchKeywords = 10049,
    emRIDFolderBrowsersAndPlatforms = 10050,
    emRIDFolderTopBrowsers = 10051,
    emRIDFolderTopPlatforms = 10052,
    emRIDFolderSpiders = 10053,
    emRIDFolderErrors = 10054,
    emRIDFolderTopErrors = 10055,
    emRIDFolderE404Errors = 10056,
    emRIDFolderOtherClientErrors = 10057,
    emRIDFolderServerErrors = 10058,
    emRIDFolderServerAttack = 10059,
    emRIDFolderTrackedFilesSummary = 10060,
    emRIDFolderTopISP = 10061,
    emRIDFolderTimeTaken = 10062,
    emRIDFolderTopServers = 10063,
    emRIDFolderTopSites = 10064,
    emRIDFolderTopIPPort = 10065,
    emRIDFolderServers = 10066,
    emRIDFolderWindowsErrors = 10067,
    emRIDFolderVisits = 10068,
    emRIDFolderStayLength = 10069,
    emRIDFolderTopComputers = 10070,
    emRIDFolderTopHost = 10071,
    emRIDFolderTopSearchedFiles = 10072,
    emRIDFolderIntranet = 10073,
    emRIDFolderTopDept = 10074,
    emRIDFolderBouncePages = 10075,
    emRIDFolderFlashFiles = 10076,
    emRIDFolderTopStatus = 10077,
};

// Presentation of a report.
enum EReportType : int32_t {
    emRTNone = -1,
    emRTGrid = 0,  // an HTML table
    emRTPie = 1,
    emRTLine = 2,
    emRTColumn = 3,
    emRTHorzBar = 4,  // horizontal bar chart
};

// Measure by which a report's items are ordered. 0 to 14 carry the names of
// fn_s_GetSortFieldTypeName; 15 to 20 have none.
enum ERptSortFieldType : int32_t {
    emRSFTNone = -1,
    emRSFTHits = 0,
    emRSFTVisits = 1,
    emRSFTBandwidth = 2,
    emRSFTPageviews = 3,
    emRSFTEntries = 4,
    emRSFTExits = 5,
    emRSFTLastAccessTime = 6,
    emRSFTStayLength = 7,
    emRSFTPageviewPerVisit = 8,
    emRSFTBandwidthPerVisit = 9,
    emRSFTStayLengthPerVisit = 10,
    emRSFTHitsPerVisit = 11,
    emRSFTTimeTaken = 12,
    emRSFTAdvertView = 13,
    emRSFTAdvertClick = 14,
    emRSFTSpiderHits = 15,  // hits made by spiders, of a client address
    emRSFTSpiderAccesses = 16,  // accesses by spiders, of a page
    emRSFTSearched = 17,  // times a file was searched for
    emRSFTSearchPhrases = 18,  // a searched file's search phrases
    emRSFTBounces = 19,  // bounces of a page
    emRSFTBounceRate = 20,  // bounce rate of a page
};

// Sort order. 1 (larger values first) is the default of every node and the
// only order the built-in trees use; 0 is smaller values first.
enum ERptSortType : int32_t {
    emRSTAscending = 0,
    emRSTDescending = 1,
};

// The accepted sort fields of a node, in display order.
using CRptSortFieldArray = kvector<ERptSortFieldType>;

// The English names of the identifiers that have one, in identifier order
// (274 pairs). CReportOption keeps them in its lookup map.
struct sReportIDEngName {
    EReportID eID;
    const char* pcszName;
};
extern const sReportIDEngName g_aReportIDEngName[];
extern const int g_nReportIDEngNameCount;

// Name of a sort field 0 to 14; "" for any other value (with a debug line).
std::string fn_s_GetSortFieldTypeName(ERptSortFieldType eField);

// ---- Per-identifier defaults. None of them changes anything; every
// identifier is accepted, unlisted ones get the "not listed" value.

// -1 for identifiers outside 0 to 216 and for the folder-like 133, 137, 171, 211.
EReportType fn_e_GetDefReportTypeByID(EReportID eID);
// Rows or chart items a new node of this identifier shows: the program-wide
// setting of its default type (read at each call), or the built-in 50, 12,
// 6 or 20 when that setting is below 1; 0 for identifiers without a type.
int fn_i_GetDefItemCountByID(EReportID eID);
ERptSortFieldType fn_e_GetDefSortFieldTypeByID(EReportID eID);
// Always emRSTDescending.
ERptSortType fn_e_GetDefSortTypeByID(EReportID eID);
bool fn_b_IsDefExportByID(EReportID eID);
// Empties arr, then appends the accepted sort fields in their order.
void fn_v_GetAcceptedSortFieldArrayByID(EReportID eID, CRptSortFieldArray& arr);

// The four program-wide item counts ("reportexport" settings) that the
// defaults read. A value below 1 means "use the built-in count".
struct sReportItemCountSettings {
    int nTable = 50;
    int nLineChart = 6;
    int nHorzBarChart = 20;
    int nPieChart = 12;
};
// Where the settings come from. The program installs a source that reads its
// option set; until then (and after passing nullptr) the built-in counts
// stand. The function is called on every default item count lookup.
using PFN_GetReportItemCountSettings = sReportItemCountSettings (*)();
void fn_v_SetReportItemCountSettingsSource(PFN_GetReportItemCountSettings pfn);
