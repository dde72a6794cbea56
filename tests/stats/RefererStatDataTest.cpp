/*
 * Fills referrer, user, search engine and URL records with small known numbers, runs one operation
 * and compares fields or the exact archive bytes in hex. Expected bytes are put together from the
 * shared builders, so a changed field order or width shows as a difference. Reading depends on a
 * global file version, which the first test sets for each case. The later tests cover merging,
 * flagged phrases, URL splitting, site matching and the site link of URL records.
 */
#include <gtest/gtest.h>

#include "base/KException.h"
#include "base/MapArchive.h"
#include "stats/VisitorStatData.h"
#include "tests/stats/StatTestUtil.h"

using namespace statstest;
using kvsatest::ArchiveBytes;
using kvsatest::Hex;
using kvsatest::LoadArchiveBytes;
using kvsatest::ScopedValue;

namespace {
// Visits, pageviews and bandwidth stay untouched, hence the three zeros after the hits in the
// expected Ref forms. Leaving out flags stores 0, so a second call on a record drops a save flag
// set earlier.
void SetRef(CReferrerStatData& r, int64_t hits, uint32_t single, uint32_t multi, int64_t stay, unsigned int flags = 0) {
    r.m_i64Hits = hits;
    r.m_dwSinglePageVisits = single;
    r.m_dwMultiPageVisits = multi;
    r.m_i64StayLength = stay;
    r.m_dwFlags = flags;
}
// Bytes a reader consumed from `bytes` before stopping.
template <class T>
size_t Consumed(const std::string& bytes, T& rec) {
    size_t n = 0;
    LoadArchiveBytes(bytes, [&](CKArchive& ar) {
        ar >> rec;
        n = static_cast<size_t>(ar.mfn_i64_GetPosition());
    });
    return n;
}
}  // namespace

TEST(Referrer, ReadersFollowTheFileVersion) {
    CReferrerStatData ref;
    SetRef(ref, 4, 1, 2, 90);
    CReferrerSiteStatData site;
    SetRef(site, 4, 1, 2, 90);
    site.m_iSiteType = 3;
    CUserStatData user;
    user.m_i64Hits = 2;
    user.m_tmLastAccess = CKTime(500L);
    user.m_i64StayLength = 40;
    EXPECT_EQ(Hex(Bytes(ref)), Hex(Ref(4, 0, 0, 0, 1, 2, 90)));
    EXPECT_EQ(Hex(Bytes(site)), Hex(Ref(4, 0, 0, 0, 1, 2, 90) + Le32(3)));
    EXPECT_EQ(Hex(Bytes(user)), Hex(Base(2) + Le64(500) + Le64(40)));

    // The base form is 4 x 8 = 32 bytes. Two 4-byte page counts and an 8-byte stay make 48 from
    // 0x10101 on, and the site type adds 4. A user record is 32 + 8 for the last access; its
    // 8-byte stay is read from 0x10103 on.
    struct Case {
        unsigned int ver;
        size_t ref, site, user;
    } cases[] = {{0x10100, 32, 36, 40}, {0x10101, 48, 52, 40}, {0x10102, 48, 52, 40}, {0x10103, 48, 52, 48}};
    // With spare bytes behind the record, a reader that takes too much gives a wrong position
    // instead of running out of data.
    const std::string tail(64, '\x11');
    for (const Case& c : cases) {
        ScopedValue<unsigned int> v(g_dwReadProfileDatFileVer, c.ver);
        CReferrerStatData r;
        // Starts nonzero, so the 0 expected from the 32-byte form proves that the reader clears a
        // field the file lacks.
        r.m_i64StayLength = 5;
        EXPECT_EQ(Consumed(Bytes(ref) + tail, r), c.ref) << c.ver;
        EXPECT_EQ(r.m_i64StayLength, c.ref == 32 ? 0 : 90);
        CReferrerSiteStatData s;
        EXPECT_EQ(Consumed(Bytes(site) + tail, s), c.site) << c.ver;
        // The 1 is the single-page count, whose four bytes start at offset 32.
        EXPECT_EQ(s.m_iSiteType, c.site == 36 ? 1 : 3);  // an old reader takes the type right after the base form
        CUserStatData u;
        u.m_i64StayLength = 5;
        EXPECT_EQ(Consumed(Bytes(user) + tail, u), c.user) << c.ver;
        EXPECT_EQ(u.m_i64StayLength, c.user == 40 ? 0 : 40);
    }
}

TEST(Referrer, AddRules) {
    // Type -1 counts as not set. If b has a type, its type and engine entry replace those of a,
    // even when the types are equal, so {2, 2} ends with entry 20; {3, -1} keeps 3 and 10.
    struct Case {
        int aType, bType, wantType, wantEntry;
    } cases[] = {{-1, 3, 3, 20}, {3, -1, 3, 10}, {2, 2, 2, 20}};
    for (const Case& c : cases) {
        CReferrerSiteStatData a, b;
        a.m_iSiteType = c.aType;
        a.m_iEngineEntry = 10;
        a.m_iSearchVisits = 1;
        SetRef(a, 1, 1, 0, 5, kStatFlagSave);
        b.m_iSiteType = c.bType;
        b.m_iEngineEntry = 20;
        b.m_iSearchVisits = 2;
        SetRef(b, 2, 0, 1, 7, kStatFlagVisitOpen);
        a += b;
        EXPECT_EQ(a.m_iSiteType, c.wantType);
        EXPECT_EQ(a.m_iEngineEntry, c.wantEntry);
        EXPECT_EQ(a.m_iSearchVisits, 3);
        // The cast picks the plain referrer form; without it the site type would follow the 48
        // bytes.
        EXPECT_EQ(Hex(Bytes(static_cast<CReferrerStatData&>(a))), Hex(Ref(3, 0, 0, 0, 1, 1, 12)));
        EXPECT_EQ(a.m_dwFlags, 3u);
    }
    CUserStatData u1, u2;
    u1.m_tmLastAccess = CKTime(900L);
    u2.m_tmLastAccess = CKTime(100L);
    u2.m_i64StayLength = 8;
    u1 += u2;
    EXPECT_EQ(u1.m_tmLastAccess.GetTime(), 900);
    EXPECT_EQ(u1.m_i64StayLength, 8);

    CClientHostStatData v;
    v.m_i64Hits = 3;
    v.m_dwSinglePageVisits = 1;
    v.m_dwMultiPageVisits = 2;
    v.m_i64StayLength = 60;
    CReferrerStatData r;
    r += v;
    r += v;
    EXPECT_EQ(Hex(Bytes(r)), Hex(Ref(6, 0, 0, 0, 2, 4, 120)));
    CReferrerStatSumData sum;
    sum += r;
    sum += u1;
    // The stay is 120 from r plus 8 from u1. Page counts take 8 bytes each in the sum, against 4
    // in a single record.
    EXPECT_EQ(Hex(Bytes(sum)), Hex(Base(6) + Le64(2) + Le64(4) + Le64(128)));
}

TEST(Referrer, EngineStoresOnlyFlaggedPhrases) {
    CSearchEngineStatData e;
    SetRef(e, 9, 1, 1, 30);
    SetRef(e.m_mapSearchPhrase["cheap flights"], 2, 1, 0, 10);
    // The unflagged phrase is left out, and the list closes with an empty key and a zero record.
    EXPECT_EQ(Hex(Bytes(e)), Hex(Ref(9, 0, 0, 0, 1, 1, 30) + Str("") + Ref(0)));

    e.m_mapSearchPhrase["cheap flights"].mfn_v_AddFlags(kStatFlagSave);
    SetRef(e.m_mapSearchPhrase[""], 1, 0, 0, 0, kStatFlagSave);  // an empty phrase with hits is an entry
    // SetRef left the engine's own flags at 0, so the save flag seen next has come up from the
    // phrases.
    e.mfn_v_InfectFlags();
    EXPECT_EQ(e.m_dwFlags, kStatFlagSave);
    const std::string bytes = Bytes(e);
    CSearchEngineStatData back;
    SetRef(back.m_mapSearchPhrase["stale"], 1, 0, 0, 0);
    Load(bytes, back);
    EXPECT_EQ(back.m_mapSearchPhrase.GetCount(), 2u);
    EXPECT_EQ(back.m_mapSearchPhrase["cheap flights"].m_i64StayLength, 10);
    EXPECT_EQ(back.m_mapSearchPhrase[""].m_i64Hits, 1);
    // Lookup is needed here because operator[] would create the missing entry.
    EXPECT_EQ(back.m_mapSearchPhrase.mfn_p_Lookup("stale"), nullptr);

    e.mfn_v_ClearFlags();
    EXPECT_EQ(e.m_dwFlags, 0u);
    EXPECT_EQ(e.m_mapSearchPhrase["cheap flights"].m_dwFlags, 0u);

    CSearchEngineStatData sum = back;
    sum += back;
    EXPECT_EQ(sum.m_i64Hits, 18);
    EXPECT_EQ(sum.m_mapSearchPhrase["cheap flights"].m_i64Hits, 4);
    ExpectEveryTruncationThrows<CSearchEngineStatData>(bytes);
}

TEST(Referrer, ParseSplitsSiteAndPathInPlace) {
    struct Case {
        const char* in;
        const char* site;
        const char* path;  // null: no path
    } cases[] = {
        {"http://www.example.com/a/b?q=1", "http://www.example.com", "a/b?q=1"},
        {"http://host:8080", "http://host:8080", nullptr},
        {"https://host/", "https://host", nullptr},
        {"/start/page", "", "start/page"},
        {"host/x", "host", "x"},
        {"a://b://c/d", "a://b://c", "d"},
        {"", "", nullptr},
    };
    for (const Case& c : cases) {
        // The parser wants a writable buffer, so each case copies its literal; buf must outlive
        // the use of item.
        std::string buf = c.in;
        CRefererItemData item;
        ASSERT_TRUE(fn_b_ParseRefererURL(buf.data(), item)) << c.in;
        EXPECT_STREQ(item.m_pszSite, c.site) << c.in;
        if (c.path)
            EXPECT_STREQ(item.m_pszPath, c.path) << c.in;
        else
            EXPECT_EQ(item.m_pszPath, nullptr) << c.in;
    }
}

TEST(Referrer, InternalSiteMatch) {
    struct Case {
        const char* configured;
        const char* refSite;
        int want;
    } cases[] = {
        {"www.Example.COM", "http://example.com", -2},
        {"www.Example.COM", "http://WWW.example.com", -2},
        {"example.com", "http://www.example.com", -2},
        {"example.com", "http://EXAMPLE.com", -2},
        {"http://www.example.com", "http://example.com", -2},
        {"example.com", "http://example.com:8080", -1},
        // A bare host is the site under either scheme; a given scheme holds.
        {"example.com", "https://example.com", -2},
        {"www.example.com", "https://example.com", -2},
        {"example.com", "HTTPS://www.example.com", -2},
        {"http://example.com", "https://example.com", -1},
        {"https://example.com", "http://example.com", -1},
        {"example.com", "ftp://example.com", -1},
        {"example.com/shop", "http://example.com", -1},
        {"example.com", "http://other.com", -1},
    };
    for (const Case& c : cases) {
        CReferrerSiteStatData s;
        s.mfn_v_CheckIsInternalSite(c.configured, c.refSite);
        EXPECT_EQ(s.m_iSiteType, c.want) << c.configured << " vs " << c.refSite;
    }
}

TEST(Referrer, UrlRecordsStoreAsReferrersWithoutLinks) {
    CReferrerSiteStatData site;
    CReferrerURLMap m;
    CReferrerURLStatData& u = m["http://x/y"];
    SetRef(u, 3, 1, 0, 9, kStatFlagSave);
    u.m_pSite = &site;
    const std::string bytes = ArchiveBytes([&](CKArchive& ar) { fn_v_SaveFixedStringMap(ar, m); });
    EXPECT_EQ(Hex(bytes), Hex(Key("http://x/y") + Ref(3, 0, 0, 0, 1, 0, 9) + Str("") + Ref(0)));
    CReferrerURLMap back;
    LoadArchiveBytes(bytes, [&](CKArchive& ar) { fn_v_LoadFixedStringMap(ar, back); });
    EXPECT_EQ(back["http://x/y"].m_pSite, nullptr);
    EXPECT_EQ(back["http://x/y"].m_i64StayLength, 9);
    // Copied while u still points to site, so the null shows that the copy constructor drops the
    // link.
    CReferrerURLStatData copy(u);
    EXPECT_EQ(copy.m_pSite, nullptr);
    u.mfn_v_Reset();
    EXPECT_EQ(u.m_i64Hits, 0);
    EXPECT_EQ(u.m_pSite, nullptr);
}
