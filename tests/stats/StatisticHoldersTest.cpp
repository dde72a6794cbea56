/*
 * Checks that new post, account and tag holders start empty, and that a reset of the statistics
 * clears the accounts, with their nested posts, while the tags keep their counts and values.
 */
#include <gtest/gtest.h>

#include "stats/AnalyzeItem.h"
#include "stats/DayOfWeekStatData.h"
#include "stats/StatisticData.h"

TEST(StatisticHolders, NewRecordsAreEmpty) {
    CPostData post;
    EXPECT_EQ(post.m_dwCount0, 0u);
    EXPECT_EQ(post.m_dwCount1, 0u);
    EXPECT_TRUE(post.m_sText0.empty() && post.m_sText1.empty() && post.m_sText2.empty());
    EXPECT_TRUE(post.m_mapCount.empty() && post.m_mapIP.empty());
    CStatisticData stat;
    EXPECT_TRUE(stat.m_mapAccount.empty() && stat.m_mapTag.empty());
    CDayOfWeekStatData weekday;
    (void)weekday;
}

TEST(StatisticHolders, ResetDropsTheAccountsAndKeepsTheTags) {
    CStatisticData stat;
    CAccountData& a = stat.m_mapAccount["alice"];
    a.m_dwCount0 = 3;
    a.m_mapPost["p1"].m_mapCount["w"] = 2;
    a.m_mapPost["p1"].m_mapIP["10.0.0.1"];
    stat.m_mapAccount["bob"].m_mapPost["p2"].m_sText0 = "text";
    stat.m_mapTag["news"].m_dwCount1 = 7;
    stat.m_mapTag["news"].m_mapValue["v"] = 1;
    // Naming a key is enough to insert it, so this tag exists with default contents and makes the
    // expected count 2.
    stat.m_mapTag["sport"];

    stat.mfn_v_Reset();
    EXPECT_TRUE(stat.m_mapAccount.empty());
    // The size is checked first, since the lookups below would quietly recreate a lost tag.
    ASSERT_EQ(stat.m_mapTag.size(), 2u);
    EXPECT_EQ(stat.m_mapTag["news"].m_dwCount1, 7u);
    EXPECT_EQ(stat.m_mapTag["news"].m_mapValue["v"], 1u);
    // A reset holder takes accounts again from scratch.
    EXPECT_EQ(stat.m_mapAccount["alice"].m_dwCount0, 0u);
    EXPECT_TRUE(stat.m_mapAccount["alice"].m_mapPost.empty());
}
