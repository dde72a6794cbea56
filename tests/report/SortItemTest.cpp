/*
 * Checks the comparators that put statistics records in descending order, both those that take map
 * nodes and those that take sort items pointing at a record. Nothing is sorted here: the
 * comparators are called directly on hand-made pairs. For node comparators, a table pairs a
 * comparator with a setter for the measure it should read, and one shared template builds the
 * records and condenses the answers into a small struct that is compared with the expected one.
 * Separate tests cover number widths and signs, rankings with a second key, and ratios. The sort
 * item test instead changes a record between calls and expects the order to flip.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/KTime.h"
#include "report/AssocSortComparators.h"
#include "report/WebBasePtrSortItem.h"
#include "stats/FileStatData.h"
#include "stats/RefererStatData.h"
#include "stats/VisitorStatData.h"

namespace {

// The node comparators take pointers to a map's association nodes and read the record in value, so
// the tests can build bare nodes without filling a map.
template <class T>
using Node = typename kfixed_stringmap<T, T&>::CAssoc;

// Every field some ranking reads, set to v (spider marks left clear), so
// that a ranking that read the wrong field would see the records reversed.
void SetAll(CWebBaseStatData& r, int64_t v) { r.m_i64Hits = r.m_i64Visits = r.m_i64Bandwidth = r.m_i64PageViews = v; }
// The cast selects the overload for the base record. Without it the call would resolve to this
// same function and recurse without end.
void SetAll(CClientHostStatData& r, int64_t v) {
    SetAll(static_cast<CWebBaseStatData&>(r), v);
    r.m_i64StayLength = v;
    r.m_tmLastAccess = CKTime(static_cast<long>(v));
}
void SetAll(CWebFileStatData& r, int64_t v) {
    SetAll(static_cast<CWebBaseStatData&>(r), v);
    const auto dw = static_cast<unsigned int>(v);
    r.m_dwEntries = r.m_dwExits = r.m_dwBounces = r.m_dwSearched = dw;
    r.m_i64StayLength = r.m_i64TimeTaken = v;
}

// What a comparator says of a record with measure 2 (noise 0) against one
// with measure 1 (noise 1000): {hi before lo, lo before hi, equal measures
// either way, a record before itself}. A descending ranking by the one
// measure gives {true, false, false, false}.
struct Verdict {
    // The order of the fields matters, because both Judge and the expected value fill them by
    // position.
    bool hiFirst, loFirst, equalOrdered, selfOrdered;
    bool operator==(const Verdict&) const = default;
};
// Works on three nodes: lo and hi differ in the measure, while lo and same share it but differ in
// the other fields, 1000 against 0. A comparator that read visits where hits were meant would see
// 1000 against 0 and report lo first. One that broke ties by another field set here would order lo
// and same, which shows up in equalOrdered.
template <class T, class Cmp>
Verdict Judge(const std::function<void(T&, int64_t)>& setMeasure) {
    Node<T> lo{}, hi{}, same{};
    // The noise has to go in before the measure, since SetAll overwrites the measure too.
    SetAll(lo.value, 1000);
    setMeasure(lo.value, 1);
    setMeasure(hi.value, 2);
    SetAll(same.value, 0);
    setMeasure(same.value, 1);
    const Cmp cmp;
    return {cmp(&hi, &lo), cmp(&lo, &hi), cmp(&lo, &same) || cmp(&same, &lo), cmp(&lo, &lo)};
}

}  // namespace

TEST(SortItem, NodeComparatorsRankByTheirOneMeasureLargerFirst) {
    using Base = CWebBaseStatData;
    using Site = CReferrerSiteStatData;
    using Host = CClientHostStatData;
    using File = CWebFileStatData;
    // Wrapping each call in a std::function hides the differing record and comparator types, so
    // that all cases fit in one vector.
    struct Case {
        const char* name;
        std::function<Verdict()> judge;
    };
    const std::vector<Case> cases = {
        {"hits",
         [] {
             return Judge<Base, CDescendingWebBaseStatDataAssocSortByHits<Base>>(
                 [](Base& r, int64_t v) { r.m_i64Hits = v; });
         }},
        {"visits",
         [] {
             return Judge<Base, CDescendingWebBaseStatDataAssocSortByVisits<Base>>(
                 [](Base& r, int64_t v) { r.m_i64Visits = v; });
         }},
        {"bandwidth",
         [] {
             return Judge<Base, CDescendingWebBaseStatDataAssocSortByBandWidth<Base>>(
                 [](Base& r, int64_t v) { r.m_i64Bandwidth = v; });
         }},
        {"page views",
         [] {
             return Judge<Base, CDescendingWebBaseStatDataAssocSortByPageview<Base>>(
                 [](Base& r, int64_t v) { r.m_i64PageViews = v; });
         }},
        {"site hits",
         [] {
             return Judge<Site, CDescendingWebBaseStatDataAssocSortByHits<Site>>(
                 [](Site& r, int64_t v) { r.m_i64Hits = v; });
         }},
        {"host hits",
         [] {
             return Judge<Host, CDescendingWebBaseStatDataAssocSortByHits<Host>>(
                 [](Host& r, int64_t v) { r.m_i64Hits = v; });
         }},
        {"host stay",
         [] {
             return Judge<Host, CDescendingWebBaseStatDataAssocSortByStayLen<Host>>(
                 [](Host& r, int64_t v) { r.m_i64StayLength = v; });
         }},
        {"host last access",
         [] {
             // The measure is a time here, so larger first means that the later access leads.
             return Judge<Host, CDescendingWebBaseStatDataAssocSortByLastVisitTime<Host>>(
                 [](Host& r, int64_t v) { r.m_tmLastAccess = CKTime(static_cast<long>(v)); });
         }},
        {"host spider hits",
         [] {
             // Neither record carries the spider mark, so the marks tie and the hits decide. How
             // the mark itself ranks is checked in TwoKeyAndRatioRules.
             return Judge<Host, CDescendingWebBaseStatDataAssocSortBySpiderHits<Host>>(
                 [](Host& r, int64_t v) { r.m_i64Hits = v; });
         }},
        {"file hits",
         [] {
             return Judge<File, CDescendingWebBaseStatDataAssocSortByHits<File>>(
                 [](File& r, int64_t v) { r.m_i64Hits = v; });
         }},
        {"file stay",
         [] {
             return Judge<File, CDescendingWebBaseStatDataAssocSortByStayLen<File>>(
                 [](File& r, int64_t v) { r.m_i64StayLength = v; });
         }},
        {"entries",
         [] {
             return Judge<File, CDescendingWebBaseStatDataAssocSortByEntry<File>>(
                 [](File& r, int64_t v) { r.m_dwEntries = static_cast<unsigned>(v); });
         }},
        {"exits",
         [] {
             return Judge<File, CDescendingWebBaseStatDataAssocSortByExit<File>>(
                 [](File& r, int64_t v) { r.m_dwExits = static_cast<unsigned>(v); });
         }},
        {"bounces",
         [] {
             return Judge<File, CDescendingWebBaseStatDataAssocSortByBounce<File>>(
                 [](File& r, int64_t v) { r.m_dwBounces = static_cast<unsigned>(v); });
         }},
        {"bounce rate",
         [] {
             // A ratio needs both of its fields fixed. With 4 entries on each side the rates are
             // 2/4 = 0.5 against 1/4 = 0.25; if the entries kept their noise, hi would have none
             // and its rate would read as 0.
             return Judge<File, CDescendingWebBaseStatDataAssocSortByBounceRate<File>>([](File& r, int64_t v) {
                 r.m_dwEntries = 4;
                 r.m_dwBounces = static_cast<unsigned>(v);
             });
         }},
        {"time taken",
         [] {
             return Judge<File, CDescendingWebBaseStatDataAssocSortByTimeTaken<File>>(
                 [](File& r, int64_t v) { r.m_i64TimeTaken = v; });
         }},
        {"searched",
         [] {
             return Judge<File, CDescendingWebBaseStatDataAssocSortBySearched<File>>(
                 [](File& r, int64_t v) { r.m_dwSearched = static_cast<unsigned>(v); });
         }},
        {"spider accessed",
         [] {
             // No file flags are set, so this case sees only the ranking by hits among unflagged
             // files.
             return Judge<File, CDescendingWebBaseStatDataAssocSortBySpiderAccessed<File>>(
                 [](File& r, int64_t v) { r.m_i64Hits = v; });
         }},
    };
    // The parentheses around the expected value keep the macro from splitting it at its commas.
    for (const Case& c : cases) EXPECT_EQ(c.judge(), (Verdict{true, false, false, false})) << c.name;
}

TEST(SortItem, CounterWidthsAndSigns) {
    using File = CWebFileStatData;
    Node<File> big{}, one{};
    // This is the largest 32-bit value. Read as a signed number it would be -1 and rank below 1.
    big.value.m_dwEntries = 4294967295u;
    one.value.m_dwEntries = 1;
    EXPECT_TRUE(CDescendingWebBaseStatDataAssocSortByEntry<File>()(&big, &one)) << "32-bit counts compare unsigned";

    Node<CWebBaseStatData> neg{}, zero{};
    // Converted to unsigned, -1 would become the largest 64-bit value and rank ahead of zero.
    neg.value.m_i64Hits = -1;
    EXPECT_TRUE(CDescendingWebBaseStatDataAssocSortByHits<CWebBaseStatData>()(&zero, &neg)) << "64-bit counts signed";
    EXPECT_FALSE(CDescendingWebBaseStatDataAssocSortByHits<CWebBaseStatData>()(&neg, &zero));
}

TEST(SortItem, TwoKeyAndRatioRules) {
    using Host = CClientHostStatData;
    using File = CWebFileStatData;
    // The mark is the first key and hits the second: a spider with 1 hit goes before a human with
    // 1000, while between two spiders 9 hits go before 1.
    const CDescendingWebBaseStatDataAssocSortBySpiderHits<Host> bySpider;
    Node<Host> spider1{}, spider9{}, human{};
    spider1.value.m_bSpider = spider9.value.m_bSpider = true;
    spider1.value.m_i64Hits = 1;
    spider9.value.m_i64Hits = 9;
    human.value.m_i64Hits = 1000;
    EXPECT_TRUE(bySpider(&spider1, &human));
    EXPECT_FALSE(bySpider(&human, &spider1));
    EXPECT_TRUE(bySpider(&spider9, &spider1));
    EXPECT_FALSE(bySpider(&spider1, &spider9));

    // Here the flag pushes a file back: an unflagged file with 0 hits goes before a flagged one
    // with 500. Hits count only among unflagged files. For two flagged files both directions must
    // be false, which is how a sort predicate says that they are equivalent.
    const CDescendingWebBaseStatDataAssocSortBySpiderAccessed<File> byUnvisited;
    Node<File> plain0{}, plain7{}, flagged5{}, flagged500{};
    plain7.value.m_i64Hits = 7;
    flagged5.value.m_dwFileFlags = flagged500.value.m_dwFileFlags = CWebFileStatData::kFileFlagSpider;
    flagged5.value.m_i64Hits = 5;
    flagged500.value.m_i64Hits = 500;
    EXPECT_TRUE(byUnvisited(&plain0, &flagged500));
    EXPECT_FALSE(byUnvisited(&flagged500, &plain0));
    EXPECT_TRUE(byUnvisited(&plain7, &plain0));
    EXPECT_FALSE(byUnvisited(&flagged5, &flagged500)) << "flagged files are all equivalent";
    EXPECT_FALSE(byUnvisited(&flagged500, &flagged5));

    const CDescendingWebBaseStatDataAssocSortByBounceRate<File> byRate;
    auto rate = [](unsigned entries, unsigned bounces) {
        Node<File> n{};
        n.value.m_dwEntries = entries;
        n.value.m_dwBounces = bounces;
        return n;
    };
    // The rates are 1.0, 0.9, 0 and 0. Plain bounce counts would put r09 (9) before r10 (1), and
    // integer division would turn 9/10 into 0 and tie it with noEntries.
    Node<File> r10 = rate(1, 1), r09 = rate(10, 9), noEntries = rate(0, 7), r0 = rate(5, 0);
    EXPECT_TRUE(byRate(&r10, &r09));
    EXPECT_FALSE(byRate(&r09, &r10));
    EXPECT_TRUE(byRate(&r09, &noEntries)) << "no entries reads as rate 0";
    EXPECT_FALSE(byRate(&noEntries, &r0));
    EXPECT_FALSE(byRate(&r0, &noEntries));
}

TEST(SortItem, SortItemComparatorsRankByTheRecordsMeasure) {
    using Item = CWebBaseVectorSortItem;
    CWebBaseStatData lo, hi;
    hi.m_i64Hits = hi.m_i64Visits = hi.m_i64Bandwidth = hi.m_i64PageViews = 2;
    // The numbers stored in the items themselves run against the records, 99 for lo and 0 for hi,
    // so a comparator that used them instead of the record would give the reverse order.
    const Item itLo{&lo, 99, 99, 99}, itHi{&hi, 0, 0, 0};
    struct Case {
        const char* name;
        // The same comparator with its template arguments written out and with them left out; both
        // must give the same answers.
        std::function<bool(const Item&, const Item&)> typed, generic;
        std::function<void(CWebBaseStatData&)> raiseLo;  // lifts only lo's own measure above hi's
    };
    const std::vector<Case> cases = {
        {"hits", CDescendingSorWebBasePtrSortItemByHits<int, int, int, CWebBaseStatData>(),
         CDescendingSorWebBasePtrSortItemByHits(), [](CWebBaseStatData& r) { r.m_i64Hits = 3; }},
        {"visits", CDescendingSorWebBasePtrSortItemByVisitors<int, int, int, CWebBaseStatData>(),
         CDescendingSorWebBasePtrSortItemByVisitors(), [](CWebBaseStatData& r) { r.m_i64Visits = 3; }},
        {"bandwidth", CDescendingSorWebBasePtrSortItemByBandwidth<int, int, int, CWebBaseStatData>(),
         CDescendingSorWebBasePtrSortItemByBandwidth(), [](CWebBaseStatData& r) { r.m_i64Bandwidth = 3; }},
        {"page views", CDescendingSorWebBasePtrSortItemByPageview<int, int, int, CWebBaseStatData>(),
         CDescendingSorWebBasePtrSortItemByPageview(), [](CWebBaseStatData& r) { r.m_i64PageViews = 3; }},
    };
    for (const Case& c : cases) {
        for (const auto& cmp : {c.typed, c.generic}) {
            // Reset in each round, because raiseLo leaves one measure at 3. Otherwise the second
            // comparator would start with lo already above hi.
            lo.m_i64Hits = lo.m_i64Visits = lo.m_i64Bandwidth = lo.m_i64PageViews = 1;
            EXPECT_TRUE(cmp(itHi, itLo)) << c.name;
            EXPECT_FALSE(cmp(itLo, itHi)) << c.name;
            EXPECT_FALSE(cmp(itLo, itLo)) << c.name;
            // Only this measure rises to 3, above hi's 2, while the others stay at 1. A comparator
            // reading any of those would still put hi first. The items are const and still see the
            // change, since they point at lo.
            c.raiseLo(lo);
            EXPECT_TRUE(cmp(itLo, itHi)) << c.name;
            EXPECT_FALSE(cmp(itHi, itLo)) << c.name;
        }
    }

    // Advertisements rank by the hits of their views or clicks record.
    CAdvertisingStatData many, few;
    // Views rank many first (5 against 2) and clicks rank few first (3 against 1), so a comparator
    // that read the other record would fail. The 100 visits on few would reverse the views order
    // if visits were compared.
    many.m_View.m_i64Hits = 5;
    many.m_Click.m_i64Hits = 1;
    few.m_View.m_i64Hits = 2;
    few.m_Click.m_i64Hits = 3;
    few.m_View.m_i64Visits = few.m_Click.m_i64Visits = 100;
    const CAdvertSortItem adMany{&many, 0, 0, 0}, adFew{&few, 1, 0, 0};
    EXPECT_TRUE(CDescendingSorAdvertDataByViews()(adMany, adFew));
    EXPECT_FALSE(CDescendingSorAdvertDataByViews()(adFew, adMany));
    EXPECT_TRUE(CDescendingSorAdvertDataByClicks()(adFew, adMany));
    EXPECT_FALSE(CDescendingSorAdvertDataByClicks()(adMany, adFew));
}
