/*
 * Checks how program arguments and command files become option settings, and what happens to input
 * that matches no option. An AnyOption object first gets its option table, then takes arguments,
 * command-file text or a file on disk, and is asked for results by long name or by letter. Names
 * it does not know gather in a list that is handed over and emptied on request. Separate tests
 * cover the batch parameter parser, the lookup of time range names and the shortening of echoed
 * values.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/CommandLine.h"
#include "tests/testutil/TestUtil.h"

namespace {

// A parser with the full option table, fed the given arguments.
struct Parsed {
    AnyOption opt;
    explicit Parsed(std::vector<std::string> args) {
        fn_b_InitAnyOption(opt);
        // Fills the place of argv[0], the program name. It must go in before the pointers are
        // taken, since inserting moves the strings.
        args.insert(args.begin(), "kvsa");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        // argv has no closing null pointer, so the count alone bounds it. Its strings end with the
        // constructor, while Value() is called later, so results must not point into them.
        opt.processCommandArgs(static_cast<int>(argv.size()), argv.data());
    }
    std::string Value(const char* name) const {
        const char* v = opt.getValue(name);
        // Building a std::string from a null pointer is undefined, so an absent value gets a
        // marker that also differs from an empty one.
        return v ? v : "<unset>";
    }
};

}  // namespace

// A letter takes the rest of its argument as value, less a leading '=': -e=30 gives 30, but
// -f1=/var/log/x gives logfile "1=/var/log/x", not option f1. In -gqf/var/log/x, g and q are flags
// and f takes what remains. An option that needs a value takes the next argument even if it starts
// with dashes, and the last of repeated options wins.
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
        // A new parser for each row, so no value carries over from the row before.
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

    // Being given is what sets a flag; the text after '=' does not turn it off.
    Parsed q({"--dailyreport=no"});
    EXPECT_TRUE(q.opt.getFlag("dailyreport"));

    Parsed none({});
    EXPECT_FALSE(none.opt.hasOptions());
    // A bare word names no option but still counts here, unlike the empty argument list above.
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
    // The file gave the letter s, which shares its setting with the long name.
    EXPECT_EQ(p.Value("profile"), "x");
    // A bare name is enough for a flag such as dailyreport, but leaves an option that needs a
    // value unset.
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
    // Set back to 99 because the last lookup left -1. A failed lookup must leave mode alone, and
    // as -1 is a valid result, only the return value tells failure.
    mode = 99;
    EXPECT_FALSE(fn_b_GetTimeRangeModeByName("yesterday", mode));
    EXPECT_EQ(mode, 99);
}

TEST(BatchParameters, Values) {
    CVSACommandLineParameter b;
    EXPECT_FALSE(b.mfn_b_ParseCommandLine(""));
    ASSERT_TRUE(b.mfn_b_ParseCommandLine("/project:Main Site /logfile:x"));
    // An unquoted value ends at the blank, and the leftover word does not fail the parse. Quotes,
    // as below, keep the blank and are dropped themselves.
    EXPECT_EQ(b.m_sProject, "Main");
    EXPECT_EQ(b.m_sLogFile, "x");
    EXPECT_TRUE(b.mfn_b_IsRunInBatchProcessMode());
    ASSERT_TRUE(b.mfn_b_ParseCommandLine("/project:\"Main Site\" /profile:p"));
    EXPECT_EQ(b.m_sProject, "Main Site");
    EXPECT_EQ(b.m_sProfile, "p");
    EXPECT_FALSE(b.m_bHelp);
}

TEST(CommandLine, UnknownNamesAreKeptOnceEachAndBareWordsStaySilent) {
    Parsed p({"--bogus=1", "stray", "-gz", "--bogus", "-", "--logfile100=x", "-f", "a.log"});
    EXPECT_TRUE(p.opt.getFlag('g'));
    EXPECT_EQ(p.Value("logfile"), "a.log");
    // The second --bogus adds nothing, -z is split out of -gz, and --logfile100 is listed without
    // its value.
    EXPECT_EQ(p.opt.takeUnknownOptions(), (std::vector<std::string>{"--bogus", "-z", "--logfile100"}));
    EXPECT_TRUE(p.opt.takeUnknownOptions().empty()) << "the list is emptied";
    p.opt.processFileText("nosuch:1\nlogfile:b.log\nnoflag\n# nocomment\n");
    // Names from a command file are listed without dashes.
    EXPECT_EQ(p.opt.takeUnknownOptions(), (std::vector<std::string>{"nosuch", "noflag"}));
}

TEST(CommandLine, EchoedValuesAreCut) {
    EXPECT_EQ(fn_s_EchoValue("20110230"), "20110230");
    const std::string sLong(100000, '9');
    EXPECT_EQ(fn_s_EchoValue(sLong), std::string(kMaxEchoLen, '9') + "...");
    // A cut never splits a UTF-8 character.
    const std::string sUtf8 = std::string(kMaxEchoLen - 1, 'a') + "\xC3\xA9tail";
    // The two-byte character starts at the last byte allowed, so the cut falls back to before it.
    EXPECT_EQ(fn_s_EchoValue(sUtf8), std::string(kMaxEchoLen - 1, 'a') + "...");
}

TEST(CommandFile, ByteOrderMarkIsSkipped) {
    Parsed p({});
    p.opt.processFileText("\xEF\xBB\xBFproject:site\nprofile:web\n");
    EXPECT_EQ(p.Value("project"), "site");
    EXPECT_EQ(p.Value("profile"), "web");
    // Had the mark stayed, it would have become part of the first name and shown up here.
    EXPECT_TRUE(p.opt.takeUnknownOptions().empty());
}

// A folder, a device and a socket are refused; a FIFO is read to its end.
TEST(CommandFile, OnlyFilesAndPipesAreRead) {
    kvsatest::TempDir dir;
    AnyOption opt;
    fn_b_InitAnyOption(opt);
    EXPECT_FALSE(opt.processFile(dir.path().c_str()));
    EXPECT_FALSE(opt.processFile("/dev/null"));

    const std::string sSock = dir.file("s");
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Strictly less, which leaves room for the closing null that memcpy copies too.
    ASSERT_LT(sSock.size(), sizeof addr.sun_path);
    memcpy(addr.sun_path, sSock.c_str(), sSock.size() + 1);
    // Binding is what creates the socket's entry in the folder.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_FALSE(opt.processFile(sSock.c_str()));
    close(fd);

    const std::string sFifo = dir.file("p");
    ASSERT_EQ(mkfifo(sFifo.c_str(), 0600), 0);
    // Opening a FIFO waits for the other end, so writer and reader need separate threads.
    std::thread writer([&] {
        // Two writes with a pause: the reader must not stop at the first.
        FILE* f = fopen(sFifo.c_str(), "w");
        if (!f) return;
        fputs("project:pipe\n", f);
        fflush(f);
        usleep(50000);
        fputs("profile:tail\n", f);
        fclose(f);
    });
    // Not an ASSERT: returning before join() would destroy a running thread object and end the
    // program.
    EXPECT_TRUE(opt.processFile(sFifo.c_str()));
    writer.join();
    EXPECT_STREQ(opt.getValue('p'), "pipe");
    EXPECT_STREQ(opt.getValue('s'), "tail");
}

// A name and a letter registered apart and then together share one slot;
// a letter given to another slot is found there from then on, the first
// slot that has a letter answers for it.
TEST(CommandLine, RegisteringAgainJoinsAndMovesSlots) {
    AnyOption opt;
    opt.setOption('a');
    opt.setOption("alpha", 'a');  // the letter's slot takes the name
    opt.setOption("beta", 'b');
    opt.setOption("beta", 'c');  // the slot of "beta" moves from b to c
    opt.setOption("gamma", 'c');  // c is found first: its slot is renamed
    opt.setFlag("delta");
    std::string a0 = "kvsa", a1 = "-avA", a2 = "-c", a3 = "C", a4 = "--delta", a5 = "-bB";
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), a5.data()};
    // The slots are now alpha/a, gamma/c and delta. So -avA gives a the value "vA", -c takes "C",
    // and -bB yields two unknown letters, each listed on its own.
    opt.processCommandArgs(6, argv);
    auto value = [](const char* v) { return std::string(v ? v : "<unset>"); };
    EXPECT_EQ(value(opt.getValue("alpha")), "vA");
    EXPECT_EQ(value(opt.getValue('a')), "vA");
    EXPECT_EQ(value(opt.getValue('c')), "C");
    EXPECT_EQ(value(opt.getValue("gamma")), "C");
    EXPECT_EQ(value(opt.getValue("beta")), "<unset>");  // the name went with the rename
    EXPECT_EQ(value(opt.getValue('b')), "<unset>");  // no slot has b any more
    EXPECT_TRUE(opt.getFlag("delta"));
    EXPECT_EQ(value(opt.getValue("")), "<unset>");
    const std::vector<std::string> unknown = opt.takeUnknownOptions();
    EXPECT_EQ(unknown, (std::vector<std::string>{"-b", "-B"}));
}
