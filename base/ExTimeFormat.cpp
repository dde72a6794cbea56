/*
 * Run-log time stamps take the shared date formatter's text unchanged.
 */
#include "base/ExTimeFormat.h"

#include "base/Format.h"

std::string fn_s_FormatTimeEx(const CKTime& t) { return fn_s_FormatTime(t); }
