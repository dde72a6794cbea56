// CURLFetcher: fetches the log files of one HTTP log source into local files
// before they are read. Keeps no state between calls; callers make one per
// source on the stack. Never throws.
#pragma once

#include <string>
#include <vector>

#include "base/KVector.h"
#include "loginput/LogFileOutcome.h"

class CServerLogCfgData;
class CProgressCallbackData;

class CURLFetcher {
public:
    CURLFetcher() = default;
    virtual ~CURLFetcher() = default;

    // Requests every configured path (unchanged; "*" and "?" are plain
    // characters here) under the base address "http://server:port" (or
    // "server:port" when the server text holds "://"), with basic
    // authentication when the account has a user name. Each body goes into
    // the source's own folder of the download folder (DownloadUtil.h) under a
    // name made from the whole path, and the copy gets the "Last-Modified"
    // time. With cache type 1 a copy whose time and size equal the response's
    // "Last-Modified" and "Content-Length" is kept and its body not read; a
    // response without "Content-Length" is fetched every time.
    //
    // A request without a 2xx response skips the file. A body that breaks off
    // or stalls (or is shorter than "Content-Length") logs "Failed in
    // downloading <URL>", leaves any earlier copy as it was, and the file is
    // not listed. Either way the file, its URL shown without a password, and
    // the cause go to paUnfetched when it is not null.
    //
    // Appends (the caller empties it first) the absolute local path of every
    // file fetched or found current, in configuration order. Result 0; -6
    // for a source that is not an HTTP source; -1 when the download folder
    // or a local copy cannot be made, or on an exception.
    // pasShown, when not null, gets each appended path's address (without
    // a password) at the same index.
    int mfn_i_Download(const CServerLogCfgData& cfg, kvector<std::string>& vecPaths, CProgressCallbackData& progress,
                       std::vector<SLogFileOutcome>* paUnfetched = nullptr, kvector<std::string>* pasShown = nullptr);
};

// The HTTP downloader of the log file discovery: empties vecPaths, then one
// CURLFetcher for the call.
int fn_i_DownloadHTTPLogFiles(const CServerLogCfgData& cfg, kvector<std::string>& vecPaths,
                              CProgressCallbackData& progress, std::vector<SLogFileOutcome>* paUnfetched,
                              kvector<std::string>* pasShown = nullptr);
