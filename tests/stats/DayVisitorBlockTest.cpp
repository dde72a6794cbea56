/*
 * Follows a block of visits through its last steps: visitors are closed, their referrers are
 * folded into sites and search engines, and the result is added to a live day. Block builds the
 * day and links visitors to its pages, path nodes and referrers by pointer; closing follows those
 * links to credit exits, bounces and stay. Closing must come before the addition and also does the
 * fold, which other tests call directly. The options are shared between tests, so changes to them
 * are scoped.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "stats/DayStatData.h"
#include "store/LogDataManager.h"
#include "tests/testutil/TestUtil.h"

using kvsatest::ScopedValue;

namespace {
CWebLogOption& Options() { return CLogDataManager::X().mfn_x_GetWebLogOption(); }

// tm_year counts from 1900 and tm_mon from 0. Setting tm_isdst to -1 lets mktime work out daylight
// saving, so the result falls in the requested local hour, which is what the hour slots are
// compared with.
long LocalTime(int h, int m, int s) {
    std::tm t{};
    t.tm_year = 124;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = h;
    t.tm_min = m;
    t.tm_sec = s;
    t.tm_isdst = -1;
    return static_cast<long>(std::mktime(&t));
}

// Visitors point into the day's own maps and path tree, so a Block is filled and used in place.
// The project and profile are declared before the day and therefore outlive it.
struct Block {
    CProjectData project;
    CProfileData profile;
    CDayStatData day;
    Block() { day.mfn_v_Init(project, profile); }

    // A visitor with hits whose visit went through the given pages, with an
    // optional referring URL (linked to its site) and search phrase.
    CClientHostStatData& Visit(const char* id, std::initializer_list<const char*> pages, long start, long last,
                               const char* referrer = nullptr, CReferrerStatData* phrase = nullptr) {
        CClientHostStatData& v = day.m_mapClientHost[id];
        v.m_i64Hits = static_cast<int64_t>(pages.size());
        // The walk starts at the root and goes one level down per page, so {"/a", "/b"} ends on
        // the node "/b" below "/a", with "/b" as the current page. The stored pointers rely on map
        // entries staying put when later visits insert more pages.
        CWebVisitPathItem* node = &day.m_PathTree;
        for (const char* p : pages) {
            node = node->mfn_p_GetChild(p);
            v.m_pCurPage = &day.m_mapFile[p];
        }
        v.m_pPathNode = node;
        v.m_tmVisitStart = CKTime(start);
        v.m_tmLastAccess = CKTime(last);
        if (referrer) {
            // The visitor keeps the whole map entry, key and value, which is why the counters are
            // reached through value. A phrase passed without a referrer is ignored.
            v.m_pReferrerURL = day.m_mapReferrerURL.GetAssoc(referrer);
            v.m_pReferrerURL->value.m_i64Hits = 1;
            v.m_pSearchPhrase = phrase;
        }
        return v;
    }
};
}  // namespace

TEST(VisitorBlock, ClosingCountsExitsBouncesPathsAndStay) {
    Block b;
    // The visit crosses into hour 11, but its 100 seconds are booked whole under hour 10, where it
    // started. The length key is in whole minutes: 100 / 60 gives 1.
    CClientHostStatData& one = b.Visit("one", {"/a"}, LocalTime(10, 59, 30), LocalTime(11, 1, 10));
    // Lives outside the day and is reached only by pointer, so it must last until closing has run.
    CReferrerStatData phrase;
    CClientHostStatData& two =
        b.Visit("two", {"/a", "/b"}, LocalTime(12, 0, 0), LocalTime(12, 0, 59), "http://s.example/q", &phrase);
    CClientHostStatData& idle = b.day.m_mapClientHost["idle"];  // no hits: untouched
    // With a current page and a last access set, only the missing hits can keep this visitor from
    // adding a second exit to "/a".
    idle.m_pCurPage = &b.day.m_mapFile["/a"];
    idle.m_tmLastAccess = CKTime(LocalTime(13, 0, 0));

    b.day.mfn_v_RefreshVisitorBeforeAdd();
    const CWebFileStatData& a = b.day.m_mapFile["/a"];
    const CWebFileStatData& pb = b.day.m_mapFile["/b"];
    // Both visitors saw "/a", but only the first left from it, and as a single-page visit that is
    // also a bounce. The second left from "/b" after two pages, which is an exit without a bounce.
    EXPECT_EQ(a.m_dwExits, 1u);
    EXPECT_EQ(a.m_dwBounces, 1u);
    EXPECT_EQ(pb.m_dwExits, 1u);
    EXPECT_EQ(pb.m_dwBounces, 0u);
    // Path hits go to the node where a visit ended, not to those it passed: the second visitor
    // adds nothing to "/a" itself.
    EXPECT_EQ(b.day.m_PathTree.m_ChildMap["/a"].m_dwHits, 1u);
    EXPECT_EQ(b.day.m_PathTree.m_ChildMap["/a"].m_ChildMap["/b"].m_dwHits, 1u);
    EXPECT_EQ(b.day.m_TotalData.m_i64Bounces, 1);
    EXPECT_EQ(one.m_dwSinglePageVisits, 1u);
    EXPECT_EQ(one.m_iPathDepth, 1);
    EXPECT_EQ(two.m_dwMultiPageVisits, 1u);
    EXPECT_EQ(two.m_iPathDepth, 2);
    // Stay: 100 s in hour 10 (visit-length minute 1), 59 s in hour 12 (minute 0).
    EXPECT_EQ(one.m_i64StayLength, 100);
    EXPECT_EQ(b.day.m_vecHourData[10].m_i64StayLength, 100);
    EXPECT_EQ(b.day.m_vecHourData[12].m_i64StayLength, 59);
    EXPECT_EQ(b.day.m_TotalData.m_i64StayLength, 159);
    EXPECT_EQ(b.day.m_mapStayLength[1], 1u);
    EXPECT_EQ(b.day.m_mapStayLength[0], 1u);
    // The page class and stay of the visit are also credited to its referring URL and its phrase,
    // through the visitor's pointers.
    const CReferrerURLStatData& url = b.day.m_mapReferrerURL["http://s.example/q"];
    EXPECT_EQ(url.m_dwMultiPageVisits, 1u);
    EXPECT_EQ(url.m_i64StayLength, 59);
    EXPECT_EQ(phrase.m_dwMultiPageVisits, 1u);
    EXPECT_EQ(phrase.m_i64StayLength, 59);
    EXPECT_EQ(idle.m_dwSinglePageVisits, 0u);
    EXPECT_EQ(b.day.m_mapFile["/a"].m_dwExits, 1u);

    // A visit of 0 seconds adds no stay and no visit length.
    Block z;
    z.Visit("z", {"/a"}, 1000, 1000);
    z.day.mfn_v_RefreshVisitorBeforeAdd();
    // Not the same as a short visit: the 59 seconds above did count, under minute 0.
    EXPECT_TRUE(z.day.m_mapStayLength.IsEmpty());
    EXPECT_EQ(z.day.m_TotalData.m_i64StayLength, 0);
}

namespace {
// A referring site with a URL linked to it (and to a phrase when given).
CReferrerURLStatData& Referrer(CDayStatData& d, const char* site, const char* url, int type, int64_t hits,
                               CSearchPhraseMap::CAssoc* phrase = nullptr) {
    CReferrerSiteStatData& s = d.m_mapReferrerSite[site];
    // Either an index into the day's search engine list or one of the constants for other and
    // internal sites.
    s.m_iSiteType = type;
    CReferrerURLStatData& u = d.m_mapReferrerURL[url];
    u.m_i64Hits = hits;
    u.m_i64Visits = hits;
    u.m_dwSinglePageVisits = 1;
    // The fold gets from a URL to its site through this pointer, which stays valid only while the
    // site's map entry is not moved.
    u.m_pSite = &s;
    u.m_pSearchPhrase = phrase;
    return u;
}
}  // namespace

TEST(VisitorBlock, FoldMovesSearchTrafficToItsEngine) {
    for (bool bShowSE : {false, true}) {
        SCOPED_TRACE(bShowSE);
        // Limited to one pass of the loop, because the options object is shared with the other
        // tests.
        ScopedValue<bool> show(Options().m_bShowSEInReferrer, bShowSE);
        ScopedValue<bool> internal(Options().m_bIgnoreInternalReferrer, true);
        Block b;
        ASSERT_GE(b.day.m_vecSearchEngine.size(), 2u);
        CSearchPhraseMap phrases;
        // Type 1 selects the engine at index 1, hence the need for two engines above. Its 3 hits
        // must reach that engine under both settings.
        CReferrerURLStatData& se = Referrer(b.day, "http://engine", "http://engine/?q=x", 1, 3, phrases.GetAssoc("x"));
        Referrer(b.day, "http://other", "http://other/page", CReferrerSiteStatData::kOtherSite, 2);
        Referrer(b.day, "http://own", "http://own/", CReferrerSiteStatData::kInternalSite, 5);
        // Typed as an ordinary other site, yet its 7 hits must be dropped: the site sum is 2, or 2
        // + 3 = 5 with engines shown.
        Referrer(b.day, "about:blank", "about:blank", CReferrerSiteStatData::kOtherSite, 7);
        b.day.m_mapReferrerSite["about:blank"].m_i64Hits = 7;

        b.day.mfn_v_RefreshRefererSiteData();
        const CReferrerSiteStatData& engine = b.day.m_mapReferrerSite["http://engine"];
        EXPECT_EQ(b.day.m_vecSearchEngine[1].m_i64Hits, 3);
        EXPECT_EQ(b.day.m_vecSearchEngine[1].m_dwSinglePageVisits, 1u);
        EXPECT_EQ(engine.m_iSearchVisits, 3);
        // With engines hidden, the URL's counters are zeroed only after they were passed on to the
        // engine. The entry itself stays in the map, so the reference can still be read.
        EXPECT_EQ(se.m_i64Hits, bShowSE ? 3 : 0);
        EXPECT_EQ(engine.m_i64Hits, bShowSE ? 3 : 0);
        EXPECT_EQ(b.day.m_mapReferrerSite["http://other"].m_i64Hits, 2);
        EXPECT_EQ(b.day.m_mapReferrerSite["http://own"].m_i64Hits, 0);  // internal: emptied
        // Other sites always reach the sum; engines only when shown.
        EXPECT_EQ(b.day.m_TotalData.m_sumReferrerSite.m_i64Hits, bShowSE ? 5 : 2);
        EXPECT_EQ(b.day.m_mapReferrerURL["about:blank"].m_i64Hits, 0);
        EXPECT_EQ(b.day.m_mapReferrerSite["about:blank"].m_i64Hits, 0);
    }
}

TEST(VisitorBlock, EngineIndexOutsideTheListIsNotAnEngine) {
    ScopedValue<bool> show(Options().m_bShowSEInReferrer, false);
    Block b;
    CReferrerSiteStatData& s = b.day.m_mapReferrerSite["http://gone"];
    // Derived from the list size, so it is out of range however many engines are configured: 10
    // engines give 15, while the last valid index is 9.
    s.m_iSiteType = static_cast<int>(b.day.m_vecSearchEngine.size()) + 5;
    s.m_iSearchVisits = 1;
    // No URL is linked to this site, so the preset 4 hits have no source from which the fold could
    // restore them.
    s.m_i64Hits = 4;
    b.day.mfn_v_RefreshRefererSiteData();  // must not index past the engines
    EXPECT_EQ(s.m_i64Hits, 0);
}

// A block that passed the visit filter is closed, folded and added to the
// live day, which is not folded again: each block's referrers count once.
TEST(VisitorBlock, AddedBlocksCountTheirReferrersOnce) {
    ScopedValue<bool> show(Options().m_bShowSEInReferrer, false);
    Block live;
    for (int i = 0; i < 2; ++i) {
        Block b;
        // 60 seconds is exactly one minute, so each block adds one visit under length 1, and two
        // blocks give 120 seconds of stay.
        b.Visit("v", {"/a"}, 1000, 1060, "http://other/page");
        CReferrerSiteStatData& site = b.day.m_mapReferrerSite["http://other"];
        site.m_iSiteType = CReferrerSiteStatData::kOtherSite;
        // Lets the fold carry the URL's single hit and its stay to the site.
        b.day.m_mapReferrerURL["http://other/page"].m_pSite = &site;
        b.day.m_TotalData.m_i64Hits = 1;
        // Closing has to run while the visitor's pointers still refer to this block. It also
        // folds, so the site has its hit without a separate call.
        b.day.mfn_v_RefreshVisitorBeforeAdd();
        // The block is destroyed at the end of the pass, so the sums read below must be held by
        // the live day itself.
        live.day += b.day;
    }
    EXPECT_EQ(live.day.m_mapClientHost["v"].m_dwSinglePageVisits, 2u);
    EXPECT_EQ(live.day.m_mapFile["/a"].m_dwBounces, 2u);
    EXPECT_EQ(live.day.m_TotalData.m_i64Bounces, 2);
    EXPECT_EQ(live.day.m_mapStayLength[1], 2u);
    // One hit from each block. Folding the live day as well would go through the merged URLs a
    // second time.
    EXPECT_EQ(live.day.m_mapReferrerSite["http://other"].m_i64Hits, 2);
    EXPECT_EQ(live.day.m_mapReferrerSite["http://other"].m_dwSinglePageVisits, 2u);
    EXPECT_EQ(live.day.m_TotalData.m_sumReferrerSite.m_i64Hits, 2);
    EXPECT_EQ(live.day.m_TotalData.m_sumReferrerSite.m_i64StayLength, 120);
}
