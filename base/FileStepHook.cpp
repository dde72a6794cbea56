/*
 * Lets tests stop the process at a chosen file step or have one chosen file operation reported as
 * failed. Both settings are kept in function-local statics, set up once even when several threads
 * arrive together, and the step count and the one-time flag are atomic.
 */
#include "base/FileStepHook.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

void fn_v_FileStepReached() {
    static const long nKillAt = [] {
        const char* pcsz = std::getenv("KVSA_TEST_KILL_AT");
        return pcsz ? std::strtol(pcsz, nullptr, 10) : 0L;
    }();
    if (nKillAt <= 0) return;
    // Steps are taken on the store's worker thread and on report-set threads.
    static std::atomic<long> nSteps{0};
    // Each increment yields a different number, so exactly one thread can meet nKillAt.
    if (++nSteps == nKillAt) std::raise(SIGKILL);
}

namespace {
struct SFaultAt {
    int iOp = -1;  // the EFileOp to fail, -1 for none
    std::string sName;
};

SFaultAt ReadFaultAt() {
    SFaultAt at;
    const char* pcsz = std::getenv("KVSA_TEST_FAIL_AT");
    if (!pcsz) return at;
    // The order must stay that of EFileOp, since the index found here is compared with the
    // enumerator's value.
    static const char* const kOps[] = {"write", "fsync", "close", "rename"};
    for (int i = 0; i < 4; ++i) {
        const size_t n = std::strlen(kOps[i]);
        // An empty name is refused because, as a prefix, it would fit every file.
        if (std::strncmp(pcsz, kOps[i], n) != 0 || pcsz[n] != ':' || pcsz[n + 1] == '\0') continue;
        at.iOp = i;
        at.sName = pcsz + n + 1;
    }
    return at;
}
}  // namespace

int fn_i_InjectedFileFault(EFileOp op, const char* pcszPath) {
    static const SFaultAt at = ReadFaultAt();
    if (at.iOp != static_cast<int>(op) || !pcszPath) return 0;
    const char* pcszSlash = std::strrchr(pcszPath, '/');
    const char* pcszName = pcszSlash ? pcszSlash + 1 : pcszPath;
    if (std::strncmp(pcszName, at.sName.c_str(), at.sName.size()) != 0) return 0;
    // Operations run on the store's worker and report-set threads too.
    static std::atomic<bool> bDone{false};
    return bDone.exchange(true) ? 0 : ENOSPC;
}
