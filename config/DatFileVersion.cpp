/*
 * Defines the shared version word, which starts as the current release's.
 */
#include "config/DatFileVersion.h"

uint32_t g_dwReadDatFileVer = kdwCurDatFileVer;
