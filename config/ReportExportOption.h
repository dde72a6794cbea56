// Report presentation options of the program-wide option set, section
// "reportexport": 3-D charts, date order, item counts of tables and charts,
// file names shown as links. The report steps read the members directly.
#pragma once

class CConfigNode;

class CReportExportOption {
public:
    CReportExportOption() = default;
    CReportExportOption(const CReportExportOption&) = default;
    CReportExportOption& operator=(const CReportExportOption&) = default;
    virtual ~CReportExportOption() = default;

    // The defaults; the formatters' date order becomes 0 again.
    void mfn_v_Reset();
    // The keys in save order (the comment block is skipped as comments);
    // "displayfileaslink" is required only from data above version 0x30300,
    // older data keeps true. No value is clamped. A full load hands the date
    // order to the formatters (fn_v_SetDateFormat).
    bool mfn_b_Load(CConfigNode* pNode);
    // Hands the date order to the date formatters, which read it at every
    // call; a change of m_iDateFormat in memory needs this call to show.
    void mfn_v_ApplyDateFormat() const;
    // "3dchart", the date-format comment block, "dateformat",
    // "itemcountintable", "itemcountinlinechart", "itemcountinhorzbarchart",
    // "itemcountinpiechart", "displayfileaslink".
    bool mfn_b_Save(CConfigNode* pNode) const;

    bool m_b3DChart = true;  // "3dchart"
    bool m_bDisplayFileAsLink = true;  // "displayfileaslink"
    // 0 automatic, 1 YMD, 2 YDM, 3 DMY, 4 MDY.
    int m_iDateFormat = 0;  // "dateformat"
    int m_iItemCountInTable = 50;  // "itemcountintable"
    int m_iItemCountInLineChart = 6;  // "itemcountinlinechart"
    int m_iItemCountInHorzBarChart = 20;  // "itemcountinhorzbarchart"
    int m_iItemCountInPieChart = 12;  // "itemcountinpiechart"
};

// The comment the writer puts before "dateformat"; written with
// mfn_b_AddComment, it gives seven "# " lines, the last one empty.
extern const char* const g_pcszDateFormatComment;
