#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "tests/testutil/TestUtil.h"

namespace {

// A parser with the full option table, fed the given arguments.
struct Parsed {
    AnyOption opt;
    explicit Parsed(std::vector<std::string> args) {
        fn_b_InitAnyOption(opt);
        args.insert(args.begin(), "kvsa");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        opt.processCommandArgs(static_cast<int>(argv.size()), argv.data());
    }
    std::string Value(const char* name) const {
        const char* v = opt.getValue(name);
        return v ? v : "<unset>";
    }
};

}  // namespace

TEST(CommandLine, ValueForms) {
    struct Case {
        std::vector<std::string> args;
        const char* name;
        std::string value;
    } cases[] = {
        {{"--table", "30"}, "table", "30"},
        {{"-e30"}, "table", "30"},
        {{"-e=30"}, "table", "30"},
        {{"-e", "30"}, "table", "30"},
        {{"--table=30"}, "table", "30"},
        {{"--table"}, "table", "<unset>"},
        {{"-e"}, "table", "<unset>"},
        {{"-f1=/var/log/x"}, "logfile", "1=/var/log/x"},
        {{"-f1=/var/log/x"}, "f1", "<unset>"},
        {{"--logfile=/a", "--logfile=/b"}, "logfile", "/b"},
        {{"-f", "/a", "--logfile=/b"}, "logfile", "/b"},
        {{"--logfile2=/b"}, "logfile2", "/b"},
        {{"--f99=/z"}, "f99", "/z"},
        {{"--f100=/z"}, "f100", "<unset>"},
        {{"--output", "--weird"}, "output", "--weird"},
        {{"-gqf/var/log/x"}, "logfile", "/var/log/x"},
        {{"--unknown=1", "stray", "-Z"}, "unknown", "<unset>"},
        {{"--timerange=custom=x"}, "timerange", "custom=x"},
    };
    for (const auto& c : cases) {
        Parsed p(c.args);
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        EXPECT_EQ(p.Value(c.name), c.value) << joined;
    }
}

TEST(CommandLine, FlagsAndGroups) {
    Parsed p({"-gqf/var/log/x"});
    EXPECT_TRUE(p.opt.getFlag("debug"));
    EXPECT_TRUE(p.opt.getFlag('q'));
    EXPECT_FALSE(p.opt.getFlag("help"));
    EXPECT_NE(p.opt.getValue("debug"), nullptr);  // a given flag has a value too

    Parsed q({"--dailyreport=no"});
    EXPECT_TRUE(q.opt.getFlag("dailyreport"));

    Parsed none({});
    EXPECT_FALSE(none.opt.hasOptions());
    Parsed any({"stray"});
    EXPECT_TRUE(any.opt.hasOptions());
}

TEST(CommandFile, Lines) {
    Parsed p({"-e", "7"});
    p.opt.processFileText(
        "# comment\n"
        "logfile1:/var/log/access_log\n"
        "server1 : web1\n"
        "dailyreport\n"
        "\n"
        "table:5\n"
        "cpu:5\r\n"
        "s:x\n"
        ":odd\n"
        "dailyreport:yes\n"
        "output\n"
        "yearlyreport");
    EXPECT_EQ(p.Value("logfile1"), "/var/log/access_log");
    EXPECT_EQ(p.Value("server1"), "web1");
    EXPECT_TRUE(p.opt.getFlag("dailyreport"));
    EXPECT_EQ(p.Value("cpu"), "5");  // the carriage return is dropped
    EXPECT_EQ(p.Value("profile"), "x");
    EXPECT_EQ(p.Value("output"), "<unset>");
    // A last line without a line feed counts.
    EXPECT_TRUE(p.opt.getFlag("yearlyreport"));
}

TEST(CommandFile, MissingFileFails) {
    AnyOption opt;
    fn_b_InitAnyOption(opt);
    EXPECT_FALSE(opt.processFile("/nonexistent/kvsa.cmd"));
    kvsatest::TempDir dir;
    kvsatest::WriteFile(dir.file("c.txt"), "project:site\n");
    EXPECT_TRUE(opt.processFile(dir.file("c.txt").c_str()));
    EXPECT_STREQ(opt.getValue('p'), "site");
}

TEST(TimeRangeNames, CaseInsensitive) {
    int mode = 99;
    EXPECT_TRUE(fn_b_GetTimeRangeModeByName("LastDayOfLog", mode));
    EXPECT_EQ(mode, 18);
    EXPECT_TRUE(fn_b_GetTimeRangeModeByName("custom", mode));
    EXPECT_EQ(mode, -1);
    mode = 99;
    EXPECT_FALSE(fn_b_GetTimeRangeModeByName("yesterday", mode));
    EXPECT_EQ(mode, 99);
}

TEST(BatchParameters, Values) {
    CVSACommandLineParameter b;
    EXPECT_FALSE(b.mfn_b_ParseCommandLine(""));
    ASSERT_TRUE(b.mfn_b_ParseCommandLine("/project:Main Site /logfile:x"));
    EXPECT_EQ(b.m_sProject, "Main");
    EXPECT_EQ(b.m_sLogFile, "x");
    EXPECT_TRUE(b.mfn_b_IsRunInBatchProcessMode());
    ASSERT_TRUE(b.mfn_b_ParseCommandLine("/project:\"Main Site\" /profile:p"));
    EXPECT_EQ(b.m_sProject, "Main Site");
    EXPECT_EQ(b.m_sProfile, "p");
    EXPECT_FALSE(b.m_bHelp);
}
