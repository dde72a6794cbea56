/*
 * Checks the stored bytes of a visitor record and what adding, assigning and resetting do to it. A
 * record has two stored forms: after the stay length and two times comes a byte that is false in
 * the closed form, or true and followed by the page list and referrer key of an open visit. The
 * flags decide which form is written and are not stored themselves, so a record that was loaded
 * and saved again comes out closed. The tests build both forms by hand and compare them byte for
 * byte.
 */
#include <gtest/gtest.h>

#include "base/KException.h"
#include "stats/VisitorStatData.h"
#include "tests/stats/StatTestUtil.h"

using namespace statstest;
using kvsatest::Hex;

namespace {
// The spider index goes through uint32_t, so the -1 of a fresh record is written as four 0xff
// bytes.
std::string ClosedVisitorBytes(int64_t hits, const std::string& host, int64_t stay, long start, long last, int spider,
                               bool bSpider) {
    return Base(hits) + Key(host) + Le64(stay) + Le64(start) + Le64(last) + Bool(false) +
           Le32(static_cast<uint32_t>(spider)) + Bool(bSpider);
}
// The key takes a length without the terminator; s must not be null because of strlen.
void SetKey(CFixedStrMapKeyString& k, const char* s) { k.mfn_v_Assign(s, strlen(s)); }
}  // namespace

TEST(Visitor, FreshAndResetRecordsWriteTheClosedForm) {
    CClientHostStatData fresh;
    EXPECT_EQ(Hex(Bytes(fresh)), Hex(ClosedVisitorBytes(0, "", 0, 0, 0, -1, false)));
    CClientHostStatData used;
    used.m_i64Hits = 4;
    SetKey(used.m_strClientHost, "10.0.0.1");
    used.m_iSpiderIndex = 3;
    // The address serves only as a key, to give the reset an entry to drop.
    used.m_mapVisitedItem[&used] = 0;
    used.mfn_v_Reset();
    EXPECT_EQ(Hex(Bytes(used)), Hex(ClosedVisitorBytes(0, "", 0, 0, 0, -1, false)));
}

TEST(Visitor, OpenVisitWritesItsPagesAndReadsBackClosed) {
    CClientHostStatData r;
    r.m_i64Hits = 3;
    r.m_i64Visits = 1;
    r.m_i64PageViews = 2;
    r.m_i64Bandwidth = 900;
    r.m_dwFlags = kStatFlagSave | kStatFlagVisitOpen;
    SetKey(r.m_strClientHost, "1.2.3.4");
    r.m_i64StayLength = 60;
    r.m_tmVisitStart = CKTime(1000L);
    r.m_tmLastAccess = CKTime(1100L);
    r.m_vecPageFile.resize(2);
    SetKey(r.m_vecPageFile[0], "/a");
    SetKey(r.m_vecPageFile[1], "/b");
    SetKey(r.m_strReferrerKey, "http://x/");
    r.m_iSpiderIndex = 7;
    r.m_bSpider = true;
    r.m_dwSinglePageVisits = 5;  // not stored
    // The true byte announces the open visit: a count of 2, the two page keys and the referrer
    // key. Spider index and spider flag close the record in both forms.
    const std::string bytes = Base(3, 1, 2, 900) + Key("1.2.3.4") + Le64(60) + Le64(1000) + Le64(1100) + Bool(true) +
                              Le32(2) + Key("/a") + Key("/b") + Key("http://x/") + Le32(7) + Bool(true);
    EXPECT_EQ(Hex(Bytes(r)), Hex(bytes));

    CClientHostStatData back;
    Load(bytes, back);
    EXPECT_EQ(back.m_dwFlags, 0u);
    ASSERT_EQ(back.m_vecPageFile.size(), 2u);
    EXPECT_STREQ(back.m_vecPageFile[1].c_str(), "/b");
    EXPECT_STREQ(back.m_strReferrerKey.c_str(), "http://x/");
    EXPECT_EQ(back.m_dwSinglePageVisits, 0u);
    EXPECT_TRUE(back.m_bSpider);
    // Saved again without the trimming marking it: the closed form.
    EXPECT_EQ(Bytes(back).size(), ClosedVisitorBytes(0, "1.2.3.4", 0, 0, 0, 0, false).size());
}

TEST(Visitor, AddTakesLaterTimesAndTheOthersIdentity) {
    struct Case {
        long aTime, bTime, want;
    } cases[] = {{100, 200, 200}, {300, 200, 300}};
    for (const Case& c : cases) {
        CClientHostStatData a, b;
        a.m_i64Hits = 1;
        // The three times get the same value, so one expected number per case covers them all.
        a.m_tmLastAccess = a.m_tmLastPageView = a.m_tmVisitStart = CKTime(c.aTime);
        b.m_tmLastAccess = b.m_tmLastPageView = b.m_tmVisitStart = CKTime(c.bTime);
        b.m_i64Hits = 2;
        b.m_i64StayLength = 30;
        b.m_dwMultiPageVisits = 1;
        b.m_dwFlags = kStatFlagVisitOpen;
        SetKey(a.m_strClientHost, "a-host");
        SetKey(a.m_strReferrerKey, "ref");
        b.m_iSpiderIndex = 9;
        // Only a marker for the null check at the end. It does not point to a page record and must
        // not be followed.
        a.m_pCurPage = reinterpret_cast<CWebFileStatData*>(&a);
        a += b;
        // The later time wins on either side: 100 and 200 give 200, 300 and 200 give 300. This
        // holds for the visit start as well.
        EXPECT_EQ(a.m_tmLastAccess.GetTime(), c.want);
        EXPECT_EQ(a.m_tmLastPageView.GetTime(), c.want);
        EXPECT_EQ(a.m_tmVisitStart.GetTime(), c.want);
        EXPECT_EQ(a.m_i64Hits, 3);
        EXPECT_EQ(a.m_i64StayLength, 30);
        EXPECT_EQ(a.m_dwMultiPageVisits, 1u);
        EXPECT_EQ(a.m_dwFlags, kStatFlagVisitOpen);
        // Identity comes from the right-hand record without regard to what the left one held, so
        // the missing address of b wipes out "a-host" below.
        EXPECT_EQ(a.m_iSpiderIndex, 9);
        EXPECT_EQ(a.m_strClientHost.mfn_pcsz_GetText(), nullptr);  // b had no address
        EXPECT_STREQ(a.m_strReferrerKey.c_str(), "ref");  // open-visit state kept
        EXPECT_NE(a.m_pCurPage, nullptr);
    }
}

TEST(Visitor, AssignDropsTheOpenVisitLinksAndResetKeepsTheGrownTable) {
    CClientHostStatData b;
    // The numbers 1 to 40 stand in for addresses and are used only as keys. Forty entries are
    // enough to make the table grow past 17 slots, which is asserted below.
    for (uintptr_t i = 1; i <= 40; ++i) b.m_mapVisitedItem[reinterpret_cast<void*>(i)] = 0;
    b.m_pCurPage = reinterpret_cast<CWebFileStatData*>(&b);
    CReferrerStatData phrase;
    b.m_pSearchPhrase = &phrase;
    b.m_i64Hits = 5;
    b.m_dwSinglePageVisits = 2;
    CClientHostStatData a;
    a = b;
    // Counts are copied, but the visited items and the two pointers of the open visit are not.
    EXPECT_EQ(a.m_mapVisitedItem.GetCount(), 0u);
    EXPECT_EQ(a.m_pCurPage, nullptr);
    EXPECT_EQ(a.m_pSearchPhrase, nullptr);
    EXPECT_EQ(a.m_i64Hits, 5);
    EXPECT_EQ(a.m_dwSinglePageVisits, 2u);

    const unsigned int nGrown = b.m_mapVisitedItem.GetHashTableSize();
    ASSERT_GT(nGrown, 17u);
    b.mfn_v_Reset();
    EXPECT_EQ(b.m_mapVisitedItem.GetCount(), 0u);
    // Only the entries go; the table keeps its size, so a reused record need not grow it again.
    EXPECT_EQ(b.m_mapVisitedItem.GetHashTableSize(), nGrown);
}

TEST(Visitor, DamagedRecordsThrow) {
    kvsatest::ScopedValue<bool> quiet(g_bQuiteMode, true);
    // The closing true byte makes the reader expect a page count next.
    const std::string head = Base(1) + Key("h") + Le64(0) + Le64(0) + Le64(0) + Bool(true);
    ExpectEveryTruncationThrows<CClientHostStatData>(head + Le32(1) + Key("/p") + Key("r") + Le32(0) + Bool(false));
    // The largest positive signed 32-bit value, the first that turns negative as signed, and a
    // modest count with data for a single page. Each has to end in an exception.
    for (uint32_t n : {0x7fffffffu, 0x80000000u, 1000u}) {
        CClientHostStatData r;
        EXPECT_THROW(Load(head + Le32(n) + Key("/p") + Key("r") + Le32(0) + Bool(false), r), CKException) << n;
    }
}
