// Helpers shared by every test executable.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CKArchive;

namespace kvsatest {

// A fresh, empty folder under the system temporary folder; removed with its
// whole contents when the object goes out of scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder path, without a trailing '/'.
    const std::string& path() const { return m_path; }
    // path() + "/" + name.
    std::string file(const std::string& name) const;

private:
    std::string m_path;
};

// Whole contents of a file; throws std::runtime_error when it cannot be read.
std::string ReadFile(const std::string& path);
// Writes (replaces) a file; throws std::runtime_error on failure.
void WriteFile(const std::string& path, const std::string& data);
// The bytes of a text as lower-case hex pairs separated by blanks:
// "abc" -> "61 62 63". Makes byte-layout failures readable.
std::string Hex(const std::string& bytes);
// Little-endian bytes of a 32-bit or 64-bit value, as the archives store them.
std::string Le32(uint32_t v);
std::string Le64(int64_t v);
// Path of a file under tests/data.
std::string DataPath(const std::string& name);
// Path of a generated archive fixture ("logs.tar.gz", "access.log", ...):
// tests/data/archives/make_archives.py writes the same log as tar, tar.gz,
// tar.bz2, gz and zip (deflate, bzip2, stored) and a few special archives
// into a temporary folder, once per test process.
std::string ArchiveFixture(const std::string& name);
// The bytes with those at pos replaced by with (damaging valid data).
std::string Patched(std::string bytes, size_t pos, const std::string& with);
// Folder of the shared real logs, or "" when it is not present (a user's
// clone); tests over the whole sets skip then.
std::string SharedTestDataDir();

// The text of the CKException fn throws, "<no exception>" when it returns:
// The bytes of the checksum list "sums.dat" at sPath without the entry of
// sName: for folders compared file by file whose "main.dat" holds their own
// path (masked there, but not in its hash). The file's bytes when it is no
// readable list.
std::string SumsListWithout(const std::string& sPath, const std::string& sName);

// EXPECT_EQ(ThrownText([&] { ... }), "exact text").
std::string ThrownText(const std::function<void()>& fn);

// What fn writes to the console, standard output and standard error in the
// order written (the console echo of the run log, whose error and warning
// lines go to standard error). EventLogTest tells the two streams apart.
std::string CaptureStdout(const std::function<void()>& fn);

// Sets a process-wide variable (g_bDebugMode, g_bQuiteMode, ...) for one
// scope and puts the old value back at its end, also when a test fails.
template <typename T>
class ScopedValue {
public:
    ScopedValue(T& ref, T value) : m_ref(ref), m_old(ref) { m_ref = value; }
    ~ScopedValue() { m_ref = m_old; }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& m_ref;
    T m_old;
};

// For its lifetime the run log goes to a fresh temporary file, with the
// console echo off and debug mode on (or off with bDebug false), so a test can
// check the lines a failing step writes. The previous log path and switches
// come back afterwards.
class CapturedRunLog {
public:
    explicit CapturedRunLog(bool bDebug = true);
    ~CapturedRunLog();
    CapturedRunLog(const CapturedRunLog&) = delete;
    CapturedRunLog& operator=(const CapturedRunLog&) = delete;

    // Everything logged since construction.
    std::string Text() const;

private:
    TempDir m_dir;
    std::string m_prevPath;
    bool m_prevOpened;
    bool m_prevDebug;
    bool m_prevQuiet;
};
// The python3 that can import the module (by preference the system's), or
// "" when there is none; tests that need it skip then.
std::string Python3With(const std::string& sModule);

// A server script of tests/data run with python3 for the length of one test.
// The script listens on 127.0.0.1 with a free port, announces it with the
// line "PORT <n>" on standard output and ends by itself after a while; the
// object kills it at destruction at the latest.
class ScriptServer {
public:
    ScriptServer() = default;
    ~ScriptServer() { Stop(); }
    ScriptServer(const ScriptServer&) = delete;
    ScriptServer& operator=(const ScriptServer&) = delete;

    // Runs `python3 DataPath(script) args...` and waits up to 20 s for the
    // port; false with the reason otherwise (the process is stopped then).
    bool Start(const std::string& sPython, const std::string& sScript, const std::vector<std::string>& args,
               std::string& sWhy);
    void Stop();
    int port() const { return m_iPort; }

private:
    int m_pid = -1;
    int m_iPort = 0;
};

// The bytes that `write` stores through a CKArchive (via a temporary file).
std::string ArchiveBytes(const std::function<void(CKArchive&)>& write);
// Runs `read` on a loading CKArchive over a temporary file holding `bytes`.
// Exceptions of `read` pass through.
void LoadArchiveBytes(const std::string& bytes, const std::function<void(CKArchive&)>& read);

}  // namespace kvsatest
