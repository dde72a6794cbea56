// The sort-field tables: for every field of every kind, two records that
// differ only in that field rank in the field's order, a tie of the field
// falls back to the second key the table names (or stays a tie), and every
// other field gives the kind's fallback.
#include <gtest/gtest.h>

#include <vector>

#include "report/SortFieldTable.h"
#include "stats/FileStatData.h"
#include "stats/RegionStatData.h"
#include "stats/VisitorStatData.h"

namespace {

// One field of a kind: set(r, true) gives r the value that ranks first,
// set(r, false) the other. tieBy, when set, is the second key: records
// level in the field rank by it (it is given the larger value in the first
// record); null for a field whose ties stay ties.
template <class T>
struct SFieldCase {
    ERptSortFieldType eField;
    void (*set)(T&, bool);
    void (*tieBy)(T&, bool);
};

void SetHits(CWebBaseStatData& r, bool b) { r.m_i64Hits = b ? 7 : 3; }

template <class T>
SFieldCase<T> Base(ERptSortFieldType e) {
    switch (e) {
        case emRSFTHits: return {e, [](T& r, bool b) { r.m_i64Hits = b ? 7 : 3; }, nullptr};
        case emRSFTVisits: return {e, [](T& r, bool b) { r.m_i64Visits = b ? 7 : 3; }, nullptr};
        case emRSFTBandwidth: return {e, [](T& r, bool b) { r.m_i64Bandwidth = b ? 7 : 3; }, nullptr};
        default: return {e, [](T& r, bool b) { r.m_i64PageViews = b ? 7 : 3; }, nullptr};
    }
}

// Checks the table against the cases: each case's field ranks as described;
// every field from -1 to 21 outside the cases is unknown to the table and
// ranks by the fallback.
template <class Table, class T>
void CheckTable(const std::vector<SFieldCase<T>>& cases, ERptSortFieldType eFallback) {
    EXPECT_EQ(Table::kFallback, eFallback);
    for (const SFieldCase<T>& c : cases) {
        SCOPED_TRACE(testing::Message() << "field " << c.eField);
        EXPECT_TRUE(Table::mfn_b_Has(c.eField));
        EXPECT_EQ(Table::mfn_e_RankingField(c.eField), c.eField);
        T first{}, second{};
        c.set(first, true);
        c.set(second, false);
        bool bVisited = false;
        Table::mfn_b_Visit(c.eField, [&](auto cmp) {
            bVisited = true;
            EXPECT_TRUE(cmp(&first, &second));
            EXPECT_FALSE(cmp(&second, &first));
            // Level in the field: the second key decides, or nothing.
            T a{}, b{};
            c.set(a, true);
            c.set(b, true);
            if (c.tieBy) {
                c.tieBy(a, true);
                c.tieBy(b, false);
                EXPECT_TRUE(cmp(&a, &b));
                EXPECT_FALSE(cmp(&b, &a));
            } else {
                // Counters the field does not read apart: still level.
                if (c.eField != emRSFTHits) a.m_i64Hits = 9;
                if (c.eField != emRSFTBandwidth) a.m_i64Bandwidth = 9;
                EXPECT_FALSE(cmp(&a, &b));
                EXPECT_FALSE(cmp(&b, &a));
            }
        });
        EXPECT_TRUE(bVisited);
    }
    for (int i = -1; i <= 21; ++i) {
        const auto e = static_cast<ERptSortFieldType>(i);
        bool bListed = false;
        for (const SFieldCase<T>& c : cases) bListed = bListed || c.eField == e;
        if (bListed) continue;
        SCOPED_TRACE(testing::Message() << "other field " << i);
        EXPECT_FALSE(Table::mfn_b_Has(e));
        EXPECT_EQ(Table::mfn_e_RankingField(e), eFallback);
        EXPECT_FALSE(Table::mfn_b_Visit(e, [](auto) { ADD_FAILURE() << "visited"; }));
    }
}

template <class T>
std::vector<SFieldCase<T>> BaseCases(std::initializer_list<ERptSortFieldType> fields) {
    std::vector<SFieldCase<T>> v;
    for (ERptSortFieldType e : fields) v.push_back(Base<T>(e));
    return v;
}

}  // namespace

TEST(SortFieldTable, BaseKindsRankByTheirCounters) {
    CheckTable<CBaseSortFields, CWebBaseStatData>(
        BaseCases<CWebBaseStatData>({emRSFTHits, emRSFTVisits, emRSFTBandwidth, emRSFTPageviews}), emRSFTVisits);
    CheckTable<CTrackedSubSortFields, CWebBaseStatData>(
        BaseCases<CWebBaseStatData>({emRSFTHits, emRSFTVisits, emRSFTBandwidth}), emRSFTVisits);
    // The stolen objects and their pairs fall back to hits.
    CheckTable<CStolenPairSortFields, CWebBaseStatData>(
        BaseCases<CWebBaseStatData>({emRSFTHits, emRSFTVisits, emRSFTBandwidth}), emRSFTHits);
    CheckTable<CStolenObjectSortFields, CWebBaseStatData>(
        BaseCases<CWebBaseStatData>({emRSFTHits, emRSFTVisits, emRSFTBandwidth, emRSFTPageviews}), emRSFTHits);
    // The status-code tables rank by hits whatever the field.
    CheckTable<CStatusCodeSortFields, CWebBaseStatData>(BaseCases<CWebBaseStatData>({emRSFTHits}), emRSFTHits);
}

TEST(SortFieldTable, VisitorFields) {
    using T = CClientHostStatData;
    std::vector<SFieldCase<T>> cases = BaseCases<T>({emRSFTHits, emRSFTVisits, emRSFTBandwidth, emRSFTPageviews});
    cases.push_back({emRSFTLastAccessTime, [](T& r, bool b) { r.m_tmLastAccess = b ? 2000L : 1000L; }, nullptr});
    cases.push_back({emRSFTStayLength, [](T& r, bool b) { r.m_i64StayLength = b ? 70 : 30; }, nullptr});
    // Stay per visit: the truncated quotient, with the same visits.
    cases.push_back({emRSFTStayLengthPerVisit,
                     [](T& r, bool b) {
                         r.m_i64Visits = 10;
                         r.m_i64StayLength = b ? 80 : 70;
                     },
                     nullptr});
    // Spiders first, a tie by hits.
    cases.push_back({emRSFTSpiderHits, [](T& r, bool b) { r.m_bSpider = b; }, [](T& r, bool b) { SetHits(r, b); }});
    CheckTable<CVisitorSortFields, T>(cases, emRSFTNone);

    // Stay per visit: a visitor with visits ranks before one without, and
    // the quotient truncates.
    CVisitorSortFields::mfn_b_Visit(emRSFTStayLengthPerVisit, [](auto cmp) {
        T withVisits{}, without{};
        withVisits.m_i64Visits = 3;
        without.m_i64StayLength = 500;
        EXPECT_TRUE(cmp(&withVisits, &without));
        EXPECT_FALSE(cmp(&without, &withVisits));
        T a{}, b{};
        a.m_i64Visits = b.m_i64Visits = 10;
        a.m_i64StayLength = 79;
        b.m_i64StayLength = 70;
        EXPECT_FALSE(cmp(&a, &b));
        EXPECT_FALSE(cmp(&b, &a));
    });
}

TEST(SortFieldTable, FileFields) {
    using T = CWebFileStatData;
    std::vector<SFieldCase<T>> cases = BaseCases<T>({emRSFTHits, emRSFTVisits, emRSFTBandwidth});
    cases.push_back({emRSFTEntries, [](T& r, bool b) { r.m_dwEntries = b ? 7 : 3; }, nullptr});
    cases.push_back({emRSFTExits, [](T& r, bool b) { r.m_dwExits = b ? 7 : 3; }, nullptr});
    cases.push_back({emRSFTStayLength, [](T& r, bool b) { r.m_i64StayLength = b ? 7 : 3; }, nullptr});
    cases.push_back({emRSFTTimeTaken, [](T& r, bool b) { r.m_i64TimeTaken = b ? 7 : 3; }, nullptr});
    // Files no spider requested first, a tie by hits.
    cases.push_back({emRSFTSpiderAccesses,
                     [](T& r, bool b) { r.m_dwFileFlags = b ? 0u : CWebFileStatData::kFileFlagSpider; },
                     [](T& r, bool b) { SetHits(r, b); }});
    cases.push_back({emRSFTSearched, [](T& r, bool b) { r.m_dwSearched = b ? 7 : 3; }, nullptr});
    cases.push_back({emRSFTBounces, [](T& r, bool b) { r.m_dwBounces = b ? 7 : 3; }, nullptr});
    // Bounces per entry: 3 of 4 against 3 of 6.
    cases.push_back({emRSFTBounceRate,
                     [](T& r, bool b) {
                         r.m_dwBounces = 3;
                         r.m_dwEntries = b ? 4 : 6;
                     },
                     nullptr});
    CheckTable<CFileSortFields, T>(cases, emRSFTVisits);
}

TEST(SortFieldTable, AdvertisementFields) {
    // The advertisement records hold two counter sets: the case sets the one
    // the field reads, the check of the other counters does not apply.
    const auto check = [](ERptSortFieldType e, CWebBaseStatData CAdvertisingStatData::*pPart) {
        SCOPED_TRACE(testing::Message() << "field " << e);
        CAdvertisingStatData first{}, second{};
        (first.*pPart).m_i64Hits = 7;
        (second.*pPart).m_i64Hits = 3;
        // The other part apart the other way.
        CWebBaseStatData CAdvertisingStatData::*pOther =
            pPart == &CAdvertisingStatData::m_View ? &CAdvertisingStatData::m_Click : &CAdvertisingStatData::m_View;
        (second.*pOther).m_i64Hits = 100;
        EXPECT_TRUE(CAdvertSortFields::mfn_b_Visit(e, [&](auto cmp) {
            EXPECT_TRUE(cmp(&first, &second));
            EXPECT_FALSE(cmp(&second, &first));
        }));
    };
    check(emRSFTAdvertView, &CAdvertisingStatData::m_View);
    check(emRSFTAdvertClick, &CAdvertisingStatData::m_Click);
    for (int i = -1; i <= 21; ++i) {
        const auto e = static_cast<ERptSortFieldType>(i);
        if (e == emRSFTAdvertView || e == emRSFTAdvertClick) continue;
        EXPECT_EQ(CAdvertSortFields::mfn_e_RankingField(e), emRSFTNone) << i;
        EXPECT_FALSE(CAdvertSortFields::mfn_b_Visit(e, [](auto) {})) << i;
    }
}
