// CProfileData: one report profile over a project (ProjectData.h): page
// names, language and template, page-break mode, time range, database mode,
// destination, report tree, hit and visit filters, tracked files and the
// database folder. Stored as one "profile" section inside its project's
// section of the program data file.
//
// Ownership: the profile owns both filter trees (null means the filter is
// off) and deletes them in mfn_v_Reset, in its destructor and before a new
// tree is loaded or assigned.
//
// The id, the data folder, the generate-report text and the report title
// belong to one profile: assignment copies none of them. The report title
// and the language file live for one run and are never stored.
#pragma once

#include <string>

#include "analysis/TimeRange.h"
#include "base/IDObj.h"
#include "base/KVector.h"
#include "config/DatabaseOption.h"
#include "config/ReportDestinationOption.h"
#include "loginput/FileNameSearchString.h"
#include "report/ReportOption.h"

class CConfigNode;
class CFilterItem;
class CFilterNode;

// One tracked file: the requested file names and the query part to count.
// Stored as the sections "filename" and "param", each with "searchtext".
class CTrackedFileItem {
public:
    // Both sections are required. The patterns are analysed for wildcards
    // after loading, so a loaded item matches like a freshly made one. False
    // after a debug error line when a section is missing or fails.
    bool mfn_b_Load(CConfigNode* pNode);
    bool mfn_b_Save(CConfigNode* pNode) const;

    // Equal when both pattern texts are equal.
    bool operator==(const CTrackedFileItem& o) const { return m_FileName == o.m_FileName && m_Param == o.m_Param; }
    bool operator!=(const CTrackedFileItem& o) const { return !(*this == o); }

    CFileNameSearchString m_FileName;  // "filename": requested file names
    CFileNameSearchString m_Param;  // "param": query pattern, "" for none
};

class CTrackedFilesStatData;

// The name of one tracked file that has hits in a report period, and its
// record in the period's tracked-file table (not owned; valid until that
// table changes).
class CTrackedFileNameItem {
public:
    std::string m_strFileName;
    CTrackedFilesStatData* m_pData = nullptr;
};

// Splits a tracked-file text at its first '?': the text before it is the
// file pattern, the text after it the parameter pattern (empty when the '?'
// is last or missing). Both patterns are analysed for wildcards.
void fn_v_TrasferTrackFileData(const std::string& sText, CTrackedFileItem& item);

class CProfileData : public CIDObj {
public:
    CProfileData();
    // A default profile assigned from o: id 0, no data folder, no
    // generate-report text, no report title.
    CProfileData(const CProfileData& o);
    // Resets, then copies everything except the id, the data folder, the
    // generate-report text and the report title (the filters as deep
    // copies).
    CProfileData& operator=(const CProfileData& o);
    ~CProfileData() override;

    // Deletes both filters; the defaults for every field except the id, the
    // data folder and the report title, which keep their values.
    void mfn_v_Reset();

    // Reads a "profile" section. Keys added by later releases are read only
    // when g_dwReadDatFileVer says the data has them: "pagebreakmode" above
    // 0x31301 (older data gets mode 1), "uniquevisitorstat" above 0x30400,
    // "genreport" above 0x10001. False after a debug error line at the first
    // missing required item; what was read before stays.
    bool mfn_b_Load(CConfigNode* pNode);
    // Writes the section's items in file order; false at the first failure.
    bool mfn_b_Save(CConfigNode* pNode) const;

    // Replaces the report tree by the built-in default tree.
    void mfn_v_InitWebLogReportOptionData();

    // True when the two profiles differ in anything that changes the stored
    // statistics: time range, unique-visitor flag, tracked files, filters.
    bool mfn_b_IsBigDiff(const CProfileData& o) const;
    // Whether the data folder is a folder holding "main.dat".
    bool mfn_b_IsHaveData() const;

    // Appends a copy of the condition to the end of the tree's "and" chain
    // (the new node's back link points at the node before it), or makes it
    // the tree when pRoot is null.
    static void mfn_v_AddAndFilterNode(CFilterNode*& pRoot, const CFilterItem& item);

    std::string m_strName;  // "name"
    std::string m_strDefaultPage = "index";  // "defaultpage": index page, no extension
    std::string m_strExtension = "html";  // "extension" of every page
    std::string m_strLanguage = "English";  // "language": language name
    std::string m_strTemplate = "General";  // "template": report template name
    int m_iPageBreakMode = 0;  // "pagebreakmode" (EPageBreakMode)
    std::string m_strGenReport;  // "genreport": kept unchanged
    CTimeRange m_TimeRange;  // "timerange"
    CDatabaseOption m_DatabaseOption;  // "database"
    CReportDestinationOption m_DestinationOption;  // "destination"
    CReportOption m_ReportOption;  // the report tree's root
    CFilterNode* m_pHitsFilter = nullptr;  // "hitsfilter", owned
    CFilterNode* m_pVisitorFilter = nullptr;  // "visitorfilter", owned
    kvector<CTrackedFileItem> m_vecTrackedFile;  // one "trackfile" each
    bool m_bDNSReverseLookup = false;  // "dnsreverselookup"; stored only
    bool m_bGetPageTitle = false;  // "getpagetitle"
    bool m_bUniqueVisitorStat = false;  // "uniquevisitorstat"
    std::string m_strDataFolder;  // "datafolder": the database folder
    std::string m_strReportTitle;  // this run only, not stored
    std::string m_strLanguageFile;  // this run only, not stored

private:
    void DeleteFilters();
};
