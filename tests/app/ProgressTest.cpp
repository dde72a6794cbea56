#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/CPUPercentControler.h"
#include "app/ConsoleProgress.h"

namespace {

// Captures what a progress object draws.
class Capture {
public:
    Capture() : m_pFile(tmpfile()) {}
    ~Capture() { fclose(m_pFile); }
    FILE* file() const { return m_pFile; }
    std::string Take() {
        std::string out;
        fflush(m_pFile);
        rewind(m_pFile);
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, m_pFile)) > 0) out.append(buf, n);
        rewind(m_pFile);
        if (ftruncate(fileno(m_pFile), 0) != 0) ADD_FAILURE() << "ftruncate";
        return out;
    }

private:
    FILE* m_pFile;
};

}  // namespace

TEST(ConsoleProgress, PercentLines) {
    struct Case {
        long long low, high, pos;
        std::string line;
    } cases[] = {
        {0, 200, 50, "25% text\r"},
        {0, 200, 10, " 5% text\r"},
        {0, 200, 500, "100% text\r"},
        {100, 200, 50, " 0% text\r"},
        {7, 7, 7, "100%\r"},
        {9, 3, 5, "100%\r"},
        {0, 0x7000000000000000LL, 0x3800000000000000LL, "50% text\r"},
    };
    for (const auto& c : cases) {
        Capture cap;
        CConsoleProgressCallback p(cap.file());
        ASSERT_TRUE(p.mfn_b_Init());
        p.mfn_v_SetStatusText("text");
        p.mfn_v_SetRange64(c.low, c.high);
        p.mfn_v_SetPos(c.pos);
        EXPECT_EQ(cap.Take(), c.line) << c.low << ".." << c.high << " @" << c.pos;
    }
}

TEST(ConsoleProgress, BlanksOutLongerPreviousLine) {
    Capture cap;
    CConsoleProgressCallback p(cap.file());
    p.mfn_b_Init();
    p.mfn_v_SetRange64(0, 100);
    p.mfn_v_SetStatusText(std::string(36, 'x'));  // "50% " + 36 = 40 characters
    p.mfn_v_SetPos(50);
    cap.Take();
    p.mfn_v_SetStatusText("abcdef");  // "50% abcdef" = 10 characters
    p.mfn_v_SetPos(50);
    EXPECT_EQ(cap.Take(), "50% abcdef" + std::string(30, ' ') + "\r");

    p.mfn_v_SetStatusText(std::string(396, 'y'));
    p.mfn_v_SetPos(50);
    cap.Take();
    p.mfn_v_Done();
    EXPECT_EQ(cap.Take(), "Done." + std::string(255, ' ') + "\n");
}

namespace {

int64_t g_llFakeNow = 0;
int g_iSleeps = 0;
int64_t FakeNow() { return g_llFakeNow; }
void FakeSleep(int64_t us) {
    ++g_iSleeps;
    g_llFakeNow += us;
}

}  // namespace

TEST(CPULimiter, KeepsConfiguredShare) {
    struct Case {
        double share;
        int64_t workMicros;  // time spent working before the call
        int sleeps;  // sleeps expected in that call
    } cases[] = {
        {1.0, 1000000, 0},  // full share never sleeps
        {0.5, 100000, 10},  // 100 ms work -> sleep until half the time was sleep
        {0.25, 10000, 3},  // 10 ms work -> 30 ms sleep
        {0.05, 1000000, 20},  // capped at 20 sleeps per call
        {0.5, 0, 0},  // no time elapsed: no division, no sleep
    };
    for (const auto& c : cases) {
        g_llFakeNow = 1000;
        g_iSleeps = 0;
        CLinuxCPUPercentControler lim(FakeNow, FakeSleep);
        lim.mfn_v_Start(c.share);
        g_llFakeNow += c.workMicros;
        lim.mfn_v_Limit();
        EXPECT_EQ(g_iSleeps, c.sleeps) << c.share;
    }
}

TEST(CPULimiter, ProgressCallsLimiterOnEveryUpdate) {
    g_llFakeNow = 1000;
    g_iSleeps = 0;
    CLinuxCPUPercentControler lim(FakeNow, FakeSleep);
    Capture cap;
    CConsoleProgressCallback p(cap.file());
    p.mfn_v_SetCPULimitor(&lim);
    p.mfn_v_SetCPUShare(0.5);
    p.mfn_b_Init();
    p.mfn_v_SetRange64(0, 10);
    g_llFakeNow += 50000;
    p.mfn_v_SetPos(1);
    EXPECT_EQ(g_iSleeps, 5);
    EXPECT_EQ(lim.mfn_i64_GetTotalSleep(), 50000);
}
