/*
 * Settles for the ranking charts and grids which counter a report goes by, how many entries it may
 * show and what an entry is called. A sort field is first folded into an EItemChartMeasure, which
 * then picks the counter of a record and the caption. The limit of the tracked-file charts and the
 * names of vector positions read options through g_pDataManager, which must be set by then.
 */
#include "report/grids/ItemChartParts.h"

#include "app/EventLogManager.h"
#include "base/CharsetUtil.h"
#include "base/HttpStatusText.h"
#include "classify/KavroCountry.h"
#include "config/WebLogOption.h"
#include "report/LanguageManager.h"
#include "report/ReportID.h"
#include "report/ReportOption.h"
#include "report/SortFieldTable.h"
#include "store/LogDataManager.h"

namespace {

constexpr const char* kUnit = "ReportGenerator";

// Narrower than fn_b_IsStatusCodeReport in ErrorRanking.h: the grids 125, 126 and 219 are not in
// it.
bool IsStatusCodeChart(int iReportID) {
    return iReportID == emRIDTopErrorsPie || iReportID == emRIDDailyErrors || iReportID == emRIDTopStatusCodes217 ||
           iReportID == emRIDDailyStatusCodes;
}

std::string FieldText(const char* pcszEnglish) {
    return CLanguageManager::mfn_x_GetInstance().mfn_s_Query("Field", pcszEnglish);
}

}  // namespace

SItemChartMeasure fn_x_GetItemChartMeasure(const CReportOption& rpt) {
    // Indexed by EItemChartMeasure, so the names must keep the order of that enum.
    static constexpr const char* kName[] = {"Hits", "Visits", "Bandwidth", "Pageviews"};
    ERptSortFieldType e = rpt.mfn_e_GetSortFieldType();
    // Status-code charts get no debug line whatever field is stored, since their ranking field
    // replaces it.
    if (IsStatusCodeChart(rpt.mfn_e_GetReportID()))
        e = CStatusCodeSortFields::mfn_e_RankingField(e);
    else if (!CBaseSortFields::mfn_b_Has(e))
        KVSA_DEBUG_ERROR_HERE();
    const EItemChartMeasure m = fn_e_GetItemChartMeasureOf(e);
    return {m, kName[m]};
}

EItemChartMeasure fn_e_GetItemChartMeasureOf(ERptSortFieldType e) {
    switch (CBaseSortFields::mfn_e_RankingField(e)) {
        case emRSFTHits: return emICMHits;
        case emRSFTBandwidth: return emICMBandwidth;
        case emRSFTPageviews: return emICMPageViews;
        default: return emICMVisits;
    }
}

int64_t fn_i64_GetItemChartValue(const CWebBaseStatData& r, EItemChartMeasure e) {
    switch (e) {
        case emICMHits: return r.m_i64Hits;
        case emICMBandwidth: return r.m_i64Bandwidth;
        case emICMPageViews: return r.m_i64PageViews;
        case emICMVisits: break;
    }
    return r.m_i64Visits;
}

int fn_i_GetItemChartLimit(const CReportOption& rpt) {
    int n = std::max(rpt.mfn_i_GetItemCount(), 0);
    const int iID = rpt.mfn_e_GetReportID();
    // With an item count of 20 and a track limit of 5 the result is 5; a limit of -1 gives 0.
    if (iID == emRIDTopTrackedFilesAccessBar || iID == emRIDDailyTrackedFilesAccess)
        n = std::min(n, std::max(g_pDataManager->mfn_x_GetWebLogOption().m_AnalyzeOption.m_iTrackFileLimit, 0));
    return n;
}

std::string fn_s_GetMapItemChartLabel(int iReportID, const std::string& sKey, bool bTopChart) {
    // Only these two append the status text; 217 and 218 go on and show the bare code.
    if (iReportID == emRIDTopErrorsPie || iReportID == emRIDDailyErrors) {
        return sKey + " " + fn_s_GetHTTPErrMsg(sKey);
    }
    if (iReportID == emRIDTopDeptBar || iReportID == emRIDDailyDept)
        return CCharsetUtil::mfn_s_GetUTF8StrFromAnsiStr(sKey);
    // A non-empty key that gets this far is its own label; only an empty key of a top chart goes
    // further.
    if (!sKey.empty() || !bTopChart) return sKey;
    if (iReportID == emRIDTopDomainNamesBar || iReportID == emRIDTopLevelDomainByVisits ||
        iReportID == emRIDTopLevelDomainBar || iReportID == emRIDTopISPBar)
        return FieldText("Unknown");
    KVSA_DEBUG_ERROR_HERE();
    return {};
}

bool fn_b_GetVectorItemName(int iReportID, int iPos, std::string& sName) {
    const CWebLogOption& opt = g_pDataManager->mfn_x_GetWebLogOption();
    switch (iReportID) {
        case emRIDMostActiveCountriesPie:
        case emRIDDailyVisitorCountries: {
            // The English names of the country table, every position of the
            // per-country vector (0 to 242, "Asia/Pacific Region" included),
            // read from the table so that a run without a location database
            // names them too.
            if (iPos < 0 || iPos >= kCountryCount) break;
            sName = CCharsetUtil::mfn_s_GetUTF8StrFromAnsiStr(g_apcszCountryName[iPos]);
            return true;
        }
        case emRIDTopFileTypeAccessPie:
        case emRIDDailyFileTypeAccess:
        case emRIDTopFileTypeAccessGrid:
            // Position 1 is list entry 0, hence the - 1 below; position 0, a negative one or one
            // beyond the list takes the else branch, so this case cannot fail.
            if (iPos >= 1 && static_cast<size_t>(iPos) <= opt.m_vecFileType.size())
                sName = CCharsetUtil::mfn_s_GetUTF8StrFromAnsiStr(
                    opt.m_vecFileType[static_cast<size_t>(iPos - 1)].m_strName);
            else
                sName = FieldText("Unknown File Type");
            return true;
        case emRIDTopSearchEnginesBar:
        case emRIDDailySearchEngines:
            // Engine positions index the list directly, without the shift used for file types.
            if (iPos < 0 || static_cast<size_t>(iPos) >= opt.m_vecSearchEngine.size()) break;
            sName =
                CCharsetUtil::mfn_s_GetUTF8StrFromAnsiStr(opt.m_vecSearchEngine[static_cast<size_t>(iPos)].m_strName);
            return true;
        default: break;
    }
    // Reached by each break out of the switch, with sName left as the caller passed it.
    KVSA_DEBUG_ERROR_HERE();
    return false;
}
