// "Most Active US States" (56, 57), "Most Active China Provinces" (58, 59)
// and "Most Active Cities" (60, 61): the places below the country that the
// period's visits came from, ranked by the node's sort field (visits by
// default; 0 hits, 2 bandwidth, 3 page views). Only places with visits
// rank. A table node (report type 0) gets a table with a Subtotal over the
// shown places and a Total over the period; any other type a chart of the
// node's chart type.
//
// Names come from the location database: Chinese names are GB2312 texts.
// Outside a Chinese report a province shows its English name from the
// province table, other Chinese names their pinyin. A city is labelled
// "city, country", or "city, state, country" in the United States and China.
//
// A table asked of a chart id (56, 58, 60) writes nothing and returns false;
// a chart asked of a table id is written without point names.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/EventLogManager.h"
#include "base/CharsetUtil.h"
#include "base/HtmlEscape.h"
#include "classify/KavroCountry.h"
#include "report/ChartGenerator.h"
#include "report/GridGenerator.h"
#include "report/LanguageManager.h"
#include "report/ReportDispatch.h"
#include "report/ReportGenerator.h"
#include "report/ReportOption.h"
#include "report/ReportPresence.h"
#include "report/grids/VisitCells.h"
#include "report/pages/PageRows.h"
#include "report/pages/PageWriters.h"
#include "report/pages/PlaceTables.h"
#include "stats/WebReportData.h"

namespace {

constexpr const char* kUnit = "ReportGenerator";

using CRegionMap = kfixed_stringmap<CRegionData, CRegionData&>;

// One ranked place: a region (pCity null) or a city of a region.
struct SPlace {
    const CRegionData* pData;
    const CRegionMap::CAssoc* pRegion;
    const CRegionMap::CAssoc* pCity;
    int iCountry;
};

enum EPlaceKind { emPKState, emPKProvince, emPKCity, emPKNone };

EPlaceKind PlaceKind(int iReportID) {
    switch (iReportID) {
        case emRIDMostActiveUSStatesBar:
        case emRIDMostActiveUSStatesGrid: return emPKState;
        case emRIDMostActiveChinaProvincesBar:
        case emRIDMostActiveChinaProvincesGrid: return emPKProvince;
        case emRIDMostActiveCitiesBar:
        case emRIDMostActiveCitiesGrid: return emPKCity;
        default: return emPKNone;
    }
}

void CollectRegions(const CRegionData& country, int iCountry, std::vector<SPlace>& vec) {
    for (auto* p = country.m_mapChild.mfn_p_GetFirstAssoc(); p; p = country.m_mapChild.mfn_p_GetNextAssoc(p))
        if (p->value.m_i64Visits > 0) vec.push_back({&p->value, p, nullptr, iCountry});
}

void CollectCities(const kvector<CRegionData>& countries, std::vector<SPlace>& vec) {
    for (size_t c = 0; c < countries.size(); ++c) {
        const CRegionData& country = countries[c];
        if (country.m_i64Visits <= 0) continue;
        const CRegionMap& regions = country.m_mapChild;
        for (auto* r = regions.mfn_p_GetFirstAssoc(); r; r = regions.mfn_p_GetNextAssoc(r)) {
            if (r->value.m_i64Visits <= 0) continue;
            const CRegionMap& cities = r->value.m_mapChild;
            for (auto* p = cities.mfn_p_GetFirstAssoc(); p; p = cities.mfn_p_GetNextAssoc(p))
                if (p->value.m_i64Visits > 0) vec.push_back({&p->value, r, p, static_cast<int>(c)});
        }
    }
}

// Same data, same order: equal measures by country, region and city name.
bool PlaceKeyLess(const SPlace& a, const SPlace& b) {
    if (a.iCountry != b.iCountry) return a.iCountry < b.iCountry;
    if (const int d = std::strcmp(a.pRegion->key.c_str(), b.pRegion->key.c_str())) return d < 0;
    if (!a.pCity || !b.pCity) return b.pCity != nullptr;
    return std::strcmp(a.pCity->key.c_str(), b.pCity->key.c_str()) < 0;
}

// The display names of one builder call (the language is asked once).
class CPlaceNames {
public:
    CPlaceNames() : m_Lang(CLanguageManager::mfn_x_GetInstance()), m_bChinese(m_Lang.mfn_b_IsCurChinese()) {
        for (int i = 0; i < kChinaStateCount && g_apcszChinaStateName[i][0]; ++i)
            m_mapProvince[g_apcszChinaStateName[i][0]] = g_apcszChinaStateName[i][1];
    }

    // UTF-8 plain text of the place (the caller escapes it).
    std::string Name(EPlaceKind e, const SPlace& p) {
        const std::string sRegion = p.pRegion->key.c_str();
        if (e == emPKState) return Utf8(sRegion);
        if (e == emPKProvince) return Province(sRegion, p.iCountry);
        const std::string sCity = p.pCity ? p.pCity->key.c_str() : "";
        const char* pcszCountry = p.iCountry >= 0 && p.iCountry < kCountryCount ? g_apcszCountryName[p.iCountry] : "";
        const std::string sCountry = Utf8(pcszCountry);
        const bool bWithRegion = (p.iCountry == emCIDUnitedStates || p.iCountry == emCIDChina) && !sRegion.empty();
        if (!bWithRegion) return Utf8(sCity) + ", " + sCountry;
        const std::string sRegionPart = p.iCountry == emCIDChina ? Province(sRegion, p.iCountry) : Utf8(sRegion);
        return Chinese(sCity) + ", " + sRegionPart + ", " + sCountry;
    }

private:
    static std::string Utf8(const std::string& s) { return CCharsetUtil::mfn_s_GetUTF8StrFromAnsiStr(s); }
    std::string Chinese(const std::string& s) { return Utf8(m_Lang.mfn_s_TranslateChineseToEnglish(s)); }
    std::string Province(const std::string& s, int iCountry) {
        if (!m_bChinese && iCountry == emCIDChina) {
            const auto it = m_mapProvince.find(s);
            if (it != m_mapProvince.end()) return it->second;
        }
        return Chinese(s);
    }

    CLanguageManager& m_Lang;
    bool m_bChinese;
    std::unordered_map<std::string, std::string> m_mapProvince;  // GB2312 name -> English
};

constexpr SVisitColumn kColumns[] = {
    {"Hits", emVCHits, emVCSCount},
    {"Visits", emVCVisits, emVCSCount},
    {"Bandwidth", emVCBandwidth, emVCSCount},
    {"Pageview&nbsp; per Visit", emVCPageViewsPerVisit, emVCSRatio},
    {"Stay Length per Visit", emVCStayPerVisit, emVCSRatio},
    {"Bounce Rate", emVCBounceRate, emVCSRatio},
};

bool WriteTable(CReportGenerator& gen, CReportOption& rpt, CKFile& file, EPlaceKind e, const std::vector<SPlace>& vec,
                size_t n) {
    static const char* const kNameHead[] = {"State", "Province", "City"};
    if (rpt.mfn_e_GetReportID() % 2 == 0) return KVSA_DEBUG_FAIL();  // the even ids are the charts
    CGridGenerator* pGrid = fn_p_StartPageGrid(gen, rpt, kUnit, __LINE__);
    if (!pGrid) return false;
    CGridGenerator& grid = *pGrid;
    grid.mfn_v_AddCol("", "", "", true, true);
    fn_v_AddVisitColumns(grid, kNameHead[e], kColumns);

    const CWebDailyStatData& t = gen.m_pReportData->m_TotalData;
    const SVisitBases bases = fn_x_GetVisitBases(t);
    CPlaceNames names;
    const int nRows = static_cast<int>(n);
    grid.mfn_v_InitData(nRows, 2);
    CReferrerStatSumData sub;
    for (int i = 0; i < nRows; ++i) {
        const SPlace& p = vec[static_cast<size_t>(i)];
        grid.mfn_v_SetNumber(i, 0, i + 1);
        sub += *p.pData;
        grid.mfn_v_SetValue(i, 1, fn_s_HtmlEscape(names.Name(e, p)));
        fn_v_SetVisitCells(grid, i, fn_x_GetVisitCounters(*p.pData), kColumns, bases);
    }
    const CLanguageManager& lang = CLanguageManager::mfn_x_GetInstance();
    grid.mfn_v_SetValue(nRows, 0, "");
    grid.mfn_v_SetValue(nRows, 1, lang.mfn_s_Query("Field", "Subtotal"));
    fn_v_SetVisitCells(grid, nRows, sub, kColumns, bases);
    grid.mfn_v_SetValue(nRows + 1, 0, "");
    grid.mfn_v_SetValue(nRows + 1, 1, lang.mfn_s_Query("Field", "Total"));
    fn_v_SetVisitCells(grid, nRows + 1, fn_x_GetPeriodVisitBlock(t), kColumns, bases);
    grid.mfn_b_GenerateGrid(file);
    return true;
}

bool WriteChart(CReportGenerator& gen, CReportOption& rpt, CKFile& file, EPlaceKind e, const std::vector<SPlace>& vec,
                size_t n, const SItemChartMeasure& m) {
    CChartGenerator* pChart = fn_p_StartPageChart(gen, rpt, kUnit, __LINE__);
    if (!pChart) return false;
    CChartGenerator& chart = *pChart;
    const std::string sSeries = CLanguageManager::mfn_x_GetInstance().mfn_s_Query("Field", m.pcszName);
    chart.mfn_v_SetYUnitName(sSeries);
    const int nSeries = chart.mfn_i_AddSeries(sSeries);
    chart.mfn_v_SetType(fn_i_GetChartTypeByReportType(rpt.mfn_e_GetReportType()));
    // Point names only on the chart ids; a table id drawn as a chart keeps
    // its values.
    const bool bNames = rpt.mfn_e_GetReportID() % 2 == 0;
    CPlaceNames names;
    chart.mfn_v_SetXCount(static_cast<int>(n));
    for (size_t i = 0; i < n; ++i) {
        const int nPoint = static_cast<int>(i);
        if (bNames) chart.mfn_b_SetXCoordinateName(nPoint, names.Name(e, vec[i]));
        chart.mfn_b_SetSeriesValue(nSeries, nPoint,
                                   static_cast<double>(fn_i64_GetItemChartValue(*vec[i].pData, m.eMeasure)));
    }
    chart.mfn_b_GenerateChart(gen.mfn_s_GetCurReportPath(), file);
    return true;
}

bool fn_b_GenerateRegionReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int /*iArg*/) {
    if (!gen.m_pReportData) return KVSA_DEBUG_FAIL();
    const EPlaceKind e = PlaceKind(rpt.mfn_e_GetReportID());
    if (e == emPKNone) return KVSA_DEBUG_FAIL();
    const kvector<CRegionData>& countries = gen.m_pReportData->m_vecRegion;
    std::vector<SPlace> vec;
    if (e == emPKCity) {
        CollectCities(countries, vec);
    } else {
        const size_t iCountry = e == emPKState ? emCIDUnitedStates : emCIDChina;
        if (iCountry >= countries.size()) {
            KVSA_DEBUG_ERROR_HERE();
            return true;
        }
        CollectRegions(countries[iCountry], static_cast<int>(iCountry), vec);
    }
    const bool bTable = rpt.mfn_e_GetReportType() == emRTGrid;
    // Tables rank by the sort field without a debug line for the others.
    const SItemChartMeasure m = bTable && rpt.mfn_e_GetSortFieldType() > emRSFTPageviews
                                    ? SItemChartMeasure{emICMVisits, "Visits"}
                                    : fn_x_GetItemChartMeasure(rpt);
    const size_t n = std::min(static_cast<size_t>(std::max(rpt.mfn_i_GetItemCount(), 0)), vec.size());
    fn_v_RankPlaces(vec, n, m.eMeasure, PlaceKeyLess);
    return bTable ? WriteTable(gen, rpt, file, e, vec, n) : WriteChart(gen, rpt, file, e, vec, n, m);
}

constexpr SReportDispatchRow kRows[] = {
    {emRIDMostActiveUSStatesBar, fn_b_GenerateRegionReport, 0, fn_b_HasUSStates},
    {emRIDMostActiveUSStatesGrid, fn_b_GenerateRegionReport, 0, fn_b_HasUSStates},
    {emRIDMostActiveChinaProvincesBar, fn_b_GenerateRegionReport, 0, fn_b_HasChinaProvinces},
    {emRIDMostActiveChinaProvincesGrid, fn_b_GenerateRegionReport, 0, fn_b_HasChinaProvinces},
    {emRIDMostActiveCitiesBar, fn_b_GenerateRegionReport, 0, fn_b_HasCities},
    {emRIDMostActiveCitiesGrid, fn_b_GenerateRegionReport, 0, fn_b_HasCities},
};

}  // namespace

CReportDispatchRows fn_x_GetRegionRows() { return kRows; }
