/*
 * Checks how folder templates with names between percent signs expand into output paths. The
 * fixture hands the manager a store with fixed names and record times and a fixed clock, so parts
 * ending in sd, ed and gd have known values. Expand expects success and returns the text; tests of
 * failure or of shared input and output call the manager directly. The date format is global, so
 * it is saved before each test and put back afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/FormatSettings.h"
#include "base/KTime.h"
#include "report/ReportOutputFolderNameMacro.h"

namespace {

// Now: Saturday 1 January 2022, so the week and day-of-year counts start at
// their edge.
CKTime FixedNow() { return CKTime(2022, 1, 1, 8, 9, 10, 0); }

class FolderMacro : public testing::Test {
protected:
    void SetUp() override {
        m_nOldDateFormat = fn_i_GetDateFormat();
        fn_v_SetDateFormat(3);  // day first
        store.m_sProjectName = "My Site";
        store.m_sProfileName = "General Profile";
        store.m_tFirstRecord = CKTime(2024, 3, 5, 14, 7, 9, 0);  // Tuesday
        store.m_tLastRecord = CKTime(2024, 12, 31, 23, 59, 58, 0);  // Tuesday, leap year
        mgr.mfn_v_SetDataManagerPtr(&store);
        // Without a fixed clock the gd parts would change with the day of the run.
        mgr.mfn_v_SetClock(&FixedNow);
    }
    void TearDown() override { fn_v_SetDateFormat(m_nOldDateFormat); }

    std::string Expand(const std::string& s) {
        std::string out;
        EXPECT_TRUE(mgr.mfn_b_CompileFolderMacro(s, out)) << s;
        return out;
    }

    CFolderMacroStore store;
    CReportOutputFolderNameMacroManager mgr;
    int m_nOldDateFormat = 0;
};

}  // namespace

// Day of the year counts from 0: 5 March 2024 is day 31 + 29 + 5 = 65 and gives 064, and 31
// December gives 365. Weekdays count from Sunday as 00. Weeks of the year begin on Sunday, so
// Saturday 1 January 2022 lies in week 00 and the next day in week 01.
TEST_F(FolderMacro, EveryMacroForFixedTimes) {
    struct Case {
        const char* in;
        const char* out;
    };
    // An offset of zero, or a sign with no digits, writes the date; any other offset moves the
    // source silently. So "+1" followed by "+0" prints 06 March, as the earlier move still holds.
    // In "%a b%%dd.sd%" the space ends the first name, which stays as text; the two signs after it
    // then form an empty macro that vanishes, leaving "dd.sd%" as text. One trailing slash is
    // dropped at the end, after expansion: "out/%foo%/" becomes "out//" and then "out/".
    const Case cases[] = {
        {"%projectname%", "My_Site"},
        {"%profilename%", "General Profile"},
        {"reports/%projectname%/%yyyy.gd%-%mm.gd%", "reports/My_Site/2022-01"},
        {"%logstartdate%", "05 Mar 2024"},
        {"%logenddate%", "31 Dec 2024"},
        {"%generationdate%", "01 Jan 2022"},
        {"%GenerationTime%", "01 Jan 2022"},
        // Each date part over the three sources sd | ed | gd.
        {"%yy.sd%|%yy.ed%|%yy.gd%", "24|24|22"},
        {"%yyyy.sd%|%yyyy.ed%|%yyyy.gd%", "2024|2024|2022"},
        {"%am.sd%|%am.ed%|%am.gd%", "Mar|Dec|Jan"},
        {"%mm.sd%|%mm.ed%|%mm.gd%", "03|12|01"},
        {"%dd.sd%|%dd.ed%|%dd.gd%", "05|31|01"},
        {"%dw.sd%|%dw.ed%|%dw.gd%", "02|02|06"},
        {"%dy.sd%|%dy.ed%|%dy.gd%", "064|365|000"},
        {"%hour.sd%|%hour.ed%|%hour.gd%", "14|23|08"},
        {"%min.sd%|%min.ed%|%min.gd%", "07|59|09"},
        {"%sec.sd%|%sec.ed%|%sec.gd%", "09|58|10"},
        {"%wy.sd%|%wy.ed%|%wy.gd%", "09|52|00"},
        {"%wm.sd%|%wm.ed%|%wm.gd%", "1|4|0"},
        {"%aw.sd%|%aw.ed%|%aw.gd%", "Tue|Tue|Sat"},
        {"%YYYY.SD%", "2024"},
        // Day offsets: a whole date with an offset moves its source for the
        // rest of the expansion and writes nothing.
        {"%logstartdate+1%%dd.sd%", "06"},
        {"%logenddate-1%%logenddate%", "30 Dec 2024"},
        {"%generationdate+1%%wy.gd%/%dy.gd%/%dw.gd%/%aw.gd%", "01/001/00/Sun"},
        {"%logstartdate+1%%logstartdate+0%", "06 Mar 2024"},
        {"%logstartdate-%", "05 Mar 2024"},
        {"%logstartdate+1%%dd.ed%|%dd.gd%", "31|01"},
        {"%logenddate+1%%yyyy.ed%", "2025"},
        // An offset on any other macro is read and ignored.
        {"%yy.gd+5%", "22"},
        {"%projectname-2x%", "My_Site"},
        // A huge offset is held to the 32-bit range; dates stop at year 9999.
        {"%logstartdate+99999999999999999999%%yyyy.sd%", "9999"},
        {"%yy.sd+99999999999999999999%", "24"},
        // Text, unknown names and lone signs.
        {"%foo%", ""},
        {"%%", ""},
        {"%+1%", ""},
        {"%a b%", "%a b%"},
        {"%a\xc3\xa9%", "%a\xc3\xa9%"},
        {"50%", "50%"},
        {"a%b%c", "ac"},
        {"%a b%%dd.sd%", "%a bdd.sd%"},
        {"out/", "out"},
        {"out//", "out/"},
        {"out/%foo%/", "out/"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Expand(c.in), c.out) << c.in;
}

TEST_F(FolderMacro, WholeDatesFollowTheDateOrder) {
    // The setting is read at expansion time: changing it between calls reorders whole dates
    // without setting up the manager again.
    fn_v_SetDateFormat(4);
    EXPECT_EQ(Expand("%logstartdate%"), "Mar 05 2024");
    fn_v_SetDateFormat(0);
    EXPECT_EQ(Expand("%logstartdate%"), "2024 Mar 05");
}

TEST_F(FolderMacro, IdentifiersAndNames) {
    mgr.mfn_b_Init();
    EXPECT_EQ(mgr.mfn_s_GetStrByID(emFMProjectName), "projectname");
    EXPECT_EQ(mgr.mfn_s_GetStrByID(emFMGenerationDate), "generationdate");
    // Two names share this ID, so going from ID to name gives back "generationdate" and not the
    // name that was looked up.
    EXPECT_EQ(mgr.mfn_e_GetIDByStr("generationtime"), emFMGenerationDate);
    // From 6 on, IDs run in threes, sd, ed and gd for each date part, in the order of the table
    // above. "hour" is the eighth part: 6 + 7 * 3 = 27. The thirteenth, "aw", ends at 44, so 45
    // has no name.
    EXPECT_EQ(mgr.mfn_s_GetStrByID(static_cast<EFolderMacro>(6)), "yy.sd");
    EXPECT_EQ(mgr.mfn_s_GetStrByID(static_cast<EFolderMacro>(27)), "hour.sd");
    EXPECT_EQ(mgr.mfn_s_GetStrByID(static_cast<EFolderMacro>(40)), "wm.ed");
    EXPECT_EQ(mgr.mfn_s_GetStrByID(emFMLast), "aw.gd");
    for (int id = 1; id <= emFMLast; ++id) {
        const std::string s = mgr.mfn_s_GetStrByID(static_cast<EFolderMacro>(id));
        EXPECT_EQ(mgr.mfn_e_GetIDByStr(s.c_str()), id) << s;
    }
    EXPECT_EQ(mgr.mfn_s_GetStrByID(emFMNone), "");
    EXPECT_EQ(mgr.mfn_s_GetStrByID(static_cast<EFolderMacro>(45)), "");
    // This lookup is case-sensitive, while expansion also accepts "%YYYY.SD%".
    EXPECT_EQ(mgr.mfn_e_GetIDByStr("ProjectName"), emFMNone);  // exact
    EXPECT_EQ(mgr.mfn_e_GetIDByStr(""), emFMNone);
    EXPECT_EQ(mgr.mfn_e_GetIDByStr(nullptr), emFMNone);
}

TEST_F(FolderMacro, MacrosOfTheStoreFailWithoutOne) {
    mgr.mfn_v_SetDataManagerPtr(nullptr);
    std::string out;
    // Generation dates need just the clock, and an unknown name expands to nothing, so this
    // template succeeds without a store.
    EXPECT_TRUE(mgr.mfn_b_CompileFolderMacro("r/%yyyy.gd%/%generationdate%/%foo%", out));
    EXPECT_EQ(out, "r/2022/01 Jan 2022");
    for (const char* s : {"x/%dd.sd%/y", "x/%logenddate%", "x/%projectname%", "x/%profilename%"}) {
        EXPECT_FALSE(mgr.mfn_b_CompileFolderMacro(s, out)) << s;
        EXPECT_EQ(out, "x/") << s;  // as far as it was written
    }
}

// The output may be the same string as the input, so the result can't be built in it while the
// template is still being read.
TEST_F(FolderMacro, ResultMayBeTheInput) {
    std::string s = "a/%projectname%/";
    EXPECT_TRUE(mgr.mfn_b_CompileFolderMacro(s, s));
    EXPECT_EQ(s, "a/My_Site");
}

// Names come from settings anyone with the data file or the command line can
// write: whatever they hold, each expands to exactly one component under the
// configured folder.
TEST_F(FolderMacro, HostileNamesStayInsideTheFolder) {
    // Besides path parts, the list has an empty name, a line break and a value that itself looks
    // like a macro.
    const char* const names[] = {"../../etc", "a/b", "<b>", "..", ".", "", "/", "a\\..\\b", "x\n/..", "%projectname%"};
    const std::string kRoot = "/srv/reports/";
    for (const char* name : names) {
        store.m_sProjectName = name;
        store.m_sProfileName = name;
        const std::string out = Expand(kRoot + "%projectname%/%profilename%");
        ASSERT_EQ(out.compare(0, kRoot.size(), kRoot), 0) << out;
        std::vector<std::string> parts;
        size_t p = kRoot.size();
        // Cuts at each slash after the root, keeping empty pieces, so a slash let through from a
        // name shows up as an extra part and an empty name as an empty one.
        for (size_t q; (q = out.find('/', p)) != std::string::npos; p = q + 1) parts.push_back(out.substr(p, q - p));
        parts.push_back(out.substr(p));
        ASSERT_EQ(parts.size(), 2u) << "name [" << name << "] gave " << out;
        for (const std::string& part : parts) {
            EXPECT_NE(part, "") << name;
            EXPECT_NE(part, ".") << name;
            EXPECT_NE(part, "..") << name;
            EXPECT_EQ(part.find('\\'), std::string::npos) << name;
            EXPECT_EQ(part.find('\n'), std::string::npos) << name;
        }
    }
    // Slashes become underscores, while dots inside a longer name stay.
    store.m_sProjectName = "../../etc";
    store.m_sProfileName = "../../etc";
    EXPECT_EQ(Expand("%projectname%|%profilename%"), ".._.._etc|.._.._etc");
    // The two macros differ here: angle brackets are replaced in the project name and kept in the
    // profile name, as are its spaces.
    store.m_sProjectName = "<b>";
    store.m_sProfileName = "<b> 2";
    EXPECT_EQ(Expand("%projectname%|%profilename%"), "_b_|<b> 2");
    // Names made up of dots alone have each dot replaced, since "." and ".." would mean a folder
    // and its parent.
    store.m_sProjectName = "..";
    store.m_sProfileName = ".";
    EXPECT_EQ(Expand("%projectname%|%profilename%"), "__|_");
}
