// Schedule records: the next-run computation with its month-end rules, the
// run line of a command, and the schedule files.
#include <gtest/gtest.h>

#include <string>

#include "config/ScheduleData.h"
#include "tests/config/SectionFile.h"

namespace {

using kvsatest::CountOf;
using kvsatest::DropLine;
using kvsatest::DropSection;
using kvsatest::ReadFile;
using kvsatest::TempDir;
using kvsatest::WriteFile;

// Pins how a schedule item picks its next run, what running a command writes to the log, and what
// survives saving and loading schedules. The time tests pass the current time in as an argument,
// so results don't depend on the clock. The file tests share SampleData: one filled item and one
// default item are saved to a temporary directory, the text is inspected, and it is loaded back
// whole or with parts cut out. Hours default to 10:00, which the month-end rows rely on.
CKTime At(int y, int mo, int d, int h = 10, int mi = 0, int s = 0) { return CKTime(y, mo, d, h, mi, s); }

TEST(ScheduleItem, NextRunTime) {
    // The expected result is the first start-plus-steps time that is not before now. Five hours
    // before noon is 07:00, and steps of two hours give 09:00, 11:00 and 13:00, hence now + 3600.
    // A step landing exactly on now counts, as the span 0 row shows: 11:00 plus one hour is 12:00.
    // Two weeks from February 1 passes February 15, February 29 and March 14 before reaching March
    // 28.
    const CKTime now = At(2024, 3, 15, 12, 0, 0);
    struct Case {
        const char* what;
        CKTime start;
        uint32_t span;
        int unit;
        CKTime want;
    } cases[] = {
        {"start in the future", At(2024, 3, 20), 1, emSSUDay, At(2024, 3, 20)},
        {"start now", now, 1, emSSUDay, now},
        {"2 hours, start 5 h ago", now - 5 * 3600, 2, emSSUHour, now + 3600},
        {"15 minutes", At(2024, 3, 15, 11, 50), 15, emSSUMinute, At(2024, 3, 15, 12, 5)},
        {"1 minute, start years ago", At(2004, 3, 15, 11, 59, 30), 1, emSSUMinute, At(2024, 3, 15, 12, 0, 30)},
        {"3 days", At(2024, 3, 1), 3, emSSUDay, At(2024, 3, 16)},
        {"unknown unit counts as days", At(2024, 3, 1), 3, 9, At(2024, 3, 16)},
        {"2 weeks", At(2024, 2, 1), 2, emSSUWeek, At(2024, 3, 28)},
        {"span 0 counts as 1", At(2024, 3, 15, 11), 0, emSSUHour, At(2024, 3, 15, 12)},
        {"monthly ignores the span", At(2024, 1, 15, 13), 5, emSSUMonth, At(2024, 3, 15, 13)},
    };
    for (const Case& c : cases) {
        CScheduleItem item;
        item.m_StartTime = c.start;
        item.m_dwSpan = c.span;
        item.m_iSpanUnit = c.unit;
        item.mfn_v_RefreshNextRunTime(now);
        EXPECT_EQ(item.m_NextRunTime.GetTime(), c.want.GetTime()) << c.what;
    }
}

// Steps are counted from the start date, not from the last clamped result: January 31 gives
// February 29 in 2024, yet March 31 for the month after. The time of day also decides. With a
// 10:00 start, April 30 at 11:00 is past that month's run and moves on to May 31, while September
// 30 at 09:00 still gets the run one hour later.
TEST(ScheduleItem, MonthlyStepKeepsTheStartDayAndClampsToMonthEnd) {
    struct Case {
        CKTime start;
        CKTime now;
        CKTime want;
    } cases[] = {
        {At(2023, 1, 31), At(2023, 2, 10), At(2023, 2, 28)},  // February of a common year
        {At(2024, 1, 31), At(2024, 2, 10), At(2024, 2, 29)},  // leap year
        {At(2100, 1, 31), At(2100, 2, 10), At(2100, 2, 28)},  // divisible by 100: no leap
        {At(2000, 1, 31), At(2000, 2, 10), At(2000, 2, 29)},  // divisible by 400: leap
        {At(2024, 3, 31), At(2024, 4, 5), At(2024, 4, 30)},  // a 30-day month
        {At(2024, 1, 31), At(2024, 3, 1), At(2024, 3, 31)},  // back to the 31st after February
        {At(2024, 1, 31), At(2024, 4, 30, 11), At(2024, 5, 31)},  // after the 30th at 10:00
        {At(2024, 12, 31), At(2025, 1, 2), At(2025, 1, 31)},  // December to January
        {At(2024, 8, 31), At(2024, 9, 30, 9), At(2024, 9, 30)},
    };
    for (const Case& c : cases) {
        CScheduleItem item;
        item.m_StartTime = c.start;
        item.m_iSpanUnit = emSSUMonth;
        item.mfn_v_RefreshNextRunTime(c.now);
        // The day is compared apart from the full time, so a failure shows whether the date or
        // just the hour is off. The message carries the start's day index to identify the row.
        EXPECT_EQ(item.m_NextRunTime.GetDayIdx(), c.want.GetDayIdx()) << c.start.GetDayIdx();
        EXPECT_EQ(item.m_NextRunTime.GetTime(), c.want.GetTime()) << c.start.GetDayIdx();
    }
}

TEST(CommandItem, RunLogsTheProgramButNeverItsParameters) {
    kvsatest::CapturedRunLog log;
    CCommandItem withSecret;
    withSecret.m_strApp = "/usr/bin/rsync";
    withSecret.m_strParam = "-p hunter2 --dest x";
    EXPECT_EQ(withSecret.mfn_dw_Run(true), 0u);
    CCommandItem otherParams;
    otherParams.m_strApp = "/usr/bin/tool";
    // Here the secret is glued to its option, unlike the separate word above, so hiding must cover
    // the whole parameter string rather than single words.
    otherParams.m_strParam = "-pw=hunter3";
    otherParams.mfn_dw_Run(false);
    CCommandItem noParams;
    noParams.m_strApp = "/bin/true";
    noParams.mfn_dw_Run(false);
    std::string text = log.Text();
    EXPECT_NE(text.find("Running command item = /usr/bin/rsync ( parameters are hidden, for security )"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Running command item = /usr/bin/tool ( parameters are hidden, for security )"),
              std::string::npos);
    // The newline right after the path proves that a command without parameters gets no note about
    // hidden ones.
    EXPECT_NE(text.find("Running command item = /bin/true\n"), std::string::npos);
    // Both secrets begin with this word, so one search covers the two commands.
    EXPECT_EQ(text.find("hunter"), std::string::npos);
}

// Builds the shared fixture. The values sit where a careless reader or writer would lose them: a
// negative priority, a site id above the signed 32-bit maximum of 2147483647, and
// default-constructed elements beside filled ones. The tests below count sections and compare
// fields against these values, so a change here must be carried over to them.
CScheduleData SampleData() {
    CScheduleData data;
    CScheduleItem item;
    item.mfn_v_SetID(7);
    item.m_strName = "nightly";
    item.m_StartTime = At(2024, 1, 31, 2);
    item.m_NextRunTime = At(2040, 2, 29, 2);  // past 2038: times are 64-bit
    item.m_dwSpan = 1;
    item.m_iSpanUnit = emSSUMonth;
    item.m_iPriority = -2;
    item.m_dwDelayBetweenProfiles = 60;
    CAnalyseItem site;
    site.m_bIsSite = true;
    site.m_dwSiteID = 4000000000u;
    item.m_vecAnalyseItem = {site, CAnalyseItem()};
    CCommandItem cmd;
    cmd.m_strApp = "/usr/local/bin/fetch";
    cmd.m_strFolder = "/tmp";
    cmd.m_strParam = "-p secret";
    item.m_vecPreProcessingCommand = {cmd};
    data.m_vecScheduleItem = {item, CScheduleItem()};
    data.m_Option.m_strUser = "ab";
    data.m_Option.m_strPassword = "pw";
    data.m_bDebugMode = true;
    return data;
}

TEST(ScheduleData, FileRoundTrip) {
    TempDir dir;
    const std::string path = dir.file("schedule.ml");
    CScheduleData data = SampleData();
    ASSERT_TRUE(fn_b_SaveScheduleData(path, data));
    std::string text = ReadFile(path);
    // The password is stored scrambled, as 1115 for user ab and password pw, so changing either
    // one in SampleData can change this text.
    EXPECT_NE(text.find("password=\"1115\""), std::string::npos);
    EXPECT_EQ(CountOf(text, "<scheduleitem>"), 2);
    // Both analyse items come from the first schedule item; the default one adds none. An empty
    // list writes no section, as the zero count of post-processing commands shows.
    EXPECT_EQ(CountOf(text, "<analyseitem>"), 2);
    EXPECT_EQ(CountOf(text, "<preprocessingcommand>"), 1);
    EXPECT_EQ(CountOf(text, "<postprocessingcommand>"), 0);
    // The order in the file is fixed: the last item closes before the option section opens, and
    // debugmode follows that section.
    EXPECT_LT(text.rfind("</scheduleitem>"), text.find("<option>"));
    EXPECT_LT(text.find("</option>"), text.find("debugmode=1"));

    CScheduleData back;
    ASSERT_TRUE(fn_b_LoadScheduleData(path, back));
    ASSERT_EQ(back.m_vecScheduleItem.size(), 2u);
    const CScheduleItem& item = back.m_vecScheduleItem[0];
    EXPECT_EQ(item.mfn_id_GetID(), 7u);
    EXPECT_EQ(item.m_strName, "nightly");
    EXPECT_EQ(item.m_StartTime, At(2024, 1, 31, 2));
    EXPECT_EQ(item.m_NextRunTime, At(2040, 2, 29, 2));
    EXPECT_EQ(item.m_iSpanUnit, emSSUMonth);
    EXPECT_EQ(item.m_iPriority, -2);
    EXPECT_EQ(item.m_dwDelayBetweenProfiles, 60u);
    ASSERT_EQ(item.m_vecAnalyseItem.size(), 2u);
    EXPECT_TRUE(item.m_vecAnalyseItem[0].m_bIsSite);
    EXPECT_EQ(item.m_vecAnalyseItem[0].m_dwSiteID, 4000000000u);
    ASSERT_EQ(item.m_vecPreProcessingCommand.size(), 1u);
    EXPECT_EQ(item.m_vecPreProcessingCommand[0].m_strParam, "-p secret");
    EXPECT_TRUE(item.m_vecPostProcessingCommand.empty());
    // The second item was saved with defaults, so it must return with empty lists and a span of
    // one day, not with values left over from the first item.
    const CScheduleItem& empty = back.m_vecScheduleItem[1];
    EXPECT_TRUE(empty.m_vecAnalyseItem.empty() && empty.m_vecPreProcessingCommand.empty());
    EXPECT_EQ(empty.m_dwSpan, 1u);
    EXPECT_EQ(empty.m_iSpanUnit, emSSUDay);
    EXPECT_EQ(back.m_Option.m_strPassword, "pw");
    EXPECT_TRUE(back.m_bDebugMode);

    // Items file: only the items.
    const std::string itemsPath = dir.file("items.ml");
    ASSERT_TRUE(fn_b_SaveScheduleItems(itemsPath, data.m_vecScheduleItem));
    EXPECT_EQ(ReadFile(itemsPath).find("<option>"), std::string::npos);
    // Starting with three elements shows that loading replaces the list; appending would give
    // five.
    kvector<CScheduleItem> items(3);
    ASSERT_TRUE(fn_b_LoadScheduleItems(itemsPath, items));
    EXPECT_EQ(items.size(), 2u);
}

TEST(ScheduleData, RequiredPartsAndFailedLoadsReset) {
    TempDir dir;
    const std::string path = dir.file("schedule.ml");
    ASSERT_TRUE(fn_b_SaveScheduleData(path, SampleData()));
    const std::string text = ReadFile(path);

    CScheduleData back;
    // The debugmode line is optional: without it the load succeeds and the flag is false, although
    // the saved data had it true.
    WriteFile(path, DropLine(text, "debugmode="));
    ASSERT_TRUE(fn_b_LoadScheduleData(path, back));
    EXPECT_FALSE(back.m_bDebugMode);

    // DropSection removes every matching section, while DropLine removes just the first matching
    // line, so one incomplete item is enough to fail the whole load. The last text opens a section
    // that never closes.
    for (const std::string& broken :
         {DropSection(text, "option"), DropLine(text, "delaybetweenprofiles="), DropLine(text, "profileid="),
          DropLine(text, "param="), std::string("<scheduleitem>\n")}) {
        WriteFile(path, broken);
        // The target is filled beforehand, so the empty list and user below prove that a failed
        // load clears old data instead of leaving it or a half-read mix.
        CScheduleData failed = SampleData();
        EXPECT_FALSE(fn_b_LoadScheduleData(path, failed)) << broken.substr(0, 80);
        EXPECT_TRUE(failed.m_vecScheduleItem.empty());
        EXPECT_EQ(failed.m_Option.m_strUser, "");
    }
    CScheduleData none;
    EXPECT_FALSE(fn_b_LoadScheduleData(dir.file("missing.ml"), none));
    kvector<CScheduleItem> items;
    WriteFile(path, DropLine(text, "spanunit="));
    EXPECT_FALSE(fn_b_LoadScheduleItems(path, items));
}

}  // namespace
