#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <functional>

#include "base/KException.h"
#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "stats/ExDayStatData.h"
#include "store/LogDataManager.h"
#include "tests/stats/StatTestUtil.h"

using kvsatest::ReadFile;
using kvsatest::ScopedValue;
using kvsatest::WriteFile;

namespace {
CWebLogOption& Options() { return CLogDataManager::X().mfn_x_GetWebLogOption(); }

long LocalTime(int day, int h, int m) {
    std::tm t{};
    t.tm_year = 124;
    t.tm_mon = 2;
    t.tm_mday = day;
    t.tm_hour = h;
    t.tm_min = m;
    t.tm_isdst = -1;
    return static_cast<long>(std::mktime(&t));
}

struct Live {
    CProjectData project;
    CProfileData profile;
    kvsatest::TempDir dir;
    std::string path = dir.file("live.dat");
    CExDayStatData day;
    ScopedValue<uint32_t> session{Options().m_dwSessionLength, 30};
    Live() { day.mfn_v_Init(project, profile); }

    CClientHostStatData& Visit(const char* id, std::initializer_list<const char*> pages, long start, long last,
                               const char* referrer = nullptr) {
        CClientHostStatData& v = day.m_mapClientHost[id];
        v.m_i64Hits = static_cast<int64_t>(pages.size());
        CWebVisitPathItem* node = &day.m_PathTree;
        for (const char* p : pages) {
            node = node->mfn_p_GetChild(p);
            v.m_pCurPage = &day.m_mapFile[p];
        }
        v.m_pPathNode = node;
        v.m_tmVisitStart = CKTime(start);
        v.m_tmLastAccess = CKTime(last);
        if (referrer) v.m_pReferrerURL = day.m_mapReferrerURL.GetAssoc(referrer);
        return v;
    }
    // A fresh next day that takes the carried visits.
    void NextDay() {
        day.mfn_v_Reset();
        day.mfn_v_Init(project, profile);
    }
};
}  // namespace

TEST(LiveVisitor, IdleVisitsCloseAndOpenOnesCarryIntoTheNextDay) {
    Live l;
    CClientHostStatData& idle = l.Visit("idle", {"/a"}, LocalTime(5, 23, 30), LocalTime(5, 23, 40));
    CClientHostStatData& open =
        l.Visit("open", {"/a", "/b"}, LocalTime(5, 23, 44), LocalTime(5, 23, 45), "http://r.example/");
    l.day.m_mapClientHost["nohits"].m_tmLastAccess = CKTime(LocalTime(5, 0, 0));

    l.day.mfn_v_ProcessClientHostData(CKTime(LocalTime(6, 0, 10)), false);
    // Idle exactly 30 minutes closes: a one-page visit.
    EXPECT_EQ(idle.m_dwFlags & kStatFlagVisitOpen, 0u);
    EXPECT_EQ(l.day.m_mapFile["/a"].m_dwExits, 1u);
    EXPECT_EQ(l.day.m_mapFile["/a"].m_dwBounces, 1u);
    EXPECT_EQ(l.day.m_PathTree.m_ChildMap["/a"].m_dwHits, 1u);
    EXPECT_EQ(l.day.m_TotalData.m_i64Bounces, 1);
    EXPECT_EQ(idle.m_dwSinglePageVisits, 1u);
    EXPECT_EQ(l.day.m_mapFile["/b"].m_dwExits, 0u);
    // The open visit keeps its pages and referrer for the file.
    EXPECT_EQ(open.m_dwFlags & kStatFlagVisitOpen, kStatFlagVisitOpen);
    ASSERT_EQ(open.m_vecPageFile.size(), 2u);
    EXPECT_STREQ(open.m_vecPageFile[1].c_str(), "/b");
    EXPECT_STREQ(open.m_strReferrerKey.c_str(), "http://r.example/");
    // Both parts up to the last hit count as stay in hour 23.
    EXPECT_EQ(l.day.m_vecHourData[23].m_i64StayLength, 600 + 60);
    EXPECT_EQ(l.day.m_mapStayLength[10], 1u);
    EXPECT_EQ(l.day.m_mapStayLength[1], 1u);
    EXPECT_EQ(l.day.m_mapReferrerURL["http://r.example/"].m_i64StayLength, 60);
    EXPECT_EQ(open.m_tmVisitStart, open.m_tmLastAccess);
    EXPECT_TRUE(l.day.m_mapClientHost["nohits"].m_vecPageFile.empty());

    ASSERT_TRUE(l.day.mfn_b_SaveLiveVisitorData(l.path));
    // The form handed over in memory is the file's, byte for byte.
    const std::string bytes = l.day.mfn_s_SaveLiveVisitorData("held");
    EXPECT_EQ(bytes, ReadFile(l.path));
    // Read back from the file or from memory, the next day gets the same.
    const std::function<bool()> loads[] = {[&] { return l.day.mfn_b_LoadLiveVisitorData(l.path); },
                                           [&] { return l.day.mfn_b_LoadLiveVisitorBytes(bytes, "held"); }};
    for (const auto& load : loads) {
        l.NextDay();
        ASSERT_TRUE(load());
        ASSERT_EQ(l.day.m_mapClientHost.GetCount(), 1u);
        CClientHostStatData& carried = l.day.m_mapClientHost["open"];
        EXPECT_EQ(carried.m_i64Hits, 0);  // counts nothing until its next hit
        EXPECT_EQ(carried.m_dwFlags, 0u);
        EXPECT_EQ(carried.m_tmLastAccess.GetTime(), LocalTime(5, 23, 45));
        ASSERT_NE(carried.m_pPathNode, nullptr);
        EXPECT_EQ(carried.m_pPathNode->m_iDepth, 2);
        EXPECT_STREQ(carried.m_pPathNode->m_PageName.c_str(), "/b");
        EXPECT_EQ(carried.m_pCurPage, &l.day.m_mapFile["/b"]);
        EXPECT_EQ(carried.m_pCurPage->m_iFileType, 0);
        ASSERT_NE(carried.m_pReferrerURL, nullptr);
        EXPECT_STREQ(carried.m_pReferrerURL->key.c_str(), "http://r.example/");
    }

    // Written with a deeper path than the loading run allows: the path is
    // cut, the current page is still the last one.
    ScopedValue<int> depth(Options().m_AnalyzeOption.m_iMaxPathDepth, 1);
    for (const auto& load : loads) {
        l.NextDay();
        ASSERT_TRUE(load());
        EXPECT_EQ(l.day.m_mapClientHost["open"].m_pPathNode->m_iDepth, 1);
        EXPECT_EQ(l.day.m_mapClientHost["open"].m_pCurPage, &l.day.m_mapFile["/b"]);
    }
}

TEST(LiveVisitor, NoOpenVisitWritesTheTerminatorAndAMissingFileLoadsNothing) {
    Live l;
    l.Visit("done", {"/a"}, LocalTime(5, 10, 0), LocalTime(5, 10, 0));
    l.day.mfn_v_ProcessClientHostData(CKTime(LocalTime(5, 12, 0)), false);
    EXPECT_TRUE(l.day.m_mapStayLength.IsEmpty());  // 0 seconds: no stay, no length
    ASSERT_TRUE(l.day.mfn_b_SaveLiveVisitorData(l.path));
    EXPECT_EQ(kvsatest::Hex(ReadFile(l.path)), "01 00 00 00 00");
    l.NextDay();
    EXPECT_TRUE(l.day.mfn_b_LoadLiveVisitorData(l.path));
    EXPECT_TRUE(l.day.m_mapClientHost.IsEmpty());
    EXPECT_TRUE(l.day.mfn_b_LoadLiveVisitorData(l.dir.file("absent.dat")));
    EXPECT_TRUE(l.day.m_mapClientHost.IsEmpty());

    // With close-all every visit ends, idle or not.
    l.Visit("busy", {"/a"}, LocalTime(5, 11, 0), LocalTime(5, 11, 59));
    l.day.mfn_v_ProcessClientHostData(CKTime(LocalTime(5, 12, 0)), true);
    EXPECT_EQ(l.day.m_mapClientHost["busy"].m_dwSinglePageVisits, 1u);
}

TEST(LiveVisitor, DamagedFileKeepsTheCompleteVisitorsBeforeIt) {
    ScopedValue<bool> quiet(g_bQuiteMode, true);
    Live l;
    l.Visit("first", {"/a"}, LocalTime(5, 23, 50), LocalTime(5, 23, 55));
    l.day.mfn_v_ProcessClientHostData(CKTime(LocalTime(5, 23, 59)), false);
    ASSERT_TRUE(l.day.mfn_b_SaveLiveVisitorData(l.path));
    const std::string one = ReadFile(l.path);
    const std::string record = one.substr(0, one.size() - 5);
    // Two visitors, the second cut in the middle of its record; then one
    // whose page count is far beyond the file.
    std::string second = record;
    second.replace(4, 5, std::string("secnd"));
    const size_t posCount = second.find(std::string("\1") + kvsatest::Le32(1));
    ASSERT_NE(posCount, std::string::npos);
    l.NextDay();
    const uint64_t nLive = statstest::LiveArenaItems();
    for (const std::string& bad : {record + second.substr(0, second.size() - 9),
                                   record + kvsatest::Patched(second, posCount + 1, kvsatest::Le32(0x7FFFFFF0u))}) {
        WriteFile(l.path, bad);
        // The same damage in memory is caught the same way (the count
        // against the bytes there are).
        for (bool bFromFile : {true, false}) {
            l.NextDay();
            EXPECT_FALSE(bFromFile ? l.day.mfn_b_LoadLiveVisitorData(l.path)
                                   : l.day.mfn_b_LoadLiveVisitorBytes(bad, "held"));
            EXPECT_EQ(l.day.m_mapClientHost.GetCount(), 1u);
            CClientHostStatData* p = nullptr;
            EXPECT_TRUE(l.day.m_mapClientHost.Lookup("first", p));
            EXPECT_NE(p->m_pCurPage, nullptr);
        }
    }
    l.NextDay();
    EXPECT_EQ(statstest::LiveArenaItems(), nLive);
}

TEST(LiveVisitor, FailedSaveThrowsAndLeavesTheOldFile) {
    ScopedValue<bool> quiet(g_bQuiteMode, true);
    Live l;
    const std::string path = l.dir.file(std::string(250, 'l'));
    WriteFile(path, "old");
    l.Visit("v", {"/a"}, LocalTime(5, 23, 50), LocalTime(5, 23, 55));
    l.day.mfn_v_ProcessClientHostData(CKTime(LocalTime(5, 23, 59)), false);
    EXPECT_EQ(kvsatest::ThrownText([&] { l.day.mfn_b_SaveLiveVisitorData(path); }), "failed in creating " + path);
    EXPECT_EQ(ReadFile(path), "old");
}

TEST(LiveVisitor, InternalAndSearchReferrersAreEmptiedByTheirOptions) {
    ScopedValue<bool> internal(Options().m_bIgnoreInternalReferrer, true);
    ScopedValue<bool> show(Options().m_bShowSEInReferrer, false);
    Live l;
    CSearchPhraseMap phrases;
    CReferrerURLStatData& own = l.day.m_mapReferrerURL["http://own/"];
    own.m_i64Hits = 2;
    own.m_dwFlags = 4;
    CReferrerSiteStatData& engine = l.day.m_mapReferrerSite["http://engine"];
    engine.m_iSiteType = 0;
    engine.m_i64Hits = 3;
    CReferrerURLStatData& search = l.day.m_mapReferrerURL["http://engine/?q"];
    search.m_i64Hits = 3;
    search.m_pSite = &engine;
    search.m_pSearchPhrase = phrases.GetAssoc("q");
    l.day.m_mapReferrerSite["http://other"].m_i64Hits = 1;
    l.day.mfn_v_ResetInternalReferrerData();
    l.day.mfn_v_ResetInternalSEReferrerData();
    EXPECT_EQ(own.m_i64Hits, 0);
    EXPECT_EQ(own.m_dwFlags, 4u);
    EXPECT_EQ(search.m_i64Hits, 0);
    EXPECT_EQ(engine.m_i64Hits, 0);
    EXPECT_EQ(l.day.m_mapReferrerSite["http://other"].m_i64Hits, 1);
}

// The state of an open visit (phrase and referring site, visited items,
// last page time, the part credited by the settle) goes on in the day the
// file was written for and nowhere else; a file of the first form loads as
// it always did.
TEST(LiveVisitor, VisitStateGoesOnOnlyInTheDayItIsOpenIn) {
    Live l;
    ASSERT_FALSE(l.day.m_vecSearchEngine.empty());
    const char* const kURL = "https://www.google.com/search?q=foo+bar";
    CClientHostStatData& v = l.Visit("v", {"/a", "/b"}, LocalTime(5, 9, 0), LocalTime(5, 9, 10), kURL);
    CReferrerSiteStatData& site = l.day.m_mapReferrerSite["https://www.google.com"];
    site.m_iSiteType = 0;
    CReferrerURLStatData& url = v.m_pReferrerURL->value;
    url.m_pSite = &site;
    url.m_pSearchPhrase = l.day.m_vecSearchEngine[0].m_mapSearchPhrase.GetAssoc("foo bar");
    v.m_pSearchPhrase = &url.m_pSearchPhrase->value;
    v.m_tmLastPageView = CKTime(LocalTime(5, 9, 5));
    v.m_mapVisitedItem.mfn_b_Insert(&l.day.m_mapFile["/a"]);
    v.m_mapVisitedItem.mfn_b_Insert(&l.day.m_mapDirectory["/"]);
    v.m_mapVisitedItem.mfn_b_Insert(fn_p_AdvertVisitKey(0));
    l.day.m_vecAdvertising.resize(1);
    l.day.mfn_v_ProcessClientHostData(CKTime(LocalTime(5, 9, 15)), false);
    EXPECT_EQ(l.day.m_TotalData.m_i64StayLength, 600);
    ASSERT_TRUE(l.day.mfn_b_SaveLiveVisitorData(l.path, 20240305));
    const std::string sState = ReadFile(l.path);
    EXPECT_EQ(sState.substr(0, 4), std::string(4, '\0'));  // the first form's end
    ASSERT_TRUE(l.day.mfn_b_SaveLiveVisitorData(l.path));
    const std::string sFirst = ReadFile(l.path);

    struct Load {
        const std::string* pBytes;
        int iDay;
        bool bState, bItems;
    } const loads[] = {{&sState, 20240305, true, true},
                       {&sState, 20240306, false, false},
                       {&sState, CExDayStatData::kLiveStateToClose, true, false},
                       {&sFirst, 20240305, false, false}};
    for (const Load& c : loads) {
        SCOPED_TRACE(std::to_string(c.iDay) + (c.pBytes == &sFirst ? " first form" : ""));
        l.NextDay();
        l.day.m_vecAdvertising.resize(1);
        ASSERT_TRUE(l.day.mfn_b_LoadLiveVisitorBytes(*c.pBytes, "held", c.iDay));
        ASSERT_EQ(l.day.m_mapClientHost.GetCount(), 1u);
        CClientHostStatData& w = l.day.m_mapClientHost["v"];
        EXPECT_EQ(w.m_i64Hits, 0);
        ASSERT_NE(w.m_pReferrerURL, nullptr);
        EXPECT_EQ(w.m_pCurPage, &l.day.m_mapFile["/b"]);
        if (!c.bState) {
            EXPECT_EQ(w.m_pSearchPhrase, nullptr);
            EXPECT_EQ(w.m_pReferrerURL->value.m_pSite, nullptr);
            EXPECT_EQ(w.m_tmVisitStart, w.m_tmLastAccess);
            EXPECT_EQ(w.m_tmLastPageView.GetTime(), 0);
            EXPECT_EQ(l.day.m_TotalData.m_i64StayLength, 0);
            EXPECT_TRUE(w.m_mapVisitedItem.mfn_b_Insert(&l.day.m_mapFile["/a"]));
            continue;
        }
        // Relinked to this day's entries of the same keys.
        ASSERT_NE(w.m_pSearchPhrase, nullptr);
        EXPECT_EQ(w.m_pSearchPhrase, &l.day.m_vecSearchEngine[0].m_mapSearchPhrase["foo bar"]);
        CReferrerURLStatData& u = w.m_pReferrerURL->value;
        ASSERT_NE(u.m_pSite, nullptr);
        EXPECT_EQ(u.m_pSite, &l.day.m_mapReferrerSite["https://www.google.com"]);
        EXPECT_EQ(u.m_pSite->m_iSiteType, 0);
        ASSERT_NE(u.m_pSearchPhrase, nullptr);
        EXPECT_STREQ(u.m_pSearchPhrase->key.c_str(), "foo bar");
        EXPECT_EQ(w.m_tmLastPageView.GetTime(), LocalTime(5, 9, 5));
        // The credited part is taken back: the visit starts at 9:00 again.
        EXPECT_EQ(w.m_tmVisitStart.GetTime(), LocalTime(5, 9, 0));
        EXPECT_EQ(w.m_i64StayLength, -600);
        EXPECT_EQ(l.day.m_TotalData.m_i64StayLength, -600);
        EXPECT_EQ(l.day.m_vecHourData[9].m_i64StayLength, -600);
        EXPECT_EQ(l.day.m_mapStayLength[10], 0xFFFFFFFFu);
        EXPECT_EQ(u.m_i64StayLength, -600);
        EXPECT_EQ(w.m_pSearchPhrase->m_i64StayLength, -600);
        // Visited items only where hits may come.
        EXPECT_EQ(!w.m_mapVisitedItem.mfn_b_Insert(&l.day.m_mapFile["/a"]), c.bItems);
        EXPECT_EQ(!w.m_mapVisitedItem.mfn_b_Insert(&l.day.m_mapDirectory["/"]), c.bItems);
        EXPECT_EQ(!w.m_mapVisitedItem.mfn_b_Insert(fn_p_AdvertVisitKey(0)), c.bItems);
        EXPECT_TRUE(w.m_mapVisitedItem.mfn_b_Insert(&l.day.m_mapFile["/b"]));
    }

    // Cut inside the state of a second visitor: the first one stays.
    ScopedValue<bool> quiet(g_bQuiteMode, true);
    const std::string sRecord = sState.substr(0, sState.size() - 5);
    const size_t nHead = 4 + 4 + std::strlen("kvsa open visits 2") + 1 + 4;
    std::string sSecond = sRecord.substr(nHead);
    sSecond.replace(4, 1, "w");
    l.NextDay();
    EXPECT_FALSE(l.day.mfn_b_LoadLiveVisitorBytes(sRecord + sSecond.substr(0, sSecond.size() - 3), "held", 20240305));
    EXPECT_EQ(l.day.m_mapClientHost.GetCount(), 1u);
}

// The visit state carries the depth of the visitor's last visit ended, and
// marks the visitor as one of the day it goes on in; the form written before
// that depth (marker "kvsa open visits 2") loads with the rest of its state.
TEST(LiveVisitor, VisitStateCarriesTheLastVisitDepth) {
    Live l;
    CClientHostStatData& v = l.Visit("v", {"/a"}, LocalTime(5, 9, 0), LocalTime(5, 9, 10));
    v.m_pPathNode = nullptr;  // the open visit has no page; an earlier one went 3 deep
    v.m_pCurPage = nullptr;
    v.m_iPathDepth = 3;
    v.m_tmLastPageView = CKTime(LocalTime(5, 9, 5));
    l.day.mfn_v_ProcessClientHostData(CKTime(LocalTime(5, 9, 15)), false);
    ASSERT_TRUE(l.day.mfn_b_SaveLiveVisitorData(l.path, 20240305));
    const std::string sNew = ReadFile(l.path);
    const size_t nMarker = sNew.find("kvsa open visits 3");
    ASSERT_NE(nMarker, std::string::npos);
    // The earlier form: its marker, and no depth (the int32 before the
    // closing empty string).
    std::string sOld = sNew;
    sOld[nMarker + std::strlen("kvsa open visits ")] = '2';
    sOld.erase(sOld.size() - 9, 4);
    for (const bool bNew : {true, false}) {
        SCOPED_TRACE(bNew ? "new form" : "earlier form");
        l.NextDay();
        ASSERT_TRUE(l.day.mfn_b_LoadLiveVisitorBytes(bNew ? sNew : sOld, "held", 20240305));
        ASSERT_EQ(l.day.m_mapClientHost.GetCount(), 1u);
        const CClientHostStatData& w = l.day.m_mapClientHost["v"];
        EXPECT_EQ(w.m_tmLastPageView.GetTime(), LocalTime(5, 9, 5));
        EXPECT_EQ(w.m_iPathDepth, bNew ? 3 : 0);
        EXPECT_EQ((w.m_dwFlags & kStatFlagVisitorOfDay) != 0, bNew);
    }
}

TEST(LiveVisitor, AnOpenVisitPastTheDeepestLevelCarriesItsCurrentPageLast) {
    ScopedValue<int> depth(Options().m_AnalyzeOption.m_iMaxPathDepth, 2);
    Live l;
    CWebFileStatData outside;  // a page of no file record of this day
    struct Case {
        const char* id;
        std::initializer_list<const char*> path;
        const char* current;  // null: the page outside
        std::vector<std::string> carried;
    } cases[] = {
        {"past", {"/a", "/b"}, "/c", {"/a", "/b", "/c"}},
        {"past too", {"/b", "/a"}, "/c", {"/b", "/a", "/c"}},  // the same page for two visits
        {"on the last", {"/a", "/b"}, "/b", {"/a", "/b"}},
        {"outside", {"/a", "/b"}, nullptr, {"/a", "/b"}},
        {"shallow", {"/a"}, "/c", {"/a"}},
    };
    for (int i = 0; i < 50; ++i) l.day.m_mapFile[("/other" + std::to_string(i)).c_str()];
    for (const auto& c : cases) {
        CClientHostStatData& v = l.Visit(c.id, c.path, LocalTime(5, 23, 40), LocalTime(5, 23, 50));
        v.m_pCurPage = c.current ? &l.day.m_mapFile[c.current] : &outside;
    }
    l.day.mfn_v_ProcessClientHostData(CKTime(LocalTime(5, 23, 59)), false);
    for (const auto& c : cases) {
        const CClientHostStatData& v = l.day.m_mapClientHost[c.id];
        EXPECT_TRUE(v.m_dwFlags & kStatFlagVisitOpen) << c.id;
        std::vector<std::string> got;
        for (const auto& k : v.m_vecPageFile) got.emplace_back(k.c_str());
        EXPECT_EQ(got, c.carried) << c.id;
    }
}
