// A counter of the steps that change files on disk (a safe write opened, a
// safe write committed, a rename or removal of a save point), for the tests
// that kill a run in the middle of its saves.
//
// Normal runs never set it off: the counter only acts when the environment
// variable KVSA_TEST_KILL_AT holds a number k > 0, in which case the process
// kills itself with SIGKILL when it reaches its k-th step. The variable is
// read once, on the first step.
#pragma once

// Called right before a step that changes a file on disk.
void fn_v_FileStepReached();
