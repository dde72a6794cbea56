/*
 * Gives the shared switches their one definition and start values.
 */
#include "base/Globals.h"

bool g_bDebugMode = false;
bool g_bQuiteMode = false;
unsigned int g_dwReadDatFileVer = 0;
