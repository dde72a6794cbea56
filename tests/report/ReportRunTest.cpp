// The report run over stored day files: which sets are built in which order
// and recorded, the page files of each page-break mode, tracked-file pages,
// a failing report or file, and unsafe names.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/HtmlEscape.h"
#include "base/KException.h"
#include "report/ReportGenerator.h"
#include "report/ReportOption.h"
#include "report/ReportPresence.h"
#include "report/ReportTemplate.h"
#include "stats/WebReportData.h"
#include "tests/app/KvsaRunFixture.h"
#include "tests/report/ReportRunFixture.h"

namespace fs = std::filesystem;
using kvsatest::ReportRun;

namespace {

bool Exists(const std::string& s) { return fs::exists(s); }

std::vector<std::string> HtmlFiles(const std::string& sDir) {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(sDir))
        if (e.is_regular_file() && e.path().extension() == ".html") v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

void AddTracked(CExDayStatData& day, const std::string& sName) {
    auto& t = day.m_mapTrackedFile[sName.c_str()];
    t.m_i64Hits = 1;
    t.m_dwFlags |= kStatFlagSave;
}

// Counts the shown categories and the exported groups of the tree for the
// period (every report on, tracked files as given).
void CountPages(const CReportOption& root, bool bTracked, int& nCats, int& nGroups) {
    nCats = nGroups = 0;
    for (int i = 0; i < root.mfn_i_GetChildReportsCount(); ++i) {
        const CReportOption& cat = *root.mfn_p_GetChildReportOption(i);
        if (cat.mfn_e_GetReportID() == emRIDTrackedFiles) {
            if (bTracked) ++nCats, ++nGroups;  // mode 0: the category's own page
            continue;
        }
        ++nCats;
        nGroups += cat.mfn_i_GetChildReportsCount();
    }
}

}  // namespace

TEST(ReportRun, ThreeDaysBuildDaysLatestFirstThenMonthThenWholeRangeAndRecordThem) {
    ReportRun r;
    r.m_profile.m_DestinationOption.m_bDaily = true;
    r.m_profile.m_DestinationOption.m_bMonthly = true;
    for (int d : {4, 5, 6}) r.AddDay(2024, 3, d, d);
    ASSERT_TRUE(r.Run());
    EXPECT_EQ(ReportRun::BuiltSets(), (std::vector<int>{20240306, 20240305, 20240304, 202403, 0}));
    for (const char* p : {"daily/20240304/index.html", "daily/20240306/menu.js", "month/202403/left.html",
                          "month/202403/style.css", "index.html", "menu.js"})
        EXPECT_TRUE(Exists(r.Out(p))) << p;
    EXPECT_EQ(r.m_profile.m_strGenReport, r.Out("index.html"));

    // The next run reads the records back from main.dat: with nothing new it
    // rebuilds only a set whose index page went missing, and the whole range.
    r.Reopen();
    EXPECT_EQ(r.m_pStore->m_mapReportSetFolder.size(), 5u);
    EXPECT_EQ(r.m_pStore->m_mapReportSetFolder[0], r.Out());
    EXPECT_EQ(r.m_pStore->m_mapReportSetFolder[20240305], r.Out("daily/20240305/"));
    fs::remove(r.Out("daily/20240305/index.html"));
    ASSERT_TRUE(r.Run());
    EXPECT_EQ(ReportRun::BuiltSets(), (std::vector<int>{20240305, 0}));

    // Touching one day of the old month rebuilds the month although its index
    // page exists; the weekly sets stay off.
    r.Reopen();
    r.AddDay(2024, 3, 4, 9);
    ASSERT_TRUE(r.Run());
    EXPECT_EQ(ReportRun::BuiltSets(), (std::vector<int>{20240304, 202403, 0}));
}

TEST(ReportRun, TimeRangeKeepsOverlappingPeriodsAndEmptyPeriodsGetNoFolder) {
    ReportRun r;
    r.m_profile.m_DestinationOption.m_bDaily = true;
    r.AddDay(2024, 3, 4, 1);
    r.AddDay(2024, 3, 20, 1);
    r.AddDay(2024, 3, 21, 0);  // stored, but without hits
    r.m_profile.m_TimeRange.mfn_v_SetMode(-1);
    r.m_profile.m_TimeRange.mfn_v_SetMinTime(CKTime(2024, 3, 18, 0, 0, 0));
    r.m_profile.m_TimeRange.mfn_v_SetMaxTime(CKTime(2024, 3, 24, 23, 59, 59));
    ASSERT_TRUE(r.Run());
    EXPECT_EQ(ReportRun::BuiltSets(), (std::vector<int>{20240320, 0}));
    EXPECT_FALSE(Exists(r.Out("daily/20240321")));
    EXPECT_FALSE(Exists(r.Out("daily/20240304")));
    EXPECT_EQ(r.m_pStore->m_mapReportSetFolder.count(20240321), 0u);
}

TEST(ReportRun, PageBreakModesGiveTheirPageFiles) {
    for (int iMode : {0, 1, 2}) {
        SCOPED_TRACE(iMode);
        ReportRun r;
        r.m_profile.m_iPageBreakMode = iMode;
        r.AddDay(2024, 3, 4, 5, true, [](CExDayStatData& d) {
            for (const char* n : {"/a.zip", "/b.zip", "/c.zip"}) AddTracked(d, n);
        });
        ASSERT_TRUE(r.Run());
        const std::vector<std::string> files = HtmlFiles(r.Out());
        int nCats = 0, nGroups = 0;
        CountPages(r.m_profile.m_ReportOption, true, nCats, nGroups);
        if (iMode == 2) {
            EXPECT_EQ(files, std::vector<std::string>{"index.html"});
            EXPECT_FALSE(Exists(r.Out("menu.js")));
            const std::string s = kvsatest::ReadFile(r.Out("index.html"));
            EXPECT_EQ(s.find("<html>"), s.rfind("<html>"));  // one page
            EXPECT_NE(s.find("<p class=\"rpt\">138</p>"), std::string::npos);  // tracked files are sections
            continue;
        }
        // Pages of the tree, the three tracked-file pages, index and left.
        const size_t nPages = static_cast<size_t>(iMode == 0 ? nGroups : nCats) + 3 + 2;
        EXPECT_EQ(files.size(), nPages);
        for (const char* p : {"track000.html", "track001.html", "track002.html", "index.html", "left.html"})
            EXPECT_TRUE(Exists(r.Out(p))) << p;
        // Each tracked-file page holds its file's reports; names sort larger first.
        EXPECT_NE(kvsatest::ReadFile(r.Out("track000.html")).find("/c.zip"), std::string::npos);
        EXPECT_NE(kvsatest::ReadFile(r.Out("track002.html")).find("<p class=\"rpt\">138</p>"), std::string::npos);
    }
}

// Every table of a page opens with its report's title, as every chart does,
// so a page holding several tables names each; a tracked file's tables name
// that file.
TEST(ReportRun, EveryTableCarriesItsReportsTitle) {
    ReportRun r;
    r.AddDay(2024, 3, 4, 5, true, [](CExDayStatData& d) { AddTracked(d, "/a<b>.zip"); });
    ASSERT_TRUE(r.Run());
    static const std::regex kCaption(
        "<table [^>]*>\n<caption class=\"tabletitle\">([^<]*)</caption>\n<p class=\"rpt\">");
    auto Captions = [](const std::string& sPage) {
        std::vector<std::string> v;
        for (std::sregex_iterator it(sPage.begin(), sPage.end(), kCaption), end; it != end; ++it) v.push_back((*it)[1]);
        return v;
    };
    const CReportOption& root = r.m_profile.m_ReportOption;
    size_t nGroupsWithSeveral = 0;
    for (int i = 0; i < root.mfn_i_GetChildReportsCount(); ++i) {
        const CReportOption& cat = *root.mfn_p_GetChildReportOption(i);
        if (cat.mfn_e_GetReportID() == emRIDTrackedFiles) continue;
        for (int j = 0; j < cat.mfn_i_GetChildReportsCount(); ++j) {
            const CReportOption& group = *cat.mfn_p_GetChildReportOption(j);
            const std::string sPage = kvsatest::ReadFile(r.Out(group.mfn_s_GetReportLinkUpName() + ".html"));
            std::vector<std::string> names;
            for (int k = 0; k < group.mfn_i_GetChildReportsCount(); ++k) {
                const CReportOption& rpt = *group.mfn_p_GetChildReportOption(k);
                if (rpt.mfn_b_IsExport()) names.push_back(fn_s_HtmlEscape(rpt.mfn_s_GetName()));
            }
            EXPECT_EQ(Captions(sPage), names) << group.mfn_s_GetEngName();
            EXPECT_EQ(sPage.find("%tabletitle%"), std::string::npos);
            nGroupsWithSeveral += names.size() > 1;
        }
    }
    EXPECT_GT(nGroupsWithSeveral, 20u);
    const std::vector<std::string> tracked = Captions(kvsatest::ReadFile(r.Out("track000.html")));
    ASSERT_GT(tracked.size(), 2u);
    EXPECT_EQ(tracked[0], "Daily Activity for /a&lt;b&gt;.zip");
    for (const std::string& s : tracked) EXPECT_TRUE(s.ends_with(" /a&lt;b&gt;.zip")) << s;
}

TEST(ReportRun, WithoutTrackedFilesTheCategoryHasNoPageAndNoMenuNumber) {
    ReportRun r;
    r.AddDay(2024, 3, 4, 5);
    ASSERT_TRUE(r.Run());
    for (const auto& f : HtmlFiles(r.Out())) EXPECT_NE(f.rfind("track", 0), 0u) << f;
    const std::string js = kvsatest::ReadFile(r.Out("menu.js"));
    int iTracked = -1;
    const CReportOption& root = r.m_profile.m_ReportOption;
    for (int i = 0; i < root.mfn_i_GetChildReportsCount(); ++i)
        if (root.mfn_p_GetChildReportOption(i)->mfn_e_GetReportID() == emRIDTrackedFiles) iTracked = i;
    ASSERT_GE(iTracked, 0);
    EXPECT_EQ(js.find("p" + std::to_string(iTracked) + " = "), std::string::npos);
    ASSERT_GT(iTracked, 0);
    EXPECT_NE(js.find("p" + std::to_string(iTracked - 1) + " = "), std::string::npos);
}

namespace {
bool ThrowingBuilder(CReportGenerator&, CReportOption&, CKFile&, int) { throw std::runtime_error("broken report"); }
bool FailingChartBuilder(CReportGenerator& gen, CReportOption&, CKFile&, int) {
    gen.mfn_v_OnFileWriteFailed(gen.mfn_s_GetCurReportPath() + "chart.xml", 0);
    return false;
}
}  // namespace

TEST(ReportRun, ThrowingReportIsSkippedAndFailsOnlyItsSet) {
    ReportRun r;
    r.m_profile.m_DestinationOption.m_bDaily = true;
    r.AddDay(2024, 3, 4, 5);
    r.AddDay(2024, 3, 5, 5);
    // Report 5 (Daily Hits) throws; the builder still runs for the others.
    r.SetRow(emRIDDailyHits, ThrowingBuilder, fn_b_HasAlways);
    kvsatest::CapturedRunLog log(false);
    EXPECT_FALSE(r.Run());
    EXPECT_EQ(ReportRun::BuiltSets(), (std::vector<int>{20240305, 20240304, 0}));
    EXPECT_NE(log.Text().find("ERROR! report 5 (Daily Hits) of set Daily - "), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("broken report"), std::string::npos);
    EXPECT_NE(log.Text().find("ERROR! failed in generating report set Whole range"), std::string::npos);
    // Every set failed, so none is recorded: the next run builds them again,
    // also a set an earlier run had recorded.
    EXPECT_TRUE(r.m_pStore->m_mapReportSetFolder.empty());
    EXPECT_TRUE(Exists(r.Out("daily/20240305/index.html")));  // the rest of the set is written
    EXPECT_EQ(r.m_pGen->mfn_x_GetFailedSets().size(), 3u);
    r.Reopen();
    r.SetRow(emRIDDailyHits, kvsatest::fn_b_TestBuilder, fn_b_HasAlways);
    ASSERT_TRUE(r.Run());
    EXPECT_EQ(ReportRun::BuiltSets(), (std::vector<int>{20240305, 20240304, 0}));
    r.Reopen();
    r.AddDay(2024, 3, 5, 5);
    r.SetRow(emRIDDailyHits, ThrowingBuilder, fn_b_HasAlways);
    EXPECT_FALSE(r.Run());
    EXPECT_EQ(r.m_pStore->m_mapReportSetFolder.count(20240305), 0u);
    EXPECT_EQ(r.m_pStore->m_mapReportSetFolder.count(20240304), 1u);
}

// The pages of a set written side by side give what one thread gives: the
// files and their bytes, the list of written files in its order, the log
// lines, the result and the recorded sets; in each page-break mode, with
// tracked-file pages, a report that throws and a chart that cannot be
// written.
TEST(ReportRun, PagesSideBySideGiveTheOneThreadRun) {
    struct SOutcome {
        bool bOk = false;
        std::string sLog, sPages, sWritten;
        std::vector<int> vecBuilt;
        size_t nRecorded = 0, nFailed = 0;
    };
    auto run = [](int iMode, int nThreads, bool bMenuInPages = false) {
        ReportRun r;
        // A page header with the no-script menu reads the file names of the
        // other pages as far as the walk has set them: one thread then.
        if (bMenuInPages)
            CReportTemplateManager::mfn_x_GetInstance()
                .mfn_p_GetReportTemplateByName("General")
                ->m_PageStyle.m_sHeaderContent += "%noscriptmenu%";
        r.m_nPageThreads = nThreads;
        r.m_profile.m_iPageBreakMode = iMode;
        r.m_profile.m_DestinationOption.m_bDaily = true;
        for (int d : {4, 5})
            r.AddDay(2024, 3, d, 5, true, [](CExDayStatData& day) {
                for (const char* n : {"/a.zip", "/b.zip", "/c.zip"}) AddTracked(day, n);
            });
        r.SetRow(emRIDDailyHits, ThrowingBuilder, fn_b_HasAlways);
        r.SetRow(emRIDTopErrorsGrid, FailingChartBuilder, fn_b_HasAlways);
        SOutcome o;
        {
            kvsatest::CapturedRunLog log(false);
            o.bOk = r.Run();
            o.sLog = log.Text();
        }
        // The runs write into folders of their own.
        auto local = [&](std::string s) {
            for (size_t n; (n = s.find(r.Out())) != std::string::npos;) s.replace(n, r.Out().size(), "OUT/");
            return s;
        };
        o.sLog = local(o.sLog);
        o.sPages = kvsatest::ReportFolderText(r.Out());
        for (int iSet : {20240305, 20240304, 0})
            for (const std::string& sPath : r.m_pGen->m_mapGeneratedRptFiles[iSet]) o.sWritten += local(sPath) + "\n";
        o.vecBuilt = ReportRun::BuiltSets();
        o.nRecorded = r.m_pStore->m_mapReportSetFolder.size();
        o.nFailed = r.m_pGen->mfn_x_GetFailedSets().size();
        return o;
    };
    for (int iMode : {0, 1, 2}) {
        SCOPED_TRACE(iMode);
        const SOutcome one = run(iMode, 0);
        const SOutcome many = run(iMode, 3);
        EXPECT_FALSE(one.bOk);
        EXPECT_EQ(one.nFailed, 3u);
        EXPECT_NE(one.sLog.find("ERROR! report 5 (Daily Hits) of set Whole range"), std::string::npos) << one.sLog;
        EXPECT_NE(one.sLog.find("ERROR! failed in writing OUT/chart.xml"), std::string::npos) << one.sLog;
        EXPECT_EQ(many.bOk, one.bOk);
        EXPECT_EQ(many.sLog, one.sLog);
        EXPECT_TRUE(many.sPages == one.sPages) << "report files differ";
        EXPECT_EQ(many.sWritten, one.sWritten);
        EXPECT_EQ(many.vecBuilt, one.vecBuilt);
        EXPECT_EQ(many.nRecorded, one.nRecorded);
        EXPECT_EQ(many.nFailed, one.nFailed);
    }
    const SOutcome one = run(0, 0, true);
    const SOutcome many = run(0, 3, true);
    const size_t nPage = one.sPages.find("== Summary.html\n");
    ASSERT_NE(nPage, std::string::npos);
    EXPECT_NE(one.sPages.substr(nPage, one.sPages.find("\n== ", nPage + 1) - nPage).find("domRoot"), std::string::npos);
    EXPECT_TRUE(many.sPages == one.sPages) << "report files differ";
    // The template as the program folder has it, for the tests after this one.
    CReportTemplateManager::mfn_x_GetInstance().mfn_b_LoadReportTemplate(std::string(KVSA_RUNTIME_DIR) + "/Template");
}

// A set written again over the files of the last run, each now longer than
// what is written: every file holds the new bytes only.
TEST(ReportRun, FilesWrittenOverLongerOnesHoldOnlyTheNewBytes) {
    ReportRun r;
    r.AddDay(2024, 3, 4, 5, true, [](CExDayStatData& d) { AddTracked(d, "/a.zip"); });
    ASSERT_TRUE(r.Run());
    const std::string sFirst = kvsatest::ReportFolderText(r.Out());
    size_t nFiles = 0;
    for (const auto& e : fs::directory_iterator(r.Out())) {
        if (!e.is_regular_file()) continue;
        kvsatest::WriteFile(e.path().string(), kvsatest::ReadFile(e.path().string()) + std::string(20000, 'x'));
        ++nFiles;
    }
    ASSERT_GT(nFiles, 10u);
    // The day again: the set is written again.
    r.Reopen();
    r.AddDay(2024, 3, 4, 5, true, [](CExDayStatData& d) { AddTracked(d, "/a.zip"); });
    ASSERT_TRUE(r.Run());
    EXPECT_TRUE(kvsatest::ReportFolderText(r.Out()) == sFirst) << "a file kept bytes of the last run";
}

TEST(ReportRun, ChartWriteFailureFailsTheSet) {
    ReportRun r;
    r.AddDay(2024, 3, 4, 5);
    r.SetRow(emRIDDailyVisits, FailingChartBuilder, fn_b_HasAlways);
    kvsatest::CapturedRunLog log(false);
    EXPECT_FALSE(r.Run());
    EXPECT_NE(log.Text().find("ERROR! failed in writing " + r.Out("chart.xml")), std::string::npos) << log.Text();
    EXPECT_EQ(r.m_pStore->m_mapReportSetFolder.count(0), 0u);
}

TEST(ReportRun, FullDiskFailsTheRun) {
    // A small tmpfs as the output folder; only where one can be mounted.
    ReportRun r;
    const std::string sMnt = r.m_dir.file("full");
    fs::create_directories(sMnt);
    const std::string sCmd = "mount -t tmpfs -o size=16k tmpfs '" + sMnt + "' 2>/dev/null";
    if (std::system(sCmd.c_str()) != 0) GTEST_SKIP() << "no tmpfs can be mounted here";
    struct Unmount {
        std::string s;
        ~Unmount() { std::system(("umount '" + s + "'").c_str()); }
    } unmount{sMnt};
    r.m_profile.m_DestinationOption.m_strExportFolder = sMnt;
    r.AddDay(2024, 3, 4, 5);
    kvsatest::CapturedRunLog log(false);
    bool bOk = true;
    try {
        bOk = r.Run();
    } catch (const CKException&) {
        bOk = false;  // a page that cannot even be created ends the run
    }
    EXPECT_FALSE(bOk);
    EXPECT_NE(log.Text().find("ERROR! "), std::string::npos);
}

TEST(ReportRun, UnsafeNamesAndMissingTemplateAreRefused) {
    struct Case {
        const char* pcszWhat;
        std::string CProfileData::*pField;
        const char* pcszValue;
        const char* pcszLine;
    };
    const Case cases[] = {
        {"page", &CProfileData::m_strDefaultPage, "../../evil", "invalid report page name ../../evil"},
        {"extension", &CProfileData::m_strExtension, "html/x", "invalid report page name html/x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcszWhat);
        ReportRun r;
        r.m_profile.*c.pField = c.pcszValue;
        r.AddDay(2024, 3, 4, 5);
        kvsatest::CapturedRunLog log(false);
        EXPECT_THROW(r.Run(), CKException);
        EXPECT_NE(log.Text().find(std::string("ERROR! ") + c.pcszLine), std::string::npos) << log.Text();
        EXPECT_FALSE(Exists(r.Out("index.html")));
    }

    // A template copy file that climbs out of the template folder.
    ReportRun r;
    r.AddDay(2024, 3, 4, 5);
    CReportTemplate* pTpl = CReportTemplateManager::mfn_x_GetInstance().mfn_p_GetReportTemplateByName("General");
    ASSERT_NE(pTpl, nullptr);
    kvsatest::ScopedValue<std::vector<std::string>> files(pTpl->m_aCopyFiles, {"../../../etc/passwd"});
    kvsatest::CapturedRunLog log(false);
    EXPECT_THROW(r.Run(), CKException);
    EXPECT_NE(log.Text().find("ERROR! invalid template file name ../../../etc/passwd"), std::string::npos);
    EXPECT_FALSE(Exists(r.Out("passwd")));
}

// A profile naming a template that is not loaded is not reported with
// another one; the name matches ignoring ASCII case.
TEST(ReportRun, UnknownTemplateNameFails) {
    ReportRun r;
    r.AddDay(2024, 3, 4, 5);
    r.m_profile.m_strTemplate = "general";
    EXPECT_TRUE(r.Run());
    r.m_profile.m_strTemplate = "NoSuchTemplate";
    {
        kvsatest::CapturedRunLog log(false);
        EXPECT_THROW(r.Run(), CKException);
        EXPECT_NE(log.Text().find("ERROR! failed in loading template NoSuchTemplate"), std::string::npos);
    }
    r.m_profile.m_strTemplate = "General";
    CReportTemplateManager::mfn_x_GetInstance().mfn_v_RemoveAllReportTemplate();
    kvsatest::CapturedRunLog log(false);
    EXPECT_THROW(r.Run(), CKException);
    EXPECT_NE(log.Text().find("ERROR! failed in loading template General"), std::string::npos);
}

namespace {
// Reports cancellation from the nth test on.
class CCancelAfter : public CUnixProgressCallbackData {
public:
    explicit CCancelAfter(int n) : m_n(n) {}
    bool mfn_b_IsCanceled() override { return --m_n < 0; }

private:
    int m_n;
};
}  // namespace

TEST(ReportRun, CancelledRunStillRecordsWhatWasWrittenAndSucceeds) {
    ReportRun r;
    r.m_profile.m_DestinationOption.m_bDaily = true;
    r.AddDay(2024, 3, 4, 5);
    r.AddDay(2024, 3, 5, 5);
    CCancelAfter cancel(0);
    EXPECT_TRUE(r.Run(cancel));
    EXPECT_TRUE(ReportRun::BuiltSets().empty());
    EXPECT_TRUE(Exists(r.m_dir.file("db/main.dat")));
    EXPECT_FALSE(Exists(r.Out("index.html")));
}

TEST(ReportRun, InventoryListsTheReportFilesOfRecordedSetsAndDeletionRemovesThisRunsFiles) {
    ReportRun r;
    r.AddDay(2024, 3, 4, 5, true, [](CExDayStatData& d) { AddTracked(d, "/a.zip"); });
    ASSERT_TRUE(r.Run());
    kvsatest::WriteFile(r.Out("notes.txt"), "kept");  // not a report file
    r.m_pGen->mfn_v_GenerateAllRptFileNamesArrayMap();
    std::vector<std::string> all(r.m_pGen->m_mapAllRptFiles[0].begin(), r.m_pGen->m_mapAllRptFiles[0].end());
    auto listed = [&](const std::string& s) { return std::find(all.begin(), all.end(), r.Out(s)) != all.end(); };
    for (const char* p : {"index.html", "left.html", "menu.js", "style.css", "track000.html", "Tracked_Files.html"})
        EXPECT_TRUE(listed(p)) << p;
    EXPECT_FALSE(listed("notes.txt"));

    r.m_pGen->mfn_v_DeleteAllGeneratedRptFiles();
    EXPECT_FALSE(Exists(r.Out("index.html")));
    EXPECT_FALSE(Exists(r.Out("track000.html")));
    EXPECT_TRUE(Exists(r.Out("notes.txt")));
}

TEST(ReportRun, NotLocalWritesUnderTheTemporaryFolder) {
    ReportRun r;
    const fs::path cwd = fs::current_path();
    fs::current_path(r.m_dir.path());
    struct Back {
        fs::path p;
        ~Back() { fs::current_path(p); }
    } back{cwd};
    r.m_profile.m_DestinationOption.m_bIsLocal = false;
    r.AddDay(2024, 3, 4, 5);
    ASSERT_TRUE(r.Run());
    EXPECT_EQ(r.m_pGen->mfn_s_GetReportRootPath(), "./tmp/");
    EXPECT_TRUE(Exists(r.m_dir.file("tmp/index.html")));
}
