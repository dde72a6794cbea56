/*
 * Checks the classifier's record types on hand-filled objects: their defaults, copying and
 * equality, the order by name, and the splitting and sorting of advertisement paths and queries.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "classify/AdvertisingDefinition.h"
#include "classify/AgentSpecialData.h"
#include "classify/FileType.h"
#include "classify/SearchEngineData.h"

TEST(Records, Defaults) {
    CSearchEngineSpecialData s;
    EXPECT_EQ(s.m_strDefCodePageID, "en_us");
    EXPECT_TRUE(s.m_strURLID.empty() && s.m_strCodePageHeader.empty() && s.m_vecPhraseHeader.empty());
    CAgentSpecialData a;
    CSearchEngineData e;
    CFileType f;
    EXPECT_EQ(a.mfn_id_GetID(), 0u);
    EXPECT_EQ(e.mfn_id_GetID(), 0u);
    EXPECT_EQ(f.mfn_id_GetID(), 0u);
    CAdvertisingDefinition d;
    EXPECT_EQ(d, CAdvertisingDefinition());
    EXPECT_TRUE(d.m_strName.empty() && d.m_strClickQuery.empty());
}

TEST(Records, AgentCopyAndLowerCase) {
    CAgentSpecialData a;
    a.m_strName = "Opera";
    a.m_strLinkText = "http://www.opera.com/";
    a.m_vecIncStr = {"Opera", "OPR/"};
    a.mfn_v_GenerateLowerIncStr();
    EXPECT_EQ(a.m_vecLowerIncStr, (kvector<std::string>{"opera", "opr/"}));
    CAgentSpecialData b(a);
    // Equality ignores the lower-case list: b equals a although its own list is empty. A copy
    // needs mfn_v_GenerateLowerIncStr again before that list can be used.
    EXPECT_EQ(b, a);
    EXPECT_EQ(b.m_strLinkText, a.m_strLinkText);
    EXPECT_TRUE(b.m_vecLowerIncStr.empty());  // not copied
    b.m_vecIncStr.push_back("x");
    EXPECT_FALSE(b == a);
}

TEST(Records, NameOrderIgnoresCase) {
    CAgentSpecialData x, y;
    x.m_strName = "voila";
    y.m_strName = "VOILA";
    // False both ways means that the names rank as equal, as a sort needs.
    EXPECT_FALSE(fn_i_CompareAgentSpecialData(x, y));
    EXPECT_FALSE(fn_i_CompareAgentSpecialData(y, x));
    y.m_strName = "Web";
    // By bytes "Web" would come first, since 'W' is 0x57 and 'v' is 0x76.
    EXPECT_TRUE(fn_i_CompareAgentSpecialData(x, y));
    CSearchEngineData e1, e2;
    e1.m_strName = "iAsk";
    e2.m_strName = "InfoSeek";
    EXPECT_TRUE(fn_i_CompareSearchEngineData(e1, e2));
}

TEST(Records, AdvertisementParse) {
    struct Case {
        const char* click;
        const char* path;
        const char* query;
    } cases[] = {
        {"/go/ad1", "/go/ad1", ""},
        {"/go/ad1?", "/go/ad1", ""},
        {"/go?id=1?x=2", "/go", "id=1?x=2"},
        {"", "", ""},
    };
    // The first '?' splits the text and later ones stay in the query, so "/go?id=1?x=2" gives
    // "id=1?x=2". Click string and file name get the same text and must split alike.
    for (const auto& c : cases) {
        CAdvertisingDefinition d;
        d.m_strClickString = c.click;
        d.m_strFileName = c.click;
        d.mfn_v_Parse();
        EXPECT_EQ(d.m_strClickPath, c.path) << c.click;
        EXPECT_EQ(d.m_strClickQuery, c.query) << c.click;
        EXPECT_EQ(d.m_strFilePath, c.path) << c.click;
        EXPECT_EQ(d.m_strFileQuery, c.query) << c.click;
    }
}

TEST(Records, AdSortOrder) {
    // The path decides first and the query only between equal paths, so "/b" comes last although
    // its query is empty.
    kvector<CAdSortItem> v = {{"/b", "", 0}, {"/a", "z", 1}, {"/a", "", 2}, {"/a", "m", 3}};
    std::sort(v.begin(), v.end(), fn_i_CompareAdSortItem);
    EXPECT_EQ(v[0].m_iIndex, 2);  // an empty query sorts first
    EXPECT_EQ(v[1].m_iIndex, 3);
    EXPECT_EQ(v[2].m_iIndex, 1);
    EXPECT_EQ(v[3].m_iIndex, 0);
}
