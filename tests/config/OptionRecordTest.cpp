// The small option records: defaults, clamps on loading, the version gate
// of "displayfileaslink", the date-format comment block and round trips.
#include <gtest/gtest.h>

#include <string>

#include "config/AnalyzeOption.h"
#include "config/CookieOption.h"
#include "config/DNSOptionData.h"
#include "config/DatabaseOption.h"
#include "config/PageTitleOption.h"
#include "config/ReportExportOption.h"
#include "tests/config/SectionFile.h"

namespace {

using kvsatest::DropLine;
using kvsatest::RoundTrip;
using kvsatest::ScopedDatVer;
using kvsatest::SectionFile;

// Builds a complete section around the two values under test. They are passed as text so that a
// case can hold "nan". The fixed limit 7 and depth -3 differ from the defaults 100 and 20, which
// shows that they were really read.
std::string AnalyzeText(const std::string& cpu, const std::string& factor) {
    return "<analyze>\nconverfilenametolowcase=1\nignoreparameter=0\ntrackfilelimit=7\nmaxpathdepth=-3\n"
           "cpupercent=" +
           cpu + "\ndatasavefactor=" + factor + "\n</analyze>\n";
}

// Out-of-range values do not fail the load. The CPU share is brought into 0.05 to 1.0 and the save
// factor into 1 to 100, with both ends allowed: "0.01" becomes 0.05, "2.5" becomes 1.0, "-3"
// becomes 1 and "500" becomes 100.
TEST(AnalyzeOption, ClampsCPUShareAndSaveFactorOnLoad) {
    // The "nan" row needs its own care in the loader: NaN compares false with both limits, so a
    // plain check of "below 0.05" or "above 1.0" would let it pass. The expected result is the
    // lower limit.
    struct Case {
        const char* cpu;
        const char* factor;
        double wantCPU;
        int wantFactor;
    } cases[] = {
        {"0.01", "-3", 0.05, 1},    {"2.5", "500", 1.0, 100}, {"0.5", "0", 0.5, 1},
        {"0.05", "100", 0.05, 100}, {"1.0", "1", 1.0, 1},     {"nan", "101", 0.05, 100},
    };
    for (const Case& c : cases) {
        SectionFile f;
        CAnalyzeOption opt;
        ASSERT_TRUE(opt.mfn_b_Load(f.Parse(AnalyzeText(c.cpu, c.factor), "analyze"))) << c.cpu;
        EXPECT_DOUBLE_EQ(opt.m_dCPUPercent, c.wantCPU) << c.cpu;
        EXPECT_EQ(opt.m_iDataSaveFactor, c.wantFactor) << c.factor;
        // Limit and depth are taken unchanged.
        EXPECT_EQ(opt.m_iTrackFileLimit, 7);
        EXPECT_EQ(opt.m_iMaxPathDepth, -3);
    }
}

TEST(AnalyzeOption, SavesInKeyOrderAndFailsOnLastKeyMissing) {
    SectionFile f;
    CAnalyzeOption opt;
    // Saves an untouched object, so the text below fixes the default values as well as the key
    // order.
    std::string text = f.Save("analyze", [&](CConfigNode* p) { return opt.mfn_b_Save(p); });
    EXPECT_NE(text.find("converfilenametolowcase=0\n\t\tignoreparameter=1\n\t\ttrackfilelimit=100\n"
                        "\t\tmaxpathdepth=20\n\t\tcpupercent=1.000000\n\t\tdatasavefactor=2\n"),
              std::string::npos)
        << text;

    CAnalyzeOption loaded;
    // The value 1 is neither the default 100 nor the 7 in the text, so the check after the failed
    // load shows that the object was written to. A failed load may leave a record partly filled.
    loaded.m_iTrackFileLimit = 1;
    EXPECT_FALSE(loaded.mfn_b_Load(f.Parse(DropLine(AnalyzeText("0.5", "3"), "datasavefactor"), "analyze")));
    EXPECT_EQ(loaded.m_iTrackFileLimit, 7);  // read before the missing key
}

// The four item counts are all different, so two keys mixed up in save or load would show.
TEST(ReportExportOption, CommentBlockAndRoundTrip) {
    CReportExportOption opt, loaded;
    opt.m_b3DChart = false;
    opt.m_bDisplayFileAsLink = false;
    opt.m_iDateFormat = 3;
    opt.m_iItemCountInTable = 9;
    opt.m_iItemCountInLineChart = 8;
    opt.m_iItemCountInHorzBarChart = 7;
    opt.m_iItemCountInPieChart = -1;  // not clamped
    std::string text;
    ASSERT_TRUE(RoundTrip(opt, loaded, "reportexport", &text));
    // The explanation sits directly between "3dchart" and "dateformat", with its lines one tab
    // less indented than the keys. The whole run is compared at once, so moving the block or a key
    // breaks the match.
    EXPECT_NE(text.find("3dchart=0\n"
                        "\t# Date Format :\n\t# 0 : Auto detect\n\t# 1 : YMD\n\t# 2 : YDM\n"
                        "\t# 3 : DMY\n\t# 4 : MDY\n\t# \n"
                        "\t\tdateformat=3\n"),
              std::string::npos)
        << text;
    EXPECT_FALSE(loaded.m_b3DChart);
    EXPECT_FALSE(loaded.m_bDisplayFileAsLink);
    EXPECT_EQ(loaded.m_iDateFormat, 3);
    EXPECT_EQ(loaded.m_iItemCountInTable, 9);
    EXPECT_EQ(loaded.m_iItemCountInLineChart, 8);
    EXPECT_EQ(loaded.m_iItemCountInHorzBarChart, 7);
    EXPECT_EQ(loaded.m_iItemCountInPieChart, -1);
}

// Data of version 0x30301 on must hold the key, while data of 0x30300 may lack it and then keeps
// the value the object already had.
TEST(ReportExportOption, DisplayFileAsLinkIsGatedByVersion) {
    SectionFile f;
    CReportExportOption opt;
    opt.m_bDisplayFileAsLink = false;
    // The key is cut out of a real saved section, so its absence is the only thing that can make
    // the load fail.
    std::string text =
        DropLine(f.Save("reportexport", [&](CConfigNode* p) { return opt.mfn_b_Save(p); }), "displayfileaslink");
    {
        ScopedDatVer ver(0x30300);
        CReportExportOption loaded;
        // The field is first set to false and then reset, so the true seen after loading comes
        // from the reset and not from the constructor.
        loaded.m_bDisplayFileAsLink = false;
        loaded.mfn_v_Reset();
        ASSERT_TRUE(loaded.mfn_b_Load(f.Parse(text, "reportexport")));
        EXPECT_TRUE(loaded.m_bDisplayFileAsLink);
    }
    {
        // Same text, one version later: the missing key is now an error.
        ScopedDatVer ver(0x30301);
        CReportExportOption loaded;
        EXPECT_FALSE(loaded.mfn_b_Load(f.Parse(text, "reportexport")));
    }
}

TEST(OptionRecords, RoundTripsOfThePlainRecords) {
    CGetPageTitleOption title, titleBack;
    title.m_bCacheTitle = false;
    // Above 2147483647, the largest signed 32-bit number, so the value survives only if it is
    // written and read as unsigned.
    title.m_dwCacheDays = 4000000000u;
    title.m_dwCacheCount = 3;
    ASSERT_TRUE(RoundTrip(title, titleBack, "pagetitle"));
    EXPECT_FALSE(titleBack.m_bCacheTitle);
    EXPECT_EQ(titleBack.m_dwCacheDays, 4000000000u);
    EXPECT_EQ(titleBack.m_dwCacheCount, 3u);

    CDNSOptionData dns, dnsBack;
    dns.m_dwQueryThreadCount = 2;
    dns.m_bIgnoreLastOctetOfIP = true;
    ASSERT_TRUE(RoundTrip(dns, dnsBack, "dns"));
    EXPECT_EQ(dnsBack.m_dwQueryThreadCount, 2u);
    EXPECT_TRUE(dnsBack.m_bIgnoreLastOctetOfIP);
    // Not set above; the default of 15 passes through the file.
    EXPECT_EQ(dnsBack.m_dwCacheExpiredDays, 15u);

    CCookieOption cookie, cookieBack;
    cookie.m_iVisitorIDMode = 1;
    // Quotes and a word in angle brackets have a meaning of their own in the section text, so the
    // value comes back whole only if the writer and the reader agree on how to treat them.
    cookie.m_strIdentText = "SESSION \"id\" <x>";
    ASSERT_TRUE(RoundTrip(cookie, cookieBack, "cookieoption"));
    EXPECT_EQ(cookieBack.m_iVisitorIDMode, 1);
    EXPECT_EQ(cookieBack.m_strIdentText, cookie.m_strIdentText);

    SectionFile f;
    CDatabaseOption db;
    // "mode" is the one key needed here, and the empty section below fails without it.
    ASSERT_TRUE(db.mfn_b_Load(f.Parse("<database>\nmode=1\n</database>\n", "database")));
    EXPECT_EQ(db.m_iMode, 1);
    EXPECT_FALSE(db.mfn_b_Load(f.Parse("<database>\n</database>\n", "database")));
}

}  // namespace
