// CReportGenerator: the report run of one profile, right after its analysis.
// It chooses the report sets to build (the day, week, month and year sets of
// the touched days as the profile enables them, the enabled sets whose index
// page is missing or whose folder is not recorded, the whole range last),
// and for each set sums the period's data from the store, creates the set's
// folder, copies the template's resource files, walks the report tree by
// page-break mode (framing pages and sections with the template fragments),
// sends every report with data to its builder (report/ReportDispatch.h) and
// writes "menu.js", the index page and the left page. Sets that were written
// completely are recorded in the store's "main.dat".
//
// Sets of different periods may be written side by side (see
// mfn_v_SetSetThreads): each set other than the whole range is written on a
// worker by a generator of its own, over its own copy of the profile and its
// own store on the same data folder (so each holds its own summed data), with
// its own writers; its progress calls and log lines are kept and replayed on
// the calling thread in the one-thread order, so pages, files, console and
// run log are those of the one-thread run. The whole range is summed on the
// calling thread meanwhile and written once the other sets are recorded
// (its menu lists them). Once a set fails, the run goes on from that set as
// one thread would (what was written of later sets is removed and written
// again in order), since a full disk or the like fails sets by the order in
// which they were written. Sets stay on one thread where the period sums
// could reach the memory guard's trim (which shares "tmp.dat").
//
// The pages of one set may also be written side by side (see
// mfn_v_SetPageThreads; ReportPagePool.cpp): when the set is written on the
// calling thread, its page files (one per node that starts a file) go to a
// few threads, each with a generator of its own (own writers, the set's
// borrowed data, store and profile, the set's shared cache and visit-path
// index). The builders only read the period data then. Each page's progress
// calls and log lines are kept and replayed in the one-thread order, the
// files each page wrote are listed in that order, and a page that ends the
// walk (a file that cannot be made) ends it as on one thread: the pages
// after it are removed and not counted. The menu, index and left pages are
// written on the calling thread afterwards. Templates whose page fragments
// read other pages' state (the no-script menu, the default category file)
// keep one thread.
//
// Ownership: the generator owns its grid and chart writers; the store, the
// period data set (owned by the store) and the template (owned by the
// template manager) are borrowed for the run. One run per object.
//
// Failure: a set whose page, chart, menu, index or left page cannot be
// written, or one of whose reports throws, counts as failed: it is logged in
// every mode, not recorded in "main.dat" (the next run builds it again), the
// other sets are still written and mfn_b_GenerateReport returns false. A
// missing template, a bad page name or a folder that cannot be created
// throws CKException (after an error line), which ends the run.
#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <span>
#include <string>
#include <unordered_set>

#include "base/KHashMap.h"
#include "base/KVector.h"
#include "report/PageMacro.h"
#include "report/ReportFrameWriter.h"
#include "report/ReportSetCache.h"

class CChartGenerator;
class CGridGenerator;
class CKFile;
class CProfileData;
class CProgressCallbackData;
class CProjectData;
class CReportOption;
class CReportTemplate;
class CStatDataManager;
class CVisitPathIndex;
class CWebReportData;
struct SReportDispatchRow;

// Set names by period kind (fn_e_GetDayIdxType: 0 day, 1 month, 2 week,
// 3 year): "Daily", "Monthly", "Weekly", "Yearly".
extern const char* const g_aszSubRptName[4];

class CReportGenerator : public CReportFrameWriter, public CPageMacroContext {
public:
    CReportGenerator();
    ~CReportGenerator() override;
    CReportGenerator(const CReportGenerator&) = delete;
    CReportGenerator& operator=(const CReportGenerator&) = delete;

    // Take ownership of a writer (the one held before is deleted) and point
    // it back at this generator. Null is kept as null.
    void mfn_v_SetChartGenerator(CChartGenerator* p);
    void mfn_v_SetGridGenerator(CGridGenerator* p);

    // Makes and installs (mfn_v_SetGridGenerator, mfn_v_SetChartGenerator)
    // the writers of a generator that writes one set on a worker thread.
    using FnMakeWriters = void (*)(CReportGenerator& gen);
    void mfn_v_SetWriterFactory(FnMakeWriters pfn) { m_pfnMakeWriters = pfn; }
    // Worker threads writing sets side by side; below 1 (the default), or
    // without a writer factory, every set is written on the calling thread.
    void mfn_v_SetSetThreads(int n) { m_nSetThreads = n; }
    // Worker threads writing the pages of one set beside the calling thread;
    // below 1 (the default), or without a writer factory, the pages are
    // written one after the other.
    void mfn_v_SetPageThreads(int n) { m_nPageThreads = n; }

    // Makes this generator the writer of one set of parent on a worker: same
    // template, output root and dispatch rows, writers from parent's factory,
    // over store (borrowed for the generator's life).
    void mfn_v_InitSetWorker(const CReportGenerator& parent, CStatDataManager& store);

    // Tests: the dispatch rows to use instead of the program's table (the
    // span must outlive the run); an empty span restores the program's table.
    void mfn_v_SetDispatchRows(std::span<const SReportDispatchRow> rows);

    // The run over the store of an analysed profile. True when every set was
    // written (or the run was cancelled); false when a set failed. Throws
    // CKException for a missing template, an unsafe page name and a folder
    // that cannot be created or filled with the template files.
    bool mfn_b_GenerateReport(CStatDataManager& store, CProgressCallbackData& progress);

    // ---- Report sets (ReportSets.cpp).
    // The period indexes to build, in ascending order (built from the end).
    void mfn_v_GetNeedUpdateReportDayIdx(kvector<int>& vecIdx);
    // Keeps 0 and the indexes whose period overlaps the profile's time range.
    void mfn_v_ApplyProfileTimeRange2NeedUpdateReportDayIdx(kvector<int>& vecIdx);
    // One set; false when it failed (its folder is then not recorded).
    bool mfn_b_GenerateReportByDayIdx(int iDayIdx, CProgressCallbackData& progress);
    // The two halves of a set: summing its data, then writing its pages.
    // emSLDone: nothing to write (cancelled, or no hits); emSLFailed: no data.
    enum ESetLoad { emSLFailed, emSLDone, emSLReady };
    ESetLoad mfn_e_LoadSet(int iDayIdx, CProgressCallbackData& progress);
    // Writes the set loaded last; false when it failed.
    bool mfn_b_WriteSet(int iDayIdx, CProgressCallbackData& progress);
    // Copies the template's resource files into sFolder (ending with '/').
    // Throws CKException "Failed in copying %s to %s" or for an unsafe name.
    bool mfn_b_CopyTemplateFiles(const std::string& sFolder);

    // ---- Paths and names (ReportPaths.cpp); '/' separates path parts.
    // Set folder relative to the root: "" for 0, "daily/20240102/",
    // "month/202401/", "week/202401/" (index - 20), "year/2024/".
    std::string mfn_s_GetReportPath(int iDayIdx, char cSep = '/') const;
    std::string mfn_s_GetReportFullPath(int iDayIdx) const;
    std::string mfn_s_GetDefaultPageFileName() const;
    std::string mfn_s_GetDefaultPagePathName() const;
    std::string mfn_s_GetDayIdxPagePathName(int iDayIdx) const;
    std::string mfn_s_GetSubReportDefPagePath(int iDayIdx) const;
    std::string mfn_s_GetDayIdxReportName(int iDayIdx) const;
    std::string mfn_s_GetReportGeneratingMsg(int iDayIdx) const;
    bool mfn_b_CompileFolderMacro(const std::string& sIn, std::string& sOut) const;
    static int mfn_i_CalcReportCount(const CReportOption& rpt);

    // ---- Inventory of report files (ReportInventory.cpp).
    void mfn_v_GetAllReportFileNameMap(std::unordered_set<std::string>& names) const;
    void mfn_v_GenerateAllRptFileNamesArrayMap();
    void mfn_v_DeleteAllGeneratedRptFiles();

    // ---- Tree walk and framing (ReportTreeWalk.cpp).
    // The walk of a node of the report tree for the current set.
    bool mfn_b_GenerateReport(CReportOption& node, CProgressCallbackData& progress);
    bool mfn_b_NewPage(CReportOption& rpt, CKFile& file);
    bool mfn_b_EndPage(CReportOption& rpt, CKFile& file);
    bool mfn_b_NewSection(CReportOption& rpt, CKFile& file);
    bool mfn_b_EndSection(CReportOption& rpt, CKFile& file);
    bool mfn_b_BeginGrid(CReportOption& rpt, CKFile& file) override;
    bool mfn_b_EndGrid(CReportOption& rpt, CKFile& file) override;
    bool mfn_b_NewChart(CReportOption& rpt, CKFile& file) override;
    bool mfn_b_EndChart(CReportOption& rpt, CKFile& file) override;
    void mfn_v_AddRptFile(const std::string& sPath) override;
    // A writer could not open, write or close sPath: the current set fails.
    // Writes "failed in writing <path>: <cause>" and fails the set.
    void mfn_v_OnFileWriteFailed(const std::string& sPath, int iErr) override;
    // Whether no shown child comes before (after) child i of parent; an
    // exported tracked-files category counts only with tracked files.
    bool mfn_b_IsFirstChildReport(CReportOption& parent, int i);
    bool mfn_b_IsLastChildReport(CReportOption& parent, int i);

    // ---- Dispatch and data presence (ReportDispatch.cpp).
    // Marks every leaf under node worth exporting or not for the period.
    void mfn_v_RefreshNeedExportReportFlags(CReportOption& node, CWebReportData& data);
    // Sends node (a group or a report) and its exported leaves to their
    // builders, writing into file. False only when a builder threw.
    bool mfn_b_DispatchReport(CReportOption& node, CProgressCallbackData& progress, CKFile& file);

    // ---- Menus, index and left pages (ReportMenu.cpp).
    bool mfn_b_GenerateMenuJavaScriptFile(CReportOption& root, bool bWithPeriodSets);
    bool mfn_b_GenerateSubReportMenu(CKFile& file, const khash_map<int, std::string>& mapSets);
    std::string mfn_s_GenerateSubNoScriptReportMenu(const khash_map<int, std::string>& mapSets);
    bool mfn_b_GenerateIndexHtmlFile(CReportOption& root);
    bool mfn_b_GenerateLeftHtmFile(CReportOption& root);

    // ---- CPageMacroContext (ReportMacroContext.cpp).
    std::string mfn_s_GetProfileName() const override;
    std::string mfn_s_GetProjectName() const override;
    int mfn_i_GetPageBreakMode() const override;
    std::string mfn_s_GetReportTitle() const override;
    int mfn_i_GetCurPeriodIdx() const override { return m_nCurDayIdx; }
    std::string mfn_s_GetDefaultCategoryFileName() const override;
    CKTime mfn_t_GetFirstRecordTime() const override;
    CKTime mfn_t_GetLastRecordTime() const override;
    std::string mfn_s_GenerateNoScriptMenu(bool bWithPeriodSets) override;

    // ---- Accessors for builders and the run driver.
    CProfileData& mfn_x_GetProfile() const;
    CProjectData& mfn_x_GetProject() const;
    CGridGenerator* mfn_p_GetGridGenerator() const { return m_pGridGenerator; }
    CChartGenerator* mfn_p_GetChartGenerator() const { return m_pChartGenerator; }
    // Output root of the run (ends with '/' unless empty).
    const std::string& mfn_s_GetReportRootPath() const { return m_sReportRootPath; }
    // Folder of the set being written (ends with '/').
    const std::string& mfn_s_GetCurReportPath() const { return m_sCurReportPath; }
    // Labels of the sets that failed in this run ("Daily - 2024-01-02", or
    // "Whole range").
    const kvector<std::string>& mfn_x_GetFailedSets() const { return m_vecFailedSets; }

    // ---- State the builders read (borrowed pointers, valid during a set).
    CStatDataManager* m_pStatDataManager = nullptr;
    CWebReportData* m_pReportData = nullptr;
    CReportTemplate* m_pReportTemplate = nullptr;
    CChartGenerator* m_pChartGenerator = nullptr;  // owned
    CGridGenerator* m_pGridGenerator = nullptr;  // owned
    std::string m_sCurReportSetMsg;  // progress prefix of the current set
    std::string m_sReportRootPath;
    std::string m_sCurReportPath;
    int m_nCurDayIdx = 0;
    // Per period index, full paths of the files written in this run.
    khash_map<int, kvector<std::string>> m_mapGeneratedRptFiles;
    // Per period index, the report files present in the set folder at the end.
    khash_map<int, kvector<std::string>> m_mapAllRptFiles;
    int m_nCurReportIdx = 0;  // leaf reports handled so far in the set
    int m_nReportCount = 0;  // leaf reports with data in the set
    bool m_bHaveSpiderData = false;  // daily charts add a spider series
    bool m_bHaveStolenObjectData = false;  // daily charts add a stolen series
    // Tables shared by the reports of the current set (emptied per set).
    CReportSetCache m_SetCache;
    // The current set's visit-path index (report/pages/VisitPathIndex.h),
    // made on first use by the path reports.
    std::shared_ptr<CVisitPathIndex> m_pVisitPathIndex;
    // The same index being made on a thread of its own while the set's first
    // pages are written (fn_v_StartVisitPathIndex); taken on first use.
    // Shared by the generators writing the set's pages side by side.
    std::shared_future<std::shared_ptr<CVisitPathIndex>> m_futVisitPathIndex;

private:
    // The template's table classes and chart font into the writers.
    void mfn_v_ApplyTemplateStyles();
    // What the run does after set iDayIdx: a failed set is logged, listed
    // and left out of "main.dat".
    void mfn_v_RecordSetResult(int iDayIdx, bool bOk);
    // The sets of vecIdx (ascending, built from the end) side by side
    // (ReportSetPool.cpp). Throws what the one-thread run would throw, once
    // the sets before the failing one are recorded.
    void mfn_v_GenerateSetsSideBySide(const kvector<int>& vecIdx, CProgressCallbackData& progress);
    bool mfn_b_WalkPageNode(CReportOption& node, CProgressCallbackData& progress);
    // The walk of the set's tree from root, its pages side by side where
    // they may be (ReportPagePool.cpp); the result of the one-thread walk.
    bool mfn_b_WritePages(CReportOption& root, CProgressCallbackData& progress);
    // The nodes under node (itself included) that start a page file, in
    // the walk's order.
    void mfn_v_CollectPageNodes(CReportOption& node, kvector<CReportOption*>& vecPages) const;
    bool mfn_b_WritePagesSideBySide(const kvector<CReportOption*>& vecPages, CProgressCallbackData& progress);
    // Makes this generator one that writes pages of parent's current set.
    void mfn_v_InitPageWorker(const CReportGenerator& parent);
    // Whether a fragment written inside the walk reads other pages' state.
    bool mfn_b_FragmentsReadOtherPages() const;
    bool mfn_b_WriteTrackedFilePages(CReportOption& group, CProgressCallbackData& progress);
    bool mfn_b_WriteTrackedFileSections(CReportOption& group, CKFile& page);
    // The exported per-file reports of the tracked-file group copy for
    // tracked file iFile; a report that fails ends the loop.
    void mfn_v_DispatchTrackedFile(CReportOption& group, CKFile& page, int iFile);
    // Runs one builder; an exception is logged with the report and the set
    // and fails the set. The builder's result.
    bool mfn_b_RunBuilder(const SReportDispatchRow& row, CReportOption& rpt, CKFile& file, int iArg);
    bool mfn_b_WriteFragment(CReportOption& rpt, CKFile& file, const std::string& sFragment);
    bool mfn_b_OpenPage(CKFile& file, const std::string& sName);
    bool mfn_b_ClosePage(CKFile& file);
    bool mfn_b_IsShownCategory(const CReportOption& rpt) const;
    void mfn_v_FailSet(const std::string& sWhy);
    const SReportDispatchRow* mfn_p_FindRow(int iReportID) const;

    std::span<const SReportDispatchRow> m_spanRows;  // empty: the program's table
    FnMakeWriters m_pfnMakeWriters = nullptr;
    int m_nSetThreads = 0;
    int m_nPageThreads = 0;
    bool m_bCurSetFailed = false;
    kvector<std::string> m_vecFailedSets;
};
