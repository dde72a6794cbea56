/*
 * Pins the lookups that go from a report identifier to its English name, default type, sort field,
 * accepted sort fields, export flag and item count, and from a sort field to its name. Expected
 * values are written out as literals, and one test checks a rule across identifiers 0 to 219
 * instead. Item counts also depend on a settings source held outside the tests, so their test runs
 * in a fixture that installs a source and removes it again.
 */
#include <gtest/gtest.h>

#include "report/ReportID.h"
#include "report/ReportOption.h"

#include <algorithm>
#include <set>

namespace {

// Kept at file level because the source is a plain function pointer, which cannot carry state. The
// function returns a copy of the current values, so a change made here shows at the next call.
sReportItemCountSettings gs_settings;
sReportItemCountSettings fn_x_TestSettings() { return gs_settings; }

// Installs test item-count settings for one test and restores the built-in
// source afterwards.
class ItemCountSettings : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears values an earlier test may have left.
        gs_settings = sReportItemCountSettings();
        fn_v_SetReportItemCountSettingsSource(&fn_x_TestSettings);
    }
    // Runs after a failed assertion as well, so the test source does not leak into other tests.
    void TearDown() override { fn_v_SetReportItemCountSettingsSource(nullptr); }
};

}  // namespace

TEST(ReportIDNames, TableHoldsEveryPairAndOnlyThose) {
    // These 23 identifiers have no name, which leaves 220 - 23 = 197 names in 0 to 219. With the
    // 77 identifiers from 10001 to 10077 that makes the 274 entries expected below.
    std::set<int> unnamed = {2,  3,  6,  11, 19, 20, 21, 25,  26,  27,  29, 30,
                             31, 35, 36, 37, 39, 40, 41, 128, 129, 171, 211};
    int nReports = 0;
    for (int id = 0; id <= 219; ++id) {
        const std::string s = CReportOption::mfn_s_GetReportIDEngName(static_cast<EReportID>(id));
        // Checks both directions: a listed identifier must give an empty name and an unlisted one
        // must not.
        EXPECT_EQ(s.empty(), unnamed.count(id) == 1) << id;
        nReports += s.empty() ? 0 : 1;
    }
    EXPECT_EQ(nReports, 197);
    for (int id = 10001; id <= 10077; ++id)
        EXPECT_FALSE(CReportOption::mfn_s_GetReportIDEngName(static_cast<EReportID>(id)).empty()) << id;
    // The total covers what the loops cannot see: an extra entry outside the two ranges would
    // raise it above 274.
    EXPECT_EQ(g_nReportIDEngNameCount, 274);

    // The last rows sit just outside the ranges, at 220, 10000 and 10078, and must give an empty
    // text, not a neighbour's name. A bar and a grid may share a name, so a name does not identify
    // a report.
    struct Case {
        EReportID id;
        const char* name;
    } cases[] = {
        {emRIDGeneralStatistics, "General Statistics"},
        {emRIDPageViewsByMonth, "PageViews By Month"},
        {emRIDTopURLAccessBar, "Top URL Access"},
        {emRIDTopURLAccessGrid, "Top URL Access"},
        {emRIDE404PageNotFoundErrors, "404 (Page Not Found) Errors"},
        {emRIDDailyIPPort, "Daily IP:Port"},
        {emRIDTopStatusCodes219, "Top Status Codes"},
        {emRIDFolderVisitorAndDemographics, "Visitor & Demographics"},
        {emRIDFolderTopISP, "Top ISP"},
        {emRIDFolderTopStatus, "Top Status"},
        {emRIDNone, ""},
        {static_cast<EReportID>(220), ""},
        {static_cast<EReportID>(10000), ""},
        {static_cast<EReportID>(10078), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CReportOption::mfn_s_GetReportIDEngName(c.id), c.name);
}

TEST(ReportIDDefaults, PerIdentifierTable) {
    using V = CRptSortFieldArray;
    // The default sort field need not be first in the accepted list: emRIDTopFlashFileAccessGrid
    // lists hits first but sorts by visits. An empty list can also go with a sort field, as for
    // emRIDMostRecentVisits.
    struct Case {
        EReportID id;
        EReportType type;
        ERptSortFieldType sort;
        V accepted;
        bool exported;
    } cases[] = {
        {emRIDGeneralStatistics, emRTGrid, emRSFTNone, {}, true},
        {emRIDUnnamed2, emRTHorzBar, emRSFTNone, {}, true},
        {emRIDDailyPageViews, emRTLine, emRSFTNone, {}, false},
        {emRIDUnnamed21, emRTColumn, emRSFTNone, {}, true},
        {emRIDMostRecentVisits, emRTGrid, emRSFTLastAccessTime, {}, false},
        {emRIDVisitorsWhoHadTheMostHits, emRTGrid, emRSFTHits, {}, false},
        {emRIDStayLengthOfVisitsBar, emRTHorzBar, emRSFTStayLengthPerVisit, {}, true},
        {emRIDMostActiveCountriesPie, emRTPie, emRSFTVisits, {emRSFTHits, emRSFTVisits, emRSFTBandwidth}, true},
        {emRIDTopURLAccessBar, emRTHorzBar, emRSFTHits, {emRSFTHits, emRSFTVisits, emRSFTBandwidth}, true},
        {emRIDTopURLAccessGrid, emRTGrid, emRSFTHits, {emRSFTHits, emRSFTVisits, emRSFTBandwidth}, true},
        {emRIDTopBouncePagesGrid, emRTGrid, emRSFTBounces, {emRSFTBounces, emRSFTBounceRate}, true},
        {emRIDTopEntryPageAccessBar, emRTHorzBar, emRSFTEntries, {emRSFTEntries}, true},
        {emRIDTopExitPageAccessGrid, emRTGrid, emRSFTExits, {emRSFTExits}, true},
        {emRIDTopReferringURLBar, emRTHorzBar, emRSFTVisits, {emRSFTVisits, emRSFTPageviews, emRSFTBandwidth}, true},
        {emRIDTopSearchEnginesBar, emRTHorzBar, emRSFTVisits, {emRSFTVisits, emRSFTPageviews, emRSFTBandwidth}, false},
        {emRIDWindowsErrorsGrid126, emRTGrid, emRSFTHits, {emRSFTHits}, true},
        {emRIDTrackedFiles, emRTNone, emRSFTNone, {}, true},
        {emRIDReferrersOfFile, emRTGrid, emRSFTVisits, {emRSFTVisits}, true},
        {emRIDAdvertisingViewsAndClicks, emRTGrid, emRSFTAdvertClick, {emRSFTAdvertClick, emRSFTAdvertView}, true},
        {emRIDTopStolenObjectGrid, emRTGrid, emRSFTVisits, {emRSFTVisits, emRSFTBandwidth}, true},
        {emRIDParameterAnalysis, emRTGrid, emRSFTNone, {}, true},
        {emRIDTopTimeTakenURLsGrid, emRTGrid, emRSFTTimeTaken, {emRSFTTimeTaken}, true},
        {emRIDDailyStayLengthPages, emRTLine, emRSFTStayLength, {emRSFTStayLength}, true},
        {emRIDTopSpiderIP, emRTGrid, emRSFTSpiderHits, {emRSFTSpiderHits}, true},
        {emRIDTopSearchedFilesAndPhrase, emRTGrid, emRSFTSearchPhrases, {emRSFTSearchPhrases}, true},
        {emRIDDailyBouncePages, emRTLine, emRSFTBounces, {emRSFTBounces}, true},
        {emRIDUnnamed211, emRTNone, emRSFTNone, {}, true},
        {emRIDTopFlashFileAccessGrid, emRTGrid, emRSFTVisits, {emRSFTHits, emRSFTVisits, emRSFTBandwidth}, true},
        {emRIDTopStatusCodes217, emRTNone, emRSFTNone, {}, true},
        {emRIDTopStatusCodes219, emRTNone, emRSFTNone, {}, true},
        {emRIDNone, emRTNone, emRSFTNone, {}, true},
        {emRIDFolderGeneralStatistics, emRTNone, emRSFTNone, {}, true},
        {emRIDFolderByChinaProvinces, emRTNone, emRSFTNone, {}, false},
        {emRIDFolderTopClassAIP, emRTNone, emRSFTNone, {}, false},
        {emRIDFolderTopClassCIP, emRTNone, emRSFTNone, {}, false},
        {emRIDFolderVisits, emRTNone, emRSFTNone, {}, true},
    };
    for (const Case& c : cases) {
        const EReportID e = c.id;
        EXPECT_EQ(fn_e_GetDefReportTypeByID(e), c.type) << c.id;
        EXPECT_EQ(fn_e_GetDefSortFieldTypeByID(e), c.sort) << c.id;
        // Has no column in the table, as descending order is expected for each row.
        EXPECT_EQ(fn_e_GetDefSortTypeByID(e), emRSTDescending) << c.id;
        EXPECT_EQ(fn_b_IsDefExportByID(e), c.exported) << c.id;
        // Rows with an empty accepted list would fail if the call left this element in place.
        V got = {emRSFTHits};  // must be emptied first
        fn_v_GetAcceptedSortFieldArrayByID(e, got);
        EXPECT_EQ(got, c.accepted) << c.id;
    }
}

TEST(ReportIDDefaults, AcceptedListsHoldTheDefaultSortField) {
    for (int id = 0; id <= 219; ++id) {
        const EReportID e = static_cast<EReportID>(id);
        CRptSortFieldArray arr;
        fn_v_GetAcceptedSortFieldArrayByID(e, arr);
        // An empty list is allowed beside a default sort field, so only filled lists are checked.
        if (!arr.empty()) {
            EXPECT_NE(std::find(arr.begin(), arr.end(), fn_e_GetDefSortFieldTypeByID(e)), arr.end()) << id;
        }
    }
}

TEST_F(ItemCountSettings, CountFollowsDefaultTypeAndSetting) {
    // Built-in counts by default type: grid 50, pie 12, line and column 6, bar 20.
    EXPECT_EQ(fn_i_GetDefItemCountByID(emRIDTopURLAccessGrid), 50);
    EXPECT_EQ(fn_i_GetDefItemCountByID(emRIDMostActiveCountriesPie), 12);
    EXPECT_EQ(fn_i_GetDefItemCountByID(emRIDDailyURLAccess), 6);
    EXPECT_EQ(fn_i_GetDefItemCountByID(emRIDVisitsByMonth), 6);
    EXPECT_EQ(fn_i_GetDefItemCountByID(emRIDTopURLAccessBar), 20);
    // The default type of these is emRTNone, which has no item count.
    for (EReportID id : {emRIDNone, emRIDTrackedFiles, emRIDTopStatusCodes217, emRIDTopStatusCodes219,
                         emRIDFolderGeneralStatistics, emRIDFolderVisits})
        EXPECT_EQ(fn_i_GetDefItemCountByID(id), 0) << id;

    // The setting is read at each call; below 1 the built-in value stands.
    struct Case {
        // nTable drives the grid and nLineChart the column chart. 1 is the smallest setting that
        // counts; 0 and negative values give 50 and 6 again.
        int table, line, expectGrid, expectColumn;
    } cases[] = {{30, 9, 30, 9}, {0, 0, 50, 6}, {-5, -1, 50, 6}, {1, 1, 1, 1}};
    for (const Case& c : cases) {
        gs_settings.nTable = c.table;
        gs_settings.nLineChart = c.line;
        EXPECT_EQ(fn_i_GetDefItemCountByID(emRIDTopURLAccessGrid), c.expectGrid) << c.table;
        EXPECT_EQ(fn_i_GetDefItemCountByID(emRIDVisitsByMonth), c.expectColumn) << c.line;
    }
    // Bars and pies have settings of their own; the loop left the other two at 1.
    gs_settings.nHorzBarChart = 7;
    gs_settings.nPieChart = 3;
    EXPECT_EQ(fn_i_GetDefItemCountByID(emRIDTopURLAccessBar), 7);
    EXPECT_EQ(fn_i_GetDefItemCountByID(emRIDMostActiveCountriesPie), 3);
}

TEST(ReportIDDefaults, SortFieldNames) {
    EXPECT_EQ(fn_s_GetSortFieldTypeName(emRSFTHits), "Hits");
    EXPECT_EQ(fn_s_GetSortFieldTypeName(emRSFTLastAccessTime), "Time of Last Access");
    EXPECT_EQ(fn_s_GetSortFieldTypeName(emRSFTStayLength), "Stay length");
    EXPECT_EQ(fn_s_GetSortFieldTypeName(emRSFTAdvertClick), "Advert Click");
    // A sort field can be without a name: emRSFTSpiderHits gives the same empty text as
    // emRSFTNone.
    EXPECT_EQ(fn_s_GetSortFieldTypeName(emRSFTSpiderHits), "");
    EXPECT_EQ(fn_s_GetSortFieldTypeName(emRSFTNone), "");
}
