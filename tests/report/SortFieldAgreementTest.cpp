// The day trim and the report rankings agree on every sort field: for each
// field of the file, visitor and base tables, a day trimmed for one report of
// n rows (data-save factor 1) keeps exactly the n records the report's
// ranking shows first.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/Globals.h"
#include "report/ReportOption.h"
#include "report/SortFieldTable.h"
#include "report/grids/MapTopGrid.h"
#include "report/pages/FileRanking.h"
#include "store/LogDataManager.h"
#include "store/StatKindLimits.h"
#include "tests/testutil/DayFixture.h"
#include "tests/testutil/FlaggedKeys.h"
#include "tests/testutil/TestUtil.h"

namespace {

// The multipliers 1, 5, 7, 11, 13, 17, 19 and 23 used below share no factor with 24, so each
// Spread is a permutation of 0 to 23 without ties. With 25 records, for example, a multiplier of 5
// would give only five different values.
constexpr int kRecords = 24;
// Serves both as the item count of the trimmed report and as the length of the compared prefix. It
// has to stay below kRecords, or nothing would be left out and the comparison would prove little.
constexpr size_t kRows = 5;

// A spread of values that ranks the records in another order for each k.
int64_t Spread(int i, int k) { return (i * k) % kRecords; }

// Builds a root with a single enabled child, so the trim has only this report's item count and
// sort field to satisfy.
CReportOption TreeOf(EReportID eID, ERptSortFieldType eField) {
    CReportOption root;
    CReportOption n("", "", eID, true);
    n.mfn_v_SetItemCount(static_cast<int>(kRows));
    n.mfn_v_SetSortFieldType(eField);
    n.mfn_v_SetSortType(emRSTDescending);
    root.mfn_p_AddChildReport(n);
    return root;
}

// Returns a set, so only membership of the first rows is compared, not their order. A ranking
// shorter than kRows gives all its keys.
template <class Node>
std::set<std::string> FirstKeys(const kvector<Node*>& vec) {
    std::set<std::string> out;
    for (size_t i = 0; i < std::min(kRows, vec.size()); ++i) out.insert(vec[i]->key.c_str());
    return out;
}

// The fields of a table, as a list.
template <class Table>
std::vector<ERptSortFieldType> FieldsOf() {
    std::vector<ERptSortFieldType> v;
    // Probes the numeric range and lets the table choose; a field numbered above 21 would go
    // untested until this bound is raised.
    for (int i = 0; i <= 21; ++i)
        if (Table::mfn_b_Has(static_cast<ERptSortFieldType>(i))) v.push_back(static_cast<ERptSortFieldType>(i));
    return v;
}

// The members set quiet mode and the save factor while the fixture is constructed, before SetUp
// initialises the day. Each test gets its own fixture object and therefore its own day.
struct SortFieldAgreement : ::testing::Test, kvsatest::DayFixture {
    CDayStatDataLimitSizeProcessor proc;
    CExDayStatData day;
    kvsatest::ScopedValue<bool> quiet{g_bQuiteMode, true};
    kvsatest::ScopedValue<int> factor{CLogDataManager::X().mfn_x_GetWebLogOption().m_AnalyzeOption.m_iDataSaveFactor,
                                      1};
    void SetUp() override { Init(day); }
};

}  // namespace

TEST_F(SortFieldAgreement, FilesKeptAreTheFilesShown) {
    for (int i = 0; i < kRecords; ++i) {
        CWebFileStatData& f = day.m_mapFile[("/f" + std::to_string(i)).c_str()];
        f.m_iFileType = 0;
        f.m_i64Hits = Spread(i, 5) + 1;
        f.m_i64Visits = Spread(i, 7);
        f.m_i64Bandwidth = Spread(i, 11);
        f.m_dwEntries = static_cast<unsigned int>(Spread(i, 13) + 1);
        f.m_dwExits = static_cast<unsigned int>(Spread(i, 17));
        // Modulo 7 leaves three files at 6 and three at 5, so the cut after five rows falls inside
        // a tie and both sides must break it alike.
        f.m_dwBounces = static_cast<unsigned int>(Spread(i, 19) % 7);
        f.m_i64StayLength = Spread(i, 23);
        f.m_i64TimeTaken = Spread(i, 1);
        f.m_dwSearched = static_cast<unsigned int>(Spread(i, 5) % 4);  // ties, broken by path
        f.m_dwFileFlags = i % 3 == 0 ? CWebFileStatData::kFileFlagSpider : 0u;
    }
    // Fields with the same first five keys collapse into one element, so the size counts the
    // different prefixes. The final check tolerates one coincidence.
    std::set<std::set<std::string>> distinct;
    for (const ERptSortFieldType e : FieldsOf<CFileSortFields>()) {
        SCOPED_TRACE(testing::Message() << "field " << e);
        profile.m_ReportOption = TreeOf(emRIDTopURLAccessGrid, e);
        // The same day is processed again for every field, so flags left from the previous field
        // would make the flagged set too large.
        proc.mfn_i_ProcessData(profile, day);
        kvector<CWebFileMap::CAssoc*> vec;
        fn_v_RankFiles(day.m_mapFile, -2, e, kRows, vec);
        EXPECT_EQ(kvsatest::FlaggedKeys(day.m_mapFile), FirstKeys(vec));
        distinct.insert(FirstKeys(vec));
    }
    // The fields rank apart: the check would see a field ranked by another.
    EXPECT_GE(distinct.size(), FieldsOf<CFileSortFields>().size() - 1);
}

TEST_F(SortFieldAgreement, VisitorsKeptAreTheVisitorsShown) {
    for (int i = 0; i < kRecords; ++i) {
        CClientHostStatData& v = day.m_mapClientHost[("v" + std::to_string(i)).c_str()];
        v.m_i64Hits = Spread(i, 5) + 1;
        v.m_i64Visits = Spread(i, 7) + 1;
        v.m_i64Bandwidth = Spread(i, 11);
        v.m_i64PageViews = Spread(i, 13);
        v.m_i64StayLength = Spread(i, 17) * 10;
        v.m_tmLastAccess = 1000L + Spread(i, 19);
        // Six visitors are spiders, one more than the rows. Ranked spiders first and then by hits,
        // v4, v8, v12, v16 and v20 are kept and v0, with 1 hit, drops out.
        v.m_bSpider = i % 4 == 0;
    }
    for (const ERptSortFieldType e : FieldsOf<CVisitorSortFields>()) {
        SCOPED_TRACE(testing::Message() << "field " << e);
        profile.m_ReportOption = TreeOf(emRIDTopVisits, e);
        proc.mfn_i_ProcessData(profile, day);
        kvector<CClientHostMap::CAssoc*> vec;
        ASSERT_TRUE(fn_b_RankTopMapNodesByField<CVisitorSortFields>(day.m_mapClientHost, vec, kRows, e));
        EXPECT_EQ(kvsatest::FlaggedKeys(day.m_mapClientHost), FirstKeys(vec));
    }
}

// By hits the first five are u19, u14, u9, u4 and u23 (24 down to 20); by bandwidth they are u13,
// u2, u15, u4 and u17 (23 down to 19).
TEST_F(SortFieldAgreement, PlainTableKeepsWhatItsGridShows) {
    for (int i = 0; i < kRecords; ++i) {
        CUserStatData& u = day.m_mapUser[("u" + std::to_string(i)).c_str()];
        u.m_i64Hits = Spread(i, 5) + 1;
        u.m_i64Visits = Spread(i, 7);
        u.m_i64Bandwidth = Spread(i, 11);
        u.m_i64PageViews = Spread(i, 13);
    }
    for (const ERptSortFieldType e : FieldsOf<CBaseSortFields>()) {
        SCOPED_TRACE(testing::Message() << "field " << e);
        profile.m_ReportOption = TreeOf(emRIDTopAuthenticatedUsers, e);
        proc.mfn_i_ProcessData(profile, day);
        kvector<CUserMap::CAssoc*> vec;
        kvsa_detail::RankTopGridNodes(day.m_mapUser, vec, kRows, e);
        EXPECT_EQ(kvsatest::FlaggedKeys(day.m_mapUser), FirstKeys(vec));
    }
}
