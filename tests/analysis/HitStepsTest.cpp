// Per-hit steps of the analysis engine, fed record by record into a day:
// the error tables, files with their directories, types, aliases and
// tracked files, agents and their classification cache, referrers with
// sites, search phrases and stolen objects, advertisements, the server
// tables and the page-title offer. Hostile texts (huge paths and phrases,
// broken escapes, invalid UTF-8) must give bounded, well-formed keys.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "analysis/PageTitlePicker.h"
#include "loginput/HTTPLogFileReader.h"
#include "stats/ExDayStatData.h"
#include "tests/analysis/HitFixture.h"
#include "tests/testutil/TestUtil.h"

using hittest::AdItem;
using hittest::HitFixture;
using hittest::IsCleanUTF8;
using hittest::Options;
using hittest::Rec;

namespace {

// Returns the keys in the table's own iteration order. Comparing the result with a one-element
// vector therefore checks two things at once: the expected key is there, and no second entry was
// made beside it.
std::vector<std::string> Keys(const CErrorMap& m) {
    std::vector<std::string> v;
    for (const auto& a : m) v.push_back(a.key.c_str());
    return v;
}

// Hits of an entry, -1 when the table holds no entry for the key.
template <class Map>
int64_t Hits(Map& m, const char* key) {
    // Looks the key up instead of indexing, since [] on these tables creates a missing entry and
    // would hide its absence. An entry that exists without hits gives 0, so callers can tell it
    // from a key that was never made (-1).
    const auto* a = m.mfn_p_Lookup(key);
    return a ? a->value.m_i64Hits : -1;
}

}  // namespace

// ---- status ----

TEST_F(HitFixture, StatusKeysErrorsAndNotModified) {
    struct Case {
        const char* status;
        const char* sub;
        bool error;
        const char* key;  // null: no entry
    } cases[] = {
        {"404", "2", true, "404.2"},  {"404", nullptr, true, "404"},    {"503", "", true, "503"},
        {"200", "0", false, nullptr}, {"304", nullptr, false, nullptr},
    };
    // An absent sub-status (null) and an empty one both give the plain code as key, without a dot:
    // "503" with "" stays "503", while "404" with "2" becomes "404.2".
    for (const Case& c : cases) {
        // The day is emptied for each case, because the expected totals below are 0 or 1 per
        // record and would otherwise add up over the table.
        day.mfn_v_Reset();
        day.mfn_v_Init(project, profile);
        Rec r;
        r.Status(c.status).Path("/missing.html");
        // A field that is not set stays a null pointer, as Rec zeroes the record. This keeps the
        // "no sub-status" case apart from the empty text.
        if (c.sub) r.Set(emLFFTSubStatus, c.sub);
        Hit(r);
        EXPECT_EQ(az.m_bIsError, c.error) << c.status;
        EXPECT_EQ(day.m_TotalData.m_i64HTTPErrors, c.error ? 1 : 0) << c.status;
        // A 304 is counted as a cached request and not as an error; the other codes of the table
        // leave this counter at 0.
        EXPECT_EQ(day.m_TotalData.m_i64CachedRequests, std::string(c.status) == "304" ? 1 : 0);
        if (!c.key) {
            EXPECT_TRUE(day.m_mapHTTPError.IsEmpty()) << c.status;
            continue;
        }
        // Must stop the test on a mismatch: the [] accesses below would create the entries they
        // ask for and then report misleading zero counts.
        ASSERT_EQ(Keys(day.m_mapHTTPError), std::vector<std::string>{c.key});
        CErrorStatData& e = day.m_mapHTTPError[c.key];
        EXPECT_EQ(e.m_i64Hits, 1);
        // The failing file and its (absent, so empty) referrer.
        EXPECT_EQ(e.m_mapFile["/missing.html"].m_i64Hits, 1);
        EXPECT_EQ(e.m_mapFile["/missing.html"].m_mapReferrer[""].m_i64Hits, 1);
    }
}

// A Win32 status of "0" means success and leaves the table empty, although the field is present. A
// nonzero status makes an entry under its plain text, with the same file and referrer levels below
// it as the HTTP error table.
TEST_F(HitFixture, Win32ZeroMakesNoEntry) {
    Rec ok, bad;
    ok.Set(emLFFTWin32Status, "0").Path("/a.html");
    bad.Set(emLFFTWin32Status, "64").Path("/b.html").Ref("http://x.org/");
    Hit(ok);
    EXPECT_TRUE(day.m_mapWin32Error.IsEmpty());
    Hit(bad);
    ASSERT_EQ(Keys(day.m_mapWin32Error), std::vector<std::string>{"64"});
    EXPECT_EQ(day.m_mapWin32Error["64"].m_mapFile["/b.html"].m_mapReferrer["http://x.org/"].m_i64Hits, 1);
}

// ---- files ----

TEST_F(HitFixture, FileTypesDirectoriesAndCounts) {
    struct Case {
        const char* path;
        int type;
        const char* dir;
        const char* ext;  // null: none
    } cases[] = {
        {"/", 0, "/", nullptr},
        {"/dir/", 0, "/dir", nullptr},
        {"robots.txt", 1, "/", "txt"},
        {"/a/b/pic.gif", 2, "/a/b", "gif"},
        {"/a/x.unknownext", -1, "/a", "unknownext"},
    };
    // The cases share one day on purpose, as the sums after the loop need all five records. The
    // paths differ, so each file entry still holds exactly one hit when it is checked.
    for (const Case& c : cases) {
        Rec r;
        r.Path(c.path).Bytes(300, 200).Val(emLFFTTimeTaken, 7);
        Hit(r);
        ASSERT_NE(az.m_pCurFile, nullptr);
        CWebFileStatData& f = day.m_mapFile[c.path];
        // Comparing addresses proves that the step filed the record under this exact path. Had it
        // used another key, [] would have created a fresh entry at a different address.
        EXPECT_EQ(az.m_pCurFile, &f);
        EXPECT_EQ(f.m_iFileType, c.type) << c.path;
        EXPECT_EQ(az.m_iIsPage, c.type == 0 ? 1 : 0) << c.path;
        EXPECT_EQ(f.m_i64Bandwidth, 200) << "files count the bytes sent";
        EXPECT_EQ(f.m_i64TimeTaken, 7);
        // The file links to the entry of its directory, whose key has no trailing slash except for
        // the root itself. A path without a slash, such as "robots.txt", belongs to "/".
        ASSERT_EQ(f.m_pDirectory, &day.m_mapDirectory[c.dir]) << c.path;
        if (c.ext)
            EXPECT_EQ(f.m_pFileExt, &day.m_mapFileExt[c.ext]) << c.path;
        else
            EXPECT_EQ(f.m_pFileExt, nullptr) << c.path;
    }
    // A directory counts its own files and not those of its subdirectories: the 300 bytes of
    // /a/b/pic.gif go to "/a/b", so "/a" holds just those of /a/x.unknownext.
    EXPECT_EQ(day.m_mapDirectory["/a"].m_i64Bandwidth, 300) << "directories count all bytes";
    // Five records of 7 give 35. Two of them, "/" and "/dir/", are pages (type 0), which makes the
    // page time 14.
    EXPECT_EQ(day.m_TotalData.m_i64TimeTaken, 35);
    EXPECT_EQ(day.m_TotalData.m_i64PageTimeTaken, 14);
}

TEST_F(HitFixture, HomePageAliasCountsOnItsDirectory) {
    project.m_ProjectInfo.m_vecHomePage = {"default.htm", "index.html"};
    // The first round creates the entries and the second meets a known alias. Both must cut the
    // record's path and count on the directory form, so a shortcut for known files may not skip
    // the rewrite.
    for (int i = 0; i < 2; ++i) {
        Rec r;
        r.Path("/a/b/index.html");
        Hit(r);
        EXPECT_STREQ(r.Text(emLFFTFileName), "/a/b/") << "the record's path is cut in place";
        EXPECT_STREQ(static_cast<const char*>(az.m_bufURL), "/a/b/");
    }
    EXPECT_EQ(Hits(day.m_mapFile, "/a/b/"), 2);
    // The entry under the full name exists with 0 hits. It serves as a link to the page that does
    // the counting, which is why the result is 0 and not -1.
    EXPECT_EQ(Hits(day.m_mapFile, "/a/b/index.html"), 0);
    EXPECT_EQ(day.m_mapFile["/a/b/index.html"].m_pAliasOf, &day.m_mapFile["/a/b/"]);
    EXPECT_EQ(day.m_mapFile["/a/b/"].m_iFileType, 0);
    EXPECT_EQ(Hits(day.m_mapDirectory, "/a/b"), 2) << "the directory counts its home page";

    // Parameters ignored (the default): a query still aliases.
    Rec q;
    q.Path("/c/index.html").Query("x=1");
    Hit(q);
    EXPECT_EQ(Hits(day.m_mapFile, "/c/"), 1);

    // Parameters kept: the query is part of the key and no alias is made.
    Options().m_AnalyzeOption.m_bIgnoreParameter = false;
    Rec k;
    k.Path("/d/index.html").Query("x=1");
    Hit(k);
    // The query is joined to the key with "?". The -1 on the next line shows that not even an
    // empty "/d/" entry was made.
    EXPECT_EQ(Hits(day.m_mapFile, "/d/index.html?x=1"), 1);
    EXPECT_EQ(Hits(day.m_mapFile, "/d/"), -1);
}

TEST_F(HitFixture, ServerAttackIndexOfLowerCasedPath) {
    // This refers to the list inside the process-wide options, so it also sees the entry appended
    // further down. The fixture's TearDown() puts the old list back.
    const kvector<CAgentSpecialData>& attacks = Options().m_aAgentData[emALTServerAttack];
    int nimda = -1;
    for (size_t i = 0; i < attacks.size() && nimda < 0; ++i)
        if (attacks[i].m_strName == "Possible Nimda Attack") nimda = static_cast<int>(i);
    ASSERT_GE(nimda, 0);
    EXPECT_EQ(az.mfn_i_GetServerAttackIndex("/scripts/..%c1%9c../winnt/system32/CMD.EXE"), nimda);
    EXPECT_EQ(az.mfn_i_GetServerAttackIndex("/index.html"), -1);
    // One letter short of the pattern, so a partial match at the end of the path must not count.
    EXPECT_EQ(az.mfn_i_GetServerAttackIndex("/cmd.ex"), -1);
    // Patterns with capitals match without case too, also on a path longer
    // than the key buffer.
    CWebLogOption& o = Options();
    // The size is taken before the entry is appended, so it equals the index that the new entry
    // gets.
    const size_t nOwn = o.m_aAgentData[emALTServerAttack].size();
    CAgentSpecialData capital = attacks[0];
    capital.m_vecIncStr = {"XyZZy"};
    o.m_aAgentData[emALTServerAttack].push_back(capital);
    EXPECT_EQ(az.mfn_i_GetServerAttackIndex("/a/xyzZY.txt"), static_cast<int>(nOwn));
    // The pattern starts more than a full buffer length into the path. A search that looked at
    // nothing but a copy cut to the buffer size would miss it.
    const std::string sLong = std::string(CLogFileAnalyzer::kURLBufferSize + 10, 'a') + "/XYZZY";
    EXPECT_EQ(az.mfn_i_GetServerAttackIndex(sLong.c_str()), static_cast<int>(nOwn));
    const std::string sLongCmd = std::string(CLogFileAnalyzer::kURLBufferSize, 'a') + "/winnt/system32/cmd.exe";
    EXPECT_EQ(az.mfn_i_GetServerAttackIndex(sLongCmd.c_str()), nimda);
    EXPECT_EQ(az.mfn_i_GetServerAttackIndex("/a/xyzy.txt"), -1);
    // Runs the whole hit instead of the lookup alone: the index must also end up in the file's
    // entry, under a key that keeps the capitals of the path.
    Rec r;
    r.Path("/MSADC/root.exe").Query("/c+dir");
    Hit(r);
    EXPECT_EQ(day.m_mapFile["/MSADC/root.exe"].m_iAttackIndex, nimda);
}

TEST_F(HitFixture, TrackedFilesStopAtTheLimit) {
    Options().m_AnalyzeOption.m_iTrackFileLimit = 3;
    CTrackedFileItem t;
    t.m_FileName.mfn_v_SetSearchString("/dl/*.zip");
    t.m_FileName.mfn_v_AnalyseString();
    profile.m_vecTrackedFile.push_back(t);
    // Three distinct files fill the limit of 3 exactly. Each of them must still get its entry and
    // an entry for its referrer.
    for (const char* p : {"/dl/a.zip", "/dl/b.zip", "/dl/c.zip"}) {
        Rec r;
        r.Path(p).Ref("http://ref.org/").Bytes(10, 5);
        Hit(r);
        ASSERT_NE(az.m_pCurTrackedFile, nullptr) << p;
        EXPECT_NE(az.m_pCurTrackedFileReferrer, nullptr);
    }
    Rec past;
    past.Path("/dl/d.zip");
    Hit(past);
    EXPECT_EQ(az.m_pCurTrackedFile, nullptr) << "no current tracked file past the limit";
    EXPECT_EQ(day.m_mapTrackedFile.GetCount(), 3u) << "no entry past the limit";
    // The limit stops new entries but not the counting of known ones: /dl/a.zip is found again and
    // goes from 1 hit to 2.
    Rec again;
    again.Path("/dl/a.zip");
    Hit(again);
    EXPECT_EQ(day.m_mapTrackedFile["/dl/a.zip"].m_i64Hits, 2);
    // Tracked referrers count the total bytes (10) and not the bytes sent (5). The second request
    // of this file had no referrer, so it adds nothing here.
    EXPECT_EQ(day.m_mapTrackedFile["/dl/a.zip"].m_mapFileReferrer["http://ref.org/"].m_i64Bandwidth, 10);
    // An error is no tracked request; an untracked file neither.
    Rec err, other;
    // The path matches the tracked pattern and is already in the table, so the error status alone
    // must keep it from being counted. The hit count checked at the end therefore stays at 2.
    err.Path("/dl/a.zip").Status("404");
    other.Path("/x.zip");
    Hit(err);
    EXPECT_EQ(az.m_pCurTrackedFile, nullptr);
    Hit(other);
    EXPECT_EQ(az.m_pCurTrackedFile, nullptr);
    EXPECT_EQ(day.m_mapTrackedFile["/dl/a.zip"].m_i64Hits, 2);
}

// When an item has a query pattern as well, both parts must match. "/get" with "name=5" has the
// right path but does not fit "id=*", so it sets no current tracked file.
TEST_F(HitFixture, TrackedFileWithQueryPattern) {
    CTrackedFileItem t;
    t.m_FileName.mfn_v_SetSearchString("/get");
    t.m_Param.mfn_v_SetSearchString("id=*");
    profile.m_vecTrackedFile.push_back(t);
    Rec yes, no;
    yes.Path("/get").Query("id=5");
    no.Path("/get").Query("name=5");
    Hit(yes);
    ASSERT_NE(az.m_pCurTrackedFile, nullptr);
    EXPECT_EQ(day.m_mapTrackedFile["/get?id=5"].m_i64Hits, 1) << "parameters ignored: the query joins the key";
    Hit(no);
    EXPECT_EQ(az.m_pCurTrackedFile, nullptr);
}

TEST_F(HitFixture, OverlongKeysAreCutOnWholeCharacters) {
    // 300 KB of two-byte characters with the last byte of the buffer falling
    // inside one of them.
    std::string path = "/x";
    while (path.size() < 300 * 1024) path += "\xC3\xA9";
    Rec r;
    // The same huge text is used as path and as sub-status, so both the URL key and the "404."
    // error key have to be cut.
    r.Path(path).Status("404").Set(emLFFTSubStatus, path);
    Hit(r);
    const std::string key = static_cast<const char*>(az.m_bufURL);
    // The key must be shorter than the buffer because the terminating zero needs a place too. The
    // lower bound on the next line shows that the cut gives up just the few bytes of a split
    // character and not a larger part of the text.
    EXPECT_LT(key.size(), CLogFileAnalyzer::kURLBufferSize);
    EXPECT_GT(key.size(), CLogFileAnalyzer::kURLBufferSize - 4);
    EXPECT_TRUE(IsCleanUTF8(key));
    // The table key is the cut text of the engine's URL buffer, so the hit is found under that
    // text.
    EXPECT_EQ(Hits(day.m_mapFile, key.c_str()), 1);
    ASSERT_EQ(day.m_mapHTTPError.GetCount(), 1u);
    const std::string err = day.m_mapHTTPError.mfn_p_GetFirstAssoc()->key.c_str();
    // rfind with position 0 is a prefix test: the status code and the dot survive, and the
    // sub-status after them loses its tail.
    EXPECT_EQ(err.rfind("404.", 0), 0u);
    EXPECT_LT(err.size(), CLogFileAnalyzer::kURLBufferSize);
    EXPECT_TRUE(IsCleanUTF8(err));
}

// ---- agents ----

TEST_F(HitFixture, AgentsClassifiedOncePerDistinctText) {
    // One agent for each outcome: a spider of the option list, a robot that is recognised without
    // being listed, and a normal browser.
    const std::string google = "Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)";
    const std::string robot = "Zzqbot/1.0";
    const std::string browser = "Mozilla/5.0 (X11; Linux x86_64; rv:109.0) Gecko/20100101 Firefox/115.0";
    // The index is looked up by name, since it depends on the order of the option list. Rebuild()
    // fills this map from that list.
    const int iGoogle = az.m_mapSpiderName2Idx.at("Google Spider");
    for (int block = 0; block < 2; ++block) {
        // Agent entries belong to a block, while the classification cache belongs to the engine. A
        // second block therefore needs new entries with the same flags, but the cache count has to
        // stay at 3.
        CDayStatData other;
        other.mfn_v_Init(project, profile);
        CDayStatData& b = block == 0 ? day : other;
        for (const std::string& a : {google, robot, browser}) {
            Rec r;
            r.Path("/a.html").Agent(a);
            Hit(r, &b);
            ASSERT_EQ(az.m_pCurAgent, &b.m_mapAgent[a.c_str()]);
        }
        EXPECT_EQ(b.m_mapAgent[google.c_str()].m_dwFlags, fn_dw_SpiderAgentFlags(iGoogle));
        // The list index is packed into the flags, and unpacking must give back the same index. An
        // unlisted robot is packed with -1 instead.
        EXPECT_EQ(fn_i_SpiderIndexOfAgentFlags(b.m_mapAgent[google.c_str()].m_dwFlags), iGoogle);
        EXPECT_EQ(b.m_mapAgent[robot.c_str()].m_dwFlags, fn_dw_SpiderAgentFlags(-1)) << "an unlisted robot";
        EXPECT_EQ(b.m_mapAgent[browser.c_str()].m_dwFlags, kAgentFlagNoSpider);
        EXPECT_EQ(b.m_mapAgent[browser.c_str()].m_i64PageViews, 1);
        EXPECT_EQ(az.mfn_n_GetAgentCacheCount(), 3u) << "the second block is served from the cache";
    }
}

TEST_F(HitFixture, HostileAgentsAreNamedByTheirPrefixAndTheCacheIsBounded) {
    constexpr size_t kCap = CExDayStatData::kMaxAgentScanLength;
    // The robot's name starts at exactly the first character after the scanned prefix. In the next
    // text it comes first and the filler follows, so the length of an agent alone does not decide
    // its class.
    const std::string lateBot = std::string(kCap, 'x') + "Googlebot/2.1";
    const std::string earlyBot = "Googlebot/2.1" + std::string(2 * kCap, 'x');
    EXPECT_EQ(az.mfn_dw_GetAgentFlags(lateBot.c_str()), kAgentFlagNoSpider) << "past the scanned prefix";
    EXPECT_NE(az.mfn_dw_GetAgentFlags(earlyBot.c_str()) & kAgentFlagSpider, 0u);
    // Agents that share the scanned prefix share one cache entry.
    EXPECT_EQ(az.mfn_dw_GetAgentFlags((lateBot + "more").c_str()), kAgentFlagNoSpider);
    // Three texts were asked for but two entries exist: the two late variants agree in their first
    // kCap characters, and that prefix is the cache key.
    EXPECT_EQ(az.mfn_n_GetAgentCacheCount(), 2u);
    // Asks for ten more distinct texts than the cache may hold, so the bound has to take effect.
    // The flags of an earlier agent must come out the same whether its entry survived or is made
    // anew.
    for (size_t i = 0; i < CAgentClassCache::kMaxEntries + 10; ++i)
        az.mfn_dw_GetAgentFlags(("agent " + std::to_string(i)).c_str());
    EXPECT_LE(az.mfn_n_GetAgentCacheCount(), CAgentClassCache::kMaxEntries);
    EXPECT_NE(az.mfn_dw_GetAgentFlags(earlyBot.c_str()) & kAgentFlagSpider, 0u) << "same bits after a purge";
}

// ---- referrers ----

TEST_F(HitFixture, InternalAgainstExternalReferrers) {
    project.m_ProjectInfo.m_vecURL = {"www.example.com"};
    CDayStatData& d = day;
    CClientHostStatData& visitor = d.m_mapClientHost["1.2.3.4"];
    Rec in, out, out2;
    in.Path("/a.html").Ref("HTTP://Example.COM/start.html");
    out.Path("/a.html").Ref("http://other.org/links?x=1");
    out2.Path("/b.html").Ref("http://other.org/links?x=1");
    Hit(in, &d, &visitor);
    CReferrerSiteStatData& site = d.m_mapReferrerSite["http://example.com"];
    EXPECT_EQ(site.m_iSiteType, CReferrerSiteStatData::kInternalSite) << "www. dropped on one side";
    // The day collects the kinds of referrer it has seen as bits: an internal one sets 2. The
    // external one below adds 1, which gives 3.
    EXPECT_EQ(d.m_dwReferrerFlags, 2u);
    EXPECT_EQ(visitor.m_pReferrerURL, nullptr) << "an internal referrer is no visit referrer";
    Hit(out, &d, &visitor);
    CReferrerSiteStatData& other = d.m_mapReferrerSite["http://other.org"];
    EXPECT_EQ(other.m_iSiteType, CReferrerSiteStatData::kOtherSite);
    EXPECT_EQ(d.m_dwReferrerFlags, 3u);
    EXPECT_EQ(az.m_pCurReferrerURL->m_pSite, &other);
    ASSERT_NE(visitor.m_pReferrerURL, nullptr);
    EXPECT_STREQ(visitor.m_pReferrerURL->key.c_str(), "http://other.org/links?x=1");
    // Fixture records do not set m_bIsNewVisit, so this visit comes from the visitor getting its
    // first outside referrer.
    EXPECT_EQ(visitor.m_pReferrerURL->value.m_i64Visits, 1);

    // A known URL follows its link: the site is not classified again.
    other.m_iSiteType = CReferrerSiteStatData::kInternalSite;
    Hit(out2, &d, &visitor);
    EXPECT_EQ(az.m_pCurReferrerSite, &other);
    // The type was changed by hand just before. Classifying the site again would have written
    // kOtherSite back, so the surviving value proves that the stored link was used.
    EXPECT_EQ(other.m_iSiteType, CReferrerSiteStatData::kInternalSite);
    EXPECT_STREQ(out2.Text(emLFFTReferrer), "http://other.org/links?x=1") << "a known URL is not split";
    EXPECT_EQ(d.m_mapReferrerURL.GetCount(), 2u);
}

TEST_F(HitFixture, StolenObjectsNeedAnOutsideReferrer) {
    project.m_ProjectInfo.m_vecURL = {"www.example.com"};
    Rec ext, in, page;
    ext.Path("/img/a.gif").Ref("http://thief.org/page.html").Bytes(50, 40);
    in.Path("/img/a.gif").Ref("http://www.example.com/page.html");
    page.Path("/a.html").Ref("http://thief.org/page.html");
    Hit(ext);
    ASSERT_NE(az.m_pCurStolenObject, nullptr);
    CFileReferrerStataData& stolen = day.m_mapFileReferrer["/img/a.gif"];
    EXPECT_EQ(az.m_pCurStolenObject, &stolen);
    // Stolen objects count the total bytes (50), not the bytes sent (40).
    EXPECT_EQ(stolen.m_i64Bandwidth, 50);
    EXPECT_EQ(stolen.m_mapReferrer["http://thief.org/page.html"].m_i64Hits, 1) << "the whole referrer, not its site";
    Hit(in);
    // Every Hit() clears the current pointers first, so null means that this record set none. Here
    // the same image has a referrer from the project's own address, and below a page has an
    // outside one.
    EXPECT_EQ(az.m_pCurStolenObject, nullptr);
    Hit(page);
    EXPECT_EQ(az.m_pCurStolenObject, nullptr);
    EXPECT_EQ(day.m_mapFileReferrer.GetCount(), 1u);

    // Without the site's addresses every referrer looks like another site's,
    // the site's own pages too: nothing counts as stolen.
    project.m_ProjectInfo.m_vecURL.clear();
    // Empties the day, so the reference taken from it above must not be used any more. The next
    // Hit() also switches the counting off, since it derives that switch from the address list.
    Rebuild();
    Hit(ext);
    Hit(in);
    EXPECT_EQ(az.m_pCurStolenObject, nullptr);
    EXPECT_EQ(day.m_mapFileReferrer.GetCount(), 0u);
}

// A visitor's records reuse the entries of its last referrer and its
// stolen-object pairs: the entries must always be those of the texts, also
// for referrers that are prefixes of each other, and after the day is
// emptied.
TEST_F(HitFixture, RepeatedReferrersAndStolenPairsFollowTheirTexts) {
    const std::string kA = "http://thief.org/page.html";
    const std::string kLonger = kA + "x";
    const std::string kShorter = "http://thief.org/page.htm";
    // The order is chosen to mislead a shortcut: same referrer with another file, same file with a
    // longer and then a shorter referrer, a return to the first pair, and a page that is never
    // stolen between two images.
    const struct {
        const char* path;
        const std::string* ref;
    } seq[] = {
        {"/img/a.gif", &kA},       {"/img/b.gif", &kA}, {"/img/a.gif", &kA}, {"/img/a.gif", &kLonger},
        {"/img/a.gif", &kShorter}, {"/img/a.gif", &kA}, {"/p.html", &kA},    {"/img/b.gif", &kLonger},
    };
    for (int iRound = 0; iRound < 2; ++iRound) {
        Rebuild();  // empties the day and every entry the caches point to
        // Has to be fetched after Rebuild(), which destroys the entries of the previous round. The
        // new visitor starts without a last referrer.
        CClientHostStatData& visitor = day.m_mapClientHost["1.2.3.4"];
        std::map<std::string, int64_t> wantPairs;
        for (const auto& e : seq) {
            Rec r;
            r.Path(e.path).Ref(*e.ref).Bytes(10, 10);
            Hit(r, &day, &visitor);
            ASSERT_NE(az.m_pCurReferrerURLAssoc, nullptr);
            EXPECT_EQ(az.m_pCurReferrerURLAssoc->key.c_str(), *e.ref) << e.path;
            EXPECT_EQ(visitor.m_pLastReferrerURL, az.m_pCurReferrerURLAssoc);
            // A page is not a stolen object, but its referrer is still looked up and remembered
            // for the visitor, as the checks above have shown.
            if (std::string(e.path) == "/p.html") {
                EXPECT_EQ(az.m_pCurStolenObject, nullptr);
                continue;
            }
            // Neither the paths nor the referrers contain a blank, so the joined key can be split
            // again at the first one.
            ++wantPairs[std::string(e.path) + " " + *e.ref];
            ASSERT_NE(az.m_pCurStolenHit, nullptr);
            EXPECT_EQ(az.m_pCurStolenObject, &day.m_mapFileReferrer[e.path]);
        }
        EXPECT_EQ(day.m_mapReferrerURL.GetCount(), 3u);
        EXPECT_EQ(day.m_mapFileReferrer.GetCount(), 2u);
        for (const auto& [sPair, n] : wantPairs) {
            const size_t nBlank = sPair.find(' ');
            CFileReferrerStataData& stolen = day.m_mapFileReferrer[sPair.substr(0, nBlank).c_str()];
            const CWebBaseStatData& ref = stolen.m_mapReferrer[sPair.substr(nBlank + 1).c_str()];
            EXPECT_EQ(ref.m_i64Hits, n) << sPair;
            EXPECT_EQ(ref.m_i64Bandwidth, 10 * n) << sPair;
        }
        // /img/a.gif occurs five times in the sequence: three times with the first referrer and
        // once each with the longer and the shorter one.
        EXPECT_EQ(day.m_mapFileReferrer["/img/a.gif"].m_mapReferrer.GetCount(), 3u);
        EXPECT_EQ(day.m_mapFileReferrer["/img/a.gif"].m_i64Hits, 5);
    }
}

// One hot-linked object met from hundreds of referring pages, in turns:
// every pair keeps its own counts while the shortcut table grows.
TEST_F(HitFixture, StolenObjectFromManyReferrersCountsEachPair) {
    CClientHostStatData& visitor = day.m_mapClientHost["1.2.3.4"];
    constexpr int kReferrers = 300;
    for (int round = 0; round < 3; ++round) {
        // The referrer changes with every record, so remembering just the visitor's last one never
        // helps here. The first round creates the 300 pairs and the two later rounds must find
        // them again.
        for (int i = 0; i < kReferrers; ++i) {
            Rec r;
            r.Path("/img/a.gif").Ref("http://thief.org/p" + std::to_string(i)).Bytes(2, 2);
            Hit(r, &day, &visitor);
        }
    }
    CFileReferrerStataData& stolen = day.m_mapFileReferrer["/img/a.gif"];
    EXPECT_EQ(stolen.m_i64Hits, 3 * kReferrers);
    ASSERT_EQ(stolen.m_mapReferrer.GetCount(), static_cast<unsigned int>(kReferrers));
    // The shortcut table must hold one entry per referrer, no more and no fewer than the counted
    // pairs, even after repeated lookups.
    EXPECT_EQ(stolen.m_mapReferrerByURLEntry.GetCount(), static_cast<unsigned int>(kReferrers));
    for (int i = 0; i < kReferrers; ++i) {
        const std::string sRef = "http://thief.org/p" + std::to_string(i);
        EXPECT_EQ(stolen.m_mapReferrer[sRef.c_str()].m_i64Hits, 3) << sRef;
        EXPECT_EQ(stolen.m_mapReferrer[sRef.c_str()].m_i64Bandwidth, 6) << sRef;
    }
}

// A copy of a stolen object keeps no lookup shortcut into the original's
// referrer entries.
TEST_F(HitFixture, CopiedStolenObjectCountsIntoItsOwnEntries) {
    CClientHostStatData& visitor = day.m_mapClientHost["1.2.3.4"];
    Rec r1, r2;
    r1.Path("/img/a.gif").Ref("http://thief.org/x").Bytes(1, 1);
    r2.Path("/img/a.gif").Ref("http://thief.org/x").Bytes(1, 1);
    Hit(r1, &day, &visitor);
    CFileReferrerStataData& stolen = day.m_mapFileReferrer["/img/a.gif"];
    // The copy takes over the counts and the referrer entries but starts with an empty shortcut
    // table, since the pointers in it would lead into the original's entries.
    CFileReferrerStataData copy(stolen);
    EXPECT_TRUE(copy.m_mapReferrerByURLEntry.IsEmpty());
    stolen = copy;  // replaces the entries the shortcut pointed to
    Hit(r2, &day, &visitor);
    // One hit came back with the copy and one was added after it. A stale shortcut would have sent
    // the second hit to an entry that no longer exists.
    EXPECT_EQ(stolen.m_mapReferrer["http://thief.org/x"].m_i64Hits, 2);
    EXPECT_EQ(stolen.m_mapReferrer.GetCount(), 1u);
}

// Adds a search engine of its own to the options, so that phrases can be tested without relying on
// the built-in list. Phrase() runs the extraction alone, while Hit() reaches it through a full
// referrer.
class PhraseFixture : public HitFixture {
protected:
    // The base must run first, because it saves the options before the engine is added; otherwise
    // TearDown() would restore a list that still holds it. The second Rebuild() brings the search
    // tree and the day's per-engine vector in line with the longer list.
    void SetUp() override {
        HitFixture::SetUp();
        CWebLogOption::mfn_v_AddSearchEngine(Options().m_vecSearchEngine, "Test Engine", "findit", "q=", "en_us", "",
                                             0);
        Rebuild();
        // New engines go to the end of the list, so the last index is the one just added.
        m_iEngine = static_cast<int>(Options().m_vecSearchEngine.size()) - 1;
    }
    // The phrase of a referrer path part, or "<none>".
    std::string Phrase(const std::string& sPath) {
        CReferrerSiteStatData site;
        // For a search engine the site type is its index in the option list. Setting it by hand
        // skips the matching of the host name.
        site.m_iSiteType = m_iEngine;
        site.m_iEngineEntry = 0;
        // The buffer is filled with a letter and not with zeros, so a result without its own
        // terminating zero would show up as trailing Z characters.
        std::vector<char> buf(CLogFileAnalyzer::kPhraseBufferSize, 'Z');
        if (!az.mfn_b_GetSEPhrase(&site, sPath.c_str(), buf.data())) return "<none>";
        return buf.data();
    }
    int m_iEngine = -1;
};

TEST_F(PhraseFixture, PhrasesDecodeToCleanUTF8) {
    // Phrases are lower-cased, runs of blanks shrink to one and trailing ones go. Broken escapes
    // stay as text ("%ZZ" gives "%zz") and control characters vanish ("a%00b%1F" gives "ab"). In
    // "a%2Bb\x41\q", %2B becomes a plus and then a blank, \x41 becomes "a", and the unknown \q
    // stays. The parameter name must start right after "?" or "&", so "hq=x" is no match for "q=".
    struct Case {
        std::string path;
        std::string phrase;
    } cases[] = {
        {"a?q=x", "x"},
        {"search?hl=en&q=caf%C3%A9+au+lait&ie=UTF-8", "caf\xC3\xA9 au lait"},
        {"s?q=cache:abc+real+words", "real words"},
        {"s?q=cache:nothing", "<none>"},
        {"s?q=++Big++Words+", " big words"},
        {"s?q=%ZZ", "%zz"},
        {"s?q=a%00b%1F", "ab"},
        {"s?q=abc%", "abc%"},
        {"s?q=ab%4", "ab%4"},
        {"s?q=a%2Bb\\x41\\q", "a ba\\q"},
        {"s?q=%FF%FEok&ie=UTF-8", "\xEF\xBF\xBD\xEF\xBF\xBDok"},
        {"s?q=%C3%A9", "\xC3\x83\xC2\xA9"},  // Latin-1 by the engine's default
        {"s?hq=x", "<none>"},
        {"s?x=1&q=", "<none>"},
        {"s?x=1&q=%01%02", "<none>"},
        {"s?x=1", "<none>"},
    };
    for (const Case& c : cases) {
        // Without a code page the bytes C3 A9 are read as two Latin-1 characters and become four
        // bytes of UTF-8; with ie=UTF-8 they are one character. Bytes that are invalid in UTF-8,
        // such as FF and FE, turn into one replacement character (EF BF BD) each.
        const std::string got = Phrase(c.path);
        EXPECT_EQ(got, c.phrase) << c.path;
        EXPECT_TRUE(IsCleanUTF8(got)) << c.path;
    }
    // A 20 KB phrase is cut on a whole character inside the buffer.
    std::string big = "s?q=";
    while (big.size() < 20 * 1024) big += "\xE6\x97\xA5";
    const std::string got = Phrase(big + "&ie=UTF-8");
    EXPECT_TRUE(IsCleanUTF8(got));
    // The characters take three bytes, so a whole-character cut can leave up to two bytes unused.
    // The window of four lengths checked here allows for that and rejects a cut that drops more.
    EXPECT_LE(got.size(), CLogFileAnalyzer::kPhraseBufferSize - 2);
    EXPECT_GT(got.size(), CLogFileAnalyzer::kPhraseBufferSize - 6);
}

// An engine that names the code page in the query: each phrase converts
// from its own code page, whichever came before it (one, two or three code
// pages in turn), and one without a mapping gives no phrase.
TEST_F(PhraseFixture, PhrasesFollowTheirOwnCodePage) {
    CWebLogOption::mfn_v_AddSearchEngine(Options().m_vecSearchEngine, "Paged Engine", "pagedfind", "q=", "en_us",
                                         "ie=", 0);
    Rebuild();
    // Points Phrase() at the engine added here instead of the one from SetUp().
    m_iEngine = static_cast<int>(Options().m_vecSearchEngine.size()) - 1;
    // The order of the cases matters, as each one must be independent of the code page used before
    // it. An unknown page gives no phrase even for plain ASCII, and so does an empty "ie=" value,
    // while a missing "ie=" falls back to the engine's default.
    const struct {
        const char* path;
        const char* phrase;
    } cases[] = {
        {"s?ie=utf-8&q=caf%C3%A9", "caf\xC3\xA9"},
        {"s?ie=utf-8&q=na%C3%AFve", "na\xC3\xAFve"},
        {"s?ie=no-such-page&q=caf%C3%A9", "<none>"},
        {"s?ie=no-such-page&q=plain", "<none>"},
        {"s?ie=utf-8&q=caf%C3%A9", "caf\xC3\xA9"},
        {"s?q=caf%C3%A9", "caf\xC3\x83\xC2\xA9"},  // no code page: the engine's default
        {"s?ie=utf-8&q=caf%C3%A9", "caf\xC3\xA9"},
        {"s?ie=&q=plain", "<none>"},
        {"s?q=plain", "plain"},
        // Three code pages in turn.
        {"s?ie=utf8&q=%C3%A9", "\xC3\xA9"},
        {"s?q=%C3%A9", "\xC3\x83\xC2\xA9"},
        {"s?ie=utf-8&q=%C3%A9", "\xC3\xA9"},
        {"s?ie=utf8&q=%C3%A9", "\xC3\xA9"},
        {"s?q=%C3%A9", "\xC3\x83\xC2\xA9"},
    };
    // The second pass starts with the state that the first one left behind, so the first case now
    // follows a conversion from the default code page.
    for (int iPass = 0; iPass < 2; ++iPass)
        for (const auto& c : cases) EXPECT_EQ(Phrase(c.path), c.phrase) << c.path << " pass " << iPass;
}

TEST_F(PhraseFixture, SearchEngineReferrerCountsItsPhrase) {
    CClientHostStatData& visitor = day.m_mapClientHost["1.2.3.4"];
    Rec r, again;
    r.Path("/page.html").Ref("http://www.findit.com/search?q=Blue+Shoes");
    again.Path("/page.html").Ref("http://www.findit.com/search?q=Blue+Shoes");
    Hit(r, nullptr, &visitor);
    CReferrerSiteStatData& site = day.m_mapReferrerSite["http://www.findit.com"];
    EXPECT_EQ(site.m_iSiteType, m_iEngine);
    // Search engines have a bit of their own, 4. The bits for other sites (1) and internal ones
    // (2) stay clear.
    EXPECT_EQ(day.m_dwReferrerFlags, 4u);
    // The day's vector runs parallel to the engine list of the options, so the same index serves
    // both. It has this element because Rebuild() initialised the day after the engine was added.
    CSearchEngineStatData& engine = day.m_vecSearchEngine[static_cast<size_t>(m_iEngine)];
    ASSERT_EQ(az.m_pCurSearchEngine, &engine);
    CReferrerStatData& phrase = engine.m_mapSearchPhrase["blue shoes"];
    EXPECT_EQ(az.m_pCurSearchPhrase, &phrase);
    EXPECT_EQ(visitor.m_pSearchPhrase, &phrase);
    EXPECT_EQ(phrase.m_i64Visits, 1);
    Hit(again, nullptr, &visitor);
    EXPECT_EQ(phrase.m_i64Visits, 1) << "the visitor's phrase counts one visit";
    CWebFileStatData& file = day.m_mapFile["/page.html"];
    // The file counts both requests that came through a search, whereas the phrase counts the
    // visitor once. The file also keeps a phrase table of its own, separate from the engine's.
    EXPECT_EQ(file.m_dwSearched, 2u);
    EXPECT_EQ(file.m_mapSearchPhrase["blue shoes"].m_i64Hits, 2);
}

// ---- advertisements, servers, page titles ----

TEST_F(HitFixture, AdvertisementMatchedByPathAndQuery) {
    project.m_vecAdvertisingDefinition.resize(2);
    // The day sizes its advertising vector from the project's definitions, and SetUp() ran before
    // there were any. Without this second call the indexes 0 and 1 would have no element.
    day.mfn_v_Init(project, profile);
    // Sorted by path, then query.
    az.m_vecAdSortItem = {AdItem("/ad/banner.gif", "", true, 0), AdItem("/ad/click", "id=1", false, 0),
                          AdItem("/ad/click", "id=7", false, 1), AdItem("/ad/tower.gif", "", true, 1)};
    Rec click, view, miss;
    // The path alone is ambiguous, as two items share it, and the query picks index 1. Views and
    // clicks of one advertisement share an index and differ in the m_bView flag, which selects the
    // counter.
    click.Path("/ad/click").Query("id=7");
    view.Path("/ad/banner.gif");
    miss.Path("/ad/click").Query("id=8");
    Hit(click);
    EXPECT_EQ(az.m_iAdIdx, 1);
    EXPECT_FALSE(az.m_bIsView);
    EXPECT_EQ(day.m_vecAdvertising[1].m_Click.m_i64Hits, 1);
    Hit(view);
    EXPECT_EQ(az.m_iAdIdx, 0);
    EXPECT_TRUE(az.m_bIsView);
    EXPECT_EQ(day.m_vecAdvertising[0].m_View.m_i64Hits, 1);
    Hit(miss);
    // A known path with an unknown query must give no match, not the nearest item of the sorted
    // list.
    EXPECT_EQ(az.m_iAdIdx, -1);
}

TEST_F(HitFixture, ServerTables) {
    Rec r;
    r.Path("/a.html").Bytes(9, 5).Set(emLFFTServerIP, "10.0.0.1").Set(emLFFTServerPort, "8080");
    r.Set(emLFFTLoadBalanceServerName, "web1").Set(emLFFTSiteName, "W3SVC1");
    r.Set(emLFFTCSHostName, "www.example.com").Set(emLFFTServerName, "HOST01");
    Rec noPort;
    noPort.Set(emLFFTServerIP, "10.0.0.2");
    Hit(r);
    // Set after Hit(), which would clear it, and followed by a direct call of the server step
    // alone. The page flag left by Hit() is still set, so this second pass counts another page
    // view and the one visit.
    az.m_bIsNewVisit = true;
    az.mfn_v_StatServerData(r.get(), day);
    Hit(noPort);
    CWebBaseStatData& ip = day.m_mapIPPort["10.0.0.1:8080"];
    // Two passes over the same record: 2 hits, 2 page views and twice the 9 total bytes make 18.
    // Just the second pass had the new-visit flag, hence 1 visit.
    EXPECT_EQ(ip.m_i64Hits, 2);
    EXPECT_EQ(ip.m_i64Visits, 1);
    EXPECT_EQ(ip.m_i64Bandwidth, 18);
    EXPECT_EQ(ip.m_i64PageViews, 2);
    // Without a port the key is the bare address, with no colon. This record has no other server
    // fields, so the tables below stay at 2.
    EXPECT_EQ(Hits(day.m_mapIPPort, "10.0.0.2"), 1);
    EXPECT_EQ(Hits(day.m_mapServerName, "web1"), 2);
    EXPECT_EQ(Hits(day.m_mapSiteName, "W3SVC1"), 2);
    EXPECT_EQ(Hits(day.m_mapHostName, "www.example.com"), 2);
    EXPECT_EQ(Hits(day.m_mapComputerName, "HOST01"), 2);
}

namespace {
// Stands in for the page-title service and just collects the addresses it is offered, so the test
// can compare the complete list.
struct RecordingPicker : CPageTitlePicker {
    std::vector<std::string> urls;
    void mfn_v_AddPageURL(const std::string& s) override { urls.push_back(s); }
};
}  // namespace

TEST_F(HitFixture, NewPagesAreOfferedToThePageTitleService) {
    project.m_ProjectInfo.m_vecURL = {"www.example.com"};
    Rec page, again, image, error;
    page.Path("/a.html");
    again.Path("/a.html");
    image.Path("/b.gif");
    error.Path("/c.html").Status("404");
    // This hit also makes /a.html a known file, which is why the later request for it is not
    // offered.
    Hit(page);  // no service installed, nothing happens
    RecordingPicker picker;
    // The engine reaches the service through this global pointer, which here leads to a local
    // object. It has to be reset before the test returns, so nothing in between may leave the
    // function early.
    g_pPageTitlePicker = &picker;
    profile.m_bGetPageTitle = true;
    Rec fresh;
    fresh.Path("/new.html");
    for (Rec* r : {&fresh, &again, &image, &error}) Hit(*r);
    g_pPageTitlePicker = nullptr;
    EXPECT_EQ(picker.urls, std::vector<std::string>{"http://www.example.com/new.html"});
}

// ---- the real honeynet log (worms, scanners, binary requests) ----

TEST_F(PhraseFixture, HoneynetLogFillsAttackAndErrorTables) {
    const std::string sShared = kvsatest::SharedTestDataDir();
    if (sShared.empty()) GTEST_SKIP() << "shared real logs not present";
    const std::string sDir = sShared + "/apache-combined-honeynet-2004";
    std::vector<std::string> files;
    // Index 0 is the name without a suffix and 1 to 25 are the numbered files, 26 in all.
    for (int i = 0; i <= 25; ++i) files.push_back(sDir + (i == 0 ? "/access_log" : "/access_log." + std::to_string(i)));
    project.m_ProjectInfo.m_vecURL = {"www.example.com"};
    project.m_ProjectInfo.m_vecHomePage = {"index.html"};
    CTrackedFileItem t;
    t.m_FileName.mfn_v_SetSearchString("*.exe");
    profile.m_vecTrackedFile.push_back(t);

    CHTTPLogFileReader reader;
    ASSERT_TRUE(reader.mfn_b_Init(sLogFormatSettings(), files));
    int64_t nRecords = 0, nAttacks = 0;
    size_t nLongest = 0;
    while (reader.mfn_b_ReadNormalizedRecord()) {
        CKField& rec = reader.mfn_x_GetRecord();
        // Measured before Hit(), because the steps may cut the path inside the record. The text is
        // null when a record has no file name.
        if (const char* p = rec.mfn_pcsz_GetText(emLFFTFileName)) nLongest = std::max(nLongest, std::strlen(p));
        az.m_tmRecord = rec.mfn_t_GetTime();
        // All records go into the one fixture day whatever their date, and no visitor is passed,
        // so the totals below cover the whole log.
        Hit(&rec);
        // The current file can be null after a hit, so it is checked before its index is read; -1
        // means that no pattern matched.
        if (az.m_pCurFile && az.m_pCurFile->m_iAttackIndex >= 0) ++nAttacks;
        ++nRecords;
    }
    EXPECT_GT(nRecords, 38000);
    EXPECT_GT(nLongest, 4000u) << "the log holds the long binary requests";
    EXPECT_GT(nAttacks, 1000);
    EXPECT_GT(day.m_mapHTTPError["404"].m_i64Hits, 1000);
    EXPECT_GT(day.m_mapAgent.GetCount(), 10u);
    // The length limit has to hold for the keys in the table, not just for the engine's buffer,
    // even with the very long requests of this log.
    for (const auto& a : day.m_mapFile) ASSERT_LT(a.key.mfn_n_GetLength(), CLogFileAnalyzer::kURLBufferSize);
    for (const CSearchEngineStatData& e : day.m_vecSearchEngine)
        for (const auto& a : e.m_mapSearchPhrase) ASSERT_TRUE(IsCleanUTF8(a.key.c_str())) << a.key.c_str();
}
