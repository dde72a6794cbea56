// The time stamp of run-log lines.
#pragma once

#include <string>

#include "base/KTime.h"

class CExTimeFormat {};

// The time in the date order (fn_i_GetDateFormat): "Thu, 05 Mar 2009
// 14:07:09" (3), "Thu, Mar 05 2009 14:07:09" (4), "Thu, 2009 Mar 05
// 14:07:09" (other). English names in every process locale.
std::string fn_s_FormatTimeEx(const CKTime& t);
