// Test hooks on the steps that change files on disk. Normal runs never set
// them off: each acts only when its environment variable is set, and reads
// it once, on first use.
//
// A counter of the steps that change files on disk (a safe write opened, a
// safe write committed, a rename or removal of a save point), for the tests
// that kill a run in the middle of its saves: when KVSA_TEST_KILL_AT holds a
// number k > 0, the process kills itself with SIGKILL at its k-th step.
//
// A made-up failure of one file operation, for the tests of what a failed
// write says and leaves behind: KVSA_TEST_FAIL_AT=<op>:<name> (op one of
// write, fsync, close, rename) makes the first operation of that kind on a
// file whose name (the last part of its path) begins with <name> fail with
// ENOSPC, as on a full disk; the operations after it go as usual. Naming the
// file keeps the failure where the test puts it, whichever thread gets there
// first.
#pragma once

// Called right before a step that changes a file on disk.
void fn_v_FileStepReached();

// The file operations that KVSA_TEST_FAIL_AT can make fail.
enum class EFileOp { Write, Fsync, Close, Rename };

// Called right before an operation of kind op on the file or folder at
// pcszPath: the errno the operation is to fail with instead of being done,
// or 0 (always 0 in normal runs).
int fn_i_InjectedFileFault(EFileOp op, const char* pcszPath);
