// The system's own words for why a file operation failed, as error lines
// give them: "failed in writing <file>: No space left on device".
#pragma once

#include <string>

// sMsg followed by ": " and the system's text for the errno iErr
// (strerror); sMsg unchanged for 0, when the cause is not known.
// Safe on any thread.
std::string fn_s_WithErrnoText(const std::string& sMsg, int iErr);
