// One node of a profile's report tree: the root, a category, a group or a
// report. A node owns its children by value; copying a node copies its whole
// subtree. Leaves are nodes without children, folders nodes with children.
//
// Stored fields (name, English name, identifier, type, item count, sort
// field and order, accepted sort fields, export flag, children) go to the
// profile's "report" section; the report file name, chart size, need-export
// flag and tracked file name are set during a report run and never stored.
#pragma once

#include "base/KSize.h"
#include "report/PageBreakMode.h"
#include "report/ReportID.h"

#include <string>
#include <unordered_map>
#include <vector>

class CConfigNode;

// Largest item count a node keeps when its tree is loaded: the same bound the
// command line puts on table rows. Larger stored counts are cut to it.
constexpr int kMaxReportItemCount = 10000;
// Deepest report tree a load accepts (the built-in trees have depth 4); a
// deeper stored tree fails to load instead of exhausting the stack.
constexpr int kMaxReportTreeDepth = 64;

// Display texts of the reports. The program installs the language manager's
// query (section, English text -> current language's text); until then, and
// after passing nullptr, the English text itself is shown.
using PFN_QueryReportText = std::string (*)(const char* pcszSection, const std::string& sEnglish);
void fn_v_SetReportTextQuery(PFN_QueryReportText pfn);
// The current language's text of an English report name (section "Report").
std::string fn_s_QueryReportText(const std::string& sEnglish);

class CReportOption;
using CReportID2RptPtrMap = std::unordered_map<EReportID, const CReportOption*>;
using CReportID2ItemCountMap = std::unordered_map<EReportID, unsigned long>;

class CReportOption {
public:
    // The empty node: identifier, type and sort field -1, item count 0, sort
    // order 1, export and need-export flags on, chart size 0, 0.
    CReportOption();
    // A node with the identifier's defaults (type, item count, sort field,
    // accepted sort fields), sort order 1 and need-export on.
    CReportOption(const std::string& sName, const std::string& sEngName, EReportID eID, bool bExport);
    CReportOption(const CReportOption& src);
    CReportOption& operator=(const CReportOption& src);
    virtual ~CReportOption();

    // Equal stored fields and equal subtrees (the run-time fields play no part).
    bool operator==(const CReportOption& o) const;
    bool operator!=(const CReportOption& o) const { return !(*this == o); }

    // English names by identifier (the lookup keys of the display names).
    static std::unordered_map<EReportID, std::string> m_ReportID2EngNameMap;
    static void mfn_v_BuildReportID2EngNameMap();
    // The table's English name of an identifier; "" when it has none.
    static std::string mfn_s_GetReportIDEngName(EReportID eID);

    // ---- Fields.
    EReportID mfn_e_GetReportID() const { return m_eReportID; }
    void mfn_v_SetReportID(EReportID e) { m_eReportID = e; }
    EReportType mfn_e_GetReportType() const { return m_eReportType; }
    void mfn_v_SetReportType(EReportType e) { m_eReportType = e; }
    int mfn_i_GetItemCount() const { return m_iItemCount; }
    void mfn_v_SetItemCount(int n) { m_iItemCount = n; }
    ERptSortFieldType mfn_e_GetSortFieldType() const { return m_eSortFieldType; }
    void mfn_v_SetSortFieldType(ERptSortFieldType e) { m_eSortFieldType = e; }
    ERptSortType mfn_e_GetSortType() const { return m_eSortType; }
    void mfn_v_SetSortType(ERptSortType e) { m_eSortType = e; }
    void mfn_v_GetAcceptedSortFieldArray(CRptSortFieldArray& arr) const { arr = m_arrAcceptedSortField; }
    void mfn_v_SetAcceptedSortFieldArray(const CRptSortFieldArray& arr) { m_arrAcceptedSortField = arr; }
    bool mfn_b_GetExportFlag() const { return m_bExport; }
    void mfn_v_SetExportFlag(bool b) { m_bExport = b; }
    bool mfn_b_IsNeedExport() const { return m_bNeedExport; }
    void mfn_v_SetNeedExportFlag(bool b) { m_bNeedExport = b; }
    std::string mfn_s_GetReportFileName() const { return m_sReportFileName; }
    void mfn_v_SetReportFileName(const char* pcsz) { m_sReportFileName = pcsz ? pcsz : ""; }
    CKSize mfn_x_GetChartSize() const { return m_szChart; }
    void mfn_v_SetChartSize(CKSize sz) { m_szChart = sz; }
    std::string mfn_s_GetTrackedFileName() const { return m_sTrackedFileName; }
    void mfn_v_SetTrackedFileName(const char* pcsz) { m_sTrackedFileName = pcsz ? pcsz : ""; }
    // Sets both the name and the English name.
    void mfn_v_SetName(const char* pcsz);

    // ---- Children. An index out of range gives null or false (debug line);
    // the tree is then unchanged.
    int mfn_i_GetChildReportsCount() const { return static_cast<int>(m_arrChildReport.size()); }
    CReportOption* mfn_p_GetChildReportOption(int i);
    const CReportOption* mfn_p_GetChildReportOption(int i) const;
    bool mfn_b_GetChildReportOptionPointer(int i, CReportOption*& p);
    // Copies the child into rpt.
    bool mfn_b_GetChildReportOption(int i, CReportOption& rpt) const;
    // Replaces the child by a copy of rpt.
    bool mfn_b_SetChildReport(int i, const CReportOption& rpt);
    // Appends a deep copy and returns it; the pointer stays valid until the
    // next child is appended to this node.
    CReportOption* mfn_p_AddChildReport(const CReportOption& rpt);
    void mfn_v_RemoveAllChildReport() { m_arrChildReport.clear(); }

    // ---- Names and files.
    // Display name in the current language, looked up by the identifier's
    // table name (or, for per-tracked-file reports, by their prefix).
    std::string mfn_s_GetName() const;
    // The node's English name (the name when that is empty); per-tracked-file
    // reports name their file.
    std::string mfn_s_GetEngName() const;
    // Stem of the node's page and chart files and the anchor of its section,
    // never empty, never holding '/' or a dot. A node's English name with
    // every character but letters, digits and bytes from 0x80 made '_'; for
    // a per-tracked-file copy (mfn_b_NamesTrackedFile) a reversible encoding
    // of letters, digits, '_' and '-', at most 200 bytes (a longer one is cut
    // and ends in a digest), so different files never share a stem; a node
    // without any name "Report-id" and its identifier.
    std::string mfn_s_GetReportLinkUpName() const;
    // True for a per-tracked-file copy whose names hold the tracked file's
    // (137 to 142 and 159 to 163 with a tracked file name set).
    bool mfn_b_NamesTrackedFile() const;
    // Link-up name + ".xml".
    std::string mfn_s_GetReportChartFileName() const;
    // The report file name := link-up name + "." + sExt.
    void mfn_v_SetReportFileNameFromName(const std::string& sExt);

    // ---- Resets.
    // Removes the children; export on, identifier -1, chart size 0, 0, no
    // report file name. Other fields are kept.
    void mfn_v_Reset();
    // Type, item count, sort field, sort order and accepted sort fields from
    // the identifier's defaults.
    void mfn_v_ResetByRptID();

    // ---- Tree operations (children in order; a folder's result comes from
    // its children, its own flags, count and sort field take no part).
    void mfn_v_ExportAll();
    bool mfn_b_IsAll() const;
    bool mfn_b_IsDefault() const;
    void mfn_v_InfectNeedExportFlag();
    void mfn_v_InfectExportFlag();
    bool mfn_b_IsExport() const;
    int mfn_i_GetLeafReportCount() const;
    int mfn_i_GetNeedExportChildReportsCount() const;
    int mfn_i_GetDeepth() const;
    bool mfn_b_IsNeedNewFile(EPageBreakMode eMode) const;
    CReportOption* mfn_p_GetFirstVisibleChildReportOption();
    // Pre-order; a later node replaces an earlier one of the same identifier.
    // The maps are not emptied first; the pointers live as long as the tree.
    void mfn_v_BuildID2RptPtrMap(CReportID2RptPtrMap& map) const;
    void mfn_v_BuildID2ItemCountMap(CReportID2ItemCountMap& map) const;
    // Every node of type eType whose count is iOldCount takes iNewCount.
    void mfn_v_ApplyOptionElementChange2Report(EReportType eType, int iNewCount, int iOldCount);

    // ---- Storage in the tagged configuration format. Save stops at the
    // first failing write; load resets the node, fails on a missing key or a
    // failing child, upgrades trees of older data and keeps item counts in
    // 1..kMaxReportItemCount (a count below 1 takes the identifier's defaults).
    // A node that an upgrade adds is never added twice.
    bool mfn_b_Save(CConfigNode* pNode) const;
    bool mfn_b_Load(CConfigNode* pNode);

    // ---- Per-identifier defaults of this node's identifier.
    EReportType mfn_e_GetDefReportType() const { return fn_e_GetDefReportTypeByID(m_eReportID); }
    int mfn_i_GetDefItemCount() const { return fn_i_GetDefItemCountByID(m_eReportID); }
    ERptSortFieldType mfn_e_GetDefSortFieldType() const { return fn_e_GetDefSortFieldTypeByID(m_eReportID); }
    ERptSortType mfn_e_GetDefSortType() const { return fn_e_GetDefSortTypeByID(m_eReportID); }
    bool mfn_b_IsDefExport() const { return fn_b_IsDefExportByID(m_eReportID); }
    void mfn_v_GetAcceptedSortFieldArrayByRptID(EReportID eID, CRptSortFieldArray& arr) const {
        fn_v_GetAcceptedSortFieldArrayByID(eID, arr);
    }

private:
    static void mfn_v_EnsureEngNameMap();
    bool mfn_b_LoadAt(CConfigNode* pNode, int iDepth);
    // Adds the reports and groups that releases after the data's version
    // brought into the built-in tree, each only when it is missing.
    void mfn_v_UpgradeLoadedChildren();

    std::string m_sName;
    std::string m_sEngName;
    EReportID m_eReportID = emRIDNone;
    EReportType m_eReportType = emRTNone;
    int m_iItemCount = 0;
    ERptSortFieldType m_eSortFieldType = emRSFTNone;
    ERptSortType m_eSortType = emRSTDescending;
    CRptSortFieldArray m_arrAcceptedSortField;
    std::vector<CReportOption> m_arrChildReport;
    bool m_bExport = true;
    std::string m_sReportFileName;
    CKSize m_szChart;
    bool m_bNeedExport = true;
    std::string m_sTrackedFileName;
};
