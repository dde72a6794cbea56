// kvsa: command-line analyser of web-server access logs.
#include <cstdio>

#include "app/AnalyzerApp.h"

namespace {

// Shows the terminal cursor again however main is left.
struct CursorGuard {
    CursorGuard() {
        fputs("\033[?25l", stdout);
        fflush(stdout);
    }
    ~CursorGuard() {
        fputs("\033[?25h", stdout);
        fflush(stdout);
    }
};

}  // namespace

int main(int argc, char** argv) {
    CursorGuard cursor;
    int iStatus = 1;
    {
        CAnalyzerApp app;
        iStatus = app.mfn_r_Run(argc, argv);
        app.mfn_v_LeaveLastRunAtExit();
    }
    return iStatus;
}
