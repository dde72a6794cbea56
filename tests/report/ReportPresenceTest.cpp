// Data presence: which reports a period exports, from the rules of the
// dispatch rows, and the series flags the daily charts read.
#include <gtest/gtest.h>

#include <string>

#include "report/ReportGenerator.h"
#include "report/ReportPresence.h"
#include "stats/WebReportData.h"
#include "tests/report/ReportRunFixture.h"

using kvsatest::ReportRun;

namespace {

// A day whose only status is 404, one server and one image referred from
// another site.
void Only404(CExDayStatData& d) {
    // The brackets create the entry. Hits and flag have to be set here, because the day is saved
    // right after this function and the rules see what the run makes of the stored day.
    auto& e = d.m_mapHTTPError["404"];
    e.m_i64Hits = 3;
    e.m_dwFlags |= kStatFlagSave;
    auto& s = d.m_mapServerName["www1"];
    s.m_i64Hits = 3;
    s.m_dwFlags |= kStatFlagSave;
    auto& f = d.m_mapFileReferrer["/logo.png"];
    f.m_i64Hits = 1;
    f.m_dwFlags |= kStatFlagSave;
}

}  // namespace

TEST(ReportPresence, RulesOfAPeriodWithOnly404) {
    ReportRun r;
    // The day has 3 hits in all, the same number as the 404 entry, so no other status is left over
    // for the remaining error rules.
    r.AddDay(2024, 3, 4, 3, true, Only404);
    ASSERT_TRUE(r.Run());
    // Run creates the generator and deletes the previous one, so these references can be taken
    // only after it and would dangle after another Run.
    const CReportGenerator& gen = *r.m_pGen;
    const CWebReportData& data = *gen.m_pReportData;
    const struct {
        const char* pcszName;
        PFN_ReportHasData pfn;
        bool bWant;
    } cases[] = {
        {"hits", fn_b_HasHits, true},
        {"errors", fn_b_HasErrorStatus, true},
        {"status codes", fn_b_HasStatusCodes, true},
        {"404", fn_b_Has404Errors, true},
        {"other client errors", fn_b_HasOtherClientErrors, false},
        {"server errors", fn_b_HasServerErrors, false},
        {"windows errors", fn_b_HasWindowsErrors, false},
        {"stolen objects without a site address", fn_b_HasStolenObjects, false},
        {"servers (one)", fn_b_HasServers, false},
        {"number of visits (uniquevisitorstat off)", fn_b_HasUniqueVisitorStat, false},
        {"class C networks", fn_b_HasClassCNetworks, false},
        {"flash files (no such kind)", fn_b_HasFlashes, false},
        {"countries", fn_b_HasCountries, false},
        {"tracked files", fn_b_HasTrackedFiles, false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.pfn(gen, data), c.bWant) << c.pcszName;

    // The data stays the same; only the settings change. Both rules read them when called, so the
    // answers turn to true without another run.
    r.m_project.m_ProjectInfo.m_vecURL.push_back("www.example.com");
    EXPECT_TRUE(fn_b_HasStolenObjects(gen, data));
    r.m_profile.m_bUniqueVisitorStat = true;
    EXPECT_TRUE(fn_b_HasUniqueVisitorStat(gen, data));
}

TEST(ReportPresence, PagesHoldOnlyReportsWithDataAndRows) {
    ReportRun r;
    r.m_profile.m_iPageBreakMode = 2;  // every report in the one page
    const struct {
        int iID;
        PFN_ReportHasData pfn;
    } rows[] = {
        {123, fn_b_HasErrorStatus},       {124, fn_b_HasErrorStatus},
        {125, fn_b_HasErrorStatus},       {127, fn_b_Has404Errors},
        {130, fn_b_HasOtherClientErrors}, {131, fn_b_HasServerErrors},
        {148, fn_b_HasStolenObjects},     {149, fn_b_HasStolenObjects},
        {179, fn_b_HasServers},           {120, fn_b_HasSpiders},
        {121, fn_b_HasSpiders},           {122, fn_b_HasSpiders},
        {199, fn_b_HasSpiderVisitor},     {200, fn_b_HasPagesNeverSpidered},
    };
    // The fixture gives each row a rule that is true for any data. Here the real rule goes in
    // while the test builder stays, so an id shows up in the page exactly when its rule lets it
    // through.
    for (const auto& row : rows) r.SetRow(row.iID, kvsatest::fn_b_TestBuilder, row.pfn);
    // Windows Errors has no row: never exported, whatever the data.
    std::erase_if(r.m_vecRows, [](const SReportDispatchRow& row) { return row.iReportID == 132; });
    r.AddDay(2024, 3, 4, 3, true, Only404);
    ASSERT_TRUE(r.Run());

    const std::string s = kvsatest::ReadFile(r.Out("index.html"));
    // Looks for the marker fn_b_TestBuilder writes. The tags on both sides are part of the search,
    // so 12 would not match inside 123.
    auto has = [&](int id) { return s.find("<p class=\"rpt\">" + std::to_string(id) + "</p>") != std::string::npos; };
    for (int id : {123, 124, 125, 127}) EXPECT_TRUE(has(id)) << id;
    // 132 is missing for want of a row, the others because their rule is false: 179, for example,
    // has a single server, and 148 and 149 have no site address to compare referrers with.
    for (int id : {130, 131, 132, 148, 149, 179, 120, 199, 200}) EXPECT_FALSE(has(id)) << id;
    // The stored image referrer alone does not set the flag, as the project lists no address of
    // its own.
    EXPECT_FALSE(r.m_pGen->m_bHaveStolenObjectData);
    EXPECT_FALSE(r.m_pGen->m_bHaveSpiderData);
}
