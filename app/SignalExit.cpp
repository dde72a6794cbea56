/*
 * Installs one handler for three termination signals; it cleans up and then raises the same signal
 * again, sharing only the cursor flag with the installer.
 */
#include "app/SignalExit.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "base/FilesInWriting.h"

namespace {

std::atomic<bool> g_bCursorHidden{false};

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Only async-signal-safe calls: unlink (in the remover), write, sigaction,
// sigprocmask, raise.
void OnSignal(int iSignal) {
    fn_v_RemoveFilesInWriting();
    if (g_bCursorHidden.load(std::memory_order_relaxed)) {
        static const char kShow[] = "\n\033[?25h";
        ssize_t n = write(STDOUT_FILENO, kShow, sizeof kShow - 1);
        (void)n;
    }
    // The default action must be back before raise, or the handler would be entered again. The
    // signal is also blocked while its handler runs, so without the unblocking it would stay
    // pending until the return.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(iSignal, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, iSignal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(iSignal);
}

}  // namespace

void fn_v_InstallSignalExit(bool bCursorHidden) {
    // Set before any handler is installed, so the first signal already sees the right value.
    g_bCursorHidden.store(bCursorHidden, std::memory_order_relaxed);
    struct sigaction act {};
    act.sa_handler = &OnSignal;
    sigemptyset(&act.sa_mask);
    // A second of these signals waits until the first has ended the process.
    for (int iSignal : kSignals) sigaddset(&act.sa_mask, iSignal);
    for (int iSignal : kSignals) {
        struct sigaction old {};
        if (sigaction(iSignal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        sigaction(iSignal, &act, nullptr);
    }
}
