// The program-wide option set: the built-in defaults in the "option"
// section, save -> load -> save identity, version gates, the one-time
// "Bing" upgrade, and the file-type and character-set lookups.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/Format.h"
#include "base/FormatSettings.h"
#include "base/KException.h"
#include "config/SysIDGenerator.h"
#include "config/WebLogOption.h"
#include "tests/config/SectionFile.h"

namespace {

using kvsatest::CountOf;
using kvsatest::DropLine;
using kvsatest::DropSection;
using kvsatest::ScopedDatVer;
using kvsatest::SectionFile;

// Returns the text of the set saved under an "option" section. A failed save is recorded without
// ending the test, so the caller still gets the text and its own checks run as well.
std::string SaveOption(SectionFile& f, const CWebLogOption& opt) {
    bool ok = false;
    std::string text = f.Save(
        "option", [&](CConfigNode* p) { return opt.mfn_b_Save(p); }, &ok);
    EXPECT_TRUE(ok);
    return text;
}

// The comparison is exact and respects case. A count, unlike a plain search, tells an engine that
// is missing (0) from one that was added twice (2).
int CountEngine(const CWebLogOption& opt, const std::string& name) {
    return static_cast<int>(std::count_if(opt.m_vecSearchEngine.begin(), opt.m_vecSearchEngine.end(),
                                          [&](const CSearchEngineData& e) { return e.m_strName == name; }));
}

// Equal texts show that what the save writes is read back unchanged. The lists are compared as
// well, because a value the save left out would not show up as a difference between the two texts.
TEST(WebLogOption, FreshSetSavesLoadsAndSavesIdentically) {
    CWebLogOption opt;
    SectionFile f;
    std::string first = SaveOption(f, opt);
    EXPECT_EQ(CountOf(first, "<charset2localid>"), 77);
    // The space before the newline belongs to the saved form of a quoted string; a number such as
    // sessionlength is followed by the newline at once.
    EXPECT_NE(first.find("defaultcharset=\"English\" \n"), std::string::npos);
    EXPECT_NE(first.find("sessionlength=30\n"), std::string::npos);
    // Key order of the section's head and the order of its sections.
    size_t order[] = {first.find("launchbrowser="),
                      first.find("checknewversion="),
                      first.find("deflocale="),
                      first.find("<reportexport>"),
                      first.find("<email>"),
                      first.find("<analyze>"),
                      first.find("<pagetitle>"),
                      first.find("<intranet>"),
                      first.find("<filetype>"),
                      first.find("<searchengine>"),
                      first.find("<os>"),
                      first.find("<browser>"),
                      first.find("<spider>"),
                      first.find("<serverattack>"),
                      first.find("sessionlength="),
                      first.find("defaultcharset="),
                      first.find("<charset2localid>")};
    // npos is the largest size_t, so a missing last entry would still count as sorted. Finding
    // each entry first closes that gap and names the index that is absent.
    for (size_t i = 0; i < std::size(order); ++i) ASSERT_NE(order[i], std::string::npos) << i;
    EXPECT_TRUE(std::is_sorted(std::begin(order), std::end(order)));

    CWebLogOption loaded;
    {
        // The load takes its data version from outside the section text, so it must be set before
        // the call. The scope limits it to this one load.
        ScopedDatVer ver(kdwCurDatFileVer);
        ASSERT_TRUE(loaded.mfn_b_Load(f.Parse(first, "option")));
    }
    EXPECT_EQ(SaveOption(f, loaded), first);
    EXPECT_EQ(loaded.m_vecFileType, opt.m_vecFileType);
    EXPECT_EQ(loaded.m_vecSearchEngine, opt.m_vecSearchEngine);
    for (int i = 0; i < emALTCount; ++i) EXPECT_EQ(loaded.m_aAgentData[i], opt.m_aAgentData[i]) << i;
    EXPECT_EQ(loaded.m_mapCharSet2LocalID, opt.m_mapCharSet2LocalID);
    ASSERT_FALSE(loaded.m_vecFileType.empty());
    EXPECT_EQ(loaded.m_vecFileType[0].m_strName, "Page Files");
    // Two empty lists would also compare equal above, so the built-in lists must be shown to hold
    // something.
    for (int i = 0; i < emALTCount; ++i) EXPECT_FALSE(opt.m_aAgentData[i].empty()) << i;
}

TEST(WebLogOption, LoadKeepsOnlyWhatTheSectionHolds) {
    // A new set starts with the built-in lists. When the "os" and "charset2localid" sections are
    // missing, the load must leave those lists empty and not let the defaults stand, while the
    // values that are present replace the defaults.
    CWebLogOption opt;
    opt.m_dwSessionLength = 45;
    opt.m_strDefaultCharSet = "utf8";
    opt.m_AnalyzeOption.m_iDataSaveFactor = 7;
    SectionFile f;
    std::string text = DropSection(DropSection(SaveOption(f, opt), "os"), "charset2localid");
    CWebLogOption loaded;
    ScopedDatVer ver(kdwCurDatFileVer);
    ASSERT_TRUE(loaded.mfn_b_Load(f.Parse(text, "option")));
    EXPECT_TRUE(loaded.m_aAgentData[emALTOS].empty());
    EXPECT_TRUE(loaded.m_mapCharSet2LocalID.empty());
    EXPECT_FALSE(loaded.m_aAgentData[emALTSpider].empty());
    EXPECT_EQ(loaded.m_dwSessionLength, 45u);
    EXPECT_EQ(loaded.m_strDefaultCharSet, "utf8");
    EXPECT_EQ(loaded.m_AnalyzeOption.m_iDataSaveFactor, 7);

    // Every key of this class and every section of the base is required.
    for (const char* key : {"sessionlength", "defaultcharset", "launchbrowser", "cachepagetitlecount"}) {
        // A fresh set for each key keeps a load that failed halfway from influencing the next
        // case.
        CWebLogOption partial;
        EXPECT_FALSE(partial.mfn_b_Load(f.Parse(DropLine(text, std::string(key) + "="), "option"))) << key;
    }
    for (const char* section : {"reportexport", "email", "analyze", "pagetitle", "intranet"}) {
        CWebLogOption partial;
        EXPECT_FALSE(partial.mfn_b_Load(f.Parse(DropSection(text, section), "option"))) << section;
    }
}

// The text lacks both the checknewversion key and the intranet section. It loads as 0x10004 and
// fails as 0x10005. Since the last block shows that the intranet section may be missing up to
// 0x10008, that failure comes from the key alone.
TEST(WebLogOption, KeysOfLaterReleasesAreGatedByVersion) {
    CWebLogOption opt;
    // False is the opposite of the built-in value. The first block therefore finds true because
    // the key was not read, and the last block finds false because it was.
    opt.m_bCheckNewVersion = false;
    SectionFile f;
    std::string old = DropSection(DropLine(SaveOption(f, opt), "checknewversion="), "intranet");
    {
        ScopedDatVer ver(0x10004);
        CWebLogOption loaded;
        ASSERT_TRUE(loaded.mfn_b_Load(f.Parse(old, "option")));
        EXPECT_TRUE(loaded.m_bCheckNewVersion);
        EXPECT_TRUE(loaded.m_IntranetOption.m_vecRecord.empty());
    }
    {
        ScopedDatVer ver(0x10005);
        CWebLogOption loaded;
        EXPECT_FALSE(loaded.mfn_b_Load(f.Parse(old, "option")));
    }
    {
        // Up to 0x10008 the intranet section may be missing; above it may not.
        std::string noIntranet = DropSection(SaveOption(f, opt), "intranet");
        ScopedDatVer ver8(0x10008);
        CWebLogOption loaded;
        EXPECT_TRUE(loaded.mfn_b_Load(f.Parse(noIntranet, "option")));
        EXPECT_FALSE(loaded.m_bCheckNewVersion);
        // This version takes over from ver8 while both are alive, and the two are undone in
        // reverse order at the end of the block. The text stays the same, so the version alone
        // turns success into failure.
        ScopedDatVer ver9(0x10009);
        EXPECT_FALSE(loaded.mfn_b_Load(f.Parse(noIntranet, "option")));
    }
}

// The gate lies between 0x342FF and 0x34300: the same text without the engine gains it as the
// older version and is left alone as the newer one.
TEST(WebLogOption, OldDataGainsBingOnceAtTheEnd) {
    CWebLogOption opt;
    // The engine is taken out before saving, so one found after the load can only come from the
    // upgrade.
    opt.m_vecSearchEngine.erase(std::remove_if(opt.m_vecSearchEngine.begin(), opt.m_vecSearchEngine.end(),
                                               [](const CSearchEngineData& e) { return e.m_strName == "Bing"; }),
                                opt.m_vecSearchEngine.end());
    SectionFile f;
    std::string text = SaveOption(f, opt);
    {
        ScopedDatVer ver(0x342FF);
        CWebLogOption loaded;  // its built-in engines draw ids too
        // Set after the constructor has drawn its ids, so the next id drawn is 500. The upgrade
        // must take the new engine's id from this counter.
        CSysIDGenerator::mfn_v_SetIDCounter(500);
        ASSERT_TRUE(loaded.mfn_b_Load(f.Parse(text, "option")));
        // A fatal check, because back() below is meaningful only if exactly one engine was
        // appended to those in the text.
        ASSERT_EQ(loaded.m_vecSearchEngine.size(), opt.m_vecSearchEngine.size() + 1);
        const CSearchEngineData& bing = loaded.m_vecSearchEngine.back();
        EXPECT_EQ(bing.m_strName, "Bing");
        EXPECT_EQ(bing.mfn_id_GetID(), 500u);
        ASSERT_EQ(bing.m_vecSpecial.size(), 1u);
        EXPECT_EQ(bing.m_vecSpecial[0].m_vecPhraseHeader, kvector<std::string>{"q="});
        EXPECT_EQ(bing.m_vecSpecial[0].m_strDefCodePageID, "utf8");
        EXPECT_EQ(CountEngine(loaded, "Bing"), 1);

        // Saved and read again as old data, the engine is not added twice.
        std::string upgraded = SaveOption(f, loaded);
        CWebLogOption again;
        // The version is still 0x342FF here, so the upgrade step runs again and must notice the
        // engine that is already listed.
        ASSERT_TRUE(again.mfn_b_Load(f.Parse(upgraded, "option")));
        EXPECT_EQ(CountEngine(again, "Bing"), 1);
        // Also rules out an upgrade that finds the engine but adds its phrase entry a second time.
        EXPECT_EQ(again.m_vecSearchEngine.back().m_vecSpecial.size(), 1u);
    }
    {
        ScopedDatVer ver(0x34300);
        CWebLogOption loaded;
        ASSERT_TRUE(loaded.mfn_b_Load(f.Parse(text, "option")));
        EXPECT_EQ(CountEngine(loaded, "Bing"), 0);
    }
}

// Lists read from data of 0x40600 or older gain today's agent definitions at
// their ends, unsorted (a pattern of a listed name joins that definition);
// the lists of newer data are taken as they stand.
TEST(WebLogOption, OldDataGainsTodaysAgentsAtTheEnds) {
    // Six systems, two browsers and three spiders, in the order in which the load must append
    // them. These counts return below as + 6, + 2 and + 3.
    const char* const kAdded[] = {"Windows 7", "Windows 8", "Windows 8.1", "Windows 10", "Android", "iOS",
                                  "Chrome", "Edge", "Bing Spider", "Yandex Spider", "DuckDuckGo Spider"};
    // Returns the list's end when the name is not there. The auto& parameter lets it serve both
    // the lists changed here and the const ones read later.
    auto named = [](auto& v, const std::string& s) {
        return std::find_if(v.begin(), v.end(), [&](const CAgentSpecialData& d) { return d.m_strName == s; });
    };
    CWebLogOption opt;
    for (kvector<CAgentSpecialData>& v : opt.m_aAgentData)
        for (const char* p : kAdded)
            if (auto it = named(v, p); it != v.end()) v.erase(it);
    auto opera = named(opt.m_aAgentData[emALTBrowser], "Opera");
    ASSERT_NE(opera, opt.m_aAgentData[emALTBrowser].end());
    // With its patterns cut down to one, the "OPR" expected after the load must have been added by
    // it. As the name is still listed, the pattern joins this entry, and the browser list grows by
    // two and not three.
    opera->m_vecIncStr = {"Opera"};
    // Keeps the reduced lists as the measure for the sizes and the order after each load.
    CWebLogOption before = opt;
    SectionFile f;
    const std::string text = SaveOption(f, opt);
    {
        ScopedDatVer ver(0x40600);
        CWebLogOption loaded;
        ASSERT_TRUE(loaded.mfn_b_Load(f.Parse(text, "option")));
        const kvector<CAgentSpecialData>& spiders = loaded.m_aAgentData[emALTSpider];
        const size_t nOld = before.m_aAgentData[emALTSpider].size();
        ASSERT_EQ(spiders.size(), nOld + 3);
        // The entries from the text must keep their places; a load that sorted the list after
        // appending would fail here.
        for (size_t i = 0; i < nOld; ++i)
            EXPECT_EQ(spiders[i].m_strName, before.m_aAgentData[emALTSpider][i].m_strName) << i;
        EXPECT_EQ(spiders[nOld].m_strName, "Bing Spider");
        EXPECT_EQ(spiders[nOld + 2].m_strName, "DuckDuckGo Spider");
        const kvector<CAgentSpecialData>& os = loaded.m_aAgentData[emALTOS];
        ASSERT_EQ(os.size(), before.m_aAgentData[emALTOS].size() + 6);
        // With n systems in the text the new ones take the indexes n to n + 5, so the first of
        // them is six from the end and the last is back().
        EXPECT_EQ(os[os.size() - 6].m_strName, "Windows 7");
        EXPECT_EQ(os.back().m_vecIncStr, (kvector<std::string>{"iPhone", "iPad"}));
        const kvector<CAgentSpecialData>& browsers = loaded.m_aAgentData[emALTBrowser];
        ASSERT_EQ(browsers.size(), before.m_aAgentData[emALTBrowser].size() + 2);
        EXPECT_EQ(named(browsers, "Opera")->m_vecIncStr, (kvector<std::string>{"Opera", "OPR"}));
        EXPECT_EQ(browsers.back().m_strName, "Edge");

        // Read again, nothing is added twice.
        CWebLogOption again;
        // The version is still 0x40600, so the text just saved counts as old data and passes
        // through the same additions again.
        ASSERT_TRUE(again.mfn_b_Load(f.Parse(SaveOption(f, loaded), "option")));
        for (int k : {emALTOS, emALTSpider, emALTBrowser})
            EXPECT_EQ(again.m_aAgentData[k].size(), loaded.m_aAgentData[k].size()) << k;
    }
    {
        // One above the gate: the shortened lists must come back with the sizes they were saved
        // with.
        ScopedDatVer ver(0x40601);
        CWebLogOption loaded;
        ASSERT_TRUE(loaded.mfn_b_Load(f.Parse(text, "option")));
        for (int k : {emALTOS, emALTSpider, emALTBrowser})
            EXPECT_EQ(loaded.m_aAgentData[k].size(), before.m_aAgentData[k].size()) << k;
    }
}

// An empty deflocale is a stored value and not a missing key, so the load succeeds and fills it
// from the number locale. The names "C" and "*" both end up as an empty string, while a name given
// in the text is kept.
TEST(WebLogOption, EmptyDefaultLocaleTakesTheNumberLocaleName) {
    CWebLogOption opt;
    opt.m_strDefLocale = "";
    SectionFile f;
    std::string text = SaveOption(f, opt);
    ASSERT_NE(text.find("deflocale=\"\" \n"), std::string::npos) << text.substr(0, 200);
    ScopedDatVer ver(kdwCurDatFileVer);
    CWebLogOption loaded;
    ASSERT_TRUE(loaded.mfn_b_Load(f.Parse(text, "option")));
    EXPECT_EQ(loaded.m_strDefLocale, "");  // the number locale is "C"
    {
        // The built-in number form has no C library name ("*").
        std::locale saved = g_loc;
        fn_b_SetNumberLocale("no_such_locale_XX");
        CWebLogOption again;
        ASSERT_TRUE(again.mfn_b_Load(f.Parse(text, "option")));
        EXPECT_EQ(again.m_strDefLocale, "") << g_loc.name();
        g_loc = saved;
    }

    // The set loaded above is used again: it holds an empty name by now, so "de_DE.utf8" can only
    // come from the new text.
    opt.m_strDefLocale = "de_DE.utf8";
    ASSERT_TRUE(loaded.mfn_b_Load(f.Parse(SaveOption(f, opt), "option")));
    EXPECT_EQ(loaded.m_strDefLocale, "de_DE.utf8");
}

// There are three outcomes: a known extension gives the index of its group, an unknown one gives
// -1 with the extension still returned, and a path without one gives 0 with a null extension. So 0
// alone does not tell a file of group 0 from a path without an extension.
TEST(WebLogOption, FileTypeOfAPath) {
    CWebLogOption opt;
    opt.m_vecFileType.resize(2);
    opt.m_vecFileType[0].m_vecExt = {"html", "php"};
    opt.m_vecFileType[1].m_vecExt = {"zip", "php"};  // the later group wins
    // The lookup works from a map, so the map must be built again after the extension lists are
    // changed by hand.
    opt.mfn_v_BuildFileTypeMap();
    // The extension is what follows the last dot after the last slash, compared with respect to
    // case. The query is not cut off: in "/q.html?x=a/b" the last slash leaves "b", which has no
    // dot, whereas "/q?f=a.zip" counts as zip. In "/file." the dot is there, so the extension is
    // empty but not null, and the result is -1.
    struct Case {
        const char* text;
        int want;
        const char* ext;  // null: no extension found
    } cases[] = {
        {"/index.html", 0, "html"},
        {"/a.b/file.zip", 1, "zip"},
        {"/x.php", 1, "php"},
        {"/dir/", 0, nullptr},
        {"/v1.2/readme", 0, nullptr},
        {"/a.HTML", -1, "HTML"},
        {"/file.", -1, ""},
        {"/a.exe", -1, "exe"},
        {"", 0, nullptr},
        {"/q.html?x=a/b", 0, nullptr},
        {"/q?f=a.zip", 1, "zip"},
    };
    for (const Case& c : cases) {
        // A value that is not null beforehand, so a null afterwards proves that the call wrote it.
        const char* ext = "unset";
        EXPECT_EQ(opt.mfn_i_GetFileType(c.text, ext), c.want) << c.text;
        if (c.ext)
            EXPECT_STREQ(ext, c.ext) << c.text;
        else
            EXPECT_EQ(ext, nullptr) << c.text;
    }
    const char* ext = "unset";
    EXPECT_EQ(opt.mfn_i_GetFileType(nullptr, ext), 0);
    EXPECT_EQ(ext, nullptr);
}

// Case is ignored, and the answer has its own fixed spelling. A character set name leads to a
// locale name, and a locale name in another case comes back in its proper form, as "zh_tw.big5"
// does. An unknown name gives null.
TEST(WebLogOption, LocaleOfACharacterSetName) {
    CWebLogOption opt;
    struct Case {
        const char* name;
        const char* want;
    } cases[] = {
        {"gb2312", "zh_CN.gb2312"},
        {"GB2312", "zh_CN.gb2312"},
        {"DOS-720", "ar_AE.iso88596"},
        {"dos-720", "ar_AE.iso88596"},
        {"zh_tw.big5", "zh_TW.big5"},
        {"en_us.utf8", "en_US.utf8"},
        {"UTF-8", "utf8"},
        {"no-such-set", nullptr},
    };
    for (const Case& c : cases) {
        const char* got = opt.mfn_pcsz_GetChartSetNameFromLocalName(c.name);
        if (c.want)
            EXPECT_STREQ(got, c.want) << c.name;
        else
            EXPECT_EQ(got, nullptr) << c.name;
    }
}

// Some settings live outside the set, in state shared by the process. The load itself passes on
// the date format; mfn_v_MakeCurrent adds the character set names and the default character set;
// destroying the set takes the names away again.
TEST(WebLogOption, CurrentSetFeedsTheFormattersAndConversions) {
    SectionFile f;
    CWebLogOption stored;
    stored.m_ReportExportOption.m_iDateFormat = 3;
    stored.m_strDefaultCharSet = "zh_CN.GBK";
    stored.m_mapCharSet2LocalID["x-custom"] = "ja_JP.eucjp";
    std::string text = SaveOption(f, stored);
    {
        CWebLogOption opt;
        ScopedDatVer ver(kdwCurDatFileVer);
        ASSERT_TRUE(opt.mfn_b_Load(f.Parse(text, "option")));
        EXPECT_EQ(fn_i_GetDateFormat(), 3);  // the load hands the date order on
        opt.mfn_v_MakeCurrent();
        // Stored as "x-custom" and asked for in another case: the lookup through the current set
        // ignores case too.
        EXPECT_STREQ(fn_pcsz_GetCharsetLocaleName("X-Custom"), "ja_JP.eucjp");
        EXPECT_EQ(fn_s_GetDefaultCharset(), "zh_CN.GBK");
        // The reset reaches the shared date format as well and takes it from 3 back to 0.
        opt.mfn_v_Reset();
        EXPECT_EQ(fn_i_GetDateFormat(), 0);
    }
    // Destroyed: the built-in resolver is back.
    EXPECT_EQ(fn_pcsz_GetCharsetLocaleName("x-custom"), nullptr);
    // Put back by hand, because the default character set is shared too and later tests should not
    // begin with "zh_CN.GBK".
    fn_v_SetDefaultCharset("English");
}

// An unknown name is an ordinary result, -1, but a list number outside the lists, tried here on
// both sides with 4 and -1, throws CKException.
TEST(LogOption, AgentIndexByName) {
    CWebLogOption opt;
    ASSERT_FALSE(opt.m_aAgentData[emALTOS].empty());
    const std::string first = opt.m_aAgentData[emALTOS][0].m_strName;
    EXPECT_EQ(opt.mfn_i_GetAgentIndexByName(first, emALTOS), 0);
    EXPECT_EQ(opt.mfn_i_GetAgentIndexByName("no such agent", emALTBrowser), -1);
    EXPECT_THROW(opt.mfn_i_GetAgentIndexByName(first, 4), CKException);
    EXPECT_THROW(opt.mfn_i_GetAgentIndexByName(first, -1), CKException);
}

}  // namespace
