// Filter evaluation: every hit kind on small records, the visit kinds on
// visitor buffers, the and/or/not rule of the trees, the two exclusion
// tests and the general browser name.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/FilterNode.h"
#include "analysis/GeneralBrowserName.h"
#include "tests/analysis/HitFixture.h"

using hittest::HitFixture;
using hittest::Options;
using hittest::Rec;

namespace {

// The version token "MSIE 6.0" inside this text is what the general name "Internet Explorer 6.x"
// is derived from, both in the browser rows of HitKinds and in the test of the name function
// itself.
const char* const kMSIE6 = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)";
const char* const kFirefox = "Mozilla/5.0 (X11; Linux x86_64; rv:109.0) Gecko/20100101 Firefox/115.0";
const char* const kGooglebot = "Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)";

// Adds to the hit fixture the lookup tables that conditions need for their match data. The context
// stores pointers to the project's and the options' own vectors, so those must stay alive for as
// long as items are prepared from it.
class FilterFixture : public HitFixture {
protected:
    // The base set-up comes first because the lines below change the project and the analyser it
    // provides. The site address and the adverts are in place before the block is initialised,
    // since that call is handed the project.
    void SetUp() override {
        HitFixture::SetUp();
        project.m_ProjectInfo.m_vecURL = {"www.example.com"};
        az.m_bCountStolenObjects = true;  // as the run's start sets it for a site address
        // The position in this list is the advert number that HitKinds passes along with a record:
        // Banner is 0 and Tower is 1. A condition naming "Tower" therefore holds for advert 1 and
        // fails for -1, which stands for no advert.
        project.m_vecAdvertisingDefinition.resize(2);
        project.m_vecAdvertisingDefinition[0].m_strName = "Banner";
        project.m_vecAdvertisingDefinition[1].m_strName = "Tower";
        day.mfn_v_Init(project, profile);
        m_ctx.pAdverts = &project.m_vecAdvertisingDefinition;
        m_ctx.pOSDefs = &Options().m_aAgentData[emALTOS];
        m_ctx.pSpiderDefs = &Options().m_aAgentData[emALTSpider];
        m_ctx.pBrowserDefs = &Options().m_aAgentData[emALTBrowser];
        m_ctx.pFileTypes = &Options().m_vecFileType;
    }

    // Builds a condition and prepares its match data at once, so it can be evaluated directly.
    // Copies do not carry match data, so a test that copies or assigns the result has to call
    // mfn_v_InitTmpData again for kinds that depend on it.
    CFilterItem Item(EFilterType t, std::vector<std::string> strs = {}, std::vector<uint32_t> dws = {}, int flags = 0) {
        CFilterItem it;
        it.m_eType = t;
        it.m_aStrArray.assign(strs.begin(), strs.end());
        it.m_aDwArray.assign(dws.begin(), dws.end());
        it.m_iFlags = flags;
        it.mfn_v_InitTmpData(m_ctx);
        return it;
    }

    sFilterContext m_ctx;
};

// File-type flags with only the images (type 2) set.
std::vector<uint32_t> ImagesOnly() { return {0, 0, 0, 1, 0, 0, 0}; }

// Sets both ends to family 0, the IPv4 form, along with the address. The first part of the address
// is in the highest byte, so 0x0A0000FF is 10.0.0.255.
void SetRange(CFilterItem& it, uint32_t a, uint32_t b) {
    it.m_IPRange.m_Start.mfn_v_SetFamily(0);
    it.m_IPRange.m_Start.mfn_v_SetIPV4(a);
    it.m_IPRange.m_End.mfn_v_SetFamily(0);
    it.m_IPRange.m_End.mfn_v_SetIPV4(b);
}

}  // namespace

// Runs one condition against one small record per row. The number that starts most row names is
// the condition's kind, so a failure message points to the kind at fault.
TEST_F(FilterFixture, HitKinds) {
    // The item and the record are given as functions so that the loop builds them fresh for each
    // row, after the block has been reset. A row that sets its own time must also spell out the
    // advert number, because aggregate fields are filled in order.
    struct Case {
        const char* name;
        std::function<CFilterItem()> item;
        std::function<void(Rec&)> rec;
        bool holds;
        int ad = -1;
        CKTime time = CKTime(2024, 3, 5, 10, 0, 0, 0);  // Tuesday 10:00
    };
    CFilterItem range = Item(emFTClientIP);
    SetRange(range, 0x0A000000, 0x0A0000FF);
    // Both the weekday and the hour conditions use flags as a bit set, and flags 1 is bit 0. On
    // this Sunday at 00:30 bit 0 matches in both kinds, while the default Tuesday 10:00 matches in
    // neither.
    const CKTime sunday0(2024, 3, 3, 0, 30, 0, 0);
    // An empty pattern list does not mean the same for each kind: the requested file then matches
    // nothing, while the client domain accepts the record. A missing query is matched by "*" but
    // not by "x".
    std::vector<Case> cases = {
        {"0 no patterns", [&] { return Item(emFTRequestedFile); }, [](Rec& r) { r.Path("/a.html"); }, false},
        {"0 whole, case counts", [&] { return Item(emFTRequestedFile, {"/A*"}); }, [](Rec& r) { r.Path("/a.html"); },
         false},
        {"0 match",
         [&] {
             // One matching pattern is enough. Here "/x" misses "/a.html" and "/a*" matches it, so
             // the condition holds.
             return Item(emFTRequestedFile, {"/x", "/a*"});
         },
         [](Rec& r) { r.Path("/a.html"); }, true},
        {"2 no query, *", [&] { return Item(emFTURLParameter, {"*"}); }, [](Rec& r) { r.Path("/a"); }, true},
        {"2 no query, x", [&] { return Item(emFTURLParameter, {"x"}); }, [](Rec& r) { r.Path("/a"); }, false},
        {"2 contained, no case", [&] { return Item(emFTURLParameter, {"id="}); },
         [](Rec& r) { r.Path("/a").Query("a=1&ID=5"); }, true},
        {"6 Sunday on Sunday", [&] { return Item(emFTDayOfWeek, {}, {}, 1); }, [](Rec& r) { r.Path("/a"); }, true, -1,
         sunday0},
        {"6 Sunday on Tuesday", [&] { return Item(emFTDayOfWeek, {}, {}, 1); }, [](Rec& r) { r.Path("/a"); }, false},
        {"7 hour 0 at 00:30", [&] { return Item(emFTTime, {}, {}, 1); }, [](Rec& r) { r.Path("/a"); }, true, -1,
         sunday0},
        {"7 hour 0 at 10:00", [&] { return Item(emFTTime, {}, {}, 1); }, [](Rec& r) { r.Path("/a"); }, false},
        {"9 advert", [&] { return Item(emFTAdvertising, {"Tower"}); }, [](Rec& r) { r.Path("/a"); }, true, 1},
        {"9 no advert", [&] { return Item(emFTAdvertising, {"Tower"}); }, [](Rec& r) { r.Path("/a"); }, false, -1},
        {"10 inside", [&] { return range; }, [](Rec& r) { r.Host("10.0.0.7"); }, true},
        {"10 bound", [&] { return range; }, [](Rec& r) { r.Host("10.0.0.255"); }, true},
        {"10 outside", [&] { return range; }, [](Rec& r) { r.Host("10.0.1.0"); }, false},
        {"10 host name", [&] { return range; }, [](Rec& r) { r.Host("host.example.com"); }, false},
        {"10 IPv6", [&] { return range; }, [](Rec& r) { r.Host("::ffff:10.0.0.7"); }, false},
        {"11 unknown country", [&] { return Item(emFTClientCountry, {}, {0}); }, [](Rec& r) { r.Host("10.0.0.7"); },
         true},
        {"11 other country", [&] { return Item(emFTClientCountry, {}, {44}); }, [](Rec& r) { r.Host("10.0.0.7"); },
         false},
        {"12 no patterns", [&] { return Item(emFTClientDomain); }, [](Rec&) {}, true},
        {"15 general name", [&] { return Item(emFTBrowser, {"Internet Explorer 6.x"}); },
         [](Rec& r) { r.Agent(kMSIE6); }, true},
        {"15 other version", [&] { return Item(emFTBrowser, {"Internet Explorer 7.x"}); },
         [](Rec& r) { r.Agent(kMSIE6); }, false},
        {"15 definition", [&] { return Item(emFTBrowser, {"Firefox"}); }, [](Rec& r) { r.Agent(kFirefox); }, true},
        {"15 nothing", [&] { return Item(emFTBrowser); }, [](Rec& r) { r.Agent(kFirefox); }, false},
        {"16 every spider", [&] { return Item(emFTSpider, {}, {}, 1); }, [](Rec& r) { r.Agent(kGooglebot); }, true},
        {"16 every spider, browser", [&] { return Item(emFTSpider, {}, {}, 1); }, [](Rec& r) { r.Agent(kFirefox); },
         false},
        {"16 every spider, no agent", [&] { return Item(emFTSpider, {}, {}, 1); }, [](Rec& r) { r.Path("/"); }, false},
        {"16 named", [&] { return Item(emFTSpider, {"Google Spider"}); }, [](Rec& r) { r.Agent(kGooglebot); }, true},
        {"16 named, other robot", [&] { return Item(emFTSpider, {"Google Spider"}); },
         [](Rec& r) { r.Agent("ZzqCrawler/1.0"); }, false},
        {"19 hot-linked image", [&] { return Item(emFTStolenObject, {}, ImagesOnly()); },
         [](Rec& r) { r.Path("/img/A.GIF").Ref("http://thief.org/x.html"); }, true},
        {"19 empty referrer", [&] { return Item(emFTStolenObject, {}, ImagesOnly()); },
         [](Rec& r) { r.Path("/img/a.gif").Ref(""); }, false},
        {"19 internal referrer", [&] { return Item(emFTStolenObject, {}, ImagesOnly()); },
         [](Rec& r) { r.Path("/img/a.gif").Ref("http://example.com/x.html"); }, false},
        {"19 page",
         [&] {
             // With all seven flags set, the page's own flag is set too, yet the condition fails.
             // A page reached from another site is an ordinary link and not a stolen object,
             // whatever the flags say.
             return Item(emFTStolenObject, {}, {1, 1, 1, 1, 1, 1, 1});
         },
         [](Rec& r) { r.Path("/a.html").Ref("http://thief.org/x.html"); }, false},
        {"19 unknown type",
         [&] {
             // File type flags are shifted by one: slot 0 is for files of unknown type and type n
             // uses slot n + 1. "/a.weird" has no known type, so slot 0 alone lets it match.
             return Item(emFTStolenObject, {}, {1, 0, 0, 0, 0, 0, 0});
         },
         [](Rec& r) { r.Path("/a.weird").Ref("http://thief.org/x.html"); }, true},
        {"19 flag list too short",
         [&] {
             // The image type 2 reads slot 3, which is present and set here, but a list of the
             // wrong length is refused as a whole. One flag per file type plus one for unknown
             // files is required.
             return Item(emFTStolenObject, {}, {1, 1, 1, 1});
         },
         [](Rec& r) { r.Path("/img/a.gif").Ref("http://thief.org/x.html"); }, false},
        {"25 image", [&] { return Item(emFTFileType, {}, ImagesOnly()); }, [](Rec& r) { r.Path("/x.JPG"); }, true},
        {"25 page", [&] { return Item(emFTFileType, {}, ImagesOnly()); }, [](Rec& r) { r.Path("/x.html"); }, false},
        {"25 no path", [&] { return Item(emFTFileType, {}, ImagesOnly()); }, [](Rec& r) { r.Host("1.2.3.4"); }, false},
        {"visit kind in a hit tree", [&] { return Item(emFTVisitDepth, {}, {}, 7); }, [](Rec&) {}, true},
    };
    for (const Case& c : cases) {
        // Agents and files are classified once and kept in the block, so without this reset a row
        // could be answered from entries that an earlier row left behind.
        day.mfn_v_Reset();
        day.mfn_v_Init(project, profile);
        CFilterItem it = c.item();
        // Prepared again because the item may have been copied on its way here, as the captured
        // range is, and a copy starts without match data.
        it.mfn_v_InitTmpData(m_ctx);
        Rec r;
        c.rec(r);
        // The time conditions read the analyser's current record time rather than a field of the
        // record, so it has to be set before the evaluation.
        az.m_tmRecord = c.time;
        EXPECT_EQ(az.mfn_b_IsAccordHitsFilter(it, r.get(), c.ad, day), c.holds) << c.name;
    }
}

// Evaluating a filter may classify an agent or a file and leave the result in the block, but it
// must not count a hit. The later statistics of the same record then find the entries and count
// them once.
TEST_F(FilterFixture, HitKindsCacheTheirClassificationInTheBlock) {
    CFilterItem spider = Item(emFTSpider, {}, {}, 1);
    Rec r;
    r.Host("10.0.0.7").Agent(kGooglebot).Path("/img/a.gif").Ref("http://thief.org/x.html");
    ASSERT_TRUE(az.mfn_b_IsAccordHitsFilter(spider, r.get(), -1, day));
    EXPECT_NE(day.m_mapAgent[kGooglebot].m_dwFlags & kAgentFlagSpider, 0u);
    EXPECT_EQ(day.m_mapAgent[kGooglebot].m_i64Hits, 0) << "the filter counts nothing";
    // The images flag sits in slot 3 and "/img/a.gif" gets type 2, which the block must remember
    // after the evaluation.
    CFilterItem stolen = Item(emFTStolenObject, {}, ImagesOnly());
    ASSERT_TRUE(az.mfn_b_IsAccordHitsFilter(stolen, r.get(), -1, day));
    EXPECT_EQ(day.m_mapFile["/img/a.gif"].m_iFileType, 2);
    EXPECT_STREQ(r.Text(emLFFTReferrer), "http://thief.org/x.html") << "the record's referrer is left whole";
    // The statistics of the same record then reuse the entries.
    Hit(r);
    // Exactly 1 shows that the two filter evaluations before this hit added nothing to the
    // counters.
    EXPECT_EQ(day.m_mapAgent[kGooglebot].m_i64Hits, 1);
    EXPECT_EQ(day.m_mapFile["/img/a.gif"].m_i64Hits, 1);
    EXPECT_NE(az.m_pCurStolenObject, nullptr);

    // Without the site's addresses no referrer can be told apart as another
    // site's: the filter finds no stolen object, as the analysis counts none.
    project.m_ProjectInfo.m_vecURL.clear();
    // The run's start normally derives this switch from the site addresses. The fixture set it by
    // hand, so it has to be turned off by hand together with the cleared list.
    az.m_bCountStolenObjects = false;
    // The block is emptied and initialised again so that the result comes from the changed project
    // and not from what was stored for the same record earlier.
    day.mfn_v_Reset();
    day.mfn_v_Init(project, profile);
    EXPECT_FALSE(az.mfn_b_IsAccordHitsFilter(stolen, r.get(), -1, day));
}

// Visit conditions read a buffer holding one visitor's data: the page paths, the files, the
// referrers and the search phrases. The test fills such buffers directly, without running any
// hits.
TEST_F(FilterFixture, VisitKinds) {
    // Each inner list is one visit, given as its pages in order. The buffer is kept behind a
    // pointer because the visitor's path node points into the buffer's own tree, and that address
    // must not change when the buffer is returned.
    auto buffer = [&](std::initializer_list<std::initializer_list<const char*>> visits) {
        auto b = std::make_unique<CDayStatData>();
        b->mfn_v_Init(project, profile);
        CClientHostStatData& v = b->m_mapClientHost["1.2.3.4"];
        for (const auto& pages : visits) {
            // Starting at the root for each visit makes its first page a child of the root, which
            // is an entry page. Visits {"/a.html"} and {"/b.html"} thus give two entry pages with
            // depth 1 each.
            CWebVisitPathItem* node = &b->m_PathTree;
            for (const char* p : pages) {
                node = node->mfn_p_GetChild(p);
                // Type 0 marks a page, whose flag is in slot 1. The accessed file type conditions
                // below depend on it.
                b->m_mapFile[p].m_iFileType = 0;
            }
            // The last node reached is where the visit stands. A later visit in the same buffer
            // overwrites it.
            v.m_pPathNode = node;
        }
        return b;
    };
    auto one = buffer({{"/a.html", "/b.html", "/c.html", "/d.html"}});
    auto two = buffer({{"/a.html"}, {"/b.html"}});
    auto three = buffer({{"/a.html", "/b.html", "/c.html"}});
    // "*" would match either page, so the failure on the buffer with two visits comes from the
    // number of entry pages and not from the pattern.
    CFilterItem entryAny = Item(emFTEntryPage, {"*"});
    CFilterItem entryA = Item(emFTEntryPage, {"/a*"});
    EXPECT_FALSE(az.mfn_b_IsAccordVisitsFilter(entryAny, *two)) << "two entry pages";
    EXPECT_TRUE(az.mfn_b_IsAccordVisitsFilter(entryA, *one));
    // The flags choose the comparison with the stored depth: 1 is deeper, 0 equal and -1
    // shallower. With depth 3, a path of 4 pages is deeper and a path of 3 is not.
    CFilterItem deeper3 = Item(emFTVisitDepth, {}, {3}, 1);
    EXPECT_TRUE(az.mfn_b_IsAccordVisitsFilter(deeper3, *one)) << "depth 4 > 3";
    EXPECT_FALSE(az.mfn_b_IsAccordVisitsFilter(deeper3, *three));
    CFilterItem equal3 = Item(emFTVisitDepth, {}, {3}, 0);
    CFilterItem below3 = Item(emFTVisitDepth, {}, {3}, -1);
    // A comparison code outside -1 to 1 and a missing depth both make the condition fail, even
    // where the path has the stored depth.
    CFilterItem badFlags = Item(emFTVisitDepth, {}, {3}, 2);
    CFilterItem noDepth = Item(emFTVisitDepth, {}, {}, 0);
    EXPECT_TRUE(az.mfn_b_IsAccordVisitsFilter(equal3, *three));
    EXPECT_FALSE(az.mfn_b_IsAccordVisitsFilter(below3, *three));
    EXPECT_TRUE(az.mfn_b_IsAccordVisitsFilter(below3, *two));
    EXPECT_FALSE(az.mfn_b_IsAccordVisitsFilter(badFlags, *three));
    EXPECT_FALSE(az.mfn_b_IsAccordVisitsFilter(noDepth, *three));

    // The exit page is the end of the path, so "/d.html" fits the four-page visit, while the
    // three-page visit ends at "/c.html".
    CFilterItem exitD = Item(emFTExitPage, {"/d.html"});
    EXPECT_TRUE(az.mfn_b_IsAccordVisitsFilter(exitD, *one));
    EXPECT_FALSE(az.mfn_b_IsAccordVisitsFilter(exitD, *three));

    // Files, with a home page standing for its directory too.
    one->m_mapFile["/a/b/index.html"].m_pAliasOf = &one->m_mapFile["/a/b/"];
    CFilterItem dir = Item(emFTAccessedFile, {"/a/b/"});
    EXPECT_TRUE(az.mfn_b_IsAccordVisitsFilter(dir, *one));
    EXPECT_FALSE(az.mfn_b_IsAccordVisitsFilter(dir, *two));
    CFilterItem pages = Item(emFTAccessedFileType, {}, {0, 1, 0, 0, 0, 0, 0});
    CFilterItem images = Item(emFTAccessedFileType, {}, ImagesOnly());
    EXPECT_TRUE(az.mfn_b_IsAccordVisitsFilter(pages, *three));
    EXPECT_FALSE(az.mfn_b_IsAccordVisitsFilter(images, *three));

    // Referrers and search phrases.
    ASSERT_FALSE(three->m_vecSearchEngine.empty());
    CSearchEngineStatData& engine = three->m_vecSearchEngine[0];
    CReferrerURLStatData& url = three->m_mapReferrerURL["http://find.org/?q=blue+shoes"];
    // The phrase entry belongs to the search engine's map and the referrer entry points to it. It
    // is linked by hand, with a space in place of the plus sign, as no address is parsed here.
    url.m_pSearchPhrase = engine.m_mapSearchPhrase.GetAssoc("blue shoes");
    CFilterItem ref = Item(emFTVisitReferrer, {"http://find.org/*"});
    CFilterItem phrase = Item(emFTVisitSearchPhrase, {"blue*"});
    CFilterItem otherPhrase = Item(emFTVisitSearchPhrase, {"red*"});
    EXPECT_TRUE(az.mfn_b_IsAccordVisitsFilter(ref, *three));
    EXPECT_FALSE(az.mfn_b_IsAccordVisitsFilter(ref, *two));
    EXPECT_TRUE(az.mfn_b_IsAccordVisitsFilter(phrase, *three));
    EXPECT_FALSE(az.mfn_b_IsAccordVisitsFilter(otherPhrase, *three));

    // A kind that belongs to the other tree has nothing to test here and counts as fulfilled, just
    // as the visit depth does in the last row of HitKinds.
    CFilterItem hitKind = Item(emFTRequestedFile);
    EXPECT_TRUE(az.mfn_b_IsAccordVisitsFilter(hitKind, *two)) << "a hit kind in a visit tree";
}

// Tree rule: a node holds when (condition XOR not) and its "and" node
// holds; otherwise its "or" node decides.
TEST_F(FilterFixture, TreeRuleAndExclusion) {
    // Conditions on the hour of the record (10:00): T holds, F does not.
    auto node = [&](bool holds, bool bNot = false) {
        // Nodes are plain allocations that are freed with the root in the "holds" helper, so each
        // tree has to be built from new nodes.
        auto* n = new CFilterNode;
        // Bit 10 stands for the hour from 10:00, and flags 0 select no hour. This kind works from
        // its flags alone, so it survives the assignment, which drops the match data.
        n->m_FilterItem = Item(emFTTime, {}, {}, holds ? (1 << 10) : 0);
        n->m_FilterItem.m_bNot = bNot;
        return n;
    };
    Rec r;
    r.Path("/a.html");
    // Evaluates the tree once and then deletes it, so a root must not be used again after this
    // call.
    auto holds = [&](CFilterNode* root) {
        const bool b = az.mfn_b_IsAccordHitFilterNode(day, r.get(), -1, root);
        delete root;
        return b;
    };
    auto chain = [](CFilterNode* n, CFilterNode* pAnd, CFilterNode* pOr) {
        n->m_pAndNode = pAnd;
        n->m_pOrNode = pOr;
        return n;
    };
    EXPECT_TRUE(holds(node(true)));
    EXPECT_FALSE(holds(node(false)));
    EXPECT_TRUE(holds(node(false, true))) << "not";
    EXPECT_FALSE(holds(chain(node(true), node(false), nullptr))) << "T and F";
    // The first condition holds but its "and" node fails, so the decision passes to the "or" node,
    // which holds.
    EXPECT_TRUE(holds(chain(node(true), node(false), node(true)))) << "(T and F) or T";
    // The first condition already fails, so its "and" node cannot save it, and the "or" node
    // decides.
    EXPECT_TRUE(holds(chain(node(false), node(true), node(true)))) << "(F and T) or T";
    EXPECT_FALSE(holds(chain(node(false), nullptr, node(false)))) << "F or F";
    // The "or" of the second node is the alternative to that node only.
    EXPECT_TRUE(holds(chain(node(true), chain(node(false), nullptr, node(true)), nullptr))) << "T and (F or T)";
    EXPECT_TRUE(az.mfn_b_IsAccordHitFilterNode(day, r.get(), -1, nullptr)) << "a null node accepts";
    EXPECT_TRUE(az.mfn_b_IsAccordVisitsFilterNode(day, nullptr));

    // Without trees nothing is excluded; with them, what the root rejects.
    EXPECT_FALSE(az.mfn_b_IsHitsExclude(day, r.get(), -1));
    EXPECT_FALSE(az.mfn_b_IsVisitsExclude(day));
    // Exclusion is the reverse of the tree's answer: a root that fails excludes the record, and
    // turning the same root around with "not" keeps it.
    profile.m_pHitsFilter = node(false);
    EXPECT_TRUE(az.mfn_b_IsHitsExclude(day, r.get(), -1));
    profile.m_pHitsFilter->m_FilterItem.m_bNot = true;
    EXPECT_FALSE(az.mfn_b_IsHitsExclude(day, r.get(), -1));
    profile.m_pVisitorFilter = new CFilterNode;
    profile.m_pVisitorFilter->m_FilterItem = Item(emFTEntryPage, {"/start*"});
    profile.m_pVisitorFilter->m_FilterItem.mfn_v_InitTmpData(m_ctx);  // match data is never copied
    CDayStatData visitor;
    visitor.m_PathTree.mfn_p_GetChild("/start.html");
    EXPECT_FALSE(az.mfn_b_IsVisitsExclude(visitor));
    // "/start.html" is still in the tree, but a second child of the root means two entry pages,
    // which an entry page condition refuses.
    visitor.m_PathTree.mfn_p_GetChild("/other.html");
    EXPECT_TRUE(az.mfn_b_IsVisitsExclude(visitor));
}

// The name keeps just the major version, followed by ".x": "rv:1.7" gives "Mozilla 1.x" and
// "Netscape/8.1.3" gives "Netscape 8.x". A text without a usable version, such as one cut off
// after "MSIE", gives no name.
TEST(GeneralBrowserName, FromAgentText) {
    struct Case {
        const char* agent;
        const char* name;  // null: none
    } cases[] = {
        {kMSIE6, "Internet Explorer 6.x"},
        {"Mozilla/4.08 [en] (X11)", "Netscape 4.x"},
        {"Mozilla/5.0 (X11; U; Linux; rv:1.7) Gecko", "Mozilla 1.x"},
        {"Mozilla/5.0 (Windows; U) Gecko/20070725 Netscape/8.1.3", "Netscape 8.x"},
        {"Mozilla/5.0 (Windows; U) Netscape6/6.2", "Netscape 6.x"},
        {"Mozilla/5.0 (X11; 0.9 build)", "Mozilla 0.x"},
        {"Opera/9.0", nullptr},
        {"Mozilla/4.0 (compatible; Konqueror/3.5)", nullptr},
        {"Mozilla/4.0 (compatible; MSIE", nullptr},
        {"Mozilla/5.0 (X11; rv:x)", nullptr},
        {"Mozilla", nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // The preset text shows that the output string is left untouched when no name is found.
        std::string s = "unchanged";
        const bool b = fn_b_GetGeneralBrowserNameFromAgentStr(c.agent, s);
        // A null agent is replaced in the message because writing a null C string to a stream is
        // undefined.
        EXPECT_EQ(b, c.name != nullptr) << (c.agent ? c.agent : "null");
        EXPECT_EQ(s, c.name ? c.name : "unchanged") << (c.agent ? c.agent : "null");
    }
}
