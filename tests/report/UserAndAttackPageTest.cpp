// "Top Authenticated Users" (44) and "Most Recent Server Attack" (156).
#include <gtest/gtest.h>

#include "base/Format.h"
#include "classify/IPAddr.h"
#include "report/pages/PageRows.h"
#include "store/LogDataManager.h"
#include "tests/report/TopGridPage.h"

using namespace reportfixture;

namespace {

CTableCells Table(CBuilderPage& page, int iReportID, int nItems = 50, ERptSortFieldType e = emRSFTVisits) {
    return fn_x_ParseTable(page.Render(fn_x_GetUserAndAttackRows(), iReportID, nItems, e));
}

TEST(AuthUserPage, ShowsTrafficAndStayWithTheUserSumAsTotal) {
    CBuilderPage page;
    // The stay length is set both on the user and in the sum, because the total row is read from
    // the sum. 4000 seconds are 1 hour, 6 minutes and 40 seconds.
    page.period.m_mapUser["alice"].m_i64StayLength = 4000;
    page.period.m_TotalData.m_sumUser.m_i64StayLength = 4000;
    const CTableCells rows = Table(page, 44);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(fn_s_JoinCells(rows[0]), "|User Name|Hits|Visits|Bandwidth|Stay Length");
    EXPECT_EQ(fn_s_JoinCells(rows[1]), "1|alice|3|2|21.48&nbsp;KB|1:06:40");
    EXPECT_EQ(fn_s_JoinCells(rows[2]), "|Subtotal|3|2|21.48&nbsp;KB|1:06:40");
    EXPECT_EQ(fn_s_JoinCells(rows[3]), "|Total|3|2|21.48&nbsp;KB|1:06:40");
}

TEST(AuthUserPage, RanksByTheSortFieldAndTotalsEveryUser) {
    CBuilderPage page;
    CUserMap& users = page.period.m_mapUser;
    users.RemoveAll();
    CReferrerStatSumData& sum = page.period.m_TotalData.m_sumUser;
    // Clears what the fixture's own users added, so the total reflects just the users entered
    // here.
    sum = {};
    for (int i = 0; i < 10; ++i) {
        CUserStatData& u = users[("u" + std::to_string(i)).c_str()];
        u.m_i64Hits = 10 + i;
        u.m_i64Visits = 1;
        u.m_i64PageViews = i % 2 ? i : 0;  // odd users only requested pages
        sum += u;
    }
    // Left out of the sum on purpose of the check below: the total of 145 is 10 + 11 + ... + 19,
    // without this user's hit.
    users["<b>\"x"].m_i64Hits = 1;  // hostile name, no page views
    const CTableCells top = Table(page, 44, 3, emRSFTPageviews);
    // Three users between the head and the two summary rows. By page views they are u9, u7 and u5,
    // whose 19 + 17 + 15 hits make the subtotal of 51.
    ASSERT_EQ(top.size(), 6u);
    EXPECT_EQ(top[1][1], "u9");
    EXPECT_EQ(top[3][1], "u5");
    EXPECT_EQ(fn_s_JoinCells(top[4]).substr(0, 13), "|Subtotal|51|");
    EXPECT_EQ(top[5][2], "145");
    // Only the five users with page views rank under page views.
    EXPECT_EQ(Table(page, 44, 50, emRSFTPageviews).size(), 8u);
    // Sorted by hits, the hostile name has a measure of 1 and gets a row; under page views it
    // would be skipped and the escaping left untested.
    const std::string sAll = page.Render(fn_x_GetUserAndAttackRows(), 44, 50, emRSFTHits);
    EXPECT_NE(sAll.find("&lt;b&gt;&quot;"), std::string::npos);
    EXPECT_EQ(sAll.find("<b>"), std::string::npos);
    // No user: no table.
    users.RemoveAll();
    EXPECT_EQ(page.Render(fn_x_GetUserAndAttackRows(), 44), "");
}

// Attack definitions and intranet ranges of the program options, restored
// after each test.
class AttackPage : public ::testing::Test {
protected:
    AttackPage()
        : m_Opt(g_pDataManager->mfn_x_GetWebLogOption()),
          m_SavedDefs(m_Opt.mfn_x_GetServerAttackArray()),
          m_SavedIntranet(m_Opt.m_IntranetOption.m_vecRecord) {
        kvector<CAgentSpecialData>& defs = m_Opt.mfn_x_GetServerAttackArray();
        defs.clear();
        AddDef(7, "Code Red");
        AddDef(8, "<Nimda \"x\">");
        CIPRecord rec;
        fn_b_Ascii2Addr("10.0.0.1", rec.m_IPRange.m_Start);
        fn_b_Ascii2Addr("10.0.0.9", rec.m_IPRange.m_End);
        rec.m_strDomain = "corp";
        rec.m_strDeptName = "Sales";
        m_Opt.m_IntranetOption.m_vecRecord = {rec};
    }
    ~AttackPage() override {
        m_Opt.mfn_x_GetServerAttackArray() = m_SavedDefs;
        m_Opt.m_IntranetOption.m_vecRecord = m_SavedIntranet;
    }
    void AddDef(uint32_t id, const char* pcszName) {
        CAgentSpecialData d;
        d.m_strName = pcszName;
        d.mfn_v_SetID(id);
        m_Opt.mfn_x_GetServerAttackArray().push_back(d);
    }
    // Appends an episode that starts and ends in the same minute. The tests add episodes in time
    // order, so the newest is at the end of the array.
    static void AddEpisode(CWebReportData& period, const char* pcszHost, unsigned id, int iMinute) {
        CServerAttackStatData e;
        e.m_strClientHost = pcszHost;
        e.m_dwAttackID = id;
        e.m_tmFirst = e.m_tmLast = CKTime(2024, 3, 4, 10, iMinute, 0, 0);
        period.m_vecServerAttack.push_back(e);
    }

    // Must stay declared before the two saved copies: members are initialized in order of
    // declaration, and both copies are read through this reference.
    CWebLogOption& m_Opt;
    kvector<CAgentSpecialData> m_SavedDefs;
    kvector<CIPRecord> m_SavedIntranet;
};

TEST_F(AttackPage, ShowsTheNewestEpisodesOldestFirst) {
    CBuilderPage page;
    for (int i = 1; i <= 12; ++i) AddEpisode(page.period, "192.0.2.10", 7, i);
    // Of the episodes at minutes 1 to 12, a limit of 5 keeps 8 to 12, so the first row shows
    // minute 8 and the last one minute 12.
    const CTableCells rows = Table(page, 156, 5);
    ASSERT_EQ(rows.size(), 6u);  // heads and five rows, no summary rows
    EXPECT_EQ(fn_s_JoinCells(rows[0]), "Type|Attacker|Country/Region|Time");
    // No location database here: the country is unknown, the row stays.
    EXPECT_EQ(fn_s_JoinCells(rows[1]),
              "Code Red|192.0.2.10|Unknown|" + fn_s_FormatTime(CKTime(2024, 3, 4, 10, 8, 0, 0)));
    EXPECT_EQ(rows[5][3], fn_s_FormatTime(CKTime(2024, 3, 4, 10, 12, 0, 0)));
    // No episode: the heads alone.
    page.period.m_vecServerAttack.clear();
    EXPECT_EQ(Table(page, 156).size(), 1u);
}

TEST_F(AttackPage, AttackerCellNamesDomainAndDepartmentAndEscapesEverything) {
    CBuilderPage page;
    AddEpisode(page.period, "10.0.0.5", 8, 1);
    AddEpisode(page.period, "<img src=x>", 7, 2);
    AddEpisode(page.period, "192.0.2.10", 99, 3);  // definition gone: empty row
    // One render serves both checks: the parsed cells show the escaped text, and the raw page
    // shows that no tag got through elsewhere.
    const std::string sPage = page.Render(fn_x_GetUserAndAttackRows(), 156);
    const CTableCells rows = fn_x_ParseTable(sPage);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1][0], "&lt;Nimda &quot;x&quot;&gt;");
    // The address lies in the intranet range, so the record's domain and department follow on a
    // second line of the cell.
    EXPECT_EQ(rows[1][1], "10.0.0.5<br>\n&nbsp;corp (Sales)");
    EXPECT_EQ(rows[2][1], "&lt;img src=x&gt;");
    // An unknown attack id blanks all four cells, but the row itself still counts, which keeps the
    // size at 4.
    EXPECT_EQ(fn_s_JoinCells(rows[3]), "|||");
    EXPECT_EQ(sPage.find("<img"), std::string::npos);
    EXPECT_EQ(sPage.find("<Nimda"), std::string::npos);
}

}  // namespace
