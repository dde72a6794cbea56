// kvsa: command-line analyser of web-server access logs.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/AnalyzerApp.h"
#include "app/SignalExit.h"

namespace {

// Whether standard output is drawn as a terminal: the progress line redrawn
// in place and the cursor hidden meanwhile. Anything else (cron, a file, a
// pipe) gets plain lines and no control codes. KVSA_TEST_TERMINAL=1, set by
// the tests only, draws the terminal form into a pipe.
bool IsTerminal() {
    if (isatty(STDOUT_FILENO)) return true;
    const char* pcsz = std::getenv("KVSA_TEST_TERMINAL");
    return pcsz && std::strcmp(pcsz, "1") == 0;
}

// Hides the terminal cursor and shows it again however main is left.
struct CursorGuard {
    explicit CursorGuard(bool bTerminal) : m_bHidden(bTerminal) {
        if (!m_bHidden) return;
        fputs("\033[?25l", stdout);
        fflush(stdout);
    }
    ~CursorGuard() {
        if (!m_bHidden) return;
        fputs("\033[?25h", stdout);
        fflush(stdout);
    }
    bool m_bHidden;
};

}  // namespace

int main(int argc, char** argv) {
    const bool bTerminal = IsTerminal();
    CAnalyzerApp::m_ConsoleProgressCallback.mfn_v_SetPlain(!bTerminal);
    // Before the cursor is hidden: a signal from then on shows it again.
    fn_v_InstallSignalExit(bTerminal);
    CursorGuard cursor(bTerminal);
    int iStatus = 1;
    {
        CAnalyzerApp app;
        iStatus = app.mfn_r_Run(argc, argv);
        app.mfn_v_LeaveLastRunAtExit();
    }
    return iStatus;
}
