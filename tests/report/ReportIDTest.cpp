#include <gtest/gtest.h>

#include "report/ReportID.h"
#include "report/ReportOption.h"

#include <algorithm>
#include <set>

namespace {

sReportItemCountSettings gs_settings;
sReportItemCountSettings fn_x_TestSettings() { return gs_settings; }

// Installs test item-count settings for one test and restores the built-in
// source afterwards.
class ItemCountSettings : public ::testing::Test {
protected:
    void SetUp() override {
        gs_settings = sReportItemCountSettings();
        fn_v_SetReportItemCountSettingsSource(&fn_x_TestSettings);
    }
    void TearDown() override { fn_v_SetReportItemCountSettingsSource(nullptr); }
};

}  // namespace

TEST(ReportIDNames, TableHoldsEveryPairAndOnlyThose) {
    std::set<int> unnamed = {2, 3, 6, 11, 19, 20, 21, 25, 26, 27, 29, 30, 31, 35, 36, 37, 39, 40, 41, 128, 129, 171, 211};
    int nReports = 0;
    for (int id = 0; id <= 219; ++id) {
        const std::string s = CReportOption::mfn_s_GetReportIDEngName(static_cast<EReportID>(id));
        EXPECT_EQ(s.empty(), unnamed.count(id) == 1) << id;
        nReports += s.empty() ? 0 : 1;
    }
    EXPECT_EQ(nReports, 197);
    for (int id = 10001; id <= 10077; ++id)
        EXPECT_FALSE(CReportOption::mfn_s_GetReportIDEngName(static_cast<EReportID>(id)).empty()) << id;
    EXPECT_EQ(g_nReportIDEngNameCount, 274);

    struct Case {
        int id;
        const char* name;
    } cases[] = {
        {0, "General Statistics"},   {17, "PageViews By Month"}, {63, "Top URL Access"}, {64, "Top URL Access"},
        {127, "404 (Page Not Found) Errors"}, {185, "Daily IP:Port"}, {219, "Top Status Codes"},
        {10027, "Visitor & Demographics"}, {10061, "Top ISP"}, {10077, "Top Status"}, {-1, ""}, {220, ""},
        {10000, ""}, {10078, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CReportOption::mfn_s_GetReportIDEngName(static_cast<EReportID>(c.id)), c.name);
}

TEST(ReportIDDefaults, PerIdentifierTable) {
    using V = CRptSortFieldArray;
    struct Case {
        int id;
        EReportType type;
        ERptSortFieldType sort;
        V accepted;
        bool exported;
    } cases[] = {
        {0, emRTGrid, emRSFTNone, {}, true},
        {2, emRTHorzBar, emRSFTNone, {}, true},
        {8, emRTLine, emRSFTNone, {}, false},
        {21, emRTColumn, emRSFTNone, {}, true},
        {43, emRTGrid, emRSFTLastAccessTime, {}, false},
        {45, emRTGrid, emRSFTHits, {}, false},
        {51, emRTHorzBar, emRSFTStayLengthPerVisit, {}, true},
        {53, emRTPie, emRSFTVisits, {emRSFTHits, emRSFTVisits, emRSFTBandwidth}, true},
        {63, emRTHorzBar, emRSFTHits, {emRSFTHits, emRSFTVisits, emRSFTBandwidth}, true},
        {64, emRTGrid, emRSFTHits, {emRSFTHits, emRSFTVisits, emRSFTBandwidth}, true},
        {84, emRTGrid, emRSFTBounces, {emRSFTBounces, emRSFTBounceRate}, true},
        {86, emRTHorzBar, emRSFTEntries, {emRSFTEntries}, true},
        {90, emRTGrid, emRSFTExits, {emRSFTExits}, true},
        {100, emRTHorzBar, emRSFTVisits, {emRSFTVisits, emRSFTPageviews, emRSFTBandwidth}, true},
        {104, emRTHorzBar, emRSFTVisits, {emRSFTVisits, emRSFTPageviews, emRSFTBandwidth}, false},
        {126, emRTGrid, emRSFTHits, {emRSFTHits}, true},
        {133, emRTNone, emRSFTNone, {}, true},
        {141, emRTGrid, emRSFTVisits, {emRSFTVisits}, true},
        {143, emRTGrid, emRSFTAdvertClick, {emRSFTAdvertClick, emRSFTAdvertView}, true},
        {149, emRTGrid, emRSFTVisits, {emRSFTVisits, emRSFTBandwidth}, true},
        {160, emRTGrid, emRSFTNone, {}, true},
        {174, emRTGrid, emRSFTTimeTaken, {emRSFTTimeTaken}, true},
        {189, emRTLine, emRSFTStayLength, {emRSFTStayLength}, true},
        {199, emRTGrid, emRSFTSpiderHits, {emRSFTSpiderHits}, true},
        {202, emRTGrid, emRSFTSearchPhrases, {emRSFTSearchPhrases}, true},
        {206, emRTLine, emRSFTBounces, {emRSFTBounces}, true},
        {211, emRTNone, emRSFTNone, {}, true},
        {216, emRTGrid, emRSFTVisits, {emRSFTHits, emRSFTVisits, emRSFTBandwidth}, true},
        {217, emRTNone, emRSFTNone, {}, true},
        {219, emRTNone, emRSFTNone, {}, true},
        {-1, emRTNone, emRSFTNone, {}, true},
        {10001, emRTNone, emRSFTNone, {}, true},
        {10035, emRTNone, emRSFTNone, {}, false},
        {10037, emRTNone, emRSFTNone, {}, false},
        {10039, emRTNone, emRSFTNone, {}, false},
        {10068, emRTNone, emRSFTNone, {}, true},
    };
    for (const Case& c : cases) {
        const EReportID e = static_cast<EReportID>(c.id);
        EXPECT_EQ(fn_e_GetDefReportTypeByID(e), c.type) << c.id;
        EXPECT_EQ(fn_e_GetDefSortFieldTypeByID(e), c.sort) << c.id;
        EXPECT_EQ(fn_e_GetDefSortTypeByID(e), emRSTDescending) << c.id;
        EXPECT_EQ(fn_b_IsDefExportByID(e), c.exported) << c.id;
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
        if (!arr.empty()) {
            EXPECT_NE(std::find(arr.begin(), arr.end(), fn_e_GetDefSortFieldTypeByID(e)), arr.end()) << id;
        }
    }
}

TEST_F(ItemCountSettings, CountFollowsDefaultTypeAndSetting) {
    // Built-in counts by default type: grid 50, pie 12, line and column 6, bar 20.
    EXPECT_EQ(fn_i_GetDefItemCountByID(static_cast<EReportID>(64)), 50);
    EXPECT_EQ(fn_i_GetDefItemCountByID(static_cast<EReportID>(53)), 12);
    EXPECT_EQ(fn_i_GetDefItemCountByID(static_cast<EReportID>(62)), 6);
    EXPECT_EQ(fn_i_GetDefItemCountByID(static_cast<EReportID>(13)), 6);
    EXPECT_EQ(fn_i_GetDefItemCountByID(static_cast<EReportID>(63)), 20);
    for (int id : {-1, 133, 217, 219, 10001, 10068}) EXPECT_EQ(fn_i_GetDefItemCountByID(static_cast<EReportID>(id)), 0) << id;

    // The setting is read at each call; below 1 the built-in value stands.
    struct Case {
        int table, line, expectGrid, expectColumn;
    } cases[] = {{30, 9, 30, 9}, {0, 0, 50, 6}, {-5, -1, 50, 6}, {1, 1, 1, 1}};
    for (const Case& c : cases) {
        gs_settings.nTable = c.table;
        gs_settings.nLineChart = c.line;
        EXPECT_EQ(fn_i_GetDefItemCountByID(static_cast<EReportID>(64)), c.expectGrid) << c.table;
        EXPECT_EQ(fn_i_GetDefItemCountByID(static_cast<EReportID>(13)), c.expectColumn) << c.line;
    }
    gs_settings.nHorzBarChart = 7;
    gs_settings.nPieChart = 3;
    EXPECT_EQ(fn_i_GetDefItemCountByID(static_cast<EReportID>(63)), 7);
    EXPECT_EQ(fn_i_GetDefItemCountByID(static_cast<EReportID>(53)), 3);
}

TEST(ReportIDDefaults, SortFieldNames) {
    EXPECT_EQ(fn_s_GetSortFieldTypeName(emRSFTHits), "Hits");
    EXPECT_EQ(fn_s_GetSortFieldTypeName(emRSFTLastAccessTime), "Time of Last Access");
    EXPECT_EQ(fn_s_GetSortFieldTypeName(emRSFTStayLength), "Stay length");
    EXPECT_EQ(fn_s_GetSortFieldTypeName(emRSFTAdvertClick), "Advert Click");
    EXPECT_EQ(fn_s_GetSortFieldTypeName(emRSFTSpiderHits), "");
    EXPECT_EQ(fn_s_GetSortFieldTypeName(emRSFTNone), "");
}
