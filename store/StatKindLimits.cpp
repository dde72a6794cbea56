/*
 * Answers two questions for the keep rules: which reports draw on a kind of table, and how many
 * entries each report may keep. A fixed table indexed by kind gives the report ids, and a
 * per-object map, filled by walking the report tree, turns an id into its node. The item count,
 * save limit and sort field are then read from that node. The id lists need no object, but node
 * lookups give null until a tree has been entered, and the map holds bare pointers into that tree.
 */
#include "store/StatKindLimits.h"

#include <cstdint>

#include "app/EventLogManager.h"
#include "base/Globals.h"

namespace {

constexpr const char* kUnit = "StatKindLimits";

// Reports of each kind, in the order the rules visit them.
constexpr EReportID kClientHost[] = {emRIDMostRecentVisits,
                                     emRIDVisitorsWhoHadTheMostHits,
                                     emRIDTopVisits,
                                     emRIDVisitorsWhoUsedTheMostBandwidth,
                                     emRIDVisitorsWhoSpentTheMostTime,
                                     emRIDStayLengthOfVisitsBar,
                                     emRIDStayLengthOfVisitsGrid,
                                     emRIDTopSpiderIP};
constexpr EReportID kPagePath[] = {emRIDTopPathThroughAccess};
constexpr EReportID kUser[] = {emRIDTopAuthenticatedUsers};
constexpr EReportID kFile[] = {emRIDDailyURLAccess,     emRIDTopURLAccessBar,          emRIDTopURLAccessGrid,
                               emRIDDailyTimeTakenURLs, emRIDTopTimeTakenURLsBar,      emRIDTopTimeTakenURLsGrid,
                               emRIDTopSearchedFiles,   emRIDTopSearchedFilesAndPhrase};
constexpr EReportID kPage[] = {emRIDTopPageAccessBar,
                               emRIDTopPageAccessGrid,
                               emRIDDailyPageAccess,
                               emRIDDailyTimeTakenPages,
                               emRIDTopTimeTakenPagesBar,
                               emRIDTopTimeTakenPagesGrid,
                               emRIDTopPagesWhichAreNeverAccessedBySpider,
                               emRIDTopBouncePagesGrid,
                               emRIDTopBouncePagesBar,
                               emRIDTopStayLengthPagesGrid,
                               emRIDTopStayLengthPagesBar,
                               emRIDDailyEntryPageAccess,
                               emRIDTopEntryPageAccessBar,
                               emRIDTopEntryPageAccessGrid,
                               emRIDDailyExitPageAccess,
                               emRIDTopExitPageAccessBar,
                               emRIDTopExitPageAccessGrid};
constexpr EReportID kDownloadFile[] = {emRIDDailyDownloadedFileAccess, emRIDTopDownloadedFileAccessBar,
                                       emRIDTopDownloadedFileAccessGrid};
constexpr EReportID kImage[] = {emRIDDailyImageAccess, emRIDTopImageAccessBar, emRIDTopImageAccessGrid};
constexpr EReportID kAudio[] = {emRIDDailyAudioFileAccess, emRIDTopAudioFileAccessBar, emRIDTopAudioFileAccessGrid};
constexpr EReportID kVideo[] = {emRIDDailyVideoFileAccess, emRIDTopVideoFileAccessBar, emRIDTopVideoFileAccessGrid};
constexpr EReportID kDirectory[] = {emRIDDailyDirectoryAccess, emRIDTopDirectoryAccessBar, emRIDTopDirectoryAccessGrid};
constexpr EReportID kFileExt[] = {emRIDDailyFileExtensionAccess, emRIDTopFileExtensionAccessBar,
                                  emRIDTopFileExtensionAccessGrid};
constexpr EReportID kSpider[] = {emRIDTopSpidersBar, emRIDDailySpiderActivity, emRIDTopSpidersGrid};
constexpr EReportID kBrowser[] = {emRIDTopBrowsersPie, emRIDDailyBrowsers, emRIDTopBrowsersGrid};
constexpr EReportID kOS[] = {emRIDTopPlatformsPie, emRIDDailyPlatforms, emRIDTopPlatformsGrid};
constexpr EReportID kFileReferrer[] = {emRIDTopStolenObjectBar, emRIDTopStolenObjectGrid};
constexpr EReportID kReferrerURL[] = {emRIDDailyReferringURL, emRIDTopReferringURLBar, emRIDTopReferringURLGrid};
constexpr EReportID kReferrerSite[] = {emRIDTopReferringSitesGrid, emRIDDailyReferringSites, emRIDTopReferringSitesBar};
constexpr EReportID kTrackedFile[] = {emRIDTopTrackedFilesAccessBar, emRIDDailyTrackedFilesAccess,
                                      emRIDTopTrackedFilesAccessGrid};
constexpr EReportID kTrackedFileParameter[] = {emRIDParameterAnalysis};
constexpr EReportID kServerAttack[] = {emRIDMostRecentServerAttack};
constexpr EReportID kWebError[] = {emRIDTopErrorsPie,           emRIDDailyErrors,       emRIDTopErrorsGrid,
                                   emRIDE404PageNotFoundErrors, emRIDOtherClientErrors, emRIDServerErrors};
constexpr EReportID kWinError[] = {emRIDWindowsErrorsGrid126, emRIDWindowsErrorsGrid132};
constexpr EReportID kCity[] = {emRIDMostActiveCitiesBar, emRIDMostActiveCitiesGrid};
constexpr EReportID kSearchPhrase[] = {emRIDTopSearchPhrasesBar, emRIDDailySearchPhrases, emRIDTopSearchPhrasesGrid};
constexpr EReportID kSearchKeyword[] = {emRIDTopSearchKeywordsBar, emRIDDailySearchKeywords,
                                        emRIDTopSearchKeywordsGrid};
constexpr EReportID kClassCNet[] = {emRIDTopClassCIPBar, emRIDTopClassCIPGrid};
constexpr EReportID kClassBNet[] = {emRIDTopClassBIPBar, emRIDTopClassBIPGrid};
constexpr EReportID kTopDomain[] = {emRIDTopLevelDomainByVisits, emRIDTopLevelDomainBar, emRIDTopLevelDomainGrid};
constexpr EReportID kDomain[] = {emRIDTopDomainNamesBar, emRIDTopDomainNamesGrid};
constexpr EReportID kISP[] = {emRIDTopISPBar, emRIDTopISPGrid};
constexpr EReportID kServerName[] = {emRIDDailyServers, emRIDTopServersBar, emRIDTopServersGrid};
constexpr EReportID kSiteName[] = {emRIDDailySites, emRIDTopSitesBar, emRIDTopSitesGrid};
constexpr EReportID kIPPort[] = {emRIDDailyIPPort, emRIDTopIPPortBar, emRIDTopIPPortGrid};
constexpr EReportID kComputerName[] = {emRIDDailyComputers, emRIDTopComputersBar, emRIDTopComputersGrid};
constexpr EReportID kHostName[] = {emRIDDailyHost, emRIDTopHostBar, emRIDTopHostGrid};
constexpr EReportID kDept[] = {emRIDDailyDept, emRIDTopDeptBar, emRIDTopDeptGrid};

// Indexed directly by the numeric value of EStatDataType, so the row order must match the enum:
// kTrackedFile is row 17, four empty rows fill 18 to 21, and kTrackedFileParameter lands on 22.
// Audio (7) comes before video (8) here although their file-type groups run the other way, 4 and
// 3. A dropped row would still compile: later kinds would shift down by one and the last would
// become an empty span.
const std::span<const EReportID> kReportIDsByKind[kStatDataTypeCount] = {
    kClientHost,
    kPagePath,
    kUser,
    kFile,
    kPage,
    kDownloadFile,
    kImage,
    kAudio,
    kVideo,
    kDirectory,
    kFileExt,
    kSpider,
    kBrowser,
    kOS,
    kFileReferrer,
    kReferrerURL,
    kReferrerSite,
    kTrackedFile,
    {},
    {},
    {},
    {},
    kTrackedFileParameter,
    kServerAttack,
    kWebError,
    kWinError,
    kCity,
    kSearchPhrase,
    kSearchKeyword,
    kClassCNet,
    kClassBNet,
    kTopDomain,
    kDomain,
    kISP,
    kServerName,
    kSiteName,
    kIPPort,
    kComputerName,
    kHostName,
    kDept,
};

}  // namespace

CDayStatDataLimitSizeProcessor::CDayStatDataLimitSizeProcessor() = default;

// Folds the two id ranges into one index of 0 to 511. Ids 0 to 255 map to themselves and 10000 to
// 10255 follow at 256 to 511, so 10003 gives 256 + 3 = 259. Ids such as 256 or 9999 give -1.
// Storing and looking up both go through this function, so an id is always sought in the container
// it was entered in.
int CDayStatDataLimitSizeProcessor::ReportSlot(EReportID eID) {
    const int i = static_cast<int>(eID);
    if (i >= 0 && i < kReportSlotsPerRange) return i;
    if (i >= kHighReportIDBase && i < kHighReportIDBase + kReportSlotsPerRange)
        return kReportSlotsPerRange + (i - kHighReportIDBase);
    return -1;
}

// Stores the node before descending, so when an id occurs twice the one met later in the walk
// overwrites the earlier, in the table and in the hashed map alike. Only the address is kept.
// Recursion goes as deep as the tree.
void CDayStatDataLimitSizeProcessor::EnterReportTree(const CReportOption& node) {
    const EReportID eID = node.mfn_e_GetReportID();
    const int iSlot = ReportSlot(eID);
    if (iSlot >= 0)
        m_apReportOption[static_cast<size_t>(iSlot)] = &node;
    else
        m_mapReportOption[eID] = &node;
    for (int i = 0, n = node.mfn_i_GetChildReportsCount(); i < n; ++i)
        EnterReportTree(*node.mfn_p_GetChildReportOption(i));
}

void CDayStatDataLimitSizeProcessor::mfn_v_SetReportTree(const CReportOption& root) {
    // Both containers must be emptied first: an id missing from the new tree would otherwise still
    // lead to a node of the previous one, which may no longer exist.
    m_apReportOption.fill(nullptr);
    if (!m_mapReportOption.empty()) m_mapReportOption.clear();
    EnterReportTree(root);
}

// The span views arrays of static storage, so callers may hold it for as long as they like.
std::span<const EReportID> CDayStatDataLimitSizeProcessor::mfn_x_GetReportIDsByDataType(EStatDataType eType) {
    const int i = static_cast<int>(eType);
    // The enum has a fixed underlying type, so a value cast from stored data can be any int32; the
    // check keeps it from indexing outside the table.
    if (i < 0 || i >= kStatDataTypeCount) return {};
    return kReportIDsByKind[i];
}

void CDayStatDataLimitSizeProcessor::mfn_v_GetItemCountReportIDArrayByDataType(EStatDataType eType,
                                                                               kvector<EReportID>& vec) {
    const std::span<const EReportID> ids = mfn_x_GetReportIDsByDataType(eType);
    // Replaces whatever vec held, so a kind without reports leaves it empty rather than unchanged.
    vec.assign(ids.begin(), ids.end());
}

// An id within the two ranges is answered by the table alone, where a null slot already means the
// tree has no such report. Only other ids reach the hashed map, and find is used so that a miss
// adds no entry.
const CReportOption* CDayStatDataLimitSizeProcessor::mfn_p_GetReportOption(EReportID eID) const {
    const int iSlot = ReportSlot(eID);
    if (iSlot >= 0) return m_apReportOption[static_cast<size_t>(iSlot)];
    const auto it = m_mapReportOption.find(eID);
    return it == m_mapReportOption.end() ? nullptr : it->second;
}

int CDayStatDataLimitSizeProcessor::mfn_i_GetSaveItemCount(const CReportOption& node) const {
    const int iCount = node.mfn_i_GetItemCount();
    if (iCount < 1 || m_iDataSaveFactor < 1) return 0;
    // Widened before multiplying, since the product may not fit an int: 2,000,000,000 items at
    // factor 2 make 4,000,000,000, which is then held at 2,147,483,647. Two positive ints can't
    // overflow 64 bits.
    const int64_t n = static_cast<int64_t>(iCount) * m_iDataSaveFactor;
    return n > INT32_MAX ? INT32_MAX : static_cast<int>(n);
}

// Takes the maximum, not the sum: reports with item counts 10 and 50 at factor 2 give 20 and 100,
// so the result is 100. As reports may keep different entries, the union kept for the kind can be
// larger than this. Sort settings aren't looked at, so a report the generic rule turns down still
// counts.
int CDayStatDataLimitSizeProcessor::mfn_i_GetDataTypeSaveLimit(EStatDataType eType) const {
    int nMax = 0;
    for (const EReportID eID : mfn_x_GetReportIDsByDataType(eType)) {
        if (const CReportOption* pNode = mfn_p_GetReportOption(eID))
            nMax = std::max(nMax, mfn_i_GetSaveItemCount(*pNode));
    }
    return nMax;
}

bool CDayStatDataLimitSizeProcessor::mfn_b_GetGenericSortField(const CReportOption& node,
                                                               ERptSortFieldType& eField) const {
    // Written before the check, so after a false return eField holds the rejected field; callers
    // must go by the return value and skip the report.
    eField = node.mfn_e_GetSortFieldType();
    if (CBaseSortFields::mfn_b_Has(eField) && node.mfn_e_GetSortType() == emRSTDescending) return true;
    // __LINE__ is the position of this call, so the number in the debug line changes whenever
    // lines are added above it.
    fn_v_DebugErrorHere(kStatKindUnit, __LINE__);
    return false;
}
