// English descriptions of HTTP status codes for the error reports.
#pragma once

#include <string>

// The text of a status such as "404" or, with an IIS sub-status, "403.14";
// a sub-status without a text of its own gives the status's text, and a
// status without a text (200, or a text that is no number) gives "".
std::string fn_s_GetHTTPErrMsg(const std::string& sStatus);
// Always "" (kept for callers of the platform error text).
std::string fn_s_GetWin32ErrMsg(const std::string& sCode);
