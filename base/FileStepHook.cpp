#include "base/FileStepHook.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

void fn_v_FileStepReached() {
    static const long nKillAt = [] {
        const char* pcsz = std::getenv("KVSA_TEST_KILL_AT");
        return pcsz ? std::strtol(pcsz, nullptr, 10) : 0L;
    }();
    if (nKillAt <= 0) return;
    // Steps are taken on the store's worker thread and on report-set threads.
    static std::atomic<long> nSteps{0};
    if (++nSteps == nKillAt) std::raise(SIGKILL);
}
