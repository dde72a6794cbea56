// The top grid over the file-type vector (93) and the department top grid
// (205): names, shares and the Total rows each takes from the period.
#include <gtest/gtest.h>

#include "config/WebLogOption.h"
#include "report/grids/GridRows.h"
#include "store/LogDataManager.h"
#include "tests/report/TopGridPage.h"

using namespace reportfixture;

namespace {

using CLines = std::vector<std::string>;

CLines Rows(CBuilderPage& page, int iReportID, int nItems, ERptSortFieldType eSort, bool* pbResult = nullptr) {
    CLines out;
    for (const auto& r : fn_x_ParseTable(page.Render(fn_x_GetTopGridRows(), iReportID, nItems, eSort, pbResult)))
        out.push_back(fn_s_JoinCells(r));
    return out;
}

const char* const kFileTypeHead = "|File Type|Hits|% of Total &nbsp;Hits|Bandwidth|% of Total &nbsp;Bandwidth";

TEST(FileTypeTopGrid, ListsTheFixtureTypesWithSharesOfThePeriod) {
    CBuilderPage page;
    EXPECT_EQ(Rows(page, 93, 1, emRSFTHits),
              (CLines{kFileTypeHead, "1|Page Files|11|68.75%|39.65&nbsp;KB|64.86%",
                      "|Subtotal|11|68.75%|39.65&nbsp;KB|64.86%", "|Total|16|100.00%|61.13&nbsp;KB|100.00%"}));
    EXPECT_EQ(Rows(page, 93, 5, emRSFTBandwidth)[2], "2|Image Files|5|31.25%|21.48&nbsp;KB|35.14%");
}

// Position 0 (no listed type) and a position past the list are both
// "Unknown File Type"; a listed name is escaped.
TEST(FileTypeTopGrid, UnknownPositionsAndEscapedNames) {
    CBuilderPage page;
    auto& types = g_pDataManager->mfn_x_GetWebLogOption().m_vecFileType;
    kvsatest::ScopedValue<std::string> name(types[0].m_strName, "Pages <&>");
    kvector<CWebBaseStatData>& vec = page.period.m_vecFileType;
    ASSERT_EQ(vec.size(), types.size() + 1);
    vec[0].m_i64Hits = 4;
    vec.emplace_back().m_i64Hits = 2;
    page.period.m_TotalData.m_sumFileType.m_i64Hits += 6;
    const CLines rows = Rows(page, 93, 10, emRSFTHits);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[1], "1|Pages &lt;&amp;&gt;|11|68.75%|39.65&nbsp;KB|64.86%");
    EXPECT_EQ(rows[3], "3|Unknown File Type|4|25.00%|0&nbsp;Bytes|0.00%");
    EXPECT_EQ(rows[4], "4|Unknown File Type|2|12.50%|0&nbsp;Bytes|0.00%");
    EXPECT_EQ(rows[6], "|Total|22|137.50%|61.13&nbsp;KB|100.00%");
}

// Nothing ranked under the measure (types with hits but no visits) or no
// item to show: the table still has its head and summary rows.
TEST(FileTypeTopGrid, IsWrittenWithoutRows) {
    CBuilderPage page;
    for (CWebBaseStatData& e : page.period.m_vecFileType) e.m_i64Visits = 0;
    for (const auto& [nItems, eSort] : {std::pair{10, emRSFTVisits}, std::pair{0, emRSFTHits}}) {
        bool bResult = false;
        EXPECT_EQ(
            Rows(page, 93, nItems, eSort, &bResult),
            (CLines{kFileTypeHead, "|Subtotal|0|0.00%|0&nbsp;Bytes|0.00%", "|Total|16|100.00%|61.13&nbsp;KB|100.00%"}));
        EXPECT_TRUE(bResult);
    }
    // A period without hits shows 0 shares, never nan.
    page.period.m_vecFileType.clear();
    page.period.m_TotalData = CWebDailyStatData();
    EXPECT_EQ(Rows(page, 93, 10, emRSFTHits),
              (CLines{kFileTypeHead, "|Subtotal|0|0.00%|0&nbsp;Bytes|0.00%", "|Total|0|0.00%|0&nbsp;Bytes|0.00%"}));
}

// H = 1,000 hits, B = 2,000,000 bytes; P and Q as the only departments.
struct CDeptPage : CBuilderPage {
    CDeptPage() {
        period.m_TotalData.m_i64Hits = 1000;
        period.m_TotalData.m_i64ServerBytes = 1500000;
        period.m_TotalData.m_i64ClientBytes = 500000;
        Add("P", 300, 12, 200, 500000);
        Add("Q", 150, 8, 90, 0);
    }
    void Add(const char* pcszName, int64_t hits, int64_t visits, int64_t pageviews, int64_t bytes) {
        CReferrerStatData& d = period.m_mapDept[pcszName];
        d.m_i64Hits = hits;
        d.m_i64Visits = visits;
        d.m_i64PageViews = pageviews;
        d.m_i64Bandwidth = bytes;
        period.m_TotalData.m_sumDept += d;
    }
};

const char* const kDeptHead = "|Dept.|Hits|% of Total &nbsp;Hits|Visits|Pageviews|Bandwidth|% of Total &nbsp;Bandwidth";

TEST(DeptTopGrid, TotalSharesAreTheDepartmentsPartOfAllTraffic) {
    CDeptPage page;
    EXPECT_EQ(Rows(page, 205, 1, emRSFTVisits), (CLines{kDeptHead, "1|P|300|30.00%|12|200|488.28&nbsp;KB|25.00%",
                                                        "|Subtotal|300|30.00%|12|200|488.28&nbsp;KB|25.00%",
                                                        "|Total|450|45.00%|20|290|488.28&nbsp;KB|25.00%"}));
    const CLines all = Rows(page, 205, 2, emRSFTVisits);
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[2], "2|Q|150|15.00%|8|90|0&nbsp;Bytes|0.00%");
    EXPECT_EQ(all[3], "|Subtotal|450|45.00%|20|290|488.28&nbsp;KB|25.00%");
    // The Total is the period's department sum, also beyond the table.
    page.period.m_TotalData.m_sumDept.m_i64Hits += 100;
    EXPECT_EQ(Rows(page, 205, 2, emRSFTVisits)[4], "|Total|550|55.00%|20|290|488.28&nbsp;KB|25.00%");
}

TEST(DeptTopGrid, SortFieldsAndNames) {
    CDeptPage page;
    page.Add("R&D <lab>", 400, 0, 10, 0);  // hits but no visits
    page.Add("Caf\xe9", 5, 1, 500, 0);  // Latin-1 in the options
    EXPECT_EQ(Rows(page, 205, 10, emRSFTVisits).size(), 6u);  // R&D not listed
    const CLines byHits = Rows(page, 205, 1, emRSFTHits);
    EXPECT_EQ(byHits[1], "1|R&amp;D &lt;lab&gt;|400|40.00%|0|10|0&nbsp;Bytes|0.00%");
    EXPECT_EQ(Rows(page, 205, 1, emRSFTPageviews)[1], "1|Caf\xc3\xa9|5| 0.50%|1|500|0&nbsp;Bytes|0.00%");
    // No department: no table.
    page.period.m_mapDept.RemoveAll();
    bool bResult = false;
    EXPECT_TRUE(Rows(page, 205, 10, emRSFTVisits, &bResult).empty());
    EXPECT_TRUE(bResult);
}

}  // namespace
