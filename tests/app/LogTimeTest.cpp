#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "app/EventLogManager.h"
#include "base/FormatSettings.h"
#include "base/Globals.h"
#include "base/PathUtil.h"
#include "tests/testutil/TestUtil.h"

namespace {

class LogTime : public testing::Test {
protected:
    CEventLogManager& log = CEventLogManager::mfn_x_GetInstance();

    void SetUp() override {
        m_sOldPath = log.mfn_s_GetLogFilePathName();
        m_sOldPrev = log.mfn_s_GetLinePrev();
        path = dir.file("kvsa.log");
        log.mfn_v_SetLogFilePathName(path);
        log.mfn_v_SetLinePrev("");
        ASSERT_TRUE(log.mfn_b_OpenLogFile());
    }
    void TearDown() override {
        g_bDebugMode = false;
        log.mfn_v_CloseLogFile();
        log.mfn_v_SetLogFilePathName(m_sOldPath);
        log.mfn_v_SetLinePrev(m_sOldPrev);
    }
    std::string Contents() {
        log.mfn_v_Flush();
        return kvsatest::ReadFile(path);
    }

    kvsatest::TempDir dir;
    std::string path;

private:
    std::string m_sOldPath, m_sOldPrev;
};

// The stamp of the year-first date order.
const char* const kStamp = "[A-Z][a-z]{2}, [0-9]{4} [A-Z][a-z]{2} [0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}";

}  // namespace

TEST_F(LogTime, LinesCarryPrefixTimeAndMessage) {
    log.mfn_v_SetLinePrev("\t\t");
    std::string console = kvsatest::CaptureStdout([] { LOGTIME("Start generating %s", "report"); });
    EXPECT_EQ(console, "Start generating report\n");
    std::string text = Contents();
    EXPECT_TRUE(std::regex_match(text, std::regex(std::string("\t\t") + kStamp + " Start generating report\n")))
        << text;
    EXPECT_TRUE(log.mfn_b_LogMsgWithTime(std::string("direct")));
    EXPECT_TRUE(std::regex_search(Contents(), std::regex(std::string("\n\t\t") + kStamp + " direct\n$")));
}

TEST_F(LogTime, MessagesAreCutAt4095) {
    std::string big(5000, 'y');
    std::string console = kvsatest::CaptureStdout([&] { LOGTIME("%s", big.c_str()); });
    EXPECT_EQ(console, std::string(4095, 'y') + "\n");
    std::string text = Contents();
    EXPECT_EQ(text.substr(text.size() - 4097), " " + std::string(4095, 'y') + "\n");
}

TEST_F(LogTime, DebugModeEndsTheLogWithAStampedClosingLine) {
    LOG("last line");
    g_bDebugMode = true;
    log.mfn_v_CloseLogFile();
    std::string text = kvsatest::ReadFile(path);
    EXPECT_TRUE(std::regex_match(text, std::regex(std::string("last line\n") + kStamp + " End Logging - Debug Mode\n")))
        << text;
    EXPECT_FALSE(log.mfn_b_LogMsgWithTime("closed"));
}

TEST_F(LogTime, OutsideDebugModeTheLogEndsWithTheLastLine) {
    LOG("last line");
    log.mfn_v_CloseLogFile();
    EXPECT_EQ(kvsatest::ReadFile(path), "last line\n");
}

TEST(LogPath, DefaultIsBesideTheProgram) {
    std::string sDir = fn_s_GetAppDir();
    ASSERT_FALSE(sDir.empty());
    EXPECT_EQ(CEventLogManager::mfn_s_GetSysLogFilePathName(), sDir + "kvsa.log");
}
