/*
 * Gives the tests their surroundings: throwaway folders, byte strings for comparing file layouts,
 * captured console and log output, and a server run as a child process. The archive helpers go
 * through a file in a TempDir, one writing and reading back, the other writing bytes for an
 * archive to load. CapturedRunLog redirects the single event log and changes the global debug and
 * quiet switches, so nested captures must end in reverse order. ScriptServer owns at most one
 * child, from a successful fork in Start until Stop.
 */
#include "tests/testutil/TestUtil.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/EventLogManager.h"
#include "base/Globals.h"
#include "base/KException.h"
#include "base/KArchive.h"
#include "base/KException.h"
#include "base/KFile.h"
#include "store/FileSums.h"

namespace kvsatest {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kvsa-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs the writable buffer of tmpl, which
    // then holds the real path.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    m_path = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Tests may drop permissions on sub-folders; give them back first.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // An entry gets its rights back before the increment descends into it, so a closed folder
        // can be listed.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ec);
    }
    std::filesystem::remove_all(m_path, ec);
}

std::string TempDir::file(const std::string& name) const { return m_path + "/" + name; }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    // With a signed char, bytes from 0x80 up would give a negative index; 0xE9 must give 14 and 9,
    // "e9".
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string DataPath(const std::string& name) { return std::string(KVSA_TEST_DATA_DIR) + "/" + name; }

std::string ArchiveFixture(const std::string& name) {
    static TempDir dir;
    // Runs the script once per process. If it throws, the static stays unset and the next call
    // tries again.
    static const bool made = [] {
        std::string cmd = "python3 '" + DataPath("archives/make_archives.py") + "' '" + dir.path() + "'";
        if (std::system(cmd.c_str()) != 0) throw std::runtime_error("fixture script failed: " + cmd);
        return true;
    }();
    (void)made;
    return dir.file(name);
}

std::string Patched(std::string bytes, size_t pos, const std::string& with) {
    bytes.replace(pos, with.size(), with);
    return bytes;
}

std::string SharedTestDataDir() {
    std::string dir = std::string(KVSA_SHARED_TESTDATA_DIR) + "/real";
    std::error_code ec;
    return std::filesystem::is_directory(dir, ec) ? dir : std::string();
}

std::string SumsListWithout(const std::string& sPath, const std::string& sName) {
    CStoredFileSums sums;
    std::string sWhy;
    if (!sums.mfn_b_Load(sPath, sWhy)) return ReadFile(sPath);
    sums.mfn_v_Erase(sName);
    return sums.mfn_s_Bytes();
}

// Only CKException is turned into text; other exceptions pass through to the test.
std::string ThrownText(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const CKException& e) {
        return e.what();
    }
    return "<no exception>";
}

std::string CaptureStdout(const std::function<void()>& fn) {
    fflush(stdout);
    fflush(stderr);
    testing::internal::CaptureStdout();
    // Standard error joins the captured standard output for the call.
    const int fdErr = dup(STDERR_FILENO);
    // Both descriptors now share one open file and its offset, so the two streams keep their
    // order.
    dup2(STDOUT_FILENO, STDERR_FILENO);
    auto restore = [&] {
        fflush(stdout);
        fflush(stderr);
        dup2(fdErr, STDERR_FILENO);
        close(fdErr);
    };
    try {
        fn();
    } catch (...) {
        restore();
        // The capture must be ended here too, even though its text is dropped, because gtest
        // allows only one at a time.
        testing::internal::GetCapturedStdout();
        throw;
    }
    restore();
    return testing::internal::GetCapturedStdout();
}

CapturedRunLog::CapturedRunLog(bool bDebug) {
    CEventLogManager& log = CEventLogManager::mfn_x_GetInstance();
    m_prevPath = log.mfn_s_GetLogFilePathName();
    m_prevOpened = log.mfn_b_IsOpened();
    m_prevDebug = g_bDebugMode;
    m_prevQuiet = g_bQuiteMode;
    // Debug mode stays off during the switch, so that closing and opening add no debug lines.
    g_bDebugMode = false;
    log.mfn_v_CloseLogFile();
    log.mfn_v_SetLogFilePathName(m_dir.file("kvsa.log"));
    if (!log.mfn_b_OpenLogFile()) throw std::runtime_error("cannot open the run log");
    g_bDebugMode = bDebug;
    g_bQuiteMode = true;
}

CapturedRunLog::~CapturedRunLog() {
    CEventLogManager& log = CEventLogManager::mfn_x_GetInstance();
    g_bDebugMode = false;  // no closing debug line in the captured file
    log.mfn_v_CloseLogFile();
    log.mfn_v_SetLogFilePathName(m_prevPath);
    if (m_prevOpened) log.mfn_b_OpenLogFile();
    g_bDebugMode = m_prevDebug;
    g_bQuiteMode = m_prevQuiet;
}

std::string CapturedRunLog::Text() const {
    // The file is read through a separate stream, which sees only what the log has flushed.
    CEventLogManager::mfn_x_GetInstance().mfn_v_Flush();
    return ReadFile(m_dir.file("kvsa.log"));
}

std::string ArchiveBytes(const std::function<void(CKArchive&)>& write) {
    TempDir dir;
    {
        // The archive is destroyed before the file it writes to, and both before the bytes are
        // read back.
        CKFile f;
        if (!f.mfn_b_Open(dir.file("a.dat"), "wb")) throw std::runtime_error("cannot create archive file");
        CKArchive ar(&f, CKArchive::store);
        write(ar);
    }
    return ReadFile(dir.file("a.dat"));
}

// Copies the bytes as they lie in memory, so the order is that of a little-endian machine: 0x10000
// gives 00 00 01 00.
std::string Le32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string Le64(int64_t v) { return std::string(reinterpret_cast<const char*>(&v), 8); }

void LoadArchiveBytes(const std::string& bytes, const std::function<void(CKArchive&)>& read) {
    TempDir dir;
    WriteFile(dir.file("a.dat"), bytes);
    CKFile f;
    if (!f.mfn_b_Open(dir.file("a.dat"), "rb")) throw std::runtime_error("cannot open archive file");
    CKArchive ar(&f, CKArchive::load);
    read(ar);
}

std::string Python3With(const std::string& sModule) {
    for (const char* py : {"/usr/bin/python3", "python3"}) {
        const std::string cmd = std::string(py) + " -c 'import " + sModule + "' >/dev/null 2>&1";
        if (std::system(cmd.c_str()) == 0) return py;
    }
    return std::string();
}

bool ScriptServer::Start(const std::string& sPython, const std::string& sScript, const std::vector<std::string>& args,
                         std::string& sWhy) {
    Stop();
    int fds[2];
    if (pipe(fds) != 0) {
        sWhy = "pipe failed";
        return false;
    }
    std::vector<std::string> argv = {sPython, DataPath(sScript)};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    // The pointers refer to the strings in argv, so argv must not change from here on.
    for (std::string& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        sWhy = "fork failed";
        return false;
    }
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        execvp(cargv[0], cargv.data());
        // Reached only if execvp fails; _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    // While the parent held a write end, read would never report the end of the pipe when the
    // child dies.
    close(fds[1]);
    m_pid = pid;
    std::string line;
    pollfd p{fds[0], POLLIN, 0};
    // The line may arrive in pieces; each wait for more lasts up to 20 s.
    while (line.find('\n') == std::string::npos && poll(&p, 1, 20000) > 0) {
        char buf[64];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    // "PORT 8080" gives 8080; a missing number gives 0 and counts as a failed start.
    if (line.compare(0, 5, "PORT ") != 0 || (m_iPort = std::atoi(line.c_str() + 5)) <= 0) {
        sWhy = "the server did not start: " + line;
        Stop();
        return false;
    }
    return true;
}

void ScriptServer::Stop() {
    // The check matters because kill with pid -1 would signal every process the user may signal.
    // waitpid then reaps the child, so no zombie stays.
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    m_pid = -1;
    m_iPort = 0;
}

}  // namespace kvsatest
