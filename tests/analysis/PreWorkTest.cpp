// The read-ahead worker's pre-work on a record gives what the engine
// computes from the same record itself: the lowered path, the
// advertisement, the visitor id (cookie modes included) with its length and
// hash, a file entry under the same key and hash, and the agent's and
// referrer's lengths. The lean pre-work gives the same but leaves the agent
// and the referrer to the engine.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "analysis/AnalyzerPreWorkHash.h"
#include "analysis/HitKey.h"
#include "base/FixedStringMap.h"
#include "tests/analysis/HitFixture.h"

using namespace hittest;

namespace {

struct PreCase {
    const char* pcszWhat;
    const char* pcszPath;  // null: no path
    const char* pcszQuery;  // null: no query
    const char* pcszCookie;  // null: no cookie
    bool bLower;
    bool bIgnoreParameter;
    int iCookieMode;
    const char* pcszIdent;
};

const PreCase kCases[] = {
    {"plain path", "/Index.HTML", nullptr, nullptr, false, false, 0, ""},
    {"lowered path", "/Index.HTML", nullptr, nullptr, true, false, 0, ""},
    {"path and query", "/Search", "q=Blue&page=2", nullptr, true, false, 0, ""},
    {"empty query keeps its separator", "/a", "", nullptr, false, false, 0, ""},
    {"query ignored", "/a", "x=1", nullptr, false, true, 0, ""},
    {"no path", nullptr, "x=1", nullptr, false, false, 0, ""},
    {"empty path", "", nullptr, nullptr, true, false, 0, ""},
    {"advert click", "/ad/click", "id=7", nullptr, false, false, 0, ""},
    {"advert view", "/ad/banner.gif", nullptr, nullptr, false, false, 0, ""},
    {"whole cookie", "/a", nullptr, "sid=9; lang=de", false, false, 2, ""},
    {"named cookie value cut", "/a", nullptr, "lang=de; sid=9; x=1", false, false, 1, "sid"},
    {"named cookie missing", "/a", nullptr, "lang=de", false, false, 1, "sid"},
    {"cookie mode without cookie", "/a", nullptr, nullptr, false, false, 2, ""},
    {"address mode with cookie", "/a", nullptr, "sid=9", false, false, 0, "sid"},
};

class PreWorkFixture : public HitFixture {
protected:
    // The file step over the record the engine prepared itself (into
    // dayOwn) and over the one the worker prepared (into dayAhead).
    void CountFileFromEither(Rec& own, Rec& ahead, CDayStatData& dayOwn, CDayStatData& dayAhead) {
        dayOwn.mfn_v_Init(project, profile);
        dayAhead.mfn_v_Init(project, profile);
        ResetCurrent();
        az.mfn_v_StatFileData(own.get(), dayOwn);
        ResetCurrent();
        az.mfn_v_StatFileData(ahead.get(), dayAhead);
    }
    void Fill(Rec& r, const PreCase& c) {
        r.Host("10.1.2.3").Status("200");
        if (c.pcszPath) r.Path(c.pcszPath);
        if (c.pcszQuery) r.Query(c.pcszQuery);
        if (c.pcszCookie) r.Set(emLFFTCookie, c.pcszCookie);
    }
};

TEST_F(PreWorkFixture, PreparedValuesMatchTheEnginesOwn) {
    project.m_vecAdvertisingDefinition.resize(2);
    day.mfn_v_Init(project, profile);
    az.m_vecAdSortItem = {AdItem("/ad/banner.gif", "", true, 0), AdItem("/ad/click", "id=7", false, 1)};
    for (const PreCase& c : kCases) {
        SCOPED_TRACE(c.pcszWhat);
        Options().m_AnalyzeOption.m_bIgnoreParameter = c.bIgnoreParameter;
        project.m_CookieOption.m_iVisitorIDMode = c.iCookieMode;
        project.m_CookieOption.m_strIdentText = c.pcszIdent;
        CAnalyzerPreWork work;
        work.mfn_v_Setup(c.bLower, c.bIgnoreParameter, project.m_CookieOption, az.m_vecAdSortItem);

        // The engine's own way: the path lowered as the record step does.
        Rec own;
        Fill(own, c);
        if (c.bLower && c.pcszPath)
            for (char* p = own.get()->m_aValue[emLFFTFileName].m_pch; *p; ++p)
                if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
        int iAd = -2;
        bool bView = false;
        az.mfn_v_FindAdIndex(own.get(), iAd, bView);
        const char* pcszVisitor = az.mfn_p_GetVisitorID(own.get());

        Rec ahead;
        Fill(ahead, c);
        const uint64_t wHint = work.mfn_u64_Prepare(*ahead.get());
        const CKFieldPrepared& pre = ahead.get()->m_Prepared;
        ASSERT_TRUE(pre.m_bDone);
        // The look-ahead word carries the two hashes the engine looks up.
        if (pcszVisitor) {
            EXPECT_EQ(static_cast<unsigned int>(wHint >> 32), pre.m_dwVisitorHash);
        }
        if (pre.m_bFileKey) {
            EXPECT_EQ(static_cast<unsigned int>(wHint), pre.m_dwFileKeyHash);
        }
        if (c.pcszPath) {
            EXPECT_STREQ(ahead.Text(emLFFTFileName), own.Text(emLFFTFileName));
        }
        EXPECT_EQ(pre.m_iAdIdx, iAd);
        EXPECT_EQ(pre.m_bAdView != 0, iAd >= 0 && bView);
        EXPECT_STREQ(ahead.Text(emLFFTCookie), own.Text(emLFFTCookie));  // cut alike
        ASSERT_EQ(pre.m_pszVisitorID != nullptr, pcszVisitor != nullptr);
        if (pcszVisitor) {
            EXPECT_STREQ(pre.m_pszVisitorID, pcszVisitor);
            size_t n = 0;
            EXPECT_EQ(pre.m_dwVisitorHash, fn_dw_HashFixedStrMapKey(pcszVisitor, n));
            EXPECT_EQ(pre.m_nVisitorID, n);
        }

        // The lean pre-work prepares the same but the agent and referrer.
        Rec lean;
        Fill(lean, c);
        EXPECT_EQ(work.mfn_u64_PrepareLean(*lean.get()), wHint);
        CKFieldPrepared expected = pre;
        expected.m_nAgent = expected.m_nReferrer = CKFieldPrepared::kUnknownLength;
        expected.m_dwReferrerHash = 0;
        CKFieldPrepared got = lean.get()->m_Prepared;
        // The visitor id points into each record's own texts.
        if (got.m_pszVisitorID) {
            EXPECT_STREQ(got.m_pszVisitorID, expected.m_pszVisitorID);
            got.m_pszVisitorID = expected.m_pszVisitorID;
        }
        EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0);
        if (c.pcszPath) {
            EXPECT_STREQ(lean.Text(emLFFTFileName), own.Text(emLFFTFileName));
        }

        // The file step makes the same entry from either record.
        CDayStatData dayOwn, dayAhead;
        CountFileFromEither(own, ahead, dayOwn, dayAhead);
        ASSERT_EQ(dayAhead.m_mapFile.GetCount(), dayOwn.m_mapFile.GetCount());
        EXPECT_EQ(pre.m_bFileKey != 0, dayOwn.m_mapFile.GetCount() == 1);
        for (const auto& e : dayOwn.m_mapFile) {
            auto* pAhead = dayAhead.m_mapFile.mfn_p_Lookup(e.key);
            ASSERT_NE(pAhead, nullptr) << e.key.c_str();
            EXPECT_EQ(pAhead->nHashValue, e.nHashValue);
            EXPECT_EQ(pAhead->value.m_i64Hits, 1);
            EXPECT_EQ(pre.m_dwFileKeyHash, e.nHashValue);
            EXPECT_EQ(pre.m_nFileKey, e.key.mfn_n_GetLength());
        }
    }
}

// The worker's hash of a text, folded in vector blocks, is the string map's
// own for every length around the block sizes, bytes above 0x7F (signed in
// the sum), any start offset and a hash carried from a text before.
TEST(PreWorkHash, SameValueAsTheStringMapsHash) {
    uint64_t s = 99;
    auto next = [&s] {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(s >> 33);
    };
    std::string sText(400, 0);
    for (char& c : sText) c = static_cast<char>(next());
    const bool bBest = fn_b_SetPreWorkHashVectored(true);
    for (const bool bVector : {false, true}) {
        if (bVector && !bBest) continue;
        ASSERT_EQ(fn_b_SetPreWorkHashVectored(bVector), bVector);
        for (size_t nAt = 0; nAt < 5; ++nAt) {
            for (size_t n = 0; n <= 130; ++n) {
                const unsigned int hBefore = n % 3 ? next() : 0;
                ASSERT_EQ(fn_dw_PreWorkHashText(sText.data() + nAt, n, hBefore),
                          fn_dw_HashFixedStrMapText(sText.data() + nAt, n, hBefore))
                    << "length " << n << " at " << nAt << (bVector ? " vector" : " scalar");
            }
        }
    }
    fn_b_SetPreWorkHashVectored(true);
}

// A key longer than the prepared lengths hold, or than the engine's URL
// buffer (which the engine cuts it to), is left to the engine by the worker,
// and the entry is the engine's own.
TEST_F(PreWorkFixture, KeyBeyondThePreparedLengthsIsLeftToTheEngine) {
    CAnalyzerPreWork work;
    work.mfn_v_Setup(false, false, project.m_CookieOption, az.m_vecAdSortItem);
    for (const size_t nPath : {size_t{CKFieldPrepared::kMaxPreparedKey}, CLogFileAnalyzer::kURLBufferSize}) {
        SCOPED_TRACE(nPath);
        const std::string sPath = "/" + std::string(nPath, 'a');
        Rec own, ahead;
        own.Host("h").Path(sPath).Query("q=1");
        ahead.Host("h").Path(sPath).Query("q=1");
        (void)work.mfn_u64_Prepare(*ahead.get());
        EXPECT_TRUE(ahead.get()->m_Prepared.m_bDone);
        EXPECT_FALSE(ahead.get()->m_Prepared.m_bFileKey);
        CDayStatData dayOwn, dayAhead;
        CountFileFromEither(own, ahead, dayOwn, dayAhead);
        ASSERT_EQ(dayOwn.m_mapFile.GetCount(), 1u);
        const auto& e = *dayOwn.m_mapFile.begin();
        EXPECT_EQ(e.key.mfn_n_GetLength(), kFixedStrMapMaxKeyLength);  // as a day file keeps it
        EXPECT_NE(dayAhead.m_mapFile.mfn_p_Lookup(e.key), nullptr);
    }
}

}  // namespace

namespace {
// The agent's and the referrer's lengths the worker measures, and the check
// of a remembered entry against a text of known length, which must answer
// as the character-wise check does.
TEST_F(PreWorkFixture, AgentAndReferrerLengthsCheckRememberedEntriesAlike) {
    const std::string sLong(70000, 'a');
    const std::string sEdge(CKFieldPrepared::kUnknownLength - 1, 'b');
    struct Case {
        const char* pcszWhat;
        const char* pcszText;  // null: no field
        uint16_t nExpected;
    } cases[] = {
        {"absent", nullptr, CKFieldPrepared::kUnknownLength},
        {"empty", "", 0},
        {"short", "Mozilla/5.0", 11},
        {"longest measured", sEdge.c_str(), CKFieldPrepared::kUnknownLength - 1},
        {"too long", sLong.c_str(), CKFieldPrepared::kUnknownLength},
    };
    CAnalyzerPreWork work;
    work.mfn_v_Setup(false, false, project.m_CookieOption, az.m_vecAdSortItem);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcszWhat);
        Rec r;
        r.Host("10.1.2.3").Path("/a");
        if (c.pcszText) r.Set(emLFFTUserAgent, c.pcszText).Set(emLFFTReferrer, c.pcszText);
        work.mfn_u64_Prepare(*r.get());
        EXPECT_EQ(r.get()->m_Prepared.m_nAgent, c.nExpected);
        EXPECT_EQ(r.get()->m_Prepared.m_nReferrer, c.nExpected);
        // A measured referrer comes with the hash its map entry has.
        if (c.nExpected != CKFieldPrepared::kUnknownLength) {
            EXPECT_EQ(r.get()->m_Prepared.m_dwReferrerHash, CBaseStatMap().GetAssoc(c.pcszText)->nHashValue);
        }
    }
    CBaseStatMap map;
    for (const char* pcszKey : {"", "abc", "abcd", sLong.c_str()}) {
        const auto& key = map.GetAssoc(pcszKey)->key;
        for (const char* pcszText : {"", "abc", "abcd", "abd", "ab", sLong.c_str()}) {
            const size_t n = std::strlen(pcszText);
            const uint16_t nKnown = n < CKFieldPrepared::kUnknownLength ? static_cast<uint16_t>(n)
                                                                         : CKFieldPrepared::kUnknownLength;
            EXPECT_EQ(fn_b_IsKeyText(key, pcszText, nKnown), fn_b_IsKeyText(key, pcszText))
                << key.mfn_n_GetLength() << " against " << n;
            EXPECT_EQ(fn_b_IsKeyText(key, pcszText, nKnown), std::strcmp(key.c_str(), pcszText) == 0);
        }
    }
}

// Records prepared whole, lean (agent and referrer left to the engine) or
// not at all count the same agents, referring URLs and sites: the worker
// takes the lean way for whole batches while the engine waits for it.
TEST_F(PreWorkFixture, LeanOrWholePreWorkCountsTheSameAgentsAndReferrers) {
    const std::string sLong(70000, 'r');
    const std::vector<std::pair<std::string, std::string>> records = {
        {"Mozilla/5.0 (X11)", "https://www.example.org/a?b=1"},
        {"Mozilla/5.0 (X11)", "https://www.example.org/a?b=1"},
        {"curl/8.0", "https://search.example.net/?q=blue+shoes"},
        {"", ""},
        {"Mozilla/5.0 (X11)", "http://" + sLong},
    };
    CAnalyzerPreWork work;
    work.mfn_v_Setup(false, false, project.m_CookieOption, az.m_vecAdSortItem);
    enum EWay { kWhole, kLean, kNone };
    CDayStatData days[3];
    for (int w = kWhole; w <= kNone; ++w) {
        days[w].mfn_v_Init(project, profile);
        for (const auto& [sAgent, sReferrer] : records) {
            Rec r;
            r.Host("10.1.2.3").Status("200").Path("/p.html").Agent(sAgent).Ref(sReferrer);
            if (w == kWhole) work.mfn_u64_Prepare(*r.get());
            if (w == kLean) work.mfn_u64_PrepareLean(*r.get());
            Hit(r, &days[w]);
        }
    }
    auto entries = [](const auto& map) {
        std::vector<std::pair<std::string, int64_t>> v;
        for (const auto& e : map) v.emplace_back(std::string(e.key.c_str()) + "#" + std::to_string(e.nHashValue), e.value.m_i64Hits);
        std::sort(v.begin(), v.end());
        return v;
    };
    for (int w = kLean; w <= kNone; ++w) {
        SCOPED_TRACE(w == kLean ? "lean" : "none");
        EXPECT_EQ(entries(days[w].m_mapAgent), entries(days[kWhole].m_mapAgent));
        EXPECT_EQ(entries(days[w].m_mapReferrerURL), entries(days[kWhole].m_mapReferrerURL));
        EXPECT_EQ(entries(days[w].m_mapReferrerSite), entries(days[kWhole].m_mapReferrerSite));
    }
    EXPECT_EQ(days[kWhole].m_mapAgent.GetCount(), 3u);
    EXPECT_GE(days[kWhole].m_mapReferrerURL.GetCount(), 3u);
}
}  // namespace
