// A run over a log of many small days: what the store writes for each day
// stays per day (its day file), while the files of the save point are
// written once for it, not once a day. The folder's file events show it
// (inotify): each write of a pending file ends in a rename to its name, or
// in its close for a day file written under that name in place.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "tests/app/KvsaRunFixture.h"
#include "tests/testutil/TestUtil.h"

namespace fs = std::filesystem;

namespace {

class ManyDayRun : public kvsatest::KvsaRun {};

// nDays days of two hits each, from 1 January 2025.
std::string DailyLog(int nDays) {
    std::string s;
    char line[256];
    for (int d = 0; d < nDays; ++d) {
        const int iMonth = d / 28 + 1, iDay = d % 28 + 1;  // 28-day months keep the dates simple
        static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun"};
        for (int h = 0; h < 2; ++h) {
            std::snprintf(line, sizeof line,
                          "10.0.%d.%d - - [%02d/%s/2025:1%d:00:00 +0000] \"GET /p%d.html HTTP/1.1\" 200 100 \"-\" "
                          "\"Mozilla/5.0\"\n",
                          d, h, iDay, kMonths[iMonth - 1], h, h);
            s += line;
        }
    }
    return s;
}

// With the close worker and without it (a CPU limit closes the days on the
// run's thread).
TEST_F(ManyDayRun, TheAddressSetIsWrittenOncePerSavePointNotPerDay) {
    constexpr int kDays = 40;
    kvsatest::WriteFile(Path("a.log"), DailyLog(kDays));
    fs::last_write_time(Path("a.log"), fs::last_write_time(Path("a.log")) - std::chrono::seconds(100));
    for (const std::string sCpu : {"", "--cpu=50 "}) {
        SCOPED_TRACE(sCpu);
        const std::string sDb = Path("db");
        fs::remove_all(sDb);
        fs::remove_all(Path("out"));
        fs::create_directories(sDb);
        const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_GE(inotify_add_watch(fd, sDb.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
        const kvsatest::RunResult r = Run(sCpu + "-f '" + Path("a.log") + "' -d '" + sDb + "' -o '" + Path("out") + "'");
        ASSERT_EQ(r.status, 0) << r.out;
        // Renames into the folder, by the name they give, and files written
        // and closed under their own name.
        std::map<std::string, int> renamed, closed;
        alignas(inotify_event) char buf[1 << 16];
        for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) {
            for (char* p = buf; p < buf + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                if (e->len > 0) ++((e->mask & IN_MOVED_TO) ? renamed : closed)[e->name];
                p += sizeof(inotify_event) + e->len;
            }
        }
        close(fd);
        int nDayFiles = 0;
        for (const auto* pEvents : {&renamed, &closed})
            for (const auto& [sName, n] : *pEvents)
                if (sName.size() == 20 && sName.ends_with(".dat.pending")) nDayFiles += n;
        EXPECT_EQ(nDayFiles, kDays);  // each day written once
        // The run's one save point: the last day's set, with at most the set
        // handed over at the last switch before it.
        EXPECT_GE(renamed["ip.dat.pending"], 1);
        EXPECT_LE(renamed["ip.dat.pending"], 2);
        EXPECT_EQ(renamed["ip.dat"], 1);
        EXPECT_TRUE(fs::exists(sDb + "/ip.dat"));
    }
}

}  // namespace
