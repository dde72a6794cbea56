// Reading the log-source addresses and time offsets given on the command line.
#pragma once

#include <string>

class CServerLogCfgData;

// Fills a log source from an address: a local path (with wildcards), or
// "ftp://[user:password@]host[:port]/path" / "http://..." (scheme without
// regard to case). The source's type, accounts, cache and files are reset
// first; its name is kept. False (after a debug line) for an account without
// ":", no "/" after the host, or port 0. The account is never logged.
bool fn_b_ParseLogFileStr(const std::string& sAddress, CServerLogCfgData& source);

// The "time_adjust" value in seconds: hours, optionally ":" minutes and
// ":" seconds, with an optional leading "-"; text after a third ":" is
// ignored; any other character gives 0. "" gives 0.
long fn_l_ParseTimeAdjust(const std::string& sValue);
