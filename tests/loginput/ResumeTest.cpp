// Resumed reading across runs that share one read-state list: unchanged
// files skipped, grown files read on, replaced, shortened and rotated files
// each line counted once, and the rewind of a pass.
#include <gtest/gtest.h>

#include <utime.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/ProgressCallbackData.h"
#include "tests/loginput/SourceFixtures.h"
#include "tests/testutil/TestUtil.h"

using kvsatest::Line;
using kvsatest::RunOnce;
using kvsatest::Settings;
using kvsatest::Source;
using kvsatest::Tags;

namespace {

// Lines tagged <prefix>0 .. <prefix>(n-1), from second iFirst on.
std::string Lines(const std::string& sPrefix, int n, int iFirst = 0) {
    std::string s;
    for (int i = 0; i < n; ++i) s += Line(iFirst + i, sPrefix + std::to_string(i));
    return s;
}

std::string ExpectedTags(const std::string& sPrefix, int iFrom, int iTo) {
    std::string s;
    for (int i = iFrom; i < iTo; ++i) s += (s.empty() ? "" : " ") + sPrefix + std::to_string(i);
    return s;
}

// Writes the file and gives it its own modification time (tests change
// files faster than the clock's seconds).
void Write(const std::string& sPath, const std::string& sData, long lMTime) {
    kvsatest::WriteFile(sPath, sData);
    struct utimbuf t = {lMTime, lMTime};
    ASSERT_EQ(::utime(sPath.c_str(), &t), 0);
}

}  // namespace

TEST(Resume, UnchangedFinishedFileIsNotReopened) {
    kvsatest::TempDir dir;
    Write(dir.file("a.log"), Lines("a", 3), 1000);
    const CLogFileCfgData cfg = Settings({Source("s", {dir.file("*.log")})});
    kvector<CLogFileReadState> aStates;
    EXPECT_EQ(Tags(RunOnce(cfg, aStates)), "a0 a1 a2");

    kvsatest::CapturedRunLog log;
    EXPECT_EQ(Tags(RunOnce(cfg, aStates)), "");
    EXPECT_NE(log.Text().find(dir.file("a.log") + "  is not modified from last analyzing "), std::string::npos)
        << log.Text();
    // The state survives the skip: a third run still skips the file.
    EXPECT_EQ(Tags(RunOnce(cfg, aStates)), "");
}

TEST(Resume, GrownFileYieldsOnlyAppendedLines) {
    struct Case {
        const char* name;
        int nFirst;  // lines of the first run
        int nAdded;
    };
    const Case cases[] = {
        {"under 4096 bytes", 3, 2},
        {"over 4096 bytes", 100, 5},
        {"beyond the first buffer", 13000, 5},  // about 1.2 MB: the resume seeks
    };
    for (const Case& c : cases) {
        kvsatest::TempDir dir;
        const std::string sPath = dir.file("g.log");
        const std::string sFirst = Lines("g", c.nFirst);
        Write(sPath, sFirst, 1000);
        const CLogFileCfgData cfg = Settings({Source("s", {sPath})});
        kvector<CLogFileReadState> aStates;
        EXPECT_EQ(RunOnce(cfg, aStates).size(), static_cast<size_t>(c.nFirst)) << c.name;
        ASSERT_EQ(aStates.size(), 1u);
        ASSERT_EQ(aStates[0].m_aItems.size(), 1u);
        EXPECT_EQ(aStates[0].m_aItems[0].m_i64Position, static_cast<int64_t>(sFirst.size())) << c.name;

        std::string sAll = sFirst;
        for (int i = c.nFirst; i < c.nFirst + c.nAdded; ++i) sAll += Line(i, "g" + std::to_string(i));
        Write(sPath, sAll, 2000);
        EXPECT_EQ(Tags(RunOnce(cfg, aStates)), ExpectedTags("g", c.nFirst, c.nFirst + c.nAdded)) << c.name;
        EXPECT_EQ(aStates[0].m_aItems[0].m_i64Position, static_cast<int64_t>(sAll.size())) << c.name;
    }
}

// Lines appended within the second of the last read leave the whole-second
// modification time unchanged: the grown size alone makes the file resumed.
TEST(Resume, GrownFileWithTheSameModificationTimeIsResumed) {
    kvsatest::TempDir dir;
    const std::string sPath = dir.file("s.log");
    Write(sPath, Lines("s", 3), 1000);
    const CLogFileCfgData cfg = Settings({Source("s", {sPath})});
    kvector<CLogFileReadState> aStates;
    EXPECT_EQ(Tags(RunOnce(cfg, aStates)), "s0 s1 s2");
    Write(sPath, Lines("s", 5), 1000);
    EXPECT_EQ(Tags(RunOnce(cfg, aStates)), "s3 s4");
    // Unchanged again: skipped.
    EXPECT_EQ(Tags(RunOnce(cfg, aStates)), "");
}

TEST(Resume, ReplacedOrShortenedFileIsReadFromItsStart) {
    struct Case {
        const char* name;
        std::string sFirst, sSecond;
        const char* expect;
    };
    const std::string sLong = Lines("x", 60);
    const Case cases[] = {
        {"replaced, same size", Lines("a", 3), Lines("b", 3), "b0 b1 b2"},
        {"replaced, larger", Lines("a", 3), Lines("b", 5), "b0 b1 b2 b3 b4"},
        {"shorter than the stored position", sLong, Lines("x", 2), "x0 x1"},
    };
    for (const Case& c : cases) {
        kvsatest::TempDir dir;
        const std::string sPath = dir.file("r.log");
        Write(sPath, c.sFirst, 1000);
        const CLogFileCfgData cfg = Settings({Source("s", {sPath})});
        kvector<CLogFileReadState> aStates;
        RunOnce(cfg, aStates);
        Write(sPath, c.sSecond, 2000);
        EXPECT_EQ(Tags(RunOnce(cfg, aStates)), c.expect) << c.name;
    }
}

TEST(Resume, RotatedSetCountsEveryLineOnce) {
    kvsatest::TempDir dir;
    const CLogFileCfgData cfg = Settings({Source("s", {dir.file("access.log*")})});
    kvector<CLogFileReadState> aStates;
    Write(dir.file("access.log"), Lines("a", 3), 1000);
    EXPECT_EQ(Tags(RunOnce(cfg, aStates)), "a0 a1 a2");

    // One more line, then rotated; the new file starts.
    Write(dir.file("access.log"), Lines("a", 4), 2000);
    ASSERT_EQ(std::rename(dir.file("access.log").c_str(), dir.file("access.log.1").c_str()), 0);
    Write(dir.file("access.log"), Lines("n", 2, 10), 3000);
    EXPECT_EQ(Tags(RunOnce(cfg, aStates)), "n0 n1 a3");

    // Rotated again without new lines in between.
    ASSERT_EQ(std::rename(dir.file("access.log.1").c_str(), dir.file("access.log.2").c_str()), 0);
    ASSERT_EQ(std::rename(dir.file("access.log").c_str(), dir.file("access.log.1").c_str()), 0);
    Write(dir.file("access.log"), Lines("k", 2, 20), 4000);
    EXPECT_EQ(Tags(RunOnce(cfg, aStates)), "k0 k1");
    EXPECT_EQ(Tags(RunOnce(cfg, aStates)), "");

    // A copy is not a rotation: both files stay where they are and the copy
    // is read as a file of its own.
    kvsatest::WriteFile(dir.file("access.log.copy"), kvsatest::ReadFile(dir.file("access.log")));
    EXPECT_EQ(Tags(RunOnce(cfg, aStates)), "k0 k1");
}

// The tags of the records in name order, so that a case does not depend on
// the order the rotated files are read in.
std::string SortedTags(const std::vector<kvsatest::SRecord>& a) {
    std::vector<std::string> v;
    for (const kvsatest::SRecord& r : a) v.push_back(r.sTag);
    std::sort(v.begin(), v.end());
    std::string s;
    for (const std::string& t : v) s += (s.empty() ? "" : " ") + t;
    return s;
}

void WriteGz(const std::string& sPath, const std::string& sData, long lMTime) {
    gzFile gz = gzopen(sPath.c_str(), "wb6");
    ASSERT_NE(gz, nullptr);
    ASSERT_EQ(gzwrite(gz, sData.data(), static_cast<unsigned>(sData.size())), static_cast<int>(sData.size()));
    ASSERT_EQ(gzclose(gz), Z_OK);
    struct utimbuf t = {lMTime, lMTime};
    ASSERT_EQ(::utime(sPath.c_str(), &t), 0);
}

// The usual rotations of a log read through a wildcard, each step of a
// rotation once at a second of its own and once all within the second of
// the last read (the modification times then tell nothing): every line is
// read once, and a run after a rotation with nothing new reads nothing.
TEST(Resume, RotationsCountEveryLineOnceAlsoWithinOneSecond) {
    struct Step {
        std::function<void(kvsatest::TempDir&, const std::function<long()>&)> change;
        const char* expect;  // tags of the run after the change, sorted
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    auto path = [](kvsatest::TempDir& d, const char* pcsz) { return d.file(pcsz); };
    auto mv = [path](kvsatest::TempDir& d, const char* pcszFrom, const char* pcszTo) {
        ASSERT_EQ(std::rename(path(d, pcszFrom).c_str(), path(d, pcszTo).c_str()), 0);
    };
    const Case cases[] = {
        {"rename and new file",
         {{[&](kvsatest::TempDir& d, const std::function<long()>& t) {
               Write(path(d, "access.log"), Lines("a", 4), t());
               mv(d, "access.log", "access.log.1");
               Write(path(d, "access.log"), Lines("n", 2, 10), t());
           },
           "a3 n0 n1"},
          {[&](kvsatest::TempDir& d, const std::function<long()>& t) {
               mv(d, "access.log.1", "access.log.2");
               mv(d, "access.log", "access.log.1");
               Write(path(d, "access.log"), Lines("k", 2, 20), t());
           },
           "k0 k1"}}},
        {"copytruncate",
         {{[&](kvsatest::TempDir& d, const std::function<long()>& t) {
               Write(path(d, "access.log"), Lines("a", 4), t());
               Write(path(d, "access.log.1"), kvsatest::ReadFile(path(d, "access.log")), t());
               Write(path(d, "access.log"), "", t());
               Write(path(d, "access.log"), Lines("n", 2, 10), t());
           },
           "a3 n0 n1"}}},
        {"renamed, a new file of the stored size",
         {{[&](kvsatest::TempDir& d, const std::function<long()>& t) {
               mv(d, "access.log", "access.log.1");
               Write(path(d, "access.log"), Lines("b", 3, 10), t());
           },
           "b0 b1 b2"},
          {[&](kvsatest::TempDir& d, const std::function<long()>& t) {
               mv(d, "access.log.1", "access.log.2");
               mv(d, "access.log", "access.log.1");
               Write(path(d, "access.log"), Lines("c", 3, 20), t());
           },
           "c0 c1 c2"}}},
        {"the rotated file compressed later",
         {{[&](kvsatest::TempDir& d, const std::function<long()>& t) {
               Write(path(d, "access.log"), Lines("a", 4), t());
               mv(d, "access.log", "access.log.1");
               Write(path(d, "access.log"), Lines("n", 2, 10), t());
           },
           "a3 n0 n1"},
          {[&](kvsatest::TempDir& d, const std::function<long()>& t) {
               WriteGz(path(d, "access.log.2.gz"), kvsatest::ReadFile(path(d, "access.log.1")), t());
               ASSERT_EQ(std::remove(path(d, "access.log.1").c_str()), 0);
               Write(path(d, "access.log"), Lines("n", 3, 10), t());
               mv(d, "access.log", "access.log.1");
               Write(path(d, "access.log"), Lines("k", 1, 20), t());
           },
           "k0 n2"}}},
    };
    for (bool bOneSecond : {false, true}) {
        for (const Case& c : cases) {
            const std::string sName = std::string(c.name) + (bOneSecond ? ", within one second" : "");
            kvsatest::TempDir dir;
            long lClock = 1000;
            auto tick = [&]() { return bOneSecond ? lClock : (lClock += 100); };
            const CLogFileCfgData cfg = Settings({Source("s", {dir.file("access.log*")})});
            kvector<CLogFileReadState> aStates;
            Write(dir.file("access.log"), Lines("a", 3), lClock);
            EXPECT_EQ(SortedTags(RunOnce(cfg, aStates)), "a0 a1 a2") << sName;
            for (size_t i = 0; i < c.steps.size(); ++i) {
                c.steps[i].change(dir, tick);
                EXPECT_EQ(SortedTags(RunOnce(cfg, aStates)), c.steps[i].expect) << sName << ", step " << i + 1;
                EXPECT_EQ(SortedTags(RunOnce(cfg, aStates)), "") << sName << ", step " << i + 1 << " again";
            }
        }
    }
}

TEST(Resume, RewoundPassReadsWhatTheFirstDid) {
    kvsatest::TempDir dir;
    Write(dir.file("g.log"), Lines("g", 3), 1000);
    Write(dir.file("r.log"), Lines("r", 3, 100), 1000);
    Write(dir.file("u.log"), Lines("u", 2, 200), 1000);
    const CLogFileCfgData cfg = Settings({Source("s", {dir.file("*.log")})});
    kvector<CLogFileReadState> aStates;
    RunOnce(cfg, aStates);
    Write(dir.file("g.log"), Lines("g", 5), 2000);  // grown
    Write(dir.file("r.log"), Lines("q", 4, 100), 2000);  // replaced

    CUnixProgressCallbackData progress;
    CHTTPLogFileManager manager;
    ASSERT_TRUE(manager.mfn_b_Init(cfg, progress));
    manager.mfn_b_SetLogFileReadState(aStates);
    const std::string sFirst = Tags(kvsatest::Drain(manager));
    EXPECT_EQ(sFirst, "g3 g4 q0 q1 q2 q3");
    manager.mfn_v_ResetPointer();
    EXPECT_EQ(Tags(kvsatest::Drain(manager)), sFirst);

    // The states collected after the second pass resume the next run.
    manager.mfn_b_GetLogFileReadState(aStates);
    EXPECT_EQ(Tags(RunOnce(cfg, aStates)), "");
}
