// Version word of the program data being read. Keys that a later release
// added are required only when the data is at least that release's; older
// data keeps the defaults for them.
#pragma once

#include <cstdint>

// The version word the current release writes into "kvsa.ml" (root key "ver").
inline constexpr uint32_t kdwCurDatFileVer = 0x40600;
// The version word data without a "ver" key counts as.
inline constexpr uint32_t kdwNoVerDatFileVer = 0x10000;

// Version of the data being read. The data manager sets it from the root
// key "ver" before it loads projects and options; until then it holds the
// current release's version, so a stand-alone load requires every key.
extern uint32_t g_dwReadDatFileVer;
