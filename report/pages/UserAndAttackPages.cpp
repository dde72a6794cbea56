// "Top Authenticated Users" (44): the user names clients authenticated with,
// ranked by the node's sort field (visits by default), with their traffic
// and total stay; Subtotal over the shown users, Total from the period's
// user sum.
//
// "Most Recent Server Attack" (156): the newest attack episodes of the
// period, oldest of them first: the attack type, the attacker with its
// domain and department, its country and the time the episode began. No
// row-number column, no summary rows. Without a location database the
// country is "Unknown" and the rest of the row is still shown. An episode
// whose attack definition is gone (the options changed after the analysis)
// leaves its row empty.
#include <algorithm>
#include <string>
#include <unordered_map>

#include "app/EventLogManager.h"
#include "base/CharsetUtil.h"
#include "base/Format.h"
#include "base/HtmlEscape.h"
#include "classify/IPAddr.h"
#include "classify/KavroCountry.h"
#include "report/GridGenerator.h"
#include "report/ReportGenerator.h"
#include "report/ReportPresence.h"
#include "report/grids/MapTopGrid.h"
#include "report/pages/PageRows.h"
#include "report/pages/PageWriters.h"
#include "stats/WebReportData.h"
#include "store/LogDataManager.h"

namespace {

constexpr const char* kUnit = "ReportGenerator";

class CUserColumns : public CTopGridColumns<CUserStatData> {
public:
    explicit CUserColumns(const CReferrerStatSumData& sum) : m_Sum(sum) {}

    void mfn_v_AddColumns(CGridGenerator& grid) const override {
        grid.mfn_v_AddCol("User Name", "", "left", false, true);
        for (const char* pcszHead : {"Hits", "Visits", "Bandwidth", "Stay Length"})
            grid.mfn_v_AddCol(pcszHead, "", "", true, true);
    }
    void mfn_v_SetDataRow(CGridGenerator& grid, int nRow, const std::string& sKey,
                          const CUserStatData& rec) const override {
        grid.mfn_v_SetValue(nRow, 1, fn_s_ReFormatRefererURL(sKey));
        SetCounters(grid, nRow, rec.m_i64Hits, rec.m_i64Visits, rec.m_i64Bandwidth, rec.m_i64StayLength);
    }
    void mfn_v_SetSubtotalRow(CGridGenerator& grid, int nRow, const CUserStatData& sub) const override {
        SetCounters(grid, nRow, sub.m_i64Hits, sub.m_i64Visits, sub.m_i64Bandwidth, sub.m_i64StayLength);
    }
    void mfn_v_SetTotalRow(CGridGenerator& grid, int nRow) const override {
        SetCounters(grid, nRow, m_Sum.m_i64Hits, m_Sum.m_i64Visits, m_Sum.m_i64Bandwidth, m_Sum.m_i64StayLength);
    }

private:
    static void SetCounters(CGridGenerator& grid, int nRow, int64_t hits, int64_t visits, int64_t bandwidth,
                            int64_t stay) {
        grid.mfn_v_SetNumber(nRow, 2, hits);
        grid.mfn_v_SetNumber(nRow, 3, visits);
        grid.mfn_v_SetBandWidth(nRow, 4, bandwidth);
        grid.mfn_v_SetValue(nRow, 5, fn_s_FormatHour(stay));
    }

    const CReferrerStatSumData& m_Sum;
};

bool fn_b_GenerateAuthUserReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int /*iArg*/) {
    if (!gen.m_pReportData || !gen.m_pGridGenerator) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    CWebReportData& data = *gen.m_pReportData;
    const CUserColumns cols(data.m_TotalData.m_sumUser);
    return fn_b_GenerateMapItemTopGridReport(rpt, file, data.m_mapUser, *gen.m_pGridGenerator, cols);
}

std::string CountryName(int iCountry) {
    return iCountry >= 0 && iCountry < kCountryCount ? g_apcszCountryName[iCountry] : "N/A";
}

// The attacker, its domain on a second line and its department.
std::string AttackerCell(const std::string& sAttacker, const CIPInfo& ip, const CIPRangeData* pRange) {
    const CIPRecord* pIntranet = nullptr;
    CIPAddr addr;
    if (fn_b_Ascii2Addr(sAttacker.c_str(), addr))
        pIntranet = g_pDataManager->mfn_x_GetWebLogOption().m_IntranetOption.mfn_p_GetIPRecordDataByIP(addr);
    std::string sDomain = pIntranet ? pIntranet->m_strDomain : std::string();
    if (sDomain.empty()) {
        const char* pcszDomain = ip.mfn_psz_GetDomainName(pRange);
        if (pcszDomain) sDomain = pcszDomain;
    }
    std::string s = fn_s_HtmlEscape(sAttacker);
    if (!sDomain.empty()) s += "<br>\n&nbsp;" + fn_s_HtmlEscape(sDomain);
    if (pIntranet)
        s += " (" + fn_s_HtmlEscape(CCharsetUtil::mfn_s_GetUTF8StrFromAnsiStr(pIntranet->m_strDeptName)) + ")";
    return s;
}

bool fn_b_GenerateMostRecentServerAttackStaticReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file,
                                                     int /*iArg*/) {
    CGridGenerator* pGrid = fn_p_StartPageGrid(gen, rpt, kUnit, __LINE__);
    if (!pGrid) return false;
    CGridGenerator& grid = *pGrid;
    for (const char* pcszHead : {"Type", "Attacker", "Country/Region", "Time"})
        grid.mfn_v_AddCol(pcszHead, "", "left", true, true);

    // Attack id -> definition; with two definitions of one id the later wins.
    const kvector<CAgentSpecialData>& defs = g_pDataManager->mfn_x_GetWebLogOption().mfn_x_GetServerAttackArray();
    std::unordered_map<uint32_t, const CAgentSpecialData*> mapDefs;
    for (const CAgentSpecialData& d : defs) mapDefs[d.mfn_id_GetID()] = &d;

    const kvector<CServerAttackStatData>& episodes = gen.m_pReportData->m_vecServerAttack;
    const size_t n = std::min(static_cast<size_t>(std::max(rpt.mfn_i_GetItemCount(), 0)), episodes.size());
    grid.mfn_v_InitData(static_cast<int>(n), 0);
    const CIPInfo& ip = g_pDataManager->mfn_x_GetIPInfo();
    for (size_t i = 0; i < n; ++i) {
        const CServerAttackStatData& e = episodes[episodes.size() - n + i];
        const int nRow = static_cast<int>(i);
        auto it = mapDefs.find(e.m_dwAttackID);
        if (it == mapDefs.end()) {
            KVSA_DEBUG_ERROR(fn_s_Format("attack id %u has no definition", e.m_dwAttackID));
            continue;
        }
        const CIPRangeData* pRange = ip.mfn_p_GetIPRangeData(e.m_strClientHost.c_str());
        grid.mfn_v_SetValue(nRow, 0, fn_s_HtmlEscape(it->second->m_strName));
        grid.mfn_v_SetValue(nRow, 1, AttackerCell(e.m_strClientHost, ip, pRange));
        grid.mfn_v_SetValue(nRow, 2, fn_s_HtmlEscape(CountryName(ip.mfn_e_GetCountryID(pRange))));
        grid.mfn_v_SetValue(nRow, 3,
                            fn_s_HtmlEscape(CCharsetUtil::mfn_s_GetUTF8StrFromAnsiStr(fn_s_FormatTime(e.m_tmFirst))));
    }
    grid.mfn_b_GenerateGrid(file);
    return true;
}

constexpr SReportDispatchRow kRows[] = {
    {emRIDTopAuthenticatedUsers, fn_b_GenerateAuthUserReport, 0, fn_b_HasAuthUsers},
    {emRIDMostRecentServerAttack, fn_b_GenerateMostRecentServerAttackStaticReport, 0, fn_b_HasServerAttacks},
};

}  // namespace

CReportDispatchRows fn_x_GetUserAndAttackRows() { return kRows; }
