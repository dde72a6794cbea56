// Process-wide switches read by every layer.
#pragma once

// Debug mode (-g or "debugmode" of the data file): callers write their
// "%s(%d) : ERROR! ..." lines only while it is on. Off at start.
extern bool g_bDebugMode;
// Quiet mode (-q): run-log lines are not echoed to the console. Off at start.
extern bool g_bQuiteMode;
// Version word of the program data file being read: set by the data file
// loader before any section is read (0x10000 when the file has none); the
// loaders compare it with the release that added a key. 0 until a file is
// read.
extern unsigned int g_dwReadDatFileVer;
