// Ctrl-C, SIGTERM and SIGHUP during a run: the handler removes the report
// files being written at that moment (base/FilesInWriting.h), shows the
// terminal cursor again when the run hid it, and then ends the process by
// the same signal with its default action, so the exit status stays the
// signal's (130 and 143 as a shell shows them). The database needs nothing:
// its save points survive any kill. A signal that was ignored when the
// process started (nohup, a parent's choice) stays ignored.
#pragma once

// Installs the handler for SIGINT, SIGTERM and SIGHUP. bCursorHidden: the
// run hid the terminal cursor, so the handler writes the show-cursor
// sequence to standard output (and ends the progress line).
void fn_v_InstallSignalExit(bool bCursorHidden);
