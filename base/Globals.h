// Process-wide switches read by every layer.
#pragma once

// Debug mode (-g or "debugmode" of the data file): callers write their
// "%s(%d) : ERROR! ..." lines only while it is on. Off at start.
extern bool g_bDebugMode;
// Quiet mode (-q): run-log lines are not echoed to the console. Off at start.
extern bool g_bQuiteMode;
