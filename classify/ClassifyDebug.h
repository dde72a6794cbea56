// The debug-mode error line of the classification units:
// "<unit>(<line>) : ERROR! " and its message forms. Written only while debug
// mode is on.
#pragma once

#include "app/EventLogManager.h"
#include "base/Globals.h"

#define KVSA_CLASSIFY_DEBUG_ERR(unit)                       \
    do {                                                    \
        if (g_bDebugMode) LOG("%s(%d) : ERROR! ", unit, __LINE__); \
    } while (0)
