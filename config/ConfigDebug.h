// The debug-mode error line of the configuration objects,
// "<unit>(<line>) : ERROR! ", and a helper that writes it and fails a load
// or save step. Nothing is written outside debug mode.
#pragma once

#include "app/EventLogManager.h"
#include "base/Globals.h"

#define KVSA_CFG_ERR(unit)                                          \
    do {                                                            \
        if (g_bDebugMode) LOGDEBUG("%s(%d) : ERROR! ", unit, __LINE__); \
    } while (0)

// Evaluates a load or save step; when it fails, writes the error line and
// returns false from the calling function.
#define KVSA_CFG_STEP(expr, unit) \
    do {                          \
        if (!(expr)) {            \
            KVSA_CFG_ERR(unit);   \
            return false;         \
        }                         \
    } while (0)
