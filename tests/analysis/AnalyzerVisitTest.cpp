// The visit steps of one record, driven directly: the file a record names is
// prepared by the test the way the file statistics leave it (current file,
// page flag, URL key), so the visit rules are checked on their own.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/analysis/AnalyzerFixture.h"

using namespace kvsatest;

namespace {

// Feeds single records to an engine and one live day, then checks the counts they leave on the
// day's totals, visitors, files, users and attacks. Hit fills the shared record and its text
// buffers, sets the engine's state for that record, and runs the visitor, user and visits steps in
// that order. The settings iAd, iAttack, pTracked and eAhead stay in force for later hits until a
// test changes them. Tests that need only the visitor step or the visitor identity fill the record
// by hand, resetting it first.
class VisitTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The steps are called directly and no whole analysis runs here, so the test hands the
        // engine its project, profile and live day itself.
        engine.m_pProject = project.get();
        engine.m_pProfile = profile;
        // Hit copies the file name into this buffer with strcpy, so it needs its size before the
        // first hit.
        engine.m_bufURL.mfn_v_SetBufferSize(static_cast<int>(CLogFileAnalyzer::kURLBufferSize));
        day.mfn_v_Init(*project, *profile);
        engine.m_pLiveDayData = &day;
    }

    // One request of host at t; page "" for none, an image when bPage is off.
    void Hit(const char* pcszHost, const CKTime& t, const char* pcszFile = "", bool bPage = true,
             const char* pcszQuery = nullptr, const char* pcszUser = nullptr) {
        // Query and user are set only when given; without this reset those of an earlier hit would
        // count again.
        fn_v_ResetValue(&rec);
        std::strcpy(host, pcszHost);
        // The record points into the fixture's buffer, so its text lasts only until the next hit
        // overwrites it. A host must fit in 64 bytes with its terminator.
        rec.m_aValue[emLFFTRemoteHost].m_pch = host;
        rec.m_aValue[emLFFTCLFTime].m_i64 = t.GetTime();
        if (pcszQuery) {
            std::strcpy(query, pcszQuery);
            rec.m_aValue[emLFFTQueryString].m_pch = query;
        }
        if (pcszUser) {
            std::strcpy(user, pcszUser);
            rec.m_aValue[emLFFTRemoteUserName].m_pch = user;
        }
        // Must come before the assignments below, which hold for this record only.
        engine.mfn_v_ResetTmpVar();
        engine.m_iAdIdx = iAd;
        engine.m_tmRecord = t;
        // The address doubles as the visitor's identity, which is why Visitor() finds entries by
        // host name.
        engine.m_pszVisitorID = host;
        if (*pcszFile) {
            CWebFileStatData& f = day.m_mapFile[pcszFile];
            f.m_iFileType = bPage ? 0 : 3;
            f.m_iAttackIndex = iAttack;
            // The file step is not run here, so the file's own hit is counted by hand.
            ++f.m_i64Hits;
            engine.m_pCurFile = &f;
            engine.m_iIsPage = bPage ? 1 : 0;
            std::strcpy(engine.m_bufURL, pcszFile);
            if (pTracked) engine.m_pCurTrackedFile = pTracked;
        }
        if (eAhead != EAhead::None && engine.m_pCurFile) AskAhead(pcszFile);
        engine.mfn_v_StatVisitorData(&rec, day);
        engine.mfn_v_StatUserData(&rec, day);
        engine.mfn_v_StatVisitsData(&rec, day);
    }

    // What the end of the file step asks ahead for the visit step: for the
    // record's own file, or (Other) for another file than the one the visit
    // step then meets.
    enum class EAhead { None, Same, Other };
    // Runs before the visitor step, so the subscript may create the visitor's entry earlier than
    // that step would. For Other, the current file and URL are swapped for the call and both put
    // back, so the visit step meets a file that was not asked for.
    void AskAhead(const char* pcszFile) {
        CClientHostStatData* pVisitor = &day.m_mapClientHost[host];
        if (eAhead == EAhead::Same) {
            engine.mfn_v_PrefetchVisitEntries(pVisitor, day);
            return;
        }
        CWebFileStatData* pFile = engine.m_pCurFile;
        engine.m_pCurFile = &day.m_mapFile["/other.html"];
        engine.m_pCurFile->m_iFileType = 0;
        std::strcpy(engine.m_bufURL, "/other.html");
        engine.mfn_v_PrefetchVisitEntries(pVisitor, day);
        engine.m_pCurFile = pFile;
        std::strcpy(engine.m_bufURL, pcszFile);
    }
    EAhead eAhead = EAhead::None;

    // Subscripting adds a missing entry, so asking for an unseen visitor yields a fresh one with
    // zero counts instead of failing.
    CClientHostStatData& Visitor(const char* pcszHost) { return day.m_mapClientHost[pcszHost]; }
    CWebFileStatData& File(const char* pcszFile) { return day.m_mapFile[pcszFile]; }
    // Closes every open visit the way a day's end does.
    void CloseAll() { day.mfn_v_ProcessClientHostData(At(2024, 3, 2, 0, 0, 0), true); }

    CLogFileAnalyzer engine;
    CWebReportData day;
    CKField rec{};
    char host[64] = {};
    char query[256] = {};
    char user[64] = {};
    // -1 stands for no advertisement and no attack; 0 is already a valid index.
    int iAd = -1;
    int iAttack = -1;
    CTrackedFilesStatData* pTracked = nullptr;
};

// Times fall on 1 March 2024, before the midnight at which CloseAll closes the visits.
CKTime T(int h, int m, int s = 0) { return At(2024, 3, 1, h, m, s); }

}  // namespace

// The two directions have different bounds: forward, a gap of exactly 30 minutes already opens a
// new visit, while backward 30 minutes still belongs to the old one and 31 does not.
TEST_F(VisitTest, SessionLengthDecidesANewVisit) {
    struct Case {
        CKTime a, b;
        long long visits;
    } cases[] = {
        {T(10, 0), T(10, 29, 59), 1},
        {T(10, 0), T(10, 30, 0), 2},
        {T(10, 31), T(10, 0), 2},  // 31 minutes back
        {T(10, 30), T(10, 0), 1},  // 30 minutes back
    };
    for (const Case& c : cases) {
        // Each case uses the same address, so the day is emptied and set up again to keep counts
        // from adding up.
        day.mfn_v_Reset();
        day.mfn_v_Init(*project, *profile);
        Hit("10.0.0.1", c.a, "/a.html");
        Hit("10.0.0.1", c.b, "/a.html");
        EXPECT_EQ(day.m_TotalData.m_i64Visits, c.visits);
        EXPECT_EQ(Visitor("10.0.0.1").m_i64Visits, c.visits);
        // The last access follows the latest record read, even when its time is earlier.
        EXPECT_EQ(Visitor("10.0.0.1").m_tmLastAccess, c.b);
    }
}

TEST_F(VisitTest, PagesMakeEntryPathViewTimeAndExit) {
    Hit("10.0.0.1", T(10, 0), "/a.html");
    Hit("10.0.0.1", T(10, 1), "/a.html");
    Hit("10.0.0.1", T(10, 3), "/b.html");
    EXPECT_EQ(day.m_TotalData.m_i64Entries, 1);
    EXPECT_EQ(File("/a.html").m_dwEntries, 1u);
    EXPECT_EQ(File("/a.html").m_i64StayLength, 180);  // 60 s to the repeat, 120 s to b
    // Three page hits give depth 2, because the repeated /a.html adds no node to the path.
    EXPECT_EQ(Visitor("10.0.0.1").m_pPathNode->m_iDepth, 2);
    // The next visit closes this one: a two-page visit, no bounce.
    Hit("10.0.0.1", T(11, 0), "/a.html");
    // 11:00 is 57 minutes after the last hit, so the first visit ends, and its exit goes to the
    // last page seen.
    EXPECT_EQ(File("/b.html").m_dwExits, 1u);
    EXPECT_EQ(day.m_TotalData.m_i64Bounces, 0);
    EXPECT_EQ(day.m_TotalData.m_i64StayLength, 180);
    // One per visit: the two hits at 10:00 and 10:01 count once, the hit at 11:00 once more.
    EXPECT_EQ(File("/a.html").m_i64Visits, 2);
    // The second visit has one page: a bounce when it closes.
    CloseAll();
    EXPECT_EQ(File("/a.html").m_dwBounces, 1u);
    // Only the second visit left from /a.html; the first left from /b.html.
    EXPECT_EQ(File("/a.html").m_dwExits, 1u);
    EXPECT_EQ(day.m_TotalData.m_i64Bounces, 1);
    EXPECT_EQ(day.m_TotalData.m_i64Entries, 2);
}

TEST_F(VisitTest, ImagesOnlyVisitHasNoEntryButALength) {
    Hit("10.0.0.1", T(10, 0), "/i.png", false);
    Hit("10.0.0.1", T(10, 5), "/i.png", false);
    Hit("10.0.0.1", T(11, 0), "/i.png", false);
    EXPECT_EQ(day.m_TotalData.m_i64Entries, 0);
    EXPECT_EQ(day.m_TotalData.m_i64Bounces, 0);
    EXPECT_EQ(File("/i.png").m_dwExits, 0u);
    // 10:00 to 10:05 is 300 seconds. The visit begun at 11:00 is still open and adds nothing yet.
    EXPECT_EQ(day.m_TotalData.m_i64StayLength, 300);
    EXPECT_EQ(File("/i.png").m_i64Visits, 2);
}

TEST_F(VisitTest, PathDepthIsCappedByTheOption) {
    ScopedValue<int> depth(option.m_AnalyzeOption.m_iMaxPathDepth, 2);
    Hit("10.0.0.1", T(10, 0), "/a.html");
    Hit("10.0.0.1", T(10, 1), "/b.html");
    Hit("10.0.0.1", T(10, 2), "/c.html");
    // The third page would be depth 3; with the cap at 2 the visitor's node stays at depth 2.
    EXPECT_EQ(Visitor("10.0.0.1").m_pPathNode->m_iDepth, 2);
}

TEST_F(VisitTest, AttacksMergeWithin31MinutesAndKeepTheirOwnKeys) {
    // The hits below use attack index 0, which needs at least one configured attack.
    ASSERT_FALSE(option.mfn_x_GetServerAttackArray().empty());
    // iAd indexes this vector, so slot 0 must exist before the first hit.
    day.m_vecAdvertising.resize(1);
    iAttack = 0;
    iAd = 0;  // the same small number as the attack: separate key spaces
    Hit("10.0.0.1", T(10, 0), "/cmd.exe", false);
    EXPECT_EQ(day.m_vecServerAttack.size(), 1u);
    // With a key shared between attack 0 and advertisement 0, one would pass for already seen in
    // this visit and go uncounted.
    EXPECT_EQ(day.m_vecAdvertising[0].m_Click.m_i64Visits, 1);
    Hit("10.0.0.1", T(10, 20), "/cmd.exe", false);
    EXPECT_EQ(day.m_vecServerAttack.size(), 1u);
    EXPECT_EQ(day.m_vecServerAttack[0].m_tmLast, T(10, 20));
    // 31 minutes after the last one (a new visit is not needed for it).
    ScopedValue<uint32_t> longSession(option.m_dwSessionLength, 120);
    // The engine holds the session length in minutes itself, so it is raised along with the
    // option. The 31 minutes from 10:20 to 10:51 then open no new visit, and the second attack
    // entry comes from the attack rule alone.
    engine.m_i64SessionMinutes = 120;
    Hit("10.0.0.1", T(10, 51), "/cmd.exe", false);
    EXPECT_EQ(day.m_vecServerAttack.size(), 2u);
    Hit("10.0.0.2", T(10, 52), "/cmd.exe", false);
    // Only a minute after the last attack, but another host never joins an existing entry here.
    EXPECT_EQ(day.m_vecServerAttack.size(), 3u);
    EXPECT_EQ(day.m_vecServerAttack[2].m_strClientHost, "10.0.0.2");
}

TEST_F(VisitTest, TrackedQuerySplitsParametersAndValues) {
    CTrackedFilesStatData& tracked = day.m_mapTrackedFile["/t.html"];
    pTracked = &tracked;
    Hit("10.0.0.1", T(10, 0), "/t.html", true, "a=1&b&c=");
    EXPECT_EQ(tracked.m_mapQueryString.GetCount(), 1u);
    // Stops the test on a wrong count, since the subscripts below could add the missing parameters
    // themselves.
    ASSERT_EQ(tracked.m_mapParameter.GetCount(), 3u);
    EXPECT_EQ(tracked.m_mapParameter["a"].m_mapValue["1"].m_i64Hits, 1);
    // Neither a bare name (b) nor a name with an empty value (c=) adds a value entry, though both
    // count as parameters.
    EXPECT_EQ(tracked.m_mapParameter["b"].m_mapValue.GetCount(), 0u);
    EXPECT_EQ(tracked.m_mapParameter["c"].m_mapValue.GetCount(), 0u);
    Hit("10.0.0.1", T(10, 1), "/t.html", true, "a=1");
    EXPECT_EQ(tracked.m_mapParameter["a"].m_i64Hits, 2);
    // Both hits fall in one visit, so the parameter gains a second hit but no second visit.
    EXPECT_EQ(tracked.m_mapParameter["a"].m_i64Visits, 1);
    EXPECT_EQ(tracked.m_i64Visits, 1);
}

// For users a gap of exactly 30 minutes (9:00 to 9:30) stays in the visit and 31 minutes (9:30 to
// 10:01) starts another; visitors already start one at 30.
TEST_F(VisitTest, UsersCountAVisitAfterTheSessionLength) {
    Hit("10.0.0.1", T(9, 0), "", true, nullptr, "ann");
    Hit("10.0.0.1", T(9, 30), "", true, nullptr, "ann");
    EXPECT_EQ(day.m_mapUser["ann"].m_i64Visits, 1);
    Hit("10.0.0.1", T(10, 1), "", true, nullptr, "ann");
    EXPECT_EQ(day.m_mapUser["ann"].m_i64Visits, 2);
    EXPECT_EQ(day.m_mapUser["ann"].m_i64Hits, 3);
}

TEST(SpiderIndexTest, UnlistedRobotHasNoIndex) {
    EXPECT_EQ(fn_i_SpiderIndexOfAgentFlags(fn_dw_SpiderAgentFlags(-1)), -1);
    // Index 0 must survive the round trip and stay distinct from flags of 0, which give -1.
    EXPECT_EQ(fn_i_SpiderIndexOfAgentFlags(fn_dw_SpiderAgentFlags(0)), 0);
    EXPECT_EQ(fn_i_SpiderIndexOfAgentFlags(fn_dw_SpiderAgentFlags(41)), 41);
    EXPECT_EQ(fn_i_SpiderIndexOfAgentFlags(kAgentFlagNoSpider), -1);
    EXPECT_EQ(fn_i_SpiderIndexOfAgentFlags(0), -1);
    EXPECT_NE(fn_p_AdvertVisitKey(0), fn_p_AttackVisitKey(0));
    // Neighbouring indexes must not collide either, as they would if one key were the other
    // shifted by one.
    EXPECT_NE(fn_p_AdvertVisitKey(1), fn_p_AttackVisitKey(0));
}

// Hit sets no agent, so the record is built by hand. An agent marked as a robot outside the list
// must still make its visitor a spider, with index -1.
TEST_F(VisitTest, SpiderVisitorTakesTheAgentsIndex) {
    CWebBaseStatData agent;
    agent.m_dwFlags = fn_dw_SpiderAgentFlags(-1);
    fn_v_ResetValue(&rec);
    std::strcpy(host, "10.0.0.9");
    rec.m_aValue[emLFFTRemoteHost].m_pch = host;
    engine.mfn_v_ResetTmpVar();
    engine.m_tmRecord = T(10, 0);
    engine.m_pszVisitorID = host;
    // Set after the reset of the per-record state, like the other engine fields.
    engine.m_pCurAgent = &agent;
    engine.mfn_v_StatVisitorData(&rec, day);
    EXPECT_TRUE(Visitor("10.0.0.9").m_bSpider);
    EXPECT_EQ(Visitor("10.0.0.9").m_iSpiderIndex, -1);
}

// Mode 1 takes the value of the named cookie, with or without "=" in the setting; mode 2 takes the
// whole cookie text; mode 0 ignores cookies. Where the cookie gives nothing, the address is the
// identity.
TEST_F(VisitTest, CookieIdentityModes) {
    struct Case {
        int mode;
        const char* ident;
        const char* cookie;  // null: no cookie
        const char* id;
    } cases[] = {
        {1, "uid", "a=1; uid=42; b=2", "42"},       {1, "uid=", "a=1; uid=42; b=2", "42"},
        {1, "sid", "a=1; uid=42; b=2", "10.0.0.1"}, {1, "uid", nullptr, "10.0.0.1"},
        {2, "", "a=1; uid=42", "a=1; uid=42"},      {2, "", nullptr, "10.0.0.1"},
        {0, "uid", "uid=42", "10.0.0.1"},
    };
    for (const Case& c : cases) {
        project->m_CookieOption.m_iVisitorIDMode = c.mode;
        project->m_CookieOption.m_strIdentText = c.ident;
        char cookie[64] = {};
        fn_v_ResetValue(&rec);
        std::strcpy(host, "10.0.0.1");
        rec.m_aValue[emLFFTRemoteHost].m_pch = host;
        if (c.cookie) {
            std::strcpy(cookie, c.cookie);
            rec.m_aValue[emLFFTCookie].m_pch = cookie;
        }
        const char* id = engine.mfn_p_GetVisitorID(&rec);
        ASSERT_NE(id, nullptr);
        EXPECT_STREQ(id, c.id) << c.mode << " " << c.ident;
    }
    // No host and no cookie: no identity.
    fn_v_ResetValue(&rec);
    EXPECT_EQ(engine.mfn_p_GetVisitorID(&rec), nullptr);
}

// A visitor keyed by its address keeps its address entry; one keyed by a
// cookie counts each record on the address the record names.
TEST_F(VisitTest, AddressEntriesFollowTheRecordsAddress) {
    Hit("10.0.0.1", T(10, 0), "/a.html");
    Hit("10.0.0.1", T(10, 1), "/b.html");
    EXPECT_EQ(Visitor("10.0.0.1").m_pAddressEntry, &day.m_mapRemoteHost["10.0.0.1"]);
    EXPECT_EQ(day.m_mapRemoteHost["10.0.0.1"].m_i64Hits, 2);

    char id[] = "cookie-7";
    const char* hosts[] = {"10.0.0.2", "10.0.0.3", "10.0.0.2"};
    // One cookie visitor arrives from two addresses, so the visitor gets 3 hits while the
    // addresses get 2 and 1.
    for (int i = 0; i < 3; ++i) {
        fn_v_ResetValue(&rec);
        std::strcpy(host, hosts[i]);
        rec.m_aValue[emLFFTRemoteHost].m_pch = host;
        engine.mfn_v_ResetTmpVar();
        engine.m_tmRecord = T(11, i);
        engine.m_pszVisitorID = id;
        engine.mfn_v_StatVisitorData(&rec, day);
    }
    EXPECT_EQ(Visitor("cookie-7").m_i64Hits, 3);
    // No single address belongs to this visitor, so none is kept on it.
    EXPECT_EQ(Visitor("cookie-7").m_pAddressEntry, nullptr);
    EXPECT_EQ(day.m_mapRemoteHost["10.0.0.2"].m_i64Hits, 2);
    EXPECT_EQ(day.m_mapRemoteHost["10.0.0.3"].m_i64Hits, 1);
    // Emptied with the day: the next record finds the address anew.
    day.mfn_v_Reset();
    day.mfn_v_Init(*project, *profile);
    Hit("10.0.0.1", T(12, 0), "/a.html");
    // 1 rather than 3: the new hit lands on a new entry, not on the one from before the reset.
    EXPECT_EQ(day.m_mapRemoteHost["10.0.0.1"].m_i64Hits, 1);
    EXPECT_EQ(Visitor("10.0.0.1").m_pAddressEntry, &day.m_mapRemoteHost["10.0.0.1"]);
}

// Asking ahead changes no visit rule: paths, entries, view times, visits of
// files and directories come out the same, also when what was asked ahead
// was for another file.
TEST_F(VisitTest, AskingAheadForTheVisitStepChangesNoCount) {
    auto run = [&](EAhead e) {
        eAhead = e;
        day.mfn_v_Reset();
        day.mfn_v_Init(*project, *profile);
        // Taken after the reset and set-up, because a reference from an earlier run would point
        // into an emptied map.
        CWebBaseStatData& dir = day.m_mapDirectory["/d/"];
        // The link from file to directory is made by hand, so that directory visits can be counted
        // through it.
        day.m_mapFile["/d/b.html"].m_pDirectory = &dir;
        Hit("10.0.0.1", T(10, 0), "/a.html");
        Hit("10.0.0.1", T(10, 1), "/d/b.html");
        Hit("10.0.0.2", T(10, 1), "/d/b.html");
        // An image inside the visit must not break the path or the view time of /d/b.html.
        Hit("10.0.0.1", T(10, 2), "/i.png", false);
        Hit("10.0.0.1", T(10, 4), "/a.html");
        // The same page in the same second adds no path node and no view time.
        Hit("10.0.0.1", T(10, 4), "/a.html");
        Hit("10.0.0.1", T(11, 0), "/d/b.html");  // a new visit
        Hit("10.0.0.1", T(11, 1), "/a.html");
        std::vector<std::string> out;
        for (const char* f : {"/a.html", "/d/b.html", "/i.png"})
            out.push_back(std::string(f) + " visits " + std::to_string(File(f).m_i64Visits) + " entries " +
                          std::to_string(File(f).m_dwEntries) + " stay " + std::to_string(File(f).m_i64StayLength));
        out.push_back("dir visits " + std::to_string(dir.m_i64Visits));
        for (const char* h : {"10.0.0.1", "10.0.0.2"}) {
            kvector<CFixedStrMapKeyString> names;
            Visitor(h).m_pPathNode->mfn_v_BuildPageFileNameArray(names);
            std::string path = h;
            for (const auto& n : names) path += " " + std::string(n.c_str(), n.mfn_n_GetLength());
            // Each node of the path is found again by its name.
            for (CWebVisitPathItem* p = Visitor(h).m_pPathNode; p->m_pParent; p = p->m_pParent) {
                auto* pFound = p->m_pParent->m_ChildMap.mfn_p_Lookup(p->m_PageName.c_str());
                // Compares addresses, not names: the lookup must return this very node. A miss is
                // written into the text, so the comparison with the expected lines fails.
                if (!pFound || &pFound->value != p) path += " (lost " + std::string(p->m_PageName.c_str()) + ")";
            }
            out.push_back(path);
        }
        // The last visits of both visitors are still open; they are closed before the path tree is
        // summed, and after the visitors' paths were read.
        CloseAll();
        out.push_back("path sum " + std::to_string(day.m_PathTree.mfn_i64_GetHitsCount()) + " nodes " +
                      std::to_string(day.m_PathTree.mfn_i_GetNodeCount()));
        return out;
    };
    const std::vector<std::string> want = run(EAhead::None);
    ASSERT_EQ(want.size(), 7u);
    // The 60 seconds run from 10:00 to 10:01. The return at 10:04 is the last page of its visit,
    // and the second visit enters at /d/b.html, hence one entry.
    EXPECT_EQ(want[0], "/a.html visits 2 entries 1 stay 60");
    EXPECT_EQ(want[4], "10.0.0.1 /d/b.html /a.html");
    // Three visits make the sum. The paths a-b-a, b and b-a share their beginnings and need five
    // page nodes, six with the root.
    EXPECT_EQ(want[6], "path sum 3 nodes 6");
    // The run without asking ahead is pinned by the fixed values above, then serves as the measure
    // for the other two modes.
    EXPECT_EQ(run(EAhead::Same), want);
    EXPECT_EQ(run(EAhead::Other), want);
}
