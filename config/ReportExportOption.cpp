/*
 * Moves the report export settings between memory and a configuration node, and keeps the date
 * formatters in step with them. Load and save use the same keys in the same order and stop at the
 * first step that fails. A reset and a completed load both finish by handing the date order to the
 * formatters; a load that stops early may have changed members but has not touched the formatters.
 */
#include "config/ReportExportOption.h"

#include "base/FormatSettings.h"

#include "app/EventLogManager.h"
#include "config/ConfigFileManager.h"
#include "config/DatFileVersion.h"

namespace {
constexpr const char* kUnit = "ReportExportOption";
// Data of this version or older has no "displayfileaslink".
constexpr uint32_t kdwVerBeforeFileAsLink = 0x30300;
}  // namespace

const char* const g_pcszDateFormatComment = "Date Format :\n0 : Auto detect\n1 : YMD\n2 : YDM\n3 : DMY\n4 : MDY\n";

void CReportExportOption::mfn_v_Reset() {
    *this = CReportExportOption();
    // The assignment changes only this object; the formatters keep their own setting, so the
    // default 0 has to be passed on separately.
    mfn_v_ApplyDateFormat();
}

void CReportExportOption::mfn_v_ApplyDateFormat() const { fn_v_SetDateFormat(m_iDateFormat); }

bool CReportExportOption::mfn_b_Load(CConfigNode* pNode) {
    KVSA_STEP(pNode);
    KVSA_STEP(pNode->mfn_b_GetValue("3dchart", m_b3DChart));
    KVSA_STEP(pNode->mfn_b_GetValue("dateformat", m_iDateFormat));
    KVSA_STEP(pNode->mfn_b_GetValue("itemcountintable", m_iItemCountInTable));
    KVSA_STEP(pNode->mfn_b_GetValue("itemcountinlinechart", m_iItemCountInLineChart));
    KVSA_STEP(pNode->mfn_b_GetValue("itemcountinhorzbarchart", m_iItemCountInHorzBarChart));
    KVSA_STEP(pNode->mfn_b_GetValue("itemcountinpiechart", m_iItemCountInPieChart));
    // g_dwReadDatFileVer must already hold the version of the data being read. At 0x30300 the key
    // is not looked for and the member keeps its earlier value; from 0x30301 on a missing key
    // fails the load.
    if (g_dwReadDatFileVer > kdwVerBeforeFileAsLink)
        KVSA_STEP(pNode->mfn_b_GetValue("displayfileaslink", m_bDisplayFileAsLink));
    mfn_v_ApplyDateFormat();
    return true;
}

bool CReportExportOption::mfn_b_Save(CConfigNode* pNode) const {
    KVSA_STEP(pNode);
    KVSA_STEP(pNode->mfn_b_AddValue("3dchart", m_b3DChart));
    KVSA_STEP(pNode->mfn_b_AddComment(g_pcszDateFormatComment));
    KVSA_STEP(pNode->mfn_b_AddValue("dateformat", m_iDateFormat));
    KVSA_STEP(pNode->mfn_b_AddValue("itemcountintable", m_iItemCountInTable));
    KVSA_STEP(pNode->mfn_b_AddValue("itemcountinlinechart", m_iItemCountInLineChart));
    KVSA_STEP(pNode->mfn_b_AddValue("itemcountinhorzbarchart", m_iItemCountInHorzBarChart));
    KVSA_STEP(pNode->mfn_b_AddValue("itemcountinpiechart", m_iItemCountInPieChart));
    KVSA_STEP(pNode->mfn_b_AddValue("displayfileaslink", m_bDisplayFileAsLink));
    return true;
}
