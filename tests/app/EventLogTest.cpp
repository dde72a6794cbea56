/*
 * Drives the process-wide run log end to end and checks the exact bytes that reach the log file
 * and the console. A test points the log at a file in a temporary folder, opens it, writes through
 * the logging macros or the log's own methods, then flushes and reads the file back. The prefix,
 * the quiet and debug switches and the open file are state shared by the whole process, so the
 * fixture saves and restores them around each test. Some checks need no open log, such as the
 * formatting limit and the recognition of error lines.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "app/EventLogManager.h"
#include "base/Globals.h"
#include "base/KException.h"
#include "tests/testutil/TestUtil.h"

namespace {

// The run log is one object for the process: each test points it at its own
// file and puts path, prefix, add mode and switches back afterwards.
class RunLog : public testing::Test {
protected:
    CEventLogManager& log = CEventLogManager::mfn_x_GetInstance();

    // Saves the old settings before changing any of them. The file is not opened here, because
    // some tests first put contents at the path or move the log to a path that cannot be opened.
    void SetUp() override {
        m_sOldPath = log.mfn_s_GetLogFilePathName();
        m_sOldPrev = log.mfn_s_GetLinePrev();
        m_eOldMode = log.mfn_e_GetLogAddMode();
        m_bOldQuiet = g_bQuiteMode;
        m_bOldDebug = g_bDebugMode;
        path = dir.file("kvsa.log");
        log.mfn_v_SetLogFilePathName(path);
        log.mfn_v_SetLinePrev("");
    }
    // Debug mode goes off before the close, since closing in debug mode writes an extra closing
    // line. The file is closed while its own path is still set, and only then are the old settings
    // put back.
    void TearDown() override {
        g_bDebugMode = false;
        log.mfn_v_CloseLogFile();
        log.mfn_v_SetLogFilePathName(m_sOldPath);
        log.mfn_v_SetLinePrev(m_sOldPrev);
        log.mfn_v_SetLogAddMode(m_eOldMode);
        g_bQuiteMode = m_bOldQuiet;
        g_bDebugMode = m_bOldDebug;
    }
    // The log file's contents with everything written so far.
    std::string Contents() {
        // The file is read by its path while the log still has it open, so buffered text has to be
        // written out first.
        log.mfn_v_Flush();
        return kvsatest::ReadFile(path);
    }

    kvsatest::TempDir dir;
    // Contents() reads this path; a test that moves the log elsewhere cannot use it to see the new
    // file.
    std::string path;

private:
    std::string m_sOldPath, m_sOldPrev;
    ELogAddMode m_eOldMode = emLAMAppend;
    bool m_bOldQuiet = false, m_bOldDebug = false;
};

}  // namespace

// 20000 characters come back as the first 16383, without an error. Shorter text is returned whole.
TEST(Format, CutsAtLimit) {
    std::string big(20000, 'x');
    EXPECT_EQ(fn_s_Format("%s", big.c_str()), std::string(16383, 'x'));
    EXPECT_EQ(fn_s_Format("%s(%d) : ERROR! %s", "KFile", 42, "m"), "KFile(42) : ERROR! m");
}

TEST_F(RunLog, LinesCarryThePrefixAndTheConsoleOnlyTheMessage) {
    ASSERT_TRUE(log.mfn_b_OpenLogFile());
    EXPECT_TRUE(log.mfn_b_IsOpened());
    // The two streams apart (kvsatest::CaptureStdout would join them).
    fflush(stdout);
    // Text still buffered from earlier output would otherwise land in the captured strings.
    fflush(stderr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    LOG("Analyzing %s - %lld lines", "ex.log", 10000LL);
    log.mfn_v_SetLinePrev("\t\t");
    LOGDEBUG("ERROR! %s", "end of file");
    // Appending adds to the prefix in force: two tabs plus one give the three tabs in front of the
    // next lines in the file.
    log.mfn_v_AppendLinePrev("\t");
    LOG("deep");
    LOGFAILURE("std::bad_alloc: %s", "no memory");
    const std::string errors = testing::internal::GetCapturedStderr();
    const std::string console = testing::internal::GetCapturedStdout();
    // The error line is echoed once, on standard error.
    EXPECT_EQ(console, "Analyzing ex.log - 10000 lines\ndeep\n");
    // The second line goes to standard error although its text has no "ERROR!" mark.
    EXPECT_EQ(errors, "ERROR! end of file\nstd::bad_alloc: no memory\n");
    EXPECT_EQ(Contents(), "Analyzing ex.log - 10000 lines\n\t\tERROR! end of file\n\t\t\tdeep\n"
                          "\t\t\tstd::bad_alloc: no memory\n");
    // The raw call adds neither prefix nor line feed, so "direct" follows on the same line, after
    // its own three-tab prefix.
    EXPECT_TRUE(log.mfn_b_LogMsg("raw, no line feed"));
    EXPECT_TRUE(log.mfn_b_LogLineMsg(std::string("direct")));
    EXPECT_EQ(Contents(), "Analyzing ex.log - 10000 lines\n\t\tERROR! end of file\n\t\t\tdeep\n"
                          "\t\t\tstd::bad_alloc: no memory\nraw, no line feed\t\t\tdirect\n");
}

// The mark counts at the start of a line or right after a "Unit(line) : " head. Inside a path or
// after other words it does not, and an empty or null line is no error.
TEST(RunLogLines, ErrorAndWarningLinesAreTold) {
    const struct {
        const char* pcszLine;
        bool bError;
    } cases[] = {
        {"ERROR! failed in opening x", true},
        {"WARNING! unknown option --x is ignored", true},
        {"CFFile(20) : ERROR! ", true},
        {"TarFile(169) : ERROR! message: unexpected end", true},
        {"analyzerapp(77) : WARNING! x", true},
        {"analyzerapp(77) : message: no information", false},
        {"No new log records for temp - General Profile", false},
        {"Succeeded in generating report. report location: /ERROR!/", false},
        {"a (b) : c ERROR!", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(fn_b_IsErrorLine(c.pcszLine), c.bError) << c.pcszLine;
    EXPECT_FALSE(fn_b_IsErrorLine(nullptr));
}

// The outer saver holds one tab and two more make three; the inner saver holds three and one more
// makes four. Leaving the inner block gives three again, and unwinding from the throw gives one.
TEST_F(RunLog, PrefixSaverRestoresAlsoAfterAnException) {
    log.mfn_v_SetLinePrev("\t");
    try {
        CEventLogManagerLinePrevSaver outer;
        log.mfn_v_AppendLinePrev("\t\t");
        {
            CEventLogManagerLinePrevSaver inner;
            log.mfn_v_AppendLinePrev("\t");
            EXPECT_EQ(log.mfn_s_GetLinePrev(), "\t\t\t\t");
        }
        EXPECT_EQ(log.mfn_s_GetLinePrev(), "\t\t\t");
        throw CKException("failed in opening x");
    } catch (const CKException&) {
    }
    EXPECT_EQ(log.mfn_s_GetLinePrev(), "\t");
}

// The line feed is added after the cut, so each long line takes 16384 bytes in the file.
TEST_F(RunLog, LongMessagesAreCutInFileAndConsole) {
    ASSERT_TRUE(log.mfn_b_OpenLogFile());
    std::string big(20000, 'x');
    std::string want = std::string(16383, 'x') + "\n";
    EXPECT_EQ(kvsatest::CaptureStdout([&] { LOG("%s", big.c_str()); }), want);
    EXPECT_EQ(kvsatest::CaptureStdout([&] { LOGDEBUG("%s", big.c_str()); }), want);
    EXPECT_EQ(Contents(), want + want);
}

TEST_F(RunLog, QuietModeWritesTheFileOnly) {
    ASSERT_TRUE(log.mfn_b_OpenLogFile());
    g_bQuiteMode = true;
    EXPECT_EQ(kvsatest::CaptureStdout([&] {
                  LOG("one");
                  LOGDEBUG("two");
              }),
              "");
    EXPECT_EQ(Contents(), "one\ntwo\n");
}

TEST_F(RunLog, AddModeAppendsOrStartsEmpty) {
    kvsatest::WriteFile(path, "earlier run\n");
    ASSERT_TRUE(log.mfn_b_OpenLogFile());
    kvsatest::CaptureStdout([&] { LOG("this run"); });
    EXPECT_EQ(Contents(), "earlier run\nthis run\n");

    // The new mode shows at the next opening, which leaves neither of the two lines written
    // before.
    log.mfn_v_SetLogAddMode(emLAMNew);
    EXPECT_EQ(log.mfn_e_GetLogAddMode(), emLAMNew);
    ASSERT_TRUE(log.mfn_b_OpenLogFile());
    kvsatest::CaptureStdout([&] { LOG("fresh"); });
    EXPECT_EQ(Contents(), "fresh\n");
}

TEST_F(RunLog, ShrinksToTheLastPartPastTheCap) {
    // 10485760 bytes of numbered lines of 16 bytes each.
    std::string big;
    big.reserve(CEventLogManager::kMaxBytes);
    char line[32];
    // Each line is 5 + 10 + 1 = 16 bytes, so the loop ends exactly at the cap after 655360 lines.
    // Opening a file of that size does not shrink it; the 14 bytes logged next go past the cap.
    for (long i = 0; big.size() < static_cast<size_t>(CEventLogManager::kMaxBytes); ++i) {
        snprintf(line, sizeof(line), "line %010ld\n", i);
        big += line;
    }
    ASSERT_EQ(big.size(), static_cast<size_t>(CEventLogManager::kMaxBytes));
    kvsatest::WriteFile(path, big);
    ASSERT_TRUE(log.mfn_b_OpenLogFile());

    kvsatest::CaptureStdout([&] { LOG("one more line"); });
    std::string after = Contents();
    ASSERT_EQ(after.size(), static_cast<size_t>(CEventLogManager::kKeepBytes));
    // What the file would hold uncut; the kept part must be its tail, new line included.
    std::string whole = big + "one more line\n";
    EXPECT_EQ(after, whole.substr(whole.size() - CEventLogManager::kKeepBytes));
    EXPECT_NE(after.substr(0, 5), "line ") << "the cut falls inside a line";
    EXPECT_TRUE(log.mfn_b_IsOpened());

    // Logging goes on at the end of the shortened file without opening it again.
    kvsatest::CaptureStdout([&] { LOG("and on"); });
    EXPECT_EQ(Contents(), after + "and on\n");
}

// The 6 bytes of "12345" and its line feed fill the file to the cap exactly, and reaching the cap
// is not yet passing it.
TEST_F(RunLog, StaysBelowTheCapUntouched) {
    std::string big(CEventLogManager::kMaxBytes - 6, 'a');
    kvsatest::WriteFile(path, big);
    ASSERT_TRUE(log.mfn_b_OpenLogFile());
    kvsatest::CaptureStdout([&] { LOG("12345"); });  // exactly 10485760 bytes now
    EXPECT_EQ(Contents().size(), static_cast<size_t>(CEventLogManager::kMaxBytes));
}

TEST_F(RunLog, UnopenableLogLeavesTheConsole) {
    // A path below a regular file cannot be opened, not even by root.
    kvsatest::WriteFile(dir.file("plain"), "not a folder");
    log.mfn_v_SetLogFilePathName(dir.file("plain/kvsa.log"));
    EXPECT_FALSE(log.mfn_b_OpenLogFile());
    EXPECT_FALSE(log.mfn_b_IsOpened());
    // With no file open, writing reports false instead of throwing, and the flush below has to
    // return normally.
    EXPECT_FALSE(log.mfn_b_LogMsg("x"));
    EXPECT_FALSE(log.mfn_b_LogLineMsg("x"));
    log.mfn_v_Flush();
    EXPECT_EQ(kvsatest::CaptureStdout([&] {
                  LOG("Initializing analysis engine");
                  LOGDEBUG("Done.");
              }),
              "Initializing analysis engine\nDone.\n");
}

TEST_F(RunLog, ReadOnlyFolderLeavesTheConsole) {
    if (geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
    std::string folder = dir.file("ro");
    // Without a write bit on the folder, the log file cannot be created in it.
    ASSERT_EQ(mkdir(folder.c_str(), 0555), 0);
    log.mfn_v_SetLogFilePathName(folder + "/kvsa.log");
    EXPECT_FALSE(log.mfn_b_OpenLogFile());
    EXPECT_EQ(kvsatest::CaptureStdout([&] { LOG("still running"); }), "still running\n");
}

TEST_F(RunLog, DebugModeWritesTheClosingLine) {
    ASSERT_TRUE(log.mfn_b_OpenLogFile());
    kvsatest::CaptureStdout([&] { LOG("last of the run"); });
    log.mfn_v_CloseLogFile();
    EXPECT_EQ(kvsatest::ReadFile(path), "last of the run\n");

    ASSERT_TRUE(log.mfn_b_OpenLogFile());
    g_bDebugMode = true;
    std::string console = kvsatest::CaptureStdout([&] { log.mfn_v_CloseLogFile(); });
    EXPECT_FALSE(log.mfn_b_IsOpened());
    std::string text = kvsatest::ReadFile(path);
    const std::string closing = "End Logging - Debug Mode\n";
    // Guards the subtraction below, which would wrap round for a text shorter than the closing
    // line.
    ASSERT_GE(text.size(), closing.size());
    EXPECT_EQ(text.substr(text.size() - closing.size()), closing);
    EXPECT_EQ(console, "") << "the closing line is not echoed";
}

namespace {
// The macros below are given no unit name, yet their log lines start with "TestUnit(", so this
// constant has to be in scope where they are used.
constexpr const char* kUnit = "TestUnit";
int ThrowingStep() { KVSA_THROW_ERROR("failed in writing x"); }
bool FailingStep(bool b) {
    // On false the macro itself returns false from the function; on true, control goes on to the
    // next statement.
    KVSA_STEP(b);
    return true;
}
// The macro is an expression with the value false, so a function can log and fail in one
// statement.
bool FailWithMessage() { return KVSA_DEBUG_FAIL_MSG("no way"); }
}  // namespace

// Every error-line helper in both modes: the debug-only ones write nothing
// outside debug mode, the every-mode one drops the unit and line there.
TEST_F(RunLog, ErrorLineHelpersHaveOneShapeEach) {
    ASSERT_TRUE(log.mfn_b_OpenLogFile());
    g_bQuiteMode = true;
    for (bool debug : {false, true}) {
        g_bDebugMode = debug;
        // The numbers 1 to 8 tell which helper wrote a line. The first pass leaves three lines,
        // from calls 5 to 7, and the second leaves eight.
        fn_v_DebugErrorHere("U", 1);
        fn_v_DebugError("U", 2, "m");
        fn_v_DebugErrorMessage("U", 3, "m");
        fn_v_DebugNotice("U", 4, "m");
        fn_v_LogError("U", 5, "m");
        fn_v_LogErrorMessage("U", 6, "m");
        fn_v_LogWarning("U", 7, "m");
        fn_v_DebugLine("free %d", 8);
    }
    EXPECT_EQ(Contents(),
              "ERROR! m\nERROR! m\nWARNING! m\n"
              "U(1) : ERROR! \nU(2) : ERROR! m\nU(3) : ERROR! message: m\nU(4) : message: m\nU(5) : ERROR! m\n"
              "U(6) : ERROR! message: m\nU(7) : WARNING! m\nfree 8\n");
}

TEST_F(RunLog, LogAndThrowAndStepMacros) {
    ASSERT_TRUE(log.mfn_b_OpenLogFile());
    g_bQuiteMode = true;
    g_bDebugMode = true;
    EXPECT_EQ(kvsatest::ThrownText([] { ThrowingStep(); }), "failed in writing x");
    EXPECT_TRUE(FailingStep(true));
    EXPECT_FALSE(FailingStep(false));
    EXPECT_FALSE(FailWithMessage());
    // The lines are matched in parts, because the line number between the brackets changes
    // whenever this source is edited.
    std::string s = Contents();
    EXPECT_NE(s.find("TestUnit("), std::string::npos);
    EXPECT_NE(s.find(") : ERROR! failed in writing x\n"), std::string::npos);
    EXPECT_NE(s.find(") : ERROR! \n"), std::string::npos);
    EXPECT_NE(s.find(") : ERROR! message: no way\n"), std::string::npos);
}
