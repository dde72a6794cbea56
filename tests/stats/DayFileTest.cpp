/*
 * Checks the file of one day: what is written, what comes back and what is refused. A fixture
 * prepares an empty day, Fill puts marked entries into its tables, the day goes through a save and
 * a load, and ExpectFilled looks at the result. Other tests build bytes by hand or alter a saved
 * file, to cover older versions, the address set at the end, the tail of an open day and damage.
 * Only entries with the save flag reach the file, and loading clears that flag, so a day that was
 * read must be marked again before it can be saved whole.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "base/KException.h"
#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "stats/DayFile.h"
#include "tests/stats/StatTestUtil.h"
#include "tests/testutil/DayFixture.h"

using namespace statstest;
using kvsatest::ReadFile;
using kvsatest::ScopedValue;
using kvsatest::TempDir;
using kvsatest::WriteFile;

namespace {
// The path can use dir in its initializer because the base class, which owns dir, is built first.
struct Fixture : kvsatest::DayFixture {
    std::string path = dir.file("20240305.dat");
};

// Creates or finds the entry, sets its hits and marks it for saving; other flags stay. It returns
// the entry by reference, so a caller can set one more field in the same statement or go on into a
// nested table.
template <class M, class K>
auto& Saved(M& map, K key, int64_t hits) {
    auto& r = map[key];
    r.m_i64Hits = hits;
    r.m_dwFlags |= kStatFlagSave;
    return r;
}

// A day with an entry in every kind of table, each marked for saving.
void Fill(CExDayStatData& d) {
    // The day must have been through the fixture's Init: the code below writes to search engine 0,
    // hour 23, file type 0 and region 44 without sizing those vectors. Only the attack list is
    // sized here.
    d.m_bHasData = true;
    d.m_tmFirst = CKTime(1000L);
    d.m_tmLast = CKTime(2000L);
    d.m_iReserved = 7;
    d.m_dwReferrerFlags = 5;
    d.m_TotalData.m_i64Hits = 42;
    d.m_TotalData.m_sumReferrerSite.m_i64StayLength = 9;
    Saved(d.m_mapClientHost, "visitor", 3).m_strClientHost.mfn_v_Assign("10.0.0.1", 8);
    Saved(d.m_mapRemoteHost, "10.0.0.1", 3);
    Saved(d.m_mapUser, "bob", 2).m_i64StayLength = 30;
    Saved(d.m_mapFile, "/index.html", 4).m_dwExits = 2;
    Saved(d.m_mapDirectory, "/", 4);
    Saved(d.m_mapHTTPError, "404", 1);
    // The inner call marks the file, the outer one its referrer. Both levels need the flag, as
    // each entry is saved by its own.
    Saved(Saved(d.m_mapFileReferrer, "/img.png", 1).m_mapReferrer, "http://thief/", 1);
    Saved(d.m_mapReferrerURL, "http://r/", 2).m_dwSinglePageVisits = 1;
    Saved(d.m_mapReferrerSite, "http://r", 2).m_iSiteType = -1;
    Saved(d.m_mapTrackedFile, "/dl.zip", 1);
    d.m_mapStayLength[0] = 4;
    d.m_mapStayLength[12] = 1;
    d.m_vecSearchEngine[0].m_i64Hits = 6;
    Saved(d.m_vecSearchEngine[0].m_mapSearchPhrase, "kvsa", 6);
    // Both lines reach the same node, first through GetChild and then through the child map, so it
    // ends up with the flag and 3 hits.
    d.m_PathTree.mfn_p_GetChild("/index.html")->m_dwFlags = kStatFlagSave;
    d.m_PathTree.m_ChildMap["/index.html"].m_dwHits = 3;
    d.m_vecServerAttack.resize(1);
    d.m_vecServerAttack[0].m_strClientHost = "6.6.6.6";
    d.m_vecHourData[23].m_i64Hits = 11;
    d.m_vecFileType[0].m_i64Hits = 4;
    Saved(d.m_mapHostName, "www.example.com", 42);
    Saved(d.m_mapSearchKeyword, "kvsa", 6);
    Saved(d.m_mapSearchPhrase, "kvsa log", 6).m_i64StayLength = 8;
    Saved(d.m_mapOS, "Linux", 5);
    Saved(d.m_mapDept, "Sales", 1);
    Saved(d.m_mapClassCNet, 0x0A000000u, 3).m_dwMultiPageVisits = 2;
    d.m_vecVisitDepth[1] = 3;
    d.m_IPv6TunnelData.m_i64Hits = 1;
    // The country is an element of a vector, not of a map, so it is marked by hand; its child goes
    // through Saved like other entries.
    CRegionData& country = d.m_vecRegion[44];
    country.m_i64Hits = 3;
    country.m_dwFlags = kStatFlagSave;
    Saved(country.m_mapChild, "Region", 3);
    // Two visitors. The unique-visitor total is left unset here and must come from this table when
    // the file is read.
    d.m_mapUniqueVisitor["visitor"] = 2;
    d.m_mapUniqueVisitor["other"] = 1;
}

// Takes the day as non-const because the lookups use operator[], which adds a missing entry. A
// lost entry thus shows up as a zero that fails its check, not as a crash. The stored operating
// systems are not looked at, so a caller can still count that table afterwards.
void ExpectFilled(CExDayStatData& d) {
    EXPECT_TRUE(d.m_bHasData);
    EXPECT_EQ(d.m_tmLast.GetTime(), 2000);
    EXPECT_EQ(d.m_iReserved, 7);
    EXPECT_EQ(d.m_dwReferrerFlags, 5u);
    EXPECT_EQ(d.m_TotalData.m_sumReferrerSite.m_i64StayLength, 9);
    EXPECT_STREQ(d.m_mapClientHost["visitor"].m_strClientHost.c_str(), "10.0.0.1");
    EXPECT_EQ(d.m_mapClientHost["visitor"].m_dwFlags, 0u);  // no save flag is stored
    EXPECT_EQ(d.m_mapUser["bob"].m_i64StayLength, 30);
    EXPECT_EQ(d.m_mapFile["/index.html"].m_dwExits, 2u);
    EXPECT_EQ(d.m_mapFileReferrer["/img.png"].m_mapReferrer["http://thief/"].m_i64Hits, 1);
    EXPECT_EQ(d.m_mapReferrerURL["http://r/"].m_dwSinglePageVisits, 1u);
    EXPECT_EQ(d.m_mapReferrerSite["http://r"].m_iSiteType, -1);
    EXPECT_EQ(d.m_mapStayLength[0], 4u);
    EXPECT_EQ(d.m_mapStayLength[12], 1u);
    EXPECT_EQ(d.m_vecSearchEngine[0].m_mapSearchPhrase["kvsa"].m_i64Hits, 6);
    EXPECT_EQ(d.m_PathTree.m_ChildMap["/index.html"].m_dwHits, 3u);
    // Stops here when the list is empty, before its first element is read.
    ASSERT_EQ(d.m_vecServerAttack.size(), 1u);
    EXPECT_EQ(d.m_vecServerAttack[0].m_strClientHost, "6.6.6.6");
    EXPECT_EQ(d.m_vecHourData[23].m_i64Hits, 11);
    EXPECT_EQ(d.m_mapHostName["www.example.com"].m_i64Hits, 42);
    EXPECT_EQ(d.m_mapSearchPhrase["kvsa log"].m_i64StayLength, 8);
    EXPECT_EQ(d.m_mapClassCNet[0x0A000000u].m_dwMultiPageVisits, 2u);
    EXPECT_EQ(d.m_vecVisitDepth[1], 3);
    EXPECT_EQ(d.m_IPv6TunnelData.m_i64Hits, 1);
    EXPECT_EQ(d.m_vecRegion[44].m_mapChild["Region"].m_i64Hits, 3);
    EXPECT_EQ(d.m_mapUniqueVisitor.GetCount(), 2u);
    EXPECT_EQ(d.m_TotalData.m_i64UniqueVisitors, 2);  // set from the table
}
}  // namespace

TEST(DayFile, DayIsWrittenAndReadBackEqual) {
    Fixture f;
    CExDayStatData day;
    f.Init(day);
    Fill(day);
    fn_v_SaveDayFile(f.path, day);
    const std::string bytes = ReadFile(f.path);
    // The file starts with its version as a 32-bit word.
    EXPECT_EQ(bytes.substr(0, 4), kvsatest::Le32(0x10105));

    CExDayStatData back;
    f.Init(back);
    back.m_mapOS["stale"].m_i64Hits = 1;  // reading replaces every table
    // Three hours are too few for the check of hour 23, so the load has to bring the vector back
    // to its full size.
    back.m_vecHourData.resize(3);
    fn_v_LoadDayFile(f.path, back);
    ExpectFilled(back);
    // Just "Linux": the stale entry is gone, not merged with what was read.
    EXPECT_EQ(back.m_mapOS.GetCount(), 1u);

    // Marked again the same way, the day writes as many bytes again.
    back.m_mapClientHost["visitor"].m_dwFlags = kStatFlagSave;
    // The load left the flags clear, so each entry that Fill marked is marked again here, table by
    // table. One left out would be missing from the second file and make it shorter. A new table
    // in Fill needs its line here too.
    for (auto* m :
         {&back.m_mapRemoteHost, &back.m_mapDirectory, &back.m_mapHostName, &back.m_mapSearchKeyword, &back.m_mapOS})
        for (auto& e : *m) e.value.m_dwFlags = kStatFlagSave;
    for (auto& e : back.m_mapUser) e.value.m_dwFlags = kStatFlagSave;
    back.m_mapFile["/index.html"].m_dwFlags = kStatFlagSave;
    back.m_mapHTTPError["404"].m_dwFlags = kStatFlagSave;
    back.m_mapFileReferrer["/img.png"].m_dwFlags = kStatFlagSave;
    back.m_mapFileReferrer["/img.png"].m_mapReferrer["http://thief/"].m_dwFlags = kStatFlagSave;
    back.m_mapReferrerURL["http://r/"].m_dwFlags = kStatFlagSave;
    back.m_mapReferrerSite["http://r"].m_dwFlags = kStatFlagSave;
    back.m_mapTrackedFile["/dl.zip"].m_dwFlags = kStatFlagSave;
    back.m_vecSearchEngine[0].m_mapSearchPhrase["kvsa"].m_dwFlags = kStatFlagSave;
    back.m_PathTree.m_ChildMap["/index.html"].m_dwFlags = kStatFlagSave;
    back.m_mapSearchPhrase["kvsa log"].m_dwFlags = kStatFlagSave;
    back.m_mapDept["Sales"].m_dwFlags = kStatFlagSave;
    back.m_mapClassCNet[0x0A000000u].m_dwFlags = kStatFlagSave;
    back.m_vecRegion[44].m_dwFlags = kStatFlagSave;
    back.m_vecRegion[44].m_mapChild["Region"].m_dwFlags = kStatFlagSave;
    fn_v_SaveDayFile(f.path, back);
    EXPECT_EQ(ReadFile(f.path).size(), bytes.size());
}

TEST(DayFile, EmptyDayWritesEveryFieldAndUnflaggedEntriesAreLeftOut) {
    Fixture f;
    CExDayStatData day, empty;
    f.Init(day);
    f.Init(empty);
    // Both days must give the same bytes: an entry without the flag leaves no trace, not even in a
    // count.
    day.m_mapRemoteHost["10.0.0.1"].m_i64Hits = 5;  // never marked: not written
    day.m_mapAgent["Mozilla"].m_i64Hits = 5;
    fn_v_SaveDayFile(f.path, day);
    const std::string a = ReadFile(f.path);
    fn_v_SaveDayFile(f.path, empty);
    EXPECT_EQ(kvsatest::Hex(a), kvsatest::Hex(ReadFile(f.path)));
    CExDayStatData back;
    // This day has not been through Init, so the 24 hours and 243 regions found below were sized
    // by the load itself.
    fn_v_LoadDayFile(f.path, back);
    EXPECT_FALSE(back.m_bHasData);
    EXPECT_EQ(back.m_vecHourData.size(), 24u);
    EXPECT_EQ(back.m_vecRegion.size(), 243u);
    EXPECT_TRUE(back.m_mapRemoteHost.IsEmpty());
}

namespace {
// The totals block as files up to 0x10101 hold it: four values per sum.
std::string OldTotals(CWebDailyStatData t) {
    // Takes the totals by value because the field walk wants non-const references. The visitor's
    // overloads choose by field type: a plain number gives 8 bytes, and both kinds of sum give
    // four values, so a referrer sum loses its three tail values here.
    std::string s;
    struct W {
        std::string& s;
        void operator()(int64_t& v, int64_t&) const { s += kvsatest::Le64(v); }
        void operator()(CWebBaseStatSumData& v, CWebBaseStatSumData&) const {
            s += Base(v.m_i64Hits, v.m_i64Visits, v.m_i64PageViews, v.m_i64Bandwidth);
        }
        void operator()(CReferrerStatSumData& v, CReferrerStatSumData&) const {
            s += Base(v.m_i64Hits, v.m_i64Visits, v.m_i64PageViews, v.m_i64Bandwidth);
        }
    };
    CWebDailyStatData::mfn_v_ForEachField(t, t, W{s});
    return s;
}
template <class T>
std::string End() {
    // A table has no count in front; an empty key followed by an empty record closes it. This uses
    // the record's present layout, so tables whose old records were shorter, such as users and
    // referrers, have their end written out by hand below.
    return Str("") + Bytes(T());
}
}  // namespace

// A file of version 0x100FF: no unique-visitor table, referrer records
// without their tail, sums of four values, users without stay.
TEST(DayFile, OlderVersionReadsWithoutLaterFields) {
    CWebDailyStatData totals;
    totals.m_i64Hits = 12;
    totals.m_i64UniqueVisitors = 5;
    totals.m_sumReferrerSite.m_i64Hits = 2;
    // The same kind of end mark, with a 32-bit zero in place of the empty key.
    const std::string ptrEnd = Le32(0) + Base(0);
    // The fields in file order, numbered in the trailing comments; moving one shifts all that
    // follow. User "bob" has four counters and the last access 150, but no stay. In field 21 the
    // pair 7, 1 is one stay-length entry, and the pair 0, 0 closes the table.
    const std::string old =
        Le32(0x100FF) + Le64(100) + Le64(200) + Bool(true) + Le32(static_cast<uint32_t>(-1)) + Le32(0) +
        OldTotals(totals) + End<CClientHostStatData>() + End<CWebBaseStatData>() +  // 8, 9
        Key("bob") + Base(2) + Le64(150) + Str("") + Base(0) + Le64(0) +  // 10 users
        End<CWebFileStatData>() + End<CWebBaseStatData>() + End<CWebBaseStatData>() + End<CWebBaseStatData>() +
        End<CErrorStatData>() + End<CErrorStatData>() + End<CFileReferrerStataData>() +  // 11-17
        Key("http://r/") + Base(3) + Str("") + Base(0) +  // 18 URLs
        Key("http://r") + Base(3) + Le32(static_cast<uint32_t>(-1)) + Str("") + Base(0) + Le32(0) +  // 19 sites
        End<CTrackedFilesStatData>() + Le32(7) + Le32(1) + Le32(0) + Le32(0) +  // 20, 21
        Le32(0) + Le32(0) + Bool(false) + Le32(0) + Le32(0) + Le32(0) + Le32(0) +  // 22-27
        End<CWebBaseStatData>() + End<CWebBaseStatData>() + End<CWebBaseStatData>() + End<CWebBaseStatData>() +
        End<CWebBaseStatData>() +  // 28-32
        End<CWebBaseStatData>() + Str("") + Base(0) +  // 33, 34
        End<CWebBaseStatData>() + End<CWebBaseStatData>() + End<CWebBaseStatData>() + End<CWebBaseStatData>() +
        End<CWebBaseStatData>() + End<CWebBaseStatData>() + Str("") + Base(0) +  // 35-41
        ptrEnd + ptrEnd + ptrEnd + Le32(0) + Base(0) + Base(0) + Base(0) + Le32(0);  // 42-49
    Fixture f;
    WriteFile(f.path, old);
    CExDayStatData day;
    f.Init(day);
    // The old file has no such table, so nothing in it would overwrite this entry: the load must
    // empty the table by itself.
    day.m_mapUniqueVisitor["stale"] = 1;
    const unsigned int dwBefore = g_dwReadProfileDatFileVer;
    fn_v_LoadDayFile(f.path, day);
    // The records read by a global version number. The load sets it to that of the file and has to
    // put it back, or later reads would take the wrong layout.
    EXPECT_EQ(g_dwReadProfileDatFileVer, dwBefore);
    EXPECT_EQ(day.m_tmLast.GetTime(), 200);
    EXPECT_EQ(day.m_TotalData.m_i64Hits, 12);
    EXPECT_EQ(day.m_TotalData.m_sumReferrerSite.m_i64Hits, 2);
    EXPECT_EQ(day.m_TotalData.m_i64UniqueVisitors, 5);  // no table: the stored total
    EXPECT_TRUE(day.m_mapUniqueVisitor.IsEmpty());
    EXPECT_EQ(day.m_mapUser["bob"].m_tmLastAccess.GetTime(), 150);
    // No stay is stored for users in this version, so the field keeps 0.
    EXPECT_EQ(day.m_mapUser["bob"].m_i64StayLength, 0);
    EXPECT_EQ(day.m_mapReferrerURL["http://r/"].m_i64Hits, 3);
    EXPECT_EQ(day.m_mapReferrerSite["http://r"].m_iSiteType, -1);
    EXPECT_EQ(day.m_mapStayLength[7], 1u);
    // The file gives a count of 0, and that wins over the regions the day was prepared with.
    EXPECT_TRUE(day.m_vecRegion.empty());

    // Every byte of the old layout is taken, no more.
    ScopedValue<unsigned int> ver(g_dwReadProfileDatFileVer, 0x100FF);
    // The version word is cut off and supplied through the global instead, since here the day is
    // read directly and not through the file loader.
    Load(old.substr(4), day);
}

// The day's address set follows the day at the end of its file: read back
// equal, absent (not known) in a file of the version before it, and a count
// or an order the set cannot have is damage.
TEST(DayFile, AddressSetIsStoredAfterTheDay) {
    ScopedValue<bool> quiet(g_bQuiteMode, true);
    Fixture f;
    CExDayStatData day;
    f.Init(day);
    Fill(day);
    fn_v_SaveDayFile(f.path, day);
    // An unknown set is stored as the count -1 with no digests after it. That differs from a known
    // set with no address in it, whose count would be 0.
    const std::string sUnknown = ReadFile(f.path);
    // The set, then the visit depths of the stored visitors (none here).
    EXPECT_EQ(sUnknown.substr(sUnknown.size() - 8), Le32(0xFFFFFFFFu) + Le32(0));
    CExDayStatData back;
    f.Init(back);
    fn_v_LoadDayFile(f.path, back);
    EXPECT_FALSE(back.m_AddressSet.mfn_b_IsKnown());

    // This address has no save flag, so it adds nothing to the remote-host table in the file but
    // does count for the set. That is why the file grows by the set alone.
    day.m_mapRemoteHost["10.0.0.2"].m_i64Hits = 1;
    day.m_mapRemoteHost["10.0.0.1"].m_i64Hits = 3;
    day.m_AddressSet.mfn_v_SetFrom(day.m_mapRemoteHost);
    ASSERT_EQ(day.m_AddressSet.mfn_n_GetCount(), 2u);
    fn_v_SaveDayFile(f.path, day);
    const std::string sKnown = ReadFile(f.path);
    // Two digests of 8 bytes. The count word is there in both files, as -1 before and as 2 now.
    ASSERT_EQ(sKnown.size(), sUnknown.size() + 16);
    f.Init(back);
    fn_v_LoadDayFile(f.path, back);
    EXPECT_TRUE(back.m_AddressSet == day.m_AddressSet);
    ExpectFilled(back);

    // The version before: the same bytes without the depths; the one
    // before that, without the set as well.
    WriteFile(f.path, Le32(0x10104) + sKnown.substr(4, sKnown.size() - 8));
    // The length, size - 8, leaves out the 4 bytes of the version in front and the 4 of the depth
    // count at the end.
    fn_v_LoadDayFile(f.path, back);
    EXPECT_TRUE(back.m_AddressSet == day.m_AddressSet);
    // Here 12 bytes go: the version, and at the end the set's count and the depth count.
    WriteFile(f.path, Le32(0x10103) + sUnknown.substr(4, sUnknown.size() - 12));
    // A known set is put in first, so "not known" below can only come from the load.
    back.m_AddressSet = day.m_AddressSet;
    fn_v_LoadDayFile(f.path, back);
    EXPECT_FALSE(back.m_AddressSet.mfn_b_IsKnown());
    EXPECT_EQ(back.m_TotalData.m_i64Hits, day.m_TotalData.m_i64Hits);

    // Counted from the end: 4 bytes of count, 16 of digests and 4 of depth count make 24. The
    // digests are stored in ascending order, so sFirst is the smaller one.
    const size_t posSet = sKnown.size() - 24;
    const std::string sFirst = sKnown.substr(posSet + 4, 8), sSecond = sKnown.substr(posSet + 12, 8);
    // The count -2 is below the -1 that means unknown. Three digests need 24 bytes where only 20
    // are left. Swapped or equal digests break the strictly ascending order that the set keeps.
    // Five depths are announced with nothing after them.
    for (const auto& [sBad, pcszWhat] : std::vector<std::pair<std::string, const char*>>{
             {sKnown.substr(0, posSet) + Le32(0xFFFFFFFEu) + sFirst + sSecond + Le32(0), "count below -1"},
             {sKnown.substr(0, posSet) + Le32(3) + sFirst + sSecond + Le32(0), "count beyond the file"},
             {sKnown.substr(0, posSet) + Le32(2) + sSecond + sFirst + Le32(0), "out of order"},
             {sKnown.substr(0, posSet) + Le32(2) + sFirst + sFirst + Le32(0), "repeated"},
             {sKnown.substr(0, sKnown.size() - 4) + Le32(5), "visit depths beyond the file"}}) {
        WriteFile(f.path, sBad);
        // A load that throws may have filled part of the day, so each case starts from a prepared
        // one.
        f.Init(back);
        EXPECT_THROW(fn_v_LoadDayFile(f.path, back), CKException) << pcszWhat;
    }
}

// The open-day state of a day whose sites are not folded yet keeps the
// sites' search visits after the day; a folded one is the plain day file, and
// a plain day file never takes such a tail.
TEST(DayFile, OpenDayStateKeepsUnfoldedSites) {
    ScopedValue<bool> quiet(g_bQuiteMode, true);
    Fixture f;
    CExDayStatData day;
    f.Init(day);
    Fill(day);
    // Site type 0 and 2 search visits: the value that a plain day file does not keep and the open
    // state has to.
    Saved(day.m_mapReferrerSite, "https://www.google.com", 3).m_iSiteType = 0;
    day.m_mapReferrerSite["https://www.google.com"].m_iSearchVisits = 2;
    fn_v_SaveOpenDayFile(f.path, day);
    // Read before the next save, which writes to the same path.
    const std::string sFolded = ReadFile(f.path);
    fn_v_SaveDayFile(f.path, day);
    EXPECT_EQ(ReadFile(f.path), sFolded);
    CExDayStatData back;
    f.Init(back);
    // Set to true so that the false below is the work of the load: a file without the tail means
    // that the sites are folded.
    back.m_bReferrerSitesOpen = true;
    fn_v_LoadOpenDayFile(f.path, back);
    EXPECT_FALSE(back.m_bReferrerSitesOpen);
    // The visits were 2 in memory, but a folded day is saved without them.
    EXPECT_EQ(back.m_mapReferrerSite["https://www.google.com"].m_iSearchVisits, 0);

    day.m_bReferrerSitesOpen = true;
    fn_v_SaveOpenDayFile(f.path, day);
    const std::string sOpen = ReadFile(f.path);
    ASSERT_GT(sOpen.size(), sFolded.size());
    // The open state is the day file, byte for byte, with the tail after it. Whatever changes the
    // day's layout thus changes both.
    EXPECT_EQ(sOpen.substr(0, sFolded.size()), sFolded);
    f.Init(back);
    fn_v_LoadOpenDayFile(f.path, back);
    EXPECT_TRUE(back.m_bReferrerSitesOpen);
    EXPECT_EQ(back.m_mapReferrerSite["https://www.google.com"].m_iSearchVisits, 2);
    // A site without search visits reads back as 0, whether or not the tail mentions it.
    EXPECT_EQ(back.m_mapReferrerSite["http://r"].m_iSearchVisits, 0);
    ExpectFilled(back);

    f.Init(back);
    EXPECT_THROW(fn_v_LoadDayFile(f.path, back), CKException);  // a day file has no tail
    // Three kinds of damage: the last byte is missing, the tail begins with a wrong word, or there
    // is data after the tail.
    for (const std::string& sBad : {sOpen.substr(0, sOpen.size() - 1), sFolded + Le32(0x12345678u) + Le32(0),
                                    sOpen + Le32(0)}) {
        WriteFile(f.path, sBad);
        f.Init(back);
        EXPECT_THROW(fn_v_LoadOpenDayFile(f.path, back), CKException) << sBad.size();
    }
}

// Encoded in pieces side by side, a day file and an open-day state are the
// bytes one thread writes, for any thread count (more than the pieces too).
TEST(DayFile, PartsEncodedSideBySideGiveTheOneThreadBytes) {
    Fixture f;
    CExDayStatData day;
    f.Init(day);
    Fill(day);
    // 300 entries in three tables give the pieces real work, so a wrong seam between two of them
    // would show in the bytes.
    for (int i = 0; i < 300; ++i) {
        const std::string k = "/p" + std::to_string(i);
        Saved(day.m_mapFile, k.c_str(), i + 1);
        Saved(day.m_mapClientHost, ("v" + std::to_string(i)).c_str(), 1);
        Saved(day.m_mapReferrerURL, ("http://r/" + std::to_string(i)).c_str(), 2);
    }
    Saved(day.m_mapReferrerSite, "https://www.google.com", 3).m_iSiteType = 0;
    day.m_mapReferrerSite["https://www.google.com"].m_iSearchVisits = 2;
    day.m_bReferrerSitesOpen = true;
    // No thread count is given here, and this result is what the others are compared with. It
    // holds the day without the tail even though the sites are open, so the open state has to be
    // longer.
    const std::string sDay = fn_s_GetDayFileBytes(f.path, day);
    fn_v_SaveOpenDayFile(f.path, day);
    const std::string sOpen = ReadFile(f.path);
    ASSERT_GT(sOpen.size(), sDay.size());
    // Covers an odd split and 16 threads, which is more than there are pieces. Both files go to
    // the same path, so each is read before the next one is written.
    for (size_t n : {2, 3, 4, 16}) {
        EXPECT_EQ(fn_s_GetDayFileBytes(f.path, day, n), sDay) << n;
        fn_v_SaveDayFile(f.path, day, n);
        EXPECT_EQ(ReadFile(f.path), sDay) << n;
        fn_v_SaveOpenDayFile(f.path, day, n);
        EXPECT_EQ(ReadFile(f.path), sOpen) << n;
    }
    CExDayStatData back;
    f.Init(back);
    fn_v_LoadOpenDayFile(f.path, back);
    ExpectFilled(back);
    // The 300 pages added here and "/index.html" from Fill.
    EXPECT_EQ(back.m_mapFile.GetCount(), 301u);
}

// Adding days unites their sets; a day without a known set makes the sum's
// set not known.
TEST(DayFile, AddedDaysUniteTheirAddressSets) {
    // A day that was never given a set is not known, which is what old stands for.
    CExDayStatData a, b, old;
    // Given out of order; the set sorts them. The union has 3 only once.
    a.m_AddressSet.mfn_v_SetDigests({3, 1});
    b.m_AddressSet.mfn_v_SetDigests({2, 3, 5});
    a += b;
    EXPECT_EQ(a.m_AddressSet.mfn_r_Digests(), (kvector<uint64_t>{1, 2, 3, 5}));
    EXPECT_TRUE(a.m_AddressSet.mfn_b_IsKnown());
    // An unknown set is not an empty one: the sum would be too small and look exact, so the
    // digests gathered so far are dropped and the count becomes 0.
    a += old;
    EXPECT_FALSE(a.m_AddressSet.mfn_b_IsKnown());
    EXPECT_EQ(a.m_AddressSet.mfn_n_GetCount(), 0u);
    // The same from the other side. A sum that starts from a fresh day therefore never gets a
    // known set, so it has to start from a day that has one.
    old += b;
    EXPECT_FALSE(old.m_AddressSet.mfn_b_IsKnown());
    EXPECT_NE(fn_u64_AddressDigest("10.0.0.1", 8), fn_u64_AddressDigest("10.0.0.2", 8));
}

TEST(DayFile, TruncatedOrDamagedFilesThrowAndFreeWhatWasRead) {
    ScopedValue<bool> quiet(g_bQuiteMode, true);
    Fixture f;
    CExDayStatData day;
    f.Init(day);
    Fill(day);
    fn_v_SaveDayFile(f.path, day);
    const std::string bytes = ReadFile(f.path);
    // Taken while the filled day is alive, which holds its items to the end of the test. The count
    // can only match again if failed loads free what they had read.
    const uint64_t nLive = LiveArenaItems();
    // Each load gets its own day inside the lambda, destroyed before the next one and before the
    // items are counted again.
    auto expectThrows = [&](const std::string& data, const std::string& what) {
        WriteFile(f.path, data);
        CExDayStatData d;
        f.Init(d);
        EXPECT_THROW(fn_v_LoadDayFile(f.path, d), CKException) << what;
    };
    // Cuts at each byte up to 64, then at every 61st, then again at single bytes near the end.
    // With 1000 bytes the steps go 64, 125 and so on to 979, then 980 up to 999. 61 is odd, so the
    // cuts do not stay aligned to words. The full length is left out, as that file is valid.
    for (size_t n = 0; n < bytes.size(); n += (n < 64 || n + 64 > bytes.size()) ? 1 : 61)
        expectThrows(bytes.substr(0, n), "cut at " + std::to_string(n));
    // Counts and lengths that the rest of the file cannot hold are refused
    // before anything is sized by them: the search-engine vector count
    // (after the fixed head and the first tables) and a key's length word.
    const size_t posSE = bytes.find(Le32(static_cast<uint32_t>(day.m_vecSearchEngine.size())) + Ref(6));
    // Without this a failed search would patch at npos and the cases below would prove nothing.
    ASSERT_NE(posSE, std::string::npos);
    // The largest signed value, -1 and the smallest signed value, so a check that mixes up signed
    // and unsigned fails on one of them.
    for (uint32_t bad : {0x7FFFFFFFu, 0xFFFFFFFFu, 0x80000000u})
        expectThrows(kvsatest::Patched(bytes, posSE, Le32(bad)), "engine count " + std::to_string(bad));
    // A key starts with its length word, so patching at its position changes the length and leaves
    // the text alone.
    const size_t posKey = bytes.find(Key("visitor"));
    ASSERT_NE(posKey, std::string::npos);
    expectThrows(kvsatest::Patched(bytes, posKey, Le32(0x40000000u)), "key length");
    // A newer writer's version and bytes after the last field are damage.
    expectThrows(kvsatest::Patched(bytes, 0, Le32(g_dwProfileDatFileVer + 1)), "unknown version");
    // One extra zero byte is enough: the loader must end exactly at the end of the file.
    expectThrows(bytes + std::string(1, '\0'), "one byte too many");
    EXPECT_EQ(LiveArenaItems(), nLive);

    // A missing file throws its own message.
    EXPECT_EQ(kvsatest::ThrownText([&] {
                  // This day needs no Init, as the load fails on opening the file, before it reads
                  // anything.
                  CExDayStatData d;
                  fn_v_LoadDayFile(f.dir.file("missing.dat"), d);
              }),
              "failed in opening " + f.dir.file("missing.dat"));
}

TEST(DayFile, FailedSaveLeavesTheOldFile) {
    ScopedValue<bool> quiet(g_bQuiteMode, true);
    Fixture f;
    // A name the file system takes, but not with the temporary suffix that
    // the safe write adds.
    const std::string path = f.dir.file(std::string(250, 'd'));
    CExDayStatData day;
    f.Init(day);
    Fill(day);
    // Must be there before the save, so that the last check can tell an untouched file from one
    // that was emptied or removed.
    WriteFile(path, "old day");
    // File names commonly end at 255 bytes: 250 fit, and the temporary suffix goes past that. The
    // save fails before the target is touched, and the message names the target, not the temporary
    // file.
    EXPECT_EQ(kvsatest::ThrownText([&] { fn_v_SaveDayFile(path, day); }), "failed in creating " + path + ": File name too long");
    EXPECT_EQ(ReadFile(path), "old day");
}
