// The visit distributions: depth of visits, visits per visitor and stay
// length, each as a bar chart and as a table, and their presence rules.
#include <gtest/gtest.h>

#include "base/KFile.h"
#include "report/FlashChartGenerator.h"
#include "report/pages/PageRows.h"
#include "tests/report/TopGridPage.h"

using namespace reportfixture;

namespace {

// Adds a chart writer to the builder page, so that the chart and the table of each distribution
// can be run over one period.
class VisitDistribution : public ::testing::Test {
protected:
    VisitDistribution() {
        auto* pChart = new CFlashChartGenerator;
        page.gen.mfn_v_SetChartGenerator(pChart);
        pChart->mfn_v_SetReportGenerator(&page.frame);
        // Charts go to the directory that Chart reads from; the path is given with its closing
        // slash.
        page.gen.m_sCurReportPath = page.dir.path() + "/";
    }

    // Runs the builder of iReportID for a node named sName into a fresh
    // page; the page text.
    std::string Render(int iReportID, const std::string& sName, bool* pbResult = nullptr) {
        const SReportDispatchRow* pRow = fn_p_FindDispatchRow(fn_x_GetVisitDistributionRows(), iReportID);
        EXPECT_TRUE(pRow && pRow->pfnBuilder);
        if (!pRow || !pRow->pfnBuilder) return {};
        CReportOption rpt(sName, sName, static_cast<EReportID>(iReportID), true);
        const std::string sPath = page.dir.file("page.html");
        bool bResult = false;
        {
            // The block ends the file object's life before the page is read back.
            CKFile file;
            EXPECT_TRUE(file.mfn_b_Open(sPath, "wb"));
            bResult = pRow->pfnBuilder(page.gen, rpt, file, 0);
        }
        if (pbResult) *pbResult = bResult;
        return kvsatest::ReadFile(sPath);
    }
    std::string Chart(const std::string& sFile) { return kvsatest::ReadFile(page.dir.file(sFile)); }

    CBuilderPage page;
};

TEST_F(VisitDistribution, DepthChartHas21BarsOfVisits) {
    kvector<int64_t>& depth = page.period.m_vecVisitDepth;
    // Buckets 0 to 19 stand for that many pages, and the last one takes 20 pages and more.
    depth.assign(21, 0);
    depth[1] = 4;
    depth[20] = 2;
    const std::string sPage = Render(47, "Depth of Visits");
    // The height grows with the bars: 20 * 21 + 80 = 500.
    EXPECT_NE(sPage.find("[chart Depth_of_Visits.xml 600x500]"), std::string::npos) << sPage;
    const std::string x = Chart("Depth_of_Visits.xml");
    EXPECT_NE(x.find("<chart_type>bar</chart_type>"), std::string::npos);
    EXPECT_NE(x.find("<chart_rect x='200' y='20' width='300' height='440' />"), std::string::npos);
    // The label row opens with an empty corner cell, because the data row below it opens with the
    // series name.
    EXPECT_NE(x.find("<row>\n<null />\n<string>0 pages</string>\n<string>1 pages</string>\n"), std::string::npos);
    EXPECT_NE(x.find("<string>19 pages</string>\n<string>20+ pages</string>\n</row>\n"), std::string::npos);
    EXPECT_NE(x.find("<row>\n<string>Visits</string>\n<number>0.000000</number>\n<number>4.000000</number>\n"),
              std::string::npos);
    // The 2 visits of the last bucket close the data row.
    EXPECT_NE(x.find("<number>2.000000</number>\n</row>"), std::string::npos);
}

TEST_F(VisitDistribution, DepthTableOfAnyLength) {
    // With two buckets the last one becomes the open one, "1+ pages", so the labels follow the
    // length of the vector.
    page.period.m_vecVisitDepth.assign({3, 1});
    // Shares are of this total, not of the 4 visits in the buckets: 3 of 8 is 37.50% and 1 of 8 is
    // 12.50%.
    page.period.m_TotalData.m_i64Visits = 8;
    const CTableCells rows = fn_x_ParseTable(Render(48, "Depth of Visits"));
    ASSERT_EQ(rows.size(), 3u);  // heads and two buckets, no summary rows
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Depth of Visit", "Visits", "% of &nbsp;Total"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"0 pages", "3", "37.50%"}));
    EXPECT_EQ(rows[2], (std::vector<std::string>{"1+ pages", "1", "12.50%"}));
    page.period.m_TotalData.m_i64Visits = 0;
    const std::string sZero = Render(48, "Depth of Visits");
    EXPECT_NE(sZero.find("0.00%"), std::string::npos);
    EXPECT_EQ(sZero.find("nan"), std::string::npos);
    EXPECT_EQ(sZero.find("inf"), std::string::npos);
}

TEST_F(VisitDistribution, StayLengthBucketsByWholeMinutes) {
    CStayLengthMap& m = page.period.m_mapStayLength;
    m.RemoveAll();
    // Minute 0 (a visit of 59 s) in "1 mins", minute 1 (60 s) in "2-4 mins".
    const struct {
        // The counts are powers of two, so each sum shows which lengths went into a bucket: 2 + 4
        // = 6 for keys 1 and 3, 32 + 64 = 96 for 119 and 178, 128 + 256 = 384 for 179 and 5000. A
        // key lies one below its label, so 118 still belongs to "90-119 mins" and 119 opens the
        // next bucket.
        unsigned int dwMinutes, dwVisits;
    } lengths[] = {{0, 1}, {1, 2}, {3, 4}, {4, 8}, {118, 16}, {119, 32}, {178, 64}, {179, 128}, {5000, 256}};
    for (const auto& l : lengths) m[l.dwMinutes] = l.dwVisits;
    page.period.m_TotalData.m_i64Visits = 1024;
    const CTableCells rows = fn_x_ParseTable(Render(52, "Stay Length of Visits"));
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Stay length", "Visits", "% of Total &nbsp;Visits"}));
    // Non-zero shares are padded to five characters before the percent sign, as in " 0.59%" for 6
    // of 1024, while a zero share stays "0.00%".
    const std::vector<std::string> expect[] = {
        {"1 mins", "1", " 0.10%"},        {"2-4 mins", "6", " 0.59%"},    {"5-9 mins", "8", " 0.78%"},
        {"10-19 mins", "0", "0.00%"},     {"20-29 mins", "0", "0.00%"},   {"30-44 mins", "0", "0.00%"},
        {"45-59 mins", "0", "0.00%"},     {"60-89 mins", "0", "0.00%"},   {"90-119 mins", "16", " 1.56%"},
        {"120-179 mins", "96", " 9.38%"}, {"180+ mins", "384", "37.50%"},
    };
    for (size_t i = 0; i < std::size(expect); ++i) EXPECT_EQ(rows[i + 1], expect[i]) << i;
    const std::string sChart = Render(51, "Stay Length of Visits");
    EXPECT_NE(Chart("Stay_Length_of_Visits.xml").find("<string>180+ mins</string>"), std::string::npos);
    EXPECT_NE(sChart.find("x300]"), std::string::npos);  // 11 bars: 20 * 11 + 80
}

TEST_F(VisitDistribution, NumberOfVisitsLabelsAndShares) {
    kvector<int64_t>& h = page.period.m_vecNumberOfVisit;
    // The first nine buckets hold exactly 1 to 9 visits, the next six hold ranges, and the last is
    // open.
    h.assign(16, 0);
    h[0] = 6;  // one visit
    h[9] = 3;  // 10 to 15 visits
    h[15] = 1;  // 400 or more
    // Shares are of the unique visitors, so 6 of 10 give 60.00%.
    page.period.m_TotalData.m_i64UniqueVisitors = 10;
    const CTableCells rows = fn_x_ParseTable(Render(213, "Number of Visits"));
    ASSERT_EQ(rows.size(), 17u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Visits", "Visitors", "% of Total Visitors"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"1 Visits", "6", "60.00%"}));
    EXPECT_EQ(rows[9][0], "9 Visits");
    EXPECT_EQ(rows[10], (std::vector<std::string>{"10-15 Visits", "3", "30.00%"}));
    const char* const ranges[] = {"16-25 Visits", "26-49 Visits", "50-99 Visits", "100-199 Visits", "200-399 Visits"};
    // The head row shifts the index by one: rows[11] shows bucket 10, the range after "10-15
    // Visits".
    for (size_t i = 0; i < std::size(ranges); ++i) EXPECT_EQ(rows[11 + i][0], ranges[i]);
    EXPECT_EQ(rows[16], (std::vector<std::string>{"400+ Visits", "1", "10.00%"}));
    Render(212, "Number of Visits");
    EXPECT_NE(Chart("Number_of_Visits.xml").find("<string>400+ Visits</string>\n</row>"), std::string::npos);
}

TEST_F(VisitDistribution, ShortHistogramOrOtherIdWritesNothing) {
    page.period.m_vecNumberOfVisit.clear();
    // Starts as true, so the false expected below must have come from the builder.
    bool bResult = true;
    EXPECT_EQ(Render(213, "Number of Visits", &bResult), "");
    EXPECT_FALSE(bResult);
    // The depth builder serves 47 and 48 only.
    const SReportDispatchRow* pRow = fn_p_FindDispatchRow(fn_x_GetVisitDistributionRows(), 47);
    ASSERT_TRUE(pRow);
    // Hands the depth builder the id of a stay length report, which it accepts with true but
    // writes nothing for.
    CReportOption rpt("x", "x", emRIDStayLengthOfVisitsGrid, true);
    CKFile file;
    ASSERT_TRUE(file.mfn_b_Open(page.dir.file("other.html"), "wb"));
    EXPECT_TRUE(pRow->pfnBuilder(page.gen, rpt, file, 0));
    // The file object lives until the end of the test here, so it has to be closed by hand before
    // the page is read.
    file.mfn_v_Close();
    EXPECT_EQ(kvsatest::ReadFile(page.dir.file("other.html")), "");
}

TEST_F(VisitDistribution, PresenceRules) {
    const CReportDispatchRows rows = fn_x_GetVisitDistributionRows();
    for (int id : {212, 213}) {
        const SReportDispatchRow* pRow = fn_p_FindDispatchRow(rows, id);
        ASSERT_TRUE(pRow && pRow->pfnHasData);
        // The presence rule sees this flag through the generator's store, which points at the same
        // profile.
        page.setup.profile.m_bUniqueVisitorStat = false;
        EXPECT_FALSE(pRow->pfnHasData(page.gen, page.period)) << id;
        page.setup.profile.m_bUniqueVisitorStat = true;
        EXPECT_TRUE(pRow->pfnHasData(page.gen, page.period)) << id;
    }
    for (int id : {47, 48, 51, 52}) {
        const SReportDispatchRow* pRow = fn_p_FindDispatchRow(rows, id);
        ASSERT_TRUE(pRow && pRow->pfnHasData);
        EXPECT_TRUE(pRow->pfnHasData(page.gen, page.period)) << id;  // the fixture has visitors
        // A period without data must hide all four reports, although the generator still holds the
        // filled fixture period.
        CWebReportData empty;
        EXPECT_FALSE(pRow->pfnHasData(page.gen, empty)) << id;
    }
}

}  // namespace
