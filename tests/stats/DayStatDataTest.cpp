/*
 * Exercises the life of a day's statistics: sizing by Init, emptying by Reset, merging with +=,
 * joining attack lists, clearing and spreading flags, and copying. InitDay and Attack build the
 * inputs. Expected vector sizes are read from the same shared options that Init uses, so the tests
 * hold for other configured lists, though some cases need a minimum number of search engines. A
 * merge adds vectors only when their sizes agree, which is why both sides go through InitDay
 * first.
 */
#include <gtest/gtest.h>

#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "stats/DayStatData.h"
#include "store/LogDataManager.h"
#include "tests/testutil/TestUtil.h"

namespace {
const CWebLogOption& Options() { return CLogDataManager::X().mfn_x_GetWebLogOption(); }

// The default profile lives only during this call, while the caller keeps the project.
CDayStatData InitDay(const CProjectData& project) {
    CProfileData profile;
    CDayStatData d;
    d.mfn_v_Init(project, profile);
    return d;
}

// Only the first time is set, because the join compares nothing else that these tests look at.
CServerAttackStatData Attack(long first) {
    CServerAttackStatData a;
    a.m_tmFirst = CKTime(first);
    return a;
}
}  // namespace

TEST(DayStat, FreshDayIsEmptyAndInitSizesTheVectors) {
    CDayStatData d;
    EXPECT_EQ(d.m_iReserved, -1);
    EXPECT_FALSE(d.m_bHasData);
    EXPECT_TRUE(d.m_mapClientHost.IsEmpty());
    EXPECT_TRUE(d.m_vecHourData.empty());
    EXPECT_TRUE(d.m_vecFileType.empty());

    CProjectData project;
    project.m_vecAdvertisingDefinition.resize(3);
    CProfileData profile;
    for (int i = 0; i < 2; ++i) {  // a second call changes nothing
        d.mfn_v_Init(project, profile);
        EXPECT_EQ(d.m_vecHourData.size(), 24u);
        // One slot more than the configured file types, unlike the search engines below, which
        // match their list exactly.
        EXPECT_EQ(d.m_vecFileType.size(), Options().m_vecFileType.size() + 1);
        EXPECT_EQ(d.m_vecSearchEngine.size(), Options().m_vecSearchEngine.size());
        EXPECT_EQ(d.m_vecAdvertising.size(), 3u);
    }
    ASSERT_GT(Options().m_vecSearchEngine.size(), 0u);
    d.m_vecHourData.resize(30);  // a longer vector is cut, values kept
    d.m_vecHourData[5].m_i64Hits = 7;
    d.mfn_v_Init(project, profile);
    EXPECT_EQ(d.m_vecHourData.size(), 24u);
    EXPECT_EQ(d.m_vecHourData[5].m_i64Hits, 7);

    d.m_mapFile["/a"].m_i64Hits = 1;
    d.m_iReserved = 4;
    // Reset goes back to the freshly constructed state, not to the initialised one: the hour
    // vector is empty again, so Init has to run before an hour can be indexed.
    d.mfn_v_Reset();
    EXPECT_EQ(d.m_iReserved, -1);
    EXPECT_TRUE(d.m_mapFile.IsEmpty());
    EXPECT_TRUE(d.m_vecHourData.empty());
}

TEST(DayStat, MergeAddsTimesTablesAndVectors) {
    CProjectData project;
    CDayStatData day = InitDay(project), block = InitDay(project);
    // A block without data leaves the day's span alone.
    day.m_bHasData = true;
    day.m_tmFirst = CKTime(100L);
    day.m_tmLast = CKTime(200L);
    // Differs from the default of -1, so the merge into the empty day below can show that this
    // field stays behind.
    day.m_iReserved = 9;
    day += block;
    EXPECT_EQ(day.m_tmFirst.GetTime(), 100);
    EXPECT_EQ(day.m_tmLast.GetTime(), 200);
    // Data added to an empty object copies the span.
    CDayStatData empty = InitDay(project);
    empty += day;
    EXPECT_TRUE(empty.m_bHasData);
    EXPECT_EQ(empty.m_tmFirst.GetTime(), 100);
    EXPECT_EQ(empty.m_iReserved, -1);  // never merged

    // The spans overlap: 100 to 200 in the day and 50 to 150 in the block. The merge keeps the
    // earlier start and the later end, giving 50 to 200.
    block.m_bHasData = true;
    block.m_tmFirst = CKTime(50L);
    block.m_tmLast = CKTime(150L);
    // The key "a" exists on both sides and must sum to 2 + 3 = 5, while the referrer and host keys
    // exist only in the block and must be created in the day.
    day.m_mapClientHost["a"].m_i64Hits = 2;
    block.m_mapClientHost["a"].m_i64Hits = 3;
    block.m_mapReferrerURL["http://b/"].m_i64Hits = 4;
    block.m_mapHostName["www.x"].m_i64Hits = 6;
    // Key 0 is on both sides and gives 4 + 1 = 5; key 3 is new to the day and arrives as 2.
    day.m_mapStayLength[0] = 4;
    block.m_mapStayLength[0] = 1;
    block.m_mapStayLength[3] = 2;
    block.m_TotalData.m_i64Hits = 5;
    block.m_vecHourData[10].m_i64Hits = 5;
    block.m_dwReferrerFlags = 4;
    // GetChild creates the node when it is missing, so the day's tree has no "/p" until the merge
    // adds it.
    block.m_PathTree.mfn_p_GetChild("/p")->m_dwHits = 1;
    // The block ends up one engine shorter than the day. Since entry 0 is still written after the
    // removal, at least two engines must be configured.
    block.m_vecSearchEngine.pop_back();  // a day stored under other options
    block.m_vecSearchEngine[0].m_i64Hits = 8;

    // Has to exist before the merge, since its text is searched for what += reports.
    kvsatest::CapturedRunLog log;
    day += block;
    EXPECT_EQ(day.m_tmFirst.GetTime(), 50);
    EXPECT_EQ(day.m_tmLast.GetTime(), 200);
    EXPECT_EQ(day.m_dwReferrerFlags, 4u);
    // The count comes before the lookups because [] on these maps adds a missing key and could
    // hide an entry that was not merged.
    EXPECT_EQ(day.m_mapClientHost.GetCount(), 1u);
    EXPECT_EQ(day.m_mapClientHost["a"].m_i64Hits, 5);
    EXPECT_EQ(day.m_mapReferrerURL["http://b/"].m_i64Hits, 4);
    EXPECT_EQ(day.m_mapHostName["www.x"].m_i64Hits, 6);
    EXPECT_EQ(day.m_mapStayLength[0], 5u);
    EXPECT_EQ(day.m_mapStayLength[3], 2u);
    EXPECT_EQ(day.m_TotalData.m_i64Hits, 5);
    EXPECT_EQ(day.m_vecHourData[10].m_i64Hits, 5);
    EXPECT_EQ(day.m_PathTree.m_ChildMap["/p"].m_dwHits, 1u);
    // The search engines of another size are skipped, with the debug line.
    EXPECT_EQ(day.m_vecSearchEngine.size(), Options().m_vecSearchEngine.size());
    EXPECT_EQ(day.m_vecSearchEngine[0].m_i64Hits, 0);
    // Two fragments are searched for separately, so the text between them is left open.
    EXPECT_NE(log.Text().find("PeriodStatData("), std::string::npos);
    EXPECT_NE(log.Text().find(") : ERROR! message: invalid parameter"), std::string::npos);
}

TEST(DayStat, AttackListsJoinByTheirFirstTimes) {
    // The lists are joined whole, not sorted entry by entry. For {10, 11} and {9}, 9 is earlier
    // than 10, so the other's list goes in front. For {9} and {9, 12} the tie gives {9, 12, 9},
    // and {3, 1} keeps its order although it descends.
    struct Case {
        std::vector<long> mine, other, joined;
    } cases[] = {
        {{10, 11}, {9}, {9, 10, 11}}, {{9}, {9, 12}, {9, 12, 9}},  // equal first times: the other's list leads
        {{9}, {10}, {9, 10}},         {{}, {3, 1}, {3, 1}},       {{5}, {}, {5}},
    };
    for (const Case& c : cases) {
        // No Init is needed here, as the attack list starts empty and takes its size from the
        // entries pushed.
        CDayStatData a, b;
        for (long t : c.mine) a.m_vecServerAttack.push_back(Attack(t));
        for (long t : c.other) b.m_vecServerAttack.push_back(Attack(t));
        a.mfn_v_AddServerAttackData(b);
        std::vector<long> got;
        for (const auto& e : a.m_vecServerAttack) got.push_back(e.m_tmFirst.GetTime());
        EXPECT_EQ(got, c.joined);
    }
}

TEST(DayStat, ClearAndInfectReachNestedEntries) {
    CProjectData project;
    CDayStatData d = InitDay(project);
    // This reference is used again after the flags are cleared, so clearing must leave the entry
    // in place.
    CFileReferrerStataData& stolen = d.m_mapFileReferrer["/img.png"];
    stolen.m_i64Hits = 1;
    stolen.m_mapReferrer["http://thief/"].m_i64Hits = 1;
    stolen.m_mapReferrer["http://thief/"].m_dwFlags = kStatFlagSave;
    // Two bits are set, so the zero expected later shows that the whole flag word is cleared and
    // not just the save bit.
    d.m_mapClientHost["v"].m_dwFlags = kStatFlagSave | kStatFlagVisitOpen;
    d.m_mapSiteName["s"].m_dwFlags = kStatFlagSave;
    d.m_vecSearchEngine[0].m_mapSearchPhrase["q"].m_dwFlags = kStatFlagSave;
    d.m_PathTree.mfn_p_GetChild("/p")->m_dwFlags = kStatFlagSave;

    d.mfn_v_ClearAllFlags();
    EXPECT_EQ(stolen.m_mapReferrer["http://thief/"].m_dwFlags, 0u);
    EXPECT_EQ(d.m_mapClientHost["v"].m_dwFlags, 0u);
    EXPECT_EQ(d.m_mapSiteName["s"].m_dwFlags, 0u);
    EXPECT_EQ(d.m_vecSearchEngine[0].m_mapSearchPhrase["q"].m_dwFlags, 0u);
    EXPECT_EQ(d.m_PathTree.m_ChildMap["/p"].m_dwFlags, 0u);

    // The flags were just cleared, so this inner referrer is the only source from which the
    // enclosing entry can get its save bit.
    stolen.m_mapReferrer["http://thief/"].m_dwFlags = kStatFlagSave;
    d.mfn_v_InfectAllFlags();
    EXPECT_EQ(stolen.m_dwFlags & kStatFlagSave, kStatFlagSave);
}

TEST(DayStat, AssignmentReplacesAndCopiesTheWholeDay) {
    CProjectData project;
    CDayStatData src = InitDay(project), dst = InitDay(project);
    src.m_bHasData = true;
    src.m_tmFirst = CKTime(10L);
    src.m_iReserved = 3;
    src.m_mapFile["/a"].m_i64Hits = 2;
    src.m_mapReferrerSite["http://s"].m_iSiteType = 4;
    src.m_mapStayLength[2] = 1;
    src.m_vecServerAttack.push_back(Attack(1));
    src.m_PathTree.mfn_p_GetChild("/a")->mfn_p_GetChild("/b");
    // A key the source lacks must vanish, since assignment replaces the map where += would keep
    // the entry. The hours emptied next must likewise come back as 24.
    dst.m_mapFile["/only-target"].m_i64Hits = 1;
    dst.m_vecHourData.clear();

    dst = src;
    EXPECT_EQ(dst.m_mapFile.GetCount(), 1u);
    EXPECT_EQ(dst.m_mapFile["/a"].m_i64Hits, 2);
    EXPECT_EQ(dst.m_mapReferrerSite["http://s"].m_iSiteType, 4);
    // Assignment carries this field over, whereas += leaves it alone.
    EXPECT_EQ(dst.m_iReserved, 3);
    EXPECT_EQ(dst.m_vecHourData.size(), 24u);
    EXPECT_EQ(dst.m_vecServerAttack.size(), 1u);
    // The root counts as a node, so "/a" and its child "/b" make three.
    EXPECT_EQ(dst.m_PathTree.mfn_i_GetNodeCount(), 3);

    // Construction has to bring over the same state as assignment, but into an object that never
    // went through Init.
    const CDayStatData copy(src);
    EXPECT_EQ(copy.m_tmFirst.GetTime(), 10);
    EXPECT_EQ(copy.m_mapStayLength.GetCount(), 1u);
    EXPECT_EQ(copy.m_vecSearchEngine.size(), src.m_vecSearchEngine.size());
}
