// Version words of the program data file. g_dwReadDatFileVer (base/Globals.h)
// holds the version of the data being read; keys that a later release added
// are required only when it is at least that release's, and older data keeps
// the defaults for them.
#pragma once

#include <cstdint>

#include "base/Globals.h"

// The version word the current release writes into "kvsa.ml" (root key "ver").
inline constexpr uint32_t kdwCurDatFileVer = 0x40601;
// The version word data without a "ver" key counts as.
inline constexpr uint32_t kdwNoVerDatFileVer = 0x10000;
