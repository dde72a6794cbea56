// The report files being written at this moment, kept where a signal handler
// may read them: a fixed table of path slots, taken and given back with
// atomic operations only (no allocation, no lock), so that a run ended by
// Ctrl-C or SIGTERM can remove the page or chart it was halfway through
// instead of leaving it empty or half old, half new.
#pragma once

// Marks a path as being written, before the file is opened. Returns the slot
// to give to fn_v_UnmarkFileInWriting, or -1 when the table is full or the
// path too long (the file is then written unmarked). Never blocks, except
// once fn_v_RemoveFilesInWriting has run: the process is then ending and the
// caller waits for that instead of starting a file that nobody removes.
int fn_i_MarkFileInWriting(const char* pcszPath);
// The file of the slot is open. Until this is called the remover waits for
// the slot (up to 0.2 s), since the file may not exist yet. Once the remover
// has run, the caller waits here for the process to end. A slot of -1 does
// nothing.
void fn_v_FileInWritingOpened(int iSlot);
// The file of the slot is complete (or given up, or never opened): it is no
// longer removed. A slot of -1 does nothing.
void fn_v_UnmarkFileInWriting(int iSlot);
// Async-signal-safe: unlinks every path marked at this moment, waiting up to
// 0.2 s for files still being opened. Each slot so handled stays taken, so
// no writer reuses it meanwhile; writers that try to mark a path or that
// open a file afterwards wait for the process to end.
void fn_v_RemoveFilesInWriting();
