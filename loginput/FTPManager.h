// CFTPManager: fetches the log files of one FTP log source into local files
// before they are read. Keeps no state between calls; callers make one per
// source on the stack.
#pragma once

#include <string>
#include <vector>

#include "base/KVector.h"
#include "loginput/LogFileOutcome.h"

class CServerLogCfgData;
class CProgressCallbackData;

class CFTPManager {
public:
    CFTPManager() = default;
    virtual ~CFTPManager() = default;

    // Lists every configured remote path (its last component holds file-name
    // patterns) over one connection and fetches each matching file into the
    // source's own folder of the download folder (DownloadUtil.h), under a
    // name made from its whole remote path. A file matched twice is fetched
    // and listed once. With cache type 1 a copy whose time and size equal the
    // server's MDTM and SIZE replies is not fetched again.
    //
    // A copy is complete only when the bytes received equal the SIZE reply
    // and the server confirmed the transfer; only then does it get the
    // server's time and replace the earlier copy. A transfer that breaks off
    // (or is cancelled, or pauses past the idle limit) logs "Failed in
    // downloading <remote path>", leaves any earlier copy as it was, and its
    // file is not listed.
    //
    // vecPaths is emptied, then holds the absolute local path of every file
    // fetched or found current, in pattern order and listing order within a
    // pattern. Result 0 on success (also after a cancel); -1 for a source
    // that is not an FTP source or a download folder that cannot be made.
    // Throws CKException for a failed connect or login, a folder that cannot
    // be listed, a file whose time or size cannot be asked, a local copy that
    // cannot be created and a remote file that cannot be opened; the paths
    // appended so far stay in vecPaths then.
    //
    // A transfer that breaks off, and every pattern when none of them
    // matches a file, go to paUnfetched when it is not null: the address
    // shown without a password, and why. pasShown, when not null, is
    // emptied and gets each appended path's address (without a password)
    // at the same index.
    int mfn_i_Download(const CServerLogCfgData& cfg, kvector<std::string>& vecPaths, CProgressCallbackData& progress,
                       std::vector<SLogFileOutcome>* paUnfetched = nullptr, kvector<std::string>* pasShown = nullptr);
};

// The FTP downloader of the log file discovery: one CFTPManager for the call.
int fn_i_DownloadFTPLogFiles(const CServerLogCfgData& cfg, kvector<std::string>& vecPaths,
                             CProgressCallbackData& progress, std::vector<SLogFileOutcome>* paUnfetched,
                             kvector<std::string>* pasShown = nullptr);
